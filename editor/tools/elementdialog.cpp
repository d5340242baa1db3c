// The element dialogs' frame (see elementdialog.h).
#include "editor/tools/elementdialog.h"

#include "controls/globals/globals.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <stdexcept>

namespace qv {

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

const TQVElementFrame& ElementFrame(const std::string& formClass) {
    for (const TQVElementFrame& frame : ElementFrames())
        if (formClass == frame.FormClass) return frame;
    throw std::out_of_range("unknown element dialog " + formClass);
}

TQVElementDialog::TQVElementDialog(const char* formClass, TQVSettingsStore* store, QWidget* parent)
    : QDialog(parent), FFrame(ElementFrame(formClass)), FStore(store) {
    setObjectName(QString::fromLatin1(FFrame.FormClass + 1));
    setWindowTitle(QString::fromUtf8(FFrame.Caption));
    setModal(true);
    if (FFrame.StayOnTop) setWindowFlag(Qt::WindowStaysOnTopHint);
    ApplyFormSkin(this, FFrame.Skin);
}

TQVElementDialog::~TQVElementDialog() = default;

void TQVElementDialog::RestoreFrame() {
    if (FFrame.Centred) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    if (!FStore || !*FFrame.Section || FFrame.BoundsParts == 0) return;
    const std::string bounds = FStore->ReadRegString(FFrame.Section, "Bounds", std::string());
    if (!bounds.empty()) RestoreBounds(*this, bounds, FFrame.BoundsParts == 4, FFrame.OffscreenReset);
}

void TQVElementDialog::SaveFrame() {
    if (FSaved) return;
    FSaved = true;
    if (FStore && *FFrame.Section) FStore->WriteRegString(FFrame.Section, "Bounds", WindowBounds(*this));
    WriteSettings();
}

void TQVElementDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && *FFrame.HelpTopic) {
        ShowHelpTopic(FFrame.HelpTopic);
        return;
    }
    QDialog::keyPressEvent(event); // Esc rejects
}

void TQVElementDialog::done(int result) {
    try {
        SaveFrame();
    } catch (...) {
        // A settings file that cannot be written does not keep the dialog open.
    }
    QDialog::done(result);
}

} // namespace qv
