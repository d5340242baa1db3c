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

} // namespace

// Without bars the content is ContentBase high; Recalculate sets the size anew once there are
// rows.
TQVSoundEditor::TQVSoundEditor(QWidget* parent) : TQVRowLane(parent, TicksPerUnit) { FContentHeight = ContentBase; }

// --- rows --------------------------------------------------------------------------------------

TQVSound* TQVSoundEditor::CurrentSound() const {
    const TRow* row = Row(FCurrent);
    return row ? row->Item : nullptr;
}

// Rows are added in item order. A column the piece does not have gives a null items pointer, which
// the loop condition turns into no rows. The type is checked besides the cast, so an object of the
// class with another item type gets no bar.
void TQVSoundEditor::AddColumnRows(TColumn& column, TQVPiece& piece) {
    const TQVColumn* items = piece.GetColumn(column.Index);
    for (int i = 0; items && i < items->GetItemCount(); ++i)
        if (auto* sound = dynamic_cast<TQVSound*>(items->GetItem(i)); sound && sound->ItemType() == itSound) {
            TRow row;
            row.Item = sound;
            // A negative position counts as 0, so a bar never starts left of its column.
            row.Tick = std::max<int>(0, sound->Data().I16(SoundItemRec::Position));
            column.Rows.push_back(row);
        }
}

// The window does the conversion, from milliseconds to ticks: 3 seconds go in as 3000.0. The
// 64-bit result is held between 0 and 16777216 before it is narrowed to int. Without a window, an
// active piece or a positive duration the length is 0.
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
    // The columns have to be placed first: the bars below start from column.Rect.Left and are cut
    // at end.
    const int end = PlaceColumns();
    StackLevels(end, [this, end](const TColumn& column, TRow& row) {
        // Only whole seconds count: a clip of 2.9 seconds is drawn as 2, and one shorter than a
        // second gets 0 ticks and just the 4 extra units below.
        const int seconds = static_cast<int>(std::floor(row.Item->GetDuration()));
        row.Rect.Left = column.Rect.Left + row.Tick / TicksPerUnit;
        // Example: a sound at tick 10 starts 10 / 4 = 2 units into its column; if its clip lasts
        // 96 ticks the bar is 96 / 4 + 4 = 28 units wide.
        row.Rect.Right = row.Rect.Left + ClipTicks(column.Index, row.Tick, seconds) / TicksPerUnit + 4;
        // A bar that would reach the end stops one unit short of it.
        if (row.Rect.Right >= end) row.Rect.Right = end - 1;
    });
    FinishLevels(end, ContentBase, FirstBarTop, BarHeight);
}

// Row references are index pairs and go stale in a rebuild, so the edits keep the item pointer and
// look its row up again here. Only pointers are compared; a null item or one without a row gives
// an invalid reference.
TQVSoundEditor::TRowRef TQVSoundEditor::RowOfItem(const TQVItem* item) const {
    for (int c = 0; item && c < ColumnCount(); ++c)
        for (int r = 0; r < static_cast<int>(FColumns[c].Rows.size()); ++r)
            if (FColumns[c].Rows[r].Item == item) return {c, r};
    return {};
}

// --- choosing --------------------------------------------------------------------------------------

bool TQVSoundEditor::HasSelection() const {
    if (Row(FCurrent)) return true;
    for (const TColumn& column : FColumns)
        for (const TRow& row : column.Rows)
            if (row.Marked) return true;
    return false;
}

// The search runs from the last column and row backwards, so with rows 1 and 4 of a column marked
// it returns row 4. The chosen row counts only when nothing is marked.
TQVSoundEditor::TRowRef TQVSoundEditor::EditedRow() const {
    for (int c = ColumnCount() - 1; c >= 0; --c)
        for (int r = static_cast<int>(FColumns[c].Rows.size()) - 1; r >= 0; --r)
            if (FColumns[c].Rows[r].Marked) return {c, r};
    return Row(FCurrent) ? FCurrent : TRowRef{};
}

// --- edits -----------------------------------------------------------------------------------------

void TQVSoundEditor::DeleteSelectedSounds() {
    if (!FScore) return;
    // The pointers are collected before anything changes. One test covers both marked and chosen,
    // so a sound that is both is listed, and deleted, once.
    std::vector<TQVSound*> doomed;
    for (int c = ColumnCount() - 1; c >= 0; --c)
        for (int r = static_cast<int>(FColumns[c].Rows.size()) - 1; r >= 0; --r)
            if (FColumns[c].Rows[r].Marked || FCurrent == TRowRef{c, r}) doomed.push_back(FColumns[c].Rows[r].Item);
    if (doomed.empty()) return;
    {
        TQVEditFrame frame(*FScore, UndoKind::DeleteSelection);
        if (frame.Refused()) return;
        // All owners are saved before the first delete. In a single loop, the second sound of an
        // owner would be saved when the first is already gone.
        for (TQVSound* sound : doomed) SaveOwnerOf(frame, sound);
        for (TQVSound* sound : doomed) delete sound;
        FinishDelete(frame);
    }
    // Until this rebuild the rows still point at the deleted sounds, so it comes before the
    // handler, which may ask for the selection.
    Rebuild();
    if (OnSelectChanged) OnSelectChanged(this);
}

void TQVSoundEditor::SetSelectedClip(uint8_t kind, TQVStream& stream) {
    TQVSound* sound = Row(EditedRow()) ? Row(EditedRow())->Item : nullptr;
    if (sound && FScore) {
        TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
        if (frame.Refused()) return;
        SaveOwnerOf(frame, sound);
        sound->LoadData(stream);
        sound->Data().SetU8(SoundItemRec::SoundKind, kind);
        // The new clip is the item's own: an entry of the sound list would
        // otherwise still play, and the clip would not be saved.
        sound->Data().SetI16(SoundItemRec::SoundNumber, -1);
        sound->PrepareOutput();
        frame.MarkChanged();
        Synced([&] { frame.Finish(); });
    }
    // The item outlives the edit, but its row does not outlive the rebuild. Without a sound this
    // is null, and no row is chosen below.
    const TQVItem* kept = sound;
    Rebuild();
    if (const TRowRef again = RowOfItem(kept); again.Valid()) SetCurrentRow(again);
}

void TQVSoundEditor::SetCurrentVolume(int percent) {
    TQVSound* sound = CurrentSound();
    if (!sound || !FScore) return;
    // Clamped before the cast: 300 becomes 100, where a bare cast to eight bits would give 44. An
    // unchanged volume returns before the frame opens, so it makes no undo step.
    const auto volume = static_cast<uint8_t>(std::clamp(percent, 0, 100));
    if (volume == sound->Volume()) return;
    TQVEditFrame frame(*FScore, UndoKind::ItemProperties);
    if (frame.Refused()) return;
    SaveOwnerOf(frame, sound);
    sound->SetVolume(volume);
    frame.MarkChanged();
    Synced([&] { frame.Finish(); });
}

void TQVSoundEditor::MoveCurrentSound(int ticks) {
    TQVSound* sound = CurrentSound();
    // A click without movement arrives here from the mouse release with 0 ticks and must not
    // become an edit.
    if (!sound || !FScore || ticks == 0) return;
    Synced([&] { TQVEditing(*FScore).MoveSoundItem(sound, ticks); });
    Rebuild();
    // The moved sound stays chosen, the cursor at its start.
    if (const TRowRef moved = RowOfItem(sound); moved.Valid()) ChooseRow(moved);
}

// --- following -----------------------------------------------------------------------------------

// Horizontal only: the cursor comes into view.
void TQVSoundEditor::ScrollToActive() { ScrollCursorIntoView(); }

// --- painting --------------------------------------------------------------------------------------

void TQVSoundEditor::PaintLane(QPainter& p, const QRect& clip) {
    const auto look = BeginPaint(p, clip);
    if (!look) return;
    const int sy = VertBar()->value();
    const int bottom = LaneArea().height();
    for (int c = ColumnCount() - 1; c >= 0; --c) {
        const TColumn& column = FColumns[c];
        const QRect r = LaneToClient(column.Rect);
        // QRect::right() is the last pixel inside, so the column's closing line stands at right()
        // + 1 and still has to be painted when only that pixel is in the clip.
        if (r.right() + 1 < clip.left() || r.left() > clip.right()) continue;
        const int length = column.Length;
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(r.right() + 1, -sy, r.right() + 1, bottom - sy);
        p.drawLine(r.left(), bottom - 3 - sy, r.right() + 1, bottom - 3 - sy);
        PaintMeasure(p, r, column.Layout, length, look->Metrics, bottom, look->Dotted);
        // Ticks of 8 each along the bottom.
        p.setPen(Qt::black);
        for (int t = 0; t < length; t += 8) {
            // Multiplying before dividing keeps small zooms exact: t = 8 gives 2 pixels at zoom
            // 100 and 1 at zoom 50.
            const int x = r.left() + FZoom * t / 100 / TicksPerUnit;
            p.drawLine(x, bottom - 5, x, bottom - 1);
        }
        // Painted from the last row to the first, so an earlier row lies on top where boxes touch.
        for (int i = static_cast<int>(column.Rows.size()) - 1; i >= 0; --i) {
            const TRow& row = column.Rows[i];
            const QRect bar = LaneToClient(row.Rect);
            if (bar.right() < clip.left() || bar.left() > clip.right()) continue;
            PaintRowBox(p, bar, row.Marked || FCurrent == TRowRef{c, i} ? look->Chosen : QColor(Qt::yellow));
            p.setBrush(Qt::NoBrush);
        }
    }
    PaintCursor(p, -sy, bottom);
}

// --- cursor, mouse and keys ---------------------------------------------------------------------

void TQVSoundEditor::UpdateDragFeedback() {
    const TRow* row = Row(FCurrent);
    if (!FDragging || !row) {
        HideFeedback();
        return;
    }
    // The frame follows the mouse sideways only and is cut to the lane area. The row itself keeps
    // its place until the button is released.
    QRect frame = LaneToClient(row->Rect).translated(FDragX - FDragStartX, 0).adjusted(0, 0, -1, -1);
    SetFeedback(frame.intersected(LaneArea()));
}

void TQVSoundEditor::PressMouse(QMouseEvent* event, bool doubleClick) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    // Noted before the early returns, so that the release reports a double click wherever it fell
    // and with whichever button.
    FDoubleClick = doubleClick;
    if (!FScore || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const TRowRef hit = RowAt(pos);
    if (!hit.Valid()) {
        PressOffRows(pos);
        return;
    }
    const TQVItem* item = Row(hit)->Item;
    if (event->modifiers() & Qt::ControlModifier) {
        ToggleMark(hit);
    } else {
        // A plain click drops all marks and chooses the row; Ctrl changes just the mark and starts
        // no drag. The second press of a double click starts none either.
        ClearMarks();
        SetCurrentRow(hit);
        if (!doubleClick) StartDrag(pos.x());
    }
    // A handler may have rebuilt the rows.
    if (const TRowRef again = RowOfItem(item); again.Valid())
        MoveCursor(FColumns[again.Column].Index, Row(again)->Tick, false);
}

void TQVSoundEditor::mouseMoveEvent(QMouseEvent* event) {
    DragTo(event->position().toPoint().x());
}

void TQVSoundEditor::mouseReleaseEvent(QMouseEvent*) {
    try {
        if (FDragging) {
            // Pixels to ticks, read before the drag is cancelled: 30 pixels are 120 ticks at zoom
            // 100 and 60 at zoom 200. The result is a multiple of 4.
            const int moved = (FDragX - FDragStartX) * 100 / FZoom * TicksPerUnit;
            CancelDrag();
            MoveCurrentSound(moved);
        }
        // Called after a possible move, and also for a release without a drag; an exception from
        // the move skips it.
        if (OnMouseUp) OnMouseUp(this, FDoubleClick);
    } catch (const std::exception& e) {
        Report(e);
    }
    FDoubleClick = false;
}

void TQVSoundEditor::GoTo(int column, int tick) {
    if (column < 0 || column >= ColumnCount()) return;
    // The last tick the cursor can take is Length - 1: tick 500 in a column of 384 becomes 383.
    tick = std::clamp(tick, 0, FColumns[column].Length - 1);
    if (column != FCursorColumn || tick != FCursorTick) MoveCursor(column, tick);
}

void TQVSoundEditor::keyPressEvent(QKeyEvent* event) {
    if (!FScore) return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int column = FCursorColumn;
    const bool known = column >= 0 && column < ColumnCount();
    const int lastTick = known ? FColumns[column].Length - 1 : 0;
    Guarded([&] {
        // The lane's key events come first; a key taken there does not move the cursor. The return
        // leaves only the lambda.
        if (FireKey(event->key())) return;
        switch (event->key()) {
        case Qt::Key_Home: GoTo(ctrl ? 0 : column, 0); break;
        case Qt::Key_End:
            if (ctrl)
                GoTo(ColumnCount() - 1, ColumnCount() > 0 ? FColumns.back().Length - 1 : 0);
            else
                GoTo(column, lastTick);
            break;
        case Qt::Key_Left:
            if (!known) break;
            // Ctrl keeps the tick and changes the column; GoTo shortens the tick if the new column
            // is shorter, and ignores column -1 when the cursor is already in the first.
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
            // Past the last tick the cursor goes to the start of the next column; in the last
            // column GoTo finds no such column and nothing happens.
            break;
        case Qt::Key_Up: StepRow(-1); break;
        case Qt::Key_Down: StepRow(1); break;
        default: QWidget::keyPressEvent(event); return;
        }
    });
}

} // namespace qv
