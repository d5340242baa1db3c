// The tablature form of a note: its string and fret (found when the note
// has none), the fret number on the string's line with its spacing weights,
// and the note's ties, dots, stem and beam ends from that line. In a part
// that is not synchronized the tablature staff holds notes of its own, whose
// accidentals this step works out.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/partmeasure.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <algorithm>
#include <string>

namespace qv {

namespace {

constexpr size_t FretFont = 11;

int NaturalKey(uint8_t pitch) {
    return StepSemitone(pitch & 15) + 12 * (pitch >> 4);
}

// The lowest fret that plays a key, the lower string among equal frets; the
// frets from the fret count - 2 upward are never chosen. False when no
// string plays the key.
bool FindStringAndFret(const TQVStaff& staff, int key, int transposition, uint8_t& string, uint8_t& fret) {
    const int frets = staff.FretCount();
    int bound = frets - 1; // in the stored form, fret + 1
    bool found = false;
    const int strings = std::min<int>(staff.LineCount(), TuningSize);
    for (int i = 0; i < strings; ++i) {
        const int open = staff.GetStringTuning(i) + transposition;
        if (key < open || key > open + frets || key - open + 1 >= bound) continue;
        bound = key - open + 1;
        string = static_cast<uint8_t>(i);
        fret = static_cast<uint8_t>(bound);
        found = true;
    }
    return found;
}

class TTabNote {
public:
    TTabNote(ColumnLayoutContext& ctx, TQVNote& note)
        : FCtx(ctx), FState(ctx.PartMeasure), FNote(note), FScore(*ctx.Score), FPart(*ctx.Part),
          FStaff(*ctx.Staff) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVNote& FNote;
    TQVScore& FScore;
    TQVPart& FPart;
    TQVStaff& FStaff;
    std::string FText;

    void Alterations();
    void Dots(TQVMark& mark, int& width);
};

// A note of its own on the tablature staff sounds with its accidentals and
// the measure's (the transposition counted once).
void TTabNote::Alterations() {
    ApplyNoteAccidentals(FCtx, &FNote, false);
    int key;
    int alteration;
    if (FState.TransposedDisplay) {
        alteration = FState.WrittenAlteration;
        key = NaturalKey(FNote.GetPitchByte(true)) + alteration;
    } else {
        alteration = FState.Alteration;
        key = NaturalKey(FNote.GetPitchByte(false)) + alteration + FState.Transposition;
    }
    if (FNote.Data().U8(NoteRec::HeadStyle) == 3) key += 12;
    FNote.PlayKey = PlayableKey(key);
    FNote.OctaveShift = 0;
    FNote.FAlteration = alteration < 0 ? 2 : alteration > 0 ? 1 : 0;
}

void TTabNote::Dots(TQVMark& mark, int& width) {
    const int count = mark.ValueWord();
    TQVCalcItem* c = NewCalcItem(FCtx, &mark, true, true);
    c->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    c->Tick = FNote.Position();
    c->Flags |= CalcFlag::StaffUnits;
    if (const uint8_t own = mark.GetSizePercent(FCtx.EffectiveViewStyle))
        c->SizePercent = c->SizePercent * own / 100;
    FNote.FPlayFlags &= static_cast<uint8_t>(count + 1);
    const int h = mark.GetOffsetX(FCtx.EffectiveViewStyle);
    const int v = mark.Data().I16(MarkRec::OffsetY);
    TQVCalcRect r = ScaleRect(FCtx, h + FState.DotShift + 8, v + 8, 40 * count + 40, v - 8, c->SizePercent);
    const TQVCalcRect& head = FState.HeadRect;
    const int up = FState.StaffSpace / 2;
    r.Left += head.Right;
    r.Top += head.Top - up;
    r.Bottom += head.Bottom - up;
    r.Right = r.Left + r.Right;
    c->Rect = r;
    FState.DotItems.push_back(c);
    width = std::max(width, 6 * count + 6);
}

void TTabNote::Run() {
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    const uint16_t tick = FNote.Position();
    const int value = FNote.Duration();
    FState.NoteColumn.Tick = tick;
    if (FretFont < FScore.TextFonts().size()) {
        canvas.SetFontName(FScore.TextFonts()[FretFont].Name);
        canvas.SetFontSize(FScore.TextFonts()[FretFont].Size * 8.0);
        canvas.SetFontStyle(0);
    }
    if (!FPart.IsSynchronized()) Alterations();

    // String and fret, when the note has none yet.
    if (FNote.Data().U8(NoteRec::TabFret) == 0) {
        uint8_t string = 0, fret = 0;
        if (FindStringAndFret(FStaff, FNote.PlayKey, FState.Transposition, string, fret)) {
            FNote.Data().SetU8(NoteRec::TabString, string);
            FNote.Data().SetU8(NoteRec::TabFret, fret);
            // The stems of its beam group follow the strings.
            if (FNote.FBeamGroup != 0 && FState.Measure)
                FState.Measure->LayoutBeamGroup(TQVViewStyle::vsTab, FNote.FBeamGroup,
                                                FNote.VoiceCode() >> 4);
        }
    }
    const int fret = FNote.Data().U8(NoteRec::TabFret);
    FText = fret != 0 ? std::to_string(fret - 1) : "N";
    int w = canvas.TextWidth(FText);

    // Spacing weights; a note that shows its duration takes the room of dots.
    TQVCalcItem* head = FState.HeadItem;
    int left = (w / 8) / 2;
    int right = w / 8 - left;
    if (value < 512) right = std::max(right, 5);
    bool dotted = false;
    for (int i = 0; i < FNote.GetChildCount(); ++i)
        if (const TQVItem* child = FNote.GetChild(i); child && child->ItemType() == itDots) dotted = true;
    FState.DotShift = 0;
    if (dotted || (value > 128 && FStaff.ShowDuration())) {
        left += 3;
        right += 3;
        FState.DotShift = 24;
    }

    // The room the number takes on its string, for the note column; a string
    // the staff does not have takes none.
    const int strings = FStaff.LineCount();
    const int string = FNote.Data().U8(NoteRec::TabString);
    if (string < strings) {
        const int k = strings - string + 66;
        for (int pos : {k, k + 1}) {
            TQVAccidentalEntry* e = FState.AccidentalTable.At(pos);
            if (!e || e->HeadExtent >= left) continue;
            e->HeadExtent = e->OuterEdge = static_cast<int16_t>(std::min(left + 2, 32767));
        }
    }

    // The number on its string's line, shifted like a head.
    const int t = FState.TabLineSpace;
    const int y = (strings - string - 1) * t;
    int shift = 0;
    if (FNote.GetViewFlags(FCtx.EffectiveViewStyle) & (1 << NoteFlag::Shifted)) {
        const int offset = FScore.Settings().U16(ScoreRec::NoteOffset);
        const bool up = FNote.IsStemUp(TQVViewStyle::vsTab);
        const bool second = FNote.Data().U8(NoteRec::StemFlags) & 0x08;
        shift = (up && !second) || (!up && second) ? -offset : offset;
    }
    const double size = head ? head->SizePercent : 100;
    int x = shift - w / 2;
    int width = w;
    if (FCtx.Scale != 100 || size != 100) {
        x = RoundToI32(x * FCtx.Scale * size / 10000);
        width = RoundToI32(width * FCtx.Scale * size / 10000);
    }
    const TQVCalcRect r{x + 4, -t / 2 + y, x + 4 + width, t / 2 + y};
    if (head) {
        head->Text = FText;
        head->LeftWeight = ClampU16(left);
        head->RightWeight = ClampU16(right);
        head->Rect = r;
    }
    FState.HeadRect = r;
    FState.HeadY = y;
    FState.HeadShift = shift;

    // Ties and slurs, dots, the stem and the beam ends from the line.
    LayoutNoteTies(FCtx, &FNote);
    for (int i = 0; i < FNote.GetChildCount(); ++i)
        if (auto* dots = dynamic_cast<TQVMark*>(FNote.GetChild(i)); dots && dots->ItemType() == itDots)
            Dots(*dots, w);
    FState.HeadWidth = w;
    LayoutNoteStem(FCtx, &FNote);
}

} // namespace

void LayoutTabNote(ColumnLayoutContext& ctx, TQVNote* note) {
    if (!note || !ctx.Score || !ctx.Part || !ctx.Column || !ctx.Canvas || !ctx.Staff) return;
    TTabNote(ctx, *note).Run();
}

} // namespace qv
