// The small element property dialogs (see elementdialogs.h).
#include "editor/tools/elementdialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/fretboard/checkboxes.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "controls/trackbar/imagetrack.h"
#include "controls/trackbar/trackpictures.h"
#include "editor/shell/painters/painters.h"
#include "platform/graphics/canvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

namespace {

// A labelled count row: `label` with the spin box "UDCount".
QSpinBox* AddCount(QWidget* dialog, QBoxLayout* layout, QLabel*& label, const char* labelName, const char* caption,
                   const char* name, int minimum, int maximum) {
    // `label` is a reference to the caller's member pointer, so the new label lands in a field
    // such as LCount while the spin box comes back as the result. Both widgets are children of the
    // dialog, which deletes them.
    auto* row = new QHBoxLayout;
    label = Named(new QLabel(QString::fromUtf8(caption), dialog), labelName);
    auto* box = Named(new QSpinBox(dialog), name);
    // The range goes in before the value, since a spin box clamps every value to the range it has
    // at that moment. The row then starts at its minimum, for example 2 for the measure count.
    box->setRange(minimum, maximum);
    box->setValue(minimum);
    box->setMinimumWidth(64);
    label->setBuddy(box);
    row->addWidget(label);
    // The stretch takes up the spare width, so the caption stays at the left edge and the spin box
    // at the right.
    row->addStretch(1);
    row->addWidget(box);
    layout->addLayout(row);
    return box;
}

// The box is left in its initial state; the opener sets the tick through the returned pointer.
TECCheckBox* AddCheck(QWidget* dialog, QBoxLayout* layout, const char* name, const char* caption) {
    auto* box = Named(new TECCheckBox(QString::fromUtf8(caption), dialog), name);
    layout->addWidget(box);
    return box;
}

// `layout` may be the dialog's own column or a nested row, as the page number dialog uses it. No
// entry is chosen here, so the opener has to set the index.
TECRadioGroup* AddRadioGroup(QWidget* dialog, QBoxLayout* layout, const char* name, const char* caption,
                             const QStringList& items) {
    auto* group = Named(new TECRadioGroup(dialog), name);
    group->setTitle(QString::fromUtf8(caption));
    group->SetItems(items);
    layout->addWidget(group);
    return group;
}

} // namespace

// --- measure count --------------------------------------------------------------------------------

TFPauseCount::TFPauseCount(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFPauseCount", store, parent) {
    auto* layout = new QVBoxLayout(this);
    UDCount = AddCount(this, layout, LCount, "LCount", "Measure count", "UDCount", 2, 100);
    FinishFrame(layout);
}

// The minimum must drop to 1 before the value is set: with the constructor's range of 2 to 100
// still in force, a value of 1 would be clamped to 2. The maximum stays at 100.
void TFPauseCount::SetBraceForm(const std::string& label) {
    LCount->setText(QString::fromStdString(label));
    UDCount->setMinimum(1);
    UDCount->setValue(1);
}

// --- bend -----------------------------------------------------------------------------------------

TFBendProperties::TFBendProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFBendProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    // The same helper as for the measure count fills LCount by reference and starts the box at 1.
    UDCount = AddCount(this, layout, LCount, "LCount", "Demi-ton nombre", "UDCount", 1, 20);
    FinishFrame(layout);
}

// --- repeat ---------------------------------------------------------------------------------------

TFRepeatProperties::TFRepeatProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFRepeatProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    UDCount = AddCount(this, layout, LCount, "LCount", "Repeat count", "UDCount", 1, 20);
    CBBracket = AddCheck(this, layout, "CBBracket", "Bracket");
    FinishFrame(layout);
}

// --- clef and key signature -----------------------------------------------------------------------

TFClefProperties::TFClefProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFClefProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    CBRepeat = AddCheck(this, layout, "CBRepeat", "Repeat in first measure of staff");
    CBHideOctave = AddCheck(this, layout, "CBHideOctave", "Hide octave");
    FinishFrame(layout);
}

TFToneEditProperties::TFToneEditProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFToneEditProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    CBRepeat = AddCheck(this, layout, "CBRepeat", "Repeat in first measure of staff");
    CBBecarreTogether = AddCheck(this, layout, "CBBecarreTogether", "Becarres together Key Signature");
    FinishFrame(layout);
}

TFToneForm::TFToneForm(TQVSettingsStore* store, QWidget* parent) : TQVElementDialog("TFToneForm", store, parent) {
    auto* layout = new QVBoxLayout(this);
    // The order of the entries is the stored meaning: SetModifyMode and GetModifyMode pass the
    // index straight through, so inserting or moving an entry changes what the opener gets.
    RGModify = AddRadioGroup(this, layout, "RGModify", "",
                             {QStringLiteral("Save old note playcing in a staff"),
                              QStringLiteral("Save old note playback"), QStringLiteral("Transpose up"),
                              QStringLiteral("Transpose down")});
    CBActivePartOnly = AddCheck(this, layout, "CBActivePartOnly", "In active part only");
    // The box is created and named like the others but hidden, so the CBActivePartOnly pointer
    // stays valid for code that reads it.
    CBActivePartOnly->hide();
    FinishFrame(layout);
}

// Indexes 0 to 3 pass through and anything else becomes -1, so 4 clears the choice instead of
// reaching past the last entry.
void TFToneForm::SetModifyMode(int index) { RGModify->SetItemIndex(index >= 0 && index < 4 ? index : -1); }

int TFToneForm::GetModifyMode() const { return RGModify->ItemIndex(); }

// --- tuplet ---------------------------------------------------------------------------------------

TFTreoleProperties::TFTreoleProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFTreoleProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    CBBracket = AddCheck(this, layout, "CBBracket", "Bracket");
    CBFullFormat = AddCheck(this, layout, "CBFullFormat", "Full format");
    CBNumber = AddCheck(this, layout, "CBNumber", "Number");
    FinishFrame(layout);
}

bool TFTreoleProperties::GetBracket() const { return CBBracket->isChecked(); }
void TFTreoleProperties::SetBracket(bool value) { CBBracket->setChecked(value); }
bool TFTreoleProperties::GetFullFormat() const { return CBFullFormat->isChecked(); }
void TFTreoleProperties::SetFullFormat(bool value) { CBFullFormat->setChecked(value); }
bool TFTreoleProperties::GetShowNumber() const { return CBNumber->isChecked(); }
void TFTreoleProperties::SetShowNumber(bool value) { CBNumber->setChecked(value); }

// Only the bracket is stored, and under "Notes" instead of a section of this dialog. Full format
// and number are handed back through their getters and are not written here.
void TFTreoleProperties::WriteSettings() { Store()->WriteRegBool("Notes", "TreoleBracket", GetBracket()); }

// --- accolade -------------------------------------------------------------------------------------

namespace {
// The size of one brace button in pixels; the constructor adds a gap of 4 between neighbours.
constexpr int AccoladeWidth = 40, AccoladeHeight = 64;
} // namespace

TFAccoladeProperties::TFAccoladeProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFAccoladeProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    // Wide enough for three buttons with their gaps: 3 * 44 = 132 pixels. The fourth button starts
    // at x = 132, just past the right edge, and is hidden as well.
    panel->setFixedSize(3 * (AccoladeWidth + 4), AccoladeHeight);
    // The fourth (hidden) paints kind 2 like the third.
    const std::array<std::pair<const char*, int>, 4> buttons = {
        {{"CBAccolade1", 0}, {"CBAccolade2", 1}, {"CBAccolade3", 2}, {"CBAccolade0", 2}}};
    std::array<TECCharButton*, 4> made{};
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = Named(new TECCharButton(panel), buttons[i].first);
        // Buttons are placed by index, not by a layout, which gives left edges of 0, 44, 88 and
        // 132.
        button->setGeometry(static_cast<int>(i) * (AccoladeWidth + 4), 0, AccoladeWidth, AccoladeHeight);
        // All four buttons, the hidden one included, share group 1, so kind 255 takes part in the
        // same choice as the visible kinds.
        button->SetGroupIndex(1);
        button->SetFlat(true);
        button->SetCustomDraw(true);
        // The kind is copied into a local that the paint handler captures by value, because the
        // handler outlives both the loop and the `buttons` array.
        const int kind = buttons[i].second;
        button->OnDrawCharButton = [kind](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            // A button under the mouse that is not pressed is painted in two passes, one shifted
            // by (1, 1) and one by (-1, -1) on top of it. In the other states a single pass
            // without a shift is enough.
            if (b.IsHot() && !b.Down()) {
                painters::DrawAccolade(canvas, rect.translated(1, 1), kind, true);
                painters::DrawAccolade(canvas, rect.translated(-1, -1), kind, false);
            } else {
                painters::DrawAccolade(canvas, rect, kind, false);
            }
        };
        // A click leaves the button down, also when it was already pressed, so clicking cannot
        // take the choice away.
        button->OnClick = [](TECCharButton& b) { b.SetDown(true); };
        made[i] = button;
    }
    // The numbering is shifted: the first three slots are CBAccolade1 to 3, and the last, hidden
    // slot is CBAccolade0.
    CBAccolade1 = made[0];
    CBAccolade2 = made[1];
    CBAccolade3 = made[2];
    CBAccolade0 = made[3];
    CBAccolade0->hide();
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    FinishFrame(layout);
}

// The kind is first turned into the button to press. Kind 1 gives CBAccolade2 and 255 the hidden
// CBAccolade0, while a kind such as 7 gives null, which equals no button and so releases all four.
void TFAccoladeProperties::SetAccolade(int kind) {
    TECCharButton* pressed = kind == 0     ? CBAccolade1
                             : kind == 1   ? CBAccolade2
                             : kind == 2   ? CBAccolade3
                             : kind == 255 ? CBAccolade0
                                           : nullptr;
    for (TECCharButton* button : {CBAccolade1, CBAccolade2, CBAccolade3, CBAccolade0}) {
        // Having every button up is permitted only while the state is set, because an unknown kind
        // has to release the last pressed button too. Afterwards the group is back to requiring a
        // choice.
        button->SetAllowAllUp(true);
        button->SetDown(button == pressed);
        button->SetAllowAllUp(false);
    }
}

// The hidden button reports 255 although it paints as kind 2, so an element that came in with 255
// goes back unchanged unless another button is pressed.
std::optional<int> TFAccoladeProperties::PressedAccolade() const {
    if (CBAccolade1->Down()) return 0;
    if (CBAccolade2->Down()) return 1;
    if (CBAccolade3->Down()) return 2;
    if (CBAccolade0->Down()) return 255;
    return std::nullopt;
}

// The fallback of 0 looks the same as a pressed first button; a caller that has to tell the two
// apart needs PressedAccolade.
int TFAccoladeProperties::GetAccolade() const { return PressedAccolade().value_or(0); }

// --- page number ----------------------------------------------------------------------------------

TFPageNumberProperties::TFPageNumberProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFPageNumberProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    LBList = Named(new QListWidget(this), "LBList");
    LBList->addItems({QStringLiteral("1, 2, 3 .."), QStringLiteral("-1-, -2-, -3- .."), QStringLiteral("a, b, c .."),
                      QStringLiteral("A, B, C .."), QStringLiteral("I, II, III ..")});
    // The height fits all rows without scrolling: row height times count, the frame on both sides
    // and 2 spare pixels. Five rows of 17 with a frame of 1 give 85 + 2 + 2 = 89. The items must
    // already be in the list, since an empty one has no row to measure.
    LBList->setFixedHeight(LBList->sizeHintForRow(0) * LBList->count() + 2 * LBList->frameWidth() + 2);
    layout->addWidget(LBList);
    auto* groups = new QHBoxLayout;
    layout->addLayout(groups);
    RGHorizontal = AddRadioGroup(this, groups, "RGHorizontal", " Horizontal alignment ",
                                 {QStringLiteral("No"), QStringLiteral("Left"), QStringLiteral("Center"),
                                  QStringLiteral("Right")});
    RGVertical = AddRadioGroup(this, groups, "RGVertical", " Vertical alignment ",
                               {QStringLiteral("No"), QStringLiteral("Top"), QStringLiteral("Center"),
                                QStringLiteral("Bottom")});
    UDStart = AddCount(this, layout, LStart, "LStart", "Start number", "UDStart", 1, 10000);
    FinishFrame(layout);
}

void TFPageNumberProperties::SetNumberStyle(int index) {
    // Clearing comes first so that an index outside the list ends with nothing selected instead of
    // keeping the previous style.
    LBList->clearSelection();
    if (index >= 0 && index < LBList->count()) LBList->setCurrentRow(index);
}

int TFPageNumberProperties::GetNumberStyle() const {
    // The selection is read, not the current row, because clearSelection leaves the current row in
    // place; currentRow would still name the old style after an invalid index.
    const QList<QListWidgetItem*> selected = LBList->selectedItems();
    return selected.isEmpty() ? -1 : LBList->row(selected.front());
}

void TFPageNumberProperties::SetAlignment(int alignment) {
    // Alignment 9 (binary 1001) splits into horizontal 9 & 3 = 1, "Left", and vertical 9 >> 2 = 2,
    // "Center". The vertical part is not masked, so the four entries cover alignments 0 to 15.
    RGHorizontal->SetItemIndex(alignment & 3);
    RGVertical->SetItemIndex(alignment >> 2);
}

// The reverse of SetAlignment: vertical 2 and horizontal 1 give 2 * 4 + 1 = 9. The result is
// meaningful only while both groups have an entry chosen, as an index of -1 would be added in as a
// number.
int TFPageNumberProperties::GetAlignment() const { return RGVertical->ItemIndex() * 4 + RGHorizontal->ItemIndex(); }

// --- volta ----------------------------------------------------------------------------------------

TFPartComposition::TFPartComposition(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFPartComposition", store, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* numberRow = new QHBoxLayout;
    LPartNumber = Named(new QLabel(QStringLiteral("Number"), this), "LPartNumber");
    ENumber = Named(new QLineEdit(QStringLiteral("1"), this), "ENumber");
    LExample = Named(new QLabel(QStringLiteral("1,2,4-6"), this), "LExample");
    LPartNumber->setBuddy(ENumber);
    numberRow->addWidget(LPartNumber);
    // The stretch factor of 1 gives the number field the spare width, with the example text kept
    // at its right.
    numberRow->addWidget(ENumber, 1);
    numberRow->addWidget(LExample);
    layout->addLayout(numberRow);
    UDCount = AddCount(this, layout, LPartCount, "LPartCount", "Measure count", "UDCount", 1, 100);
    CBActivePart = AddCheck(this, layout, "CBActivePart", "To active part (checked) / To composition (unchecked)");
    FinishFrame(layout);
}

// --- triplet feel ---------------------------------------------------------------------------------

TFBluseProperties::TFBluseProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFBluseProperties", store, parent) {
    auto* layout = new QVBoxLayout(this);
    RBNo = Named(new QRadioButton(QStringLiteral("No Triplet Feel"), this), "RBNo");
    RB8th = Named(new QRadioButton(QStringLiteral("Triplet 8th"), this), "RB8th");
    RB16th = Named(new QRadioButton(QStringLiteral("Triplet 16th"), this), "RB16th");
    // The three buttons share the dialog as parent, so Qt makes them exclusive without a button
    // group.
    for (QRadioButton* button : {RBNo, RB8th, RB16th}) layout->addWidget(button);
    auto* accentRow = new QHBoxLayout;
    LAccent = Named(new QLabel(QStringLiteral("Accentus"), this), "LAccent");
    ITAccentus = Named(new TECImageTrack(this), "ITAccentus");
    // The common look comes first, and the sizes, offsets and range set below it are this dialog's
    // own.
    ApplyStandardTrackLook(*ITAccentus);
    ITAccentus->SetStyle(TImageTrackStyle::itsTrack);
    ITAccentus->SetButtonWidth(12);
    ITAccentus->SetButtonHeight(18);
    ITAccentus->SetLeftOffset(6);
    ITAccentus->SetRightOffset(6);
    ITAccentus->SetMin(0);
    ITAccentus->SetMax(63);
    ITAccentus->setFixedSize(150, 22);
    accentRow->addWidget(LAccent);
    accentRow->addWidget(ITAccentus, 1);
    layout->addLayout(accentRow);
    FinishFrame(layout, "Ok");

    // The remembered choice; a kind this dialog does not know reads 1.
    int kind = 1, accent = 20;
    // Without a store the dialog still works and opens with the defaults, eighths and an accent of
    // 20.
    if (Store()) {
        kind = Store()->ReadRegInteger(Frame().Section, "Kind", 1);
        accent = Store()->ReadRegInteger(Frame().Section, "Accent", 20);
    }
    // A stored -1 or 3 would match no button here, so it falls back to 1 before the button is
    // picked.
    if (kind < 0 || kind > 2) kind = 1;
    (kind == 0 ? RBNo : kind == 1 ? RB8th : RB16th)->setChecked(true);
    // Kind and accent are set before the handlers below are attached, so merely opening the dialog
    // does not write the settings back.
    ITAccentus->SetPosition(accent);
    // Both are written as soon as they change.
    const std::array<QRadioButton*, 3> kinds = {RBNo, RB8th, RB16th};
    for (int i = 0; i < 3; ++i)
        connect(kinds[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice emits `toggled` twice, for the button going off and for the one
            // going on. Reacting only to the second writes the new kind once.
            if (on) WriteKind(i);
        });
    ITAccentus->OnChange = [this](TECImageTrack& track) {
        if (Store()) Store()->WriteRegInteger(Frame().Section, "Accent", track.Position());
    };
}

void TFBluseProperties::WriteKind(int kind) {
    if (Store()) Store()->WriteRegInteger(Frame().Section, "Kind", kind);
}

// Sixteenths are tested before the fallback, so eighths is also the answer if no button were
// checked. The numbers match the indexes that WriteKind stores.
int TFBluseProperties::Kind() const { return RBNo->isChecked() ? 0 : RB16th->isChecked() ? 2 : 1; }

int TFBluseProperties::GetFeelFlag() const { return RBNo->isChecked() ? 0 : 2; }

int TFBluseProperties::GetTripletValue() const { return RB8th->isChecked() ? 64 : RB16th->isChecked() ? 32 : 0; }

int TFBluseProperties::GetAccent() const { return ITAccentus->Position(); }

} // namespace qv
