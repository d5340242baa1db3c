// Key signatures of a part (with the naturals that cancel the previous key),
// staff line-count marks, in-measure bar lines, accolades and multi-measure
// rest counts: the signs that belong to the whole part or to every staff of
// it. A key change inside the measure is visited again per staff, where it
// stands in the note column of its tick and sets the alterations in force.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace qv {

namespace {

// Files before these versions laid out their part keys in other ways.
constexpr int KeysRestatedVersion = 1096;
constexpr int KeyOffsetVersion = 1072;

// The signs of one part's measure that belong to the whole part.
class TPartSign {
public:
    TPartSign(ColumnLayoutContext& ctx, TQVPartLayout& record)
        : FCtx(ctx), FState(ctx.PartMeasure), FPart(*ctx.Part), FColumn(*ctx.Column), FRecord(record),
          FScore(*ctx.Score), FView(ctx.EffectiveViewStyle) {}

    void KeySignature(TQVMark& mark);
    void MultiRest(TQVMark& mark);
    void LineCount(TQVMark& mark);
    void BarLine(TQVMark& mark);
    void Accolade(TQVMark& mark);

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVPart& FPart;
    TQVColumnLayout& FColumn;
    TQVPartLayout& FRecord;
    TQVScore& FScore;
    TQVViewStyle FView;
    double FKeyScale = 100;

    bool Shows(const TQVStaff* staff) const;
    bool Hidden(int staffIndex, const TQVStaff* staff) const;
    int KeyWidth(const TQVMark& mark, int key, std::span<const uint16_t> custom, bool cancel);
    void MidMeasureKey(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark* previous);
    void EdgeKey(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark* previous);
    int Naturals(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark& previous, int clear);
    void HideColumnKey(const TQVStaff* staff);
    TQVCalcItem* StaffKeyItem(TQVMark& mark, TQVStaff* staff, int staffIndex, uint16_t anchor);
};

// The staves a part sign is drawn on: every staff of the part, in vsVoice
// those that carry the active voice.
bool TPartSign::Shows(const TQVStaff* staff) const {
    return staff && (FView != TQVViewStyle::vsVoice || staff->HasVoiceOf(FCtx.ActiveVoice));
}

// A staff the column does not show, hides, or a tablature staff: its key
// items are made hidden and take no part in the chain.
bool TPartSign::Hidden(int staffIndex, const TQVStaff* staff) const {
    const int row = staff->FRowIndex;
    const bool shown = row >= 0 && row < static_cast<int>(FCtx.Staves.size()) && FCtx.Staves[row] == staff;
    const bool hiddenByMark =
        staffIndex < static_cast<int>(FRecord.Staves.size()) && FRecord.Staves[staffIndex].Hidden;
    return !shown || hiddenByMark || staff->Data().U8(StaffRec::Kind) != 0;
}

// A signature's width at the key scale: the largest staff size of the part
// replaces the column's scale, the mark's own size multiplies it. With cancel,
// the width of the naturals by which the mark cancels the key given.
int TPartSign::KeyWidth(const TQVMark& mark, int key, std::span<const uint16_t> custom, bool cancel) {
    FCtx.Canvas->SetFontSize(144);
    // The naturals of a previous key: those of the signs this mark's key drops.
    const int width = KeySignatureWidth(FCtx, mark.Data().U8(MarkRec::SymbolSet), key, custom, cancel,
                                        mark.Value(), mark.ExtraBlock());
    return RoundToI32(width * FKeyScale / 100);
}

// A key item of one staff (a signature or the naturals before it) at the
// mark's tick, chained to the mark's other items.
TQVCalcItem* TPartSign::StaffKeyItem(TQVMark& mark, TQVStaff* staff, int staffIndex, uint16_t anchor) {
    FCtx.Staff = staff;
    TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
    c->Anchor = anchor;
    c->Tick = mark.Position();
    c->Members.clear();
    c->Rect = {};
    c->Rect2 = {};
    c->Width = 0;
    if (Hidden(staffIndex, staff)) {
        c->Flags |= CalcFlag::Hidden;
        return c;
    }
    if (const uint8_t own = mark.GetSizePercent(FView)) c->SizePercent = c->SizePercent * own / 100;
    c->Prev = mark.FirstLayoutItem;
    mark.FirstLayoutItem = c;
    c->Span = mark.Position();
    TQVCalcRect r = ScaleRect(FCtx, 0, -80, 0, 0, c->SizePercent);
    const int dy = ScaledOffset(FCtx, mark.GetOffsetY(FView));
    r.Top += dy;
    r.Bottom += dy;
    c->Rect = r;
    return c;
}

void TPartSign::KeySignature(TQVMark& mark) {
    mark.FirstLayoutItem = nullptr;
    if (FScore.TransposedDisplay() && FState.Transposition != 0) return;
    FRecord.KeyMark = &mark;
    mark.FRunFlags &= RunFlag::Selected;

    double largest = 0;
    for (int s = 0; s < FPart.GetStaffCount(); ++s)
        if (const TQVStaff* staff = FPart.GetStaff(s); staff && std::isfinite(staff->Scale()))
            largest = std::max(largest, staff->Scale());
    FKeyScale = largest;
    const int64_t rounded = Round(largest);
    if (rounded == 0 || rounded == 100) FKeyScale = FCtx.Scale;
    if (const uint8_t own = mark.GetSizePercent(FView)) FKeyScale = FKeyScale * own / 100;

    TQVCalcItem* previousItem = FRecord.KeyItems.empty() ? nullptr : FRecord.KeyItems.back();
    const auto* previous = previousItem ? dynamic_cast<const TQVMark*>(previousItem->Item) : nullptr;
    const int tick = mark.Position();
    if (tick != 0 && tick < FColumn.Length - 1)
        MidMeasureKey(mark, previousItem, previous);
    else
        EdgeKey(mark, previousItem, previous);
}

// A key change inside the measure: the naturals and the new key on every
// staff, placed left of their tick when the note column closes.
void TPartSign::MidMeasureKey(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark* previous) {
    const int key = mark.Value();
    const int gap = FScore.Settings().I16(ScoreRec::AfterKeySignature);
    const int offset = mark.Data().I16(MarkRec::OffsetX);
    auto place = [&](TQVCalcItem* c, int left, int width, int room) {
        c->Rect.Left = left;
        c->Rect.Right = left + width;
        c->Rect2.Left = left;
        c->LeftWeight = c->Width = ClampU16(RoundToI32(room * c->SizePercent * 0.125 / 100));
    };
    TQVCalcItem* last = nullptr;
    if (previous && previous->Value() != 0) {
        mark.PreviousKey = previous->Value();
        if (key != 0 && FCtx.ColumnIndex >= 1) {
            const int width = KeyWidth(mark, previous->Value(), previous->ExtraBlock(), true);
            if (width >= 1)
                for (int s = 0; s < FPart.GetStaffCount(); ++s) {
                    TQVStaff* staff = FPart.GetStaff(s);
                    if (!Shows(staff)) continue;
                    TQVCalcItem* c = StaffKeyItem(mark, staff, s, AnchorX::AtTick | AnchorY::Staff);
                    if (c->Flags & CalcFlag::Hidden) continue;
                    place(c, offset - width, width, width);
                    c->Members.assign(1, previousItem);
                }
        }
    }
    const int width = KeyWidth(mark, key, mark.ExtraBlock(), false);
    for (int s = 0; s < FPart.GetStaffCount(); ++s) {
        TQVStaff* staff = FPart.GetStaff(s);
        if (!Shows(staff)) continue;
        last = StaffKeyItem(mark, staff, s, AnchorX::AtTick | AnchorY::Staff);
        if (!(last->Flags & CalcFlag::Hidden)) place(last, offset - width - gap, width, gap + width);
    }
    mark.LayoutChannel = FPart.Channel();
    mark.LayoutProgram = FPart.Timbre();
    if (last) FRecord.KeyItems.push_back(last);
}

// The naturals that cancel the previous key of a key at the column's start
// or end: in front of the key, or at the end of the previous column (not
// after the piece's final bar line). Returns the shift they give the key:
// at least clear, the room the key keeps after the bar line before it.
int TPartSign::Naturals(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark& previous, int clear) {
    const int tick = mark.Position();
    TQVColumnLayout* standIn = &FColumn;
    if (tick == 0 && FCtx.Piece) {
        auto& records = FCtx.Piece->ColumnLayouts();
        const size_t index = static_cast<size_t>(FCtx.ColumnIndex - 1);
        if (index < records.size() && records[index]) standIn = records[index].get();
    }
    bool front = tick != 0 || (mark.Data().U8(MarkRec::ViewFlags) & 0x20);
    const TColumnEnd end = ColumnEndOf(*standIn);
    if (end.PieceEnd) return clear;
    if (end.RepeatEnd) front = true;
    const int width = KeyWidth(mark, previous.Value(), previous.ExtraBlock(), true);
    if (width < 1) return clear;
    const int gap = FScore.Settings().I16(ScoreRec::AfterKeySignature);
    const int left = ScaledOffset(FCtx, mark.GetOffsetX(FView));
    if (front) {
        // After the bar line the naturals keep the room they keep between
        // each other before the first of them.
        const int lead = RoundToI32(NaturalsGap * FKeyScale / 100);
        const uint16_t anchor = (tick != 0 ? AnchorX::EndKey : AnchorX::AfterClef) | AnchorY::Staff;
        for (int s = 0; s < FPart.GetStaffCount(); ++s) {
            TQVStaff* staff = FPart.GetStaff(s);
            if (!Shows(staff)) continue;
            TQVCalcItem* c = StaffKeyItem(mark, staff, s, anchor);
            if (c->Flags & CalcFlag::Hidden) continue;
            c->Rect.Left = left + clear + lead;
            c->Rect.Right = left + clear + lead + width;
            c->Width = ClampU16(clear + lead + width);
            c->Members.assign(1, previousItem);
        }
        return clear + lead + gap + width;
    }
    // At the end of the previous column, which keeps its place on its system.
    // When this column is laid out again without that one, the naturals an
    // earlier layout left there are used again rather than added once more.
    TQVColumnLayout* own = FCtx.Column;
    FCtx.Column = standIn;
    // Only the items laid out before this call: the ones made below for
    // earlier staves are not there to be taken again.
    // The courtesy key after them is found again the same way.
    size_t next = 0, nextCourtesy = 0;
    const size_t count = std::min<size_t>(standIn->ItemCount, standIn->Items.size());
    auto earlier = [&] { return EarlierEndKeyItem(*standIn, count, next, mark, KeyDrawFlag::EndNaturals); };
    const int keyWidth = KeyWidth(mark, mark.Value(), mark.ExtraBlock(), false);
    for (int s = 0; s < FPart.GetStaffCount(); ++s) {
        TQVStaff* staff = FPart.GetStaff(s);
        if (!Shows(staff)) continue;
        FCtx.Staff = staff;
        TQVCalcItem* c = earlier();
        c = c ? ReuseCalcItem(FCtx, c, &mark, false, true) : NewCalcItem(FCtx, &mark, false, true);
        c->Anchor = AnchorX::EndKey | AnchorY::Staff;
        c->Tick = mark.Position();
        c->Members.clear();
        c->Rect2 = {};
        c->DrawFlags |= KeyDrawFlag::EndNaturals;
        if (Hidden(s, staff)) {
            c->Flags |= CalcFlag::Hidden;
            continue;
        }
        if (const uint8_t size = mark.GetSizePercent(FView)) c->SizePercent = c->SizePercent * size / 100;
        c->Prev = mark.FirstLayoutItem;
        mark.FirstLayoutItem = c;
        c->Span = mark.Position();
        TQVCalcRect r = ScaleRect(FCtx, 0, -80, 0, 0, c->SizePercent);
        const int dy = ScaledOffset(FCtx, mark.GetOffsetY(FView));
        r.Top += dy;
        r.Bottom += dy;
        r.Left = left;
        r.Right = r.Left + width;
        c->Rect = r;
        c->Width = ClampU16(width);
        c->Members.assign(1, previousItem);

        // The new key after them, shown when the column ends its system.
        PlaceCourtesyKey(FCtx, EarlierEndKeyItem(*standIn, count, nextCourtesy, mark, KeyDrawFlag::Courtesy), mark,
                         mark.Position(), *c, gap, keyWidth);
    }
    standIn->EndKeyWidth = std::max<uint16_t>(standIn->EndKeyWidth, ClampU16(gap + width));
    if (keyWidth > 0)
        standIn->CourtesyKeyWidth = std::max<uint16_t>(standIn->CourtesyKeyWidth, ClampU16(gap + keyWidth));
    standIn->ItemsDone = standIn->ItemCount;
    FCtx.Column = own;
    return clear;
}

// The column's own key signature gives way to the part's on its staves, and
// so do the naturals it put at the previous column's end: the part's key
// cancels the key before it by itself.
void TPartSign::HideColumnKey(const TQVStaff* staff) {
    if (!FColumn.HasKeySignature || !FColumn.KeyItem || !FColumn.KeyItem->Item) return;
    const TQVItem* columnKey = FColumn.KeyItem->Item;
    auto hide = [&](TQVColumnLayout& column, bool naturalsOnly) {
        const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
        for (size_t i = 0; i < count; ++i) {
            TQVCalcItem* c = column.Items[i].get();
            if (c->Item == columnKey && c->StaffObject == staff &&
                (!naturalsOnly || (c->DrawFlags & (KeyDrawFlag::EndNaturals | KeyDrawFlag::Courtesy)))) {
                c->Flags = CalcFlag::Hidden;
                if (c->DrawFlags & KeyDrawFlag::Courtesy) c->DrawFlags |= KeyDrawFlag::NeverShown;
            }
        }
    };
    hide(FColumn, false);
    if (FCtx.ColumnIndex >= 1 && FCtx.Piece) {
        auto& records = FCtx.Piece->ColumnLayouts();
        const size_t index = static_cast<size_t>(FCtx.ColumnIndex - 1);
        if (index < records.size() && records[index]) hide(*records[index], true);
    }
}

// A key at the column's start or end.
void TPartSign::EdgeKey(TQVMark& mark, TQVCalcItem* previousItem, const TQVMark* previous) {
    const int key = mark.Value();
    const int tick = mark.Position();
    // A key at the column's start (its naturals first) keeps clear of the
    // thick line of a repeat end or final bar line before it.
    const int clear = tick == 0 ? KeyClearOfEndBar(FCtx, FKeyScale) : 0;
    int shift = clear;
    int width;
    if (previous && previous->Value() != 0) {
        if (previous->Value() == key && FScore.FileVersion() < KeysRestatedVersion) {
            // Older files repeat the column's key in the part: the column's
            // items give way and the part adds none.
            for (int s = 0; s < FPart.GetStaffCount(); ++s)
                if (Shows(FPart.GetStaff(s))) HideColumnKey(FPart.GetStaff(s));
            if (key == 0) FRecord.KeyAtStart = 1;
            return;
        }
        mark.PreviousKey = previous->Value();
        if (key != 0 && FCtx.ColumnIndex != 0) {
            // A key restated unchanged cancels nothing.
            if (previous->Value() != key) shift = Naturals(mark, previousItem, *previous, clear);
            width = KeyWidth(mark, key, mark.ExtraBlock(), false);
        } else {
            // A change to C is drawn as the naturals of the previous key.
            width = KeyWidth(mark, previous->Value(), previous->ExtraBlock(), key == 0);
        }
    } else {
        width = KeyWidth(mark, key, mark.ExtraBlock(), false);
    }

    const uint16_t anchor = (tick != 0 ? AnchorX::EndKey : AnchorX::AfterClef) | AnchorY::Staff;
    const bool oldOffsets = tick != 0 && FScore.FileVersion() < KeyOffsetVersion;
    if (oldOffsets) mark.SetOffsetX(TQVViewStyle::vsAll, 0);
    const int left = RoundToI32((oldOffsets ? shift : mark.GetOffsetX(FView) + shift) * FCtx.Scale / 100);
    TQVCalcItem* last = nullptr;
    for (int s = 0; s < FPart.GetStaffCount(); ++s) {
        TQVStaff* staff = FPart.GetStaff(s);
        if (!Shows(staff)) continue;
        HideColumnKey(staff);
        last = StaffKeyItem(mark, staff, s, anchor);
        if (last->Flags & CalcFlag::Hidden) continue;
        last->Rect.Left = left;
        last->Rect.Right = left + width;
        last->Width = ClampU16(width);
    }
    mark.LayoutChannel = FPart.Channel();
    mark.LayoutProgram = FPart.Timbre();
    const int gap = FScore.Settings().I16(ScoreRec::AfterKeySignature);
    const int total = RoundToI32(shift * FCtx.Scale / 100) + width;
    uint16_t& region = tick != 0 ? FColumn.EndKeyWidth : FColumn.KeyWidth;
    region = std::max<uint16_t>(region, ClampU16(gap + total));
    if (last) {
        if (tick != 0 || FRecord.KeyItems.empty())
            FRecord.KeyItems.push_back(last);
        else
            FRecord.KeyItems.front() = last;
        if (tick == 0) {
            FRecord.StartKeyItem = last;
            FRecord.KeyAtStart = 1;
        }
    }
    AddPositionEntry(FCtx, &mark, 0, 1);
}

// A multi-measure rest of a part view: the following columns of the part
// are covered by this one.
void TPartSign::MultiRest(TQVMark& mark) {
    if (!FScore.PartViewNavigation) return;
    const TQVViewStyle stored = FScore.ViewStyle();
    if (stored == TQVViewStyle::vsComposition || stored == TQVViewStyle::vsPiece) return;
    FColumn.Navigation.push_back(&mark);
    FColumn.MergeCountdown = mark.ValueWord();
    FColumn.StaffFlags |= ColumnStaffFlag::MultiRest;
}

void TPartSign::LineCount(TQVMark& mark) {
    for (int s = 0; s < FPart.GetStaffCount(); ++s) {
        TQVStaff* staff = FPart.GetStaff(s);
        if (!Shows(staff) || s >= static_cast<int>(FRecord.Staves.size())) continue;
        FCtx.Staff = staff;
        TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
        c->Anchor = AnchorX::AtTick | AnchorY::Staff;
        c->Tick = mark.Position();
        c->Rect = {-12, 0, 12, 0};
        FRecord.Staves[s].LineCountItems.push_back(c);
    }
}

void TPartSign::BarLine(TQVMark& mark) {
    const int16_t extent = mark.Data().I16(MarkRec::Extent);
    const int16_t limited = std::clamp<int16_t>(extent, -1000, 1000);
    if (limited != extent) mark.Data().SetI16(MarkRec::Extent, limited);
    TQVStaff* staff = FPart.GetStaff(mark.VoiceCode() >> 4);
    if (!staff) return;
    FCtx.Staff = staff;
    const double size = std::isfinite(staff->Scale()) && staff->Scale() > 0 ? staff->Scale() : 100;
    const int w = FCtx.Scale == 100 && size == 100 ? 3 : RoundToI32(3 * FCtx.Scale * size / 10000);
    TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::StaffToStaff;
    c->Tick = mark.Position();
    c->StaffRow = c->EndStaffRow = staff->FRowIndex;
    const int dx = ScaledOffset(FCtx, mark.GetOffsetX(FView));
    c->Rect = {-12 + dx, 0, 8 * w - 12 + dx, 0};
}

// An accolade across the part's rows; the column's first replaces the ones
// the previous column handed on.
void TPartSign::Accolade(TQVMark& mark) {
    const bool scoreView = FView == TQVViewStyle::vsComposition || FView == TQVViewStyle::vsPiece;
    if (!scoreView && mark.ValueWord() != 0) return;
    if (!FRecord.HasPartSigns) {
        FRecord.PartSignItems.clear();
        FRecord.HasPartSigns = 1;
    }
    mark.FirstLayoutItem = nullptr;
    FCtx.Staff = FPart.GetStaff(0);
    TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
    c->Anchor = AnchorX::Start | AnchorY::PartRows;
    c->Tick = mark.Position();
    c->Rect = {};
    FRecord.PartSignItems.push_back(c);
}

} // namespace

void LayoutPartSign(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark || !ctx.Part || !ctx.Column || !ctx.Score || !ctx.Canvas) return;
    TQVPartLayout* record = PartLayoutOf(ctx);
    if (!record) return;
    RepairStaffVoice(ctx, mark);
    TPartSign sign(ctx, *record);
    switch (mark->ItemType()) {
    case itKeySignature:
        sign.KeySignature(*mark);
        break;
    case itMultiRest:
        sign.MultiRest(*mark);
        break;
    case itStaffLines:
        sign.LineCount(*mark);
        break;
    case itBarLine:
        sign.BarLine(*mark);
        break;
    case itAccolade:
        sign.Accolade(*mark);
        break;
    default:
        break;
    }
}

void LayoutMidMeasureKey(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark || !ctx.Column) return;
    const int tick = mark->Position();
    if (tick == 0 || tick >= ctx.Column->Length - 1) return;
    UseNoteColumnAt(ctx, tick);
    for (TQVCalcItem* c = mark->FirstLayoutItem; c; c = c->Prev)
        if (c->Span == tick && c->StaffObject == ctx.Staff) JoinNoteColumn(ctx, c);
    ApplyKeyAlterations(ctx, mark);
}

} // namespace qv
