// The clef, key-signature, brace and note-value choosers: a grid of
// picture buttons of one radio group.
#include "editor/palettes/choosers.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "editor/palettes/chooserparts.h"
#include "editor/shell/painters/painters.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/tones.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// --- clefs ----------------------------------------------------------------------------------------

namespace {
// Four choosers share one pattern: the constructor builds the buttons, and the button that is down
// is the selection itself. Each Set method presses the button for a value and ignores values it
// has no button for; each Get method scans for the first button that is down and turns its index
// back into a code. A click first presses its button, then reports through OnChoose and then
// closes the form, so the receiver reads the new choice. The clef and key choosers also take
// arrows, Enter and Escape in ChooserKey, which step and confirm that same state.
constexpr int ClefSize = 79;
// The codes of the rows of three, top to bottom.
constexpr int ClefRows[6][3] = {{1, 2, 3}, {4, 5, 6}, {16, 17, 18}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
} // namespace

TFChooseClef::TFChooseClef() : TQVChooserForm("FChooseClef", "Clef") {
    // The grid position comes from the table, but the button is stored under its code. Code 16,
    // for example, is drawn at row 2, column 0 (x 0, y 158) and kept in Buttons[15].
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 3; ++col) {
            const int code = ClefRows[row][col];
            const std::string name = "CBClef" + std::to_string(code);
            TECCharButton* button =
                MakeChooserButton(this, name.c_str(), QRect(col * ClefSize, row * ClefSize, ClefSize, ClefSize), 1);
            button->SetCustomDraw(true);
            button->setToolTip(QString::fromLatin1(ClefNames()[static_cast<size_t>(code - 1)]));
            // The code is captured by value because the handler runs long after this loop pass has
            // ended.
            button->OnDrawCharButton = [code](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
                DrawTwice(b, canvas, rect, [code, &b](TQVCanvas& c, const QRect& r, bool shadow) {
                    // The clef gets a strip 40 pixels wide centred in the cell: in a rectangle 79
                    // wide it starts (79 - 40) / 2 = 19 pixels from the left.
                    painters::DrawClef(c, QRect(r.left() + (r.width() - 40) / 2, r.top(), 40, r.height()), code,
                                       shadow);
                    c.SetFont(ChooserFont("Arial", 7, false, true, shadow ? clGray : clBlack));
                    c.SetBrush(clWhite, TQVBrushStyle::Clear);
                    WrappedText(c, QRect(r.left() + 1, r.top() + b.height() - 30, r.width() - 2, 30),
                                ClefNames()[static_cast<size_t>(code - 1)]);
                });
            };
            button->OnClick = [this](TECCharButton& b) {
                // The button must be down before Report, which finds the clef by scanning the
                // buttons' down state.
                b.SetDown(true);
                Guarded([this] { Report(); });
                CloseChooser();
            };
            Buttons[static_cast<size_t>(code - 1)] = button;
        }
    // The box starts hidden at y 476, just beneath the form's height of 474, so showing it also
    // takes a taller form. Ticking it reports at once and leaves the chooser open, unlike a click
    // on a clef.
    CBRepeat = Named(new QCheckBox("Repeat in first measure of staff", this), "CBRepeat");
    CBRepeat->setGeometry(4, 6 * ClefSize + 2, 3 * ClefSize - 8, 20);
    CBRepeat->hide();
    connect(CBRepeat, &QCheckBox::clicked, this, [this] { Guarded([this] { Report(); }); });
    // Index 15 is code 16, so the first button of the third row is the starting choice.
    Buttons[15]->SetDown(true);
    resize(3 * ClefSize, 6 * ClefSize);
    Finish();
}

void TFChooseClef::SetClef(int clef) {
    if (clef >= 1 && clef <= 18) Buttons[static_cast<size_t>(clef - 1)]->SetDown(true);
}

// Answers the code 1 to 18, or 0 when no button is down.
int TFChooseClef::GetClef() const {
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->Down()) return static_cast<int>(i) + 1;
    return 0;
}

void TFChooseClef::Report() {
    // The box's state is passed on even while the box is hidden. GetClef answers 0 to 18, so the
    // narrowing cast loses nothing.
    if (OnChoose) OnChoose(*this, static_cast<uint8_t>(GetClef()), CBRepeat->isChecked());
}

bool TFChooseClef::ChooserKey(QKeyEvent& event) {
    // The arrows step through the codes, not the grid: Right from 6 selects 7 in the fourth row,
    // and 16 follows 15. Up and Down act as Left and Right. The ends do not wrap, and with nothing
    // selected (0) Right selects 1.
    const int clef = GetClef();
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Guarded([this] { Report(); });
        CloseChooser();
        return true;
    case Qt::Key_Escape: CloseChooser(); return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (clef > 1) SetClef(clef - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (clef < 18) SetClef(clef + 1);
        return true;
    default: return true;   // every other key is ignored
    }
}

// --- key signatures -------------------------------------------------------------------------------

namespace {
constexpr int KeyWidth = 51, KeyHeight = 52;
// The step is one pixel less than the width, so neighbouring columns overlap by their border: x is
// 0, 50, 100 and so on.
constexpr int KeyStep = KeyWidth - 1;
} // namespace

// The catalog may be nil, which leaves just the 15 standard keys. The pointer is kept and read
// again on painting and for the hints, so the catalog must outlive the form. Its count is read
// once here, so entries added later get no button.
TFChooseTone::TFChooseTone(const TQVTones* tones) : TQVChooserForm("FChooseTone", "Key signature"), FTones(tones) {
    const int catalog = tones ? tones->GetCount() : 0;
    // The order of the addKey calls fixes each button's index in Keys: 0 to 7 sharps, 8 to 14
    // flats, then the catalog. CodeAt, IndexOf and UpdateCatalogHints rely on that order.
    auto addKey = [this](int code, int col, int row) {
        const std::string name = "CBTone" + std::to_string(code);
        TECCharButton* button =
            MakeChooserButton(this, name.c_str(), QRect(col * KeyStep, row * KeyHeight, KeyWidth, KeyHeight), 1);
        button->SetCustomDraw(true);
        button->OnDrawCharButton = [this, code](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            DrawTwice(b, canvas, rect, [this, code](TQVCanvas& c, const QRect& r, bool shadow) {
                // The key buttons are created before RBMinor, hence the test of the pointer. The
                // mode is read at each paint, so a change of mode needs just a repaint.
                painters::DrawKeySignature(c, r, code, RBMinor && RBMinor->isChecked() ? 1 : 0, r.top() - 4,
                                           shadow, FTones);
            });
        };
        button->OnClick = [this](TECCharButton& b) {
            b.SetDown(true);
            Choose();
        };
        Keys.push_back(button);
    };
    // Column 0 holds 0 to 7 sharps. The flats begin at row 1 of column 1, so that each count of
    // flats stands beside the same count of sharps.
    for (int sharps = 0; sharps <= 7; ++sharps) addKey(sharps, 0, sharps);
    for (int flats = 1; flats <= 7; ++flats) addKey(10 + flats, 1, flats);
    // The catalog keys, seven to a column from the G row.
    int width = 2 * KeyStep + 1 + 4;
    for (int i = 0; i < catalog; ++i) {
        // Catalog entry 9 lands in column 2 + 9 / 7 = 3 and row 1 + 9 % 7 = 3 with code 29; the
        // width then grows from 105 to 3 * 50 + 51 + 4 = 205.
        const int col = 2 + i / 7, row = 1 + i % 7;
        addKey(20 + i, col, row);
        width = std::max(width, col * KeyStep + KeyWidth + 4);
    }
    Keys[0]->SetDown(true);

    auto* options = new QWidget(this);
    options->setObjectName("POptions");
    auto* column = new QVBoxLayout(options);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(1);
    RBMajor = Named(new QRadioButton("Major", options), "RBMajor");
    RBMinor = Named(new QRadioButton("Minor", options), "RBMinor");
    RBMajor->setChecked(true);
    // The long caption wraps in a label beside an empty box.
    CBBecarreTogether = Named(new QCheckBox(options), "CBBecarreTogether");
    auto* becarreLabel = Named(new QLabel("Cancel key characters before or after the measure line", options),
                               "LBecarreTogether");
    becarreLabel->setWordWrap(true);
    becarreLabel->setBuddy(CBBecarreTogether);
    CBRepeat = Named(new QCheckBox("Repeat in first measure of staff", options), "CBRepeat");
    RGModify = MakeRadioGroup(options, column, "RGModify", QString(),
                              {"Save old note playcing in a staff", "Save old note playback", "Transpose up",
                               "Transpose down"});
    // The box is reached as the parent of the button group, so MakeRadioGroup must parent the
    // group to a widget. Hiding or showing this box later handles the four options together.
    GBModify = qobject_cast<QWidget*>(RGModify->parent());
    CheckIndex(RGModify, 0);
    auto* becarre = new QHBoxLayout;
    becarre->addWidget(CBBecarreTogether, 0, Qt::AlignTop);
    becarre->addWidget(becarreLabel, 1);
    // Indexes 0 to 3 put these rows at the head of the column, ahead of what is already in it.
    column->insertWidget(0, RBMajor);
    column->insertWidget(1, RBMinor);
    column->insertLayout(2, becarre);
    column->insertWidget(3, CBRepeat);
    CBRepeat->hide();
    GBModify->hide();
    // The clicked signal comes from the user and not from setChecked, which is why SetToneFlags
    // refreshes the hints itself.
    connect(RBMajor, &QRadioButton::clicked, this, [this] { UpdateCatalogHints(); });
    connect(RBMinor, &QRadioButton::clicked, this, [this] { UpdateCatalogHints(); });
    // A frameless edit of one pixel stands in for the form as its focus proxy: focus given to the
    // form goes to this edit.
    Edit1 = Named(new QLineEdit(this), "Edit1");
    Edit1->setGeometry(0, 0, 1, 1);
    Edit1->setFrame(false);
    setFocusProxy(Edit1);
    const int top = 8 * KeyHeight + 2;
    options->move(0, top);
    options->setFixedWidth(width);
    // The wrapped label makes the height depend on the width, so heightForWidth is asked once the
    // width is fixed. It answers -1 when the layout has no such dependency, and then the size hint
    // wins.
    options->resize(width, std::max(options->sizeHint().height(), options->heightForWidth(width)));
    resize(width, top + options->height());
    UpdateCatalogHints();
    Finish();
}

void TFChooseTone::ShowModifyOptions(bool show) {
    // Visibility has to change before the sizes are measured, because a layout leaves hidden
    // widgets out of its size hint.
    CBRepeat->setVisible(show);
    GBModify->setVisible(show);
    if (QWidget* options = GBModify->parentWidget()) {
        // The options' captions are not wrapped: the chooser grows beyond
        // the keys' width to show each of them whole.
        int keys = 2 * KeyStep + 1 + 4;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. A rightmost key in
        // column 1 gives 100 + 1 + 4 = 105, the constructor's own minimum.
        for (const TECCharButton* key : Keys) keys = std::max(keys, key->geometry().right() + 1 + 4);
        int width = keys;
        if (show) {
            const QMargins margins = options->layout() ? options->layout()->contentsMargins() : QMargins();
            const int room = std::max({GBModify->sizeHint().width(), GBModify->minimumSizeHint().width(),
                                       CBRepeat->sizeHint().width(), RBMajor->sizeHint().width(),
                                       RBMinor->sizeHint().width()});
            width = std::max(width, room + margins.left() + margins.right());
        }
        options->setFixedWidth(width);
        options->resize(width, std::max(options->sizeHint().height(), options->heightForWidth(width)));
        resize(width, options->y() + options->height());
    }
}

// Turns a position in Keys into a key code: 9 gives 11 + 9 - 8 = 12 (two flats), and 16 gives 21,
// the second catalog key. The index is not checked here; GetTone passes positions of existing
// buttons.
int TFChooseTone::CodeAt(int index) const {
    if (index < 8) return index;
    if (index < 15) return 11 + index - 8;
    return 20 + index - 15;
}

// The inverse of CodeAt. Codes in the gaps (8 to 10, 18, 19), negative codes and catalog codes
// past the last button give -1. With three catalog keys, code 23 maps to 18, which equals the
// size, and so is refused.
int TFChooseTone::IndexOf(int code) const {
    int index = -1;
    if (code >= 0 && code <= 7) index = code;
    else if (code >= 11 && code <= 17) index = 8 + code - 11;
    else if (code >= 20) index = 15 + code - 20;
    return index < static_cast<int>(Keys.size()) ? index : -1;
}

void TFChooseTone::SetTone(int key) {
    if (const int index = IndexOf(key); index >= 0) Keys[static_cast<size_t>(index)]->SetDown(true);
}

// With no button down the answer is 0, the same as for the key without sharps or flats.
int TFChooseTone::GetTone() const {
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i]->Down()) return CodeAt(static_cast<int>(i));
    return 0;
}

void TFChooseTone::SetToneFlags(uint8_t flags) {
    ((flags & 1) ? RBMinor : RBMajor)->setChecked(true);
    // Bit 0x10 is inverted: set, it means no repeat. Flags 0x31 therefore give minor, repeat off
    // and the cancel box ticked, while 0 gives major with repeat on.
    CBRepeat->setChecked((flags & 0x10) == 0);
    CBBecarreTogether->setChecked((flags & 0x20) != 0);
    UpdateCatalogHints();
}

uint8_t TFChooseTone::GetToneFlags() const {
    // The flags are built from zero, so other bits handed to SetToneFlags do not come back. An
    // unticked CBRepeat yields 0x10 even while it is hidden.
    uint8_t flags = 0;
    if (RBMinor->isChecked()) flags |= 1;
    if (!CBRepeat->isChecked()) flags |= 0x10;
    if (CBBecarreTogether->isChecked()) flags |= 0x20;
    return flags;
}

void TFChooseTone::SetModifyMode(int index) { CheckIndex(RGModify, index); }
int TFChooseTone::GetModifyMode() const { return CheckedIndex(RGModify); }

void TFChooseTone::UpdateCatalogHints() {
    const bool minor = RBMinor->isChecked();
    // The catalog starts at index 15. An entry the catalog does not return keeps its previous
    // hint.
    for (size_t i = 15; i < Keys.size(); ++i)
        if (const TQVToneDescription* tone = FTones ? FTones->Get(static_cast<int>(i) - 15) : nullptr)
            Keys[i]->setToolTip(QString::fromStdString(minor ? tone->MinorName : tone->MajorName));
    // Every key is repainted, since each face is drawn from the major or minor choice.
    for (TECCharButton* key : Keys) key->update();
}

void TFChooseTone::Choose() {
    Guarded([this] {
        if (OnChoose) OnChoose(*this);
    });
    CloseChooser();
}

bool TFChooseTone::ChooserKey(QKeyEvent& event) {
    // With Shift held, a digit key can arrive as its symbol. The table is indexed by digit, so #
    // counts as 3 with Shift, whether or not the modifier is reported.
    static const int shifted[] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign,
                                  Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand};
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    int digit = key >= Qt::Key_0 && key <= Qt::Key_7 ? key - Qt::Key_0 : -1;
    bool shift = (mods & Qt::ShiftModifier) != 0;
    for (int i = 0; i < 8; ++i)
        if (key == shifted[i]) {
            digit = i;
            shift = true;
        }
    // Shift with 0 to 7 selects that many sharps, and Alt with 1 to 7 that many flats: Alt+3 gives
    // code 13. Shift is tested first, so it wins when both are held. A digit alone changes
    // nothing.
    if (digit >= 0 && shift) {
        SetTone(digit);
        return true;
    }
    if (digit >= 1 && (mods & Qt::AltModifier)) {
        SetTone(10 + digit);
        return true;
    }
    // The arrows move by position in Keys, so Right from seven sharps (index 7) goes to index 8,
    // code 11, one flat, and the catalog follows the flats. Both ends stop.
    const int index = IndexOf(GetTone());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return true;
    case Qt::Key_Escape: CloseChooser(); return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (index >= 1) Keys[static_cast<size_t>(index - 1)]->SetDown(true);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (index >= 0 && index + 1 < static_cast<int>(Keys.size())) Keys[static_cast<size_t>(index + 1)]->SetDown(true);
        return true;
    default: return true;
    }
}

// --- braces ---------------------------------------------------------------------------------------

namespace {
constexpr int BraceWidth = 18, BraceHeight = 53, BraceStep = BraceWidth - 1;
} // namespace

TFChooseAccolade::TFChooseAccolade() : TQVChooserForm("FChooseAccolade", "Brace") {
    for (int kind = 0; kind < 4; ++kind) {
        const std::string name = "CBAccolade" + std::to_string(kind + 1);
        TECCharButton* button =
            MakeChooserButton(this, name.c_str(), QRect(kind * BraceStep, 0, BraceWidth, BraceHeight), 1);
        button->SetCustomDraw(true);
        button->OnDrawCharButton = [kind](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            DrawTwice(b, canvas, rect, [kind](TQVCanvas& c, const QRect& r, bool shadow) {
                painters::DrawAccolade(c, r, kind, shadow);
            });
        };
        Braces[static_cast<size_t>(kind)] = button;
    }
    // The fifth button starts at x 72, outside the form's width of 68. ShowNoneButton widens the
    // form to 108, which is exactly 72 + 36.
    CBAccolade0 = MakeChooserButton(this, "CBAccolade0", QRect(4 * BraceStep + 4, 0, 36, BraceHeight), 1);
    CBAccolade0->hide();
    for (TECCharButton* button : {Braces[0], Braces[1], Braces[2], Braces[3], CBAccolade0})
        button->OnClick = [this](TECCharButton& b) {
            b.SetDown(true);
            Guarded([this] {
                if (OnChoose) OnChoose(*this);
            });
            CloseChooser();
        };
    resize(68, BraceHeight);
    Finish();
}

void TFChooseAccolade::ShowNoneButton() {
    CBAccolade0->show();
    resize(108, height());
}

// Both 4 and 255 select the fifth button, but GetAccolade answers 255 for it, so a 4 does not come
// back as 4. Other values leave the selection alone.
void TFChooseAccolade::SetAccolade(int brace) {
    if (brace >= 0 && brace <= 3) Braces[static_cast<size_t>(brace)]->SetDown(true);
    else if (brace == 4 || brace == 255) CBAccolade0->SetDown(true);
}

int TFChooseAccolade::GetAccolade() const {
    for (size_t i = 0; i < Braces.size(); ++i)
        if (Braces[i]->Down()) return static_cast<int>(i);
    // With nothing down the answer is 0, which is also the code of the first brace.
    return CBAccolade0->Down() ? 255 : 0;
}

// --- note values ----------------------------------------------------------------------------------

namespace {
// The values run parallel to DurationNames and to the font characters from 42, so the three must
// keep one order. Each value is half the one before: index 3 is 64, CBNote8 and character 45.
constexpr int DurationValues[8] = {512, 256, 128, 64, 32, 16, 8, 4};
constexpr const char* DurationNames[8] = {"CBNote1",  "CBNote2",  "CBNote4",  "CBNote8",
                                          "CBNote16", "CBNote32", "CBNote64", "CBNote128"};
constexpr int DurationHeight = 34;
} // namespace

TFDuration::TFDuration() : TQVChooserForm("FDuration", "Duration") {
    for (int i = 0; i < 8; ++i) {
        // Whole note 42 .. 1/128 note 49 of the music font.
        TECCharButton* button = MakeGlyphButton(this, DurationNames[i], QRect(0, i * DurationHeight, 40, DurationHeight),
                                                1, static_cast<uint8_t>(42 + i), 15, i == 0 ? -8 : -2);
        button->OnClick = [this](TECCharButton& b) {
            // Pressed first, because GetDuration below reads the value from the button that is
            // down.
            b.SetDown(true);
            Guarded([this] {
                if (OnChoose) OnChoose(*this, GetDuration());
            });
            CloseChooser();
        };
        Notes[static_cast<size_t>(i)] = button;
    }
    resize(40, 8 * DurationHeight);
    Finish();
}

// Only exact table values match; a length such as 96 leaves the selection unchanged.
void TFDuration::SetDuration(int duration) {
    for (size_t i = 0; i < Notes.size(); ++i)
        if (DurationValues[i] == duration) {
            Notes[i]->SetDown(true);
            return;
        }
}

int TFDuration::GetDuration() const {
    for (size_t i = 0; i < Notes.size(); ++i)
        if (Notes[i]->Down()) return DurationValues[i];
    // Without a button down the answer is 8, the table's value for CBNote64.
    return 8;
}

} // namespace qv
