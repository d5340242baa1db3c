// The MIDI event lane: rows from the layout's time slots, levels, painting,
// the lane cursor, mouse and keys, and the edits of event items.
#include "editor/document/lanes/eventlane.h"

#include "controls/messageblock.h"
#include "editing/editframe.h"
#include "model/bend.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/undo.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Marks a volume or pan that is not set. It cannot be mistaken for a real value, as MIDI data
// bytes end at 127.
constexpr uint8_t NotSet = 255;
constexpr uint8_t VolumeController = 0x07;
constexpr uint8_t PanController = 0x0A;
constexpr uint8_t SustainController = 0x40;
constexpr uint8_t PortamentoController = 0x41;

constexpr char HexDigits[] = "0123456789ABCDEF";

// Writes exactly two characters and no terminator, so the caller must provide room for them. Bits
// above the low eight are dropped; 0x3C gives "3C".
void PutHex2(QChar* at, unsigned value) {
    at[0] = QLatin1Char(HexDigits[(value >> 4) & 15]);
    at[1] = QLatin1Char(HexDigits[value & 15]);
}

QString Hex2(unsigned value) {
    QString text(2, Qt::Uninitialized);
    PutHex2(text.data(), value);
    return text;
}

// Three bytes as "B0 07 64".
QString Message3(unsigned status, unsigned data1, unsigned data2) {
    // Eight characters: three pairs of digits at 0, 3 and 6, with blanks at 2 and 5. The string
    // starts uninitialized, so each of these places must be written.
    QString text(8, Qt::Uninitialized);
    QChar* at = text.data();
    PutHex2(at, status);
    at[2] = QLatin1Char(' ');
    PutHex2(at + 3, data1);
    at[5] = QLatin1Char(' ');
    PutHex2(at + 6, data2);
    return text;
}

// A text's carried message as the layout keeps it: each byte without a
// leading zero, a blank after every byte at an even place but the first.
} // namespace

// Unlike HexBytes, this yields uneven text: the bytes F0 07 64 give "F0", "7" and "64 ", joined as
// "F0764 " with a blank at the end.
QString TQVEventEditor::CarriedText(const std::vector<uint8_t>& data) {
    QString text;
    for (size_t i = 0; i < data.size(); ++i) {
        text += QString::number(data[i], 16).toUpper();
        if (i > 0 && i % 2 == 0) text += ' ';
    }
    return text;
}

namespace {

// A 96 ppi device to measure on.
const QImage& MeasureDevice() {
    // 3780 dots per metre are about 96 per inch. Measuring on this image instead of the widget
    // keeps the row widths, and so the levels, the same on any screen.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

TQVMIDIEvent* EventOf(const TQVEventEditor::TRow* row) {
    // Score rows may carry an item too, so the kind is tested first. Null rows are accepted, which
    // lets callers pass the result of Row() unchecked.
    return row && row->Kind == TQVEventEditor::EventItem ? dynamic_cast<TQVMIDIEvent*>(row->Item) : nullptr;
}

} // namespace

TQVEventEditor::TQVEventEditor(QWidget* parent) : TQVRowLane(parent, 1) {
    FContentHeight = RowHeight + RulerBand;
    // Without tracking, Qt sends mouse moves only while a button is down, and mouseMoveEvent could
    // not change the pointer over event rows.
    setMouseTracking(true);
}

// With blanks set they stand between bytes and not at the end: F0 07 gives "F0 07", otherwise
// "F007".
QString TQVEventEditor::HexBytes(const std::vector<uint8_t>& data, bool blanks) {
    QString text;
    for (size_t i = 0; i < data.size(); ++i) {
        if (blanks && i > 0) text += ' ';
        text += Hex2(data[i]);
    }
    return text;
}

// Measured at zoom 100 whatever the lane's zoom, so cached widths stay valid when it changes.
// Rounded up, so that the box does not cut the last character.
int TQVEventEditor::TextWidth(const QString& text) {
    auto it = FWidths.find(text);
    if (it != FWidths.end()) return it->second;
    const QFontMetricsF metrics(LaneFont(100), &MeasureDevice());
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
    FWidths.emplace(text, width);
    return width;
}

// --- rows ----------------------------------------------------------------------------

void TQVEventEditor::SetFilterMode(uint8_t mode) {
    // EventItemsOnly is the highest mode accepted; a larger value, or the present one, changes
    // nothing and saves the rebuild.
    if (mode > EventItemsOnly || mode == FFilterMode) return;
    FFilterMode = mode;
    Rebuild();
}

void TQVEventEditor::AddRow(TColumn& column, TQVPositionEntry* slot, TQVItem* item, int tick, QString text,
                            uint8_t kind) {
    // Needs the column's rows sorted by tick and keeps them so. With rows at 0, 0 and 48, a new
    // one at 0 goes to index 2, so rows of one tick stay in the order they were added. The
    // insertion may move rows, so pointers to them do not survive it.
    TRow row;
    row.Slot = slot;
    row.Item = item;
    row.Tick = tick;
    row.Text = std::move(text);
    row.Kind = kind;
    // After the rows of the same tick.
    auto at = std::upper_bound(column.Rows.begin(), column.Rows.end(), tick,
                               [](int t, const TRow& r) { return t < r.Tick; });
    column.Rows.insert(at, std::move(row));
}

void TQVEventEditor::AddPartRows(TColumn& column) {
    // Needs a score with an active piece; neither is tested here. The rows stand at tick 0 without
    // slot or item, so they show what the parts send but cannot be edited.
    TQVPiece* piece = FScore->GetActivePiece();
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        TQVPart* part = piece->GetPart(p);
        if (!part) continue;
        // The high half of the status byte is the controller message, the low half the channel:
        // channel 9 gives B9. The mask keeps a larger channel number from spilling into the
        // message type.
        const unsigned cc = 0xB0 | (part->Channel() & 15);
        if (part->Volume() != NotSet) AddRow(column, nullptr, nullptr, 0, Message3(cc, VolumeController, part->Volume()), ScoreEvent);
        if (part->Pan() != NotSet) AddRow(column, nullptr, nullptr, 0, Message3(cc, PanController, part->Pan()), ScoreEvent);
        for (int s = 0; s < part->GetStaffCount(); ++s) {
            TQVStaff* staff = part->GetStaff(s);
            if (!staff) continue;
            for (int v = 0; v < staff->GetVoiceCount(); ++v) {
                TQVVoice* voice = staff->GetVoice(v);
                // Only voices with their own timbre get their own volume and pan rows; the part's
                // rows stand for the others.
                if (!voice || !voice->HasOwnTimbre()) continue;
                const unsigned vc = 0xB0 | (voice->Channel() & 15);
                if (voice->Volume() != NotSet)
                    AddRow(column, nullptr, nullptr, 0, Message3(vc, VolumeController, voice->Volume()), ScoreEvent);
                if (voice->Pan() != NotSet)
                    AddRow(column, nullptr, nullptr, 0, Message3(vc, PanController, voice->Pan()), ScoreEvent);
            }
        }
    }
}

void TQVEventEditor::AddSlotRows(TColumn& column, TQVPositionEntry& slot) {
    TQVItem* item = slot.Item;
    if (!item) return;
    const int start = slot.Tick;
    // Score rows appear in every mode but EventItemsOnly, event items in every mode but
    // ScoreEventsOnly.
    const bool score = FFilterMode != EventItemsOnly;
    switch (item->ItemType()) {
    case itNote:
        if (score) {
            const auto& note = static_cast<const TQVNote&>(*item);
            const unsigned c = note.PlayChannel & 15;
            const unsigned key = note.PlayKey & 0x7F;
            // A note gives two rows, on and off. At tick 48 with a slot value of 96, the on row
            // stands at 48 and the off row at 144. The off row stays in this column even if its
            // tick lies past the column's end.
            AddRow(column, &slot, item, start, Message3(0x90 | c, key, note.Data().U8(NoteRec::Velocity)), ScoreEvent);
            AddRow(column, &slot, item, start + slot.Value, Message3(0x80 | c, key, 0), ScoreEvent);
        }
        break;
    case itEffect:
        if (score) {
            const auto& effect = static_cast<const TQVEffect&>(*item);
            const unsigned c = effect.PlayChannel & 15;
            const unsigned key = effect.PlayKey & 0x7F;
            // A negative length counts as 0. Both rows then share one tick, and since AddRow keeps
            // the order of adding, the on row still comes first.
            const int length = std::max<int>(effect.Data().I16(EffectRec::Length), 0);
            AddRow(column, &slot, item, start,
                   Message3(0x90 | c, key, effect.Data().U8(EffectRec::ComputedVelocity)), ScoreEvent);
            AddRow(column, &slot, item, start + length, Message3(0x80 | c, key, 0), ScoreEvent);
        }
        break;
    case itExpression:
        // An expression can have slots of other kinds; just the one that carries the message gives
        // a row.
        if (score && slot.Kind == PositionKind::MidiMessage)
            if (const auto* holder = dynamic_cast<const TQVMidiMessageHolder*>(item))
                AddRow(column, &slot, item, start, CarriedText(holder->MidiMessage()), ScoreEvent);
        break;
    case itPedal:
        if (score) {
            const auto& mark = static_cast<const TQVMark&>(*item);
            const unsigned cc = 0xB0 | (mark.LayoutChannel & 15);
            // Variant 1 sends the pedal down with 7F; any other variant sends 0.
            AddRow(column, &slot, item, start,
                   Message3(cc, SustainController, mark.Data().U8(MarkRec::Variant) == 1 ? 0x7F : 0), ScoreEvent);
        }
        break;
    case itPortamento:
        if (score) {
            const auto& mark = static_cast<const TQVMark&>(*item);
            const unsigned cc = 0xB0 | (mark.LayoutChannel & 15);
            AddRow(column, &slot, item, start, Message3(cc, PortamentoController, 0x7F), ScoreEvent);
            AddRow(column, &slot, item, start + slot.Value, Message3(cc, PortamentoController, 0), ScoreEvent);
        }
        break;
    case itMidiEvent:
        if (FFilterMode != ScoreEventsOnly)
            if (auto* event = dynamic_cast<TQVMIDIEvent*>(item))
                AddRow(column, &slot, item, event->TQVItem::Data().I16(MIDIEventRec::Position),
                       HexBytes(event->Data(), true), EventItem);
        break;
    default:
        break;
    }
}

void TQVEventEditor::AddColumnRows(TColumn& column, TQVPiece&) {
    // Part rows go into the first column before the layout is tested, so they show even if that
    // column has no layout.
    if (column.Index == 0 && FFilterMode != EventItemsOnly) AddPartRows(column);
    // A column without a layout has no slots to read.
    if (!column.Layout) return;
    for (const auto& slot : column.Layout->Positions)
        if (slot) AddSlotRows(column, *slot);
}

// Levels from the end of the piece backwards: a row takes the lowest level
// whose frontier lies right of its end; rows at one tick and rows too wide
// for the gap to the next stack upwards.
void TQVEventEditor::Recalculate() {
    // Columns are placed first, because each row's left edge is its column's left plus its tick.
    // One tick is one unit at zoom 100. The 4 extra units give the text 2 on each side: a text 50
    // wide at tick 48 spans 48 to 102 within its column.
    const int end = PlaceColumns();
    StackLevels(end, [this](const TColumn& column, TRow& row) {
        row.Rect.Left = column.Rect.Left + row.Tick;
        row.Rect.Right = row.Rect.Left + TextWidth(row.Text) + 4;
    });
    FinishLevels(end, 26, 0, RowHeight);
}

TQVEventEditor::TRowRef TQVEventEditor::RowOfItem(const TQVItem* item) const {
    // Score rows are passed over even if they carry the item, so a valid result can be edited.
    if (!item) return {};
    for (int c = 0; c < ColumnCount(); ++c)
        for (int r = 0; r < static_cast<int>(FColumns[c].Rows.size()); ++r)
            if (FColumns[c].Rows[r].Item == item && FColumns[c].Rows[r].Kind == EventItem) return {c, r};
    return {};
}

// --- choosing -------------------------------------------------------------------------

bool TQVEventEditor::HasEditableEvent() const {
    if (EventOf(Row(FCurrent))) return true;
    for (const TColumn& column : FColumns)
        for (const TRow& row : column.Rows)
            if (row.Marked && EventOf(&row)) return true;
    return false;
}

TQVEventEditor::TRowRef TQVEventEditor::EditedEventRow() const {
    // The last marked event wins over the current row: with marks at (0, 2) and (3, 1), the row
    // (3, 1) is returned. The current row counts only when no event is marked.
    for (int c = ColumnCount() - 1; c >= 0; --c)
        for (int r = static_cast<int>(FColumns[c].Rows.size()) - 1; r >= 0; --r)
            if (FColumns[c].Rows[r].Marked && EventOf(&FColumns[c].Rows[r])) return {c, r};
    return EventOf(Row(FCurrent)) ? FCurrent : TRowRef{};
}

void TQVEventEditor::ChooseItem(const TQVItem* item) {
    const TRowRef row = RowOfItem(item);
    // An item without a row leaves the present choice as it is.
    if (row.Valid()) SetCurrentRow(row);
}

QString TQVEventEditor::GetSelectedEventHex() const {
    const TQVMIDIEvent* event = EventOf(Row(EditedEventRow()));
    return event ? HexBytes(event->Data(), false) : QString();
}

std::vector<TQVEventEditor::TRowRef> TQVEventEditor::SelectedEventRows() const {
    std::vector<TRowRef> rows;
    for (int c = 0; c < ColumnCount(); ++c)
        for (int r = 0; r < static_cast<int>(FColumns[c].Rows.size()); ++r) {
            const TRow& row = FColumns[c].Rows[r];
            // The current row counts as selected even if it is not marked, and appears once if it
            // is both. The result runs in column and row order.
            if ((row.Marked || FCurrent == TRowRef{c, r}) && EventOf(&row)) rows.push_back({c, r});
        }
    return rows;
}

// --- edits ------------------------------------------------------------------------------

void TQVEventEditor::Relayout() {
    // Remembers the item, not the row, because Rebuild replaces the rows. The item must outlive
    // the rebuild, so this does not suit a deletion.
    const TQVItem* current = Row(FCurrent) ? Row(FCurrent)->Item : nullptr;
    const bool wasEvent = EventOf(Row(FCurrent)) != nullptr;
    Rebuild();
    if (wasEvent) {
        const TRowRef again = RowOfItem(current);
        if (again.Valid()) SetCurrentRow(again);
    }
}

bool TQVEventEditor::SetSelectedEventData(const std::vector<uint8_t>& data) {
    // The text may come from a row that is gone or no event any more; the lane is then rebuilt to
    // match the score and nothing is edited.
    TQVMIDIEvent* event = EventOf(Row(EditedEventRow()));
    if (!event || !FScore) {
        Rebuild();
        return false;
    }
    {
        TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
        if (frame.Refused()) return false;
        // The owner is saved before the bytes change, so that undo gets the old state. The inner
        // block ends the frame before the lane is laid out again.
        SaveOwnerOf(frame, event);
        event->SetData(data.data(), data.size());
        frame.Touched(0);
        Synced([&] { frame.Finish(); });
    }
    Relayout();
    return true;
}

void TQVEventEditor::DeleteSelectedEvents() {
    if (!FScore) return;
    const std::vector<TRowRef> rows = SelectedEventRows();
    if (rows.empty()) return;
    {
        TQVEditFrame frame(*FScore, UndoKind::DeleteSelection);
        if (frame.Refused()) return;
        // Uses the row references collected before the first deletion. From then on rows hold
        // pointers to deleted items, so nothing may read them until the Rebuild below.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            TQVItem* item = FColumns[it->Column].Rows[it->Row].Item;
            SaveOwnerOf(frame, item);
            delete item;
        }
        FinishDelete(frame);
    }
    Rebuild();
    if (OnSelectChanged) OnSelectChanged(this);
}

void TQVEventEditor::MoveSelectedEvents(int delta) {
    TQVPiece* piece = FScore ? FScore->GetActivePiece() : nullptr;
    if (!piece || delta == 0) return;
    const std::vector<TRowRef> rows = SelectedEventRows();
    if (rows.empty()) return;
    // The chosen row's item first.
    std::vector<TQVItem*> items;
    // Put first because the front item becomes the current row again at the end. The loop below
    // leaves it out, so that it does not move twice.
    if (const TRow* current = Row(FCurrent); EventOf(current)) items.push_back(current->Item);
    for (TRowRef ref : rows)
        if (TQVItem* item = FColumns[ref.Column].Rows[ref.Row].Item; item != (items.empty() ? nullptr : items.front()))
            items.push_back(item);
    // A column's length in ticks, or the fallback if it has no layout, as for one past the end of
    // the piece. The result is at least 1, which makes sure that the loops below come to an end.
    auto lengthOf = [&](int index, int fallback) {
        if (index >= 0 && index < piece->PlacedColumns() && index < static_cast<int>(piece->ColumnLayouts().size()))
            if (const TQVColumnLayout* layout = piece->ColumnLayouts()[index].get()) return std::max<int>(layout->Length, 1);
        return std::max(fallback, 1);
    };
    bool moved = false;
    {
        TQVEditFrame frame(*FScore, UndoKind::PlayValues);
        if (frame.Refused()) return;
        for (TQVItem* item : items) {
            // A position counts from the start of the item's own column, so crossing a barline
            // means finding a new column and a new position. Items not owned by a column are
            // passed over.
            auto* column = dynamic_cast<TQVColumn*>(item->Owner());
            if (!column) continue;
            int c = column->ColumnIndex();
            const int startLength = lengthOf(c, 1);
            int p = item->Data().I16(MIDIEventRec::Position);
            int d = delta;
            if (p + d < 0) {
                if (c == 0) {
                    // Already at the start of the piece: the item cannot go further left and is
                    // not counted as moved.
                    if (p <= 0) continue;
                    p = 0;
                } else {
                    // Goes left, adding the length of each column it enters. From position 10 by
                    // -30 with 96 ticks in the column before: -20 + 96 = 76, so the event lands at
                    // 76 there. If the first column is not enough, the position becomes 0.
                    while (p + d < 0 && c > 0) {
                        --c;
                        d += lengthOf(c, startLength);
                    }
                    p = p + d < 0 ? 0 : p + d;
                }
            } else if (p + d < lengthOf(c, startLength)) {
                p += d;
            } else {
                // Goes right, taking off the length of each column it leaves. From position 90 by
                // 20 in a column of 96 ticks: 110 - 96 = 14 in the next column. Columns that do
                // not exist yet count as long as the starting one.
                while (p + d >= lengthOf(c, startLength)) {
                    d -= lengthOf(c, startLength);
                    ++c;
                }
                p += d;
            }
            // Saved before the item leaves it or gets its new position.
            frame.Save(column);
            TQVColumn* target = column;
            if (c != column->ColumnIndex()) {
                // EnsureColumn may append several columns. Those from the old count on are
                // reported to the frame as inserted, so that undo can take them out again.
                const int before = piece->GetColumnCount();
                target = piece->EnsureColumn(c);
                for (int n = before; n < piece->GetColumnCount(); ++n) frame.Inserted(piece->GetColumn(n));
                frame.Save(target);
                item->SetOwner(target);
            }
            // The record holds the position in 16 signed bits; the clamp keeps it from wrapping to
            // a negative value.
            item->Data().SetI16(MIDIEventRec::Position, static_cast<int16_t>(std::clamp(p, 0, 0x7FFF)));
            moved = true;
        }
        // Leaves without finishing the frame, as no item was changed.
        if (!moved) return;
        frame.Touched(0);
        Synced([&] { frame.Finish(); });
    }
    // The rows are new from here on, so marks are set again by item. All the collected items get
    // one, including a current row that was not marked before.
    Rebuild();
    for (TColumn& column : FColumns)
        for (TRow& row : column.Rows)
            row.Marked = row.Kind == EventItem && std::find(items.begin(), items.end(), row.Item) != items.end();
    const TRowRef first = RowOfItem(items.front());
    // The old reference may now point at a different row, so it is dropped before the new one is
    // set.
    FCurrent = {};
    SetCurrentRow(first);
    InvalidateLane();
}

// --- following -------------------------------------------------------------------------

void TQVEventEditor::ScrollToBottom() { ScrollBarTo(VertBar(), VertBar()->maximum()); }

void TQVEventEditor::ScrollToActive() {
    if (!ScrollCursorIntoView()) return;
    const QRect area = LaneArea();
    QScrollBar* v = VertBar();
    int vpos = v->value();
    if (const TRow* row = Row(FCurrent)) {
        const int top = Scaled(row->Rect.Top);
        const int bottom = Scaled(row->Rect.Bottom);
        // A row near or above the top edge is brought 2 pixels below it. One starting near or past
        // the bottom edge is aligned there: in an area 100 high, a row from 180 to 200 gives
        // min(200 - 100 + 2, 180) = 102. The min keeps the top of a row taller than the area in
        // view.
        if (top <= vpos + 4)
            vpos = top - 2;
        else if (top - vpos >= area.height() - 4)
            vpos = std::min(bottom - area.height() + 2, top);
    }
    ScrollBarTo(v, vpos);
}

// --- painting ----------------------------------------------------------------------------

void TQVEventEditor::PaintLane(QPainter& p, const QRect& clip) {
    const auto look = BeginPaint(p, clip);
    if (!look) return;
    const QFontMetrics& metrics = look->Metrics;
    const int bottom = LaneArea().height();
    // Painted from the last column to the first, so a row that reaches past its barline lies over
    // the next column and is not covered by it.
    for (int c = ColumnCount() - 1; c >= 0; --c) {
        const TColumn& column = FColumns[c];
        const QRect r = LaneToClient(column.Rect);
        if (r.right() + 1 < clip.left() || r.left() > clip.right()) continue;
        const int length = column.Length;
        p.setPen(Qt::black);
        // QRect's right() is the last pixel inside, so the barline goes one further. The clip test
        // above allows for this extra pixel.
        p.drawLine(r.right() + 1, r.top(), r.right() + 1, bottom);
        p.drawLine(r.left(), bottom - 6, r.right() + 1, bottom - 6);
        PaintMeasure(p, r, column.Layout, length, metrics, bottom, look->Dotted);
        // The ruler: boxes of 8 ticks, black first.
        for (int box = 0; box * 8 < length; ++box) {
            // Multiplied before dividing, so rounding does not add up from box to box. A length of
            // 20 gives boxes from 0 to 8, 8 to 16 and 16 to 20.
            const int left = r.left() + FZoom * 8 * box / 100;
            const int right = r.left() + FZoom * std::min(8 * box + 8, length) / 100;
            // The max keeps a box at least one pixel wide at small zooms.
            p.fillRect(QRect(QPoint(left, bottom - 5), QPoint(std::max(left, right - 1), bottom - 1)),
                       box % 2 == 0 ? Qt::black : Qt::white);
        }
        for (int i = static_cast<int>(column.Rows.size()) - 1; i >= 0; --i) {
            const TRow& row = column.Rows[i];
            const QRect box = LaneToClient(row.Rect);
            if (box.right() < clip.left() || box.left() > clip.right()) continue;
            QColor fill = LaneColor(0xFFFF00); // aqua
            QColor ink = Qt::black;
            // Being chosen goes before the row's kind, so a chosen event shows the chosen colour
            // and not yellow.
            if (row.Marked || FCurrent == TRowRef{c, i}) {
                fill = look->Chosen;
                ink = Qt::white;
            } else if (row.Kind == EventItem) {
                fill = Qt::yellow;
            }
            PaintRowBox(p, box, fill);
            p.setPen(ink);
            // drawText takes the baseline, hence the ascent. The 2 pixels on the left are half of
            // the spare width added in Recalculate.
            p.drawText(box.left() + 2, box.top() + 1 + metrics.ascent(), row.Text);
        }
    }
    p.setBrush(Qt::NoBrush);
    // The lane cursor.
    PaintCursor(p, 0, bottom);
}

// --- cursor, mouse and keys ------------------------------------------------------------

void TQVEventEditor::UpdateDragFeedback() {
    const TRow* row = Row(FCurrent);
    if (!FDragging || !row) {
        HideFeedback();
        return;
    }
    // Just the current row is outlined, although the drop moves all selected events. The offset is
    // in pixels and purely horizontal.
    SetFeedback(LaneToClient(row->Rect).translated(FDragX - FDragStartX, 0).adjusted(0, 0, -1, -1));
}

void TQVEventEditor::PressMouse(QMouseEvent* event, bool doubleClick) {
    // Focus is taken for any button, before the tests that may end the press.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (!FScore || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const TRowRef hit = RowAt(pos);
    if (!hit.Valid()) {
        PressOffRows(pos);
        if (OnSelectChanged) OnSelectChanged(this);
        return;
    }
    TRow* row = MutableRow(hit);
    // With Ctrl the press changes only the mark: no row click is reported and no drag starts.
    if (event->modifiers() & Qt::ControlModifier) {
        ToggleMark(hit);
    } else {
        ClearMarks();
        SetCurrentRow(hit);
        if (OnRowClick) OnRowClick(this, doubleClick);
        // The handler may rebuild the lane, after which row points at freed memory. It is
        // therefore compared but not read until this test has passed.
        if (Row(hit) != row) return; // the handler rebuilt the lane
        // Score rows follow from the score and cannot be dragged, and a double click does not
        // start a drag.
        if (row->Kind == EventItem && !doubleClick) StartDrag(pos.x());
    }
    // The cursor goes to the start of the row, not to the pressed point.
    const int left = row->Rect.Left;
    SetCursorFromLaneX(left);
}

void TQVEventEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // While a drag runs, the row under the mouse does not matter.
    if (DragTo(pos.x())) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    const TRowRef hit = RowAt(pos);
    if (hit.Valid() && Row(hit)->Kind == EventItem)
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
}

void TQVEventEditor::mouseReleaseEvent(QMouseEvent*) {
    if (!FDragging) return;
    // Pixels to ticks: 30 pixels at zoom 150 are 20 ticks. The division drops fractions, so one
    // pixel at zoom 200 gives 0, which MoveSelectedEvents ignores. Read before CancelDrag ends the
    // drag.
    const int moved = (FDragX - FDragStartX) * 100 / FZoom;
    CancelDrag();
    // Exceptions are reported here because Qt does not support throwing out of an event handler.
    try {
        MoveSelectedEvents(moved);
    } catch (const std::exception& e) {
        Report(e);
    }
}

void TQVEventEditor::keyPressEvent(QKeyEvent* event) {
    if (!FScore) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int count = ColumnCount();
    // The cursor may lie outside the columns, for instance before it was set. The plain cursor
    // keys then do nothing, and length must not be relied on.
    const bool known = FCursorColumn >= 0 && FCursorColumn < count;
    const int length = known ? FColumns[FCursorColumn].Length : 0;
    try {
        // A key handled by FireKey goes no further, so it takes precedence over the keys below.
        if (FireKey(event->key())) return;
        switch (event->key()) {
        case Qt::Key_Home:
            if (ctrl) {
                if (count > 0 && (FCursorColumn != 0 || FCursorTick != 0)) MoveCursor(0, 0);
            } else if (known && FCursorTick > 0) {
                MoveCursor(FCursorColumn, 0);
            }
            return;
        case Qt::Key_End:
            if (ctrl) {
                if (count > 0) {
                    // The last tick is one below the length, as ticks count from 0: a column of 96
                    // ends at 95.
                    const int last = FColumns[count - 1].Length - 1;
                    if (FCursorColumn != count - 1 || FCursorTick != last) MoveCursor(count - 1, last);
                }
            } else if (known && FCursorTick < length - 1) {
                MoveCursor(FCursorColumn, length - 1);
            }
            return;
        case Qt::Key_Left:
            if (ctrl) {
                // Needs an event as the current row, but then moves all the selected events by one
                // tick.
                if (EventOf(Row(FCurrent))) MoveSelectedEvents(-1);
            } else if (known && FCursorTick > 0) {
                MoveCursor(FCursorColumn, FCursorTick - 1);
            } else if (known && FCursorColumn > 0) {
                // From tick 0 the cursor steps to the last tick of the column before; Key_Right
                // does the reverse.
                MoveCursor(FCursorColumn - 1, FColumns[FCursorColumn - 1].Length - 1);
            }
            return;
        case Qt::Key_Right:
            if (ctrl) {
                if (EventOf(Row(FCurrent))) MoveSelectedEvents(1);
            } else if (known && FCursorTick < length - 1) {
                MoveCursor(FCursorColumn, FCursorTick + 1);
            } else if (known && FCursorColumn + 1 < count) {
                MoveCursor(FCursorColumn + 1, 0);
            }
            return;
        case Qt::Key_Up: StepRow(-1); return;
        case Qt::Key_Down: StepRow(1); return;
        default:
            QWidget::keyPressEvent(event);
        }
    } catch (const std::exception& e) {
        Report(e);
    }
}

} // namespace qv
