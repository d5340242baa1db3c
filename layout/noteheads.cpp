// Note heads: the layout item of a note's head with its staff line, glyph,
// rectangle and spacing weights, and the play attributes the layout derives
// from the notation: the sounding MIDI key (pitch, key signature and
// accidentals in force, transposition, drum map), channel, program and
// device, the tie into the note and its position entry.
#include "layout/columnhelpers.h"
#include "layout/layoutnumbers.h"
#include "layout/layoutscale.h"
#include "layout/measurecanvas.h"
#include "layout/measurelookups.h"
#include "layout/partmeasure.h"
#include "model/bend.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

namespace {

constexpr uint8_t DrumChannel = 9;
constexpr uint8_t TremoloEffect = 0x8F;

// Device in the low byte, instrument above (what fits a word).
uint16_t DeviceWord(int device, int instrument) {
    return static_cast<uint16_t>((device & 0xFF) | ((instrument & 0xFF) << 8));
}

// The natural key of a pitch byte: its step's semitone and 12 per octave.
int NaturalKey(uint8_t pitch) { return StepSemitone(pitch & 15) + 12 * (pitch >> 4); }

bool HasDots(const TQVNote& note) {
    for (int i = 0; i < note.GetChildCount(); ++i)
        if (const TQVItem* child = note.GetChild(i); child && child->ItemType() == itDots) return true;
    return false;
}

// The head of one note and its play attributes.
class TNoteHead {
public:
    TNoteHead(ColumnLayoutContext& ctx, TQVNote& note)
        : FCtx(ctx), FState(ctx.PartMeasure), FNote(note), FScore(*ctx.Score), FPart(*ctx.Part),
          FColumn(*ctx.Column) {}
    void Run();

private:
    ColumnLayoutContext& FCtx;
    TQVPartMeasureState& FState;
    TQVNote& FNote;
    TQVScore& FScore;
    TQVPart& FPart;
    TQVColumnLayout& FColumn;
    TQVCalcItem* FItem = nullptr;
    TQVVoice* FVoice = nullptr;
    bool FLaterStaff = false;

    void LayoutHead();
    void PlayAttributes();
    void RangeSize(int written);
    void TieIn();
    void Effects(bool percussion);
};

void TNoteHead::Run() {
    const uint8_t staffVoice = FNote.VoiceCode();
    const int staffIndex = staffVoice >> 4;
    const int voiceIndex = staffVoice & 15;
    if (staffIndex != FState.ReferenceStaff) return;
    TQVStaff* noteStaff = FPart.GetStaff(staffIndex);
    if (!noteStaff || voiceIndex >= noteStaff->GetVoiceCount()) return;
    if (HiddenInVoiceView(FCtx, staffVoice)) return;
    FVoice = noteStaff->GetVoice(voiceIndex);
    FLaterStaff = FPart.IsSynchronized() && FState.StaffIndex > 0;

    // The note's address and the column's bookkeeping.
    if (!FLaterStaff) SetVoiceAddress(FCtx, &FNote, staffVoice);
    FNote.FirstLayoutItem = nullptr;
    FColumn.StaffFlags = static_cast<uint8_t>((FColumn.StaffFlags & ~0x30) | ColumnStaffFlag::NotesSeen);
    const uint16_t tick = FNote.Position();
    const int end = tick + FNote.Length();
    if (TQVPartLayout* record = PartLayoutOf(FCtx)) {
        if (FState.StaffIndex < static_cast<int>(record->Staves.size())) record->Staves[FState.StaffIndex].Flags |= 1;
        const int id = FVoice ? FVoice->VoiceId() : -1;
        if (id >= 0 && id < static_cast<int>(record->Voices.size())) {
            TQVVoiceSlot& slot = record->Voices[id];
            slot.EndTick = std::max(slot.EndTick, ClampU16(end));
            slot.Position = tick;
        }
    }
    if (TQVMeasure* measure = FState.Measure) {
        auto& counters = measure->FStaffCounters;
        if (FState.StaffIndex < static_cast<int>(counters.size())) ++counters[FState.StaffIndex];
    }
    FState.Percussion = false;

    // The head's layout item.
    FItem = NewCalcItem(FCtx, &FNote, true, true);
    FItem->Flags |= CalcFlag::StaffUnits;
    FItem->Anchor = AnchorX::AtTick | AnchorY::SystemTop;
    FItem->Tick = tick;
    FItem->EndTick = ClampU16(end);
    const uint8_t size = FNote.Data().U8(NoteRec::SizePercent);
    FItem->SizePercent = FItem->SizePercent * (size != 0 ? size : 100) / 100;
    FNote.LayoutItem = FItem;
    FState.HeadItem = FItem;
    FState.PendingTie = nullptr;
    FState.HarmonicKey = -1;
    FState.Alteration = 0;
    FState.WrittenAlteration = 0;

    const bool tablature = FCtx.Staff && FCtx.Staff->Data().U8(StaffRec::Kind) != 0;
    if (!tablature) LayoutHead();

    // The sounding key (a synchronized part's tablature staff keeps what the
    // standard staff computed).
    if (!(tablature && FPart.IsSynchronized())) {
        // The transposed display shows the sounding pitch itself.
        const uint8_t pitch = FNote.GetPitchByte(FState.TransposedDisplay);
        const int alteration = FState.TransposedDisplay ? FState.WrittenAlteration : FState.Alteration;
        const int transposition = FState.TransposedDisplay ? 0 : FState.Transposition;
        int key = FState.HarmonicKey >= 0 ? FState.HarmonicKey : NaturalKey(pitch) + alteration + transposition;
        FNote.FAlteration = alteration < 0 ? 2 : alteration > 0 ? 1 : 0;
        if (FNote.Data().U8(NoteRec::HeadStyle) == 3) key += 12;
        FNote.PlayKey = PlayableKey(key);
        FNote.OctaveShift = 0;
    }
    if (tablature && FCtx.Staff->Data().U8(StaffRec::Kind) == 1) LayoutTabNote(FCtx, &FNote);
    PlayAttributes();
}

void TNoteHead::LayoutHead() {
    TQVMeasureCanvas& canvas = *FCtx.Canvas;
    const TQVViewStyle style = FCtx.EffectiveViewStyle;
    // A head beside another voice's head on its step stands as one shifted
    // off a collision.
    const bool beside =
        FState.BesideTick == FNote.Position() && ((FState.BesideVoices >> (FNote.VoiceCode() & 15)) & 1);
    const uint8_t flags = FNote.GetViewFlags(style) | (beside ? 0x08 : 0);
    const bool hidden = flags & 0x80;
    const bool stemUp = FNote.IsStemUp(TQVScore::AdjustViewStyleForStaff(style, FCtx.Staff));
    const int head = FNote.Data().U8(NoteRec::HeadStyle);
    const int value = FNote.Duration();
    const uint16_t tick = FNote.Position();
    const int symbolSet = FNote.Data().U8(NoteRec::SymbolSet);
    const int space = FState.StaffSpace;

    // The alterations in force and the note column of the tick.
    FState.Alteration = FState.Alterations.ForPitch(FNote.GetPitchByte(false));
    FState.WrittenAlteration = FState.WrittenAlterations.ForPitch(FNote.GetPitchByte(true));
    UseNoteColumnAt(FCtx, tick);
    JoinNoteColumn(FCtx, FItem);

    // Spacing weights (layout units).
    int left = head == 1 ? 3 : value == 512 ? 5 : 4;
    const TQVStaff* noteStaff = FPart.GetStaff(FNote.VoiceCode() >> 4);
    if (value >= 256 && noteStaff && noteStaff->GetVoiceCount() >= 2 && !(flags & 0x08))
        FState.LongNotes.push_back(FItem);
    FNote.FPlayFlags &= 0x31;
    const int tail = hidden ? 3 : 4;
    auto flagWidth = [&](uint8_t glyph) {
        canvas.SetFontSize(144);
        canvas.SetFontStyle(0);
        FCtx.Glyph = glyph;
        SelectMusicFont(FCtx, symbolSet);
        return canvas.GlyphWidth(FCtx.Glyph);
    };
    const bool beamed = FNote.FBeamGroup != 0;
    int right;
    FState.FlagShift = 0;
    if (head == 2 || head == 4) {
        left = 0;
        right = 4;
    } else if (value > 512) {
        left = 5;
        right = 5;
    } else if (value == 512) {
        right = hidden ? 3 : 5;
    } else if (value < 64 && !beamed && stemUp) {
        right = flagWidth(':') / 8 + tail;
        FState.FlagShift = -5;
    } else if (value < 128 && !beamed && stemUp) {
        right = flagWidth('6') / 8 + tail;
        FState.FlagShift = -5;
    } else {
        right = RoundToI32(FScore.MusicFontMetrics().Width['5']) / 8 + tail;
    }

    // The staff line: the clef in force, then the pitch.
    const uint8_t pitch = FNote.GetPitchByte(FState.TransposedDisplay);
    const int line = ClefLineAt(FCtx, tick) - (pitch >> 4) * 7 - (pitch & 15) + 45;
    FNote.FLine = static_cast<int16_t>(std::clamp(line, -32768, 32767));
    int y = line * space / 2 - space / 2;
    if (head == 2 || head == 4) y = 2 * space;

    // The head glyph.
    FState.StemUpShift = 0;
    FState.StemDownShift = 0;
    const double points = hidden ? 112 : 144;
    int width = 40;
    if (head != 2 && head != 4) {
        uint8_t glyph = '5';
        canvas.SetFontStyle(0);
        canvas.SetFontSize(points);
        const TQVDrumStyle* drum = head >= 5 && head != 255 ? FScore.GetDrumStyle(head - 5) : nullptr;
        if (drum) {
            glyph = static_cast<uint8_t>(drum->Data.U16(DrumStyleRec::Glyph) & 0xFF);
            canvas.SetFontName(!drum->FontName.empty() ? drum->FontName : FScore.MusicFontName());
            canvas.SetFontSize(points * drum->Data.U8(DrumStyleRec::SizePercent) / 100);
            FState.StemDownShift = static_cast<int16_t>(drum->Data.U16(DrumStyleRec::Value0));
            FState.StemUpShift = drum->Data.I16(DrumStyleRec::Value2);
            width = canvas.GlyphWidth(glyph);
        } else {
            if (head >= 5) glyph = MissingDrumGlyph;
            else if (head == 3) glyph = value <= 128 ? 'f' : 'e';
            else if (value == 256) glyph = '4';
            else if (value == 512) glyph = '*';
            else if (value == 1024) glyph = ')';
            if (head >= 5) canvas.SetFontSize(144);
            FCtx.Glyph = glyph;
            SelectMusicFont(FCtx, symbolSet);
            width = canvas.GlyphWidth(FCtx.Glyph);
        }
    }

    // A head on the other side of the stem, a head shifted off a collision.
    int shift = 0;
    if (flags & 0x02) {
        if (stemUp) {
            shift += width - 3;
            left = std::max(left - width / 8, 0);
            right = std::max(right, width / 8 + 5);
            if (head == 0) FState.StemUpShift = 16;
        } else {
            shift += 3 - width;
            left += width / 8;
            if (right == 5) right = std::max(right - width / 8, 0);
            if (head == 0) FState.StemDownShift = -16;
        }
    }
    int headShift = 0;
    if (flags & 0x08) {
        const int offset = FScore.Settings().U16(ScoreRec::NoteOffset);
        const bool second = FNote.Data().U8(NoteRec::StemFlags) & 0x08;
        headShift = (stemUp && !second) || (!stemUp && second) ? -offset : offset;
        shift += headShift;
    }

    // The rectangle.
    TQVCalcRect r;
    if (head == 2) r = ScaleRect(FCtx, -width / 2, -(3 * space) / 2, width, (3 * space) / 2, FItem->SizePercent);
    else if (head == 4) r = ScaleRect(FCtx, -width / 2, -space, width, space, FItem->SizePercent);
    else r = ScaleRect(FCtx, shift - width / 2, 0, width, space, FItem->SizePercent);
    r.Top += y;
    r.Bottom += y;
    r.Right = r.Left + r.Right;
    FItem->Rect = r;
    FState.DotShift = 0;
    if (HasDots(FNote)) {
        left += 3;
        right += 3;
        FState.DotShift = 24;
    }
    FItem->LeftWeight = ClampU16(left);
    FItem->RightWeight = ClampU16(right);
    if (beside) FState.BesideHeads.push_back(FItem);

    // The room the head takes left of its position and the one above: the
    // widest of the heads there (one shifted left beside another reaches
    // further than it).
    const int position = (pitch >> 4) * 7 + (pitch & 15);
    const int p = (FScore.StyleFlags() & 0x10) ? headShift / 8 : 0;
    const int extent = std::clamp(left - p + 1, -32768, 32767);
    for (int pos : {position, position + 1}) {
        TQVAccidentalEntry* e = FState.AccidentalTable.At(pos);
        if (!e || e->HeadExtent >= extent) continue;
        e->HeadExtent = e->OuterEdge = static_cast<int16_t>(extent);
    }
    FState.HeadRect = r;
    FState.HeadY = y;
    FState.HeadWidth = head == 2 ? 0 : width;
    FState.HeadShift = shift;

    LayoutNoteStem(FCtx, &FNote);
    LayoutNoteSymbols(FCtx, &FNote);
    LayoutNoteTies(FCtx, &FNote);
}

void TNoteHead::PlayAttributes() {
    // A synchronized part's further staves show the first staff's notes
    // again: their play attributes are computed there.
    if (FLaterStaff) {
        RangeSize(FNote.Data().U8(NoteRec::WrittenKey));
        return;
    }
    // Channel, program and device: the drum channel under a percussion clef,
    // else the voice's, or the part's where the voice has none of its own.
    const uint16_t partDevice = DeviceWord(FPart.PlayDevice(), FPart.InstrumentId());
    uint16_t voiceDevice = partDevice;
    if (FVoice && (FVoice->PlayDevice() & 0xFF) != 0xFF) voiceDevice = DeviceWord(FVoice->PlayDevice(), FVoice->InstrumentId());
    uint8_t stemFlags = FNote.Data().U8(NoteRec::StemFlags);
    const bool percussion = FState.Percussion;
    if (percussion) {
        stemFlags |= 0x40;
        FNote.PlayChannel = DrumChannel;
        FNote.PlayProgram = 0;
        FNote.PlayDevice = voiceDevice;
        const int head = FNote.Data().U8(NoteRec::HeadStyle);
        const int styles = FScore.GetDrumStyleCount();
        const int slot = head < 5 || head - 5 >= styles ? styles : head - 5;
        if (const TQVDrumMapEntry* entry = FScore.GetDrumMapSlot(FNote.PlayKey, slot))
            FNote.PlayKey = PlayableKey(entry->Key);
    } else {
        stemFlags &= ~0x40;
        if (!FVoice || !FVoice->HasOwnChannel()) {
            FNote.PlayChannel = FPart.Channel();
            FNote.PlayProgram = FPart.Timbre();
            FNote.PlayDevice = partDevice;
        } else {
            FNote.PlayChannel = FVoice->Channel();
            FNote.PlayProgram = FVoice->HasOwnTimbre() ? FVoice->Timbre() : FPart.Timbre();
            FNote.PlayDevice = voiceDevice;
        }
    }
    if (FNote.PlayChannel >= 16) FNote.PlayChannel = 0;

    const uint16_t tick = FNote.Position();
    if (tick != 0 || FCtx.ColumnIndex == 0) {
        TieIn();
    } else {
        // A tie from the previous column is the play order's to find, after
        // pagination: nothing stays from an earlier layout.
        FNote.FTiedIn = nullptr;
        FNote.FPlayFlags &= ~0x80;
    }

    TQVPositionEntry* entry = AddPositionEntry(FCtx, &FNote, tick + FNote.Data().I16(NoteRec::PlayShift), 1);
    entry->Word = 0;
    const uint16_t playLength = FNote.Data().U16(NoteRec::PlayLength);
    entry->Value = playLength != 0 ? playLength : FNote.Length();
    FNote.FPlayFlags &= ~0x08;
    if (TQVCalcItem* tie = FState.PendingTie) {
        FColumn.PendingTies.push_back(tie);
        FState.TieEnds.Add(
            TQVPartMeasureState::TieEndKey(tie->EndTick, FNote.VoiceCode(), NaturalKey(FNote.GetPitchByte(false))),
            tie);
    }
    Effects(percussion);

    // What the model keeps of the layout: the written key, the key in force,
    // the percussion bit; the stem directions of the transposed display are
    // the note's own no longer.
    int written = FNote.PlayKey - FState.Transposition;
    if (FNote.Data().U8(NoteRec::HeadStyle) == 3) written -= 12;
    FNote.Data().SetU8(NoteRec::WrittenKey, static_cast<uint8_t>(std::clamp(written, 0, 127)));
    const TQVPartLayout* record = PartLayoutOf(FCtx);
    const TQVItem* keyMark = record && record->StartKeyItem ? record->StartKeyItem->Item : FColumn.KeyMark;
    FNote.Data().SetU8(NoteRec::KeyInForce, keyMark ? keyMark->Data().U8(MarkRec::Value) : 0);
    FNote.Data().SetU8(NoteRec::StemFlags, static_cast<uint8_t>(stemFlags & ~0x20));
    if (FVoice) FVoice->FLayoutTicks += FNote.Length();
    FState.LargestRightWeight = std::max<int>(FState.LargestRightWeight, FItem->RightWeight);
    RangeSize(written);
}

// A written key outside the instrument's range draws the head smaller.
void TNoteHead::RangeSize(int written) {
    const int top = FPart.RangeTop();
    if (top != 0 && (written < FPart.RangeBottom() || written > top)) {
        const double percent = FScore.Settings().Double(ScoreRec::LayoutValue216);
        FItem->SizePercent *= percent != 0 && std::isfinite(percent) ? percent / 100 : 0.8;
    }
}

// The tie that ends at this note: a pending tie of the part's same voice
// and natural pitch that ends at the note's tick (looked up by that place).
void TNoteHead::TieIn() {
    const uint16_t tick = FNote.Position();
    const int natural = NaturalKey(FNote.GetPitchByte(false));
    TQVCalcItem* found = FState.TieEnds.First(
        TQVPartMeasureState::TieEndKey(tick, FNote.VoiceCode(), natural), [&](const TQVCalcItem* tie) {
            if (!tie || !tie->Item) return false;
            const auto* start = dynamic_cast<const TQVNote*>(tie->Item->Owner());
            if (!start || start == &FNote || (start->FPlayFlags & 0x08)) return false;
            if (start->VoiceCode() != FNote.VoiceCode() || NaturalKey(start->GetPitchByte(false)) != natural)
                return false;
            if (tie->EndTick != tick || tie->EndColumn != &FColumn) return false;
            const TQVMeasure* measure = start->GetMeasure();
            return measure && measure->Part() == &FPart;
        });
    FNote.FTiedIn = found;
    if (found) FNote.FPlayFlags |= 0x80;
    else FNote.FPlayFlags &= ~0x80;
}

// The effect items under the note sound with its channel, and their own key.
void TNoteHead::Effects(bool percussion) {
    for (int i = 0; i < FNote.GetChildCount(); ++i) {
        auto* effect = dynamic_cast<TQVEffect*>(FNote.GetChild(i));
        if (!effect || effect->ItemType() != itEffect) continue;
        effect->PlayChannel = percussion ? DrumChannel : FNote.PlayChannel;
        effect->PlayProgram = FNote.PlayProgram;
        effect->PlayDevice = FNote.PlayDevice;
        int key = FNote.PlayKey;
        if (!percussion) {
            const uint8_t pitch = effect->Data().U8(EffectRec::Pitch);
            int alteration = FState.Alterations.ForPitch(pitch);
            switch (effect->Data().U8(EffectRec::Accidental)) {
            case 50: alteration -= 1; break;
            case 52: alteration += 1; break;
            case 54:
                alteration = 0;
                FState.Alterations.Set(pitch >> 4, pitch & 15, 0);
                break;
            default: break;
            }
            key = NaturalKey(pitch) + FState.Transposition + alteration;
        }
        effect->PlayVoice = FNote.VoiceRef;
        AddPositionEntry(FCtx, effect, effect->Data().I16(EffectRec::Start), 1);
        effect->PlayKey = PlayableKey(key);
        effect->Data().SetU8(EffectRec::Key, effect->PlayKey);
        if (effect->Data().U8(EffectRec::Origin) == TremoloEffect) FNote.FPlayFlags |= 0x08;
    }
}

} // namespace

int StepSemitone(int step) {
    static constexpr int Semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    return step >= 0 && step < 7 ? Semitones[step] : 0;
}

uint8_t PlayableKey(int key) { return static_cast<uint8_t>(key < 0 || key > 127 ? 127 : key); }

void FindHeadsBeside(ColumnLayoutContext& ctx, TQVMeasure& measure, int index) {
    TQVPartMeasureState& state = ctx.PartMeasure;
    const auto* first = dynamic_cast<const TQVNote*>(measure.GetItem(index));
    if (!first) return;
    const int tick = first->Position();
    state.BesideTick = tick;
    state.BesideVoices = 0;
    if (!ctx.Part || !ctx.Staff || ctx.Staff->Data().U8(StaffRec::Kind) != 0) return;
    const TQVStaff* staff = ctx.Part->GetStaff(state.ReferenceStaff);
    if (!staff || staff->GetVoiceCount() < 2) return;

    // The tick's shown heads on the staff, in the order of their layout (the
    // measure's, by time), with the alterations they will show: the signs of
    // each, hidden heads' too, count for the notes after it.
    struct THead {
        int Position;
        int Alteration;
        int Voice;
    };
    std::array<THead, TQVNoteColumn::Capacity> heads;
    size_t count = 0;
    TQVAlterationTable table = state.TransposedDisplay ? state.WrittenAlterations : state.Alterations;
    for (int i = index; i < measure.GetItemCount() && count < heads.size(); ++i) {
        TQVItem* item = measure.GetItem(i);
        auto* note = item && item->ItemType() == itNote ? dynamic_cast<TQVNote*>(item) : nullptr;
        if (!note) continue;
        if (note->Position() != tick) {
            if (note->Position() > tick) break;
            continue;
        }
        const uint8_t code = RepairStaffVoice(ctx, note);
        if ((code >> 4) != state.ReferenceStaff || (code & 15) >= staff->GetVoiceCount() ||
            HiddenInVoiceView(ctx, code))
            continue;
        const int alteration = ShownAlteration(ctx, *note, table);
        if (note->GetViewFlags(ctx.EffectiveViewStyle) & 0x80) continue;
        const uint8_t pitch = note->GetPitchByte(state.TransposedDisplay);
        heads[count++] = {(pitch >> 4) * 7 + (pitch & 15), alteration, code & 15};
    }

    // Two voices with other alterations on one step: the later one moves.
    for (size_t a = 0; a < count; ++a)
        for (size_t b = a + 1; b < count; ++b)
            if (heads[a].Position == heads[b].Position && heads[a].Voice != heads[b].Voice &&
                heads[a].Alteration != heads[b].Alteration)
                state.BesideVoices |= static_cast<uint16_t>(1u << std::max(heads[a].Voice, heads[b].Voice));
}

void LayoutNote(ColumnLayoutContext& ctx, TQVNote* note) {
    if (!note || !ctx.Score || !ctx.Part || !ctx.Column || !ctx.Canvas || !ctx.Staff) return;
    TNoteHead(ctx, *note).Run();
}

} // namespace qv
