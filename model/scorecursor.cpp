// The score as the active view's cursor sees it: the objects under the
// cursor, creating missing measures, columns and parts, where an item goes in
// a measure, the view style switch and the bookmarks.
#include "model/column.h"
#include "model/itemfields.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/voice.h"

#include <stdexcept>

namespace qv {

namespace {
// Turns the cursor indexes held by the active view into model objects and does the edits that
// start from them. The GetActive methods walk down from the window to piece, part and staff or
// measure, and give null as soon as a step above is missing. The Ensure methods read a negative
// index as the cursor's own and then append what is missing up to the index asked for.
// FindItemInsertIndex scans one measure's items by tick to place a new one. A change of view style
// is stored first, then laid out, and only then is the cursor checked against the new layout.
constexpr int MaxAppendedWithView = 10000;
} // namespace

// Null without an active window. The other GetActive methods rely on this: once a piece has come
// back, they use GetActiveWindow() again without testing it.
TQVPiece* TQVScore::GetActivePiece() {
    TQVScoreView* view = GetActiveWindow();
    return view ? GetPiece(view->FCursorPiece) : nullptr;
}

TQVPart* TQVScore::GetActivePart() {
    TQVPiece* piece = GetActivePiece();
    return piece ? piece->GetPart(GetActiveWindow()->FCursorPart) : nullptr;
}

TQVStaff* TQVScore::GetActiveStaff() {
    TQVPart* part = GetActivePart();
    return part ? part->GetStaff(GetActiveWindow()->FCursorStaff) : nullptr;
}

// A synchronized part takes its voices from staff 0 whatever staff the cursor is on, so the voice
// may belong to another staff than the one GetActiveStaff returns.
TQVVoice* TQVScore::GetActiveVoice() {
    TQVPart* part = GetActivePart();
    if (!part) return nullptr;
    TQVScoreView* view = GetActiveWindow();
    TQVStaff* staff = part->GetStaff(part->IsSynchronized() ? 0 : view->FCursorStaff);
    return staff ? staff->GetVoice(view->FCursorVoice) : nullptr;
}

TQVColumn* TQVScore::GetActiveColumn() {
    TQVPiece* piece = GetActivePiece();
    return piece ? piece->GetColumn(GetActiveWindow()->FCursorMeasure) : nullptr;
}

TQVMeasure* TQVScore::GetActiveMeasure() {
    TQVPart* part = GetActivePart();
    return part ? part->GetMeasure(GetActiveWindow()->FCursorMeasure) : nullptr;
}

// Creates the measure only: the piece and the part must already exist, or the result is null. A
// window is required even when all three indexes are given.
TQVMeasure* TQVScore::EnsureMeasure(int column, int part, int piece) {
    TQVScoreView* view = GetActiveWindow();
    if (!view) return nullptr;
    if (column < 0) column = view->FCursorMeasure;
    if (part < 0) part = view->FCursorPart;
    if (piece < 0) piece = view->FCursorPiece;
    TQVPiece* p = GetPiece(piece);
    TQVPart* pt = p ? p->GetPart(part) : nullptr;
    // The column is tested again because the cursor's own measure index, taken over above, may be
    // negative too.
    if (!pt || column < 0) return nullptr;
    return pt->EnsureMeasure(column);
}

TQVColumn* TQVScore::EnsureColumn(int column, int piece) {
    TQVScoreView* view = GetActiveWindow();
    if (view) {
        if (column < 0) column = view->FCursorMeasure;
        if (piece < 0) piece = view->FCursorPiece;
    } else {
        // Without a view there is no cursor to fall back on: the first piece is used whatever
        // piece was asked for, and a negative column cannot be resolved.
        piece = 0;
        if (column < 0) return nullptr;
    }
    TQVPiece* p = GetPiece(piece);
    if (!p) return nullptr;
    if (view) {
        // At most 10000 columns are appended in one call.
        int appended = 0;
        // Columns are appended one by one, so the gap before the wanted one is filled as well:
        // with 3 columns and column 5, three are added and the count becomes 6.
        while (p->GetColumnCount() <= column && appended < MaxAppendedWithView) {
            p->AddNewColumn();
            ++appended;
        }
        // Reached when the cap stopped the loop early, as for column 20000 in a piece of 3, which
        // ends at 10003 columns. Those already appended stay in the piece.
        if (p->GetColumnCount() <= column) throw std::out_of_range("List index out of bounds");
        return p->GetColumn(column);
    }
    return p->EnsureColumn(column);
}

TQVPart* TQVScore::EnsurePart(int part, int piece) {
    TQVScoreView* view = GetActiveWindow();
    if (view) {
        if (piece < 0) piece = view->FCursorPiece;
    } else {
        piece = 0;
        if (part < 0) return nullptr;
    }
    // The view is not null here if part is negative, since the branch without a view has already
    // returned for that case.
    if (part < 0) part = view->FCursorPart;
    TQVPiece* p = GetPiece(piece);
    if (!p) return nullptr;
    int appended = 0;
    // Nothing in the loop adds the new part to the piece. It counts on the TQVPart constructor for
    // that, as GetPartCount() must grow for the loop to end; without a view there is no other
    // limit.
    while (p->GetPartCount() <= part && (!view || appended < MaxAppendedWithView)) {
        // A default part: one staff with one voice, and a first measure that
        // starts with a clef in the current insertion style.
        auto* newPart = new TQVPart(p);
        auto* staff = new TQVStaff(newPart);
        // Adds a voice only if the staff came without one, so it is not given a second.
        if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        TQVMeasure* measure = newPart->EnsureMeasure(0);
        InitDefaultClef(CreateItem(itClef, measure));
        ++appended;
    }
    return p->GetPart(part);
}

// Returns the index of the first item, from startIndex on, that the new item must precede, or the
// item count if there is none. The result is only meaningful if the items with a tick are already
// in tick order. A negative startIndex counts as 0.
int TQVScore::FindItemInsertIndex(TQVMeasure* measure, const TQVVoiceRef& voiceRef, bool before, int startIndex,
                                  int tick) const {
    if (!measure) return 0;
    const int count = measure->GetItemCount();
    for (int i = std::max(0, startIndex); i < count; ++i) {
        const TQVItem* item = measure->GetItem(i);
        const uint8_t t = item->ItemType();
        const uint16_t id = item->VoiceRef.VoiceId;
        switch (t) {
        case itNote:
        case itBeatRepeat:
        case itRest: {
            const int at = ItemTick(item);
            if (tick < at) return i;
            // Voice ids break a tie on the tick. With voices 0, 1 and 2 at one tick and a new item
            // of voice 1, `before` gives index 1, ahead of its own voice, and otherwise index 2,
            // behind it.
            if (tick == at && ((before && id >= voiceRef.VoiceId) || id > voiceRef.VoiceId)) return i;
            break;
        }
        case itGraceGroup: {
            const int at = ItemTick(item);
            // The voice plays no part here: at an equal tick the group is passed over unless
            // `before` is set.
            if (tick < at || (before && at >= tick)) return i;
            break;
        }
        case itTuplet:
            // A tuplet at the same tick is passed over even with `before`, so the new item lands
            // behind it.
            if (tick < ItemTick(item)) return i;
            break;
        case itClef: case itKeySignature: case itDynamic: case itArpeggio: case itHang: case itTrill:
        case itTurn: case itFermata: case itArticulation: case itBracket: case itVibrato: case itPedal:
        case itFingering: case itStringNumber: case itLegato: case itBreath: case itGuitarLine:
        case itStaccato: case itPortamento: case itTremolo:
        case itMark162: case itOctaveLine: case itBarre: case itHarmonicLine: case itBarreBracket: {
            const int at = ItemTick(item);
            if (tick < at || (before && at >= tick)) return i;
            break;
        }
        default: break; // no time order
        }
    }
    return count;
}

void TQVScore::RemoveVoiceItems(TQVMeasure* measure, const TQVVoiceRef& voiceRef) {
    if (!measure) return;
    // Runs from the end because each delete is expected to take the item out of the measure's
    // list; the indexes still to be visited then stay valid.
    for (int i = measure->GetItemCount() - 1; i >= 0; --i) {
        TQVItem* item = measure->GetItem(i);
        const uint8_t t = item->ItemType();
        // Only these five types are removed. Grace groups, clefs, dynamics and other marks stay,
        // even if their VoiceRef matches.
        if (t != itNote && t != itRest && t != itBeatRepeat && t != itMeasureRepeat && t != itTuplet)
            continue;
        const TQVVoiceRef& r = item->VoiceRef;
        if (r.PartIndex == voiceRef.PartIndex && r.VoiceId == voiceRef.VoiceId && r.StaffIndex == voiceRef.StaffIndex)
            delete item;
    }
}

// The style is held twice, in FViewStyle and in the settings record, and both must change
// together. Without an active view the work ends after layout and repaint.
void TQVScore::SetViewStyle(TQVViewStyle value) {
    if (value == FViewStyle) return;
    FViewStyle = value;
    FSettings.SetU8(ScoreRec::ViewStyle, static_cast<uint8_t>(value));
    TQVScoreView* view = GetActiveWindow();
    if (view) view->ClearSelection(true);
    Relayout(0, -1, -1);
    InvalidateViews();
    InvalidateRulers();
    if (!view) return;
    view->ScrollCursorIntoView(-1, false);
    // The cursor is hidden while it is validated against the new layout. The handler shows it
    // again before passing the error on, so a failure does not leave it hidden.
    view->SetCursorShown(false);
    try {
        view->ValidateCursor(false);
    } catch (...) {
        view->SetCursorShown(true);
        throw;
    }
    view->SetCursorShown(true);
    view->UpdateRuleMarkers();
    view->UpdateStatusButtons();
    // The active voice is looked up only now, after ValidateCursor, so that it matches the cursor
    // as validated for the new style.
    view->DoActiveChanged(GetActiveVoice());
    view->ClearMouseLocation();
}

bool TQVScore::IsBookmarkSet(int index) {
    TQVScoreView* view = GetActiveWindow();
    return view && view->IsBookmarkSet(index);
}

void TQVScore::ToggleBookmark(int index) {
    if (TQVScoreView* view = GetActiveWindow()) view->SetBookmark(index);
}

void TQVScore::GotoBookmark(int index) {
    if (TQVScoreView* view = GetActiveWindow()) view->GotoBookmark(index);
}

// A new part's clef: treble, in the insertion style of the score.
void TQVScore::InitDefaultClef(TQVItem* clef) {
    // Also covers a null clef, for which the cast gives null, so EnsurePart can pass on
    // CreateItem's result untested.
    auto* mark = dynamic_cast<TQVMark*>(clef);
    if (!mark) return;
    mark->SetValue(1);
    mark->Data().SetU8(MarkRec::SymbolSet, static_cast<uint8_t>(NoteStyle()));
    // The clamp keeps the cast to one byte from wrapping: 300 would become 44 without it and is
    // stored as 255.
    mark->SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(FontScale(), 0, 255)));
    mark->Data().SetI32(MarkRec::Color, static_cast<int32_t>(NewItemColor));
}

} // namespace qv
