// Stems and beams of the notes of a staff. Every note shorter than a whole
// note gets a stem item (kind 25) of its own, shares the stem of the chord
// it continues, or, beamed, adds its stem to the members of its beam group's
// beam item (kind 26), whose rectangle holds the two outer stem ends. Notes
// that ask for it get an automatic stem length, written back into the note.
// On a tablature staff the stem starts at the fret number's string line.
#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/page.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr uint8_t AutoLengthRequest = 0x20; // play flag bit 5

double StaffPercent(const TQVStaff& staff) {
    const double s = staff.Scale();
    return std::isfinite(s) && s > 0 ? s : 100;
}

// The beam group of a note in the measure's table; nil for a note without
// one, or whose group lies outside the table (its notes were deleted or
// regrouped since): such a note keeps a stem of its own.
TQVBeamGroup* GroupOf(const ColumnLayoutContext& ctx, const TQVNote& note) {
    TQVMeasure* measure = ctx.PartMeasure.Measure;
    if (!measure || note.FBeamGroup <= 0 || note.FBeamGroup >= static_cast<int>(measure->BeamGroups().size()))
        return nullptr;
    return &measure->BeamGroups()[note.FBeamGroup];
}

// Whether the note is at an end of its group in the measure's beamed notes.
bool AtGroupIndex(TQVMeasure& measure, uint16_t index, const TQVNote& note) {
    const auto& notes = measure.BeamedNotes();
    return index < notes.size() && notes[index] == &note;
}

// The stem of one note.
class TStem {
public:
    TStem(ColumnLayoutContext& ctx, TQVNote& note)
        : FCtx(ctx), FState(ctx.PartMeasure), FNote(note), FScore(*ctx.Score), FStaff(*ctx.Staff),
          FView(TQVScore::AdjustViewStyleForStaff(ctx.EffectiveViewStyle, ctx.Staff)) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVNote& FNote;
    TQVScore& FScore;
    TQVStaff& FStaff;
    TQVViewStyle FView;

    bool FTab = false;
    bool FUp = true;
    int FSpace = 0;  // the staff space, or the tablature line distance
    int FCentre = 0; // where the stem starts: the head's centre or the string line
    int FWidth = 0;  // w
    int FShift = 0;
    int FUpBase = 0; // the stem base shifts
    int FDownBase = 0;
    int FSlash = 0; // slash heads start their stems a staff space off

    int Extent() const;
    int ReachingExtent() const;
    int BeamExtent() const;
    void AutoLength(bool chord);
    void Continue(TQVCalcItem* pending, TQVBeamGroup* group);
    TQVCalcItem* NewStem(TQVBeamGroup* group);
    void BeamEnds(TQVBeamGroup* group);
    TQVCalcItem* BeamOf(TQVBeamGroup* group, bool make);
};

// The length of the stem from its start: the note's stem length (sixths of
// a space) and the score's offset (at the staff's size on a standard staff).
int TStem::Extent() const {
    const int length = FNote.GetStemLength(FView) * FSpace / 6;
    const int offset = FScore.Settings().I16(ScoreRec::StemLengthOffset);
    return FTab ? RoundToI32(length + offset) : RoundToI32(length + offset * StaffPercent(FStaff) / 100);
}

// The extent of a stem of its own (in no beam group, not on tablature): one that
// points towards the staff from ledger lines reaches at least the middle
// line (line 4, two spaces below the top line).
int TStem::ReachingExtent() const {
    const int extent = Extent();
    if (FTab || GroupOf(FCtx, FNote)) return extent;
    const int middle = 2 * FSpace;
    return std::max(extent, FUp ? FCentre - middle : middle - FCentre);
}

// Where the beam meets the stem, measured from the stem's start.
int TStem::BeamExtent() const {
    if (!FTab) return Extent();
    const int offset = FScore.Settings().I16(ScoreRec::StemLengthOffset);
    return FNote.GetStemLength(FView) * FSpace / 6 + RoundToI32(offset * StaffPercent(FStaff) / 100);
}

// An automatic stem length from the note's staff line, for a note that asks
// for one; the request is served once.
void TStem::AutoLength(bool chord) {
    if (FTab || !FScore.AutoStemLength || !(FNote.FPlayFlags & AutoLengthRequest)) return;
    const int line = FNote.FLine;
    const int normal = FScore.StemLength();
    const int growth = FScore.StemGrowth;
    int length = normal;
    if (chord) {
        // The upper note of a chord with the stem up reaches as far again as
        // it lies below the staff.
        if (line >= 13) {
            const TQVPage* page = FScore.GetViewPage(1);
            const double lineSpace = page ? page->Data().Extended(PageRec::LineSpace) : 0;
            const int pixels = RoundToI32(lineSpace * 96 / 254 + 0.0001);
            length = (line - 11) * pixels / 2 + normal;
        } else if (line < 4) {
            length = (line - 3) * growth / 8 + normal;
        }
    } else if (FUp) {
        if (line >= 12)
            length = normal + 3 * line - 33;
        else if (line < 4)
            length = (line - 3) * growth / 8 + normal;
    } else {
        if (line < -3)
            length = normal - 3 * line - 9;
        else if (line >= 5)
            length = -((line - 5) * growth) / 8 + normal;
    }
    length = std::max<int>(length, FScore.MinStemLength());
    FNote.SetStemLength(FView, length);
    FNote.FPlayFlags &= ~AutoLengthRequest;
}

TQVCalcItem* TStem::BeamOf(TQVBeamGroup* group, bool make) {
    if (!group) return nullptr;
    TQVCalcItem* previous = nullptr;
    TQVCalcItem* beam = FindBeamItem(FCtx, FNote.FBeamGroup, FState.StaffIndex, previous);
    if (beam || !make) return beam;
    beam = NewCalcItem(FCtx, &FNote, true, false);
    beam->Kind = CalcKind::Beam;
    beam->Anchor = AnchorX::TickToEndTick | AnchorY::StaffToStaff2;
    beam->Tick = FNote.Position();
    beam->EndTick = beam->Tick;
    beam->EndColumn = FCtx.Column;
    beam->SizePercent = FState.HeadItem ? FState.HeadItem->SizePercent : beam->SizePercent;
    beam->Flags |= CalcFlag::StaffUnits;
    beam->Members.clear();
    beam->Rect2 = {};
    // Both ends at this stem until the group's first and last notes set them.
    const double p = StaffPercent(FStaff);
    const int end = FUp ? FCentre - BeamExtent() : FCentre + BeamExtent();
    beam->Rect = FUp ? TQVCalcRect{RoundToI32((FWidth + FShift - FWidth / 2 - 8) * p / 100), end,
                                   RoundToI32((FWidth + FShift - FWidth / 2) * p / 100), end}
                     : TQVCalcRect{RoundToI32((FShift - FWidth / 2) * p / 100), end,
                                   RoundToI32((FShift - FWidth / 2 + 8) * p / 100), end};
    if (!group->BeamItem)
        group->BeamItem = beam;
    else if (previous)
        previous->Prev = beam;
    return beam;
}

// A further note of a chord moves the end of the chord's stem.
void TStem::Continue(TQVCalcItem* pending, TQVBeamGroup* group) {
    if (FUp) {
        if (FNote.FBeamGroup == 0) AutoLength(true);
        const int top = FCentre - ReachingExtent();
        pending->Rect.Top = top;
        if (FTab) return;
        TQVCalcItem* beam = BeamOf(group, false);
        if (beam && !beam->Members.empty() && beam->Members.front() == pending) beam->Rect.Top = top;
    } else {
        pending->Rect.Top = FTab ? FCentre : FCentre + FDownBase;
        pending->Item = &FNote;
    }
}

TQVCalcItem* TStem::NewStem(TQVBeamGroup* group) {
    TQVCalcItem* stem = NewCalcItem(FCtx, &FNote, true, false);
    stem->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    stem->Tick = FNote.Position();
    stem->Flags |= CalcFlag::StaffUnits;
    stem->Kind = CalcKind::Stem;
    if (FState.HeadItem) stem->SizePercent = FState.HeadItem->SizePercent;
    AutoLength(false);
    if (TQVCalcItem* beam = BeamOf(group, true)) AddGroupMember(beam, stem);

    const int extent = ReachingExtent();
    TQVCalcRect r;
    if (FTab) {
        const int half = FSpace / 2;
        r = FUp ? ScaleRect(FCtx, FShift, 0, 8, -half, stem->SizePercent)
                : ScaleRect(FCtx, FShift, half, 8, 0, stem->SizePercent);
    } else {
        r = FUp ? ScaleRect(FCtx, FWidth + FShift - FWidth / 2 - 8, 0, 8, FUpBase - FSlash, stem->SizePercent)
                : ScaleRect(FCtx, FShift - FWidth / 2, FSlash + FDownBase, 8, 0, stem->SizePercent);
    }
    if (FUp)
        r.Top = -extent;
    else
        r.Bottom = extent;
    r.Top += FCentre;
    r.Bottom += FCentre;
    r.Right = r.Left + r.Right;
    stem->Rect = r;
    return stem;
}

// The group's first and last notes give the beam its two ends.
void TStem::BeamEnds(TQVBeamGroup* group) {
    TQVMeasure* measure = FState.Measure;
    if (!group || !measure) return;
    const bool first = AtGroupIndex(*measure, group->First, FNote);
    const bool last = AtGroupIndex(*measure, group->Last, FNote);
    if (!first && !last) return;
    TQVCalcItem* beam = BeamOf(group, false);
    if (!beam) return;
    const double p = StaffPercent(FStaff);
    const int y = FUp ? FCentre - BeamExtent() : FCentre + BeamExtent();
    const int left = FUp ? FWidth + FShift - FWidth / 2 - 8 : FShift - FWidth / 2;
    if (first) {
        beam->Rect.Left = RoundToI32(left * p / 100);
        beam->Rect.Top = y;
    }
    if (last) {
        beam->Rect.Right = RoundToI32((left + 8) * p / 100);
        beam->Rect.Bottom = y;
    }
}

void TStem::Run() {
    if (FNote.Duration() >= 512) return;
    FTab = FStaff.Data().U8(StaffRec::Kind) != 0;
    FUp = FNote.IsStemUp(FView);
    const uint8_t flags = FNote.GetViewFlags(FCtx.EffectiveViewStyle);
    FWidth = FState.HeadWidth;
    FShift = FState.HeadShift;
    if (FTab) {
        FSpace = FState.TabLineSpace;
        FCentre = FState.HeadY;
    } else {
        FSpace = FState.StaffSpace;
        const int head = FNote.Data().U8(NoteRec::HeadStyle);
        const bool slash = head == 2 || head == 4;
        FUpBase = FState.StemUpShift;
        FDownBase = FState.StemDownShift;
        if (flags & (1 << NoteFlag::Crossed)) {
            // The stem passes through the head.
            FWidth = 8;
            FUpBase = -FSpace / 2;
            FDownBase = FSpace / 2;
        }
        FSlash = slash ? FSpace : 0;
        FCentre = slash ? FState.HeadY : FState.HeadY + FSpace / 2;
    }

    // A chord's further note shares the stem its first note left.
    TQVCalcItem*& pending = FState.ChordStems[FNote.VoiceCode()];
    if (pending) {
        const auto* other = dynamic_cast<const TQVNote*>(pending->Item);
        if (!(flags & (1 << NoteFlag::Chord)) || !other || other->Position() != FNote.Position() ||
            other->VoiceCode() != FNote.VoiceCode())
            pending = nullptr;
    }
    TQVBeamGroup* group = GroupOf(FCtx, FNote);
    if (pending) {
        Continue(pending, group);
    } else {
        TQVCalcItem* stem = NewStem(group);
        if (flags & (1 << NoteFlag::Chord)) pending = stem;
    }
    BeamEnds(group);
}

} // namespace

void ResetChordStems(ColumnLayoutContext& ctx) {
    ctx.PartMeasure.ChordStems.fill(nullptr);
}

void LayoutNoteStem(ColumnLayoutContext& ctx, TQVNote* note) {
    if (!note || !ctx.Score || !ctx.Column || !ctx.Staff) return;
    TStem(ctx, *note).Run();
}

} // namespace qv
