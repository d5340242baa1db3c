// The drum-style chooser: the head row (normal, small, blank, flageolet and
// rhythmic heads) and a button per drum style of the notes palette.
#include "editor/palettes/choosers.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "editor/palettes/chooserparts.h"
#include "editor/palettes/drumstyles.h"
#include "platform/graphics/canvas.h"

#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace qv {

namespace {
// Lets the user pick a note head from a scrolling grid of buttons and hands the choice to OnChoose
// as an integer code. ShowHeadRow, ShowNormalButton and SetLeadingEntry set flags that decide
// which fixed buttons show; BuildDrumButtons has to run after them, because the row offset and
// form width that depend on those flags are worked out there. Clicks and arrow keys both end in
// CodeOf and Report, while SetDrum turns a code back into a pressed button. Drum buttons carry a
// borrowed pointer to their description, which painting and code lookup both read.
constexpr int DrumSize = 26, DrumStep = 27;
// The QPointer turns null by itself when the chooser is deleted, so NotesChooser() gives null
// afterwards and callers have to allow for that.
QPointer<TFChooseDrum>& NotesDrumChooser() {
    static QPointer<TFChooseDrum> chooser;
    return chooser;
}
} // namespace

TFChooseDrum* TFChooseDrum::NotesChooser() { return NotesDrumChooser().data(); }
void TFChooseDrum::SetNotesChooser(TFChooseDrum* chooser) { NotesDrumChooser() = chooser; }

std::vector<TECDrumDescription*> TFChooseDrum::Descriptions() const {
    std::vector<TECDrumDescription*> list;
    // A null FDrums ends the loop at once, so without a palette list the result is empty and the
    // callers see a count of zero.
    for (int i = 0; FDrums && i < FDrums->Count(); ++i) list.push_back(FDrums->Item(i));
    return list;
}

TFChooseDrum::TFChooseDrum(TQVDrumStyles* drums) : TQVChooserForm("FChooseDrum", "Drum styles"), FDrums(drums) {
    FDraggable = true;
    FRestoresHelp = true;
    SBDrums = new QScrollArea(this);
    SBDrums->setObjectName("SBDrums");
    SBDrums->setFrameShape(QFrame::NoFrame);
    SBDrums->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FArea = new QWidget;
    FArea->setObjectName("SBDrumsArea");
    SBDrums->setWidget(FArea);
    AddDragSurface(FArea);
    // Field points at the member to fill, so one loop can create the five fixed buttons and still
    // store each in its own named field.
    struct TDef {
        TECCharButton** Field;
        const char* Name;
        const char* Caption;
    };
    const TDef first[] = {{&CBStandard, "CBStandard", "Normal"},
                          {&CBSmallNote, "CBSmallNote", "Small note"},
                          {&CBBlankNote, "CBBlankNote", "Blank note"},
                          {&CBFlazholetNote, "CBFlazholetNote", "Flajolet note"},
                          {&CBRhythmicNote, "CBRhythmicNote", "Rhythmic note"}};
    int x = 0;
    for (const TDef& d : first) {
        TECCharButton* button = MakeChooserButton(FArea, d.Name, QRect(x, 0, DrumSize, DrumSize), 1);
        // Lets a second click release the button, which is why ButtonClick takes its code from the
        // clicked button and not from PressedButton().
        button->SetAllowAllUp(true);
        button->SetCustomDraw(true);
        button->setToolTip(QString::fromLatin1(d.Caption));
        button->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            PaintButton(b, canvas, rect);
        };
        button->OnClick = [this](TECCharButton& b) { ButtonClick(b); };
        // The fixed buttons start hidden and stay so until a flag setter shows them;
        // VisibleButtons leaves them out of key navigation until then.
        button->hide();
        *d.Field = button;
        x += DrumStep;
    }
    resize(120, 41);
    // FGrip must be set before the next line, which places the scroll area just below the grip
    // strip.
    FGrip = MakeGrip();
    SBDrums->setGeometry(1, FGrip + 1, width() - 2, height() - FGrip - 2);
    Finish();
}

TFChooseDrum::~TFChooseDrum() {
    // The QPointer would clear itself only once the base class destructor runs. Clearing it here
    // keeps NotesChooser() from handing out a half-destroyed form, and the comparison leaves
    // another registered chooser alone.
    if (NotesDrumChooser() == this) NotesDrumChooser() = nullptr;
}

void TFChooseDrum::showEvent(QShowEvent* event) {
    TQVChooserForm::showEvent(event);
    const QRect r = frameGeometry();
    ShowHelperTopics({"DrumStyle"}, false, r.left(), r.top(), r.width(), r.height());
}

void TFChooseDrum::ShowHeadRow(bool show) {
    if (show == FHeadRow) return;
    // The flag is stored before AnyVariant() is asked about the normal button. Nothing is moved or
    // resized here; that waits for BuildDrumButtons.
    FHeadRow = show;
    for (TECCharButton* b : {CBSmallNote, CBBlankNote, CBFlazholetNote, CBRhythmicNote}) b->setVisible(show);
    CBStandard->setVisible(AnyVariant());
    if (TECFormLanguage* language = FormLanguageOf(this))
        setWindowTitle(show ? QString::fromStdString(language->GetLanguageString(0)) : QStringLiteral("Drum styles"));
}

void TFChooseDrum::ShowNormalButton(bool show) {
    if (show == FNormalButton) return;
    FNormalButton = show;
    CBStandard->setVisible(AnyVariant());
    if (TECFormLanguage* language = FormLanguageOf(this))
        CBStandard->setToolTip(show ? QString::fromStdString(language->GetLanguageString(1)) : QStringLiteral("Normal"));
}

// Besides showing the normal button, this flag makes CodeOf report it as 255 instead of 0.
void TFChooseDrum::SetLeadingEntry(bool show) {
    if (show == FLeadingEntry) return;
    FLeadingEntry = show;
    CBStandard->setVisible(AnyVariant());
}

// Brings the buttons in line with the palette's list: existing ones are reused by position,
// missing ones are added and surplus ones deleted. It has to run again when the list changes,
// because the buttons hold plain pointers to the descriptions.
void TFChooseDrum::BuildDrumButtons() {
    const std::vector<TECDrumDescription*> drums = Descriptions();
    const int count = static_cast<int>(drums.size());
    // Forty or more styles switch to eight columns, so 45 styles need 6 rows instead of 12.
    FPerRow = count > 39 ? 8 : 4;
    // The area inside is 2 narrower than the form. With the head row, 136 leaves 134, exactly the
    // five fixed buttons: 4 * 27 + 26.
    const int formWidth = count > 39 ? 224 : FHeadRow ? 136 : 120;
    const int top = AnyVariant() ? DrumStep : 0;
    for (int n = 0; n < count; ++n) {
        // Read first where not read yet (a failure is reported by the list).
        TECDrumDescription* description = FDrums->Loaded(n);
        // With four columns and top 27, button 6 lands in column 2 of row 1, at x 54 and y 54.
        const QRect place(n % FPerRow * DrumStep, top + n / FPerRow * DrumStep, DrumSize, DrumSize);
        TECCharButton* button = nullptr;
        if (n < static_cast<int>(DrumButtons.size())) {
            button = DrumButtons[static_cast<size_t>(n)];
            button->setGeometry(place);
        } else {
            // Numbering starts at 5, after the five fixed buttons. Buttons are added and removed
            // only at the end, so a name keeps matching its position.
            const std::string name = "CBDrum" + std::to_string(5 + n);
            button = MakeChooserButton(FArea, name.c_str(), place, 1);
            button->SetBorderColor(4210754);
            button->SetCustomDraw(true);
            button->SetBlackBorder(true);
            button->OnDrawCharButton = [this](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
                PaintButton(b, canvas, rect);
            };
            button->OnClick = [this](TECCharButton& b) { ButtonClick(b); };
            button->installEventFilter(this);
            button->show();
            DrumButtons.push_back(button);
        }
        // Set on reused buttons too, since the same position may now stand for another
        // description. A null result from Loaded is stored as null.
        button->setProperty("drum", QVariant::fromValue(static_cast<void*>(description)));
        if (description) {
            button->SetCaption(description->FName);
            button->setToolTip(QString::fromStdString(description->FHint));
        }
    }
    // Buttons past the list go.
    while (static_cast<int>(DrumButtons.size()) > count) {
        delete DrumButtons.back();
        DrumButtons.pop_back();
    }
    // Rounds up, so a partly filled last row counts. An empty list still keeps the height of one
    // button below.
    const int rows = (count + FPerRow - 1) / FPerRow;
    const int bottom = top + (rows > 0 ? rows * DrumStep - 1 : DrumSize);
    FArea->resize(formWidth - 2, bottom);
    // The caption strip stands for the window's caption; past 399 pixels
    // the rows scroll.
    const int formHeight = FGrip + std::min(bottom, 399) + 3;
    // Without a top row, 15 rows of eight give 15 * 27 - 1 = 404, the first height that scrolls;
    // 14 rows give 377 and fit. The form is then widened by the scroll bar's width so that the bar
    // does not cover the buttons.
    SBDrums->setVerticalScrollBarPolicy(bottom > 399 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    resize(formWidth + (bottom > 399 ? SBDrums->verticalScrollBar()->sizeHint().width() : 0), formHeight);
    SBDrums->setGeometry(1, FGrip + 1, width() - 2, formHeight - FGrip - 2);
}

// The order here is the order in which the arrow keys walk. The test is isHidden and not
// isVisible, so the answer is also right while the form itself is not on screen.
std::vector<TECCharButton*> TFChooseDrum::VisibleButtons() const {
    std::vector<TECCharButton*> buttons;
    for (TECCharButton* b : {CBStandard, CBSmallNote, CBBlankNote, CBFlazholetNote, CBRhythmicNote})
        if (!b->isHidden()) buttons.push_back(b);
    buttons.insert(buttons.end(), DrumButtons.begin(), DrumButtons.end());
    return buttons;
}

TECCharButton* TFChooseDrum::PressedButton() const {
    for (TECCharButton* b : {CBStandard, CBSmallNote, CBBlankNote, CBFlazholetNote, CBRhythmicNote})
        if (b->Down()) return b;
    for (TECCharButton* b : DrumButtons)
        if (b->Down()) return b;
    return nullptr;
}

void TFChooseDrum::Press(TECCharButton* button) {
    if (button) button->SetDown(true);
    if (button && SBDrums) SBDrums->ensureWidgetVisible(button, 0, 0);
}

// Turns a button into the code handed to OnChoose; -1 means no button. Drum codes are list
// positions, moved up by 5 when the head row is on: the third style is 7 with it and 2 without. A
// button whose description is null or no longer in the list gives 255.
int TFChooseDrum::CodeOf(const TECCharButton* button) const {
    if (!button) return -1;
    if (button == CBStandard) return FNormalButton || FLeadingEntry ? 255 : 0;
    if (button == CBSmallNote) return 1;
    if (button == CBBlankNote) return 2;
    if (button == CBFlazholetNote) return 3;
    if (button == CBRhythmicNote) return 4;
    // The description's position in the palette's list.
    const TECDrumDescription* description = DescriptionOf(button);
    const std::vector<TECDrumDescription*> drums = Descriptions();
    // Only pointers are compared, so the description itself is not read here.
    const auto at = std::find(drums.begin(), drums.end(), description);
    if (!description || at == drums.end()) return 255;
    return static_cast<int>(at - drums.begin()) + (FHeadRow ? 5 : 0);
}

void TFChooseDrum::SetDrum(int code) {
    if (FLeadingEntry) ++code;
    TECCharButton* target = nullptr;
    if (FHeadRow && code >= 0 && code <= 4) {
        target = std::array<TECCharButton*, 5>{CBStandard, CBSmallNote, CBBlankNote, CBFlazholetNote,
                                               CBRhythmicNote}[static_cast<size_t>(code)];
    } else {
        // Undoes the offset of CodeOf: with the head row, 7 becomes index 2. An existing drum
        // button at the index wins over the meaning of 255 as the normal button.
        const int index = FHeadRow ? code - 5 : code;
        if (index >= 0 && index < static_cast<int>(DrumButtons.size())) target = DrumButtons[static_cast<size_t>(index)];
        else if (code == 255 && (FNormalButton || FLeadingEntry)) target = CBStandard;
    }
    // A code that matches no button leaves the pressed state as it was.
    if (target) Press(target);
}

int TFChooseDrum::GetDrum() const { return CodeOf(PressedButton()); }

void TFChooseDrum::Report(int code) {
    // CodeOf gives -1 when nothing is pressed, so in that case OnChoose is not called.
    if (code < 0) return;
    Guarded([&] {
        if (OnChoose) OnChoose(*this, code);
    });
}

void TFChooseDrum::ButtonClick(TECCharButton& button) {
    // A second click releases a head-row button; the code reported is still
    // the button's own.
    Report(CodeOf(&button));
    if (FPopupMode) CloseChooser();
}

bool TFChooseDrum::ChooserKey(QKeyEvent& event) {
    const std::vector<TECCharButton*> buttons = VisibleButtons();
    TECCharButton* pressed = PressedButton();
    const auto at = std::find(buttons.begin(), buttons.end(), pressed);
    // With nothing pressed, or a pressed button that is hidden, index is -1: Right or Down then
    // goes to the first button, and Left or Up does nothing.
    const int index = at == buttons.end() ? -1 : static_cast<int>(at - buttons.begin());
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No report is needed, as clicks and arrow keys have already sent theirs. The key counts
        // as handled even when the form stays open.
        if (FPopupMode) CloseChooser();
        return true;
    case Qt::Key_Escape:
        Report(GetDrum());
        CloseChooser();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (index >= 1) {
            Press(buttons[static_cast<size_t>(index - 1)]);
            // GetDrum takes the first button found down, so the new code comes out only if
            // pressing a button releases the one before it. Up and Down move by one button like
            // Left and Right, not by a row.
            Report(GetDrum());
        }
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (index + 1 < static_cast<int>(buttons.size())) {
            Press(buttons[static_cast<size_t>(index + 1)]);
            Report(GetDrum());
        }
        return true;
    default: return false;
    }
}

void TFChooseDrum::PopupModeEnded() {
    if (SBDrums) SBDrums->setGeometry(1, FGrip + 1, width() - 2, height() - FGrip - 2);
}

TECDrumDescription* TFChooseDrum::DescriptionOf(const TECCharButton* button) {
    // A button without the property, such as the fixed ones, gives null, which PaintButton passes
    // on to get the plain head.
    return button ? static_cast<TECDrumDescription*>(button->property("drum").value<void*>()) : nullptr;
}

void TFChooseDrum::PaintButton(TECCharButton& button, TQVCanvas& canvas, const QRect& rect) {
    int style = 0;
    if (&button == CBSmallNote) style = 1;
    else if (&button == CBBlankNote) style = 2;
    else if (&button == CBFlazholetNote) style = 3;
    else if (&button == CBRhythmicNote) style = 4;
    const TECDrumDescription* description = DescriptionOf(&button);
    if (style > 0) DrawHeadStyle(canvas, rect, style, button.IsPressed());
    else DrawDrumButton(canvas, rect, description, &button == CBStandard && FNormalButton, button.IsPressed());
}

} // namespace qv
