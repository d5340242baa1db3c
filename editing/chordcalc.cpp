// The Modify palette's "Calculate chords": each selected chord of notes (or
// the chord at the cursor) is named by a chord record built from the pitches
// of its notes, put into the chord symbol above it.
//
// The chord record: byte 0 the count of the bytes after byte 1, byte 1 0 (no
// bass), byte 2 the root (step, + 0x20 flat, + 0x10 sharp), byte 3 0x10 +
// the extension kind, then the tokens. The notes stand lowest first, the
// lowest taken as the root. Kinds: 1 a sixth, 2 a minor seventh, 3 a ninth
// chord, 4 an eleventh chord, 5 a thirteenth chord; a seventh chord rises to
// 3, 4 and 5 with a natural ninth (14 semitones above the root), then a
// natural eleventh (17), then a natural thirteenth (21). A ninth, eleventh or
// thirteenth the kind does not hold is a token of its own, natural, raised or
// lowered: 0xC0, 0xC1, 0xC2 for 14, 15, 13 semitones, 0xD0, 0xD1, 0xD2 for
// 17, 18, 16, 0xE0, 0xE1, 0xE2 for 21, 22, 20.
#include "editing/editing.h"

#include "editing/commandframe.h"
#include "editing/entrycodes.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

namespace qv {

namespace {

constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// A chord is named from its first notes only.
constexpr size_t MaxChordNotes = 8;
constexpr size_t ChordBufferSize = 20;

// One note of a chord: its pitch number (12 x octave + semitone, moved by
// its accidentals), step, octave and accidental code (50 flat, 52 sharp, 0).
struct TChordEntry {
    int Pitch = 0;
    int Step = 0;
    int Octave = 0;
    int Code = 0;
};

struct TGatheredChord {
    std::array<TChordEntry, MaxChordNotes> Entries{};
    int Count = 0;
    TQVNote* Root = nullptr;
};

// The notes of a measure with a staff-and-voice byte at a tick, in item order.
TGatheredChord GatherChord(TQVMeasure& measure, uint8_t voiceByte, int tick) {
    TGatheredChord chord;
    for (TQVItem* item : measure.Items()) {
        if (chord.Count >= static_cast<int>(MaxChordNotes)) break;
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || note->ItemType() != itNote || note->VoiceCode() != voiceByte || note->Position() != tick)
            continue;
        const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
        TChordEntry& entry = chord.Entries[static_cast<size_t>(chord.Count++)];
        entry.Step = std::min(pitch & 15, 6);
        entry.Octave = pitch >> 4;
        entry.Pitch = 12 * entry.Octave + StepSemitones[entry.Step];
        const uint8_t accidental = note->GetAccidental(false);
        const int count = accidental & 0x3F;
        if (count != 0) {
            const bool flat = (accidental & 0x40) != 0;
            entry.Pitch += flat ? -count : count;
            entry.Code = flat ? EntryCode::Flat : EntryCode::Sharp;
        }
        if (!chord.Root) chord.Root = note;
    }
    return chord;
}

// The chord record of a chord of two notes or more.
std::array<uint8_t, ChordBufferSize> BuildChordRecord(const TGatheredChord& chord) {
    std::array<uint8_t, ChordBufferSize> b{};
    const TChordEntry& root = chord.Entries[0];
    // The distance of entry k above the root; entries not filled count as
    // pitch 0.
    auto d = [&](int k) {
        const int pitch =
            k >= 0 && k < static_cast<int>(MaxChordNotes) ? chord.Entries[static_cast<size_t>(k)].Pitch : 0;
        return pitch - root.Pitch;
    };
    b[1] = 0;
    b[2] = static_cast<uint8_t>(root.Step + (root.Code == EntryCode::Flat ? 0x20 : 0) +
                                (root.Code == EntryCode::Sharp ? 0x10 : 0));
    // The entry taken as the fifth.
    int f = d(1) > 5 ? 1 : 2;
    int kind = d(f + 1) == 9 ? 1 : d(f + 1) == 10 ? 2 : 0;
    if (kind == 2 && d(f + 2) == 14) {
        kind = 3;
        if (d(f + 3) == 17) {
            kind = 4;
            if (d(f + 4) == 21) kind = 5;
        }
    }
    b[3] = static_cast<uint8_t>(0x10 + kind);
    size_t p = 4;
    if (d(1) == 3)
        b[p++] = 0x20;
    else if (d(2) == 8)
        b[p++] = 0x30;
    if (d(1) > 5)
        b[p++] = 0x50;
    else if (d(2) == 5)
        b[p++] = 0x40;
    if (d(f) == 6) b[p++] = 0x90;
    if (kind == 0 && d(f + 1) == 11) {
        b[p++] = 0xB0;
        ++f;
    }
    // The entries after the fifth, the seventh (or sixth) and the tones the
    // kind holds.
    int next = kind == 0 ? f + 1 : f + std::max(kind, 2);
    if (kind == 2) ++p; // a zero byte stays after the kind
    auto extension = [&](int lowered, uint8_t token) {
        const int distance = d(next);
        if (distance < lowered || distance > lowered + 2) return;
        // Natural 0, raised 1, lowered 2.
        b[p++] = static_cast<uint8_t>(token | (distance == lowered ? 2 : distance == lowered + 1 ? 0 : 1));
        ++next;
    };
    if (kind < 3) extension(13, 0xC0);
    if (kind < 4) extension(16, 0xD0);
    if (kind < 5) extension(20, 0xE0);
    b[0] = static_cast<uint8_t>(p - 2);
    return b;
}

} // namespace

void TQVEditing::CalcChords() {
    TQVCommand command(FScore, UndoKind::InsertChord, nullptr, TQVCommand::EndC);
    if (command.Refused()) return;
    TQVEditFrame& frame = command.Frame();
    TQVScoreView& view = *command.View();
    bool done = false;
    std::vector<std::tuple<TQVMeasure*, uint8_t, int>> named;

    // Names the chord of a measure's voice at a tick; false without two notes.
    auto name = [&](TQVMeasure* measure, uint8_t voiceByte, int tick) {
        if (!measure) return false;
        const TGatheredChord chord = GatherChord(*measure, voiceByte, tick);
        if (chord.Count < 2) return false;
        const std::array<uint8_t, ChordBufferSize> record = BuildChordRecord(chord);
        command.Save(chord.Root);
        TQVChord* symbol = nullptr;
        for (TQVItem* item : measure->Items())
            if (item->ItemType() == itChordSymbol && item->Data().U16(ChordRec::Position) == tick &&
                (item->Data().U8(ChordRec::VoiceCode) >> 4) == (voiceByte >> 4)) {
                symbol = dynamic_cast<TQVChord*>(item);
                if (symbol) break;
            }
        if (!symbol) {
            // Above the chord, in its voice, before the notes of its tick.
            const TQVVoiceRef key = MeasureItem::AddressOf(*measure, chord.Root);
            TQVItem* item = measure->NewUnlistedItem(itChordSymbol);
            symbol = dynamic_cast<TQVChord*>(item);
            if (!symbol) {
                delete item;
                return false;
            }
            symbol->VoiceRef = key;
            symbol->Data().SetU16(ChordRec::Position, static_cast<uint16_t>(tick));
            symbol->Data().SetU8(ChordRec::VoiceCode, voiceByte);
            if (FScore.GetChordLevel)
                symbol->SetOffsetY(TQVViewStyle::vsComposition,
                                   static_cast<int16_t>(FScore.GetChordLevel(&FScore)));
            measure->InsertItem(FScore.FindItemInsertIndex(measure, key, true, 0, tick), symbol);
        }
        // Setting the chord has the score's GetChordText build its tokens.
        symbol->SetChordData(record);
        return true;
    };

    for (TQVItem* item : command.WalkSelection()) {
        auto* note = dynamic_cast<TQVNote*>(item);
        // Grace notes and grace-note groups are not named.
        auto* measure = note ? dynamic_cast<TQVMeasure*>(note->Owner()) : nullptr;
        if (!measure || note->ItemType() != itNote) continue;
        const auto place = std::make_tuple(measure, note->VoiceCode(), static_cast<int>(note->Position()));
        if (std::find(named.begin(), named.end(), place) != named.end()) continue;
        named.push_back(place);
        if (name(measure, note->VoiceCode(), note->Position())) done = true;
    }
    if (!done) {
        const auto voiceByte = static_cast<uint8_t>((std::clamp(view.FCursorStaff, 0, 15) << 4) |
                                                    std::clamp(view.FCursorVoice, 0, 15));
        done = name(FScore.GetActiveMeasure(), voiceByte, view.FCursorTick);
    }
    if (!done) return;
    // The whole score is laid out again; OnRecalculate follows Changed.
    frame.Touched(0);
    frame.HoldRecalculate();
    frame.AfterChanged([this] {
        if (FScore.OnRecalculate) FScore.OnRecalculate(&FScore);
    });
}

} // namespace qv
