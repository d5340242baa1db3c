// The layout of one part's measure in a column: the order of its passes and
// the rules they share. Pass A lays out the signs that belong to the whole
// part, pass B each staff's notes, rests and signs in the order of the
// measure's items (closing a note column at every new tick), pass C the
// marks; the end shares the heads of long notes that two voices play.
#include "layout/columnpasses.h"

#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/attached.h"
#include "model/graphics.h"
#include "model/itemfields.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

bool IsGraphicObject(uint8_t type) { return type == itOleObject || (type >= itText && type <= itCurve); }

// The tick of an item of pass B in its measure; -1 when it has none.
int ItemTickInMeasure(const TQVItem* item) {
    const uint8_t type = item->ItemType();
    const TQVRecord& data = item->Data();
    switch (type) {
    case itText: return data.I16(TextRec::Tick);
    case itImage: return data.I16(ImageRec::Tick);
    case itOleObject: return data.I16(OleRec::Tick);
    case itLine: return data.I16(LineRec::Tick);
    case itRectangle:
    case itEllipse: return data.I16(RectRec::Tick);
    case itArc:
    case itPie:
    case itArcChord: return data.I16(ArcRec::Tick);
    case itPolyline:
    case itCurve: return data.I16(PolylineRec::Tick);
    default: return ItemTick(item);
    }
}

// A lyric with no line that shows anything, unless it is kept so or edited.
bool ShowsNoText(const TQVItem* item) {
    return !(item->Data().U8(LyricRec::ViewFlags) & LyricFlag::KeepEmpty) && !(item->FRunFlags & RunFlag::Edited) &&
           item->TextIsEmpty();
}

int PartIndexOf(const ColumnLayoutContext& ctx, const TQVPart* part) {
    if (!part) return -1;
    const int index = ctx.Piece ? ctx.Piece->IndexOfPart(part) : -1;
    return index >= 0 ? index : part->PartIndex();
}

// Eighths between two lines of a staff of a size: the page's line distance
// (tenths of a millimetre) at the column's scale, a whole number of pixels.
int LineSpaceOf(const ColumnLayoutContext& ctx, double staffSize, double factor) {
    const TQVPage* page = ctx.Score->GetViewPage(1);
    const double lineSpace = page ? page->Data().Extended(PageRec::LineSpace) : 0;
    const double size = std::isfinite(staffSize) && staffSize > 0 ? staffSize : 100;
    double pixels = lineSpace * 96 * ctx.Scale * size / 2540000 * factor + 0.0001;
    if (!std::isfinite(pixels)) pixels = 0;
    return 8 * RoundToI32(std::clamp(pixels, -1e6, 1e6));
}

// The layout of one part's measure.
class TPartMeasure {
public:
    TPartMeasure(ColumnLayoutContext& ctx, TQVPart& part, TQVMeasure& measure)
        : FCtx(ctx), FState(ctx.PartMeasure), FPart(part), FMeasure(measure), FColumn(*ctx.Column),
          FView(ctx.EffectiveViewStyle) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVPart& FPart;
    TQVMeasure& FMeasure;
    TQVColumnLayout& FColumn;
    TQVViewStyle FView;

    void FrameSign(uint8_t kind);
    void SetUpMeasure();
    void PassA();
    void PassB();
    void LayoutStaff(int staffIndex);
    void StaffItem(TQVItem* item, int staffIndex);
    void GraceGroup(TQVItem* group);
    void ColumnSign(TQVItem* sign);
    void PassC();
    void ShareHeads();
};

void TPartMeasure::FrameSign(uint8_t kind) {
    TQVCalcItem* c = NewCalcItem(FCtx, nullptr, true, false);
    c->Kind = kind;
    c->Anchor = AnchorX::End | AnchorY::SystemTop;
    c->Rect = {-64, -160, 0, 0};
}

void TPartMeasure::Run() {
    FCtx.ColumnExists = true;
    FState.Measure = &FMeasure;
    FState.LateItems.clear();
    FState.TieEnds.Clear();
    FState.LongNotes.clear();
    FState.BesideHeads.clear();
    FState.StandaloneTremolos.clear();
    FState.DotItems.clear();
    FState.AlignmentList.clear();
    FState.NoteColumn.Count = 0;
    FState.NoteColumn.Tick = -1;
    FState.NoteColumn.RightExtent = 0;
    FState.FirstGraceRoom = -1;

    if (IsPartViewStyle(FView)) {
        FCtx.Staff = nullptr;
        if (FMeasure.Data().U8(MeasureRec::SystemBreak) != 0) FrameSign(CalcKind::SystemBreakSign);
        if (FMeasure.Data().I16(MeasureRec::PageBreak) != 0) FrameSign(CalcKind::PageBreakSign);
    }
    // A column that an earlier multi-measure rest covers shows nothing more.
    if (FColumn.MergeCountdown != 0) {
        FColumn.EndExtra = 0;
        return;
    }
    SetUpMeasure();
    PassA();
    PassB();
    PassC();
    ShareHeads();
    // Late items keep their place in the measure: an edit may bring them
    // back inside, and a relayout never removes what the user made.
    MatchStandaloneTremolos(FCtx);
}

void TPartMeasure::SetUpMeasure() {
    const int staves = FPart.GetStaffCount();
    FMeasure.FStaffCounters.assign(static_cast<size_t>(staves), 0);
    FMeasure.StaffFlags().resize(static_cast<size_t>(staves), 0);
    for (int s = 0; s < staves; ++s) {
        FCtx.Staff = FPart.GetStaff(s);
        TQVCalcItem* c = NewCalcItem(FCtx, &FMeasure, true, true);
        c->Kind = CalcKind::MeasureHandle;
        c->Anchor = AnchorX::Column | AnchorY::Staff;
        c->Tick = 0;
        c->EndColumn = &FColumn;
        c->Rect = {};
    }
    // Its handles are selected again: the request is done (left set, the
    // measure would come back selected at every later layout).
    FMeasure.FRunFlags &= static_cast<uint8_t>(~RunFlag::Selected);
    FMeasure.FLaidOut = 0;
    for (TQVBeamGroup& group : FMeasure.BeamGroups()) group.BeamItem = nullptr;
    FMeasure.FColumnLayout = &FColumn;
    FState.AccidentalTable.Clear();
    FState.Transposition = FPart.GetTransposition(-1);
}

void TPartMeasure::PassA() {
    for (int i = 0; i < FMeasure.GetItemCount(); ++i) {
        TQVItem* item = FMeasure.GetItem(i);
        if (!item) continue;
        switch (item->ItemType()) {
        case itMultiRest:
        case itStaffLines:
        case itKeySignature:
        case itBarLine:
        case itAccolade: LayoutPartSign(FCtx, item); break;
        case itUserSymbol:
        case itExpression: LayoutPartTerm(FCtx, item); break;
        default: break;
        }
    }
}

void TPartMeasure::PassB() {
    for (int s = 0; s < FPart.GetStaffCount(); ++s) {
        TQVStaff* staff = FPart.GetStaff(s);
        if (!staff) continue;
        if (FView == TQVViewStyle::vsVoice && !staff->HasVoiceOf(FCtx.ActiveVoice)) continue;
        LayoutStaff(s);
    }
}

void TPartMeasure::LayoutStaff(int staffIndex) {
    TQVStaff* staff = FPart.GetStaff(staffIndex);
    FCtx.Staff = staff;
    FState.StaffIndex = staffIndex;
    FState.StaffSpace = StaffSpaceOf(FCtx, staff, false);
    FState.TabLineSpace = StaffSpaceOf(FCtx, staff, true);
    FState.NoteColumn.Count = 0;
    FState.NoteColumn.Tick = -1;
    FState.NoteColumn.RightExtent = 0;
    FState.FirstGraceRoom = -1;
    FState.ReferenceStaff = FPart.IsSynchronized() ? 0 : staffIndex;
    FState.TransposedDisplay = FCtx.Score->TransposedDisplay() && FState.Transposition != 0;
    FState.LargestRightWeight = 0;
    if (staffIndex < static_cast<int>(FMeasure.FStaffCounters.size())) FMeasure.FStaffCounters[staffIndex] = 0;
    ResetStaffAlterations(FCtx);
    ResetChordStems(FCtx);
    FState.BesideTick = -1;
    FState.BesideVoices = 0;
    for (int i = 0; i < FMeasure.GetItemCount(); ++i) {
        TQVItem* item = FMeasure.GetItem(i);
        if (!item) continue;
        // The notes of a tick are looked at together before its first head.
        if (const auto* note = item->ItemType() == itNote ? dynamic_cast<const TQVNote*>(item) : nullptr;
            note && note->Position() != FState.BesideTick)
            FindHeadsBeside(FCtx, FMeasure, i);
        StaffItem(item, staffIndex);
    }
    CloseNoteColumn(FCtx);
}

// One item of the measure on the staff being laid out.
void TPartMeasure::StaffItem(TQVItem* item, int staffIndex) {
    const uint8_t type = item->ItemType();
    const bool graphic = IsGraphicObject(type);
    const bool lyric = type == itLyric || type == itExpression || type == itPartName;
    const bool noteColumnSign = type == itArpeggio || type == itHang || type == itMark162 ||
                                type == itBarreBracket || type == itTremolo;
    const bool staffItem = graphic || lyric || type == itRest || type == itGraceGroup || type == itBeatRepeat ||
                           type == itMeasureRepeat || type == itAuxNote || type == itNote ||
                           noteColumnSign || type == itTuplet || type == itOctaveLine || type == itClef ||
                           type == itKeySignature;
    if (!staffItem) return;

    // Which staff the item is on: the voice-bound music on the staff of
    // reference (every staff of a synchronized part shows the first staff's
    // notes), the rest on its own staff.
    const uint8_t staffVoice = RepairStaffVoice(FCtx, item);
    // Clefs choose their staves themselves (every staff of a synchronized
    // part shows the first staff's); a key change stands on every staff.
    if (type == itClef) {
        LayoutClef(FCtx, item);
        return;
    }
    if (type == itKeySignature) {
        LayoutMidMeasureKey(FCtx, item);
        return;
    }
    const bool voiceBound = type == itNote || type == itRest || type == itGraceGroup ||
                            type == itBeatRepeat || type == itMeasureRepeat || type == itAuxNote ||
                            type == itTremolo || type == itTuplet;
    if ((staffVoice >> 4) != (voiceBound ? FState.ReferenceStaff : staffIndex)) return;

    // Items at or beyond the column's end, and texts that show nothing, get
    // no layout item.
    if (type != itMeasureRepeat) {
        const int tick = ItemTickInMeasure(item);
        if (tick >= FColumn.Length || (lyric && ShowsNoText(item))) {
            AddLateItem(FCtx, item);
            return;
        }
    }

    if (graphic) LayoutMeasureObject(FCtx, item);
    else if (lyric) LayoutLyric(FCtx, item);
    else if (type == itRest) LayoutRest(FCtx, item);
    else if (type == itBeatRepeat || type == itMeasureRepeat) LayoutRepeatSign(FCtx, item);
    else if (type == itAuxNote) LayoutSecondNoteForm(FCtx, item);
    else if (type == itGraceGroup) GraceGroup(item);
    else if (type == itNote) {
        if (auto* note = dynamic_cast<TQVNote*>(item)) LayoutNote(FCtx, note);
    } else if (noteColumnSign) {
        // A tremolo attached to its note is laid out with the note's marks.
        if (type != itTremolo || !(item->Data().U8(MarkRec::ViewFlags) & 0x10)) ColumnSign(item);
    } else if (type == itTuplet || type == itOctaveLine) LayoutVoiceSpan(FCtx, item);
}

// A grace-note group joins the note column of its tick; its notes are laid
// out when the column is arranged.
void TPartMeasure::GraceGroup(TQVItem* group) {
    const uint8_t staffVoice = group->Data().U8(GraceRec::VoiceCode);
    if (HiddenInVoiceView(FCtx, staffVoice)) return;
    group->FirstLayoutItem = nullptr;
    if (FPart.IsSynchronized() && FState.StaffIndex > 0) FillVoiceRef(*group, staffVoice);
    else SetVoiceAddress(FCtx, group, staffVoice);
    FColumn.StaffFlags = static_cast<uint8_t>((FColumn.StaffFlags & ~0x30) | ColumnStaffFlag::NotesSeen);
    const uint16_t tick = group->Data().U16(GraceRec::Position);
    UseNoteColumnAt(FCtx, tick);
    TQVCalcItem* c = NewCalcItem(FCtx, group, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->Rect = {};
    JoinNoteColumn(FCtx, c);
}

// Arpeggios, hangs, barre brackets and tremolos without a note stand in the
// note column of their tick, which places them.
void TPartMeasure::ColumnSign(TQVItem* sign) {
    auto* mark = dynamic_cast<TQVMark*>(sign);
    if (!mark) return;
    const uint8_t staffVoice = mark->VoiceCode();
    if (HiddenInVoiceView(FCtx, staffVoice)) return;
    TQVStaff* staff = FPart.GetStaff(staffVoice >> 4);
    const TQVVoice* first = staff ? staff->GetVoice(0) : nullptr;
    const int partIndex = PartIndexOf(FCtx, &FPart);
    mark->VoiceRef = {static_cast<uint8_t>(std::max(partIndex, 0)), static_cast<uint16_t>(first ? first->VoiceId() : 0),
                      static_cast<uint8_t>(staffVoice >> 4), static_cast<uint8_t>(staffVoice & 15)};
    FColumn.StaffFlags = static_cast<uint8_t>((FColumn.StaffFlags & ~0x30) | ColumnStaffFlag::NotesSeen);
    const uint16_t tick = mark->Position();
    UseNoteColumnAt(FCtx, tick);
    TQVCalcItem* c = NewCalcItem(FCtx, mark, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = tick;
    c->Flags |= CalcFlag::StaffUnits;
    if (const uint8_t own = mark->GetSizePercent(FView)) c->SizePercent = c->SizePercent * own / 100;
    mark->LayoutItem = c;
    JoinNoteColumn(FCtx, c);
    if (mark->ItemType() == itTremolo) {
        FState.StandaloneTremolos.push_back(c);
        AddDynamicEntry(FCtx, mark, tick, 0, 0);
    }
}

void TPartMeasure::PassC() {
    for (int i = 0; i < FMeasure.GetItemCount(); ++i) {
        TQVItem* item = FMeasure.GetItem(i);
        if (!item) continue;
        const uint8_t type = item->ItemType();
        if (type == itChordSymbol || type == itChordFrame) {
            LayoutChordItem(FCtx, item);
        } else if (type == itTempo) {
            LayoutTermMark(FCtx, item);
        } else if (type == itBend) {
            LayoutSpanMark(FCtx, item);
        } else if (IsMarkType(type)) {
            LayoutTermMark(FCtx, item);
            LayoutNoteMark(FCtx, item);
            LayoutSymbolMark(FCtx, item);
            LayoutSpanMark(FCtx, item);
        }
    }
}

// Two voices that play a long note of the same pitch at the same tick share
// one head: the first voice's is drawn, the others' are not. A head that
// stands beside the other (shifted off a collision, or of another pitch on
// the step) is its own.
void TPartMeasure::ShareHeads() {
    const size_t count = std::min<size_t>(FColumn.ItemCount, FColumn.Items.size());
    for (auto it = FState.LongNotes.rbegin(); it != FState.LongNotes.rend(); ++it) {
        TQVCalcItem* own = *it;
        const auto* note = dynamic_cast<const TQVNote*>(own->Item);
        if (!note) continue;
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem* c = FColumn.Items[i].get();
            if (c == own || c->Kind != CalcKind::Element || !c->Item || c->Item->ItemType() != itNote) continue;
            const auto* other = static_cast<const TQVNote*>(c->Item);
            if (other->Owner() != &FMeasure || c->StaffObject != own->StaffObject) continue;
            if (other->Data().U8(NoteRec::Pitch) != note->Data().U8(NoteRec::Pitch) ||
                other->Position() != note->Position() ||
                (other->VoiceCode() & 15) == (note->VoiceCode() & 15) ||
                (other->GetViewFlags(FView) & 0x08) ||
                std::find(FState.BesideHeads.begin(), FState.BesideHeads.end(), c) !=
                    FState.BesideHeads.end())
                continue;
            c->Flags |= CalcFlag::Hidden;
        }
        own->Flags &= ~0x0F;
    }
}

} // namespace

// --- shared rules ----------------------------------------------------------------

int StaffVoiceOffset(uint8_t itemType) {
    switch (itemType) {
    case itNote:
    case itAuxNote: return NoteRec::VoiceCode;
    case itText: return TextRec::StaffVoice;
    case itImage: return ImageRec::StaffVoice;
    case itOleObject: return OleRec::StaffVoice;
    case itLine: return LineRec::StaffVoice;
    case itRectangle:
    case itEllipse: return RectRec::StaffVoice;
    case itArc:
    case itPie:
    case itArcChord: return ArcRec::StaffVoice;
    case itPolyline:
    case itCurve: return PolylineRec::StaffVoice;
    default: break;
    }
    if (IsMarkType(itemType)) return MarkRec::VoiceCode;
    return VoiceCodeOffset(itemType);
}

uint8_t RepairStaffVoice(ColumnLayoutContext& ctx, TQVItem* item) {
    const int offset = item ? StaffVoiceOffset(item->ItemType()) : -1;
    if (offset < 0 || !ctx.Part || static_cast<size_t>(offset) >= item->Data().Size()) return 0;
    const uint8_t byte = item->Data().U8(offset);
    int staff = byte >> 4;
    int voice = byte & 15;
    if (staff >= ctx.Part->GetStaffCount()) staff = 0;
    if (const TQVStaff* s = ctx.Part->GetStaff(staff); s && s->GetVoiceCount() > 0 && voice >= s->GetVoiceCount())
        voice = s->GetVoiceCount() - 1;
    const uint8_t repaired = static_cast<uint8_t>(staff << 4 | voice);
    if (repaired != byte) item->Data().SetU8(offset, repaired);
    return repaired;
}

TQVVoice* VoiceOf(const ColumnLayoutContext& ctx, uint8_t staffVoice) {
    const TQVStaff* staff = ctx.Part ? ctx.Part->GetStaff(staffVoice >> 4) : nullptr;
    return staff ? staff->GetVoice(staffVoice & 15) : nullptr;
}

void SetVoiceAddress(ColumnLayoutContext& ctx, TQVItem* item, uint8_t staffVoice) {
    const TQVVoice* voice = VoiceOf(ctx, staffVoice);
    const int part = PartIndexOf(ctx, ctx.Part);
    item->VoiceRef = {static_cast<uint8_t>(std::max(part, 0)), static_cast<uint16_t>(voice ? voice->VoiceId() : 0),
                      static_cast<uint8_t>(staffVoice >> 4), static_cast<uint8_t>(staffVoice & 15)};
}

bool HiddenInVoiceView(const ColumnLayoutContext& ctx, uint8_t staffVoice) {
    if (ctx.EffectiveViewStyle != TQVViewStyle::vsVoice) return false;
    const TQVVoice* voice = VoiceOf(ctx, staffVoice);
    if (voice && ctx.ActiveVoice && voice->VoiceId() == ctx.ActiveVoice->VoiceId()) return false;
    const TQVMeasure* measure = ctx.PartMeasure.Measure;
    const size_t staff = staffVoice >> 4;
    const bool single = measure && staff < measure->StaffFlags().size() && !(measure->StaffFlags()[staff] & 1);
    return !(ctx.Part && (ctx.Part->ActivePartMode() & 2) && single);
}

void AddLateItem(ColumnLayoutContext& ctx, TQVItem* item) { ctx.PartMeasure.LateItems.push_back(item); }

int StaffSpaceOf(const ColumnLayoutContext& ctx, const TQVStaff* staff, bool tablatureLines) {
    const double size = staff ? staff->Scale() : 100;
    double factor = 1;
    if (tablatureLines) {
        const double tab = ctx.Score->Settings().Double(ScoreRec::TabLineDistance);
        factor = std::isfinite(tab) ? tab : 1;
    }
    return LineSpaceOf(ctx, size, factor);
}

TQVPartLayout* PartLayoutOf(ColumnLayoutContext& ctx) {
    if (!ctx.Column) return nullptr;
    const int index = PartIndexOf(ctx, ctx.Part);
    return index >= 0 && index < static_cast<int>(ctx.Column->Parts.size()) ? &ctx.Column->Parts[index] : nullptr;
}

void LayoutPartMeasure(ColumnLayoutContext& ctx) {
    if (!ctx.Part || !ctx.Column || !ctx.Score || !ctx.Canvas || ctx.ColumnIndex < 0) return;
    if (ctx.ColumnIndex >= ctx.Part->GetMeasureCount()) return;
    TQVMeasure* measure = ctx.Part->GetMeasure(ctx.ColumnIndex);
    if (!measure) return;
    TPartMeasure(ctx, *ctx.Part, *measure).Run();
}

} // namespace qv
