// The piano-roll lane: one row per semitone of the piano's 88 keys with a
// keyboard at the left, time (one lane unit a tick) to the right, and for
// every note of the cursor's voice a bar of its written span (top third)
// and its played span (play offset and play length), plus a bar for every
// sounding effect of a note. The played span is moved and stretched, notes
// and effects are transposed, effects added and deleted; while a note value
// of the Notes palette is down (SetInsertDuration) a click asks the host to
// insert a note there (OnPlaybackNote).
#pragma once

#include "editor/document/lanes/notelane.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQVEffect;
class TQVMeasure;
class TQVNote;
struct TQVCalcItem;

// A measure of the piano roll: its beats for the beat lines.
struct TQVRollMeasure : TQVLaneMeasure {
    int Beats = 0;
};
// A note or effect of the piano roll: the whole bar (hit tests, the active
// frame), the written span over the top third of the row (for effects and
// grace notes only its Left: the measure's origin) and the played span.
struct TQVRollEntry : TQVLaneEntry {
    TQVLaneRect SpanRect;
    TQVLaneRect WrittenRect;
    TQVLaneRect PlayedRect;
};

class TQVPlaybackEditor : public TQVNoteLane<TQVRollEntry, TQVRollMeasure> {
public:
    static constexpr int LowestKey = 21;  // A0
    static constexpr int HighestKey = 108; // C8

    using TMeasureEntry = TQVRollMeasure;
    using TNoteEntry = TQVRollEntry;
    // Measure: the lane's measure index (the measure count right of the
    // last); Position: ticks from its start; Note: the MIDI key of the row.
    std::function<void(TQVPlaybackEditor* sender, int measure, int position, int note)> OnPlaybackNote;

    explicit TQVPlaybackEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkPlayback; }

    int NoteHeight() const { return FNoteHeight; }
    int PanelWidth() const { return FPanelWidth; }
    int RowHeight() const { return FNoteHeight * 2 / 3; }
    // The note letters of the keyboard (seven: C D E F G A H).
    void SetNoteNames(const std::string& names);
    const std::string& NoteNames() const { return FNoteNames; }
    // Ticks of the note a click inserts; 0 or less: no insertion.
    void SetInsertDuration(int ticks);
    int InsertDuration() const { return FInsertDuration; }

    void Clear() override;
    void AddMeasure(TQVMeasure* measure) override;
    void AddNote(TQVCalcItem* item) override;

    // Commands on the selected entries (the active one included).
    void Lengthen();
    void Shorten();
    void ShiftRight();
    void ShiftLeft();
    void MovePitch(int semitones);
    void AddEffect();
    void DeleteActive();

    void SetActiveIndex(int index) override;
    // The bottom of key k's row in lane units.
    int RowBottom(int key) const { return FContentHeight - (key - LowestKey) * RowHeight(); }

protected:
    void Recalculate() override;
    void PaintLane(QPainter& painter, const QRect& clip) override;
    int PanelPixels() const override { return 2 * Scaled(FPanelWidth); }
    void ScrollToActive() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class TDrag { None, Start, End, Pitch };

    int FNoteHeight = 12;
    int FPanelWidth = 16;
    std::string FNoteNames = "CDEFGAH";
    int FInsertDuration = 0;
    TDrag FDragMode = TDrag::None;
    QPoint FDragStart;
    QPoint FDragAt;

    int EntryKey(const TNoteEntry& e) const;
    void ApplyPlayTiming(TNoteEntry& e) const;
    int HitTest(QPoint p) const;
    void InvalidateEntry(int index) override;
    // Runs an edit of the selected entries in one undo step of a kind,
    // relays out from the cursor's page and fills the lane again; the
    // active entry stays.
    template <class Edit> void EditSelection(uint8_t undoKind, Edit&& edit);
    void Refill();
    void ChangeEffectPitch(TQVEffect& effect, int semitones);
    void DeleteEffect(int index);
    void PaintKeyboard(QPainter& p);
    void PaintEntries(QPainter& p, const QRect& clip);
    // The measure (the measure count past the last) and the position a
    // click at a point inserts at: on the grid of the insert duration.
    std::pair<int, int> InsertPlace(QPoint at) const;
    void ShowGhost(QPoint at);
    void InsertClick(QPoint at);
    void UpdateDragFeedback();
    void CommitDrag(QPoint at);
};

} // namespace qv
