// The tempo lane: the tempo curve of the active piece over its measures, a
// step line from the piece's basic tempo changing at every metronome mark
// and every text or mark that carries a tempo change, with a scale at the
// left and a line at the score cursor. A level is dragged up or down (or
// stepped by one with IncTempo / DecTempo): the basic tempo and metronome
// marks change, each change one undo step, within 1..512. Texts and marks
// that carry a tempo change are shown; their drags change nothing.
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
    QPoint FDragStart;
    QPoint FDragAt;

    int HitTest(QPoint p) const;
    // The active entry's tempo changed by d, kept within 1..512: the basic
    // tempo or a metronome mark; one undo step, the relayout and a refill.
    void ChangeTempo(int index, int d);
    void MoveWindowCursor(int measure, int tick);
    void UpdateFeedback();
};

} // namespace qv
