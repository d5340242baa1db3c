/*
 * Hosts the diagram editor in a popup and writes each edit into the score. ShowUserFrame fills the
 * editor from the frame at the cursor, then attaches the handler that passes the diagram to the
 * chords palette. The Busy flag is raised while a change is being written and while the finger
 * chooser is open, so those two paths must not clear it for each other.
 */
#include "editor/chords/forms/diagrampopup.h"

#include "controls/buttons/buttonlook.h"
#include "controls/globals/globals.h"
#include "editor/chords/forms/chordspalette.h"
#include "editor/chords/forms/guitarkindpopup.h"
#include "editor/chords/forms/modechooser.h"
#include "editor/chords/forms/fingerchooser.h"
#include "editor/chords/pitchclassnames.h"
#include "editor/document/fileeditor.h"
#include "model/chord.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <array>
#include <vector>

namespace qv {

TFUserFrame::TFUserFrame(QWidget* caller, int orientation) : TQVChordPopup(caller) {
    setObjectName("FUserFrame");
    setWindowTitle("Diagram");
    FEFrame = new TECFrameEditor(this);
    FEFrame->setObjectName("FEFrame");
    FEFrame->SetBorderSingle(true);
    QFont bold = FEFrame->font();
    bold.setBold(true);
    FEFrame->setFont(bold);
    FEFrame->SetOrientationSetting(orientation);
    FEFrame->setGeometry(0, 0, 251, 181);
    setFixedSize(251, 181);
    FEFrame->OnGetNoteName = [](TECFrameEditor&, uint8_t pitchClass) {
        return std::string(PitchClassName(pitchClass));
    };
    FEFrame->OnGetFinger = [this](TECFrameEditor&, uint8_t stringIndex) { ChooseFinger(stringIndex); };
    FEFrame->OnChanged = [this](TECFrameEditor&) { DiagramChanged(); };
    ApplyFormSkin(this, 2);
}

TFUserFrame::~TFUserFrame() {
    // The chooser's OnClosed captures this popup, so it is deleted here, while Busy and the other
    // members still exist.
    if (FFingerChooser) delete FFingerChooser.data();
}

TFChooseFinger* TFUserFrame::FingerChooser() const { return static_cast<TFChooseFinger*>(FFingerChooser.data()); }

void TFUserFrame::DiagramChanged() {
    if (!OnDiagramChanged) return;
    // The earlier value is restored rather than cleared, because a change can arrive while the
    // finger chooser is open and still needs Busy.
    const bool wasBusy = Busy;
    Busy = true;
    FireEvent(OnDiagramChanged, *this);
    Busy = wasBusy;
}

void TFUserFrame::ChooseFinger(uint8_t stringIndex) {
    // The old chooser must close before Busy is set: its OnClosed clears the flag and would
    // otherwise undo the line below.
    if (FFingerChooser) FFingerChooser->close();
    // The popup stays open while its chooser is; the chooser's closing,
    // with or without a choice, frees it again.
    Busy = true;
    TFChooseFinger* chooser = OpenFingerChooser(*FEFrame, stringIndex);
    chooser->OnClosed = [this] { Busy = false; };
    FFingerChooser = chooser;
}

// The order is needed: entries and flags outside the current counts are ignored, so each count is
// set before its values. Lists shorter than the counts are padded with default entries and zero
// flags. EnsureTuning comes last, because the entries overwrite the notes.
void FillFrameEditor(TECFrameEditor& editor, const TQVGuitarFrame& frame) {
    editor.SetStringCount(frame.StringCount);
    editor.SetFretCount(frame.FretCount);
    editor.SetStartFret(frame.FirstFret);
    for (int s = 0; s < frame.StringCount; ++s) {
        const TQVGuitarFrame::TString entry =
            s < static_cast<int>(frame.Strings.size()) ? frame.Strings[static_cast<size_t>(s)] : TQVGuitarFrame::TString{};
        editor.SetStringEntry(s, TECFrameEditor::PackStringEntry({entry.Note, entry.Finger, entry.Fret}));
    }
    editor.SetUsedFretCount(frame.FretRows);
    for (int r = 0; r < frame.FretRows; ++r)
        editor.SetFretFlag(r, r < static_cast<int>(frame.FretFlags.size()) ? frame.FretFlags[static_cast<size_t>(r)] : 0);
    editor.EnsureTuning();
}

TFUserFrame* ShowUserFrame(TFChords& palette, TQVChordsHost& host, QWidget& button, int orientation) {
    auto* popup = new TFUserFrame(&palette, orientation);
    TQVGuitarFrame frame;
    // These six entries and five clear flags remain when there is no active editor or window to
    // read from.
    frame.Strings.resize(6);
    frame.FretFlags.assign(5, 0);
    if (TFFileEditor* editor = host.ActiveEditor())
        if (TQVWindow* window = editor->GetActiveWindow()) window->GetFrameAtCursor(frame);
    FillFrameEditor(*popup->FEFrame, frame);

    // Attached after the fill, whose setters fire OnChanged; earlier, opening the popup would
    // already write to the score. The palette and host are captured by reference and must outlive
    // the popup, while the active editor is looked up anew for each change.
    popup->OnDiagramChanged = [&palette, &host](TFUserFrame& sender) {
        TFFileEditor* editor = host.ActiveEditor();
        if (!editor || !editor->QVScore) return;
        // One lock message per change: the palette's writing steps would
        // each show their own.
        if (host.DocumentLocked()) return;
        TQVScore& score = *editor->QVScore;
        score.BeginUpdate();
        // The destructor pairs EndUpdate with BeginUpdate on every way out, including an exception
        // from the palette calls.
        struct TEndUpdate {
            TQVScore& Score;
            ~TEndUpdate() { Score.EndUpdate(); }
        } end{score};
        const TECFrameEditor& diagram = *sender.FEFrame;
        std::vector<std::array<uint8_t, 3>> strings;
        for (int s = 0; s < diagram.StringCount(); ++s) {
            const TECFrameString e = diagram.GetStringEntry(s);
            // The bytes must stay in the order note, finger, fret, as the array carries no names
            // to tell them apart.
            strings.push_back({e.Note, e.Finger, e.Fret});
        }
        std::vector<uint8_t> flags;
        for (int r = 0; r < diagram.UsedFretCount(); ++r) flags.push_back(diagram.GetFretFlag(r));
        palette.InsertUserFrame(strings, diagram.StringCount(), diagram.FretCount(), diagram.UsedFretCount(),
                                diagram.StartFret(), flags);
        palette.CBChordNoteClick();
    };
    PlacePopupForm(&button, popup);
    popup->show();
    popup->raise();
    popup->activateWindow();
    return popup;
}

} // namespace qv
