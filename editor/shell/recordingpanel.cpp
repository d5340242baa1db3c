// The Record MIDI tool panel.
#include "editor/shell/recordingpanel.h"

#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editor/document/fileeditor.h"
#include "editor/palettes/entrychoosers.h"
#include "editor/palettes/recording.h"
#include "editor/shell/palettepanels.h"
#include "editor/shell/programmodule.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"

#include <QTimer>

namespace qv {

// The palette is created before SetPalette and ConnectHooks, since both work with FPalette.
// ConnectHooks goes last because it passes the palette by reference to the playback's recording
// hooks.
TQVRecordingPanel::TQVRecordingPanel(TFProgramModule& owner)
    : TQVEntryToolPanel(owner, tlRecording, "FRecording", QSize(420, 90)) {
    setWindowTitle("Record MIDI");
    FPalette = new TFRecording(*this, PClient);
    FPalette->OnOpenChooser = OpenRecordingChooser;
    // Rotating changes the size the palette prefers, so the floating window is fitted after Rotate
    // and not before it.
    SetPalette(FPalette, [this] {
        FPalette->Rotate();
        FitFloating(FPalette->PreferredSize());
    });
    ConnectHooks();
}

// Puts the panel's handlers into hooks held by the program form, its settings and the playback.
// Those can outlive the panel, so the handlers hold a QPointer and test it at each call. For the
// keys, the duration labels and the message box, the earlier handler is kept and still called.
void TQVRecordingPanel::ConnectHooks() {
    TFProgramModule& owner = Owner();
    QPointer<TQVRecordingPanel> self(this);
    // Keys of the main window while the panel is the active tool.
    auto previousKeys = owner.PaletteKeyDown;
    // A key goes to one receiver only: the palette while Recording is the active tool, otherwise
    // the handler that was installed before.
    owner.PaletteKeyDown = [self, previousKeys](int key, Qt::KeyboardModifiers modifiers) {
        if (self && self->FPalette && self->Owner().ToolOfSheet(self->Owner().GetActiveToolSheet()) == tlRecording) {
            self->Guard([&] { self->FPalette->FormKeyDown(TFRecording::KeyCode(key, modifiers), modifiers); });
            return;
        }
        if (previousKeys) previousKeys(key, modifiers);
    };
    // The duration keys' labels follow the hot keys.
    auto previousOrder = owner.Settings().Hooks.NoteDurationChanged;
    // The earlier handler runs even when the panel is gone; only the label update depends on the
    // panel.
    owner.Settings().Hooks.NoteDurationChanged = [self, previousOrder] {
        if (previousOrder) previousOrder();
        if (self && self->FPalette) self->FPalette->UpdateDurationKeyLabels();
    };
    TQVPlaybackModule* playback = owner.PlaybackModule();
    if (!playback) return;
    TQVPlaybackHooks& hooks = playback->Hooks;
    ConnectRecordingHooks(playback->Hooks, *FPalette);
    hooks.ShowRecordingPanel = [self](bool shown) {
        if (self) self->Guard([&] { self->ShowForRecording(shown); });
    };
    // The playback says a missing MIDI input only the first time: a
    // recording says at every try which port did not open and why (and does
    // not start), and the notes palette's MIDI button says it itself.
    auto previousBox = hooks.MessageBox;
    hooks.MessageBox = [previousBox](const std::string& caption, const std::string& text) {
        if (text == MainFormText(mtInputOpenFailed)) return;
        if (previousBox) previousBox(caption, text);
    };
}

void TQVRecordingPanel::ShowForRecording(bool shown) {
    TFProgramModule& owner = Owner();
    // Hiding treats the two hosts apart: an attached tool loses its tab sheet, a floating one its
    // window. The editors keep their RecordingPanel function.
    if (!shown) {
        if (owner.IsToolAttached(tlRecording)) {
            if (TECTabSheet* sheet = owner.ToolSheet(tlRecording)) sheet->SetVisible(false);
        } else {
            hide();
        }
        owner.UpdateToolMenuItems();
        return;
    }
    // The function given to each editor holds a QPointer, so it returns null once the palette is
    // destroyed.
    QPointer<TFRecording> palette = FPalette;
    for (TFFileEditor* editor : owner.FEditors)
        editor->RecordingPanel = [palette]() -> TQVPaletteAccess* { return palette.data(); };
    // The tool is activated first, and only then is its place made visible. FormShow and the
    // arranging follow, when the host is already shown.
    owner.ToolActionExecute(tlRecording);
    if (owner.IsToolAttached(tlRecording)) {
        if (TECTabSheet* sheet = owner.ToolSheet(tlRecording)) {
            sheet->SetVisible(true);
            owner.PCTools->SetActivePage(sheet);
        }
    } else {
        show();
    }
    FPalette->FormShow();
    ArrangeButtons(false);
}

// The argument has no effect here: the controls are arranged and the window fitted the same way
// for either value.
void TQVRecordingPanel::ArrangeButtons(bool) {
    if (!FPalette) return;
    FPalette->ArrangeControls();
    FitFloating(FPalette->PreferredSize());
}

TQVPaletteAccess* TQVRecordingPanel::PaletteAccess() { return FPalette.data(); }

// 255 stands for no drum note. FDestroying is tested before the active panel is asked for, so that
// question is not put to a form being torn down.
int TQVRecordingPanel::DrumNote() const {
    if (!FPalette || Owner().FDestroying || Owner().ActiveToolPanel() != this) return 255;
    return FPalette->Down("CBDrumNote") ? FPalette->DrumStyle() : 255;
}

TQVToolPanel* MakeRecordingPanel(TFProgramModule& owner) { return new TQVRecordingPanel(owner); }

} // namespace qv
