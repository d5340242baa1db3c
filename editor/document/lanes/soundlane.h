// The sound lane: the audio clips placed in the active piece as yellow bars
// on a time line, one bar per sound item from its position for as long as
// its clip plays, stacked on levels where they overlap, over a tick ruler.
// Sounds are chosen, marked (Ctrl), dragged in time, deleted and given
// another clip; the cursor keys move the lane cursor and the score window's
// with it. One lane unit is 4 ticks horizontally and a pixel vertically at
// zoom 100.
#pragma once

#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/rowlane.h"

#include <cstdint>
#include <vector>

namespace qv {

struct TQVColumnLayout;
class TQVSound;
class TQVStream;
class TECImageTrack;

// A bar of the sound lane: a sound item from its position; rows stand in
// the order of the column's items.
using TQVSoundRow = TQVLaneRow<TQVSound>;

class TQVSoundEditor : public TQVRowLane<TQVSoundRow> {
public:
    static constexpr int TicksPerUnit = 4;
    static constexpr int BarHeight = 8;

    explicit TQVSoundEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkSounds; }

    // OnSelectChanged fires when the chosen row or a mark changes and after
    // a rebuild that dropped the chosen row; OnInsertClick, OnEnterClick and
    // OnDeleteClick by Insert, Enter and Delete; OnMouseUp at the end of
    // every mouse release (double: the press was a double click).
    std::function<void(TQVSoundEditor* sender, bool doubleClick)> OnMouseUp;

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

    TRowRef RowOfItem(const TQVItem* item) const;
    // A bar's length in ticks for a clip of whole seconds starting at a
    // position of a column, along the tempos of the play order.
    int ClipTicks(int column, int tick, int seconds) const;

protected:
    void Recalculate() override;
    void PaintLane(QPainter& painter, const QRect& clip) override;
    int PanelPixels() const override { return 0; }
    void ScrollToActive() override;
    void AddColumnRows(TColumn& column, TQVPiece& piece) override;
    void PressMouse(QMouseEvent* event, bool doubleClick) override;
    void UpdateDragFeedback() override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool FDoubleClick = false;

    // The lane cursor to a column and tick (kept within the column);
    // nothing for a column that does not exist or the place it is at.
    void GoTo(int column, int tick);
    void MoveCurrentSound(int ticks);
    TRowRef EditedRow() const;
};

// The floating window of the sound lane, "Sound editor": its own sound
// buttons, the sound list's split button and the volume track (PSound).
class TFSound : public TQVLaneHostForm {
public:
    TFSound(TFFileEditor* editor, TQVSettingsStore* store, QWidget* owner);
    TFFileEditor::TSoundControls Controls;
};

} // namespace qv
