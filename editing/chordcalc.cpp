// The Modify palette's "Calculate chords": each selected chord of notes (or
// the chord at the cursor) is named by a chord record built from the pitches
// its notes sound with (NameChordNotes), put into the chord symbol above it.
#include "editing/chordnaming.h"

#include "editing/commandframe.h"
#include "editing/entrycodes.h"
#include "editing/soundingpitch.h"
#include "model/chord.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/note.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/undo.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace qv {

namespace {

constexpr int StepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// A chord is named from its first notes only.
constexpr size_t MaxChordNotes = 8;

using TChordNote = TQVEditing::TChordNote;

struct TGatheredChord {
    std::vector<TChordNote> Notes;
    TQVNote* Root = nullptr;
};

// The notes of a measure with a staff-and-voice byte at a tick, in item order,
// as they sound (the key signature and earlier accidentals of the measure).
TGatheredChord GatherChord(TQVMeasure& measure, uint8_t voiceByte, int tick) {
    TGatheredChord chord;
    for (TQVItem* item : measure.Items()) {
        if (chord.Notes.size() >= MaxChordNotes) break;
        auto* note = dynamic_cast<TQVNote*>(item);
        if (!note || note->ItemType() != itNote || note->VoiceCode() != voiceByte || note->Position() != tick)
            continue;
        chord.Notes.push_back(SoundingChordNote(*note));
        if (!chord.Root) chord.Root = note;
    }
    return chord;
}

int PitchOf(const TChordNote& note) {
    return 12 * note.Octave + StepSemitones[std::clamp(note.Step - 1, 0, 6)] + ChordNoteShift(note.Code);
}

// The root of a chord string: its letter with a sharp or a flat; a root
// with a double accidental is named by the plain letter (or the letter with
// one accidental) of its pitch.
uint8_t RootCode(const TChordNote& root) {
    const int letter = std::clamp(root.Step - 1, 0, 6);
    switch (root.Code) {
    case EntryCode::Flat: return static_cast<uint8_t>(0x20 | letter);
    case EntryCode::Sharp: return static_cast<uint8_t>(0x10 | letter);
    case EntryCode::DoubleFlat: case EntryCode::DoubleSharp: {
        static constexpr uint8_t ByPitchClass[12] = {0x00, 0x10, 0x01, 0x22, 0x02, 0x03,
                                                     0x13, 0x04, 0x25, 0x05, 0x26, 0x06};
        return ByPitchClass[((StepSemitones[letter] + ChordNoteShift(root.Code)) % 12 + 12) % 12];
    }
    default: return static_cast<uint8_t>(letter);
    }
}

} // namespace

int ChordNoteShift(uint8_t code) {
    switch (code) {
    case EntryCode::Flat: return -1;
    case EntryCode::DoubleFlat: return -2;
    case EntryCode::Sharp: return 1;
    case EntryCode::DoubleSharp: return 2;
    default: return 0;
    }
}

std::vector<uint8_t> NameChordNotes(std::span<const TChordNote> notes) {
    const TChordNote* root = nullptr;
    for (const TChordNote& note : notes)
        if (note.Step != 0 && (!root || PitchOf(note) < PitchOf(*root))) root = &note;
    if (!root) return {};
    // The pitch classes above the root.
    bool has[12] = {};
    for (const TChordNote& note : notes)
        if (note.Step != 0) has[((PitchOf(note) - PitchOf(*root)) % 12 + 12) % 12] = true;

    const bool majorThird = has[4];
    const bool minorThird = !majorThird && has[3];
    const bool third = majorThird || minorThird;
    const bool fifth = has[7];
    const bool minorSeventh = has[10];
    const bool majorSeventh = !minorSeventh && has[11];
    const bool seventh = minorSeventh || majorSeventh;
    // C Eb Gb: "dim"; with Bbb (A) "dim7".
    const bool diminished = minorThird && !fifth && has[6] && !seventh;
    const bool diminishedSeventh = diminished && has[9];
    const bool augmented = !fifth && has[8] && (majorThird || !third);
    // C E G# Bb: "aug7".
    const bool augmentedSeventh = augmented && minorSeventh && !has[2];
    const bool sus4 = !third && has[5];
    const bool sus2 = !third && !sus4 && has[2];
    const bool flatFifth = !fifth && has[6] && !diminished;
    const bool sharpFifth = !fifth && has[8] && !augmented;

    const bool ninth = has[2] && !sus2;
    const bool eleventh = has[5] && third;
    const bool thirteenth = has[9] && seventh;
    int extension = 0;
    if (augmentedSeventh) {
        extension = 0;
    } else if (seventh) {
        extension = 2;
        if (ninth) {
            extension = 3;
            if (eleventh) extension = 4;
            if (thirteenth) extension = 5;
        }
    } else if (has[9] && !diminishedSeventh) {
        extension = 1;
    }

    std::vector<uint8_t> b = {0, 0, RootCode(*root)};
    bool bracket = false;
    if (minorThird && !diminished) b.push_back(0x20);
    if (majorSeventh) {
        if (minorThird) {
            b.push_back(0x70);
            bracket = true;
        }
        b.push_back(0x30);
    }
    b.push_back(static_cast<uint8_t>(0x10 + extension));
    if (augmented && !augmentedSeventh)
        b.push_back(0xF0);
    else if (sus4)
        b.push_back(0x41);
    else if (sus2)
        b.push_back(0x40);
    else if (!third)
        b.push_back(0x50);
    if (ninth && extension < 2) b.push_back(0x80);
    // The altered tones: variant 6 lowers, 5 raises.
    if (augmentedSeventh)
        b.push_back(0xB7);
    else if (diminishedSeventh)
        b.push_back(0xB8);
    else if (diminished)
        b.push_back(0x98);
    else if (flatFifth)
        b.push_back(0x96);
    else if (sharpFifth)
        b.push_back(0x95);
    if (has[1]) b.push_back(0xC6);
    if (has[3] && majorThird) b.push_back(0xC5);
    if (ninth && extension < 2) b.push_back(0xC0);
    if (has[6] && fifth) b.push_back(0xD5);
    if (has[8] && fifth) b.push_back(0xE6);
    // Natural tones above the extension, in brackets.
    auto added = [&](uint8_t item) {
        if (!bracket) b.push_back(0x70);
        bracket = true;
        b.push_back(item);
    };
    if (eleventh && extension != 4) added(0xD0);
    if (thirteenth && extension != 5) added(0xE0);
    b[0] = static_cast<uint8_t>(b.size() - 2);
    return b;
}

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
        if (chord.Notes.size() < 2) return false;
        const std::vector<uint8_t> record = NameChordNotes(chord.Notes);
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
