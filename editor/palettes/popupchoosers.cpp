// The popup choosers of the note palettes' drop parts: time signature,
// tempo, grace notes, microtone, bracket style, head style, drum name,
// measure rest and tuplet.
#include "editor/palettes/choosers.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "editor/palettes/chooserparts.h"
#include "editor/palettes/drumstyles.h"
#include "model/musichelpers.h"
#include "platform/graphics/canvas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace qv {

// --- time signature -------------------------------------------------------------------------------

TFChooseSize::TFChooseSize() : TQVChooserForm("FChooseSize", "Time Signature") {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    // The meter: numerator (stepped, not typed) over the denominator list,
    // and the common-time and cut-time symbols beside them.
    auto* meter = new QHBoxLayout;
    meter->setSpacing(4);
    UDNotes = Named(new QSpinBox(this), "UDNotes");
    UDNotes->setRange(1, 12);
    UDNotes->setValue(4);
    UDNotes->setToolTip("Number of beats");
    if (auto* edit = UDNotes->findChild<QLineEdit*>()) edit->setReadOnly(true);
    CBSize = Named(new QComboBox(this), "CBSize");
    CBSize->addItems({"1", "2", "4", "8", "16", "32", "64"});
    // Index 2 is "4", so the chooser starts at 4/4 together with the numerator set above.
    CBSize->setCurrentIndex(2);
    CBSize->setToolTip("Beat unit");
    CBSymbol1 = MakeGlyphButton(this, "CBSymbol1", QRect(0, 0, 24, 24), 1, 39, 6, -12);
    CBSymbol2 = MakeGlyphButton(this, "CBSymbol2", QRect(0, 0, 24, 24), 1, 40, 6, -12);
    auto* label = Named(new QLabel("Time signature", this), "LSize");
    meter->addWidget(label);
    meter->addWidget(UDNotes);
    meter->addWidget(new QLabel("/", this));
    meter->addWidget(CBSize);
    meter->addSpacing(6);
    meter->addWidget(CBSymbol1);
    meter->addWidget(CBSymbol2);
    meter->addStretch(1);
    column->addLayout(meter);
    auto* line = Named(new QFrame(this), "BSize");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);
    RGPlacement = MakeRadioGroup(this, column, "RGPlacement", " Placement ",
                                 {"on each staff", "on each part", "all composition"});
    CheckIndex(RGPlacement, 0);
    for (TECCharButton* b : {CBSymbol1, CBSymbol2}) {
        b->setFixedSize(24, 24);
        // Both symbols may be up at the same time; GetSizeFlags then reports symbol 0.
        b->SetAllowAllUp(true);
        b->OnClick = [this](TECCharButton&) { Choose(); };
    }
    CBSymbol1->setToolTip("C");
    CBSymbol2->setToolTip("X");
    // A meter the user steps or picks is chosen at once (the chooser stays
    // open); one the caller sets is not.
    connect(UDNotes, &QSpinBox::valueChanged, this, [this] { MeterChanged(); });
    connect(CBSize, &QComboBox::currentIndexChanged, this, [this] { MeterChanged(); });
    // The starting values were set before the signals were connected, so nothing has matched the
    // symbols to 4/4 yet.
    UpdateSymbols();
    adjustSize();
    Finish();
}

// Passes the packed meter and its flags in one call, so the receiver gets a consistent pair. Used
// by the symbol clicks, the meter controls and the Return key.
void TFChooseSize::Choose() {
    Guarded([this] {
        if (OnChoose) OnChoose(*this, GetSize(), GetSizeFlags());
    });
}

// Runs for changes by the user and for those made by SetSize, since valueChanged and
// currentIndexChanged fire for both. The symbols follow in either case; FSetting keeps a value set
// by the caller from being reported back as a choice.
void TFChooseSize::MeterChanged() {
    UpdateSymbols();
    if (!FSetting) Choose();
}

// Returns 0 when the list has no current item, which happens after SetSize was given a denominator
// the list lacks. GetSize takes 0 as the sign to fall back on FValue.
int TFChooseSize::Denominator() const {
    bool ok = false;
    const int value = CBSize->currentIndex() >= 0 ? CBSize->currentText().toInt(&ok) : 0;
    return ok ? value : 0;
}

// Packs the meter into one number, numerator times 256 plus denominator: 3/4 is 3 * 256 + 4 = 772.
// SetSize, UpdateSymbols and GetSizeFlags split it the same way, so the packing has to change in
// all of them together.
int TFChooseSize::GetSize() const {
    const int denominator = Denominator();
    // Without a denominator the value set is all there is.
    if (denominator == 0) return FValue;
    return UDNotes->value() * 256 + denominator;
}

void TFChooseSize::SetSize(int value) {
    // Kept before the controls are touched, because their signals lead to GetSize, which may need
    // it. For 9/128 (2432) the list has no "128", and GetSize returns 2432 from here.
    FValue = value;
    FSetting = true;
    UDNotes->setValue(value / 256);
    // findText matches the whole text, so "1" does not select "16". A denominator that is not in
    // the list gives -1, which clears the selection.
    CBSize->setCurrentIndex(CBSize->findText(QString::number(value % 256)));
    FSetting = false;
    // Needed although the signals update the symbols too: they stay silent when a control already
    // has its value, and the numerator's signal comes while the old denominator is still selected.
    UpdateSymbols();
}

// 4/4 enables both symbols, 2/2 the second one alone, and other meters neither. This changes
// whether a button is enabled, not whether it is down, so GetSizeFlags has to check the meter
// again.
void TFChooseSize::UpdateSymbols() {
    const int size = GetSize();
    const int n = size / 256, d = size % 256;
    CBSymbol1->setEnabled(n == 4 && d == 4);
    CBSymbol2->setEnabled((n == 2 && d == 2) || (n == 4 && d == 4));
}

// The low two bits hold the symbol (0, 1 or 2), and 4 or 8 is added for the second or third
// placement. In 2/2 with the second symbol down and "all composition" checked the result is 2 | 8
// = 10. A symbol still down under a meter such as 3/4 counts as 0.
int TFChooseSize::GetSizeFlags() const {
    const int size = GetSize();
    const int n = size / 256, d = size % 256;
    int symbol = 0;
    if ((n == 4 && d == 4) || (n == 2 && d == 2)) symbol = CBSymbol1->Down() ? 1 : CBSymbol2->Down() ? 2 : 0;
    else if (n == 2 && d == 4 && CBSymbol2->Down()) symbol = 2;
    const int placement = CheckedIndex(RGPlacement);
    return symbol | (placement == 1 ? 4 : placement == 2 ? 8 : 0);
}

// Reverses GetSizeFlags: 10 gives 10 & 3 = 2, the second symbol, and 10 & 12 = 8, the third
// placement. A symbol part of 0 or 3 releases both buttons, and a placement part of 0 or 12 checks
// the first entry. The meter itself is left to SetSize.
void TFChooseSize::SetSizeFlags(int flags) {
    const int symbol = flags & 3;
    if (symbol == 1) CBSymbol1->SetDown(true);
    else if (symbol == 2) CBSymbol2->SetDown(true);
    else {
        CBSymbol1->SetDown(false);
        CBSymbol2->SetDown(false);
    }
    const int placement = flags & 12;
    CheckIndex(RGPlacement, placement == 4 ? 1 : placement == 8 ? 2 : 0);
}

// Return and Enter report the meter before the chooser closes. C and X flip the state of their
// symbol, and true tells the caller that the key was used.
bool TFChooseSize::ChooserKey(QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose();
        CloseChooser();
        return true;
    case Qt::Key_C: CBSymbol1->SetDown(!CBSymbol1->Down()); return true;
    case Qt::Key_X: CBSymbol2->SetDown(!CBSymbol2->Down()); return true;
    default: return false;
    }
}

// --- tempo ----------------------------------------------------------------------------------------

TFChooseTempo::TFChooseTempo() : TQVChooserForm("FChooseTempo", "Tempo") {
    // The position in this array is the note code that GetTempoNote and SetTempoNote use, and it
    // also selects the glyph, 42 + i. Reordering the names alone would leave them attached to
    // other codes.
    static const char* const names[] = {"CBNote", "CBNote2", "CBNote4", "CBNote8", "CBNote16"};
    for (int i = 0; i < 5; ++i) {
        TECCharButton* button =
            MakeGlyphButton(this, names[i], QRect(4 + i * 25, 4, 25, 34), 1, static_cast<uint8_t>(42 + i), 8,
                            i == 0 ? -8 : -2);
        // The callback gets the chooser itself; note, dot and tempo can then be read through the
        // getters.
        button->OnClick = [this](TECCharButton&) {
            Guarded([this] {
                if (OnChange) OnChange(*this);
            });
        };
        Notes[static_cast<size_t>(i)] = button;
    }
    // Index 2 is also what GetTempoNote falls back on and what SetTempoNote uses for an unknown
    // code.
    Notes[2]->SetDown(true);
    CBDot = MakeChooserButton(this, "CBDot", QRect(4 + 5 * 25 + 2, 4, 20, 34), 2);
    // The dot is a switch of its own and may be released again, unlike the note buttons, which are
    // not given this setting.
    CBDot->SetAllowAllUp(true);
    CBDot->setToolTip("Dot <U>");
    CBDot->SetCustomDraw(true);
    CBDot->OnDrawCharButton = [](TECCharButton&, TQVCanvas& canvas, const QRect& rect) {
        canvas.SetPen(clBlack);
        canvas.SetBrush(clBlack);
        // The dot is a 5 by 5 ellipse around the middle of the button: a rectangle of 20 by 34 at
        // the origin gives x = 10 and y = 17, so it spans 8 to 13 and 15 to 20.
        const int x = rect.left() + rect.width() / 2, y = rect.top() + rect.height() / 2;
        canvas.Ellipse(x - 2, y - 2, x + 3, y + 3);
    };
    auto* label = new QLabel("=", this);
    label->setGeometry(6, 44, 14, 22);
    UDTempo = Named(new QSpinBox(this), "UDTempo");
    UDTempo->setRange(1, 512);
    UDTempo->setValue(120);
    UDTempo->setGeometry(22, 44, 80, 22);
    // The dot button ends at 4 + 125 + 2 + 20 = 151, and the width of 155 leaves the same margin
    // of 4 as on the left.
    resize(4 + 5 * 25 + 26, 72);
    Finish();
}

// The first button found down gives the code. With none down the result is 2, so callers get a
// valid code from 0 to 4 in every case.
int TFChooseTempo::GetTempoNote() const {
    for (size_t i = 0; i < Notes.size(); ++i)
        if (Notes[i]->Down()) return static_cast<int>(i);
    return 2;
}

// Codes outside 0 to 4 select index 2, which also keeps the array access in range: 7 or -1 both
// press Notes[2].
void TFChooseTempo::SetTempoNote(int code) {
    Notes[static_cast<size_t>(code == 0 || code == 1 || code == 3 || code == 4 ? code : 2)]->SetDown(true);
}

int TFChooseTempo::GetTempo() const { return UDTempo->value(); }
void TFChooseTempo::SetTempo(int tempo) { UDTempo->setValue(tempo); }
bool TFChooseTempo::GetTempoDot() const { return CBDot->Down(); }
// Takes a number rather than a flag: 1 presses the dot, and other values, 2 included, release it.
void TFChooseTempo::SetTempoDot(int dot) { CBDot->SetDown(dot == 1); }

// --- grace notes ----------------------------------------------------------------------------------

TFChooseVorschlag::TFChooseVorschlag() : TQVChooserForm("FChooseVorschlag", "Grace notes") {
    FRestoresHelp = true;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    RGPlace = MakeRadioGroup(this, column, "RGPlace", " Place ", {"Before", "After"});
    RGStyle = MakeRadioGroup(this, column, "RGStyle", " Style ", {"Short", "Long"});
    CheckIndex(RGPlace, 0);
    CheckIndex(RGStyle, 1);
    CBLiga = Named(new QCheckBox("Slur (Liga)", this), "CBLiga");
    column->addWidget(CBLiga);
    auto* spacing = new QHBoxLayout;
    spacing->addWidget(new QLabel("Space between notes", this));
    UDNoteInterval = Named(new QSpinBox(this), "UDNoteInterval");
    UDNoteInterval->setRange(0, 100);
    UDNoteInterval->setMinimumWidth(56);
    spacing->addWidget(UDNoteInterval);
    column->addLayout(spacing);
    // The duration group and the strike-out box stay hidden.
    auto* duration = Named(new QGroupBox(" Duration ", this), "GBDuration");
    auto* durationColumn = new QVBoxLayout(duration);
    RBDefault = Named(new QRadioButton("Default", duration), "RBDefault");
    // Without auto-exclusion the button can be unchecked from code, which SetDuration and the
    // slider's handler rely on.
    RBDefault->setAutoExclusive(false);
    RBDefault->setChecked(true);
    TBDuration = Named(new QSlider(Qt::Horizontal, duration), "TBDuration");
    TBDuration->setRange(8, 128);
    TBDuration->setTickInterval(8);
    TBDuration->setTickPosition(QSlider::TicksBelow);
    // Set before valueChanged is connected; otherwise the slider's handler would uncheck "Default"
    // during construction.
    TBDuration->setValue(64);
    durationColumn->addWidget(RBDefault);
    durationColumn->addWidget(TBDuration);
    column->addWidget(duration);
    duration->hide();
    CBStrike = Named(new QCheckBox("StrikeOut", this), "CBStrike");
    column->addWidget(CBStrike);
    CBStrike->hide();
    // idClicked and clicked come from clicks and not from checking a button in code, so SetBefore,
    // SetShort and SetSlur report nothing. valueChanged fires for both, which is why SetDuration
    // and SetSpacing have to raise FFilling.
    connect(RGPlace, &QButtonGroup::idClicked, this, [this] { Changed(); });
    connect(RGStyle, &QButtonGroup::idClicked, this, [this] { Changed(); });
    connect(RBDefault, &QRadioButton::clicked, this, [this] { Changed(); });
    // Moving the slider means a duration of its own, so "Default" is unchecked first; GetDuration
    // would still return 0 if Changed ran before that.
    connect(TBDuration, &QSlider::valueChanged, this, [this] {
        if (FFilling) return;
        RBDefault->setChecked(false);
        Changed();
    });
    connect(CBLiga, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(CBStrike, &QCheckBox::clicked, this, [this] { Changed(); });
    connect(UDNoteInterval, &QSpinBox::valueChanged, this, [this] { Changed(); });
    adjustSize();
    Finish();
}

// The common exit for the controls. While FFilling is set a value comes from a setter, and
// reporting it would hand the caller its own change.
void TFChooseVorschlag::Changed() {
    if (FFilling) return;
    Guarded([this] {
        if (OnChange) OnChange(*this);
    });
}

void TFChooseVorschlag::showEvent(QShowEvent* event) {
    // The base class shows the form first; the helper topics then get the position and size of the
    // window including its frame.
    TQVChooserForm::showEvent(event);
    const QRect r = frameGeometry();
    ShowHelperTopics({"Vorschlag"}, false, r.left(), r.top(), r.width(), r.height());
}

bool TFChooseVorschlag::GetBefore() const { return CheckedIndex(RGPlace) == 0; }
void TFChooseVorschlag::SetBefore(bool before) { CheckIndex(RGPlace, before ? 0 : 1); }
bool TFChooseVorschlag::GetShort() const { return CheckedIndex(RGStyle) == 0; }
void TFChooseVorschlag::SetShort(bool isShort) { CheckIndex(RGStyle, isShort ? 0 : 1); }

// 0 stands for "Default". Otherwise the slider runs inversely to the duration: 64 gives 512 / 64 =
// 8, and its ends 8 and 128 give 64 and 4.
int TFChooseVorschlag::GetDuration() const {
    if (RBDefault->isChecked()) return 0;
    return 512 / std::max(1, TBDuration->value());
}

// Uses the same division as GetDuration, so 4, 8, 16, 32 and 64 come back unchanged: 16 sets the
// slider to 32, and 512 / 32 is 16 again. A negative duration puts the slider at its maximum, and
// 0 checks "Default" and leaves the slider where it was.
void TFChooseVorschlag::SetDuration(int duration) {
    FFilling = true;
    if (duration == 0) {
        RBDefault->setChecked(true);
    } else {
        RBDefault->setChecked(false);
        TBDuration->setValue(duration > 0 ? 512 / duration : TBDuration->maximum());
    }
    FFilling = false;
}

int TFChooseVorschlag::GetSpacing() const { return UDNoteInterval->value(); }

void TFChooseVorschlag::SetSpacing(int spacing) {
    FFilling = true;
    UDNoteInterval->setValue(spacing);
    FFilling = false;
}

bool TFChooseVorschlag::GetSlur() const { return CBLiga->isChecked(); }
void TFChooseVorschlag::SetSlur(bool slur) { CBLiga->setChecked(slur); }

// --- microtones -----------------------------------------------------------------------------------

namespace {
// One button of the microtone chooser: Code is the value exchanged with the caller, Glyph the
// character drawn on the button and Caption its tooltip.
struct TMicrotoneDef {
    int Code;
    uint8_t Glyph;
    const char* Caption;
};
// The code also decides the tab: the four entries up to 132 go to the first page and the six above
// it to the second. Within a page the buttons follow the order of this table.
constexpr TMicrotoneDef MicrotoneDefs[] = {{101, 230, "- 1/4"}, {102, 231, "+ 1/4"}, {103, 232, "- 3/4"},
                                           {104, 233, "+ 3/4"}, {133, 234, "-1/8"},  {134, 235, "+1/8"},
                                           {135, 236, "-1/4"},  {136, 237, "+1/4"},  {137, 238, "-3/8"},
                                           {138, 239, "+3/8"}};
} // namespace

TFMicrotone::TFMicrotone() : TQVChooserForm("FMicrotone", "Microtones") {
    PCTabs = Named(new QTabWidget(this), "PCTabs");
    QWidget* pages[2] = {new QWidget, new QWidget};
    PCTabs->addTab(pages[0], "1");
    PCTabs->addTab(pages[1], "2");
    // Counts the buttons placed on each page, so both grids start at their own top left corner.
    int onPage[2] = {0, 0};
    for (const TMicrotoneDef& d : MicrotoneDefs) {
        const int page = d.Code > 132 ? 1 : 0;
        // Four buttons make a row of 24 by 30 cells. The sixth button of a page has i = 5, which
        // is column 1 and row 1, so it sits at x = 26, y = 32.
        const int i = onPage[page]++;
        const std::string name = "CBMicrotone" + std::to_string(d.Code);
        TECCharButton* button =
            MakeGlyphButton(pages[page], name.c_str(), QRect(2 + i % 4 * 24, 2 + i / 4 * 30, 24, 30), 1, d.Glyph, 7, -6);
        button->setToolTip(QString::fromLatin1(d.Caption));
        // The code travels with the button as a property; GetMicrotone and SetMicrotone read it
        // there and need no second table.
        button->setProperty("microtone", d.Code);
        button->OnClick = [this](TECCharButton&) {
            Guarded([this] {
                if (OnChoose) OnChoose(*this, GetMicrotone());
            });
            CloseChooser();
        };
        Tones.push_back(button);
    }
    PCTabs->setGeometry(0, 0, 106, 96);
    resize(106, 96);
    Finish();
}

// Looks at the visible tab alone, because each tab can have a button down at the same time. 0
// means that nothing is down on this tab, whatever the other one holds.
int TFMicrotone::GetMicrotone() const {
    const QWidget* page = PCTabs->currentWidget();
    for (const TECCharButton* b : Tones)
        if (b->parentWidget() == page && b->Down()) return b->property("microtone").toInt();
    return 0;
}

// A code that matches no button, such as 0, releases them all and shows the first tab; 135 presses
// its button and turns to the second.
void TFMicrotone::SetMicrotone(int code) {
    // Each tab is a radio group: the other buttons are released through a
    // moment of "all up".
    for (TECCharButton* b : Tones) {
        if (b->property("microtone").toInt() == code) {
            b->SetDown(true);
        } else if (b->Down()) {
            b->SetAllowAllUp(true);
            b->SetDown(false);
            b->SetAllowAllUp(false);
        }
    }
    // Uses the same limit of 132 as the constructor. The two must agree, or GetMicrotone would
    // search a tab that does not hold the pressed button.
    PCTabs->setCurrentIndex(code > 132 ? 1 : 0);
}

// --- bracket styles -------------------------------------------------------------------------------

TFBracketStyles::TFBracketStyles() : TQVChooserForm("FBracketStyles", "Bracket style") {
    // Captions and names share their index with Styles. The first three have the codes 1 to 3,
    // index plus one, and the last has code 0.
    static const char* const captions[] = {"(  )", "[  ]", "{  }", ""};
    static const char* const names[] = {"CBBracket1", "CBBracket2", "CBBracket3", "CBBracket0"};
    for (int i = 0; i < 4; ++i) {
        TECCharButton* button = MakeChooserButton(this, names[i], QRect(i * 28, 0, 28, 24), 1);
        button->SetCaption(captions[i]);
        button->OnClick = [this](TECCharButton& b) {
            // Keeps the clicked button down, also when it was down before, so GetBracketStyle
            // below reads the style just clicked.
            b.SetDown(true);
            Guarded([this] {
                if (OnChoose) OnChoose(*this, GetBracketStyle());
            });
            CloseChooser();
        };
        Styles[static_cast<size_t>(i)] = button;
    }
    resize(112, 24);
    Finish();
}

// The fourth button is not tested: with it down, or with no button down, the result is 0.
int TFBracketStyles::GetBracketStyle() const {
    for (int i = 0; i < 3; ++i)
        if (Styles[static_cast<size_t>(i)]->Down()) return i + 1;
    return 0;
}

// Codes outside 0 to 3 leave the present selection as it is.
void TFBracketStyles::SetBracketStyle(int code) {
    if (code >= 1 && code <= 3) Styles[static_cast<size_t>(code - 1)]->SetDown(true);
    else if (code == 0) Styles[3]->SetDown(true);
}

// --- head styles ----------------------------------------------------------------------------------

TFHeadStyles::TFHeadStyles() : TQVChooserForm("FHeadStyles", "Head Styles") {
    // Ties a button to the member that keeps it and to its style code. The table gives the order
    // on screen, which differs from the order of the codes, so other methods go through ButtonOf
    // and not by position.
    struct TDef {
        TECCharButton** Field;
        const char* Name;
        const char* Caption;
        int Code;
    };
    const TDef defs[] = {{&CBFlazholetNote, "CBFlazholetNote", "Flajolet note", 3},
                         {&CBBlankNote, "CBBlankNote", "Blank note", 2},
                         {&CBSmallNote, "CBSmallNote", "Small note", 1},
                         {&CBRhythmicNote, "CBRhythmicNote", "Rhythmic note", 4}};
    int x = 0;
    for (const TDef& d : defs) {
        TECCharButton* button = MakeChooserButton(this, d.Name, QRect(x, 0, 30, 30), 1);
        // Clicking the pressed style can release it, and GetHeadStyle then reports 0, no special
        // style.
        button->SetAllowAllUp(true);
        button->setToolTip(QString::fromLatin1(d.Caption));
        button->SetCustomDraw(true);
        // Copied for the drawing callback, which runs long after the table and the loop variable
        // are gone.
        const int code = d.Code;
        button->OnDrawCharButton = [code](TECCharButton& b, TQVCanvas& canvas, const QRect& rect) {
            DrawHeadStyle(canvas, rect, code, b.IsPressed());
        };
        button->OnClick = [this](TECCharButton&) {
            Guarded([this] {
                if (OnChoose) OnChoose(*this, GetHeadStyle());
            });
            CloseChooser();
        };
        *d.Field = button;
        x += 30;
    }
    resize(x, 30);
    Finish();
}

// Returns null for codes outside 1 to 4. SetHeadStyle uses that to recognise "none"; the loops
// stay within 1 to 4 and use the result unchecked.
TECCharButton* TFHeadStyles::ButtonOf(int code) const {
    switch (code) {
    case 1: return CBSmallNote;
    case 2: return CBBlankNote;
    case 3: return CBFlazholetNote;
    case 4: return CBRhythmicNote;
    default: return nullptr;
    }
}

int TFHeadStyles::GetHeadStyle() const {
    for (int code = 1; code <= 4; ++code)
        if (ButtonOf(code)->Down()) return code;
    return 0;
}

// A known code presses its button; any other code, 0 included, releases all four.
void TFHeadStyles::SetHeadStyle(int code) {
    if (TECCharButton* button = ButtonOf(code)) {
        button->SetDown(true);
        return;
    }
    for (int c = 1; c <= 4; ++c) ButtonOf(c)->SetDown(false);
}

bool TFHeadStyles::ChooserKey(QKeyEvent& event) {
    // Read once before the switch: Return reports this code, and the arrows count from it.
    const int code = GetHeadStyle();
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Guarded([this, code] {
            if (OnChoose) OnChoose(*this, code);
        });
        CloseChooser();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // The arrows step through the codes 0 to 4 without wrapping. From 1, Left gives 0 and
        // clears the selection; at 0 it does nothing, but the key still counts as used.
        if (code >= 1) SetHeadStyle(code - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (code < 4) SetHeadStyle(code + 1);
        return true;
    default: return false;
    }
}

// --- drum names -----------------------------------------------------------------------------------

TFDrumNames::TFDrumNames() : TQVChooserForm("FDrumNames", "Drums") {
    FDraggable = true;
    FRestoresHelp = true;
    // The form gets its width before the grip is made. MakeGrip returns the offset at which the
    // list starts, and the second resize adds that offset to the height.
    resize(206, 278);
    const int grip = MakeGrip();
    LBList = Named(new QListWidget(this), "LBList");
    LBList->setGeometry(0, grip, 206, 278);
    resize(206, grip + 278);
    // The choice is made when the mouse button goes down on an item, not when it is released.
    connect(LBList, &QListWidget::itemPressed, this, [this] { Choose(); });
    Finish();
}

void TFDrumNames::showEvent(QShowEvent* event) {
    TQVChooserForm::showEvent(event);
    // Gives the list the keyboard whenever the form appears. ChooserKey does not take the arrow
    // keys, so they can move the selection there.
    LBList->setFocus();
}

// The callback gets the chooser and no item. The form closes after a choice in popup mode and
// otherwise stays open for the next one.
void TFDrumNames::Choose() {
    Guarded([this] {
        if (OnChoose) OnChoose(*this);
    });
    if (FPopupMode) CloseChooser();
}

bool TFDrumNames::ChooserKey(QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: Choose(); return true;
    case Qt::Key_Escape:
        Guarded([this] {
            if (OnEscape) OnEscape(*this);
        });
        // Escape closes the form in either mode, whereas Choose does so in popup mode only.
        CloseChooser();
        return true;
    default: break;
    }
    const QString text = event.text();
    // Type-ahead takes a single printable character without Ctrl or Alt. Arrow keys bring no text
    // and Backspace no printable one, so they are returned as not handled.
    if (text.size() != 1 || !text[0].isPrint() || (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Type-ahead: the typed letters so far select the first item they
    // begin; a letter that matches nothing starts a new search.
    auto find = [this](const QString& prefix) {
        for (int i = 0; i < LBList->count(); ++i)
            if (LBList->item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) return i;
        return -1;
    };
    // With "Bass" and "Snare" in the list, B selects "Bass". A following S makes "BS", which
    // begins no item, so the search restarts as "S" and finds "Snare".
    QString search = QString::fromStdString(FSearch) + text.toUpper();
    int row = find(search);
    if (row < 0) {
        search = text.toUpper();
        row = find(search);
    }
    // Stored even if nothing matched; the next letter then fails together with it and starts
    // afresh on its own.
    FSearch = search.toStdString();
    // This moves the selection without choosing; Return or Enter makes the choice. The letter
    // counts as used even when no item was found.
    if (row >= 0) LBList->setCurrentRow(row);
    return true;
}

// --- measure rest ---------------------------------------------------------------------------------

TFChooseMeasurePause::TFChooseMeasurePause() : TQVChooserForm("FChooseMeasurePause", "Measure rest") {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    CBView = Named(new QCheckBox("All is identical", this), "CBView");
    column->addWidget(CBView);
    // clicked comes from the user's click and not from setChecked, so a state set in code is not
    // reported.
    connect(CBView, &QCheckBox::clicked, this, [this] {
        Guarded([this] {
            if (OnChange) OnChange(*this);
        });
    });
    adjustSize();
    Finish();
}

// --- tuplets --------------------------------------------------------------------------------------

TFChooseTreole::TFChooseTreole() : TQVChooserForm("FChooseTreole", "Duplet, Triplet, Quadruplet .. <J>") {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    UDTreole = Named(new QSpinBox(this), "UDTreole");
    UDTreole->setRange(1, 100);
    UDTreole->setValue(3);
    UDCount = Named(new QSpinBox(this), "UDCount");
    UDCount->setRange(0, 100);
    UDCount->setValue(2);
    grid->addWidget(new QLabel("Size", this), 0, 0);
    grid->addWidget(UDTreole, 0, 1);
    grid->addWidget(new QLabel(":", this), 0, 2);
    grid->addWidget(UDCount, 0, 3);
    CBBracket = Named(new QCheckBox("Bracket", this), "CBBracket");
    CBFullFormat = Named(new QCheckBox("Full format", this), "CBFullFormat");
    CBNumber = Named(new QCheckBox("Number", this), "CBNumber");
    grid->addWidget(CBBracket, 1, 0, 1, 4);
    grid->addWidget(CBFullFormat, 2, 0, 1, 4);
    grid->addWidget(CBNumber, 3, 0, 1, 4);
    // A new size brings its own count from GetTupletBase. FFilling silences the signal of UDCount
    // meanwhile, so one change of the size gives one report, sent when both numbers fit together.
    connect(UDTreole, &QSpinBox::valueChanged, this, [this](int number) {
        if (FFilling) return;
        FFilling = true;
        UDCount->setValue(GetTupletBase(number, 0));
        FFilling = false;
        Changed();
    });
    connect(UDCount, &QSpinBox::valueChanged, this, [this] { Changed(); });
    for (QCheckBox* box : {CBBracket, CBFullFormat, CBNumber})
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    adjustSize();
    Finish();
}

// Reports a change made by the user; values filled in by the setters or by the size handler stop
// here.
void TFChooseTreole::Changed() {
    if (FFilling) return;
    Guarded([this] {
        if (OnChange) OnChange(*this);
    });
}

namespace {

// The keys the tuplet chooser's own controls take: digits and the edit and
// move keys of its numbers, Space on a box, the keys that close it, and
// every key with Ctrl or Alt.
// How long a chooser closed by a palette's key stays (hidden) for the keys
// typed right after that one.
constexpr int KeysInFlightMs = 300;

// True leaves the key to the chooser, false lets ChooserKey pass it to the palette. Shift and the
// keypad flag are not among the modifiers tested, so a shifted letter still goes to the palette.
bool TupletChooserKey(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    const int key = event.key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return true;
    switch (key) {
    // Space switches a check box that has the keyboard; with the focus elsewhere it belongs to the
    // palette.
    case Qt::Key_Space: return qobject_cast<QAbstractButton*>(QApplication::focusWidget()) != nullptr;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    // Modifier keys also arrive as key presses of their own. Without these cases, pressing Shift
    // ahead of a letter would already close the chooser.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
    case 0: return true;
    default: return false;
    }
}

} // namespace

// The order of the tests matters: first a hidden chooser, then keys meant for the palette, then
// digits for the size, and last the keys that close it. Without OnPaletteKey the first two steps
// are skipped and unknown keys are returned as not handled.
bool TFChooseTreole::ChooserKey(QKeyEvent& event) {
    // Keys typed quickly after the one that closed the chooser may still
    // come to its window: they go to the palette too, in their order.
    if (OnPaletteKey && !isVisible()) {
        OnPaletteKey(event);
        return true;
    }
    if (OnPaletteKey && !TupletChooserKey(event)) {
        // Taken as Return takes it; the key then goes to the palette with
        // the chooser out of its way. The hidden chooser stays a moment for
        // the keys already on their way to it.
        if (OnChange) OnChange(*this);
        hide();
        OnPaletteKey(event);
        // The timer is bound to this object and is dropped if the chooser is destroyed earlier.
        // The visibility test leaves a chooser alone that was shown again within the 300 ms.
        QTimer::singleShot(KeysInFlightMs, this, [this] {
            if (!isVisible()) CloseChooser();
        });
        return true;
    }
    // Digits get here even with a palette attached, because TupletChooserKey keeps them for the
    // chooser.
    if (TypeIntoSize(event)) return true;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Guarded([this] {
            if (OnChange) OnChange(*this);
        });
        CloseChooser();
        return true;
    case Qt::Key_Escape:
        Guarded([this] {
            if (OnCancel) OnCancel(*this);
        });
        CloseChooser();
        return true;
    default: return false;
    }
}

// Returns true when it has put the digit into the size itself. False means that the key is no
// plain digit or that the focused number will take it on its own.
bool TFChooseTreole::TypeIntoSize(const QKeyEvent& event) {
    const int key = event.key();
    if (key < Qt::Key_0 || key > Qt::Key_9 || (event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
        return false;
    // The focus may be on the line edit inside a spin box, so a descendant counts as the field
    // too.
    auto within = [](const QWidget* field, const QWidget* focus) {
        return focus && (focus == field || field->isAncestorOf(focus));
    };
    // A digit typed into one of the numbers is that number's.
    for (QSpinBox* number : {UDTreole, UDCount})
        if (within(number, QApplication::focusWidget())) return false;
    // Any other digit (the chooser itself or a box has the keyboard) goes
    // into the size: the first one replaces it, the next ones follow it.
    if (FTypingSize) return false;
    // Asks for the form's own focus widget, which may be set while the application's focus is
    // still elsewhere. It has to be read before setFocus changes it: if the size already had it,
    // the digit continues the number, so 1 and 2 make 12.
    const bool typing = within(UDTreole, focusWidget());
    UDTreole->setFocus(Qt::OtherFocusReason);
    // With the text selected, the digit replaces it: typing 5 over a size of 3 gives 5 and not 35.
    if (!typing) UDTreole->selectAll();
    // An event without text gets the digit rebuilt from its key code, since the spin box inserts
    // the text: Key_7 gives "7".
    const QString text = event.text().isEmpty() ? QString(QChar(u'0' + (key - Qt::Key_0))) : event.text();
    QKeyEvent typed(QEvent::KeyPress, key, event.modifiers(), text);
    // sendEvent delivers at once, and the key may come back here before it returns. The flag then
    // makes the inner call return false, which leaves the digit to the spin box instead of sending
    // it again.
    FTypingSize = true;
    QApplication::sendEvent(UDTreole, &typed);
    FTypingSize = false;
    return true;
}

int TFChooseTreole::GetNumber() const { return UDTreole->value(); }
int TFChooseTreole::GetCount() const { return UDCount->value(); }
bool TFChooseTreole::GetBracket() const { return CBBracket->isChecked(); }
bool TFChooseTreole::GetFullFormat() const { return CBFullFormat->isChecked(); }
bool TFChooseTreole::GetShowNumber() const { return CBNumber->isChecked(); }

// FFilling also stops the size handler from recalculating the count, so SetNumber and SetCount can
// be called in either order and both values stay as given.
void TFChooseTreole::SetNumber(int number) {
    FFilling = true;
    UDTreole->setValue(number);
    FFilling = false;
}

void TFChooseTreole::SetCount(int count) {
    FFilling = true;
    UDCount->setValue(count);
    FFilling = false;
}

// The three boxes need no FFilling, because they are connected through clicked, which setChecked
// does not emit.
void TFChooseTreole::SetBracket(bool value) { CBBracket->setChecked(value); }
void TFChooseTreole::SetFullFormat(bool value) { CBFullFormat->setChecked(value); }
void TFChooseTreole::SetShowNumber(bool value) { CBNumber->setChecked(value); }

} // namespace qv
