// Key signatures inserted at the cursor: in the cursor's measure column (and
// from there in every part's measure), or in the cursor's part alone when the
// cursor stands inside the measure. The score's key change mode decides what
// becomes of the notes after a changed key.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"

#include <algorithm>
#include <array>

namespace qv {

using namespace MarkInsertion;

namespace {

using TKeyBlock = std::array<uint16_t, 7>;

// The key code and block of a key-signature mark (none: key 0, empty block).
struct TKey {
    int Code = 0;
    TKeyBlock Block{};
};

TKey KeyOf(const TQVItem* item) {
    TKey key;
    const auto* mark = dynamic_cast<const TQVMark*>(item);
    if (!mark) return key;
    key.Code = mark->Value();
    const std::vector<uint16_t>& block = mark->ExtraBlock();
    for (size_t i = 0; i < key.Block.size() && i < block.size(); ++i)
        key.Block[i] = block[i];
    return key;
}

// The 14 bytes of a key block as its seven entries.
TKeyBlock BlockOf(const uint8_t* bytes) {
    TKeyBlock block{};
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return block;
}

// A new key only changes the notes when its code differs, or a block given
// with it differs from the old key's.
bool KeyChanged(const TKey& old, uint8_t key, const uint8_t* keyBlock) {
    return old.Code != key || (keyBlock && BlockOf(keyBlock) != old.Block);
}

// The fields every key signature made or changed here takes.
void SetKeyFields(TQVScore& score, TQVMark& mark, uint8_t key, const uint8_t* keyBlock, uint8_t flags) {
    mark.SetValue(key);
    mark.Data().SetU8(MarkRec::ViewFlags, flags);
    mark.SetOffsetX(TQVViewStyle::vsAll, 0);
    mark.Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(score.NoteStyle()));
    mark.SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(score.FontScale(), 0, 255)));
    mark.Data().SetI32(MarkRec::Color, static_cast<int32_t>(score.NewItemColor));
    if (score.FInsertSession) mark.FRunFlags |= RunFlag::Selected;
    if (keyBlock) {
        const TKeyBlock block = BlockOf(keyBlock);
        mark.ExtraBlock().assign(block.begin(), block.end());
    }
}

// The tick a key goes to: the cursor's, or the measure's last with a bar line
// under the mouse (when the column is laid out).
int KeyTick(const TQVScoreView& view, const TQVColumnLayout* layout) {
    if (view.FMouseColumnEdge >= 0 && layout) return std::max(0, layout->Length - 1);
    return std::max(0, view.FCursorTick);
}

// The direction of a transposing key change mode: 2 up, 3 down; 0 for the
// others.
int TransposeDirection(uint8_t mode) {
    return mode == 2 ? 1 : mode == 3 ? -1 : 0;
}

} // namespace

int MarkInsertion::FreeKeyCode(const TQVItem* keyMark) {
    const auto* mark = dynamic_cast<const TQVMark*>(keyMark);
    if (!mark) return 0;
    int sharps = 0;
    for (const uint16_t entry : mark->ExtraBlock()) {
        switch (entry & 0xFF) {
        case 1:
        case 102:
        case 104:
        case 134:
        case 136:
        case 138:
            --sharps;
            break;
        case 2:
            sharps -= 2;
            break;
        case 3:
        case 103:
        case 105:
        case 135:
        case 137:
        case 139:
            ++sharps;
            break;
        case 4:
            sharps += 2;
            break;
        default:
            break;
        }
    }
    sharps = std::clamp(sharps, -7, 7);
    return sharps > 0 ? sharps : sharps < 0 ? 10 - sharps : 0;
}

TQVMark* TQVEditing::InsertKeySignature(uint8_t key, const uint8_t* keyBlock, uint8_t flags) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    const TQVScoreView& view = *frame.View();
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return nullptr;
    const int before = piece->GetColumnCount();
    TQVColumn* column = FScore.EnsureColumn(-1, -1);
    for (int c = before; c < piece->GetColumnCount(); ++c)
        frame.Inserted(piece->GetColumn(c));
    if (!column) return nullptr;
    const int columnIndex = column->ColumnIndex();
    frame.HoldRecalculate();
    frame.ThenRecalculate();

    // Inside the measure the key belongs to the cursor's part.
    if (view.FMouseColumnEdge < 0 && view.FCursorTick != 0) {
        TQVMark* mark = InsertPartKeySignature(key, keyBlock, flags);
        frame.Finish();
        return mark;
    }
    const int tick = KeyTick(view, piece->GetColumnLayout(columnIndex));

    TQVMark* mark = nullptr;
    for (TQVItem* item : column->Items())
        if (item->ItemType() == itKeySignature && MeasureItem::StartOf(item) == tick) {
            mark = dynamic_cast<TQVMark*>(item);
            if (mark) break;
        }
    // The key in force before: the reused mark's, else the last one of the
    // earlier columns.
    const TQVItem* earlier = nullptr;
    for (int c = columnIndex - 1; !mark && !earlier && c >= 0; --c) {
        const TQVColumn* previous = piece->GetColumn(c);
        for (int i = previous ? previous->GetItemCount() - 1 : -1; i >= 0 && !earlier; --i)
            if (previous->GetItem(i)->ItemType() == itKeySignature) earlier = previous->GetItem(i);
    }
    const TKey old = KeyOf(mark ? mark : earlier);

    frame.Save(column);
    frame.SaveProperties(ObjectKind::Piece, piece);
    if (!mark) {
        TQVItem* item = CreateLockedItem(itKeySignature, column, column->FListLock);
        mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return nullptr;
        }
        TQVVoiceRef cursor;
        cursor.StaffIndex = static_cast<uint8_t>(std::max(0, view.FCursorStaff));
        cursor.VoiceIndex = static_cast<uint8_t>(std::max(0, view.FCursorVoice));
        mark->Data().SetU8(MarkRec::VoiceCode, VoiceByte(cursor));
        mark->SetPosition(static_cast<uint16_t>(tick));
        column->InsertItem(0, mark);
    }
    SetKeyFields(FScore, *mark, key, keyBlock, flags);

    TQVUndoRecord* record = frame.Record();
    piece->ApplyKeySignature(columnIndex, record);
    if (KeyChanged(old, key, keyBlock)) {
        if (FScore.FKeyChangeMode == 1) {
            piece->RespellPitches(columnIndex, tick, record, true);
            for (int p = 0; p < piece->GetPartCount(); ++p)
                piece->GetPart(p)->UpdateTransposedPitches(record, columnIndex);
        } else if (const int direction = TransposeDirection(FScore.FKeyChangeMode)) {
            piece->UpdateNotesAfterKeyChange(columnIndex, tick, record, direction, mark);
        }
    }
    frame.Touched(view.FCursorPage - 1);
    frame.Finish();
    return mark;
}

TQVMark* TQVEditing::InsertPartKeySignature(uint8_t key, const uint8_t* keyBlock, uint8_t flags) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    const TQVScoreView& view = *frame.View();
    TQVMeasure* measure = EnsureCursorMeasure(frame);
    if (!measure || !measure->Part()) return nullptr;
    TQVPart& part = *measure->Part();
    const int page = GetEditRelayoutPage();
    const TQVPiece* piece = part.Piece();
    const int tick = KeyTick(view, piece ? piece->GetColumnLayout(measure->Index()) : nullptr);
    const TQVVoiceRef cursor = CursorKey(FScore, view, part);

    TQVMark* mark = nullptr;
    const TQVItem* earlier = nullptr;
    for (TQVItem* item : measure->Items()) {
        if (item->ItemType() != itKeySignature) continue;
        const int at = MeasureItem::StartOf(item);
        if (at == tick && !mark) mark = dynamic_cast<TQVMark*>(item);
        if (at < tick) earlier = item;
    }
    for (int m = measure->Index() - 1; !mark && !earlier && m >= 0; --m) {
        const TQVMeasure* previous = part.GetMeasure(m);
        for (int i = previous->GetItemCount() - 1; i >= 0 && !earlier; --i)
            if (previous->GetItem(i)->ItemType() == itKeySignature) earlier = previous->GetItem(i);
    }
    const TKey old = KeyOf(mark ? mark : earlier);

    frame.Save(measure);
    if (!mark) {
        mark = dynamic_cast<TQVMark*>(measure->NewUnlistedItem(itKeySignature));
        if (!mark) return nullptr;
        mark->Data().SetU8(MarkRec::VoiceCode, VoiceByte(cursor));
        mark->VoiceRef = cursor;
        mark->SetPosition(static_cast<uint16_t>(tick));
        measure->InsertItem(FScore.FindItemInsertIndex(measure, cursor, true, 0, tick), mark);
    }
    SetKeyFields(FScore, *mark, key, keyBlock, flags);

    TQVUndoRecord* record = frame.Record();
    if (KeyChanged(old, key, keyBlock)) {
        if (FScore.FKeyChangeMode == 1) {
            part.RespellPitches(measure->Index(), tick, record, true);
            part.UpdateTransposedPitches(record, measure->Index());
        } else if (const int direction = TransposeDirection(FScore.FKeyChangeMode)) {
            part.UpdateNotesAfterKeyChange(measure->Index(), tick, record, direction, mark);
        }
    }
    frame.HoldRecalculate();
    frame.ThenRecalculate();
    frame.Touched(page - 1);
    frame.Finish();
    return mark;
}

} // namespace qv
