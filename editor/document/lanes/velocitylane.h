// The velocity lane: one bar per note of the cursor's voice in the active
// part, measure after measure, and one per sounding effect of such a note;
// the bar's height is the computed velocity, a second rectangle shows the
// own velocity. Mouse, keys and the lane's buttons set the own velocities,
// each change one undo step.
//
// The host fills it in one batch (Fill, or BeginUpdate, Clear, AddMeasure
// and AddNote, EndUpdate, SyncSelection) after every layout, and calls
// SyncToCursor and SyncSelection when the score window's cursor or
// selection changes.
#pragma once

#include "editor/document/lanes/notelane.h"

#include <vector>

namespace qv {

class TQVEffect;
class TQVMeasure;
class TQVScore;
struct TQVCalcItem;

// A note or effect of the velocity lane: its bar (the computed velocity)
// and the top of its effective velocity, in lane units.
struct TQVVelocityEntry : TQVLaneEntry {
    TQVLaneRect Bar;
    int VelocityTop = 0;
};

class TQVVelocityEditor : public TQVNoteLane<TQVVelocityEntry, TQVLaneMeasure> {
public:
    // Vertical lane units: the content height and the baseline.
    static constexpr int LaneHeight = 143;
    static constexpr int Baseline = 133;

    using TMeasureEntry = TQVLaneMeasure;
    using TNoteEntry = TQVVelocityEntry;

    explicit TQVVelocityEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkVelocity; }

    int NoteWidth() const { return FNoteWidth; }
    void SetNoteWidth(int value);
    int PanelWidth() const { return FPanelWidth; }
    void SetPanelWidth(int value);

    void Clear() override;
    void AddMeasure(TQVMeasure* measure) override;
    void AddNote(TQVCalcItem* item) override;

    // The velocity commands on the selected entries; one undo step each.
    void IncVelocity();
    void DecVelocity();
    void AlignVelocity();

    void SetActiveIndex(int index) override;
    // Computed, own and effective velocity of an entry.
    static int ComputedVelocity(const TNoteEntry& e);
    static int EffectiveVelocity(const TNoteEntry& e);

protected:
    void Recalculate() override;
    void PaintLane(QPainter& painter, const QRect& clip) override;
    int PanelPixels() const override { return Scaled(FPanelWidth); }
    void ScrollToActive() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int FNoteWidth = 5;
    int FPanelWidth = 24;
    int FDragStartY = 0;
    int FDragY = 0;
    // Set while the mouse acts on an entry: the entry is where the user
    // sees it, so the lane keeps its scroll position (a change would
    // otherwise scroll the raised bar's top out of sight).
    bool FMouseHoldsScroll = false;

    // Tick used by AlignVelocity: an effect's own start.
    static int AlignPosition(const TNoteEntry& e);
    int HitTest(QPoint p) const;
    QRect ColumnRect(int index) const;
    QRect VelocityRect(int index) const;
    void InvalidateEntry(int index) override;
    // One undo step over a list of (entry, new own velocity); nothing on a
    // protected score or when nothing changes.
    void WriteVelocities(const std::vector<std::pair<int, int>>& changes);
    void FollowKey(int index);
    void UpdateFeedback();
};

} // namespace qv
