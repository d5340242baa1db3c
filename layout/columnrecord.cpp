#include "layout/columnrecord.h"
#include "layout/layoutnumbers.h"

#include "layout/columnframe.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace {

// The piece's tempo as the layout counts with it.
uint16_t PieceTempo(const TQVPiece& piece) {
    return LimitTempo(piece.Tempo());
}

// The tick at which an item ends in its measure: notes and rests at their
// position plus length, type-40 marks at position plus value, tuplets at
// position plus their scaled duration; -1 for items that do not count.
int64_t ContentEnd(const TQVItem& item) {
    const TQVRecord& data = item.Data();
    switch (item.ItemType()) {
    case itNote:
        return int64_t{data.U16(NoteRec::Position)} + data.U16(NoteRec::Length);
    case itRest:
        return int64_t{data.U16(RestRec::Position)} + data.U16(RestRec::Length);
    case itBeatRepeat:
        return int64_t{data.U16(MarkRec::Position)} + data.U16(MarkRec::ValueWord);
    case itTuplet:
        return int64_t{data.U16(MarkRec::Position)} + ScaleTupletDuration(data.U8(MarkRec::Value),
                                                                          data.U8(MarkRec::SecondValue),
                                                                          data.U16(MarkRec::ValueWord));
    default:
        return -1;
    }
}

// Where an item of a long list ends, in ticks from the start of the column
// that holds its measure: a mark at its position plus its value word (the
// length of octave lines and other span marks), a note at its position plus
// its length; -1 for other items.
int64_t LongItemEnd(const TQVItem& item) {
    const TQVRecord& data = item.Data();
    if (item.ItemType() == itNote) return int64_t{data.U16(NoteRec::Position)} + data.U16(NoteRec::Length);
    if (dynamic_cast<const TQVMark*>(&item))
        return int64_t{data.U16(MarkRec::Position)} + data.U16(MarkRec::ValueWord);
    return -1;
}

// Whether the column shows more than one staff: in the score views when the
// piece has more than one part or its first part more than one staff, in the
// part views when the part laid out has more than one staff.
bool SeveralStavesShown(ColumnLayoutContext& ctx) {
    const TQVPiece& piece = *ctx.Piece;
    switch (ctx.EffectiveViewStyle) {
    case TQVViewStyle::vsComposition:
        return piece.GetPartCount() > 1 ||
               (piece.GetPartCount() == 1 && piece.GetPart(0)->GetStaffCount() > 1);
    case TQVViewStyle::vsPart:
    case TQVViewStyle::vsVoice: {
        const TQVPart* part = ActivePartOf(ctx);
        return part && part->GetStaffCount() > 1;
    }
    default:
        return false;
    }
}

// Grows the per-part records to the piece's parts, their staff and voice
// records to each part's staves and voices.
void GrowPartRecords(TQVColumnLayout& column, const TQVPiece& piece) {
    const size_t parts = static_cast<size_t>(piece.GetPartCount());
    if (column.Parts.size() < parts) column.Parts.resize(parts);
    for (size_t p = 0; p < parts; ++p) {
        TQVPartLayout& record = column.Parts[p];
        const TQVPart* part = piece.GetPart(static_cast<int>(p));
        record.Column = &column;
        const size_t staves = static_cast<size_t>(part->GetStaffCount());
        if (record.Staves.size() < staves) record.Staves.resize(staves);
        const size_t voices = static_cast<size_t>(part->GetVoiceCount());
        if (record.Voices.size() < voices) record.Voices.resize(voices);
        for (TQVVoiceSlot& slot : record.Voices)
            slot.EndTick = 0;
    }
}

// The piece's start values: pick-up or the first column's own time signature,
// the piece's tempo, measure number 1, nothing carried.
void StartPiece(ColumnLayoutContext& ctx, TQVColumnLayout& c) {
    const TQVPiece& piece = *ctx.Piece;
    c.StartTick = 0;
    c.TimeSignatureMark = nullptr;
    const uint16_t pickup = piece.Pickup();
    const TQVColumn* first = piece.GetColumn(0);
    if ((pickup >> 8) != 0 && (pickup & 0xFF) != 0) {
        c.TimeSignature = pickup;
    } else if (first && first->TimeSignature() != 0) {
        c.TimeSignature = first->TimeSignature();
    } else {
        c.TimeSignature = 0;
    }
    c.Length = c.TimeSignature != 0 ? TimeSignatureLength(c.TimeSignature) : 0;
    // A time-signature mark of the column sets the real running values.
    c.RunningTimeSignature = c.TimeSignature != 0 ? 0x0404 : 0;
    c.RunningLength = c.TimeSignature != 0 ? 512 : 0;
    FitFreeMeasureLength(piece, c);
    c.KeyItem = nullptr;
    c.KeyMark = nullptr;
    c.MeasureNumberItem = nullptr;
    c.MergeCountdown = 0;
    c.MeasureNumber = 1;
    c.RehearsalNumber = 0;
    c.Type37Mark = nullptr;
    c.SpanningItems.clear();
    c.SwingMarks.clear();
    c.Tempo = PieceTempo(piece);
    c.TickMs = TickMsAt(c.Tempo);
    for (TQVPartLayout& part : c.Parts) {
        part.HasPartSigns = 0;
        part.PartSignItems.clear();
        part.StartKeyItem = nullptr;
        part.KeyMark = nullptr;
        part.KeyItems.clear();
        part.KeyAtStart = 0;
        for (TQVStaffLayout& staff : part.Staves) {
            staff.ClefItem = nullptr;
            staff.Done = 0;
            // A staff hidden in an earlier layout of the piece's start is
            // shown again unless a mark of this layout hides it.
            staff.Carried = 0;
            staff.ClefItems.clear();
            staff.LineCountItems.clear();
            staff.Flags = 0;
        }
    }
}

// Whether a layout item of the previous column's spanning list still reaches
// the column: voltas and measure repeats by their count of columns, the others
// by their end tick counted from their own column's start.
bool StillSpans(const TQVCalcItem& item, const TQVColumnLayout& c) {
    const TQVColumnLayout* owner = item.Column();
    if (!owner) return false;
    const uint8_t type = item.Item ? item.Item->ItemType() : 0;
    if (type == itVolta || type == itMeasureRepeat)
        return int64_t{c.Index} <= int64_t{owner->Index} + item.Span;
    return int64_t{c.StartTick} <= int64_t{owner->StartTick} + item.Span && c.Length > 1;
}

// What the previous column's record carries into this one.
void CarryFromPrevious(ColumnLayoutContext& ctx, TQVColumnLayout& c, const TQVColumnLayout& prev) {
    const TQVPiece& piece = *ctx.Piece;
    c.StartTick = prev.StartTick + prev.Length;
    const TQVColumn* measureColumn = piece.GetColumn(ctx.ColumnIndex);
    if (measureColumn && measureColumn->TimeSignature() != 0) {
        c.TimeSignature = measureColumn->TimeSignature();
        c.Length = TimeSignatureLength(c.TimeSignature);
    } else {
        c.Length = prev.RunningLength;
        c.TimeSignature = prev.RunningTimeSignature;
    }
    c.TimeSignatureMark = prev.TimeSignatureMark;
    c.RunningTimeSignature = prev.RunningTimeSignature;
    c.RunningLength = prev.RunningLength;
    if (c.TimeSignature != 0 && c.Length == 0) c.Length = TimeSignatureLength(c.TimeSignature);
    FitFreeMeasureLength(piece, c);
    c.KeyItem = prev.KeyItem;
    c.KeyMark = prev.KeyMark;
    c.MergeCountdown = prev.MergeCountdown > 0 ? static_cast<uint16_t>(prev.MergeCountdown - 1) : 0;
    c.MeasureNumberItem = prev.MeasureNumberItem;
    c.MeasureNumber = static_cast<uint16_t>(prev.MeasureNumber + 1 + prev.ExtraMeasures);
    if (!prev.SwingMarks.empty() && prev.SwingMarks.back() && prev.SwingMarks.back()->Data().U8(0) != 0)
        c.SwingMarks.assign(1, prev.SwingMarks.back());
    else
        c.SwingMarks.clear();
    c.RehearsalNumber = prev.RehearsalNumber;
    c.Type37Mark = prev.Type37Mark;
    // A previous record that was never laid out carries no tempo: the
    // piece's.
    if (prev.Tempo >= 1 && std::isfinite(prev.TickMs) && prev.TickMs > 0) {
        c.Tempo = prev.Tempo;
        c.TickMs = prev.TickMs;
    } else {
        c.Tempo = PieceTempo(piece);
        c.TickMs = TickMsAt(c.Tempo);
    }

    for (size_t p = 0; p < c.Parts.size(); ++p) {
        TQVPartLayout& part = c.Parts[p];
        const TQVPartLayout* before = p < prev.Parts.size() ? &prev.Parts[p] : nullptr;
        part.HasPartSigns = 0;
        if (before)
            part.PartSignItems = before->PartSignItems;
        else
            part.PartSignItems.clear();
        part.StartKeyItem = !before                     ? nullptr
                            : !before->KeyItems.empty() ? before->KeyItems.back()
                                                        : before->StartKeyItem;
        part.KeyMark = before ? before->KeyMark : nullptr;
        part.KeyItems.clear();
        if (part.StartKeyItem) part.KeyItems.push_back(part.StartKeyItem);
        part.KeyAtStart = 0;
        for (size_t s = 0; s < part.Staves.size(); ++s) {
            TQVStaffLayout& staff = part.Staves[s];
            const TQVStaffLayout* was = before && s < before->Staves.size() ? &before->Staves[s] : nullptr;
            staff.ClefItem = was ? was->ClefItem : nullptr;
            staff.Carried = was ? was->Carried : 0;
            staff.Done = 0;
            staff.ClefItems.clear();
            if (staff.ClefItem) staff.ClefItems.push_back(staff.ClefItem);
            staff.LineCountItems.clear();
            if (was && !was->LineCountItems.empty())
                staff.LineCountItems.push_back(was->LineCountItems.back());
            staff.Flags = 0;
        }
    }

    c.SpanningItems.clear();
    for (TQVCalcItem* item : prev.SpanningItems)
        if (item && StillSpans(*item, c)) c.SpanningItems.push_back(item);

    // LongItems was emptied with the record's reset.
    const auto& records = piece.ColumnLayouts();
    for (TQVCalcItem* long_ : prev.LongItems) {
        if (!long_ || !long_->Item) continue;
        const int64_t end = LongItemEnd(*long_->Item);
        if (end < 0) continue;
        const TQVMeasure* measure = long_->Item->GetMeasure();
        const TQVColumnLayout* home = long_->Column();
        if (measure && measure->Index() >= 0 && measure->Index() < static_cast<int>(records.size()))
            home = records[measure->Index()].get();
        if (!home) continue;
        if (int64_t{home->StartTick} + end > int64_t{c.StartTick}) c.LongItems.push_back(long_);
    }
}

} // namespace

TQVColumnLayout* AcquireColumnLayout(ColumnLayoutContext& ctx) {
    auto& records = ctx.Piece->ColumnLayouts();
    const size_t index = static_cast<size_t>(std::max(ctx.ColumnIndex, 0));
    while (records.size() <= index)
        records.push_back(std::make_unique<TQVColumnLayout>());
    return records[index].get();
}

void PrepareColumnLayout(ColumnLayoutContext& ctx) {
    TQVPiece& piece = *ctx.Piece;
    TQVColumnLayout& c = *AcquireColumnLayout(ctx);
    ctx.Column = &c;
    c.Index = ClampU16(ctx.ColumnIndex);
    GrowPartRecords(c, piece);

    c.ItemCount = 0;
    c.HasMeasureNumber = 0;
    c.PlayFlags = 0;
    c.EndExtra = 0;
    c.StaffFlags = SeveralStavesShown(ctx) ? ColumnStaffFlag::SeveralStaves : 0;
    c.InstrumentNames.clear();
    c.LongItems.clear();

    const TQVColumnLayout* prev =
        ctx.ColumnIndex > 0 ? piece.ColumnLayouts()[static_cast<size_t>(ctx.ColumnIndex) - 1].get() : nullptr;
    if (prev)
        CarryFromPrevious(ctx, c, *prev);
    else
        StartPiece(ctx, c);

    if (c.TickCapacity < c.Length || c.TickX.size() <= c.Length || c.TickWork.size() <= c.Length) {
        c.TickWork.resize(size_t{c.Length} + 1);
        c.TickX.resize(size_t{c.Length} + 1);
        c.TickCapacity = std::max(c.TickCapacity, c.Length);
    }

    c.RehearsalMark = nullptr;
    c.VoltaMark = nullptr;
    // An ending over several measures holds every one of them: the play
    // order takes each in the passes of the ending only (a volta of the
    // column's own replaces it).
    for (const TQVCalcItem* item : c.SpanningItems)
        if (item->Item && item->Item->ItemType() == itVolta) c.VoltaMark = item->Item;
    c.CodaMark = nullptr;
    c.HasKeySignature = 0;
    c.PlacedFlag = 0;
    c.Navigation.clear();
    c.PendingTies.clear();
    c.LyricItems.clear();
    c.BarlineMarks.clear();
    c.Merged = c.MergeCountdown != 0;

    c.HeaderWidth = 0;
    c.ClefWidth = 0;
    c.KeyWidth = 0;
    c.TimeWidth = 0;
    c.RepeatStartWidth = 0;
    c.EndBarWidth = 0;
    c.EndKeyWidth = 0;
    c.CourtesyKeyWidth = 0;
    c.CourtesyShown = 0;
    c.EndTimeWidth = 0;
    c.EndClefWidth = 0;
    c.StartExtra = 0;
    c.Width = 0;
    c.StartGap = ctx.Score->Settings().U16(ScoreRec::AfterLeftBarline);

    c.ClearPositions();
    c.DynamicEntryCount = 0;
    c.TempoChanges.clear();
    c.ExtraMeasures = 0;
    c.DurationMs = 0;
    ctx.TempoTick = 0;
}

void FitFreeMeasureLength(const TQVPiece& piece, TQVColumnLayout& column) {
    if (column.TimeSignature != 0) return;
    int64_t length = 0;
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        const TQVMeasure* measure = piece.GetPart(p)->GetMeasure(column.Index);
        if (!measure) continue;
        for (const TQVItem* item : measure->Items())
            length = std::max(length, ContentEnd(*item));
    }
    column.Length = static_cast<uint16_t>(std::clamp<int64_t>(length, 1, 0xFFFF));
}

} // namespace qv
