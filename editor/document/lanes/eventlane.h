// The MIDI event lane: the messages of the active piece, measure by
// measure, as boxes of hexadecimal bytes stacked on levels over a ruler.
// Score events (what the notation plays: notes, sounding effects, pedal and
// portamento marks, texts that carry raw messages, part and voice volume
// and pan) are read only; event items (TQVMIDIEvent) can be chosen, marked,
// moved by a drag or Ctrl+Left / Ctrl+Right (across bar lines, appending
// measure columns at the end), deleted and given new bytes. One lane unit
// is a tick horizontally and a pixel vertically at zoom 100.
#pragma once

#include "editor/document/lanes/hostforms.h"
#include "editor/document/lanes/lane.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qv {

struct TQVColumnLayout;
struct TQVPositionEntry;
class TQVItem;

class TQVEventEditor : public TQVLane {
public:
    static constexpr int RowHeight = 16;
    static constexpr int RulerBand = 10;
    static constexpr int LevelCount = 128;
    // Filter modes.
    static constexpr uint8_t AllRows = 0;
    static constexpr uint8_t ScoreEventsOnly = 1;
    static constexpr uint8_t EventItemsOnly = 2;
    // Row kinds.
    static constexpr uint8_t ScoreEvent = 1;
    static constexpr uint8_t EventItem = 2;

    struct TRow {
        TQVPositionEntry* Slot = nullptr; // nil for part and voice rows
        TQVItem* Item = nullptr;          // the slot's item (the event item for kind 2)
        int Tick = 0;
        QString Text;
        bool Marked = false;
        uint8_t Kind = ScoreEvent;
        int Level = 0;
        TQVLaneRect Rect;
    };
    struct TColumn {
        TQVColumnLayout* Layout = nullptr;
        int Index = 0;
        int Length = 0;
        TQVLaneRect Rect;
        std::vector<TRow> Rows; // ascending by tick
    };
    // A row by place; Column -1 is none.
    struct TRowRef {
        int Column = -1;
        int Row = -1;
        bool operator==(const TRowRef&) const = default;
        bool Valid() const { return Column >= 0; }
    };

    explicit TQVEventEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkEvents; }

    // Fired when the chosen row or a mark changes and after a delete; by
    // Insert, Enter and Delete; by a plain click on a row (double: true for
    // a double click).
    TLaneEvent OnSelectChanged;
    TLaneEvent OnInsertClick;
    TLaneEvent OnEnterClick;
    TLaneEvent OnDeleteClick;
    std::function<void(TQVEventEditor* sender, bool doubleClick)> OnRowClick;

    // Shows a score (nil: nothing), rebuilt and scrolled to the cursor.
    void SetScore(TQVScore* score);
    void SetFilterMode(uint8_t mode);
    uint8_t FilterMode() const { return FFilterMode; }
    // Builds the rows again from the active piece's layout; every mark is
    // cleared, the chosen row is the one at the lane cursor.
    void Rebuild();
    // The host's refill after a layout: the score, rebuilt.
    void Fill(TQVScore* score) {
        SetScore(score);
        Rebuild();
    }
    void ScrollToBottom();
    // Follows the active window's cursor (nothing while the lane moves it).
    void SyncToCursor();
    // The window's cursor shown or hidden: the lane keeps its line.
    void CursorVisibilityChanged(bool) {}

    // An event item is chosen or marked.
    bool HasEditableEvent() const;
    // The bytes of the event item the edit commands work on (the last
    // marked one, else the chosen row's), two digits each with no blank;
    // empty without one.
    QString GetSelectedEventHex() const;
    // That event item gets a copy of the bytes; one undo step, then a
    // rebuild. False without one (nothing changes).
    bool SetSelectedEventData(const std::vector<uint8_t>& data);
    // Frees the marked event items and the chosen one: one undo step, the
    // relayout, the score's change. Nothing without one.
    void DeleteSelectedEvents();
    // Moves the chosen and marked event items by ticks, across bar lines
    // (measure columns appended at the end are recorded as inserted): one
    // undo step, the relayout, the score's change; the moved rows stay
    // marked and the first one chosen.
    void MoveSelectedEvents(int delta);
    using TQVLane::CancelDrag;

    const std::vector<TColumn>& Columns() const { return FColumns; }
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TRowRef CurrentRow() const { return FCurrent; }
    const TRow* Row(TRowRef ref) const;
    int CursorColumn() const { return FCursorColumn; }
    int CursorTick() const { return FCursorTick; }
    int HighestLevel() const { return FHighestLevel; }
    // The row under a client point; none when the point is on no row.
    TRowRef RowAt(QPoint p) const;
    // The row shown for an item (none when it has none).
    TRowRef RowOfItem(const TQVItem* item) const;
    // Row width in lane units of a text: its width in "Arial" 8 at 96 ppi + 4.
    int TextWidth(const QString& text);

    // Hexadecimal text of a message as the lane shows it (B0 07 64).
    static QString HexBytes(const std::vector<uint8_t>& data, bool blanks);
    // The text of a message a text carries: each byte without a leading
    // zero, a blank after every byte at an even place but the first.
    static QString CarriedText(const std::vector<uint8_t>& data);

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
    uint8_t FFilterMode = AllRows;
    TRowRef FCurrent;
    int FCursorColumn = 0;
    int FCursorTick = 0;
    int FHighestLevel = 0;
    int FDragStartX = 0;
    int FDragX = 0;
    std::unordered_map<QString, int> FWidths;
    std::vector<int> FFrontiers;

    TRow* MutableRow(TRowRef ref);
    void BuildRows();
    void AddPartRows(TColumn& column);
    void AddSlotRows(TColumn& column, TQVPositionEntry& slot);
    void AddRow(TColumn& column, TQVPositionEntry* slot, TQVItem* item, int tick, QString text, uint8_t kind);
    void SetCurrentRow(TRowRef ref);
    void SelectRowAtCursor();
    void ClearMarks();
    // Moves the lane cursor and the window's cursor (snapped) to a column
    // and tick, then chooses the row there.
    void MoveCursor(int column, int tick, bool selectRow = true);
    void MoveCursorToRow(TRowRef ref);
    void SetCursorFromLaneX(int x);
    void PressMouse(QMouseEvent* event, bool doubleClick);
    void UpdateDragFeedback();
    // The event items the commands work on: marked rows, then the chosen
    // row when not marked, in column and row order.
    std::vector<TRowRef> SelectedEventRows() const;
    TRowRef EditedEventRow() const;
    void Relayout();
    // Runs a step that moves the window or lays the score out: the window's
    // reports back are ignored meanwhile; a failure rebuilds the rows.
    void Synced(const std::function<void()>& body);
};

} // namespace qv
