// The sound lane: rows from the sound items of the active piece's columns,
// bar lengths along the play order's tempos, levels, painting, the lane
// cursor, mouse and keys, and the edits of sounds.
#include "editor/document/lanes/soundlane.h"

#include "controls/messageblock.h"
#include "editing/editframe.h"
#include "editing/editing.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/itemtypes.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/sound.h"
#include "model/undo.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Bars of level k lie 8 units above those of level k - 1, the highest
// level at 12; the content ends 18 + 8 x the highest level down.
constexpr int FirstBarTop = 12;
constexpr int ContentBase = 18;

void Report(const std::exception& e) { ShowMessageBlock("Quavertone", e.what(), 0, mbOk); }

// The lowest level whose frontier lies right of a bar's end, its frontier
// moved to the bar's start; -1 when none fits before an untouched level.
int TakeLevel(std::vector<int>& frontiers, std::vector<bool>& used, const TQVLaneRect& bar) {
    for (size_t k = 0; k < frontiers.size(); ++k) {
        if (frontiers[k] > bar.Right) {
            frontiers[k] = bar.Left;
            used[k] = true;
            return static_cast<int>(k);
        }
        if (!used[k]) return -1;
    }
    return -1;
}

TQVColumn* ColumnOf(const TQVItem* item) { return item ? dynamic_cast<TQVColumn*>(item->Owner()) : nullptr; }

} // namespace

TQVSoundEditor::TQVSoundEditor(QWidget* parent) : TQVLane(parent) { FContentHeight = ContentBase; }

// --- rows --------------------------------------------------------------------------------------

const TQVSoundEditor::TRow* TQVSoundEditor::Row(TRowRef ref) const {
    if (ref.Column < 0 || ref.Column >= ColumnCount()) return nullptr;
    const auto& rows = FColumns[ref.Column].Rows;
    return ref.Row >= 0 && ref.Row < static_cast<int>(rows.size()) ? &rows[ref.Row] : nullptr;
}

TQVSound* TQVSoundEditor::CurrentSound() const {
    const TRow* row = Row(FCurrent);
    return row ? row->Item : nullptr;
}

void TQVSoundEditor::SetScore(TQVScore* score) {
    if (score == FScore) return;
    FScore = score;
    BuildRows();
    Recalculate();
    InvalidateLane();
    ScrollToActive();
}

void TQVSoundEditor::Rebuild() {
    CancelDrag();
    BuildRows();
    Recalculate();
    InvalidateLane();
}

void TQVSoundEditor::BuildRows() {
    const bool hadRow = FCurrent.Valid();
    FCurrent = {};
    TQVPiece* piece = FScore ? FScore->GetActivePiece() : nullptr;
    if (!piece) {
        FColumns.clear();
        if (hadRow && OnSelectChanged) OnSelectChanged(this);
        return;
    }
    const int count = std::max(0, std::min({piece->PlacedColumns(), piece->GetColumnCount(),
                                            static_cast<int>(piece->ColumnLayouts().size())}));
    FColumns.resize(count);
    for (int c = 0; c < count; ++c) {
        TColumn& column = FColumns[c];
        // Fresh rows: no mark outlives the items it was given for.
        column.Rows.clear();
        column.Index = c;
        column.Layout = piece->ColumnLayouts()[c].get();
        column.Length = column.Layout ? std::max<int>(column.Layout->Length, 1) : 1;
        const TQVColumn* items = piece->GetColumn(c);
        for (int i = 0; items && i < items->GetItemCount(); ++i)
            if (auto* sound = dynamic_cast<TQVSound*>(items->GetItem(i)); sound && sound->ItemType() == itSound) {
                TRow row;
                row.Item = sound;
                row.Tick = std::max<int>(0, sound->Data().I16(SoundItemRec::Position));
                column.Rows.push_back(row);
            }
    }
    SelectRowAtCursor();
    if (hadRow && !FCurrent.Valid() && OnSelectChanged) OnSelectChanged(this);
}

int TQVSoundEditor::ClipTicks(int column, int tick, int seconds) const {
    TQVWindow* window = LaneWindow(FScore);
    TQVPiece* piece = FScore ? FScore->GetActivePiece() : nullptr;
    if (!window || !piece || seconds <= 0) return 0;
    const int64_t ticks = window->TimeOffsetToTicks(FScore->IndexOfPiece(piece), column, seconds * 1000.0, tick);
    return static_cast<int>(std::clamp<int64_t>(ticks, 0, 1 << 24));
}

// Bars from the end of the piece backwards: a bar takes the lowest level
// whose frontier lies right of its end, so overlapping bars stack upwards.
void TQVSoundEditor::Recalculate() {
    int end = 0;
    for (TColumn& column : FColumns) {
        column.Rect.Left = end;
        end += column.Length / TicksPerUnit;
        column.Rect.Right = end;
    }
    std::vector<int> frontiers(LevelCount, end);
    std::vector<bool> used(LevelCount, false);
    int highest = 0;
    int previous = 0;
    for (int c = ColumnCount() - 1; c >= 0; --c) {
        TColumn& column = FColumns[c];
        for (int r = static_cast<int>(column.Rows.size()) - 1; r >= 0; --r) {
            TRow& row = column.Rows[r];
            const int seconds = static_cast<int>(std::floor(row.Item->GetDuration()));
            row.Rect.Left = column.Rect.Left + row.Tick / TicksPerUnit;
            row.Rect.Right = row.Rect.Left + ClipTicks(column.Index, row.Tick, seconds) / TicksPerUnit + 4;
            if (row.Rect.Right >= end) row.Rect.Right = end - 1;
            int level = TakeLevel(frontiers, used, row.Rect);
            if (level < 0) level = previous;
            previous = level;
            row.Level = level;
            highest = std::max(highest, level);
        }
    }
    FHighestLevel = highest;
    FContentWidth = end;
    FContentHeight = ContentBase + BarHeight * highest;
    for (TColumn& column : FColumns) {
        column.Rect.Top = 0;
        column.Rect.Bottom = FContentHeight;
        for (TRow& row : column.Rows) {
            row.Rect.Top = FirstBarTop + BarHeight * (highest - row.Level);
            row.Rect.Bottom = row.Rect.Top + BarHeight;
        }
    }
    UpdateScrollBars();
}

TQVSoundEditor::TRowRef TQVSoundEditor::RowAt(QPoint p) const {
    if (!LaneArea().contains(p)) return {};
    for (int c = ColumnCount() - 1; c >= 0; --c) {
        const auto& rows = FColumns[c].Rows;
        for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r)
            if (LaneToClient(rows[r].Rect).contains(p)) return {c, r};
    }
    return {};
}

TQVSoundEditor::TRowRef TQVSoundEditor::RowOfItem(const TQVItem* item) const {
    for (int c = 0; item && c < ColumnCount(); ++c)
        for (int r = 0; r < static_cast<int>(FColumns[c].Rows.size()); ++r)
            if (FColumns[c].Rows[r].Item == item) return {c, r};
    return {};
}

// --- choosing --------------------------------------------------------------------------------------

void TQVSoundEditor::SetCurrentRow(TRowRef ref) {
    if (ref == FCurrent) return;
    FCurrent = ref;
    InvalidateLane();
    if (OnSelectChanged) OnSelectChanged(this);
}

void TQVSoundEditor::SelectRowAtCursor() {
    TRowRef found;
    if (FCursorColumn >= 0 && FCursorColumn < ColumnCount()) {
        const auto& rows = FColumns[FCursorColumn].Rows;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            if (rows[r].Tick == FCursorTick) {
                found = {FCursorColumn, r};
                break;
            }
    }
    SetCurrentRow(found);
}

void TQVSoundEditor::ClearMarks() {
    for (TColumn& column : FColumns)
        for (TRow& row : column.Rows) row.Marked = false;
    InvalidateLane();
}

bool TQVSoundEditor::HasSelection() const {
    if (Row(FCurrent)) return true;
    for (const TColumn& column : FColumns)
        for (const TRow& row : column.Rows)
            if (row.Marked) return true;
    return false;
}

TQVSoundEditor::TRowRef TQVSoundEditor::EditedRow() const {
    for (int c = ColumnCount() - 1; c >= 0; --c)
        for (int r = static_cast<int>(FColumns[c].Rows.size()) - 1; r >= 0; --r)
            if (FColumns[c].Rows[r].Marked) return {c, r};
    return Row(FCurrent) ? FCurrent : TRowRef{};
}

// --- edits -----------------------------------------------------------------------------------------

void TQVSoundEditor::Synced(const std::function<void()>& body) {
    try {
        WhileSyncing(body);
    } catch (...) {
        Rebuild();
        throw;
    }
}

void TQVSoundEditor::DeleteSelectedSounds() {
    if (!FScore) return;
    std::vector<TQVSound*> doomed;
    for (int c = ColumnCount() - 1; c >= 0; --c)
        for (int r = static_cast<int>(FColumns[c].Rows.size()) - 1; r >= 0; --r)
            if (FColumns[c].Rows[r].Marked || FCurrent == TRowRef{c, r}) doomed.push_back(FColumns[c].Rows[r].Item);
    if (doomed.empty()) return;
    {
        TQVEditFrame frame(*FScore, UndoKind::DeleteSelection);
        if (frame.Refused()) return;
        for (TQVSound* sound : doomed) {
            if (TQVColumn* column = ColumnOf(sound))
                frame.Save(column);
            else
                frame.SaveItem(sound);
        }
        for (TQVSound* sound : doomed) delete sound;
        // The rows point at freed items until the rebuild.
        FColumns.clear();
        FCurrent = {};
        frame.Touched(0);
        Synced([&] { frame.Finish(); });
    }
    Rebuild();
    if (OnSelectChanged) OnSelectChanged(this);
}

void TQVSoundEditor::SetSelectedClip(uint8_t kind, TQVStream& stream) {
    TQVSound* sound = Row(EditedRow()) ? Row(EditedRow())->Item : nullptr;
    if (sound && FScore) {
        TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
        if (frame.Refused()) return;
        if (TQVColumn* column = ColumnOf(sound))
            frame.Save(column);
        else
            frame.SaveItem(sound);
        sound->LoadData(stream);
        sound->Data().SetU8(SoundItemRec::SoundKind, kind);
        // The new clip is the item's own: an entry of the sound list would
        // otherwise still play, and the clip would not be saved.
        sound->Data().SetI16(SoundItemRec::SoundNumber, -1);
        sound->PrepareOutput();
        frame.MarkChanged();
        Synced([&] { frame.Finish(); });
    }
    const TQVItem* kept = sound;
    Rebuild();
    if (const TRowRef again = RowOfItem(kept); again.Valid()) SetCurrentRow(again);
}

void TQVSoundEditor::SetCurrentVolume(int percent) {
    TQVSound* sound = CurrentSound();
    if (!sound || !FScore) return;
    const auto volume = static_cast<uint8_t>(std::clamp(percent, 0, 100));
    if (volume == sound->Volume()) return;
    TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
    if (frame.Refused()) return;
    if (TQVColumn* column = ColumnOf(sound))
        frame.Save(column);
    else
        frame.SaveItem(sound);
    sound->SetVolume(volume);
    frame.MarkChanged();
    Synced([&] { frame.Finish(); });
}

void TQVSoundEditor::MoveCurrentSound(int ticks) {
    TQVSound* sound = CurrentSound();
    if (!sound || !FScore || ticks == 0) return;
    Synced([&] { TQVEditing(*FScore).MoveSoundItem(sound, ticks); });
    Rebuild();
    // The moved sound stays chosen, the cursor at its start.
    if (const TRowRef moved = RowOfItem(sound); moved.Valid()) ChooseRow(moved);
}

// --- following -----------------------------------------------------------------------------------

void TQVSoundEditor::SyncToCursor() {
    TQVWindow* window = LaneWindow(FScore);
    if (FSyncing || !window) return;
    FCursorColumn = window->FCursorMeasure;
    FCursorTick = window->FCursorTick;
    InvalidateLane();
    ScrollToActive();
}

// Horizontal only: the cursor comes into view.
void TQVSoundEditor::ScrollToActive() {
    if (!FScore || FCursorColumn < 0 || FCursorColumn >= ColumnCount()) return;
    const QRect area = LaneArea();
    QScrollBar* h = HorzBar();
    const int x = Scaled(FColumns[FCursorColumn].Rect.Left) + FZoom * FCursorTick / 100 / TicksPerUnit;
    const int right = Scaled(FColumns[FCursorColumn].Rect.Right);
    int hpos = h->value();
    if (x <= hpos + 4)
        hpos = x - 2;
    else if (x - hpos >= area.width() - 4)
        hpos = x + area.width() - 2 < right ? x - area.width() + 2 : right - area.width() + 2;
    ScrollBarTo(h, hpos);
}

// --- painting --------------------------------------------------------------------------------------

void TQVSoundEditor::PaintLane(QPainter& p, const QRect& clip) {
    const QRect area = LaneArea();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(clip, palette().color(QPalette::Base));
    if (!FScore) return;
    QFont font("Arial");
    font.setPointSizeF(std::max(1.0, FZoom * 8 / 100.0));
    p.setFont(font);
    const QFontMetrics metrics(font, p.device());
    const int sx = HorzBar()->value();
    const int sy = VertBar()->value();
    const int bottom = area.height();
    QPen dotted(Qt::gray);
    dotted.setStyle(Qt::DotLine);
    const QColor chosen = FFocused ? QColor(Qt::red) : QColor(Qt::gray);
    for (int c = ColumnCount() - 1; c >= 0; --c) {
        const TColumn& column = FColumns[c];
        const QRect r = LaneToClient(column.Rect);
        if (r.right() + 1 < clip.left() || r.left() > clip.right()) continue;
        const int length = column.Length;
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(r.right() + 1, -sy, r.right() + 1, bottom - sy);
        p.drawLine(r.left(), bottom - 3 - sy, r.right() + 1, bottom - 3 - sy);
        if (column.Layout)
            p.drawText(r.left() + 2, r.top() + metrics.ascent(), QString::number(column.Layout->MeasureNumber));
        const int beats = column.Layout ? column.Layout->TimeSignature >> 8 : 0;
        p.setPen(dotted);
        for (int i = 1; i < beats; ++i) {
            const int x = r.left() + i * (length / beats) * FZoom / 100 / TicksPerUnit;
            p.drawLine(x, r.top(), x, bottom);
        }
        // Ticks of 8 each along the bottom.
        p.setPen(Qt::black);
        for (int t = 0; t < length; t += 8) {
            const int x = r.left() + FZoom * t / 100 / TicksPerUnit;
            p.drawLine(x, bottom - 5, x, bottom - 1);
        }
        for (int i = static_cast<int>(column.Rows.size()) - 1; i >= 0; --i) {
            const TRow& row = column.Rows[i];
            const QRect bar = LaneToClient(row.Rect);
            if (bar.right() < clip.left() || bar.left() > clip.right()) continue;
            p.setPen(Qt::black);
            p.drawLine(bar.left(), bar.bottom() - 2, bar.left(), bar.bottom());
            const QColor fill = row.Marked || FCurrent == TRowRef{c, i} ? chosen : QColor(Qt::yellow);
            const QRect shape(QPoint(bar.left(), bar.top() + 1), QPoint(bar.right(), bar.bottom() - 1));
            p.setPen(FZoom < 50 ? fill : QColor(Qt::black));
            p.setBrush(fill);
            p.drawRect(shape.adjusted(0, 0, -1, -1));
            p.setBrush(Qt::NoBrush);
        }
    }
    if (FCursorColumn >= 0 && FCursorColumn < ColumnCount()) {
        const int x = Scaled(FColumns[FCursorColumn].Rect.Left) + FZoom * FCursorTick / 100 / TicksPerUnit - sx;
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(FFocused ? QColor(Qt::yellow) : QColor(Qt::darkCyan), 3));
        p.drawLine(x, -sy, x, bottom - 2);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

// --- cursor, mouse and keys ---------------------------------------------------------------------

void TQVSoundEditor::MoveCursor(int column, int tick, bool selectRow) {
    FCursorColumn = column;
    FCursorTick = tick;
    if (TQVWindow* window = LaneWindow(FScore)) Synced([&] { window->MoveCursorTo(column, tick, true); });
    if (selectRow) SelectRowAtCursor();
    InvalidateLane();
    ScrollToActive();
}

void TQVSoundEditor::SetCursorFromLaneX(int x) {
    for (const TColumn& column : FColumns)
        if (column.Rect.Right > x) {
            MoveCursor(column.Index, std::max(0, (x - column.Rect.Left) * TicksPerUnit), false);
            return;
        }
}

void TQVSoundEditor::ChooseRow(TRowRef ref) {
    const TRow* row = Row(ref);
    if (!row) return;
    SetCurrentRow(ref);
    MoveCursor(FColumns[ref.Column].Index, row->Tick, false);
}

void TQVSoundEditor::UpdateDragFeedback() {
    const TRow* row = Row(FCurrent);
    if (!FDragging || !row) {
        HideFeedback();
        return;
    }
    QRect frame = LaneToClient(row->Rect).translated(FDragX - FDragStartX, 0).adjusted(0, 0, -1, -1);
    SetFeedback(frame.intersected(LaneArea()));
}

void TQVSoundEditor::PressMouse(QMouseEvent* event, bool doubleClick) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    FDoubleClick = doubleClick;
    if (!FScore || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const TRowRef hit = RowAt(pos);
    if (!hit.Valid()) {
        ClearMarks();
        if (LaneArea().contains(pos))
            SetCursorFromLaneX((pos.x() - LaneArea().left() + HorzBar()->value()) * 100 / FZoom);
        SelectRowAtCursor();
        return;
    }
    const TQVItem* item = Row(hit)->Item;
    if (event->modifiers() & Qt::ControlModifier) {
        FColumns[hit.Column].Rows[hit.Row].Marked = !Row(hit)->Marked;
        FCurrent = hit;
        InvalidateLane();
        if (OnSelectChanged) OnSelectChanged(this);
    } else {
        ClearMarks();
        SetCurrentRow(hit);
        if (!doubleClick) {
            FDragging = true;
            FDragStartX = FDragX = pos.x();
            UpdateDragFeedback();
        }
    }
    // A handler may have rebuilt the rows.
    if (const TRowRef again = RowOfItem(item); again.Valid())
        MoveCursor(FColumns[again.Column].Index, Row(again)->Tick, false);
}

void TQVSoundEditor::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        CancelDrag();
        Report(e);
    }
}

void TQVSoundEditor::mousePressEvent(QMouseEvent* event) {
    Guarded([&] { PressMouse(event, false); });
}

void TQVSoundEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    Guarded([&] { PressMouse(event, true); });
}

void TQVSoundEditor::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (FDragging && x != FDragX) {
        FDragX = x;
        UpdateDragFeedback();
    }
}

void TQVSoundEditor::mouseReleaseEvent(QMouseEvent*) {
    try {
        if (FDragging) {
            const int moved = (FDragX - FDragStartX) * 100 / FZoom * TicksPerUnit;
            CancelDrag();
            MoveCurrentSound(moved);
        }
        if (OnMouseUp) OnMouseUp(this, FDoubleClick);
    } catch (const std::exception& e) {
        Report(e);
    }
    FDoubleClick = false;
}

void TQVSoundEditor::GoTo(int column, int tick) {
    if (column < 0 || column >= ColumnCount()) return;
    tick = std::clamp(tick, 0, FColumns[column].Length - 1);
    if (column != FCursorColumn || tick != FCursorTick) MoveCursor(column, tick);
}

void TQVSoundEditor::StepRow(int direction) {
    if (!Row(FCurrent)) return;
    TRowRef next{FCurrent.Column, FCurrent.Row + direction};
    // Past the column's rows: the nearest column that has rows.
    while (!Row(next)) {
        next.Column += direction;
        if (next.Column < 0 || next.Column >= ColumnCount()) return;
        next.Row = direction < 0 ? static_cast<int>(FColumns[next.Column].Rows.size()) - 1 : 0;
    }
    ChooseRow(next);
}

void TQVSoundEditor::keyPressEvent(QKeyEvent* event) {
    if (!FScore) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int column = FCursorColumn;
    const bool known = column >= 0 && column < ColumnCount();
    const int lastTick = known ? FColumns[column].Length - 1 : 0;
    const TLaneEvent* fired = nullptr;
    Guarded([&] {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: fired = &OnEnterClick; break;
        case Qt::Key_Insert: fired = &OnInsertClick; break;
        case Qt::Key_Delete: fired = &OnDeleteClick; break;
        case Qt::Key_Home: GoTo(ctrl ? 0 : column, 0); break;
        case Qt::Key_End:
            if (ctrl)
                GoTo(ColumnCount() - 1, ColumnCount() > 0 ? FColumns.back().Length - 1 : 0);
            else
                GoTo(column, lastTick);
            break;
        case Qt::Key_Left:
            if (!known) break;
            if (ctrl)
                GoTo(column - 1, FCursorTick);
            else if (FCursorTick > 0)
                GoTo(column, FCursorTick - 1);
            else if (column > 0)
                GoTo(column - 1, FColumns[column - 1].Length - 1);
            break;
        case Qt::Key_Right:
            if (!known) break;
            if (ctrl)
                GoTo(column + 1, FCursorTick);
            else if (FCursorTick < lastTick)
                GoTo(column, FCursorTick + 1);
            else
                GoTo(column + 1, 0);
            break;
        case Qt::Key_Up: StepRow(-1); break;
        case Qt::Key_Down: StepRow(1); break;
        default: QWidget::keyPressEvent(event); return;
        }
        if (fired && *fired) (*fired)(this);
    });
}

} // namespace qv
