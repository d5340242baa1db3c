// The element dialogs' frame (see elementdialog.h).
#include "editor/tools/elementdialog.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace qv {

// The table is a function static and is not changed after it is built, so the references that
// ElementFrame returns, and that dialogs keep in FFrame, stay valid while the program runs.
const std::vector<TQVElementFrame>& ElementFrames() {
    // clang-format off
    static const std::vector<TQVElementFrame> frames = {
        {"TFPauseCount", "Properties", "FPauseCount", 2, true, "", true, false, 0},
        {"TFBendProperties", "Properties", "FBendProperties", 2, false, "", true, false, 0},
        {"TFRepeatProperties", "Repeat", "FRepeatProperties", 2, true, "", true, false, 0},
        {"TFClefProperties", "Clef", "FClefProperties", 2, false, "", true, false, 0},
        {"TFToneEditProperties", "Key signature", "FToneEditProperties", 2, true, "", true, false, 0},
        {"TFToneForm", "Key signature", "FToneForm", 2, true, "", true, false, 0},
        {"TFTreoleProperties", "Triplet", "FTreoleProperties", 2, true, "", false, false, 0},
        {"TFAccoladeProperties", "Accolade properties", "FAccoladeProperties", 2, true, "", true, false, 0},
        {"TFPageNumberProperties", "Number properties", "", 0, false, "", false, true, 2},
        {"TFPartComposition", "Volta properties", "FPartComposition", 2, true, "", true, false, 0},
        {"TFBluseProperties", "Triplet Feel", "FBluseProperties", 2, false, "", true, false, 0},
        {"TFSizeProperties", "Time Signature", "SizeProperties", 2, true, "", false, false, 0},
        {"TFLinkProperties", "Link properties", "LinkProperties", 2, false, "", true, false, 0},
        {"TFNameProperties", "Text properties", "FNameProperties", 4, false, "TextProp", true, false, 0},
        {"TFFunctionProperties", "Action properties", "FunctionProperties", 2, false, "", false, false, 0},
        {"TFTempoProperties", "Tempo", "TempoProperties", 2, true, "", true, true, 0},
        {"TFVorschlagProperties", "Grace notes", "FVorschlagProperties", 2, true, "GraceNoteProp", true, true, 0},
        {"TFRehearsalMarkCount", "Properties", "FRehearsalMarkCount", 2, true, "", true, false, 0},
        {"TFVoiceNumberProperties", "Voice number properties", "FVoiceNumberProperties", 2, true, "", true, false, 0},
        {"TFBarreProperties", "Properties", "FBarreProperties", 2, false, "", true, false, 0},
        {"TFFlajoletProperties", "Properties", "FFlajoletProperties", 2, false, "", true, false, 0},
        {"TFImageProperties", "Image properties", "FImageProperties", 4, false, "", true, false, 0},
        {"TFCharProperties", "", "FCharProperties", 2, false, "", true, false, 0},
        {"TFChordEditor", "Chord", "ChordEditor", 4, false, "", true, false, 0},
    };
    // clang-format on
    return frames;
}

// Compares the whole class name, case included. The dialog constructor calls this while
// initialising FFrame, so an unknown name makes the construction itself throw.
const TQVElementFrame& ElementFrame(const std::string& formClass) {
    for (const TQVElementFrame& frame : ElementFrames())
        if (formClass == frame.FormClass) return frame;
    throw std::out_of_range("unknown element dialog " + formClass);
}

namespace {

// Gives the size alone, without the screen's origin. With no primary screen a size of 1024 x 768
// stands in, so the limits on the position can still be worked out.
QSize ScreenSize() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->geometry().size();
    return {1024, 768};
}

// The integer of one comma-separated item (blanks around it allowed).
bool ParseItem(std::string_view item, int& value) {
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // An empty or blank item fails and leaves value untouched, which lets the caller preload the
    // fallback.
    if (item.empty()) return false;
    // from_chars takes a minus sign but no plus, so "+15" is read as "15".
    if (item.front() == '+') item.remove_prefix(1);
    int parsed = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), parsed);
    // The number must fill the whole item: "12px" is refused, and so is a number too large for
    // int.
    if (error != std::errc() || end != item.data() + item.size()) return false;
    value = parsed;
    return true;
}

} // namespace

// Works in three steps whose order counts: read the numbers, take the size, then limit the
// position by the form's final size.
void RestoreElementBounds(QWidget& form, const std::string& value, const TQVElementFrame& frame,
                          const QSize& screen) {
    if (frame.BoundsParts == 0) return;
    // Preloaded with the form's present rectangle, so whatever cannot be read stays as it is.
    int numbers[4] = {form.x(), form.y(), form.width(), form.height()};
    std::string_view rest(value);
    for (int i = 0; i < 4; ++i) {
        const size_t comma = rest.find(',');
        ParseItem(rest.substr(0, comma), numbers[i]);
        // A short text ends the loop early: "100,50" sets left and top and leaves width and height
        // at the form's own.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Done before the off-screen test, which measures with the new width and height. A zero or
    // negative size is ignored.
    if (frame.BoundsParts == 4 && numbers[2] > 0 && numbers[3] > 0) form.resize(numbers[2], numbers[3]);
    // In 64 bits: the stored numbers may be anything.
    long long left = numbers[0], top = numbers[1];
    // For a form 300 wide, a stored left of -350 is wholly off screen and becomes 0, while -250 is
    // partly visible and goes on to the limit of -20. Without the reset, -350 would end at -20 as
    // well.
    if (frame.OffscreenReset) {
        if (left < -static_cast<long long>(form.width())) left = 0;
        if (top < -static_cast<long long>(form.height())) top = 0;
    }
    if (left < -20) left = -20;
    if (top < 0) top = 0;
    // Keeps a 20-pixel strip within reach: on a screen 1024 wide, a stored left of 2000 becomes
    // 1004.
    if (left > screen.width() - 20) left = screen.width() - 20;
    if (top > screen.height() - 20) top = screen.height() - 20;
    // The limits above have brought both numbers back into the range of int, so the casts lose
    // nothing.
    form.move(static_cast<int>(left), static_cast<int>(top));
}

// The store is borrowed, not owned. It must outlive the dialog, because the destructor may still
// write to it.
TQVElementDialog::TQVElementDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent)
    : QDialog(parent), FFrame(ElementFrame(formClass)), FStore(store) {
    // Skips the leading "T", so "TFPauseCount" becomes "FPauseCount", the same name RestoreFrame
    // gives the language component.
    setObjectName(QString::fromLatin1(FFrame.FormClass + 1));
    setWindowTitle(QString::fromUtf8(FFrame.Caption));
    setModal(true);
    // Changing a window flag hides a visible widget in Qt, so this belongs here, before the dialog
    // is shown.
    if (FFrame.StayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint);
    ApplyFormSkin(this, FFrame.Skin);
}

// By now the derived part is gone and a virtual call reaches the empty WriteSettings of this
// class. A derived dialog with settings of its own must therefore call SaveFrame in its own
// destructor; FSaved then makes this call do nothing.
TQVElementDialog::~TQVElementDialog() {
    // A derived dialog has written its own settings already; a plain frame
    // keeps its rectangle at least.
    SaveFrame();
}

TECFormLanguage* TQVElementDialog::Language() const { return FormLanguageOf(this); }

std::string TQVElementDialog::Text(int number) const {
    const TECFormLanguage* language = Language();
    return language ? language->GetLanguageString(number) : std::string();
}

void TQVElementDialog::RestoreFrame() {
    // A dialog that made its own language component applies it itself.
    if (!Language()) CreateFormLanguage(this, FFrame.FormClass + 1)->Loaded();
    // The language record has been applied by this point, so a dialog without a store or a section
    // still gets its texts.
    if (!FStore || !*FFrame.Section || FFrame.BoundsParts == 0) return;
    const std::string bounds = FStore->ReadRegString(FFrame.Section, "Bounds", std::string());
    // With nothing stored yet, the form keeps the place and size it was made with.
    if (!bounds.empty()) RestoreElementBounds(*this, bounds, FFrame, ScreenSize());
}

void TQVElementDialog::SaveFrame() {
    if (FSaved) return;
    // Set before the writing starts, so a write that fails in done() is not tried again by the
    // destructor.
    FSaved = true;
    try {
        // The section guards the rectangle alone; WriteSettings runs whenever there is a store.
        if (FStore && *FFrame.Section) FStore->WriteRegString(FFrame.Section, "Bounds", WindowBounds(*this));
        if (FStore) WriteSettings();
    } catch (const std::exception&) {
        // A settings file that cannot be written neither keeps the dialog
        // open nor escapes a destructor.
    }
}

void TQVElementDialog::MakeOkCancel(QBoxLayout* layout, const char* okCaption) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    BBOk = Named(new QPushButton(QString::fromUtf8(okCaption), this), "BBOk");
    // Enter presses the default button, so it goes through the same CanAccept check as a click.
    BBOk->setDefault(true);
    BBCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "BBCancel");
    row->addWidget(BBOk);
    row->addWidget(BBCancel);
    layout->addLayout(row);
    // Exceptions must not leave a Qt slot. One thrown by CanAccept is shown under the window's
    // title, and since accept() was not reached the dialog stays open.
    connect(BBOk, &QPushButton::clicked, this, [this] {
        try {
            if (CanAccept()) accept();
        } catch (const std::exception& error) {
            ShowMessageBlock(windowTitle().toStdString(), error.what(), 0, nullptr, nullptr, mbOk);
        }
    });
    // reject() ends in done() as accept() does, so the rectangle and the settings are written on
    // Cancel too.
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The buttons come first so that adjustSize counts them and the language record finds them.
// RestoreFrame comes last, so a stored size replaces the computed one instead of being overwritten
// by it.
void TQVElementDialog::FinishFrame(QBoxLayout* layout, const char* okCaption) {
    MakeOkCancel(layout, okCaption);
    adjustSize();
    RestoreFrame();
}

void TQVElementDialog::Refuse(int captionNumber, int textNumber) {
    std::string caption = Text(captionNumber);
    // Text gives an empty string when the form has no language component, and the window title
    // then serves as the caption.
    if (caption.empty()) caption = windowTitle().toStdString();
    ShowMessageBlock(caption, Text(textNumber), 0, nullptr, nullptr, mbOk);
}

void TQVElementDialog::keyPressEvent(QKeyEvent* event) {
    // Without a help topic F1 falls through to QDialog like any other key.
    if (event->key() == Qt::Key_F1 && *FFrame.HelpTopic) {
        ShowHelpTopic(FFrame.HelpTopic);
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

// Centring happens on the first show alone, so a dialog hidden and shown again stays where the
// user moved it. The restored size is kept; just the position is replaced.
void TQVElementDialog::showEvent(QShowEvent* event) {
    // A centred form opens at the screen centre whatever it restored.
    if (!FPlaced && FFrame.Centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            // A 400 x 300 dialog on a 1920 x 1080 screen at the origin goes to 760, 390. Adding
            // area.x() and area.y() covers a primary screen that does not start at 0, 0.
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    FPlaced = true;
    QDialog::showEvent(event);
}

// OK, Cancel and Esc all end here. The saving comes first because QDialog::done hides the dialog,
// and the rectangle is to be taken while it is still on screen.
void TQVElementDialog::done(int result) {
    SaveFrame();
    QDialog::done(result);
}

} // namespace qv
