// The wheel over the score window steps the notes palette's value; the zoom
// commands go to the focused lane or the window, the lanes' zoom buttons to
// the first lane of their kind.
#include "editor/document/fileeditor.h"

#include "editor/document/palette.h"
#include "scorewindow/window.h"

#include <array>

namespace qv {

namespace {

// The zoom of a document without a window to ask.
constexpr int NoWindowZoom = 100;
// The lanes' zoom steps and range.
constexpr int LaneZoomStep = 25;
constexpr int LaneZoomMin = 25;
constexpr int LaneZoomMax = 900;

// The values the wheel walks, longest first; each cycle wraps at its ends.
using TValueCycle = std::array<const char*, 8>;
constexpr TValueCycle NoteCycle = {"CBNote",   "CBNote2",  "CBNote4",  "CBNote8",
                                   "CBNote16", "CBNote32", "CBNote64", "CBNote128"};
constexpr TValueCycle RestCycle = {"CBPause",   "CBPause2",  "CBPause4",  "CBPause8",
                                   "CBPause16", "CBPause32", "CBPause64", "CBPause128"};

// Presses the value next to the one down (shorter towards the user, longer
// away); false when no value of the cycle is down.
bool StepValue(TQVPaletteAccess& palette, const TValueCycle& cycle, bool shorter) {
    const int count = static_cast<int>(cycle.size());
    for (int i = 0; i < count; ++i) {
        if (!palette.Down(cycle[i])) continue;
        palette.Click(cycle[(i + (shorter ? 1 : count - 1)) % count]);
        return true;
    }
    return false;
}

// The lanes whose zoom the main form's zoom commands set when focused.
bool FollowsZoomCommands(TQVLaneKind kind) {
    switch (kind) {
    case TQVLaneKind::lkVelocity:
    case TQVLaneKind::lkPlayback:
    case TQVLaneKind::lkEvents:
    case TQVLaneKind::lkSounds:
    case TQVLaneKind::lkTempo:
        return true;
    default:
        return false;
    }
}

// A lane's kind is of a zoom button's kind (1 velocity, 2 piano roll, 3
// events or sounds, 4 tempo, 5 the split window).
bool OfZoomKind(TQVLaneKind kind, int laneKind) {
    switch (laneKind) {
    case 1:
        return kind == TQVLaneKind::lkVelocity;
    case 2:
        return kind == TQVLaneKind::lkPlayback;
    case 3:
        return kind == TQVLaneKind::lkEvents || kind == TQVLaneKind::lkSounds;
    case 4:
        return kind == TQVLaneKind::lkTempo;
    case 5:
        return kind == TQVLaneKind::lkSplit;
    default:
        return false;
    }
}

} // namespace

bool TFFileEditor::QVWindowMouseWheel(Qt::KeyboardModifiers shift, int delta, int, int) {
    bool handled = false;
    // With Ctrl, Alt or Shift held the wheel is the window's (zoom, fret,
    // line): a value stepped then would be given to the selected notes.
    if (shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) return false;
    Guarded([&] {
        TQVPaletteAccess* palette = FHost.GetActiveTool();
        if (!palette || palette->Kind() != TQVPaletteKind::pkNotes) return;
        const bool shorter = delta < 0;
        // The note values first; the rest values only without one down.
        handled = StepValue(*palette, NoteCycle, shorter) || StepValue(*palette, RestCycle, shorter);
    });
    return handled;
}

int TFFileEditor::GetZoom() {
    auto* lane = dynamic_cast<TZoomableLane*>(FFocusedLane.data());
    if (lane && FollowsZoomCommands(lane->LaneKind())) return lane->LaneZoom();
    TQVWindow* window = GetActiveWindow();
    return window ? window->Zoom() : NoWindowZoom;
}

void TFFileEditor::SetZoom(int value) {
    auto* lane = dynamic_cast<TZoomableLane*>(FFocusedLane.data());
    if (lane && FollowsZoomCommands(lane->LaneKind())) {
        lane->SetLaneZoom(value);
        return;
    }
    if (TQVWindow* window = GetActiveWindow()) window->SetZoom(value);
}

TFFileEditor::TZoomableLane* TFFileEditor::ZoomLane(int laneKind) const {
    for (QObject* open : OpenLanes) {
        auto* lane = dynamic_cast<TZoomableLane*>(open);
        if (lane && OfZoomKind(lane->LaneKind(), laneKind)) return lane;
    }
    return nullptr;
}

void TFFileEditor::ZoomIn(int laneKind) {
    TZoomableLane* lane = ZoomLane(laneKind);
    if (lane && lane->LaneZoom() < LaneZoomMax) lane->SetLaneZoom(lane->LaneZoom() + LaneZoomStep);
}

void TFFileEditor::ZoomOut(int laneKind) {
    TZoomableLane* lane = ZoomLane(laneKind);
    if (lane && lane->LaneZoom() > LaneZoomMin) lane->SetLaneZoom(lane->LaneZoom() - LaneZoomStep);
}

} // namespace qv
