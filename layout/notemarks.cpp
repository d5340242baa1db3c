// Marks placed at their note (hi-hat and stopped signs, staccato and
// portamento dots, tremolos, hand directions, fingerings, technique letters,
// user symbols), and tremolos standing by themselves matched with the
// column's beams.
//
// A mark whose score view flags have bit 4 set stands at the note of its
// staff-voice byte and tick: above or below the head or the stem's end,
// snapped to the staff's lines and spaces, by rules that depend on the stem,
// on the voices of the staff and on bit 0 of the score's layout style bits.
// A mark without its note keeps its plain box, moved by its offsets.
#include "layout/columnhelpers.h"
#include "layout/layoutscale.h"
#include "layout/markplacement.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/usersymbol.h"
#include "model/voice.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Text font entries of the text marks.
constexpr size_t FingeringFont = 8;
constexpr size_t RightHandFont = 22;
constexpr size_t TechniqueFont = 19;

constexpr uint8_t BelowDraw = 0x20; // DrawFlags bit 5: drawn below its note

// The texts of fingerings by value byte (nil: none).
const char* FingeringText(int value) {
    switch (value) {
    case 0: return "0";
    case 1: return "1";
    case 2: return "2";
    case 3: return "3";
    case 4: return "4";
    case 5: return "5";
    case 11: return "p";
    case 12: return "i";
    case 13: return "m";
    case 14: return "a";
    case 15: return "e";
    default: return nullptr;
    }
}

// The letters of the legato techniques (nil: none).
const char* TechniqueText(int value) {
    switch (value) {
    case 0: return "H";
    case 1: return "P";
    case 2: return "T";
    case 3: return "S";
    default: return nullptr;
    }
}

// The layout of one note-attached mark in pass C.
class TNoteMark {
public:
    TNoteMark(ColumnLayoutContext& ctx, TQVMark& mark)
        : FCtx(ctx), FMark(mark), FColumn(*ctx.Column), FType(mark.ItemType()), FView(ctx.EffectiveViewStyle),
          FStyleBit0(ctx.Score->StyleFlags() & 1), FStemOffset(ctx.Score->Settings().I16(ScoreRec::StemLengthOffset)) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVMark& FMark;
    TQVColumnLayout& FColumn;
    uint8_t FType;
    TQVViewStyle FView;
    bool FStyleBit0;
    int FStemOffset;
    uint8_t FStaffVoice = 0;
    TQVStaff* FStaff = nullptr;
    int FSpace = 64; // s

    // The staff, the address and the layout item of the mark.
    bool Begin(bool voiceFilter);
    void Address(bool ownVoice, bool nibbleIndex);
    TQVCalcItem* Item();
    TQVMarkNote NoteOf(const TQVStaff* staff);
    // Moves the box to the side of the note's head or stem end.
    void OtherSide(TQVCalcRect& r, const TQVMarkNote& n) const { r.Left += n.OtherSide ? (n.Up ? n.Right : -n.Right) : 0; }
    int Distance(const TQVMarkNote& n, int s, bool halfSpace) const;
    // Moves the box by the four families of the common placement.
    void PlaceByFamily(TQVCalcRect& r, const TQVMarkNote& n) const;
    void Finish(TQVCalcItem* c, TQVCalcRect r);

    void HiHat();
    void Dots();
    void Tremolo();
    void HandDirection();
    void Fingering();
    void Technique();
    void UserSymbol();
};

bool TNoteMark::Begin(bool voiceFilter) {
    if (FMark.Position() >= FColumn.Length) {
        AddLateItem(FCtx, &FMark);
        return false;
    }
    FStaffVoice = RepairStaffVoice(FCtx, &FMark);
    if (voiceFilter && HiddenInVoiceView(FCtx, FStaffVoice)) return false;
    FStaff = StaffOfVoiceCode(FCtx, FStaffVoice);
    if (!FStaff) return false;
    FCtx.Staff = FStaff;
    FSpace = StaffSpaceOf(FCtx, FStaff, false);
    FMark.FirstLayoutItem = nullptr;
    FMark.AttachedNote = nullptr;
    return true;
}

// The voice address: the voice's identifier, or 0 with voice index 0.
void TNoteMark::Address(bool ownVoice, bool nibbleIndex) {
    SetVoiceAddress(FCtx, &FMark, FStaffVoice);
    if (!ownVoice) {
        FMark.VoiceRef.VoiceId = 0;
        FMark.VoiceRef.VoiceIndex = 0;
    } else if (!nibbleIndex) {
        const TQVVoice* voice = VoiceOf(FCtx, FStaffVoice);
        FMark.VoiceRef.VoiceIndex = static_cast<uint8_t>(voice ? voice->GetIndex(FStaff) : 0);
    }
}

TQVCalcItem* TNoteMark::Item() {
    TQVCalcItem* c = NewMarkItem(FCtx, FMark);
    FMark.LayoutItem = c;
    return c;
}

TQVMarkNote TNoteMark::NoteOf(const TQVStaff* staff) {
    if (!PlacedAtNote(FMark)) return {};
    TQVMarkNote n = FindMarkNote(FCtx, FMark, staff, PlacementBit(FCtx, FMark) ? 4 : 0);
    FMark.AttachedNote = n.Item;
    return n;
}

// D: how far the mark keeps from the head: half a space for a note without
// stem, else the stem's reach and the score's stem offset (and half a space).
int TNoteMark::Distance(const TQVMarkNote& n, int s, bool halfSpace) const {
    if (n.Whole) return s / 2;
    return StemReach(n.StemLength, s) + FStemOffset + (halfSpace ? s / 2 : 0);
}

void TNoteMark::PlaceByFamily(TQVCalcRect& r, const TQVMarkNote& n) const {
    const int s = FSpace;
    const int d = Distance(n, s, true);
    const bool multi = MultiVoiceStaff(FCtx, FStaffVoice >> 4);
    int dy = 0;
    if (!FStyleBit0 && !multi) dy = n.Up ? n.Top - 4 * s : n.Bottom + 4 * s;
    else if (!FStyleBit0 && (FStaffVoice & 15) != 0) dy = n.Bottom + StemReach(n.StemLength, s) + FStemOffset;
    else if (!FStyleBit0) dy = n.Top - StemReach(n.StemLength, s) - FStemOffset;
    else if (PlacementBit(FCtx, FMark)) dy = n.Up ? SnapUp(n.Top, s) - d : SnapDown(n.Bottom, s) + d;
    else dy = n.Up ? SnapDown(n.Bottom, s) + s / 2 : SnapUp(n.Top, s) - s / 2;
    MoveDown(r, dy);
}

// Every mark ends moved right by its offset, its width made its right edge.
void TNoteMark::Finish(TQVCalcItem* c, TQVCalcRect r) {
    r.Left += OffsetXOf(FCtx, FMark);
    FinishBox(r);
    c->Rect = r;
}

void TNoteMark::Run() {
    switch (FType) {
    case itOpenHiHat:
    case itHalfOpenHiHat:
    case itStopped: HiHat(); break;
    case itStaccato:
    case itPortamento: Dots(); break;
    case itTremolo:
        // A tremolo by itself stands in the note column (pass B).
        if (PlacedAtNote(FMark)) Tremolo();
        break;
    case itHandDirection: HandDirection(); break;
    case itFingering: Fingering(); break;
    case itLegato: Technique(); break;
    case itUserSymbol: UserSymbol(); break;
    default: break;
    }
}

// --- hi-hat and stopped signs ---------------------------------------------------------

void TNoteMark::HiHat() {
    if (!Begin(true)) return;
    Address(false, false);
    TQVCalcItem* c = Item();
    const uint8_t glyph = FType == itOpenHiHat ? 'g' : FType == itHalfOpenHiHat ? 'h' : 'a';
    const int w = MusicGlyphWidth(FCtx, glyph, FMark.Data().U8(MarkRec::SymbolSet), 144);
    TQVCalcRect r = ScaleRect(FCtx, -w / 2, -32, w, 32, c->SizePercent);
    const TQVMarkNote n = NoteOf(FStaff);
    if (n.Item) {
        OtherSide(r, n);
        PlaceByFamily(r, n);
    }
    MoveDown(r, OffsetYOf(FCtx, FMark));
    Finish(c, r);

    // An open hi-hat under a percussion clef, and a half-open one always,
    // open the closed hi-hat of the notes at its tick.
    const uint16_t tick = FMark.Position();
    ClefLineAt(FCtx, tick);
    if (!((FType == itOpenHiHat && FCtx.PartMeasure.Percussion) || FType == itHalfOpenHiHat)) return;
    const TQVMeasure* measure = FCtx.PartMeasure.Measure;
    for (int i = 0; measure && i < measure->GetItemCount(); ++i) {
        auto* note = dynamic_cast<TQVNote*>(measure->GetItem(i));
        if (note && note->ItemType() == itNote && (note->VoiceCode() >> 4) == (FStaffVoice >> 4) &&
            note->Position() == tick && note->PlayKey == 42)
            note->PlayKey = 46;
    }
}

// --- staccato and portamento ------------------------------------------------------------

void TNoteMark::Dots() {
    if (!Begin(true)) return;
    Address(false, false);
    const int w = FType == itStaccato ? 40 : 80;
    const bool multi = MultiVoiceStaff(FCtx, FStaffVoice >> 4);
    const bool placement = PlacementBit(FCtx, FMark);
    const int oy = OffsetYOf(FCtx, FMark);
    TQVMarkNote found;

    // A synchronized part shows the mark on each of its staves.
    TQVCalcItem* previous = nullptr;
    const bool synchronized = FCtx.Part->IsSynchronized();
    const int staves = synchronized ? FCtx.Part->GetStaffCount() : 1;
    for (int i = 0; i < staves; ++i) {
        TQVStaff* staff = synchronized ? FCtx.Part->GetStaff(i) : FStaff;
        if (!staff) continue;
        FCtx.Staff = staff;
        const bool tablature = staff->Tablature();
        const int s = StaffSpaceOf(FCtx, staff, tablature);
        TQVCalcItem* c = NewMarkItem(FCtx, FMark);
        c->Prev = previous;
        if (previous) FMark.FirstLayoutItem = c;
        FMark.LayoutItem = c;
        previous = c;

        TQVCalcRect r = ScaleRect(FCtx, -w / 2, -16, w, 16, c->SizePercent);
        TQVMarkNote n;
        if (PlacedAtNote(FMark)) {
            n = FindMarkNote(FCtx, FMark, staff, 0);
            FMark.AttachedNote = n.Item;
        }
        if (n.Item) {
            found = n;
            OtherSide(r, n);
            const int d = Distance(n, s, false);
            const int reach = StemReach(n.StemLength, s);
            int dy = 0;
            if (FStyleBit0) {
                if (placement) dy = n.Up ? SnapUp(n.Top, s) - d : SnapDown(n.Bottom, s) + d;
                else dy = n.Up ? SnapDown(n.Bottom, s) : SnapUp(n.Top, s);
            } else if (!multi) {
                dy = n.Up ? SnapDown(n.Bottom, s) + s / 2 : SnapUp(n.Top, s) - s / 2;
            } else if ((FStaffVoice & 15) != 0) {
                const int e = reach + n.Bottom + FStemOffset + s / 2;
                dy = e / std::max(s, 1) / 2 * 2 * s + s / 2;
            } else {
                const int e = n.Top - reach - FStemOffset - s / 2;
                dy = e / std::max(s, 1) / 2 * 2 * s - s / 2;
            }
            MoveDown(r, dy + oy);
            // A dot on a line moves into the space.
            if (FStyleBit0 && !tablature) MoveOffLine(r, s, n.Up);
        } else {
            MoveDown(r, oy);
        }
        Finish(c, r);
    }

    if (FType != itPortamento) return;
    // A portamento plays: its voice's channel and program, a position entry.
    SetVoiceAddress(FCtx, &FMark, FStaffVoice);
    const TQVVoice* voice = VoiceOf(FCtx, FStaffVoice);
    const bool own = voice && voice->HasOwnChannel();
    FMark.LayoutChannel = own ? voice->Channel() : FCtx.Part->Channel();
    FMark.LayoutProgram = own && voice->HasOwnTimbre() ? voice->Timbre() : FCtx.Part->Timbre();
    TQVPositionEntry* entry = AddPositionEntry(FCtx, &FMark, FMark.Position(), 0);
    if (entry && found.Note) entry->Value = found.Note->Duration();
}

// --- tremolos ------------------------------------------------------------------------------

void TNoteMark::Tremolo() {
    if (!Begin(true)) return;
    Address(true, true);
    TQVCalcItem* c = Item();
    const int n = FMark.ValueWord();
    const float beam = FCtx.Score->LineWidth(ScoreRec::BeamWidth);
    const float space = FCtx.Score->LineWidth(ScoreRec::BeamSpace);
    int e = 32 * n - 8;
    if (beam != 0 && space != 0 && std::isfinite(beam) && std::isfinite(space)) {
        constexpr double ppi = 96;
        e = 8 * RoundToI32(beam / (254 / ppi) * (n + 1) + space / (254 / ppi) * (n - 1));
    }
    const int oy = OffsetYOf(FCtx, FMark);
    const TQVMarkNote note = NoteOf(FStaff);
    TQVCalcRect r;
    if (note.Item) {
        const int s = FSpace;
        const int height = RoundToI32(e * FCtx.Scale * c->SizePercent / 10000);
        const bool whole = note.Note->Duration() == 512;
        // The strokes cross the stem: centred on it, at the head's right
        // (stem up) or left edge (stem down).
        const int stem = note.Up ? note.Right : note.Item->Rect.Left;
        const int left = whole ? -(s / 2) : stem - s / 2;
        if (note.Up) {
            r = {left, -height, s, 0};
            MoveDown(r, oy + note.Top - 32);
            c->Rect2.Top = r.Top + 24;
        } else {
            r = {left, 0, s, height};
            MoveDown(r, oy + note.Bottom + 32);
            c->Rect2.Top = r.Top + 32;
        }
    } else {
        r = ScaleRect(FCtx, -24, -e / 2, 48, e / 2, c->SizePercent);
        MoveDown(r, oy);
        c->Rect2.Top = r.Top;
    }
    Finish(c, r);
}

// --- hand directions ------------------------------------------------------------------------

void TNoteMark::HandDirection() {
    if (!Begin(true)) return;
    Address(false, false);
    TQVCalcItem* c = Item();
    TQVCalcRect r = ScaleRect(FCtx, -32, -48, 56, 48, c->SizePercent);
    const TQVMarkNote n = NoteOf(FStaff);
    if (n.Item) {
        OtherSide(r, n);
        const int s = FSpace;
        const int reach = StemReach(n.StemLength, s);
        if (!FStyleBit0) PlaceByFamily(r, n);
        else if (PlacementBit(FCtx, FMark))
            MoveDown(r, n.Up ? n.Top - reach - FStemOffset - s : n.Bottom + reach + FStemOffset + s);
        else MoveDown(r, n.Up ? n.Bottom + s / 2 + s : n.Top - s / 2 - s);
    }
    MoveDown(r, OffsetYOf(FCtx, FMark));
    // The arrow's length.
    if (const int length = FMark.ValueWord()) {
        const double staffSize = FStaff->Scale();
        const int grow = RoundToI32(length * 8 * FCtx.Scale * staffSize / 10000);
        if (FMark.Value() != 0) r.Top -= grow;
        else r.Bottom += grow;
    }
    Finish(c, r);
}

// --- fingerings and technique letters ---------------------------------------------------------

void TNoteMark::Fingering() {
    if (!Begin(true)) return;
    Address(true, false);
    const char* text = FingeringText(FMark.Value());
    if (!text) return;
    TQVCalcItem* c = Item();
    UseMarkTextFont(FCtx, FMark, FingeringFont, FMark.Value() >= 10 ? RightHandFont : FingeringFont);
    const int w = FCtx.Canvas->TextWidth(text);
    TQVCalcRect r = ScaleRect(FCtx, -w / 2, -48, w, 48, c->SizePercent);
    const TQVMarkNote n = NoteOf(FStaff);
    if (n.Item) {
        const int s = FSpace;
        const int d = Distance(n, s, true);
        OtherSide(r, n);
        if (PlacementBit(FCtx, FMark)) {
            MoveDown(r, n.Up ? SnapUp(n.Top, s) - d : SnapDown(n.Bottom, s) + d);
            if (!n.Up) c->DrawFlags |= BelowDraw;
        } else {
            MoveDown(r, n.Up ? SnapDown(n.Bottom, s) + s / 2 : SnapUp(n.Top, s) - s / 2);
            if (n.Up) c->DrawFlags |= BelowDraw;
        }
    }
    MoveDown(r, OffsetYOf(FCtx, FMark));
    Finish(c, r);
}

void TNoteMark::Technique() {
    if (!Begin(false)) return;
    Address(true, false);
    const char* text = TechniqueText(FMark.Value());
    if (!text) return;
    TQVCalcItem* c = Item();
    if (PlacementNibble(FMark) != 0) c->Anchor = AnchorX::AtTick | AnchorY::SystemSecond;
    UseMarkTextFont(FCtx, FMark, TechniqueFont, TechniqueFont);
    FCtx.Canvas->SetFontStyle(0);
    const int w = FCtx.Canvas->TextWidth(text);
    // The offsets are scaled with the box.
    const int ox = FMark.GetOffsetX(FView);
    const int oy = FMark.GetOffsetY(FView);
    TQVCalcRect r = ScaleRect(FCtx, ox - w / 2, oy - 48, w, oy + 48, c->SizePercent);
    FinishBox(r);
    c->Rect = r;
}

// --- user symbols -------------------------------------------------------------------------------

void TNoteMark::UserSymbol() {
    // The layout item comes from pass A; a symbol without one shows nothing.
    TQVCalcItem* c = FMark.LayoutItem;
    if (!c || c->Item != &FMark || FMark.Position() > FColumn.Length) return;
    const auto& symbols = FCtx.Score->UserSymbols();
    if (FMark.ValueWord() >= symbols.size() || !symbols[FMark.ValueWord()].Symbol) return;
    const TQVUserSymbol& symbol = *symbols[FMark.ValueWord()].Symbol;
    FStaffVoice = FMark.VoiceCode();
    FStaff = c->StaffObject;
    FCtx.Staff = FStaff;
    FSpace = StaffSpaceOf(FCtx, FStaff, false);
    const int w = symbol.SymbolWidth();
    const int h = symbol.SymbolHeight();
    TQVCalcRect r = ScaleRect(FCtx, -w / 2, 0, w, h, c->SizePercent);
    const TQVMarkNote n = NoteOf(FStaff);
    if (n.Item) {
        const int s = FSpace;
        const int reach = StemReach(n.StemLength, s);
        if (PlacementBit(FCtx, FMark)) {
            if (n.Up) {
                MoveDown(r, n.Bottom + reach + FStemOffset + s / 2);
                c->DrawFlags |= BelowDraw;
            } else {
                MoveDown(r, n.Top - reach - FStemOffset - s / 2);
            }
        } else if (n.Up) {
            MoveDown(r, SnapDown(n.Bottom, s) + s / 2);
            c->DrawFlags |= BelowDraw;
        } else {
            MoveDown(r, SnapUp(n.Top, s) - s / 2 - h);
        }
    }
    MoveDown(r, OffsetYOf(FCtx, FMark));
    Finish(c, r);
}

} // namespace

void LayoutNoteMark(ColumnLayoutContext& ctx, TQVItem* item) {
    auto* mark = dynamic_cast<TQVMark*>(item);
    if (!mark || !ctx.Part) return;
    TNoteMark(ctx, *mark).Run();
}

void MatchStandaloneTremolos(ColumnLayoutContext& ctx) {
    // A tremolo by itself that starts a beam takes the tick of the beam's
    // first note, which it already has: the marks and beams keep their
    // places.
    const TQVColumnLayout& column = *ctx.Column;
    const size_t count = std::min<size_t>(column.ItemCount, column.Items.size());
    for (TQVCalcItem* tremolo : ctx.PartMeasure.StandaloneTremolos) {
        auto* mark = tremolo ? dynamic_cast<TQVMark*>(tremolo->Item) : nullptr;
        if (!mark) continue;
        for (size_t i = 0; i < count; ++i) {
            const TQVCalcItem* beam = column.Items[i].get();
            if (beam->Kind != CalcKind::Beam || beam->Members.empty() || !beam->Members.front()) continue;
            const TQVItem* first = beam->Members.front()->Item;
            if (!first || !IsNoteType(first->ItemType())) continue;
            const auto* note = static_cast<const TQVNote*>(first);
            if (note->VoiceCode() == mark->VoiceCode() && note->Position() == mark->Position()) {
                mark->SetPosition(note->Position());
                break;
            }
        }
    }
}

} // namespace qv
