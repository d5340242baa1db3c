// The tool panels of the main form: each tool (a palette, the modify and
// navigator tools, the recording panels) is a panel form whose client panel
// PClient either sits on the tool's tab sheet in the main form's PCTools
// (attached) or on the form itself, shown as a window of its own on top of
// the main window (floating). The main form reaches every tool through
// TQVToolPanel; a palette overrides what it has.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

namespace qv {

class TECTabSheet;
class TFProgramModule;
class TQVPaletteAccess;

// The tools, by their tab's index in PCTools ("ActiveTool" stores it).
enum TQVTool : int {
    tlNotes = 0,
    tlSymbols = 1,
    tlExpanded = 2,
    tlTerms = 3,
    tlChords = 4,
    tlIntervals = 5,
    tlDesign = 6,
    tlPiano = 7,
    tlGuitar = 8,
    tlKeyboard = 9,
    tlModify = 10,
    tlNavigator = 11,
    tlPlaying = 12,
    tlExportWave = 13,   // Record audio
    tlKaraoke = 14,
    tlRecording = 15,    // Record MIDI
};
constexpr int QVToolCount = 16;

// What the main form knows of each tool: its names (sheet, menu item, editors
// bar item, action, the settings' value prefix), its tab caption and its
// defaults.
struct TQVToolInfo {
    TQVTool Tool;
    const char* Name;          // "Notes": TSNotes, MINotes, MITNotes, ANotes, NotesAttached, NotesVisible
    const char* Caption;       // the tab's caption
    const char* MenuCaption;   // the Windows menu's caption
    bool AttachedDefault;
    bool VisibleDefault;
    bool WritesVisible;        // Visible written at shut-down
};
const std::array<TQVToolInfo, QVToolCount>& ToolInfos();
const TQVToolInfo& ToolInfo(int tool);

class TQVToolPanel : public QWidget {
public:
    // A panel form for `tool`: a Qt::Tool window of the main form, holding
    // PClient until the main form attaches it.
    TQVToolPanel(TFProgramModule& owner, TQVTool tool);
    ~TQVToolPanel() override;
    TQVToolPanel(const TQVToolPanel&) = delete;
    TQVToolPanel& operator=(const TQVToolPanel&) = delete;

    TQVTool Tool() const { return FTool; }
    TFProgramModule& Owner() const { return FOwner; }
    // The tab sheet the panel belongs to (set when the main form links them).
    TECTabSheet* Sheet() const { return FSheet; }
    void SetSheet(TECTabSheet* sheet) { FSheet = sheet; }

    // The client panel that carries every control of the tool.
    QWidget* PClient = nullptr;

    // Lays the controls out again for the panel's place: docked (in a row,
    // or a column when the main form's tool area is vertical) or floating;
    // Rescroll scrolls back to the first button.
    virtual void ArrangeButtons(bool rescroll);
    // Installs the tool's choice in the score windows of the active
    // document (the main form's active-tool refresh). The default leaves
    // the arrow.
    virtual void ApplyTool();
    // The tool shows the state at the score cursor again (after the cursor
    // moved or the tool became active).
    virtual void RefreshCursor() {}
    // The state after the active document's content changed (modify and
    // navigator tools).
    virtual void UpdateButtons() {}

    // The "Point" (arrow) button: whether the tool has one, whether it is
    // down, and its click.
    virtual bool HasPointTool() const { return false; }
    virtual bool IsPointDown() const { return FPointDown; }
    virtual void PointClick() { FPointDown = true; }

    // The chosen note value (512 a whole ... 4 a 1/128; 0: none) and its
    // choice; only the notes palette has one.
    virtual int GetNoteDuration() const { return 0; }
    virtual void SetNoteDuration(int duration) {}

    // The insertion level the tool shows on the windows' vertical rulers.
    // Kept in memory here; a palette stores its own.
    virtual int GetLevel() const { return FLevel; }
    virtual void SetLevel(int level) { FLevel = level; }

    // The palette's state the document forms read; nil: the defaults.
    virtual TQVPaletteAccess* PaletteAccess() { return nullptr; }

    // The drum style a note played while editing takes from this tool (its
    // drum-note button down); 255 none.
    virtual int DrumNote() const { return 255; }

    // The end of a drag of the tool's tab (or of the floating form) at the
    // screen point (X, Y): beyond DetachDistance pixels from where the drag
    // started, in either direction, the tool floats with its bottom-left
    // corner at the drop point.
    virtual void FormEndDock(int x, int y);
    static constexpr int DetachDistance = 40;
    // Where the drag started (screen coordinates).
    QPoint FDragStart;

protected:
    void closeEvent(QCloseEvent* event) override;
    // A floating panel opens where every floating tool window opens
    // (PlaceToolWindow): beside the score, on the screen and clear of the
    // main window's menus, or where the user last put it.
    void showEvent(QShowEvent* event) override;

private:
    TFProgramModule& FOwner;
    TQVTool FTool;
    TECTabSheet* FSheet = nullptr;
    // PClient while it exists (a sheet going first takes it along).
    QPointer<QWidget> FClient;
    bool FPointDown = true;
    int FLevel = 0;
};

// The audio recording panel ("Record audio"): it makes its recorder, with
// the machine's capture devices, the first time it is shown.
class TFExportWave;
class TQVCaptureHost;
class TQVExportWavePanel : public TQVToolPanel {
public:
    explicit TQVExportWavePanel(TFProgramModule& owner);
    ~TQVExportWavePanel() override;
    // The recorder; nil until the panel was first shown.
    TFExportWave* Recorder() const;
    // Makes the recorder now (the capture host given, else the machine's).
    TFExportWave* MakeRecorder(std::unique_ptr<TQVCaptureHost> host = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TQVCaptureHost> FHost;
    QPointer<QWidget> FRecorder;
};

} // namespace qv
