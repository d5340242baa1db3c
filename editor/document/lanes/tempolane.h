// The tempo lane: the tempo curve of the active piece over its measures, a
// step line from the piece's basic tempo changing at every metronome mark
// and every text or user symbol that carries a tempo change, each reached
// over its ramp, with a scale at the left and a line at the score cursor.
// A level is dragged up or down (or stepped by one with IncTempo /
// DecTempo): the basic tempo, a metronome mark, or the tempo change a text
// or user symbol carries in its action record (made when it has none) is
// set, within 1..512. The end of a text's or symbol's ramp is dragged
// sideways (metronome marks and the basic tempo have no ramp). Each change
// is one undo step.
#pragma once

#include "editor/document/lanes/lane.h"

#include <vector>

namespace qv {

struct TQVColumnLayout;
struct TQVPositionEntry;

class TQVTempoEditor : public TQVLane {
public:
    static constexpr int LaneHeight = 250;
    static constexpr int MinTempo = 1;
    static constexpr int MaxTempo = 512;

    struct TMeasureEntry {
        TQVColumnLayout* Layout = nullptr;
        TQVLaneRect Rect;
    };
    struct TTempoEntry {
        TQVPositionEntry* Source = nullptr; // nil: the piece's basic tempo
        int Tick = 0;
        int MeasureIndex = 0;
        int Tempo = 0;
        // The ticks over which the change is reached (a text's or user
        // symbol's record; 0 for the others).
        int RampTicks = 0;
        bool Selected = false;
        TQVLaneRect Rect;
    };

    explicit TQVTempoEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkTempo; }
    int PanelWidth() const { return FPanelWidth; }

    // Refills the lane from the active window's piece in one batch.
    void Fill(TQVScore* score);
    void Clear();
    void AddMeasure(TQVColumnLayout* layout);
    // A slot of a tempo change, or nil for the basic tempo (first, right
    // after Clear).
    void AddTempoItem(TQVPositionEntry* slot, int tempo);
    void SyncToCursor();
    void SyncSelection();
    void IncTempo();
    void DecTempo();

    const std::vector<TTempoEntry>& Entries() const { return FEntries; }
    const std::vector<TMeasureEntry>& Measures() const { return FMeasures; }
    void SetActiveIndex(int index);
    int CursorMeasure() const { return FCursorMeasure; }
    int CursorTick() const { return FCursorTick; }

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
    int FPanelWidth = 24;
    std::vector<TMeasureEntry> FMeasures;
    std::vector<TTempoEntry> FEntries;
    int FCursorMeasure = -1;
    int FCursorTick = 0;
    bool FLevelDrag = false;
    bool FRampDrag = false;
    QPoint FDragStart;
    QPoint FDragAt;

    int HitTest(QPoint p) const;
    // The entry's tempo changed by d, kept within 1..512: the basic tempo, a
    // metronome mark (then a quarter at the new tempo), or a text's or
    // symbol's tempo action (its value: the tempo, or the change from the
    // entry before for a relative one); one undo step, the relayout and a
    // refill.
    void ChangeTempo(int index, int d);
    // The ramp of a text's or symbol's tempo change lengthened by `units`
    // lane units (4 ticks each), kept at 0 or more; the same steps.
    void ChangeRamp(int index, int units);
    // Saves and writes an entry's text or symbol tempo action, relays out
    // and refills.
    void WriteTempoAction(int index, int value, int ramp);
    // The entry's item can carry a tempo action (and so a ramp).
    bool HasRecord(int index) const;
    // A point within reach of the end of the entry's ramp (only where it has one).
    bool AtRampEnd(int index, QPoint p) const;
    void MoveWindowCursor(int measure, int tick);
    void UpdateFeedback();
};

} // namespace qv
