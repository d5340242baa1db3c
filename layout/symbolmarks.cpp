// Ornaments, articulations, fermatas, pedal marks, breath marks, bow
// directions, voice and string numbers and dynamics: single glyphs of the
// music font (or short texts) above or below the staff, at their note when
// they stand at one, else by their own offsets, or between the two staves of
// a part. Hairpins and string numbers with a line span time. Accents and
// sforzato dynamics become play entries, pedal marks and fermatas position
// entries.
//
// A value byte without a glyph in the tables below lays out nothing.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qv {

namespace {

constexpr size_t VoiceNumberFont = 0;
constexpr size_t StringNumberFont = 1;
constexpr uint8_t BelowDraw = 0x20; // DrawFlags bit 5: drawn below its note

// Scores written before this version place their symbol marks at notes by
// the mark's flag; later ones only accents.
constexpr int NotePlacedSymbolsVersion = 1096;
constexpr int NotePlacedFermatasVersion = 1094;

// The height of the accents and articulations by value byte.
constexpr std::array<uint8_t, 24> AccentHeight = {80, 80, 80, 48, 80, 80, 80, 80, 80, 32, 48, 48,
                                                  96, 96, 96, 96, 96, 96, 80, 80, 48, 48, 96, 96};

// The glyph of a symbol mark and its height; false when the value has none.
bool SymbolGlyph(uint8_t type, uint8_t value, uint8_t& glyph, int& height) {
    height = 80;
    switch (type) {
    case itTurn:
        if (value <= 1) glyph = 0x7C;
        else if (value == 2) glyph = '~';
        else if (value == 3) glyph = 0x7F;
        else return false;
        return true;
    case itMordent:
        if (value > 3) return false;
        glyph = static_cast<uint8_t>(0x86 + value);
        return true;
    case itFermata: {
        static constexpr uint8_t fermatas[9] = {0x8C, 0x8D, 0, 0, 0, 0x8E, 0x8F, 0x90, 0x91};
        if (value > 8 || fermatas[value] == 0) return false;
        glyph = fermatas[value];
        return true;
    }
    case itArticulation: {
        static constexpr uint8_t accents[10] = {0xA4, 0xA6, 0, 0xA5, 0, 0, 0, 0xA3, 0xA7, 0xDF};
        if (value >= AccentHeight.size()) return false;
        glyph = value < 10 ? accents[value] : static_cast<uint8_t>(0xA8 + value - 10);
        if (glyph == 0) return false;
        height = AccentHeight[value];
        return true;
    }
    case itPedal:
        if (value > 1) return false;
        glyph = value == 1 ? 'z' : '{';
        height = value == 1 ? 96 : 80;
        return true;
    case itBreath:
        glyph = 0x80;
        height = 64;
        return true;
    case itBowDirection:
        if (value > 1) return false;
        glyph = static_cast<uint8_t>(0x82 + value);
        height = value == 1 ? 64 : 80;
        return true;
    default: return false;
    }
}

// The glyphs of the point dynamics by value byte; 0 none.
constexpr uint8_t Crescendo = 50;
constexpr uint8_t Diminuendo = 51;

class TSymbolMark {
public:
    TSymbolMark(ColumnLayoutContext& ctx, TQVMark& mark)
        : FCtx(ctx), FMark(mark), FColumn(*ctx.Column), FType(mark.ItemType()), FView(ctx.EffectiveViewStyle),
          FStemOffset(ctx.Score->Settings().I16(ScoreRec::StemLengthOffset)) {}
    void Symbol();
    void Dynamic();

private:
    ColumnLayoutContext& FCtx;
    TQVMark& FMark;
    TQVColumnLayout& FColumn;
    uint8_t FType;
    TQVViewStyle FView;
    int FStemOffset;
    uint8_t FStaffVoice = 0;

    bool Begin();
    // Between the two staves of a part: a placement nibble of 2 in a part
    // of two or more staves.
    bool BetweenStaves() const { return PlacementNibble(FMark) == 2 && FCtx.Part->GetStaffCount() >= 2; }
    uint16_t PointAnchor(int staffIndex) const;
    void AtNote(TQVCalcItem* c, TQVCalcRect& r, const TQVMarkNote& n, TQVStaff* staff, int f);
    void StringNumber(TQVCalcItem* c);
    void SpanTo(TQVCalcItem* c);
};

bool TSymbolMark::Begin() {
    if (FMark.Position() >= FColumn.Length) {
        AddLateItem(FCtx, &FMark);
        return false;
    }
    FStaffVoice = RepairStaffVoice(FCtx, &FMark);
    if (!StaffOfVoiceCode(FCtx, FStaffVoice)) return false;
    FMark.FirstLayoutItem = nullptr;
    FMark.AttachedNote = nullptr;
    return true;
}

// AtTick, at the system's top or second row: the second with placement
// nibble 1, or between the staves for the first staff.
uint16_t TSymbolMark::PointAnchor(int staffIndex) const {
    bool second = PlacementNibble(FMark) == 1;
    if (BetweenStaves()) second = staffIndex == 0;
    return AnchorX::AtTick | (second ? AnchorY::SystemSecond : AnchorY::SystemTop);
}

void TSymbolMark::SpanTo(TQVCalcItem* c) {
    const int end = FMark.Position() + FMark.ValueWord();
    c->EndColumn = &FColumn;
    c->Span = ClampU16(end);
    if (end < FColumn.Length) c->EndTick = static_cast<uint16_t>(end);
    else FColumn.SpanningItems.push_back(c);
}

// A symbol at its note: by the layout style bits 4 and 0, the placement bit,
// the stem and the voices of the staff.
void TSymbolMark::AtNote(TQVCalcItem* c, TQVCalcRect& r, const TQVMarkNote& n, TQVStaff* staff, int f) {
    const int s = std::max(StaffSpaceOf(FCtx, staff, false), 1);
    const uint8_t style = FCtx.Score->StyleFlags();
    const bool placement = PlacementBit(FCtx, FMark);
    const int reach = StemReach(n.StemLength, s);
    const int d = n.Whole ? s / 2 : reach + FStemOffset;
    if (n.OtherSide) r.Left += n.Up ? n.Right : -n.Right;
    int dy = 0;
    bool below = false;
    if (style & 0x10) {
        if (placement) {
            dy = n.Up ? SnapUp(n.Top, s) - d : SnapDown(n.Bottom, s) + d;
            below = !n.Up;
        } else if (FType != itBowDirection && FType != itBreath && n.Up) {
            dy = ((n.Bottom + s / 2) * 2 + (f / 2) * 2) / s * s / 2;
            below = true;
        } else {
            dy = ((n.Top - s / 2) * 2 - (f / 2) * 2) / s * s / 2;
        }
    } else if (!(style & 1)) {
        if (staff->GetVoiceCount() < 2) {
            dy = n.Up ? n.Bottom + s : n.Top - s;
            below = n.Up;
        } else if ((FStaffVoice & 15) != 0) {
            dy = n.Bottom + reach;
            below = true;
        } else {
            dy = n.Top - reach;
        }
    } else if (placement) {
        dy = n.Up ? n.Bottom + reach + FStemOffset + s / 2 : n.Top - reach - FStemOffset - s / 2;
        below = n.Up;
    } else {
        dy = n.Up ? SnapDown(n.Bottom, s) + s / 2 : SnapUp(n.Top, s) - s / 2;
        below = n.Up;
    }
    MoveDown(r, dy + OffsetYOf(FCtx, FMark));
    if ((style & 0x10) && !staff->Tablature()) MoveOffLine(r, s, n.Up);
    if (below) c->DrawFlags |= BelowDraw;
}

// A string number: its number's height, a line for as long as its value
// word says.
void TSymbolMark::StringNumber(TQVCalcItem* c) {
    c->Anchor = AnchorX::TickToEndTick | AnchorY::SystemTop;
    UseMarkTextFont(FCtx, FMark, StringNumberFont, StringNumberFont);
    FCtx.Canvas->SetFontStyle(0);
    if (const TQVTextFont* font = TextFontEntry(FCtx, StringNumberFont)) FCtx.Canvas->SetFontSize(font->Size * 8.0);
    const int w = FCtx.Canvas->TextHeight();
    SpanTo(c);
    const bool line = FMark.ValueWord() != 0;
    const int width = line ? 32 : w;
    const int d = FMark.GetExtent(FView);
    TQVCalcRect r;
    if (d >= 65) r = ScaleRect(FCtx, -w / 2, 0, width, d + 64, c->SizePercent);
    else if (d >= -64) r = ScaleRect(FCtx, -w / 2, d - 64, width, d + 64, c->SizePercent);
    else r = ScaleRect(FCtx, -w / 2, d - 64, width, 0, c->SizePercent);
    const int oy = OffsetYOf(FCtx, FMark);
    const int v = BetweenStaves() ? -std::abs(oy) : oy;
    c->Rect2.Top = v;
    MoveDown(r, v);
    r.Left += OffsetXOf(FCtx, FMark);
    r.Right = r.Left + r.Right + (line ? EndOffsetXOf(FCtx, FMark) : 0);
    c->Rect = r;
}

void TSymbolMark::Symbol() {
    if (!Begin()) return;
    uint8_t glyph = 0;
    int f = FType == itStringNumber ? 64 : 80;
    if (FType != itStringNumber && FType != itVoiceNumber && !SymbolGlyph(FType, FMark.Value(), glyph, f)) return;
    if (HiddenInVoiceView(FCtx, FStaffVoice)) return;
    SetVoiceAddress(FCtx, &FMark, FStaffVoice);
    FMark.VoiceRef.VoiceId = 0;
    FMark.VoiceRef.VoiceIndex = 0;

    const int version = FCtx.Score->FileVersion();
    const bool lookForNote = PlacedAtNote(FMark) && (FType == itArticulation || version < NotePlacedSymbolsVersion);
    const int ox = OffsetXOf(FCtx, FMark);
    const int ex = EndOffsetXOf(FCtx, FMark);
    const bool synchronized = FCtx.Part->IsSynchronized();
    const int staves = synchronized ? FCtx.Part->GetStaffCount() : 1;
    TQVCalcItem* previous = nullptr;
    for (int i = 0; i < staves; ++i) {
        const int staffIndex = synchronized ? i : FStaffVoice >> 4;
        TQVStaff* staff = FCtx.Part->GetStaff(staffIndex);
        if (!staff) continue;
        FCtx.Staff = staff;
        TQVCalcItem* c = NewMarkItem(FCtx, FMark);
        c->Prev = previous;
        if (previous) FMark.FirstLayoutItem = c;
        FMark.LayoutItem = c;
        previous = c;

        TQVMarkNote n;
        if (lookForNote) {
            n = FindMarkNote(FCtx, FMark, staff, PlacementBit(FCtx, FMark) ? 4 : 0);
            FMark.AttachedNote = n.Item;
        }
        if (FType == itStringNumber) {
            StringNumber(c);
            continue;
        }
        int w = 0;
        if (FType == itVoiceNumber) {
            // A voice number's text is its number: the font is the list's.
            UseMarkTextFont(FCtx, FMark, VoiceNumberFont, VoiceNumberFont, false);
            w = FCtx.Canvas->TextWidth(FMark.Text);
        } else {
            w = MusicGlyphWidth(FCtx, glyph, FMark.Data().U8(MarkRec::SymbolSet), 144);
        }
        TQVCalcRect r = ScaleRect(FCtx, -w / 2, -f / 2, w, f / 2, c->SizePercent);
        const bool atNote = n.Item && (FType == itArticulation || FType == itBowDirection ||
                                       (FType == itFermata && version >= NotePlacedFermatasVersion));
        if (atNote) {
            AtNote(c, r, n, staff, f);
        } else {
            c->Anchor = PointAnchor(staffIndex);
            MoveDown(r, OffsetYOf(FCtx, FMark));
        }
        r.Left += ox;
        r.Right = r.Left + r.Right + ex;
        c->Rect = r;
    }

    const uint16_t tick = FMark.Position();
    if (FType == itArticulation) AddDynamicEntry(FCtx, &FMark, tick, 0, 1);
    else if (FType == itFermata) AddFermataPause(FCtx, &FMark, tick);
    else if (FType == itPedal) {
        // A pedal plays on its voice's channel and program.
        SetVoiceAddress(FCtx, &FMark, FStaffVoice);
        const TQVVoice* voice = VoiceOf(FCtx, FStaffVoice);
        const bool own = voice && voice->HasOwnChannel();
        FMark.LayoutChannel = own ? voice->Channel() : FCtx.Part->Channel();
        FMark.LayoutProgram = own && voice->HasOwnTimbre() ? voice->Timbre() : FCtx.Part->Timbre();
        AddPositionEntry(FCtx, &FMark, tick, 1);
    }
}

void TSymbolMark::Dynamic() {
    if (!Begin()) return;
    const uint8_t value = FMark.Value();
    const bool hairpin = value == Crescendo || value == Diminuendo;
    const uint8_t glyph = DynamicGlyph(value);
    if (!hairpin && glyph == 0) return;
    if (FView == TQVViewStyle::vsVoice && (FMark.Data().U8(MarkRec::PartViewFlags) & 0x30) == 0x20) {
        const TQVVoice* voice = VoiceOf(FCtx, FStaffVoice);
        if (!(voice && FCtx.ActiveVoice && voice->VoiceId() == FCtx.ActiveVoice->VoiceId())) return;
    }
    SetVoiceAddress(FCtx, &FMark, FStaffVoice);
    const int staffIndex = FStaffVoice >> 4;
    FCtx.Staff = FCtx.Part->GetStaff(staffIndex);
    TQVCalcItem* c = NewMarkItem(FCtx, FMark);
    FMark.LayoutItem = c;
    const uint16_t tick = FMark.Position();
    const uint16_t anchor = PointAnchor(staffIndex);
    const bool second = AnchorYOf(anchor) == AnchorY::SystemSecond;
    const int oy = OffsetYOf(FCtx, FMark);
    // Between the staves a dynamic stands below the upper staff and above
    // the lower one.
    const int v = BetweenStaves() ? (second ? std::abs(oy) : -std::abs(oy)) : oy;

    if (hairpin) {
        c->Anchor = AnchorX::TickToEndTick | AnchorYOf(anchor);
        AddDynamicEntry(FCtx, &FMark, tick, FMark.ValueWord(), 0);
        SpanTo(c);
        const int version = FCtx.Score->FileVersion();
        const uint8_t secondValue = FMark.Data().U8(MarkRec::SecondValue);
        const uint8_t flags = FMark.Data().U8(MarkRec::ViewFlags);
        int e = 32;
        if (version >= NotePlacedSymbolsVersion && secondValue != 0) e = secondValue * 8;
        else if (version < NotePlacedSymbolsVersion && flags != 0) e = flags * 8;
        const int d = FMark.GetExtent(FView);
        TQVCalcRect r;
        if (d >= 0) r = e >= d ? ScaleRect(FCtx, -32, d - e, 32, e + d, c->SizePercent)
                               : ScaleRect(FCtx, -32, 0, 32, e + d, c->SizePercent);
        else r = e >= -d ? ScaleRect(FCtx, -32, d - e, 32, e + d, c->SizePercent)
                         : ScaleRect(FCtx, -32, d - e, 32, 0, c->SizePercent);
        c->Rect2.Top = v;
        MoveDown(r, v);
        r.Left += OffsetXOf(FCtx, FMark);
        // Only an end inside the column takes the end offset.
        if (tick + FMark.ValueWord() < FColumn.Length) r.Right += EndOffsetXOf(FCtx, FMark);
        c->Rect = r;
        return;
    }

    c->Anchor = anchor;
    AddDynamicEntry(FCtx, &FMark, tick, 0, value >= 9 && value <= 13 ? 1 : 0);
    const int w = MusicGlyphWidth(FCtx, glyph, FMark.Data().U8(MarkRec::SymbolSet), 144);
    // The box spans the band the dynamic letters fill round their baseline,
    // which stands at the offset: what keeps clear of the notes is what is
    // drawn, and dynamics side by side keep one line.
    const TQVCalcRect band = DynamicLettersBand(*FCtx.Canvas, FCtx.Canvas->Font().Name);
    TQVCalcRect r = ScaleRect(FCtx, -w / 2, band.Top, w, band.Bottom, c->SizePercent);
    MoveDown(r, v);
    r.Left += OffsetXOf(FCtx, FMark);
    FinishBox(r);
    c->Rect = r;
}

} // namespace

void LayoutSymbolMark(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark || !ctx.Part) return;
    switch (item->ItemType()) {
    case itTurn:
    case itMordent:
    case itFermata:
    case itArticulation:
    case itPedal:
    case itStringNumber:
    case itBreath:
    case itBowDirection:
    case itVoiceNumber: TSymbolMark(ctx, *mark).Symbol(); break;
    case itDynamic: TSymbolMark(ctx, *mark).Dynamic(); break;
    default: break;
    }
}

} // namespace qv
