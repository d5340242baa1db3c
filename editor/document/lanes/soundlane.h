// The sound lane: the audio clips placed in the active piece as yellow bars
// on a time line, one bar per sound item from its position for as long as
// its clip plays, stacked on levels where they overlap, over a tick ruler.
// Sounds are chosen, marked (Ctrl), dragged in time, deleted and given
// another clip; the cursor keys move the lane cursor and the score window's
// with it. One lane unit is 4 ticks horizontally and a pixel vertically at
// zoom 100.
#pragma once

#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/lane.h"

#include <cstdint>
#include <vector>

namespace qv {

struct TQVColumnLayout;
class TQVSound;
class TQVStream;
class TECImageTrack;

class TQVSoundEditor : public TQVLane {
public:
    static constexpr int TicksPerUnit = 4;
    static constexpr int BarHeight = 8;
    static constexpr int LevelCount = 128;

    struct TRow {
        TQVSound* Item = nullptr;
        int Tick = 0;
        bool Marked = false;
        int Level = 0;
        TQVLaneRect Rect;
    };
    struct TColumn {
        TQVColumnLayout* Layout = nullptr;
        int Index = 0;
        int Length = 0; // ticks
        TQVLaneRect Rect;
        std::vector<TRow> Rows; // in the order of the column's items
    };
    // A row by place; Column -1 is none.
    struct TRowRef {
        int Column = -1;
        int Row = -1;
        bool operator==(const TRowRef&) const = default;
        bool Valid() const { return Column >= 0; }
    };

    explicit TQVSoundEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkSounds; }

    // Fired when the chosen row or a mark changes and after a rebuild that
    // dropped the chosen row; by Insert, Enter and Delete; at the end of
    // every mouse release (double: the press was a double click).
    TLaneEvent OnSelectChanged;
    TLaneEvent OnInsertClick;
    TLaneEvent OnEnterClick;
    TLaneEvent OnDeleteClick;
    std::function<void(TQVSoundEditor* sender, bool doubleClick)> OnMouseUp;

    // Shows a score (nil: nothing), rebuilt and scrolled to the cursor.
    void SetScore(TQVScore* score);
    // Builds the rows again from the active piece; every mark is cleared,
    // the chosen row is the one at the lane cursor.
    void Rebuild();
    // The host's refill after a layout.
    void Fill(TQVScore* score) {
        SetScore(score);
        Rebuild();
    }
    // Follows the active window's cursor (nothing while the lane moves it).
    void SyncToCursor();
    void CursorVisibilityChanged(bool) {}

    // A row is chosen or marked.
    bool HasSelection() const;
    // The chosen row's sound (nil without one): the volume track shows it.
    TQVSound* CurrentSound() const;
    // Frees the marked sounds and the chosen one: one undo step, the
    // score's change, then a rebuild. Nothing without one.
    void DeleteSelectedSounds();
    // The last marked sound (else the chosen one) gets the clip kind and a
    // copy of the whole stream: one undo step, the score's change, a
    // rebuild. Without a sound only the rebuild.
    void SetSelectedClip(uint8_t kind, TQVStream& stream);
    // The chosen sound's volume (above 100 taken as 100): one undo step
    // and the score's change; nothing without a chosen sound or when the
    // volume is already that.
    void SetCurrentVolume(int percent);

    const std::vector<TColumn>& Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TRowRef CurrentRow() const { return FCurrent; }
    const TRow* Row(TRowRef ref) const;
    int CursorColumn() const { return FCursorColumn; }
    int CursorTick() const { return FCursorTick; }
    int HighestLevel() const { return FHighestLevel; }
    TRowRef RowAt(QPoint p) const;
    TRowRef RowOfItem(const TQVItem* item) const;
    // A bar's length in ticks for a clip of whole seconds starting at a
    // position of a column, along the tempos of the play order.
    int ClipTicks(int column, int tick, int seconds) const;

protected:
    void Recalculate() override;
    void PaintLane(QPainter& painter, const QRect& clip) override;
    int PanelPixels() const override { return 0; }
    void ScrollToActive() override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<TColumn> FColumns;
    TRowRef FCurrent;
    int FCursorColumn = 0;
    int FCursorTick = 0;
    int FHighestLevel = 0;
    int FDragStartX = 0;
    int FDragX = 0;
    bool FDoubleClick = false;

    void BuildRows();
    void SetCurrentRow(TRowRef ref);
    void SelectRowAtCursor();
    void ClearMarks();
    void MoveCursor(int column, int tick, bool selectRow = true);
    void SetCursorFromLaneX(int x);
    void ChooseRow(TRowRef ref);
    // The lane cursor to a column and tick (kept within the column);
    // nothing for a column that does not exist or the place it is at.
    void GoTo(int column, int tick);
    // The chosen row's neighbour in a direction, across columns.
    void StepRow(int direction);
    // Runs an event handler's work; what it throws is reported.
    void Guarded(const std::function<void()>& body);
    void PressMouse(QMouseEvent* event, bool doubleClick);
    void UpdateDragFeedback();
    void MoveCurrentSound(int ticks);
    TRowRef EditedRow() const;
    // Runs a step that moves the window or lays the score out with the
    // window's reports back ignored; a failure rebuilds the rows.
    void Synced(const std::function<void()>& body);
};

// The floating window of the sound lane, "Sound editor": its own sound
// buttons, the sound list's split button and the volume track (PSound).
class TFSound : public TQVLaneHostForm {
public:
    TFSound(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner);
    TFFileEditor::TSoundControls Controls;
};

} // namespace qv
