// Where the document form puts its lanes: docked under the score window
// (a splitter above the lane, the lane's button panel beside the view
// buttons, PEdit's "Window" and "Close editor" over the lane's top right
// corner) or floating in host windows; the lanes made and wired, and the
// auto-repeat timer of the lane buttons.
#include "editor/document/fileeditor.h"

#include "controls/buttons/charbutton.h"
#include "controls/language/language.h"
#include "controls/settings/programsettings.h"
#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/pianorolllane.h"
#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/document/lanes/soundlane.h"
#include "editor/document/lanes/tempolane.h"
#include "editor/document/lanes/velocitylane.h"
#include "scorewindow/window.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

constexpr int SplitterHeight = 4;
// The score window keeps at least this much of the editor area.
constexpr int MinWindowHeight = 40;
// In milliseconds. The first tick after a press just arms the repeat (see TClickTimer), so a held
// button first repeats after about 200 ms and then every 100 ms.
constexpr int RepeatInterval = 100;

// The bar between the score window and a docked lane: dragging it gives
// the lane the height the mouse leaves it.
class TQVLaneSplitter : public QWidget {
public:
    // The width of 100 is provisional, since ArrangeEditor stretches the bar over the editor area.
    // The height is read back from the widget there, so the value set here decides the gap between
    // window and lane.
    TQVLaneSplitter(TFFileEditor& form, QWidget* parent) : QWidget(parent), FForm(form) {
        setCursor(Qt::SplitVCursor);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
        resize(100, SplitterHeight);
    }

protected:
    // The drag is measured in global coordinates because the bar moves with each new height, which
    // would shift positions taken relative to it. A press at y 500 on a lane 200 high, dragged up
    // to y 470, asks for 200 + 500 - 470 = 230.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        FPressY = event->globalPosition().toPoint().y();
        FPressHeight = FForm.DockedHeight();
        FDragging = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!FDragging) return;
        const int y = event->globalPosition().toPoint().y();
        FForm.Guarded([&] { FForm.SetDockedHeight(FPressHeight + FPressY - y); });
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    TFFileEditor& FForm;
    int FPressY = 0;
    int FPressHeight = 0;
    bool FDragging = false;
};

// The default docked height of a kind.
int DefaultLaneHeight(TQVLaneKind kind) {
    // The fallback for a kind whose height was not stored yet. The comparisons bind tighter than
    // the conditional, so velocity and tempo both get 164.
    return kind == TQVLaneKind::lkVelocity || kind == TQVLaneKind::lkTempo ? 164 : 200;
}

} // namespace

// The settings key of a kind's height. CloseLane writes under the name that DockedLaneHeight
// reads, so changing a name loses the stored height. The split view, like any kind without a case,
// uses SplitHeight.
const char* TFFileEditor::LaneHeightName(TQVLaneKind kind) {
    switch (kind) {
    case TQVLaneKind::lkVelocity: return "VelocityHeight";
    case TQVLaneKind::lkPlayback: return "PlaybackHeight";
    case TQVLaneKind::lkEvents: return "EventHeight";
    case TQVLaneKind::lkLyrics: return "LyricHeight";
    case TQVLaneKind::lkSounds: return "SoundHeight";
    case TQVLaneKind::lkTempo: return "TempoHeight";
    default: return "SplitHeight";
    }
}

int TFFileEditor::DockedLaneHeight(TQVLaneKind kind) const {
    return ReadInteger("FFileEditor", LaneHeightName(kind), DefaultLaneHeight(kind));
}

// Keeps the wanted height without an upper limit; ArrangeEditor cuts it to the room there is, so a
// lane squeezed by a small form grows back with the form. The early return spares a layout when a
// drag changes nothing.
void TFFileEditor::SetDockedHeight(int value) {
    value = std::max(0, value);
    if (value == FDockedHeight) return;
    FDockedHeight = value;
    ArrangePanels();
}

// --- the form's controls ---------------------------------------------------------------------------

void TFFileEditor::CreateLaneControls() {
    // A child of PEditor, so that ArrangeEditor can place it in the same coordinates as the window
    // and the lane.
    SEditor = Named(new TQVLaneSplitter(*this, PEditor), "SEditor");
    SEditor->hide();
    // The table holds the addresses of the form's panel pointers, so the loop below assigns the
    // members themselves.
    const std::pair<QWidget**, TQVLaneKind> panels[] = {
        {&PVelocity, TQVLaneKind::lkVelocity}, {&PPlayback, TQVLaneKind::lkPlayback},
        {&PEvent, TQVLaneKind::lkEvents},       {&PLyric, TQVLaneKind::lkLyrics},
        {&PSound, TQVLaneKind::lkSounds},       {&PTempo, TQVLaneKind::lkTempo},
        {&PSplit, TQVLaneKind::lkSplit},
    };
    // Matched to the table above by position, through n: both must keep the same order and length,
    // or a panel gets another panel's object name.
    const char* names[] = {"PVelocity", "PPlayback", "PEvent", "PLyric", "PSound", "PTempo", "PSplit"};
    int n = 0;
    for (const auto& [panel, kind] : panels) {
        *panel = Named(new QWidget(PClient), names[n++]);
        // Must come before the lookups below, which find the event panel's buttons by object name.
        AddLaneButtons(*panel, kind, this);
        (*panel)->hide();
    }
    // The event panel's buttons.
    auto eventButton = [this](const char* name) {
        // Gives null if the panel has no direct child of that name and type. The setEnabled calls
        // below need the edit and delete buttons to be found.
        return PEvent->findChild<TECCharButton*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    };
    CBAddEvent = eventButton("CBAddEvent");
    CBEditEvent = eventButton("CBEditEvent");
    CBDeleteEvent = eventButton("CBDeleteEvent");
    CBAllEvents = eventButton("CBAllEvents");
    CBScoreEvents = eventButton("CBScoreEvents");
    CBInvisibleEvents = eventButton("CBInvisibleEvents");
    CBEditEvent->setEnabled(false);
    CBDeleteEvent->setEnabled(false);
    CBUnttachEditor = MakeLaneButton(PEdit, "CBUnttachEditor", "Window");
    CBCloseEdit = MakeLaneButton(PEdit, "CBCloseEdit", "Close editor");
    // The buttons are stacked: the second starts 16 pixels down in a panel of 16 by 32.
    CBCloseEdit->move(0, 16);
    PEdit->resize(16, 32);
    CBUnttachEditor->OnClick = [this](TECCharButton&) { Guarded([this] { CBUnttachEditorClick(); }); };
    CBCloseEdit->OnClick = [this](TECCharButton&) { Guarded([this] { CBCloseEditClick(); }); };
    TClick = new QTimer(this);
    TClick->setObjectName(QStringLiteral("TClick"));
    TClick->setInterval(RepeatInterval);
    QObject::connect(TClick, &QTimer::timeout, this, [this] { TClickTimer(); });
}

void TFFileEditor::DestroyLanes() {
    // Left set, not reset as in DockLane: LaneClosed returns at once from now on, so the teardown
    // does not overwrite the saved lane choice.
    ClosingLanes = true;
    // Stops the timer first, so that no repeated click reaches a lane on its way out.
    RepeatButtonUp();
    FFocusedLane = nullptr;
    // Looked up before the list is cleared, because DockedLane searches OpenLanes.
    QWidget* docked = PClient ? DockedLane() : nullptr;
    OpenLanes.clear();
    if (!PClient) return;
    // Nothing reports back to the form from here on.
    for (QWidget* child : PClient->findChildren<QWidget*>())
        if (auto* lane = dynamic_cast<TQVLane*>(child)) {
            // The search above is recursive, so it also reaches lanes that sit inside host
            // windows.
            lane->OnSetFocus = nullptr;
            lane->OnZoomChanged = nullptr;
            lane->OnDestroy = nullptr;
        }
    for (TQVLaneHostForm* host : LaneHosts()) {
        // LaneHosts returns its list by value, so deleting hosts does not disturb the loop. The
        // back pointer is cleared before the host goes, while the form is being taken down.
        host->Editor = nullptr;
        delete host;
    }
    delete docked;
}

QWidget* TFFileEditor::LanePanel(TQVLaneKind kind) const {
    switch (kind) {
    case TQVLaneKind::lkVelocity: return PVelocity;
    case TQVLaneKind::lkPlayback: return PPlayback;
    case TQVLaneKind::lkEvents: return PEvent;
    case TQVLaneKind::lkLyrics: return PLyric;
    case TQVLaneKind::lkSounds: return PSound;
    case TQVLaneKind::lkTempo: return PTempo;
    case TQVLaneKind::lkSplit: return PSplit;
    default: return nullptr;
    }
}

// A lane counts as docked by its parent, not by a flag. CreateLane parents each new lane to
// PEditor, so one that is listed in OpenLanes counts even before it is first shown.
QWidget* TFFileEditor::DockedLane() const {
    for (QObject* open : OpenLanes)
        if (auto* lane = qobject_cast<QWidget*>(open); lane && lane->parentWidget() == PEditor) return lane;
    return nullptr;
}

// Null means that no host window holds the lane; the callers rely on this to decide whether there
// is a window to close, reuse or delete.
QWidget* TFFileEditor::LaneHost(const QObject* lane) const {
    if (!PClient || !lane) return nullptr;
    for (TQVLaneHostForm* host : LaneHosts())
        if (host->Lane() == lane) return host;
    return nullptr;
}

// FloatLane creates hosts with PClient as parent, hence the shallow search. The list is empty
// while there is no PClient.
std::vector<TQVLaneHostForm*> TFFileEditor::LaneHosts() const {
    std::vector<TQVLaneHostForm*> hosts;
    if (PClient)
        for (QWidget* child : PClient->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* host = dynamic_cast<TQVLaneHostForm*>(child)) hosts.push_back(host);
    return hosts;
}

// --- layout ------------------------------------------------------------------------------------------

void TFFileEditor::ArrangeEditor() {
    const int width = PEditor->width();
    const int height = PEditor->height();
    QWidget* lane = SEditor ? DockedLane() : nullptr;
    // Also taken before CreateLaneControls has made the splitter: the window then fills the whole
    // area.
    if (!lane) {
        QVWindow->setGeometry(0, 0, width, height);
        return;
    }
    const int splitter = SEditor->height();
    // The window's minimum wins over the wanted lane height. With an area 600 high and 700 wanted,
    // the lane gets 600 - 4 - 40 = 556 and the window 40. In an area only 30 high the inner max
    // keeps the upper bound at 0, so the lane gets 0 and the window 26.
    const int laneHeight = std::clamp(FDockedHeight, 0, std::max(0, height - splitter - MinWindowHeight));
    const int windowHeight = std::max(0, height - laneHeight - splitter);
    QVWindow->setGeometry(0, 0, width, windowHeight);
    SEditor->setGeometry(0, windowHeight, width, splitter);
    lane->setGeometry(0, windowHeight + splitter, width, laneHeight);
}

void TFFileEditor::ArrangeLanePanels() {
    // CreateLaneControls makes the panels together, so one pointer stands for all of them.
    if (PVelocity) {
        const int left = PBottomHide->x() + PBottomHide->width() + 4;
        // These panels share one spot; DockLane and HideLaneControls decide which of them shows.
        for (QWidget* panel : {PVelocity, PPlayback, PEvent, PLyric, PSound, PTempo}) {
            panel->move(left, PBottomHide->y());
            panel->raise();
        }
        // The offset passed to the split view below counts from PEditor's left edge, so PEditor's
        // x is taken off. With PSplit at 300 and 80 wide, and PEditor at 20, it is 300 + 80 + 4 -
        // 20 = 364.
        PSplit->move(left + 200, PBottomHide->y());
        PSplit->raise();
        // A docked split view's status bar starts right of its buttons.
        if (auto* split = dynamic_cast<TQVSplitWindow*>(DockedLane()))
            split->SetButtonsOffset(PSplit->x() + PSplit->width() + 4 - PEditor->x());
    }
    // Right-aligned with the window, over the lane's top right corner.
    const int splitter = SEditor && !SEditor->isHidden() ? SEditor->height() : 0;
    // Reads the window's present geometry, so ArrangeEditor has to run first. The splitter's
    // height was tested with isHidden because isVisible is also false while the form itself is not
    // shown.
    PEdit->move(PEditor->x() + QVWindow->x() + QVWindow->width() - PEdit->width(),
                PEditor->y() + QVWindow->y() + QVWindow->height() + splitter);
    if (CBUnttachEditor) {
        CBUnttachEditor->raise();
        CBCloseEdit->raise();
    }
}

// Leaves the splitter alone; the callers hide it themselves where needed.
void TFFileEditor::HideLaneControls(TQVLaneKind kind) {
    if (QWidget* panel = LanePanel(kind)) panel->hide();
    PEdit->hide();
}

void TFFileEditor::SetLaneTop(QWidget* lane, int top) {
    if (auto* split = dynamic_cast<TQVSplitWindow*>(lane))
        split->SetVertOffset(top);
    else if (auto* each = dynamic_cast<TQVLane*>(lane))
        each->SetScrollTop(top);
}

// --- making, docking, floating ---------------------------------------------------------------------

QWidget* TFFileEditor::CreateLane(TQVLaneKind kind) {
    // The result is neither listed nor loaded yet; ToggleLane does both. The split view gets
    // copies of the main window's handlers as they are now, so a handler assigned to the main
    // window later does not reach it.
    if (kind == TQVLaneKind::lkSplit) {
        auto* split = Named(new TQVSplitWindow(PEditor), "QVSplitWindow");
        // The same handlers as the main window's.
        split->OnActiveChanged = QVWindow->OnActiveChanged;
        split->OnChoosePage = QVWindow->OnChoosePage;
        split->OnItemClick = QVWindow->OnItemClick;
        split->OnMouseUp = QVWindow->OnMouseUp;
        split->OnPasteChanged = QVWindow->OnPasteChanged;
        split->OnScoreClick = QVWindow->OnScoreClick;
        split->OnSelectedChanged = QVWindow->OnSelectedChanged;
        split->OnZoomChanged = QVWindow->OnZoomChanged;
        // Its sounds (the voice's program before a preview note) and a stop
        // of its own go to the document's playback, as the main window's.
        split->OnPlayShort = QVWindow->OnPlayShort;
        split->OnStopPlay = QVWindow->OnStopPlay;
        // Written out instead of copied, because the double click flag must come from the split
        // view and not from the main window.
        split->OnMouseDown = [this, split](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
            const bool doubleClick = split->FDoubleClick;
            Guarded([&] { QVWindowMouseDown(button, shift, doubleClick, x, y); });
        };
        split->SetCursorColor(QVWindow->CursorColor);
        split->SetButtonsOffset(QVWindow->ButtonsOffset);
        split->SetDataStyle(QVWindow->DataStyle);
        return split;
    }
    TQVLane* lane = nullptr;
    switch (kind) {
    case TQVLaneKind::lkVelocity:
        lane = Named(new TQVVelocityEditor(PEditor), "QVVelocityEditor");
        break;
    case TQVLaneKind::lkPlayback: {
        auto* roll = Named(new TQVPlaybackEditor(PEditor), "QVPlaybackEditor");
        roll->OnPlaybackNote = [this](TQVPlaybackEditor*, int measure, int tick, int key) {
            Guarded([&] {
                if (OnPlaybackNote) OnPlaybackNote(measure, tick, key);
            });
        };
        // Later changes of the names reach an open lane through SetNoteNames.
        roll->SetNoteNames(QVScore->NoteNames);
        roll->SetInsertDuration(PlaybackLaneDuration());
        lane = roll;
        break;
    }
    case TQVLaneKind::lkEvents:
        lane = Named(new TQVEventEditor(PEditor), "QVEventEditor");
        break;
    case TQVLaneKind::lkLyrics: lane = CreateLyricLane(); break;
    case TQVLaneKind::lkSounds: lane = Named(new TQVSoundEditor(PEditor), "QVSoundEditor"); break;
    // Any kind without a case ends here as a tempo lane, so callers must rule out unbuilt kinds
    // first, as ToggleLane does.
    default:
        lane = Named(new TQVTempoEditor(PEditor), "QVTempoEditor");
        break;
    }
    const bool styleBar = kind != TQVLaneKind::lkTempo;
    lane->OnSetFocus = [this, styleBar](TQVLane* sender) {
        Guarded([&] {
            // Read before FFocusedLane is overwritten, since ApplyInsertLevel runs both on
            // entering a lyric lane and on leaving one for another lane.
            const bool lyricBefore = dynamic_cast<TQVLyricEditor*>(FFocusedLane.data()) != nullptr;
            FFocusedLane = sender;
            // The lyric lane writes new lyrics at the design palette's
            // level, which the windows' rulers then show.
            auto* lyric = dynamic_cast<TQVLyricEditor*>(sender);
            if (lyric)
                if (TQVPaletteAccess* palettes = FHost.Palettes()) lyric->Defaults.InsertLevel = palettes->InsertLevel();
            if (lyric || lyricBefore) FHost.ApplyInsertLevel();
            FHost.UpdateActions();
            if (styleBar) ShowSelectionStyle(true);
        });
    };
    lane->OnDestroy = [this](TQVLane* sender) {
        Guarded([&] {
            if (FFocusedLane == sender) FFocusedLane = nullptr;
            FHost.UpdateActions();
        });
    };
    lane->OnZoomChanged = [this](TQVLane*) { Guarded([this] { FHost.UpdateActions(); }); };
    return lane;
}

void TFFileEditor::DockLane(QWidget* lane) {
    const TQVLaneKind kind = LaneKindOf(lane);
    if (QWidget* host = LaneHost(lane)) {
        // Closing the host must not count as closing the lane: with the flag set, LaneClosed
        // leaves OpenLanes and the saved choice as they are. The handler below resets the flag on
        // an exception too, or later closings would be ignored.
        ClosingLanes = true;
        try {
            host->close();
        } catch (...) {
            ClosingLanes = false;
            throw;
        }
        ClosingLanes = false;
        lane->removeEventFilter(host);
    }
    lane->setParent(PEditor);
    // Set directly, not through SetDockedHeight, which would lay out the form before the lane and
    // splitter are shown. ArrangePanels at the end does it once.
    FDockedHeight = DockedLaneHeight(kind);
    SetLaneTop(lane, DockedLaneTop);
    if (auto* split = dynamic_cast<TQVSplitWindow*>(lane)) {
        split->Color = QVWindow->Color;
        if (TQVProgramSettings* settings = FHost.ProgramSettings())
            split->FCursorBlink = settings->Values().CursorBlink;
    }
    // Qt hides a widget when its parent changes, so the lane has to be shown again.
    lane->show();
    SEditor->move(0, 0);
    SEditor->show();
    if (QWidget* panel = LanePanel(kind)) panel->show();
    PEdit->show();
    PEdit->raise();
    if (auto* split = dynamic_cast<TQVSplitWindow*>(lane); split && split->Score() != QVScore.get())
        split->SetScore(QVScore.get());
    ArrangePanels();
}

void TFFileEditor::FloatLane(QWidget* lane) {
    const TQVLaneKind kind = LaneKindOf(lane);
    // Read before the lane changes its parent. A lane fresh from CreateLane also has PEditor as
    // parent but was not shown yet, so the visibility test tells it from one that really took up
    // room.
    const bool wasDocked = lane->parentWidget() == PEditor && lane->isVisibleTo(PEditor);
    SetLaneTop(lane, 0);
    auto* host = static_cast<TQVLaneHostForm*>(LaneHost(lane));
    // A lane that already floats keeps its window. The cast above holds because LaneHost returns
    // nothing but host forms or null.
    if (!host) host = CreateLaneHost(kind, this, FHost.SettingsStore(), PClient);
    host->Editor = this;
    host->SetLane(lane);
    host->show();
    HideLaneControls(kind);
    SEditor->hide();
    if (auto* split = dynamic_cast<TQVSplitWindow*>(lane); split && split->Score() != QVScore.get())
        split->SetScore(QVScore.get());
    // A lane that was not docked took no room from the score window, so no new layout is needed.
    if (wasDocked) ArrangePanels();
}

} // namespace qv
