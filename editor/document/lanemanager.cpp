// The document's open lanes: which are open (most recently activated last),
// docked under the score one at a time or floating each in a window of its
// own, opened and closed by their toggles, loaded from the score and moved
// with the window's cursor.
#include "editor/document/fileeditor.h"

#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/document/lanes/pianorolllane.h"
#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/soundlane.h"
#include "editor/document/lanes/tempolane.h"
#include "editor/document/lanes/velocitylane.h"
#include "model/movement.h"
#include "model/part.h"
#include "scorewindow/window.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// The kinds a lane is built for; the others have toggles that do nothing.
bool IsBuiltKind(TQVLaneKind kind) {
    // Must stay in step with the cases of CreateLane and with the loading switch in ToggleLane.
    return kind == TQVLaneKind::lkVelocity || kind == TQVLaneKind::lkPlayback || kind == TQVLaneKind::lkTempo ||
           kind == TQVLaneKind::lkSplit || kind == TQVLaneKind::lkEvents || kind == TQVLaneKind::lkLyrics ||
           kind == TQVLaneKind::lkSounds;
}

} // namespace

// Works on null and on objects that are no lanes, giving lkNone for both. It asks the object
// itself, so callers that delete a lane read its kind beforehand.
TQVLaneKind TFFileEditor::LaneKindOf(const QObject* lane) {
    const auto* zoomable = dynamic_cast<const TZoomableLane*>(lane);
    return zoomable ? zoomable->LaneKind() : TQVLaneKind::lkNone;
}

// Searches from the front, so among several lanes of a kind the least recently activated one is
// found.
QObject* TFFileEditor::FirstLane(TQVLaneKind kind) const {
    for (QObject* lane : OpenLanes)
        if (LaneKindOf(lane) == kind) return lane;
    return nullptr;
}

template <class TLaneType> TLaneType* TFFileEditor::FirstLaneOf(TQVLaneKind kind) const {
    return dynamic_cast<TLaneType*>(FirstLane(kind));
}

// --- toggles ---------------------------------------------------------------------------------------

void TFFileEditor::ToggleLane(TQVLaneKind kind) {
    if (!IsBuiltKind(kind)) return;
    // A toggle on an open kind closes it. CloseLane does not lay out the form, hence the
    // ArrangePanels here. The saved choice becomes lkNone even if lanes of other kinds still
    // float.
    if (QObject* open = FirstLane(kind)) {
        CloseLane(open, true);
        WriteLaneChoice(TQVLaneKind::lkNone);
        ArrangePanels();
        return;
    }
    // Docked, the lane under the score makes room; a split view closes
    // whatever the mode.
    for (QObject* lane : std::vector<QObject*>(OpenLanes))
        if (AttachedEditors || LaneKindOf(lane) == TQVLaneKind::lkSplit) CloseLane(lane, true);
    QWidget* lane = CreateLane(kind);
    // Listed before it is docked, because the layout at the end of DockLane finds the lane through
    // OpenLanes. The loop above ran over a copy of the list, as CloseLane erases from it.
    OpenLanes.push_back(lane);
    if (AttachedEditors)
        DockLane(lane);
    else
        FloatLane(lane);
    // Loading.
    switch (kind) {
    case TQVLaneKind::lkVelocity: FillVelocityLanes(); break;
    case TQVLaneKind::lkPlayback: FillPlaybackLanes(); break;
    case TQVLaneKind::lkTempo: FillTempoLanes(); break;
    case TQVLaneKind::lkEvents: AttachEventLane(dynamic_cast<TQVEventEditor*>(lane)); break;
    case TQVLaneKind::lkLyrics: FillLyricLanes(); break;
    case TQVLaneKind::lkSounds: AttachSoundLane(dynamic_cast<TQVSoundEditor*>(lane)); break;
    // The split view needs no loading here; DockLane or FloatLane has already given it the score.
    default: break;
    }
    // Records what the lane was just loaded from, so that the next LanesActiveChanged does not
    // fill it again without need.
    RememberLaneSource();
    if (kind == TQVLaneKind::lkPlayback || kind == TQVLaneKind::lkSplit) FHost.RefreshActiveTool();
    if (kind != TQVLaneKind::lkSplit) FHost.UpdateHelperTopics();
    WriteLaneChoice(kind);
    FHost.UpdateActions();
}

// Takes the lane out of the list and deletes it together with its host window. An unlisted lane is
// ignored, so a second call does no harm. The layout is left to the caller.
void TFFileEditor::CloseLane(QObject* lane, bool writeHeight) {
    const auto found = std::find(OpenLanes.begin(), OpenLanes.end(), lane);
    if (found == OpenLanes.end()) return;
    const TQVLaneKind kind = LaneKindOf(lane);
    auto* widget = qobject_cast<QWidget*>(lane);
    // Kind and docking state are taken now, because DockedLane searches the list the lane is about
    // to leave and the lane itself is deleted below.
    const bool docked = widget && widget == DockedLane();
    if (writeHeight && widget)
        WriteInteger("FFileEditor", LaneHeightName(kind), docked ? FDockedHeight : widget->height());
    // From here on found is invalid and the lane is no longer seen as docked.
    OpenLanes.erase(found);
    if (FFocusedLane == widget) FFocusedLane = nullptr;
    QWidget* host = LaneHost(lane);
    // A lane that is a child of its host is deleted with it by Qt, so deleting it here as well
    // would free it twice. One that sits elsewhere, such as in PEditor, is deleted on its own; the
    // delete of a null host then does nothing.
    if (widget && widget->parentWidget() != host) delete widget;
    delete host;
    HideLaneControls(kind);
    if (docked) SEditor->hide();
    // The split view may have been the score's active window, so the role goes back to the main
    // window.
    if (kind == TQVLaneKind::lkSplit && QVScore) QVScore->SetActiveWindow(QVWindow);
}

void TFFileEditor::WriteLaneChoice(TQVLaneKind kind) { WriteInteger("FFileEditor", "Editor", static_cast<int>(kind)); }

void TFFileEditor::OpenRequestedLane() {
    // ToggleLane closes a lane that is already open, so this expects none of the requested kind
    // yet.
    if (RequestedLane != TQVLaneKind::lkNone) ToggleLane(RequestedLane);
}

// --- docking and floating --------------------------------------------------------------------------

void TFFileEditor::SetAttachedEditors(bool value) {
    if (value == AttachedEditors) return;
    AttachedEditors = value;
    bool docked = false;
    // Runs from the most recently activated lane down. Docking keeps the first one it meets: with
    // A, B, C in the list, C is docked and B and A are deleted. Going backwards also lets the
    // erase below leave the indexes still to come untouched.
    for (int i = static_cast<int>(OpenLanes.size()) - 1; i >= 0; --i) {
        auto* lane = qobject_cast<QWidget*>(OpenLanes[i]);
        if (!lane) continue;
        // Floating keeps all lanes open; none has to give way.
        if (!value) {
            FloatLane(lane);
            continue;
        }
        if (docked) {
            // Only the most recent lane stays.
            const TQVLaneKind kind = LaneKindOf(lane);
            OpenLanes.erase(OpenLanes.begin() + i);
            if (FFocusedLane == lane) FFocusedLane = nullptr;
            QWidget* host = LaneHost(lane);
            // The same rule of ownership as in CloseLane, but the height of the dropped lane is
            // not stored.
            if (lane->parentWidget() != host) delete lane;
            delete host;
            HideLaneControls(kind);
            continue;
        }
        DockLane(lane);
        docked = true;
    }
    WriteBool("FFileEditor", "AttachedEditors", value);
    ArrangePanels();
    FHost.UpdateActions();
}

// Moves the lane to the back of the list, which makes it the one that SetAttachedEditors keeps
// when lanes are docked.
void TFFileEditor::ActivateLane(QObject* lane) {
    const auto found = std::find(OpenLanes.begin(), OpenLanes.end(), lane);
    if (found == OpenLanes.end()) return;
    OpenLanes.erase(found);
    OpenLanes.push_back(lane);
}

void TFFileEditor::LaneClosed(QObject* lane) {
    // Set while DockLane closes a host whose lane lives on, and during DestroyLanes. Without this
    // test a docked lane would drop out of the list.
    if (ClosingLanes) return;
    const auto found = std::find(OpenLanes.begin(), OpenLanes.end(), lane);
    if (found != OpenLanes.end()) OpenLanes.erase(found);
    WriteLaneChoice(TQVLaneKind::lkNone);
    // Asks the lane for its kind, so the lane must still be alive when this is called.
    if (LaneKindOf(lane) == TQVLaneKind::lkSplit && QVScore) QVScore->SetActiveWindow(QVWindow);
    FHost.UpdateActions();
}

void TFFileEditor::CBCloseEditClick() {
    FFocusedLane = nullptr;
    // Docked, the list holds a single lane, since ToggleLane and SetAttachedEditors close the
    // others. Toggling its kind therefore closes it.
    if (!OpenLanes.empty()) ToggleLane(LaneKindOf(OpenLanes.front()));
}

void TFFileEditor::CBUnttachEditorClick() { SetAttachedEditors(false); }

void TFFileEditor::CloseFloatingLanes() {
    if (AttachedEditors) return;
    FFocusedLane = nullptr;
    while (!OpenLanes.empty()) {
        const size_t count = OpenLanes.size();
        ToggleLane(LaneKindOf(OpenLanes.front()));
        // A lane no toggle closes leaves the list as it is.
        if (OpenLanes.size() == count) OpenLanes.erase(OpenLanes.begin());
    }
}

// --- loading and following ---------------------------------------------------------------------------

void TFFileEditor::FillLanes(TQVLaneKind kind) {
    // Lyric lanes have no branch here; FillLyricLanes loads them. Event and sound lanes take no
    // score argument, because ToggleLane attached them when they were opened.
    for (QObject* open : OpenLanes) {
        if (LaneKindOf(open) != kind) continue;
        if (auto* velocity = dynamic_cast<TQVVelocityEditor*>(open))
            velocity->Fill(QVScore.get());
        else if (auto* roll = dynamic_cast<TQVPlaybackEditor*>(open))
            roll->Fill(QVScore.get());
        else if (auto* tempo = dynamic_cast<TQVTempoEditor*>(open))
            tempo->Fill(QVScore.get());
        else if (auto* events = dynamic_cast<TQVEventEditor*>(open))
            events->Rebuild();
        else if (auto* sounds = dynamic_cast<TQVSoundEditor*>(open))
            sounds->Rebuild();
    }
}

void TFFileEditor::FillVelocityLanes() { FillLanes(TQVLaneKind::lkVelocity); }
void TFFileEditor::FillPlaybackLanes() { FillLanes(TQVLaneKind::lkPlayback); }
void TFFileEditor::FillTempoLanes() { FillLanes(TQVLaneKind::lkTempo); }

void TFFileEditor::FillAllLanes() {
    if (OpenLanes.empty()) return;
    FillVelocityLanes();
    FillPlaybackLanes();
    FillLyricLanes();
    FillTempoLanes();
    FillLanes(TQVLaneKind::lkEvents);
    FillLanes(TQVLaneKind::lkSounds);
    // Comes after the fills, so the remembered piece, part and voice are those the lanes now show.
    RememberLaneSource();
}

void TFFileEditor::LanesFollowCursor() {
    // A split view has no branch and is left where it is.
    for (QObject* open : OpenLanes) {
        if (auto* velocity = dynamic_cast<TQVVelocityEditor*>(open))
            velocity->SyncToCursor();
        else if (auto* roll = dynamic_cast<TQVPlaybackEditor*>(open))
            roll->SyncToCursor();
        else if (auto* tempo = dynamic_cast<TQVTempoEditor*>(open))
            tempo->SyncToCursor();
        else if (auto* lyric = dynamic_cast<TQVLyricEditor*>(open))
            lyric->SyncToCursor();
        else if (auto* sounds = dynamic_cast<TQVSoundEditor*>(open))
            sounds->SyncToCursor();
        else if (auto* events = dynamic_cast<TQVEventEditor*>(open))
            events->SyncToCursor();
    }
}

void TFFileEditor::LanesSelectionChanged() {
    // Tempo, event and sound lanes are not touched when the selection changes.
    for (QObject* open : OpenLanes) {
        if (auto* velocity = dynamic_cast<TQVVelocityEditor*>(open))
            velocity->SyncSelection();
        else if (auto* roll = dynamic_cast<TQVPlaybackEditor*>(open))
            roll->SyncSelection();
        else if (auto* lyric = dynamic_cast<TQVLyricEditor*>(open))
            lyric->InvalidateSelection();
    }
}

void TFFileEditor::RememberLaneSource() {
    TQVWindow* window = GetActiveWindow();
    FLanesPiece = window ? window->GetCurrentPiece() : nullptr;
    FLanesPart = window ? window->GetCurrentPart() : nullptr;
    // Packs staff and voice into one number for comparing: staff 2, voice 3 gives 2 * 16 + 3 = 35.
    // This is unambiguous while voices stay below 16. Without a window the code is -1, which no
    // staff and voice counted from 0 can give.
    FLanesVoiceCode = window ? window->FCursorStaff * 16 + window->FCursorVoice : -1;
}

void TFFileEditor::LanesActiveChanged() {
    if (OpenLanes.empty()) return;
    TQVWindow* window = GetActiveWindow();
    if (!window) return;
    // The note lanes show the cursor's voice of its part, the tempo lane
    // its piece.
    if (window->GetCurrentPiece() != FLanesPiece || window->GetCurrentPart() != FLanesPart ||
        window->FCursorStaff * 16 + window->FCursorVoice != FLanesVoiceCode)
        FillAllLanes();
    // Runs after a refill too, so the lanes end up at the cursor in either case.
    LanesFollowCursor();
}

void TFFileEditor::SetNoteNames(const std::string& names) {
    QVScore->SetNoteNames(names);
    // A playback lane opened later takes the names from the score in CreateLane.
    if (auto* roll = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) roll->SetNoteNames(names);
}

// --- lane buttons ----------------------------------------------------------------------------------

void TFFileEditor::SBIncVelocityClick() {
    // Like the button handlers below, acts on the first open lane of its kind and does nothing if
    // there is none.
    if (auto* lane = FirstLaneOf<TQVVelocityEditor>(TQVLaneKind::lkVelocity)) lane->IncVelocity();
}
void TFFileEditor::SBDecVelocityClick() {
    if (auto* lane = FirstLaneOf<TQVVelocityEditor>(TQVLaneKind::lkVelocity)) lane->DecVelocity();
}
void TFFileEditor::SBAlignVelocityClick() {
    if (auto* lane = FirstLaneOf<TQVVelocityEditor>(TQVLaneKind::lkVelocity)) lane->AlignVelocity();
}
void TFFileEditor::SBIncTempoClick() {
    if (auto* lane = FirstLaneOf<TQVTempoEditor>(TQVLaneKind::lkTempo)) lane->IncTempo();
}
void TFFileEditor::SBDecTempoClick() {
    if (auto* lane = FirstLaneOf<TQVTempoEditor>(TQVLaneKind::lkTempo)) lane->DecTempo();
}
void TFFileEditor::SBIncSizeClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->Lengthen();
}
void TFFileEditor::SBDecSizeClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->Shorten();
}
void TFFileEditor::SBShiftRightClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->ShiftRight();
}
void TFFileEditor::SBShiftLeftClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->ShiftLeft();
}
void TFFileEditor::CBShiftUpClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->MovePitch(1);
}
void TFFileEditor::CBShiftDownClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->MovePitch(-1);
}
void TFFileEditor::CBAddEffectClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->AddEffect();
}
void TFFileEditor::CBDeleteEffectClick() {
    if (auto* lane = FirstLaneOf<TQVPlaybackEditor>(TQVLaneKind::lkPlayback)) lane->DeleteActive();
}

// --- auto-repeat -------------------------------------------------------------------------------------

void TFFileEditor::RepeatButtonDown(TLaneClick click) {
    // Stores the handler without calling it: the repeat starts on the timer's second tick.
    // Starting a running QTimer restarts it, so a new press gets the full delay.
    FRepeatClick = click;
    FRepeatArmed = false;
    if (TClick) TClick->start();
}

void TFFileEditor::RepeatButtonUp() {
    FRepeatClick = nullptr;
    // The timer may not exist yet, as DestroyLanes also comes through here on a form without lane
    // controls.
    if (TClick) TClick->stop();
    FRepeatArmed = false;
}

void TFFileEditor::TClickTimer() {
    // Guards against a tick that arrives with no button held.
    if (!FRepeatClick) return;
    // Unarmed, the tick after a press passes without a click and just sets the flag below. A short
    // press therefore yields no repeats.
    if (FRepeatArmed) Guarded([this] { (this->*FRepeatClick)(); });
    FRepeatArmed = true;
}

} // namespace qv
