// The tempo, grace-note, rehearsal-number and voice-number dialogs (see
// tempodialogs.h).
#include "editor/tools/tempodialogs.h"

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/palettes/chooserparts.h"
#include "editor/tools/valueparts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include <array>
#include <charconv>

namespace qv {

// ==== tempo ==================================================================================

namespace {

// A row's index is its note value, 0 to 4, and its key is one higher. The button lists in the
// constructor and in GetNoteValue and the keys in eventFilter must keep this order.
struct TNoteButton {
    const char* Name;
    const char* Hint;
    uint8_t Glyph;
    const char* Key;
};
constexpr std::array<TNoteButton, 5> NoteButtons = {{{"CBNote", "Note", 42, "1"},
                                                     {"CBNote2", "1/2 Note", 43, "2"},
                                                     {"CBNote4", "1/4 Note", 44, "3"},
                                                     {"CBNote8", "1/8 Note", 45, "4"},
                                                     {"CBNote16", "1/16 Note", 46, "5"}}};
// Shared by the five note buttons. SetNoteValue presses one button and leaves it to the group to
// release the others.
constexpr int NoteGroup = 3;

} // namespace

TFTempoProperties::TFTempoProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFTempoProperties", store, parent) {
    TECFormLanguage* language = CreateFormLanguage(this, "FTempoProperties");
    constexpr int width = 400, height = 190;
    setFixedSize(width, height);
    TECCharButton** buttons[] = {&CBNote, &CBNote2, &CBNote4, &CBNote8, &CBNote16};
    for (size_t i = 0; i < NoteButtons.size(); ++i) {
        const TNoteButton& note = NoteButtons[i];
        const int left = 10 + static_cast<int>(i) * 34;
        *buttons[i] = ValueGlyph(this, note.Name, NoteGroup, note.Glyph, QRect(left, 10, 32, 40), i == 0 ? 9 : 8,
                                 i == 0 ? -6 : 0, 18);
        (*buttons[i])->setToolTip(note.Hint);
        ValueLabel(this, "", note.Key, QRect(left + 12, 52, 12, 14));
    }
    CBNote4->SetDown(true);
    // 10 + 5 * 34 = 180 is where a sixth note button would stand, so the dot continues the row.
    CBDot = DotToggle(this, QRect(10 + 5 * 34, 18, 24, 24));
    CBDot->SetDown(true);
    ValueLabel(this, "", ".", QRect(10 + 5 * 34 + 10, 52, 12, 14));
    ValueLabel(this, "LTempo", "=", QRect(212, 22, 12, 20));
    UDTempo = ValueSpin(this, "UDTempo", 1, 512, 1, QRect(228, 18, 70, 26));
    CBText = ValueList(this, "CBText", {}, QRect(10, 76, 380, 26));
    CBText->setEditable(true);
    CBActivePart = ValueCheck(this, "CBActivePart", "To active part (checked) / To composition (unchecked)",
                              QRect(10, 110, 388, 22));
    // A field of one pixel that exists to hold the keyboard focus. Its key presses reach
    // eventFilter, which turns them into note and dot choices; digits typed into the tempo or text
    // field are not affected.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setFrame(false);
    Edit1->setGeometry(0, 0, 1, 1);
    Edit1->installEventFilter(this);
    OkCancelButtons(this, width, height, [this] { accept(); }, &BBOk, &BBCancel);
    language->Loaded();
    RestoreFrame();
}

TECCharButton* TFTempoProperties::NoteButton(int value) const {
    switch (value) {
    case 0: return CBNote;
    case 1: return CBNote2;
    case 3: return CBNote8;
    case 4: return CBNote16;
    // Covers 2, the quarter note, and values outside 0 to 4. GetNoteValue falls back on the same 2
    // when no button is down.
    default: return CBNote4;
    }
}

void TFTempoProperties::SetNoteValue(int value) { NoteButton(value)->SetDown(true); }

int TFTempoProperties::GetNoteValue() const {
    const TECCharButton* buttons[] = {CBNote, CBNote2, CBNote4, CBNote8, CBNote16};
    for (int i = 0; i < 5; ++i)
        if (buttons[i]->Down()) return i;
    return 2;
}

void TFTempoProperties::SetTempo(int tempo) { UDTempo->setValue(tempo); }
int TFTempoProperties::GetTempo() const { return UDTempo->value(); }
// Bit 16 alone counts: flags of 19 press the dot, and GetDotFlag then gives 16. A caller that
// needs the other bits has to keep them.
void TFTempoProperties::SetDotFlag(int flags) { CBDot->SetDown(flags & 16); }
int TFTempoProperties::GetDotFlag() const { return CBDot->Down() ? 16 : 0; }

// Returning true uses the key up, so Edit1 collects no text. Key "3" gives index 2 and presses
// CBNote4; the period toggles the dot. Tab, Enter and the rest go on to the base class.
bool TFTempoProperties::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_5) {
            const int index = key->key() - Qt::Key_1;
            SetNoteValue(index);
            return true;
        }
        if (key->key() == Qt::Key_Period) {
            CBDot->SetDown(!CBDot->Down());
            return true;
        }
    }
    return TQVElementDialog::eventFilter(watched, event);
}

void TFTempoProperties::showEvent(QShowEvent* event) {
    TQVElementDialog::showEvent(event);
    // Without the focus on Edit1 the note keys would do nothing until the user clicked there, so
    // it is set whenever the dialog is shown.
    Edit1->setFocus(Qt::OtherFocusReason);
}

// ==== grace notes ============================================================================

TFVorschlagProperties::TFVorschlagProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFVorschlagProperties", store, parent) {
    TECFormLanguage* language = CreateFormLanguage(this, "FVorschlagProperties");
    constexpr int width = 360, height = 250;
    setFixedSize(width, height);
    RGPlace = MakeRadioGroup(this, nullptr, "RGPlace", " Place ", {"Before", "After"});
    RGPlaceBox = qobject_cast<QGroupBox*>(RGPlace->parent());
    RGPlaceBox->setGeometry(10, 6, 110, 62);
    CheckIndex(RGPlace, 0);
    RGStyle = MakeRadioGroup(this, nullptr, "RGStyle", " Style ", {"Short", "Long"});
    RGStyleBox = qobject_cast<QGroupBox*>(RGStyle->parent());
    RGStyleBox->setGeometry(130, 6, 110, 62);
    CheckIndex(RGStyle, 1);
    CBStrike = ValueCheck(this, "CBStrike", "StrikeOut", QRect(252, 20, 100, 22));
    GBDuration = new QGroupBox(" Duration ", this);
    GBDuration->setObjectName("GBDuration");
    GBDuration->setGeometry(10, 72, 340, 92);
    RBDefault = ValueRadio(GBDuration, "RBDefault", "Default", QRect(10, 20, 80, 22));
    // The slider and SetDuration clear this button with no other radio button taking over, so it
    // must not act as part of an exclusive set.
    RBDefault->setAutoExclusive(false);
    TBDuration = new QSlider(Qt::Horizontal, GBDuration);
    TBDuration->setObjectName("TBDuration");
    // The position is the lower number of the note fraction, and the duration is 512 divided by
    // it: position 8 (1/8) gives 64, 16 gives 32 and 128 gives 4. The minimum of 8 also keeps the
    // division in GetDuration away from zero.
    TBDuration->setRange(8, 128);
    TBDuration->setTickInterval(8);
    TBDuration->setSingleStep(8);
    TBDuration->setPageStep(8);
    TBDuration->setTickPosition(QSlider::TicksBelow);
    TBDuration->setGeometry(96, 18, 236, 30);
    TBDuration->setValue(16);
    static constexpr std::array<std::pair<const char*, int>, 5> labels = {
        {{"1/8", 8}, {"1/16", 16}, {"1/32", 32}, {"1/64", 64}, {"1/128", 128}}};
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* label = new QPushButton(labels[i].first, GBDuration);
        label->setObjectName(QString("LDuration%1").arg(labels[i].second));
        label->setFlat(true);
        label->setGeometry(96 + static_cast<int>(i) * 48, 54, 46, 22);
        const int position = labels[i].second;
        connect(label, &QPushButton::clicked, this, [this, position] { TBDuration->setValue(position); });
        DurationLabels[i] = label;
    }
    // Connected after the starting value is set, so that value does not run it. A later move means
    // the user or SetDuration chose a slider value, which replaces both "Default" and a kept
    // duration.
    connect(TBDuration, &QSlider::valueChanged, this, [this] {
        FKeptDuration = 0;
        RBDefault->setChecked(false);
    });
    LNoteInterval = ValueLabel(this, "LNoteInterval", "Space between notes", QRect(10, 176, 150, 22));
    UDNoteInterval = ValueSpin(this, "UDNoteInterval", 0, 100, 0, QRect(166, 174, 70, 26));
    // The inner text field is locked, so the interval changes through the spin box's steps and not
    // by typing.
    if (auto* field = UDNoteInterval->findChild<QLineEdit*>()) field->setReadOnly(true);
    OkCancelButtons(this, width, height, [this] { accept(); }, &BBOk, &BBCancel);
    BBHelp = new QPushButton("Help", this);
    BBHelp->setObjectName("BBHelp");
    BBHelp->setGeometry(10, height - 36, 80, 26);
    connect(BBHelp, &QPushButton::clicked, this, [] { GuardedStep([] { ShowHelpTopic("GraceNoteProp"); }); });
    language->Loaded();
    RestoreFrame();
}

void TFVorschlagProperties::SetPlaceBefore(bool before) { CheckIndex(RGPlace, before ? 0 : 1); }
// The button ids follow the order of the texts given to MakeRadioGroup, so 0 is "Before"; the
// style group works the same way with 0 for "Short".
bool TFVorschlagProperties::GetPlaceBefore() const { return RGPlace->checkedId() == 0; }
void TFVorschlagProperties::SetShortStyle(bool shortStyle) { CheckIndex(RGStyle, shortStyle ? 0 : 1); }
bool TFVorschlagProperties::GetShortStyle() const { return RGStyle->checkedId() == 0; }

// Reads 0 as "Default". Another duration is turned into a slider position: 32 gives 512 / 32 = 16,
// which fits. 100 gives 5 and 2 gives 256, both outside 8 to 128, so these are kept aside in
// FKeptDuration.
void TFVorschlagProperties::SetDuration(int duration) {
    if (duration == 0) {
        RBDefault->setChecked(true);
        return;
    }
    const int position = duration > 0 ? 512 / duration : 0;
    if (position >= TBDuration->minimum() && position <= TBDuration->maximum()) {
        TBDuration->setValue(position);
        RBDefault->setChecked(false);
        FKeptDuration = 0;
    } else {
        // The slider is not moved here: its valueChanged handler would set FKeptDuration back to
        // 0.
        RBDefault->setChecked(false);
        FKeptDuration = duration;
    }
}

// The order matters: "Default" wins over a kept duration, and that wins over the slider, which
// still stands at an earlier position while a duration is kept.
int TFVorschlagProperties::GetDuration() const {
    if (RBDefault->isChecked()) return 0;
    if (FKeptDuration != 0) return FKeptDuration;
    return 512 / TBDuration->value();
}

void TFVorschlagProperties::SetNoteInterval(int interval) { UDNoteInterval->setValue(interval); }
int TFVorschlagProperties::GetNoteInterval() const { return UDNoteInterval->value(); }

void TFVorschlagProperties::showEvent(QShowEvent* event) {
    TQVElementDialog::showEvent(event);
    // Taken after the base class has handled the show event; frameGeometry includes the window
    // frame, so the helper gets the dialog's full outer rectangle.
    const QRect place = frameGeometry();
    ShowHelperTopics({"Vorschlag"}, true, place.left(), place.top(), place.width(), place.height());
}

// ==== rehearsal numbers ======================================================================

std::string RehearsalNumberToLetters(int k) {
    // Counts from 0 in letters without a zero digit, hence the - 1 after each division: 25 gives
    // "Z", 26 gives "AA" and 701 gives "ZZ". The last letter is found first, so each one is put in
    // front. A negative number counts as 0.
    std::string letters;
    if (k < 0) k = 0;
    while (k > 25) {
        letters.insert(letters.begin(), static_cast<char>(k % 26 + 65));
        k = k / 26 - 1;
    }
    letters.insert(letters.begin(), static_cast<char>(k + 65));
    return letters;
}

TFRehearsalMarkCount::TFRehearsalMarkCount(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFRehearsalMarkCount", store, parent) {
    FLanguage = CreateFormLanguage(this, "FRehearsalMarkCount");
    constexpr int width = 250, height = 100;
    setFixedSize(width, height);
    LValue = ValueLabel(this, "LValue", "Current number", QRect(10, 14, 120, 22));
    CBValue = ValueList(this, "CBValue", {}, QRect(136, 12, 100, 26));
    CBValue->setEditable(true);
    CBValue->setInsertPolicy(QComboBox::NoInsert);
    CBValue->setMaxVisibleItems(12);
    CBValue->lineEdit()->setMaxLength(3);
    CBValue->lineEdit()->installEventFilter(this);
    OkCancelButtons(this, width, height, [this] { BBOkClick(); }, &BBOk, &BBCancel);
    FLanguage->Loaded();
    RestoreFrame();
    SetDigits(true);
}

// Clearing and refilling the list changes the edit text, so it is saved before and put back after,
// cut to the field's three characters. The text is not converted to the new mode; call SetNumber
// afterwards, since it writes by FDigits.
void TFRehearsalMarkCount::SetDigits(bool digits) {
    FDigits = digits;
    const QString text = CBValue->currentText();
    CBValue->clear();
    if (digits)
        for (int i = 1; i <= 99; ++i) CBValue->addItem(QString::number(i));
    else
        for (char c = 'A'; c <= 'Z'; ++c) CBValue->addItem(QString(QChar(c)));
    CBValue->setEditText(text.left(3));
}

void TFRehearsalMarkCount::SetNumber(int number) {
    // Numbers start at 1 but the letters at 0, hence number - 1: 28 becomes 27 and shows as "AB".
    // In letters a number below 1 shows as "A".
    const std::string text = FDigits ? std::to_string(number) : RehearsalNumberToLetters(number < 1 ? 0 : number - 1);
    CBValue->setEditText(QString::fromStdString(text));
}

// The counterpart of SetNumber. In letters 'A' counts as 1, so "AB" is 1 * 26 + 2 = 28. In digits
// the whole trimmed text has to be a number: "12a" and an empty field give no value, and BBOkClick
// then keeps the dialog open.
std::optional<int> TFRehearsalMarkCount::ReadNumber() const {
    const std::string text = CBValue->currentText().trimmed().toStdString();
    if (FDigits) {
        int number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return number;
    }
    int number = 0;
    for (const char c : text) number = number * 26 + (static_cast<unsigned char>(c) - 64);
    return number;
}

void TFRehearsalMarkCount::BBOkClick() {
    if (!ReadNumber()) {
        WarnValue(FormText(FLanguage, 0, "Properties"), FormText(FLanguage, 1, "Enter the number of the mark."));
        return;
    }
    accept();
}

bool TFRehearsalMarkCount::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CBValue->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Backspace and keys that bring no printable character, such as the arrows, go to the
        // field unchanged, so moving and deleting keep working.
        if (key->key() == Qt::Key_Backspace || text.size() != 1 || !text[0].isPrint()) return false;
        const QChar c = text[0];
        if (c >= 'a' && c <= 'z') {
            // insert() replaces a selection just as typing would; returning true then keeps the
            // small letter itself out of the field.
            CBValue->lineEdit()->insert(c.toUpper());
            return true;
        }
        return CBValue->findText(text) < 0; // dropped unless it is an entry itself
    }
    return TQVElementDialog::eventFilter(watched, event);
}

// ==== voice numbers ==========================================================================

namespace {

constexpr const char* VoiceSection = "FVoiceNumberProperties";
constexpr std::array<const char*, 10> RomanRuns = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

bool IsRomanDigit(char c) { return c == 'I' || c == 'V' || c == 'X'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An exact match against the table, so a run such as "IIII" gives -1. The index is the number
// minus 1.
int RomanIndex(const std::string& run) {
    for (size_t i = 0; i < RomanRuns.size(); ++i)
        if (run == RomanRuns[i]) return static_cast<int>(i);
    return -1;
}

} // namespace

// Converts one run of digits or Roman letters. The table ends at 10, so a larger number goes by
// its last digit: "4" gives "IV", "10" gives "X" and "12" gives "II". A run that has no
// counterpart, an empty one included, gives an empty string.
std::string ConvertVoiceNumberRun(const std::string& run, bool toRoman) {
    if (toRoman) {
        long long n = 0;
        std::from_chars(run.data(), run.data() + run.size(), n);
        if (n == 10) return "X";
        const int digit = static_cast<int>(n % 10);
        return digit >= 1 ? RomanRuns[static_cast<size_t>(digit - 1)] : "";
    }
    const int index = RomanIndex(run);
    return index >= 0 ? std::to_string(index + 1) : "";
}

TFVoiceNumberProperties::TFVoiceNumberProperties(TQVSettingsStore* store, QWidget* parent)
    : TQVElementDialog("TFVoiceNumberProperties", store, parent) {
    TECFormLanguage* language = CreateFormLanguage(this, "FVoiceNumberProperties");
    constexpr int width = 300, height = 170;
    setFixedSize(width, height);
    LPartNumber = ValueLabel(this, "LPartNumber", "Number", QRect(10, 14, 60, 22));
    ENumber = new QLineEdit(this);
    ENumber->setObjectName("ENumber");
    ENumber->setGeometry(74, 12, 140, 26);
    UDNumberUp = new QToolButton(this);
    UDNumberUp->setObjectName("UDNumberUp");
    UDNumberUp->setArrowType(Qt::UpArrow);
    UDNumberUp->setGeometry(216, 12, 18, 13);
    UDNumberDown = new QToolButton(this);
    UDNumberDown->setObjectName("UDNumberDown");
    UDNumberDown->setArrowType(Qt::DownArrow);
    UDNumberDown->setGeometry(216, 25, 18, 13);
    connect(UDNumberUp, &QToolButton::clicked, this, [this] { GuardedStep([this] { UDNumberClick(true); }); });
    connect(UDNumberDown, &QToolButton::clicked, this, [this] { GuardedStep([this] { UDNumberClick(false); }); });
    LExample1 = ValueLabel(this, "LExample1", "1,2,1-3", QRect(74, 42, 140, 18));
    // Lies on the same spot as LExample1; ShowStyleExample makes one of the two visible.
    LExample2 = ValueLabel(this, "LExample2", "I,II,I-III", QRect(74, 42, 140, 18));
    RGStyle = MakeRadioGroup(this, nullptr, "RGStyle", " Style ", {"a1, a2 ..", "I, II, .."});
    RGStyleBox = qobject_cast<QGroupBox*>(RGStyle->parent());
    RGStyleBox->setGeometry(10, 64, 280, 60);
    // idClicked reports clicks by the user, not a button checked from code. ChooseStyle therefore
    // converts and updates the example itself.
    connect(RGStyle, &QButtonGroup::idClicked, this, [this] {
        GuardedStep([this] {
            ConvertNumberStyle();
            ShowStyleExample();
        });
    });
    OkCancelButtons(this, width, height, [this] { accept(); }, &BBOk, &BBCancel);
    language->Loaded();
    RestoreFrame();
    // A stored style other than 0 or 1 counts as 0. The stored number is shown without conversion,
    // because WriteSettings saved it together with its style; without a store the defaults "a1"
    // and "I" fit the style as well.
    int style = Store() ? Store()->ReadRegInteger(VoiceSection, "Style", 0) : 0;
    if (style != 0 && style != 1) style = 0;
    CheckIndex(RGStyle, style);
    const std::string number =
        Store() ? Store()->ReadRegString(VoiceSection, "Number", style == 1 ? "I" : "a1") : (style == 1 ? "I" : "a1");
    ENumber->setText(QString::fromStdString(number));
    ShowStyleExample();
}

int TFVoiceNumberProperties::Style() const { return RGStyle->checkedId() == 1 ? 1 : 0; }

void TFVoiceNumberProperties::ChooseStyle(int style) {
    CheckIndex(RGStyle, style == 1 ? 1 : 0);
    ConvertNumberStyle();
    ShowStyleExample();
}

// Collects runs of the other style's digits and converts them when another character or the end
// comes; separators are copied. "a1,2" becomes "I,II", and "I-III" becomes "a1-3". The leading 'a'
// is dropped on reading and put back for style 0. Text already in the chosen style comes out
// unchanged, so choosing a style twice does no harm.
void TFVoiceNumberProperties::ConvertNumberStyle() {
    const bool roman = Style() == 1;
    const std::string text = ENumber->text().toStdString();
    std::string run, out;
    auto flush = [&] {
        out += ConvertVoiceNumberRun(run, roman);
        run.clear();
    };
    for (const char c : text) {
        if (out.empty() && c == 'a') continue;
        if ((roman && IsDigit(c)) || (!roman && IsRomanDigit(c))) {
            run += c;
        } else {
            flush();
            out += c;
        }
    }
    flush();
    ENumber->setText(QString::fromStdString(roman ? out : "a" + out));
}

void TFVoiceNumberProperties::ShowStyleExample() {
    LExample1->setVisible(Style() == 0);
    LExample2->setVisible(Style() == 1);
}

// Steps the number at the end of the text and leaves what stands before it: up turns "a1-3" into
// "a1-4". When the text does not end in a digit of the current style, the whole field is replaced
// by the first number of that style.
void TFVoiceNumberProperties::UDNumberClick(bool up) {
    const bool roman = Style() == 1;
    const std::string text = ENumber->text().toStdString();
    size_t start = text.size();
    while (start > 0 && (roman ? IsRomanDigit(text[start - 1]) : IsDigit(text[start - 1]))) --start;
    const std::string run = text.substr(start);
    if (run.empty()) {
        ENumber->setText(roman ? "I" : "a1");
        return;
    }
    std::string next;
    if (roman) {
        const int index = RomanIndex(run);
        // The Roman numbers go round within the table: up from "X" gives "I", and down from "I"
        // gives (0 + 9) % 10 = 9, which is "X". An unknown run starts again at "I".
        if (index < 0) next = "I";
        else next = RomanRuns[static_cast<size_t>(up ? (index + 1) % 10 : (index + 9) % 10)];
    } else {
        long long n = 0;
        const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), n);
        // A run too long for the number type counts as 0, so up gives 1.
        if (error != std::errc()) n = 0;
        next = std::to_string(up ? n + 1 : n - 1);
    }
    ENumber->setText(QString::fromStdString(text.substr(0, start) + next));
}

// Both values go together, because the constructor shows the number as stored and relies on the
// style to match it. Without a store nothing is kept.
void TFVoiceNumberProperties::WriteSettings() {
    if (!Store()) return;
    Store()->WriteRegString(VoiceSection, "Number", ENumber->text().toStdString());
    Store()->WriteRegInteger(VoiceSection, "Style", Style());
}

} // namespace qv
