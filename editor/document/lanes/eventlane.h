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
#include "editor/document/lanes/rowlane.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace qv {

struct TQVColumnLayout;
struct TQVPositionEntry;
class TQVItem;

// A row of the event lane: a message at a tick (Item is the slot's item,
// the event item for kind 2; Slot is nil for part and voice rows).
struct TQVEventRow : TQVLaneRow<TQVItem> {
    TQVPositionEntry* Slot = nullptr;
    QString Text;
    uint8_t Kind = 1; // a score event
};

class TQVEventEditor : public TQVRowLane<TQVEventRow> {
public:
    static constexpr int RowHeight = 16;
    static constexpr int RulerBand = 10;
    // Filter modes.
    static constexpr uint8_t AllRows = 0;
    static constexpr uint8_t ScoreEventsOnly = 1;
    static constexpr uint8_t EventItemsOnly = 2;
    // Row kinds.
    static constexpr uint8_t ScoreEvent = 1;
    static constexpr uint8_t EventItem = 2;

    explicit TQVEventEditor(QWidget* parent = nullptr);

    TQVLaneKind LaneKind() const override { return TQVLaneKind::lkEvents; }

    // OnSelectChanged fires when the chosen row or a mark changes and after
    // a delete; OnInsertClick, OnEnterClick and OnDeleteClick by Insert,
    // Enter and Delete; OnRowClick by a plain click on a row (double: true
    // for a double click).
    std::function<void(TQVEventEditor* sender, bool doubleClick)> OnRowClick;

    void SetFilterMode(uint8_t mode);
    uint8_t FilterMode() const { return FFilterMode; }
    void ScrollToBottom();

    // An event item is chosen or marked.
    bool HasEditableEvent() const;
    // Makes the row of an event item the chosen one (nothing when the
    // filter hides it).
    void ChooseItem(const TQVItem* item);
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
    void AddColumnRows(TColumn& column, TQVPiece& piece) override;
    void ChosenRowChanged() override { ScrollToActive(); }
    void PressMouse(QMouseEvent* event, bool doubleClick) override;
    void UpdateDragFeedback() override;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    uint8_t FFilterMode = AllRows;
    std::unordered_map<QString, int> FWidths;

    void AddPartRows(TColumn& column);
    void AddSlotRows(TColumn& column, TQVPositionEntry& slot);
    void AddRow(TColumn& column, TQVPositionEntry* slot, TQVItem* item, int tick, QString text, uint8_t kind);
    // The event items the commands work on: marked rows, then the chosen
    // row when not marked, in column and row order.
    std::vector<TRowRef> SelectedEventRows() const;
    TRowRef EditedEventRow() const;
    void Relayout();
};

} // namespace qv
