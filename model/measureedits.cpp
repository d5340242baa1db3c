// The time edits of a measure: clearing a range of a voice, making room and
// closing gaps, keeping tuplets laid out, filling gaps with rests and putting
// the items into time order.
#include "model/measure.h"

#include "model/mark.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace qv {

using namespace MeasureItem;

namespace {

bool OneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Marks that keep their place in time and move with the notes of their voice.
bool MovesWithTime(uint8_t type) {
    // Clefs and grace groups are left out because InsertTime and RemoveTime test for them
    // separately. A mark type that is neither listed here nor handled by those methods keeps its
    // old position when time is inserted or removed.
    return OneOf(type, {itHarmonicHead, itDynamic,       itArpeggio,      itHang,         itTrill,
                        itTurn,         itMordent,       itFermata,       itArticulation, itBracket,
                        itVibrato,      itPedal,         itStringNumber,  itBreath,       itGuitarLine,
                        itOpenHiHat,    itHalfOpenHiHat, itBowDirection,  itStopped,      itStaccato,
                        itPortamento,   itTremolo,       itHandDirection, itUserSymbol,   itMark162,
                        itOctaveLine,   itBarre,         itHarmonicLine,  itBarreBracket, itVoiceNumber});
}

// The cast yields null for a null item as well as for one that is not a note, so both count as
// unbeamed. Group 0 means that the note belongs to no beam.
bool IsBeamed(const TQVItem* item) {
    const auto* note = dynamic_cast<const TQVNote*>(item);
    return note && note->FBeamGroup != 0;
}

// Free time of a voice as half-open ranges.
using TGaps = std::vector<std::pair<int, int>>;

// Cuts the half-open range from..to out of each gap it touches. Taking 128..256 out of a single
// gap 0..512 leaves 0..128 and 256..512. The strict comparisons drop empty remainders, and the
// gaps stay in ascending order.
void RemoveSpan(TGaps& gaps, int from, int to) {
    if (to <= from) return;
    TGaps result;
    for (const auto& [a, b] : gaps) {
        if (to <= a || b <= from) {
            result.emplace_back(a, b);
            continue;
        }
        if (a < from) result.emplace_back(a, from);
        if (to < b) result.emplace_back(to, b);
    }
    gaps = std::move(result);
}

// The largest power of two (at most 512) that divides Distance.
int LowestPowerOfTwo(int distance) {
    // In two's complement, and-ing a number with its negative keeps just the lowest set bit, so 96
    // (64 + 32) gives 32. Zero and negative distances give 0.
    if (distance <= 0) return 0;
    return std::min(distance & -distance, 512);
}

} // namespace

// --- lookups ----------------------------------------------------------------------

TQVMark* TQVMeasure::FindTupletAt(const TQVVoiceRef& voice, int tick) const {
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itTuplet || AddressOf(*this, item).VoiceId != voice.VoiceId) continue;
        auto* tuplet = static_cast<TQVMark*>(item);
        const int start = tuplet->Position();
        // The last tick of the span does not count as inside. A tuplet at 0 with a span of 256
        // covers ticks 0 to 254, and tick 255 already belongs to what follows. FillGap repeats
        // this test on its own list of tuplets, so the two must change together.
        if (start <= tick && tick < start + TupletSpan(*tuplet) - 1) return tuplet;
    }
    return nullptr;
}

// Returns the start, not the end, of the last timed item in list order. That is the latest start
// only while the list is in time order; a measure without timed items gives 0.
int TQVMeasure::LastItemTime() const {
    for (int i = GetItemCount() - 1; i >= 0; --i)
        if (IsTimed(GetItem(i))) return StartOf(GetItem(i));
    return 0;
}

// Searches backwards and stops at the first hit, so the result is the nearest earlier start only
// if the list is in time order. An item that starts exactly at tick does not count.
int TQVMeasure::PreviousStart(const TQVVoiceRef& voice, int tick, int defaultTick) const {
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const TQVItem* item = GetItem(i);
        if (IsTimed(item) && InVoice(*this, item, voice.VoiceId) && StartOf(item) < tick)
            return StartOf(item);
    }
    return defaultTick;
}

// The start of the item is not tested. If tick lies in a gap, the end of a later item comes back:
// with items at 0..128 and 256..384, tick 128 gives 384.
int TQVMeasure::EndOfItemAt(const TQVVoiceRef& voice, int tick, int defaultTick) const {
    for (const TQVItem* item : FItems)
        if (IsTimed(item) && InVoice(*this, item, voice.VoiceId) && EndOf(item) > tick) return EndOf(item);
    return defaultTick;
}

TQVMark* TQVMeasure::FindType143MarkAt(const TQVVoiceRef& voice, int tick) const {
    // A mark on the voice's preceding note or rest counts too, so that start is looked up first.
    // The value -1 means that there is none, and it also serves as the loop's stop condition.
    int previous = -1;
    for (int i = GetItemCount() - 1; i >= 0 && previous < 0; --i) {
        const TQVItem* item = GetItem(i);
        if ((IsNote(item) || item->ItemType() == itRest) && InVoice(*this, item, voice.VoiceId) &&
            StartOf(item) < tick)
            previous = StartOf(item);
    }
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itTremolo || item->Data().Bit(MarkRec::ViewFlags, 4)) continue;
        // The whole address has to match here, while the search above compares the voice id alone.
        // If one mark sits at tick and another at the previous start, the one that comes first in
        // the list is returned.
        if (!SameAddress(AddressOf(*this, item), voice)) continue;
        const int at = StartOf(item);
        if (at == tick || at == previous) return static_cast<TQVMark*>(item);
    }
    return nullptr;
}

// --- clearing, inserting and removing time -------------------------------------------

int TQVMeasure::ClearRange(const TQVVoiceRef& voice, int start, std::vector<TQVItem*>* list, int length) {
    const int end = start + length;
    // The result is the furthest end among the timed items that were freed, or -1 if there were
    // none. It can lie past the requested range: clearing 64 ticks at 128 frees a note at 128..256
    // and returns 256, so more room became free than was asked for.
    int furthest = -1;
    bool rebeam = false;
    // Walking from the end keeps the indexes still to be visited valid when an item leaves the
    // list.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        TQVItem* item = GetItem(i);
        if (!item) continue;
        const uint8_t t = item->ItemType();
        bool free = false;
        if (IsTimed(item)) {
            if (!InVoice(*this, item, voice.VoiceId)) continue;
            // Overlap of half-open ranges: an item that ends at start or begins at end survives,
            // while one that merely reaches into the range is freed whole. With length 0, an item
            // that strictly spans start is still freed.
            free = StartOf(item) < end && start < EndOf(item);
            if (free) furthest = std::max(furthest, EndOf(item));
        } else if (t == itMeasureRepeat) {
            // Measure repeats and multi-measure rests stand for the whole measure, so they go
            // whatever range is given. The latter are matched by staff, which is the upper half of
            // the voice code, and not by voice.
            free = InVoice(*this, item, voice.VoiceId);
        } else if (t == itMultiRest) {
            free = (VoiceCodeOf(item) >> 4) == voice.StaffIndex;
        }
        if (!free) continue;
        // The beam group must be read before the item is freed. Rebeaming waits until the loop is
        // over, so it runs at most once and sees the final list.
        rebeam |= IsBeamed(item);
        FreeItemInList(item, list);
    }
    if (rebeam) Rebeam(0, -1, true, nullptr, true);
    return furthest;
}

// Opens length ticks at tick in one voice. Inside a tuplet the room is made within the tuplet's
// own span; elsewhere the later items of the voice move, and what then passes the end of the
// measure is shortened or freed. Positions change but the list is not re-sorted here.
void TQVMeasure::InsertTime(const TQVVoiceRef& voice, int tick, std::vector<TQVItem*>* list, int length) {
    if (length <= 0) return;
    bool rebeam = false;
    auto freeItem = [&](TQVItem* item) {
        rebeam |= IsBeamed(item);
        FreeItemInList(item, list);
    };
    // The loops run over a copy because freeing an item changes FItems.
    const std::vector<TQVItem*> items(FItems.begin(), FItems.end());
    auto ofVoice = [&](const TQVItem* item) { return InVoice(*this, item, voice.VoiceId); };

    if (TQVMark* tuplet = FindTupletAt(voice, tick)) {
        // Inside a tuplet only the tuplet's later notes move; what no longer
        // fits into it goes.
        const int tupletEnd = tuplet->Position() + TupletSpan(*tuplet);
        for (TQVItem* item : items) {
            if (!(IsNote(item) || item->ItemType() == itRest) || !ofVoice(item)) continue;
            const int start = StartOf(item);
            if (start < tick || start >= tupletEnd) continue;
            // The tuplet keeps its span, so nothing after it has to move and the measure's end
            // needs no check in this branch. In a tuplet at 0..256, a note at 170..255 pushed by
            // 85 would end at 340 and is freed.
            if (EndOf(item) + length <= tupletEnd)
                SetStartOf(item, start + length);
            else
                freeItem(item);
        }
    } else {
        for (TQVItem* item : items) {
            const uint8_t t = item->ItemType();
            if (!ofVoice(item)) continue;
            const int start = StartOf(item);
            if (t == itClef) {
                // A clef at position 0 opens the measure and stays there even when time is
                // inserted at 0.
                if (start != 0 && start >= tick) SetStartOf(item, start + length);
            } else if (t == itGraceGroup || MovesWithTime(t)) {
                if (start >= tick) SetStartOf(item, start + length);
            } else if (IsTimed(item) || t == itTuplet) {
                // The end is compared, not the start, so an item that spans tick moves as a whole.
                // With 64 ticks inserted at 128, a note at 0..256 moves to 64.
                if (EndOf(item) > tick) SetStartOf(item, start + length);
            } else if (t == itMeasureRepeat) {
                freeItem(item);
            }
        }

        // What now reaches past the end of a measure of fixed length.
        const int measureLength = MeasureLengthOf(*this);
        // Without a layout, a time signature or a positive length there is no fixed end to hold
        // to, and the moved items may reach as far as they like.
        if (LayoutOf(*this) && TimeSignatureOf(*this) != 0 && measureLength > 0) {
            TQVMark* over = nullptr;
            for (TQVItem* item : FItems) {
                if (item->ItemType() == itTuplet && ofVoice(item) && EndOf(item) > measureLength) {
                    over = static_cast<TQVMark*>(item);
                    break;
                }
            }
            const std::vector<TQVItem*> moved(FItems.begin(), FItems.end());
            if (over) {
                const int from = over->Position();
                // A tuplet that crosses the end of the measure is not shortened. Its notes and
                // rests are freed along with the mark, so no note keeps a tuplet length without
                // its tuplet.
                const int to = from + TupletSpan(*over);
                for (TQVItem* item : moved) {
                    if (!(IsNote(item) || item->ItemType() == itRest) || !ofVoice(item)) continue;
                    if (StartOf(item) >= from && StartOf(item) < to) freeItem(item);
                }
                freeItem(over);
            } else {
                for (TQVItem* item : moved) {
                    if (!IsTimed(item) || !ofVoice(item) || EndOf(item) <= measureLength) continue;
                    if (StartOf(item) < measureLength && item->ItemType() != itBeatRepeat) {
                        // Duration and length are halved together to keep their ratio. In a
                        // measure of 512, a note of 256 moved to 384 is cut to 128 and ends
                        // exactly at 512. Halving stops once the duration is 4 or less, and an
                        // item that still sticks out is freed below.
                        while (DurationOf(item) > 4 && EndOf(item) > measureLength) {
                            SetDurationOf(item, DurationOf(item) / 2);
                            SetLengthOf(item, LengthOf(item) / 2);
                        }
                    }
                    if (EndOf(item) > measureLength) freeItem(item);
                }
            }
        }
    }
    if (rebeam) Rebeam(0, -1, true, nullptr, true);
    RecalcVelocities();
}

// Closes a gap in one voice. Inside a tuplet, length is not used: the remaining notes are laid out
// again from the tuplet's start, which closes the gap by itself, and this happens even for a
// length of 0.
void TQVMeasure::RemoveTime(const TQVVoiceRef& voice, int tick, int length) {
    if (TQVMark* tuplet = FindTupletAt(voice, tick)) {
        RespaceTuplet(tuplet);
        RecalcVelocities();
        return;
    }
    if (length <= 0) return;
    for (TQVItem* item : FItems) {
        if (!InVoice(*this, item, voice.VoiceId)) continue;
        const uint8_t t = item->ItemType();
        const int start = StartOf(item);
        bool move = false;
        if (t == itClef)
            move = start != 0 && start >= tick;
        else if (IsTimed(item))
            move = start > tick;
        else if (t == itGraceGroup || MovesWithTime(t))
            move = start >= tick;
        // Positions are stored unsigned, so a shift that would go below 0 is held at 0.
        if (move) SetStartOf(item, std::max(0, start - length));
    }
    RecalcVelocities();
}

// Lays the voice's notes and rests inside the tuplet end to end from its start, taking lengths
// from the slots. FItems must hold them in playing order with chord members next to each other,
// because the method goes through the list once and remembers just the previous item.
void TQVMeasure::RespaceTuplet(TQVMark* tuplet) {
    if (!tuplet) return;
    // The slots are worked out on demand; fewer slots than the tuplet's value means they are not
    // ready. They are copied after that step, so the copy is complete.
    if (static_cast<int>(tuplet->Slots().size()) < tuplet->Value()) tuplet->CalcTupletSlots();
    const std::vector<uint16_t> slots = tuplet->Slots();
    const int tupletStart = tuplet->Position();
    const int tupletEnd = tupletStart + TupletSpan(*tuplet);
    const int base = tuplet->ValueWord();
    const int voiceId = AddressOf(*this, tuplet).VoiceId;

    int current = tupletStart;
    size_t slot = 0;
    int slotEnd = tupletStart + (slots.empty() ? 0 : slots[0]);
    const TQVItem* previous = nullptr;
    int previousStart = -1;
    int previousNewStart = 0;
    for (TQVItem* item : FItems) {
        if (!(IsNote(item) || item->ItemType() == itRest) || !InVoice(*this, item, voiceId)) continue;
        const int start = StartOf(item);
        if (!(start < tupletEnd && EndOf(item) > tupletStart)) continue;
        int length = slot < slots.size() ? slots[slot] : LengthOf(item);
        // A note shorter than the tuplet's base value gets a matching fraction of the slot. With a
        // base of 128 and a slot of 85, a note of 64 is doubled once to reach the base, so its
        // length is 85 / 2 = 42. Lengths do not fall below 1.
        for (int d = DurationOf(item); d > 0 && d < base && length > 1; d *= 2)
            length /= 2;
        // A chord member keeps the start of the note it sounds with.
        const bool chord = IsNote(item) && item->Data().Bit(NoteRec::ViewFlags, NoteFlag::Chord) &&
                           previous && IsNote(previous) && previousStart == start;
        previous = item;
        // The old start is kept before it is overwritten, since the next item is recognised as a
        // chord member by comparing old starts.
        previousStart = start;
        SetLengthOf(item, length);
        if (chord) {
            SetStartOf(item, previousNewStart);
            continue;
        }
        SetStartOf(item, current);
        previousNewStart = current;
        current += length;
        // One tick of tolerance absorbs the halving of odd slots. Two notes of 42 end at 84 in a
        // slot of 85, and 84 >= 85 - 1 moves on to the next slot.
        while (slot < slots.size() && current >= slotEnd - 1) {
            ++slot;
            if (slot < slots.size()) slotEnd += slots[slot];
        }
    }
}

// --- rests --------------------------------------------------------------------------

namespace {

struct TRestFill {
    TQVMeasure& Measure;
    TQVPart& Part;
    TQVScore* Score;
    int FillLength;
};

bool LaterMeasureHasContent(const TQVPart& part, int index, int staff) {
    // The search begins after the given measure. Rests count as content too, and the staff is
    // taken from the upper four bits of the voice code.
    for (int m = index + 1; m < part.GetMeasureCount(); ++m) {
        for (const TQVItem* item : part.GetMeasure(m)->Items()) {
            const uint8_t t = item->ItemType();
            if (t != itNote && t != itRest && t != itBeatRepeat && t != itMeasureRepeat) continue;
            if ((VoiceCodeOf(item) >> 4) == staff) return true;
        }
    }
    return false;
}

// A new rest of the measure at the place the score's insertion order gives.
TQVPause* NewRest(TQVMeasure& measure, TQVScore* score, const TQVVoiceRef& ref, int start, int duration,
                  int length, int& index) {
    TQVItem* item = measure.NewUnlistedItem(itRest);
    // Until InsertItem the new item belongs to this function, so it must be deleted if it turns
    // out not to be a rest.
    auto* rest = dynamic_cast<TQVPause*>(item);
    if (!rest) {
        delete item;
        return nullptr;
    }
    TQVRecord& r = rest->Data();
    r.SetU16(RestRec::Position, static_cast<uint16_t>(start));
    r.SetU16(RestRec::Duration, static_cast<uint16_t>(duration));
    r.SetU16(RestRec::Length, static_cast<uint16_t>(length));
    // Staff in the upper four bits, voice in the lower four: staff 1, voice 2 gives 18.
    r.SetU8(RestRec::VoiceCode, static_cast<uint8_t>((ref.StaffIndex << 4) | (ref.VoiceIndex & 15)));
    rest->VoiceRef = ref;
    if (score) {
        r.SetU8(RestRec::SymbolSet, static_cast<uint8_t>(score->NoteStyle()));
        r.SetU8(RestRec::SizePercent, static_cast<uint8_t>(std::clamp(score->FontScale(), 0, 255)));
        r.SetI32(RestRec::Color, static_cast<int32_t>(score->NewItemColor));
    }
    // The search starts from index, and index then moves just behind the new rest. A caller that
    // adds rests in ascending time passes the same variable again, so each search resumes there.
    // Without a score the rest goes to the end of the list.
    const int at =
        score ? score->FindItemInsertIndex(&measure, ref, false, index, start) : measure.GetItemCount();
    measure.InsertItem(at, rest);
    index = at + 1;
    return rest;
}

int ScoreRestOffset(const TQVScore* score) {
    return score ? static_cast<int16_t>(score->Settings().U16(ScoreRec::RestOffset)) : 0;
}

} // namespace

// Finds the free time of each voice and has FillGap put rests into it. With mode set, a voice
// without notes or beat repeats is treated differently: its rests are removed, and it gets one
// whole rest or stays empty. A length of 0 or less means the measure's own length, which requires
// a layout.
void TQVMeasure::FillRests(bool mode, int length, bool adjustOffsets, int staffFilter, bool forceWholeRest) {
    if (!FPart) return;
    TQVScore* score = FPart->Score();
    const TQVColumnLayout* layout = LayoutOf(*this);
    int fill = length;
    if (fill <= 0) {
        if (!layout) return;
        fill = MeasureLengthOf(*this);
    }
    if (fill <= 0) return;

    // The rests first, then the notes and beat repeats.
    auto gapsOf = [&](int voiceId) {
        TGaps gaps{{0, fill}};
        // Rests go first because the whole-measure test below works only while the gap list is
        // untouched. A note handled earlier would already have split it.
        for (const bool rests : {true, false}) {
            for (const TQVItem* item : FItems) {
                if (!IsTimed(item) || (item->ItemType() == itRest) != rests) continue;
                if (!InVoice(*this, item, voiceId) || StartOf(item) >= fill) continue;
                if (rests && LengthOf(item) == 512 && StartOf(item) == 0 && gaps.size() == 1 &&
                    gaps[0] == std::make_pair(0, fill)) {
                    gaps.clear(); // a whole-measure rest fills a measure of any length
                    continue;
                }
                RemoveSpan(gaps, StartOf(item), EndOf(item));
            }
        }
        return gaps;
    };

    auto fillVoice = [&](const TQVVoiceRef& ref, const TGaps& gaps) {
        bool hasNote = false;
        for (const TQVItem* item : FItems)
            if ((IsNote(item) || item->ItemType() == itBeatRepeat) && InVoice(*this, item, ref.VoiceId) &&
                StartOf(item) < fill)
                hasNote = true;
        // Just the first voice of a staff without notes gets the whole rest. Unless forceWholeRest
        // is set, a later measure must also have content on that staff, so the empty tail of a
        // part stays blank.
        if (mode && !hasNote) {
            for (int i = GetItemCount() - 1; i >= 0; --i) {
                TQVItem* item = GetItem(i);
                if (item && item->ItemType() == itRest && InVoice(*this, item, ref.VoiceId)) delete item;
            }
            bool staffHasNote = false;
            for (const TQVItem* item : FItems)
                if (IsNote(item) && (VoiceCodeOf(item) >> 4) == ref.StaffIndex) staffHasNote = true;
            if (staffHasNote || ref.VoiceIndex != 0) return;
            if (!forceWholeRest && !LaterMeasureHasContent(*FPart, FIndex, ref.StaffIndex)) return;
            int index = 0;
            NewRest(*this, score, ref, 0, 512, 512, index);
            return;
        }
        // A measure with a layout but no time signature has no fixed length to fill up to. The
        // whole rest above is still possible in it.
        if (layout && TimeSignatureOf(*this) == 0) return;
        int index = 0;
        // The facts are gathered once for all gaps of the voice. That holds because FillGap adds
        // nothing but rests, which change neither the tuplets nor the last note.
        const TVoiceGapFacts facts = VoiceGapFacts(ref);
        for (const auto& [from, to] : gaps)
            index = FillGap(ref, from, fill, index, to, &facts);
    };

    // With this flag set, the measure is filled once through a default address and voice id 0. The
    // voices of the part and staffFilter are then not looked at.
    if (Data().Bit(MeasureRec::Flags, 0)) {
        TQVVoiceRef ref;
        ref.PartIndex = static_cast<uint8_t>(FPart->PartIndex());
        fillVoice(ref, gapsOf(0));
    } else {
        for (int v = 0; v < FPart->GetVoiceCount(); ++v) {
            const TQVVoice* voice = FPart->GetVoice(v);
            const TQVStaff* staff = voice ? voice->Staff() : nullptr;
            if (!staff) continue;
            const int staffIndex = staff->StaffIndex();
            if (staffFilter >= 0 && staffIndex != staffFilter) continue;
            // A synchronized part is filled on its first staff alone.
            if (FPart->IsSynchronized() && staffIndex > 0) continue;
            const TQVVoiceRef ref = VoiceAddress(*FPart, *voice);
            fillVoice(ref, gapsOf(ref.VoiceId));
        }
    }
    if (adjustOffsets) AdjustRestOffsets();
}

// Collects what FillGap would otherwise have to search for with each rest. The tuplets keep their
// list order, which matters because FillGap takes the first one that covers a tick.
TQVMeasure::TVoiceGapFacts TQVMeasure::VoiceGapFacts(const TQVVoiceRef& voice) const {
    TVoiceGapFacts facts;
    for (TQVItem* item : FItems) {
        if (item->ItemType() == itTuplet && AddressOf(*this, item).VoiceId == voice.VoiceId)
            facts.Tuplets.push_back(static_cast<TQVMark*>(item));
        if (IsNote(item) && InVoice(*this, item, voice.VoiceId))
            facts.LastNoteStart = std::max(facts.LastNoteStart, StartOf(item));
    }
    return facts;
}

// Fills from..to of one voice with rests and returns the list index behind the last one added. The
// parameter limit is the end of the whole range being filled, not of this gap. Without given, the
// facts are gathered here and kept in a local that outlives the reference to them.
int TQVMeasure::FillGap(const TQVVoiceRef& ref, int from, int limit, int index, int to,
                        const TVoiceGapFacts* given) {
    const TVoiceGapFacts facts = given ? TVoiceGapFacts{} : VoiceGapFacts(ref);
    const TVoiceGapFacts& voice = given ? *given : facts;
    // The first of the voice's tuplets whose span covers a tick.
    auto tupletAt = [&](int tick) -> TQVMark* {
        for (TQVMark* tuplet : voice.Tuplets) {
            const int start = tuplet->Position();
            if (start <= tick && tick < start + TupletSpan(*tuplet) - 1) return tuplet;
        }
        return nullptr;
    };
    TQVScore* score = FPart ? FPart->Score() : nullptr;
    const TQVColumnLayout* layout = LayoutOf(*this);
    int beat = to;
    if (layout) {
        const int measureLength = MeasureLengthOf(*this);
        to = std::min(to, measureLength);
        const int signature = TimeSignatureOf(*this);
        // The upper byte of the signature is the number of beats: a measure of 384 with 3 beats
        // gives a beat of 128. Without a signature 128 is used, and without a layout the end of
        // the gap.
        beat = signature != 0 ? measureLength / std::max(1, signature >> 8) : 128;
        // A gap as long as the measure means the voice is empty, and no rests are added to it
        // here.
        if (to - from >= measureLength) return index;
    }
    int offset = 0;
    if (IsMultiVoiceStaff(ref.StaffIndex)) {
        const int restOffset = ScoreRestOffset(score);
        offset = ref.VoiceIndex == 0 ? -restOffset : restOffset;
        // On a staff with several voices, a voice other than the first gets no rests if its whole
        // range is free.
        if (ref.VoiceIndex != 0 && from == 0 && to >= limit) return index;
    }
    const uint8_t partMode = FPart ? FPart->ActivePartMode() : 0;

    int position = from;
    // A remainder of 3 ticks or less stays unfilled.
    while (to - position > 3) {
        int duration = 0;
        int length = 0;
        TQVVoiceRef restRef = ref;
        if (TQVMark* tuplet = tupletAt(position)) {
            if (static_cast<int>(tuplet->Slots().size()) < tuplet->Value()) tuplet->CalcTupletSlots();
            const int tupletEnd = tuplet->Position() + TupletSpan(*tuplet);
            int slotEnd = tuplet->Position();
            length = 0;
            for (const uint16_t slot : tuplet->Slots()) {
                slotEnd += slot;
                length = slot;
                if (slotEnd > position) break;
            }
            duration = tuplet->ValueWord();
            // The rest has to stay inside the tuplet, the gap and its slot. With slots of 85 from
            // 0 and a gap starting at 42, a length of 85 would pass the slot's end, so it is
            // halved to 42 and the duration goes from 128 to 64.
            while (length > 1 &&
                   (position + length > tupletEnd || position + length > to || position + length > slotEnd)) {
                length /= 2;
                duration /= 2;
            }
            restRef = AddressOf(*this, tuplet);
        } else {
            const int remaining = to - position;
            // Off the beat, rests grow towards the next beat: with a beat of 128, a gap at 32..256
            // gets 32 at 32, 64 at 64 and 128 at 128. On the beat, a rest is at most one beat
            // long.
            if (beat > 0 && position % beat != 0)
                length = std::min(LowestPowerOfTwo(beat - position % beat),
                                  LargestPowerOfTwoAtMost(remaining, 512));
            else
                length = LargestPowerOfTwoAtMost(std::min(remaining, beat > 0 ? beat : remaining), 512);
            if (length == 0) length = 512;
            // Never more than the time that is left.
            length = std::min(length, LargestPowerOfTwoAtMost(remaining, 512));
            duration = length;
        }
        // Ending here on lengths below 2 guarantees that position advances on each pass, so the
        // loop terminates.
        if (length < 2) break;

        TQVPause* rest = NewRest(*this, score, restRef, position, duration, length, index);
        if (!rest) break;
        TQVRecord& r = rest->Data();
        r.SetI16(RestRec::OffsetY, static_cast<int16_t>(offset));
        r.SetI16(RestRec::PartOffsetY, static_cast<int16_t>((partMode & 1) ? 0 : offset));
        // Bit 4 marks the rest as filled in automatically, and the flag on the measure says that
        // it holds such rests. ClearRestMarks returns at once without the measure flag, so both
        // must be set together.
        r.SetBit(RestRec::ViewFlags, 4, true);
        FData.SetBit(MeasureRec::Flags, 1, true);
        if (score) {
            const TQVStaff* staff = FPart->GetStaff(restRef.StaffIndex);
            // If the staff is not found, 255 stands for no remembered voice.
            const int remembered = staff ? staff->Data().U8(StaffRec::RestVoice) : 255;
            const bool hide =
                score->AutoFillMeasure == TQVAutoFillMeasure::fmNone ||
                (score->AutoFillMeasure == TQVAutoFillMeasure::fmFirst && remembered != restRef.VoiceIndex);
            // A hidden rest before a note would leave an unexplained hole, so hiding applies only
            // to rests after the last note start.
            const bool noteFollows = voice.LastNoteStart >= position;
            if (hide && !noteFollows) {
                r.SetBit(RestRec::ViewFlags, 7, true);
                if (!(partMode & 1)) r.SetBit(RestRec::PartViewFlags, 7, true);
            }
        }
        position += length;
    }
    return index;
}

// On staves with several voices, rests that coincide in time and length are drawn on one another,
// and others are moved apart. Rests at the same position must be neighbours in the list to be seen
// as a group.
void TQVMeasure::AdjustRestOffsets() {
    if (!FPart || (FPart->ActivePartMode() & 8)) return;
    TQVScore* score = FPart->Score();
    const TQVViewStyle vs = score ? score->GetEffectiveViewStyle() : TQVViewStyle::vsComposition;
    const int restOffset = ScoreRestOffset(score);
    for (int staff = 0; staff < FPart->GetStaffCount(); ++staff) {
        if (!IsMultiVoiceStaff(staff)) continue;
        std::vector<TQVPause*> rests;
        for (TQVItem* item : FItems)
            if (item->ItemType() == itRest && (VoiceCodeOf(item) >> 4) == staff)
                rests.push_back(static_cast<TQVPause*>(item));
        for (size_t i = 0; i < rests.size();) {
            size_t j = i + 1;
            while (j < rests.size() && rests[j]->Position() == rests[i]->Position())
                ++j;
            bool sameLength = j - i >= 2;
            int shownLength = -1;
            for (size_t k = i; k < j && sameLength; ++k) {
                // Hidden rests do not take part in the comparison. Visible rests of 128 and 128
                // get offset 0; with 128 and 64, voice 0 gets -restOffset and the other
                // +restOffset.
                if ((rests[k]->GetViewFlags(vs) >> 7) & 1) continue;
                if (shownLength >= 0 && rests[k]->Length() != shownLength) sameLength = false;
                shownLength = rests[k]->Length();
            }
            for (size_t k = i; k < j; ++k) {
                if (sameLength) {
                    // Offset 0 is also the sign that a rest has not been placed yet: the branch
                    // below leaves nonzero offsets as they are.
                    rests[k]->SetOffsetY(vs, 0);
                } else if (rests[k]->GetOffsetY(vs) == 0) {
                    const int voiceIndex = rests[k]->VoiceCode() & 15;
                    rests[k]->SetOffsetY(vs,
                                         static_cast<int16_t>(voiceIndex == 0 ? -restOffset : restOffset));
                }
            }
            i = j;
        }
    }
}

// Finds the last visible note or rest of the voice and makes the hidden rests before it visible.
// Hidden rests after it stay hidden, and if nothing in the voice is visible, last stays -1 and
// nothing changes.
void TQVMeasure::ShowRestsBeforeLastNote(const TQVVoiceRef& voice) {
    int last = -1;
    for (int i = GetItemCount() - 1; i >= 0 && last < 0; --i) {
        const TQVItem* item = GetItem(i);
        const uint8_t t = item->ItemType();
        if (!IsNote(item) && t != itRest) continue;
        if (!InVoice(*this, item, voice.VoiceId)) continue;
        // Notes and rests keep their view flags at different offsets in the record, so the offset
        // depends on the type. Bit 7 means hidden.
        const size_t flags = t == itRest ? RestRec::ViewFlags : NoteRec::ViewFlags;
        if (!item->Data().Bit(flags, 7)) last = i;
    }
    for (int i = 0; i <= last; ++i) {
        TQVItem* item = GetItem(i);
        if (item->ItemType() != itRest || !InVoice(*this, item, voice.VoiceId)) continue;
        item->Data().SetBit(RestRec::ViewFlags, 7, false);
        item->Data().SetBit(RestRec::PartViewFlags, 7, false);
    }
}

// Takes the automatic mark off the rests that start before tick, or off all of them if tick is
// negative. The rests themselves stay.
void TQVMeasure::ClearRestMarks(int tick) {
    if (!FData.Bit(MeasureRec::Flags, 1)) return;
    // The measure flag is cleared first and set again below if a marked rest at or after tick
    // remains, so it keeps matching the items.
    FData.SetBit(MeasureRec::Flags, 1, false);
    bool cleared = false;
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itRest || !item->Data().Bit(RestRec::ViewFlags, 4)) continue;
        if (tick < 0 || StartOf(item) < tick) {
            item->Data().SetBit(RestRec::ViewFlags, 4, false);
            item->Data().SetBit(RestRec::PartViewFlags, 4, false);
            cleared = true;
        } else {
            FData.SetBit(MeasureRec::Flags, 1, true);
        }
    }
    if (cleared && FPart && FPart->Score()) FPart->Score()->InvalidateViews();
}

// Joins adjoining rests within a beat into fewer, longer ones, reusing the existing items and
// freeing those left over.
void TQVMeasure::MergeRests(const TQVVoiceRef& voice, int from, std::vector<TQVItem*>* list, int to) {
    const int signature = TimeSignatureOf(*this);
    // The lower byte of the signature is the note value of the beat: 4 gives 512 / 4 = 128, and 8
    // gives 64.
    const int beat = (signature & 0xFF) != 0 ? std::max(1, 512 / (signature & 0xFF)) : 128;
    std::vector<TQVItem*> rests;
    for (TQVItem* item : FItems) {
        if (item->ItemType() != itRest || !InVoice(*this, item, voice.VoiceId)) continue;
        const int start = StartOf(item);
        // Rests whose duration and length differ, such as those in tuplets, are passed over,
        // because the merge below writes one value to both fields.
        if (start < from || start >= to || DurationOf(item) != LengthOf(item) || LengthOf(item) == 0)
            continue;
        rests.push_back(item);
    }
    std::stable_sort(rests.begin(), rests.end(),
                     [](const TQVItem* a, const TQVItem* b) { return StartOf(a) < StartOf(b); });
    for (size_t i = 0; i < rests.size();) {
        size_t j = i + 1;
        // A run goes on while each rest starts where the one before ends and in the same beat as
        // the first. The starts decide, so the last rest may reach over the beat.
        while (j < rests.size() && StartOf(rests[j]) == EndOf(rests[j - 1]) &&
               StartOf(rests[j]) / beat == StartOf(rests[i]) / beat)
            ++j;
        if (j - i >= 2) {
            int total = 0;
            for (size_t k = i; k < j; ++k)
                total += LengthOf(rests[k]);
            int position = StartOf(rests[i]);
            size_t k = i;
            // The total is split into powers of two, largest first. Three rests of 32 from 128
            // make 96, which becomes 64 at 128 and 32 at 192, and the third rest is freed.
            while (total > 0 && k < j) {
                const int length = LargestPowerOfTwoAtMost(total, 512);
                SetStartOf(rests[k], position);
                SetDurationOf(rests[k], length);
                SetLengthOf(rests[k], length);
                position += length;
                total -= length;
                ++k;
            }
            for (; k < j; ++k)
                FreeItemInList(rests[k], list);
        }
        i = j;
    }
}

// --- time order ------------------------------------------------------------------------

namespace {

// The time of an item that takes part in the time order; -1 for the others.
int SortTime(const TQVItem* item) {
    const uint8_t t = item->ItemType();
    // The two lists read the position from different record fields, so a new type must join the
    // list that fits its layout. Positions are unsigned 16-bit values, so -1 cannot be mistaken
    // for a time.
    if (OneOf(t, {itNote,       itBeatRepeat, itTuplet,       itClef,        itKeySignature, itDynamic,
                  itArpeggio,   itHang,       itTrill,        itTurn,        itFermata,      itArticulation,
                  itBracket,    itVibrato,    itPedal,        itFingering,   itStringNumber, itLegato,
                  itBreath,     itGuitarLine, itStaccato,     itPortamento,  itTremolo,      itMark162,
                  itOctaveLine, itBarre,      itHarmonicLine, itBarreBracket}))
        return item->Data().U16(MarkRec::Position);
    if (OneOf(t, {itRest, itChordSymbol, itGraceGroup, itLyric, itExpression, itPartName, itChordFrame}))
        return item->Data().U16(RestRec::Position);
    return -1;
}

} // namespace

// Items without a time act as fixed points. In a list of a note at 128, an untimed item and a note
// at 0, the two notes change places and the untimed item stays second.
void TQVMeasure::SortItems() {
    // The items with a time keep the places they hold between them and take
    // them in the order of time, voice, type and (for notes) staff position;
    // the original place breaks ties, so the order is total.
    using TKey = std::tuple<int, int, int, int, int>;
    std::vector<int> slots;
    std::vector<std::pair<TKey, TQVItem*>> entries;
    for (int i = 0; i < GetItemCount(); ++i) {
        TQVItem* item = GetItem(i);
        const int time = SortTime(item);
        if (time < 0) continue;
        const bool note = item->ItemType() == itNote;
        slots.push_back(i);
        entries.emplace_back(TKey(time, static_cast<int>(AddressOf(*this, item).VoiceId),
                                  static_cast<int>(item->ItemType()),
                                  note ? StaffPosition(item->Data().U8(NoteRec::Pitch)) : 0, i),
                             item);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Slots and entries have the same size, and entries holds each pointer before the first one is
    // overwritten, so no item is lost while the list is rewritten.
    for (size_t k = 0; k < slots.size(); ++k)
        FItems.Set(slots[k], entries[k].second);
}

} // namespace qv
