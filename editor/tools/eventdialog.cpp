// The MIDI event dialog (see eventdialog.h).
#include "editor/tools/eventdialog.h"

#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/popups/choosecontrol.h"
#include "editor/tools/popups/choosepitch.h"
#include "model/score.h"
#include "platform/base/codepage.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The settings section for the window bounds; the constructor reads from it and the destructor
// writes to it, so both must use the same name.
constexpr const char* Section = "FEventProperties";

// Numbered texts of the form: kind names 0 to 7 and 11, the slider labels.
constexpr int VelocityText = 8;
constexpr int ValueText = 9;
constexpr int MetaText = 11;

// The values double as row numbers in LVEvents, and the order carries meaning: the kinds from
// erNoteOff to erPitchBend follow the leading hex digits 8 to E. ReadEvent and WriteEvent convert
// between digit and row by arithmetic for the note kinds.
enum TEventRow { erNone, erNoteOff, erNoteOn, erKeyPressure, erControl, erProgram, erPressure, erPitchBend, erMeta };
// An index into CBChannel, which counts from 0, while its captions count from 1.
constexpr int DrumChannel = 9; // channel 10

// The position plus 1 is the type byte in the event string, so "Lyric" at position 4 is written as
// 05. Reordering the names would change the events.
const char* const MetaTypes[TFEventProperties::MetaTypeCount] = {
    "Text Event ", "Copyright Notice ", "Sequence/Track Name ", "Instrument Name ", "Lyric",
    "Marker",      "Cue Point ",        "Program Name ",        "Device Name "};

// Digits only, shown in upper case.
class THexValidator : public QValidator {
public:
    using QValidator::QValidator;
    // A string of odd length is accepted too, because typing a pair passes through it. Whether the
    // length will do is decided by CanConfirm when OK is pressed.
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F')) return Invalid;
        // `input` is the edit's own text passed by reference, so rewriting it here is what makes
        // typed letters appear in upper case.
        input = input.toUpper();
        return Acceptable;
    }
};

int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    const QChar u = c.toUpper();
    if (u >= u'A' && u <= u'F') return u.unicode() - u'A' + 10;
    return -1;
}

// The two-digit field at `position` (counted from 1); -1 unless both
// digits are there.
int Field(const QString& text, int position) {
    // The second digit sits at index `position`, so the text needs at least position + 1
    // characters. In "903C40", position 3 reads "3C" = 60 and position 5 reads "40" = 64, while in
    // "903" position 3 gives -1.
    if (text.size() < position + 1) return -1;
    const int high = HexDigit(text[position - 1]);
    const int low = HexDigit(text[position]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Only the low byte is written, padded to two digits: 5 gives "05" and 255 gives "FF". The fixed
// width keeps the positions that Field reads in step.
QString Hex2(int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Returns the widget it was given, so creating, naming and placing a control fits into one
// expression.
template <class TWidget> TWidget* Place(TWidget* widget, int left, int top, int width, int height = 21) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

QString TFEventProperties::NoteEntry(int pitch) {
    // The number in front is pitch / 12 and the name is picked by pitch % 12, so 60 reads "5"
    // followed by the first name. ENote finds notes by this exact text, so each pitch needs a
    // distinct one.
    return QStringLiteral("%1 %2").arg(pitch / 12).arg(QString::fromStdString(PitchNameVariant(2)[static_cast<size_t>(pitch % 12)]));
}

TFEventProperties::TFEventProperties(TQVSettingsStore* store, const TQVScore* score, QWidget* parent)
    : QDialog(parent), FStore(store) {
    setWindowTitle(QStringLiteral("Event properties"));
    setModal(true);
    setSizeGripEnabled(true);
    ApplyFormSkin(this, 0);
    // The language object has to exist before BuildControls, which already fetches the row
    // captions through Text.
    FLanguage = CreateFormLanguage(this, "FEventProperties");
    BuildControls();
    // Each drum entry keeps its key as item data, because its position in the list says nothing
    // about the note number. Without a score the list stays empty.
    if (score)
        for (int i = 0; i < score->GetDrumMapCount(); ++i)
            if (const TQVDrumMapEntry* entry = score->GetDrumMapItem(i))
                CBDrum->addItem(QString::fromStdString(entry->Name), static_cast<int>(entry->Key));
    // Adding the first item to an empty combo box selects it, so the choice is taken back here.
    CBDrum->setCurrentIndex(-1);
    FLanguage->Loaded();
    // The default size and centred place come first; with a store, the remembered bounds are then
    // applied over them.
    resize(430, 270);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    if (FStore) RestoreBounds(*this, FStore->ReadRegString(Section, "Bounds", std::string()), true, false);
    // Selecting a row fires the tree's change handler, which would otherwise write the event
    // string. The flag limits this step to showing the right controls.
    FUpdating = true;
    SelectRow(erNone);
    FUpdating = false;
}

TFEventProperties::~TFEventProperties() {
    // The chooser's callback holds `this`, so the chooser must not outlive the dialog.
    if (FPitchChooser) FPitchChooser->close();
    // An exception leaving a destructor ends the program, so anything thrown while saving stops
    // here.
    try {
        if (FStore) FStore->WriteRegString(Section, "Bounds", WindowBounds(*this));
    } catch (...) {
        // A settings file that cannot be written loses the place, nothing else.
    }
}

void TFEventProperties::BuildControls() {
    LVEvents = Named(new QTreeWidget(this), "LVEvents");
    LVEvents->setColumnCount(2);
    LVEvents->setHeaderHidden(true);
    LVEvents->setRootIsDecorated(false);
    LVEvents->setColumnWidth(0, 24);
    LVEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    LVEvents->setFixedWidth(190);
    const char* const firsts[] = {"  ", "8_", "9_", "A_", "B_", "C_", "D_", "E_", "FF"};
    // Runs parallel to `firsts`, with one entry for each row of TEventRow. The last row jumps to
    // number 11 because 8 and 9 are taken by the slider labels.
    const int texts[] = {0, 1, 2, 3, 4, 5, 6, 7, MetaText};
    for (int row = 0; row <= erMeta; ++row)
        new QTreeWidgetItem(LVEvents, {QString::fromLatin1(firsts[row]), QString::fromStdString(Text(texts[row]))});

    // Controls of different event kinds lie on top of each other at fixed places in this panel;
    // LProgram, LControl and LValue all start at 64, for instance. ShowKind decides which of them
    // can be seen.
    auto* panel = new QWidget(this);
    panel->setMinimumSize(220, 160);
    auto label = [panel](const char* name, const char* caption) {
        return Named(new QLabel(QString::fromLatin1(caption), panel), name);
    };
    auto button = [panel](const char* name) {
        auto* b = Named(new QToolButton(panel), name);
        b->setText(QStringLiteral("..."));
        return b;
    };
    // A track bar from 0 with ticks below.
    auto slider = [panel](const char* name, int top, int maximum, int ticks, int position) {
        auto* bar = Place(Named(new QSlider(Qt::Horizontal, panel), name), 0, top, 210, 24);
        bar->setRange(0, maximum);
        bar->setTickInterval(ticks);
        bar->setTickPosition(QSlider::TicksBelow);
        bar->setValue(position);
        return bar;
    };
    LChannel = Place(label("LChannel", "Channel"), 0, 4, 100, 16);
    CBChannel = Place(Named(new QComboBox(panel), "CBChannel"), 0, 20, 70);
    // Index 0 is channel 1, so the index is exactly the hex digit that the event string holds for
    // the channel.
    for (int c = 1; c <= 16; ++c) CBChannel->addItem(QString::number(c));
    LNote = Place(label("LNote", "Note"), 0, 46, 100, 16);
    ENote = Place(Named(new QComboBox(panel), "ENote"), 0, 62, 120);
    ENote->setEditable(true);
    // Typed text is never added as an entry, which keeps the list at 128 items whose index equals
    // the pitch.
    ENote->setInsertPolicy(QComboBox::NoInsert);
    for (int p = 0; p < 128; ++p) ENote->addItem(NoteEntry(p));
    SBNote = Place(button("SBNote"), 122, 62, 22);
    CBDrum = Place(Named(new QComboBox(panel), "CBDrum"), 0, 62, 200);
    CBDrum->setMaxVisibleItems(30);
    LVelocity = Place(label("LVelocity", "Velocity"), 0, 92, 200, 16);
    // This one slider serves as velocity for the note kinds and as value for control and pressure
    // events; ShowKind moves it and picks its label.
    TBVelocity = slider("TBVelocity", 110, 127, 16, 127);
    LProgram = Place(label("LProgram", "Program"), 0, 64, 100, 16);
    EProgram = Place(Named(new QLineEdit(panel), "EProgram"), 0, 80, 186);
    EProgram->setReadOnly(true);
    SBProgram = Place(button("SBProgram"), 188, 80, 22);
    LControl = Place(label("LControl", "Control"), 0, 64, 100, 16);
    EControl = Place(Named(new QLineEdit(panel), "EControl"), 0, 80, 186);
    EControl->setReadOnly(true);
    SBControl = Place(button("SBControl"), 188, 80, 22);
    LValue = Place(label("LValue", "Value"), 0, 64, 200, 16);
    // Pitch bend is a 14-bit number, 0 to 16383, and starts at its middle, 8192.
    TBValue = slider("TBValue", 80, 16383, 2048, 8192);
    LType = Place(label("LType", "Type"), 0, 4, 100, 16);
    CBType = Place(Named(new QComboBox(panel), "CBType"), 0, 20, 200);
    for (const char* type : MetaTypes) CBType->addItem(QString::fromLatin1(type));
    CBType->setCurrentIndex(-1);
    LText = Place(label("LText", "Text"), 0, 46, 100, 16);
    EText = Place(Named(new QLineEdit(panel), "EText"), 0, 62, 210);
    EProgram->setText(QStringLiteral("0.") + QString::fromLatin1(InstrumentNames()[0]));
    EControl->setText(QStringLiteral("0.") + QString::fromLatin1(ControllerNames()[0]));
    // The start note is set before the signals are connected, so it does not write an event.
    ENote->setCurrentIndex(FNote);

    EEvent = Named(new QLineEdit(this), "EEvent");
    EEvent->setValidator(new THexValidator(EEvent));
    BBOk = Named(new QPushButton(QStringLiteral("OK"), this), "BBOk");
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BBCancel");

    auto* top = new QHBoxLayout;
    top->addWidget(LVEvents);
    top->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(EEvent);
    layout->addLayout(buttons);

    // The controls write the string (unless it is being read into them).
    connect(LVEvents, &QTreeWidget::currentItemChanged, this, [this] {
        ShowKind(Row());
        ControlsChanged();
    });
    // The channel can change which note control applies, the drum list or the note field, so the
    // layout is refreshed before the event is written.
    connect(CBChannel, &QComboBox::currentIndexChanged, this, [this] {
        ShowKind(Row());
        ControlsChanged();
    });
    // Fires for picked entries and for every typed character. Half-typed text matches no entry, so
    // the event keeps the last complete note until the text is whole again.
    connect(ENote, &QComboBox::editTextChanged, this, [this](const QString& text) {
        const int index = ENote->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 0) return; // a text of no entry keeps the note
        FNote = index;
        ControlsChanged();
    });
    connect(CBDrum, &QComboBox::currentIndexChanged, this, [this] { ControlsChanged(); });
    connect(TBVelocity, &QSlider::valueChanged, this, [this](int position) {
        // The velocity of the note kinds, the value of the others.
        if (Row() >= erNoteOff && Row() <= erKeyPressure)
            ShowSliderLabel(LVelocity, VelocityText, position);
        else
            ShowSliderLabel(LValue, ValueText, position);
        ControlsChanged();
    });
    connect(TBValue, &QSlider::valueChanged, this, [this](int position) {
        ShowSliderLabel(LValue, ValueText, position);
        ControlsChanged();
    });
    connect(CBType, &QComboBox::currentIndexChanged, this, [this](int index) {
        LText->setVisible(index >= 0);
        EText->setVisible(index >= 0);
        ControlsChanged();
    });
    connect(EText, &QLineEdit::textChanged, this, [this] { ControlsChanged(); });
    // Typing in the string updates the controls. When WriteEvent sets the text, FUpdating is on
    // and ReadEvent returns at once, which keeps the two directions from calling each other
    // endlessly.
    connect(EEvent, &QLineEdit::textChanged, this, [this] { ReadEvent(); });
    connect(SBProgram, &QToolButton::clicked, this, [this] { Guard(&TFEventProperties::SBProgramClick); });
    connect(SBControl, &QToolButton::clicked, this, [this] { Guard(&TFEventProperties::SBControlClick); });
    connect(SBNote, &QToolButton::clicked, this, [this] { Guard(&TFEventProperties::ENoteEditButtonClick); });
    connect(BBOk, &QPushButton::clicked, this, [this] { Guard(&TFEventProperties::BBOkClick); });
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two fields are read-only, so the event filter gives them keys that open their choosers.
    EProgram->installEventFilter(this);
    EControl->installEventFilter(this);
}

// Runs a button's step and turns a std::exception into a message, since an exception must not
// travel out of a slot through Qt's signal delivery.
void TFEventProperties::Guard(void (TFEventProperties::*step)()) {
    try {
        (this->*step)();
    } catch (const std::exception& error) {
        ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, 2);
    }
}

std::string TFEventProperties::Text(int number) const { return FLanguage->GetLanguageString(number); }

std::string TFEventProperties::Event() const { return EEvent->text().toStdString(); }

void TFEventProperties::SetEvent(const std::string& text) {
    // Through the validator's rule: digits only, upper case.
    QString value = QString::fromStdString(text).toUpper();
    // QLineEdit applies its validator to typing but not to setText, so the filter is repeated
    // here. "90 3c 40" becomes "903C40".
    value.removeIf([](QChar c) { return HexDigit(c) < 0; });
    EEvent->setText(value);
    // An unchanged text emits no textChanged, yet the controls may still need filling. After a
    // changed text this second read gives the same result.
    ReadEvent(); // also when the text did not change
}

bool TFEventProperties::CanConfirm() const {
    const QString text = EEvent->text().trimmed();
    // Checks for whole bytes only, not for a complete message: "90" passes, "9" and "903" do not.
    return text.size() >= 2 && text.size() % 2 == 0;
}

void TFEventProperties::BBOkClick() {
    if (!CanConfirm()) {
        QApplication::beep();
        return;
    }
    accept();
}

int TFEventProperties::Row() const {
    const QTreeWidgetItem* item = LVEvents->currentItem();
    // indexOfTopLevelItem takes a non-const pointer but only looks the item up, hence the cast.
    // With no current item the answer is erNone.
    return item ? LVEvents->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : erNone;
}

void TFEventProperties::SelectRow(int row) {
    LVEvents->setCurrentItem(LVEvents->topLevelItem(row));
    // Called directly because currentItemChanged stays silent when the row is already the current
    // one.
    ShowKind(row);
}

void TFEventProperties::ShowSliderLabel(QLabel* label, int text, int position) {
    label->setText(QString::fromStdString(Text(text)) + QStringLiteral(" = ") + QString::number(position));
}

void TFEventProperties::ShowProgram() {
    // Only programs below 128 have a name to look up; 255, the mark for anything above, shows an
    // empty field.
    EProgram->setText(FProgram < 128 ? QStringLiteral("%1.%2").arg(FProgram).arg(QString::fromLatin1(
                                           InstrumentNames()[static_cast<size_t>(FProgram)]))
                                     : QString());
}

void TFEventProperties::ShowControl() {
    // FControl indexes the names directly and so must stay within 0 to 127. ReadEvent and
    // SBControlClick both refuse other numbers before they store one.
    EControl->setText(
        QStringLiteral("%1.%2").arg(FControl).arg(QString::fromLatin1(ControllerNames()[static_cast<size_t>(FControl)])));
}

void TFEventProperties::ShowKind(int row) {
    const bool notes = row >= erNoteOff && row <= erKeyPressure;
    // Note kinds on channel 10 choose from the drum list; on the other channels they use the note
    // field and its button.
    const bool drums = notes && CBChannel->currentText() == QStringLiteral("10");
    LChannel->setVisible(row >= erNoteOff && row <= erPitchBend);
    // isVisibleTo answers whether the control would show once the dialog does. isVisible would be
    // false until the window is open, and the constructor already comes through here.
    CBChannel->setVisible(LChannel->isVisibleTo(this));
    LNote->setVisible(notes);
    ENote->setVisible(notes && !drums);
    SBNote->setVisible(notes && !drums);
    CBDrum->setVisible(drums);
    LVelocity->setVisible(notes);
    TBVelocity->setVisible(notes || row == erControl || row == erPressure);
    for (QWidget* w : {static_cast<QWidget*>(LControl), static_cast<QWidget*>(EControl), static_cast<QWidget*>(SBControl)})
        w->setVisible(row == erControl);
    for (QWidget* w : {static_cast<QWidget*>(LProgram), static_cast<QWidget*>(EProgram), static_cast<QWidget*>(SBProgram)})
        w->setVisible(row == erProgram);
    LValue->setVisible(row == erControl || row == erPressure || row == erPitchBend);
    TBValue->setVisible(row == erPitchBend);
    LType->setVisible(row == erMeta);
    CBType->setVisible(row == erMeta);
    LText->setVisible(row == erMeta && CBType->currentIndex() >= 0);
    EText->setVisible(LText->isVisibleTo(this));
    // The shared slider and the value label move to the place the kind needs, and the label is
    // rewritten because its number may come from the other slider. TBValue keeps its place at 80,
    // so pitch bend moves only the label.
    if (notes) {
        LVelocity->move(0, 92);
        TBVelocity->move(0, 110);
        ShowSliderLabel(LVelocity, VelocityText, TBVelocity->value());
    } else if (row == erControl) {
        LValue->move(0, 112);
        TBVelocity->move(0, 128);
        ShowSliderLabel(LValue, ValueText, TBVelocity->value());
    } else if (row == erPressure) {
        LValue->move(0, 64);
        TBVelocity->move(0, 80);
        ShowSliderLabel(LValue, ValueText, TBVelocity->value());
    } else if (row == erPitchBend) {
        LValue->move(0, 64);
        ShowSliderLabel(LValue, ValueText, TBValue->value());
    }
}

void TFEventProperties::ReadEvent() {
    // Setting the controls below fires their signals, and the flag keeps those from rewriting the
    // string that is being read, perhaps while the user is still typing it.
    if (FUpdating) return;
    FUpdating = true;
    const QString text = EEvent->text();
    const int length = static_cast<int>(text.size());
    const auto channel = [&] {
        // The second digit, 0 to F, is the channel index as it stands. A lone first digit leaves
        // the channel alone.
        if (length >= 2) CBChannel->setCurrentIndex(HexDigit(text[1]));
    };
    // The first digit selects the kind. Digits 0 to 7 match no branch below, so the controls then
    // keep what they show.
    const int first = length > 0 ? HexDigit(text[0]) : -1;
    if (length == 0) {
        SelectRow(erNone);
    } else if (first >= 8 && first <= 0xA) {
        SelectRow(erNoteOff + first - 8);
        channel();
        // A field that is not fully typed gives -1 and leaves its control as it was, so the
        // controls follow the string byte by byte.
        if (const int note = Field(text, 3); note >= 0) {
            FNote = note;
            // The channel has to be set before this test. A drum key that is not in the list gives
            // index -1 and so an empty choice; a note of 128 or more empties the note field while
            // FNote keeps the number.
            if (CBChannel->currentIndex() == DrumChannel)
                CBDrum->setCurrentIndex(CBDrum->findData(note));
            else if (note >= 128)
                ENote->setEditText(QString());
            else
                ENote->setCurrentIndex(note);
        }
        if (const int velocity = Field(text, 5); velocity >= 0) TBVelocity->setValue(velocity);
        ShowKind(Row());
    } else if (first == 0xB) {
        SelectRow(erControl);
        channel();
        if (const int control = Field(text, 3); control >= 0 && control < 128) {
            FControl = control;
            ShowControl();
        }
        if (const int value = Field(text, 5); value >= 0) TBVelocity->setValue(value);
        ShowKind(Row());
    } else if (first == 0xC) {
        SelectRow(erProgram);
        channel();
        if (const int program = Field(text, 3); program >= 0) {
            // Everything from 128 up collapses into 255, the single value that stands for a
            // program without a name.
            FProgram = program >= 128 ? 255 : program;
            ShowProgram();
        }
    } else if (first == 0xD) {
        SelectRow(erPressure);
        channel();
        if (const int value = Field(text, 3); value >= 0) TBVelocity->setValue(value);
        ShowKind(Row());
    } else if (first == 0xE) {
        SelectRow(erPitchBend);
        channel();
        // The low seven bits come first in the string. "E00040" has low 0 and high 64, so 0 + 128
        // * 64 = 8192, the middle. While the high byte is missing, the low one counts alone.
        const int low = std::max(Field(text, 3), 0);
        const int high = Field(text, 5);
        TBValue->setValue(high >= 0 ? low + 128 * high : low);
        ShowKind(Row());
    } else if (first == 0xF) {
        SelectRow(erMeta);
        if (const int type = Field(text, 3); type >= 0) {
            if (type >= 1 && type <= MetaTypeCount) {
                CBType->setCurrentIndex(type - 1);
                std::string bytes;
                // Walks the text two digits at a time from the third byte on. Zero and incomplete
                // bytes are skipped, so the closing 00 that WriteEvent adds does not enter the
                // text: "FF05486900" gives type 5 and "Hi".
                for (int position = 5; position < length; position += 2)
                    if (const int code = Field(text, position); code > 0) bytes.push_back(static_cast<char>(code));
                EText->setText(QString::fromStdString(AnsiToUtf8(bytes, TQVCodePage::Windows1252)));
            } else {
                CBType->setCurrentIndex(0);
            }
        }
        ShowKind(Row());
    }
    FUpdating = false;
}

void TFEventProperties::ControlsChanged() {
    if (!FUpdating) WriteEvent();
}

void TFEventProperties::WriteEvent() {
    // Set so that the setText at the end does not trigger a read of the string just composed.
    FUpdating = true;
    const int row = Row();
    const int channelIndex = CBChannel->currentIndex();
    // One hex digit, so index 9 gives "9" and index 15 gives "F"; no chosen channel counts as
    // index 0.
    const QString channel = QString::number(channelIndex < 0 ? 0 : channelIndex, 16).toUpper();
    QString text;
    switch (row) {
    case erNoteOff:
    case erNoteOn:
    case erKeyPressure: {
        // The reverse of the row choice in ReadEvent: erNoteOn is 2, and 8 + 2 - 1 = 9.
        text = QString::number(8 + row - erNoteOff, 16).toUpper() + channel;
        // The drum list supplies the key stored with its entry, or 0 when nothing is chosen. The
        // note kinds on other channels use FNote, which stays valid while the note field holds
        // half-typed text.
        if (channelIndex == DrumChannel)
            text += Hex2(CBDrum->currentIndex() < 0 ? 0 : CBDrum->currentData().toInt());
        else
            text += Hex2(FNote);
        text += Hex2(TBVelocity->value());
        break;
    }
    // Controller 7 with value 100 on the first channel becomes "B00764".
    case erControl: text = QStringLiteral("B") + channel + Hex2(FControl) + Hex2(TBVelocity->value()); break;
    case erProgram: text = QStringLiteral("C") + channel + Hex2(FProgram); break;
    case erPressure: text = QStringLiteral("D") + channel + Hex2(TBVelocity->value()); break;
    case erPitchBend:
        // Splits the 14-bit value into two 7-bit bytes, low one first: 8192 gives 0 and 64,
        // written as "E00040". ReadEvent joins them in the same order.
        text = QStringLiteral("E") + channel + Hex2(TBValue->value() % 128) + Hex2(TBValue->value() / 128);
        break;
    case erMeta: {
        text = QStringLiteral("FF");
        // Until a type is chosen the event is the bare "FF", without type or closing byte.
        if (CBType->currentIndex() < 0) break;
        text += Hex2(CBType->currentIndex() + 1);
        // Each character as its Windows-1252 code ("?" for one it lacks).
        for (const char c : Utf8ToAnsi(EText->text().toStdString(), TQVCodePage::Windows1252))
            text += Hex2(static_cast<uint8_t>(c));
        text += QStringLiteral("00");
        break;
    }
    // The empty first row ends here and clears the string.
    default: break;
    }
    EEvent->setText(text);
    FUpdating = false;
}

void TFEventProperties::SBProgramClick() {
    TFChooseTembr chooser(false, this);
    chooser.SetTembr(FProgram);
    if (ExecDialog(chooser) != QDialog::Accepted) return;
    const int program = chooser.GetTembr();
    // A negative answer from the chooser leaves the program and the string as they were.
    if (program < 0) return;
    FProgram = std::min(program, 255);
    if (FProgram >= 128) FProgram = 255;
    ShowProgram();
    // Setting the text of EProgram is not connected to anything, so the event has to be written
    // explicitly.
    ControlsChanged();
}

void TFEventProperties::SBControlClick() {
    TFChooseControl chooser(this);
    chooser.SetControl(FControl);
    if (ExecDialog(chooser) != QDialog::Accepted) return;
    const int control = chooser.GetControl();
    // Keeps FControl inside the range that ShowControl indexes with.
    if (control < 0 || control >= 128) return;
    FControl = control;
    ShowControl();
    ControlsChanged();
}

void TFEventProperties::ENoteEditButtonClick() {
    // The chooser stays open on its own after this call, so an earlier one is closed before the
    // next is opened.
    if (FPitchChooser) FPitchChooser->close();
    const int index = ENote->findText(ENote->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Under the note field with its button, right edges lined up.
    const QRect area = ENote->geometry().united(SBNote->geometry());
    // Text that matches no entry opens the chooser at the last valid note. A picked pitch only
    // sets the combo box; its text change then updates FNote and the event string.
    FPitchChooser = OpenPitchChooser(ENote->parentWidget(), area, index < 0 ? FNote : index, 0,
                                     [this](int pitch) { ENote->setCurrentIndex(std::clamp(pitch, 0, 127)); });
}

bool TFEventProperties::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == EProgram || watched == EControl) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool altDown = key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier);
        // Return, Enter or Alt+Down opens the chooser; a plain Down does not. Returning true
        // consumes the key, so Enter does not go on to press the default OK button.
        if (enter || altDown) {
            Guard(watched == EProgram ? &TFEventProperties::SBProgramClick : &TFEventProperties::SBControlClick);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
