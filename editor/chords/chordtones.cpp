/*
 * Works out the spelled tones of a chord from its byte string. ScanItems first reduces the items
 * to the last one of each sort, so their order in the string matters only between items that
 * compete. ChordToTones then fills fixed entries: root, third, fifth, sixth or seventh, ninth,
 * eleventh, thirteenth. It starts from a major triad, applies the quality, then the extension,
 * then the altered tones. The bass comes last, because PlaceChordTone measures from entry 0 and
 * the bass step puts another tone there.
 */
#include "editor/chords/chordtones.h"

#include "editing/chordnaming.h"
#include "platform/base/exception.h"

#include <algorithm>

namespace qv {

namespace {

namespace Kind {
// The same item kinds as in chordtokens.cpp, which keeps its own copy; a changed number has to
// change in both, or a chord's name and its tones part ways.
constexpr int Extension = 1, Minor = 2, Major = 3, Suspended = 4, Omission = 5, Fifth = 9, Seventh = 11, Ninth = 12,
              Eleventh = 13, Thirteenth = 14, Augmented = 15;
}

constexpr int LetterSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// Semitones from each letter to the next (B to C closes the octave).
constexpr int LetterSteps[7] = {2, 2, 1, 2, 2, 2, 1};
// Altered-tone variants of one name each.
constexpr int AugmentedSeventh = 7, DiminishedTone = 8;

// A root or bass letter index; letters above 6 voice as C.
int LetterOf(uint8_t code) {
    const int letter = code & 0x0F;
    return letter <= 6 ? letter : 0;
}

uint8_t AccidentalOf(uint8_t code) {
    switch (code >> 4) {
    case 1: return ToneAccidental::Sharp;
    case 2: return ToneAccidental::Flat;
    default: return ToneAccidental::None;
    }
}

// The pitch the bass is compared with: single accidentals count, double
// ones do not.
int BassComparePitch(int letter, uint8_t accidental) {
    // The result is not tied to spelling: C sharp and D flat both give 1, so a bass matches a
    // chord tone that is written on another letter.
    const int shift = accidental == ToneAccidental::Flat ? -1 : accidental == ToneAccidental::Sharp ? 1 : 0;
    return LetterSemitones[letter] + shift;
}

void Clear(TQVChordTone& tone) {
    tone.Key = 0;
    tone.Step = 0;
    tone.Code = 0;
}

// Raises for an odd variant, lowers for an even one other than 0.
void Alter(int index, int variant, std::span<TQVChordTone> tones) {
    if (variant == 0) return;
    if (variant % 2 == 1)
        RaiseChordTone(index, tones);
    else
        LowerChordTone(index, tones);
}

// Major stands apart from Quality so that a minor item and a major item can act together: the
// first lowers the third, the second keeps the seventh major. In Altered, -1 means no such item,
// because variant 0 is a real one, the plain degree.
struct TItems {
    int Quality = 0;        // the last minor, sus, omit or aug item (kind << 4 | variant), 0 none
    bool Major = false;     // a major item
    int Extension = 0;      // the variant of the last extension item
    int Altered[5] = {-1, -1, -1, -1, -1}; // variants of the last fifth, seventh, ninth, eleventh, thirteenth
};

TItems ScanItems(TQVChordBytes bytes, size_t last) {
    TItems items;
    for (size_t i = 3; i <= last; ++i) {
        const int kind = bytes[i] >> 4;
        const int variant = bytes[i] & 0x0F;
        switch (kind) {
        case Kind::Extension: items.Extension = variant; break;
        case Kind::Major: items.Major = true; break;
        case Kind::Minor: case Kind::Suspended: case Kind::Omission: case Kind::Augmented:
            items.Quality = bytes[i];
            break;
        case Kind::Fifth: items.Altered[0] = variant; break;
        case Kind::Seventh: items.Altered[1] = variant; break;
        case Kind::Ninth: items.Altered[2] = variant; break;
        case Kind::Eleventh: items.Altered[3] = variant; break;
        case Kind::Thirteenth: items.Altered[4] = variant; break;
        // Stack, bracket and "add" items change only the name. An added ninth sounds through its
        // own ninth item, which brings no seventh with it.
        default: break;
        }
    }
    return items;
}

} // namespace

int ChordTonePitchClass(const TQVChordTone& tone) {
    if (tone.Step < 1 || tone.Step > 7) return 0;
    // Not reduced to one octave: B sharp gives 12, not 0.
    return LetterSemitones[tone.Step - 1] + ChordNoteShift(tone.Code);
}

// Walks up letter by letter from the root while the next letter still fits in the interval. A
// third (4) on D passes E (2) and reaches F (3); G would be 5, so F is raised to F sharp. One
// raise is enough, since letters lie at most two semitones apart. Taking the root's accidental
// first shifts the whole interval: on D flat the F starts flat and is raised to a natural. Entry 0
// must already hold the root.
void PlaceChordTone(int index, int semitones, std::span<TQVChordTone> tones) {
    const TQVChordTone& root = tones[0];
    int letter = std::clamp(static_cast<int>(root.Step) - 1, 0, 6);
    int octave = root.Octave;
    int total = 0;
    while (total + LetterSteps[letter] <= semitones) {
        total += LetterSteps[letter];
        if (++letter == 7) {
            letter = 0;
            ++octave;
        }
    }
    TQVChordTone& tone = tones[static_cast<size_t>(index)];
    tone.Step = static_cast<uint8_t>(letter + 1);
    tone.Octave = static_cast<int16_t>(octave);
    tone.Code = root.Code;
    if (total < semitones) RaiseChordTone(index, tones);
}

void RaiseChordTone(int index, std::span<TQVChordTone> tones) {
    uint8_t& code = tones[static_cast<size_t>(index)].Code;
    switch (code) {
    case ToneAccidental::Flat: code = ToneAccidental::None; break;
    case ToneAccidental::DoubleFlat: code = ToneAccidental::Flat; break;
    case ToneAccidental::Sharp: code = ToneAccidental::DoubleSharp; break;
    case ToneAccidental::DoubleSharp: break;
    default: code = ToneAccidental::Sharp; break;
    }
}

void LowerChordTone(int index, std::span<TQVChordTone> tones) {
    uint8_t& code = tones[static_cast<size_t>(index)].Code;
    switch (code) {
    case ToneAccidental::Flat: code = ToneAccidental::DoubleFlat; break;
    case ToneAccidental::DoubleFlat: break;
    case ToneAccidental::Sharp: code = ToneAccidental::None; break;
    case ToneAccidental::DoubleSharp: code = ToneAccidental::Sharp; break;
    default: code = ToneAccidental::Flat; break;
    }
}

int ChordToTones(TQVChordBytes bytes, std::span<TQVChordTone> tones) {
    if (tones.size() < ChordToneCount) throw EQVError("A chord needs room for eight tones");
    for (size_t i = 0; i < ChordToneCount; ++i) Clear(tones[i]);
    if (bytes.size() < 3 || bytes[0] == 0) return 0;

    const uint8_t rootCode = bytes[2];
    tones[0].Step = static_cast<uint8_t>(LetterOf(rootCode) + 1);
    tones[0].Octave = 0;
    tones[0].Code = AccidentalOf(rootCode);

    const size_t last = std::min(static_cast<size_t>(bytes[0]) + 1, bytes.size() - 1);
    const TItems items = ScanItems(bytes, last);
    const int qualityKind = items.Quality >> 4;
    const int qualityVariant = items.Quality & 0x0F;

    PlaceChordTone(1, 4, tones);
    PlaceChordTone(2, 7, tones);
    switch (qualityKind) {
    case Kind::Minor: LowerChordTone(1, tones); break;
    case Kind::Augmented: RaiseChordTone(2, tones); break;
    case Kind::Suspended: PlaceChordTone(1, qualityVariant == 0 ? 2 : 5, tones); break;
    // An emptied entry keeps its place with step 0, so the entries after it keep their meaning.
    case Kind::Omission: Clear(tones[qualityVariant % 2 == 1 ? 2 : 1]); break;
    default: break;
    }

    // The seventh: minor, major with a major item.
    auto placeSeventh = [&] {
        // The minor seventh is reached from the major one. Asking for 10 semitones above C would
        // stop on A and give A sharp; 11 gives B, which is lowered to B flat.
        PlaceChordTone(3, 11, tones);
        if (!items.Major) LowerChordTone(3, tones);
    };
    int count = 3;
    const int x = items.Extension;
    if (x >= 2) {
        placeSeventh();
        count = 4;
    } else if (x == 1) {
        PlaceChordTone(3, 9, tones);
        count = 4;
    }
    if (x >= 3) {
        PlaceChordTone(4, 14, tones);
        count = 5;
    }
    // Variants above 5 count as a thirteenth here.
    if (x >= 5) {
        PlaceChordTone(6, 21, tones);
        Clear(tones[5]);
        count = 7;
    } else if (x == 4) {
        PlaceChordTone(5, 17, tones);
        count = 6;
    }

    const int fifth = items.Altered[0], seventh = items.Altered[1];
    const bool diminished = fifth == DiminishedTone || seventh == DiminishedTone;
    // A quality item has already settled the third; without this test a minor "dim" chord would
    // have its third lowered twice.
    if (diminished && items.Quality == 0 && !items.Major) LowerChordTone(1, tones);
    if (fifth >= 0) Alter(2, fifth, tones);
    if (seventh >= 0) {
        // Placed anew, so it replaces a sixth and the alteration starts from the plain seventh.
        // "dim7" on C: B becomes B flat here, Alter makes it a double flat, the fifth becomes G
        // flat and the third, lowered above, is E flat.
        placeSeventh();
        if (seventh == AugmentedSeventh) {
            // "aug7": the raised fifth with the seventh.
            if (fifth < 0 && qualityKind != Kind::Augmented) RaiseChordTone(2, tones);
        } else {
            Alter(3, seventh, tones);
            if (seventh == DiminishedTone && fifth < 0) LowerChordTone(2, tones);
        }
        count = std::max(count, 4);
    }
    static constexpr int Upper[3] = {14, 17, 21};
    // Each tone is placed anew over the one an extension put there, so a flat ninth in a ninth
    // chord replaces the plain one. A lone altered thirteenth makes the count 7 and leaves entries
    // 3 to 5 empty, so users of the result must skip entries of step 0.
    for (int k = 0; k < 3; ++k) {
        const int variant = items.Altered[2 + k];
        if (variant < 0) continue;
        PlaceChordTone(4 + k, Upper[k], tones);
        Alter(4 + k, variant, tones);
        count = std::max(count, 5 + k);
    }

    const size_t bassAt = static_cast<size_t>(bytes[0]) + 2;
    if (bytes[1] != 0 && bassAt < bytes.size()) {
        const int bassLetter = LetterOf(bytes[bassAt]);
        const uint8_t bassCode = AccidentalOf(bytes[bassAt]);
        const int bassPitch = BassComparePitch(bassLetter, bassCode);
        for (int i = count - 1; i >= 0; --i) {
            const TQVChordTone& tone = tones[static_cast<size_t>(i)];
            // The empty test comes first: step 0 would index the letter table at -1.
            if (tone.Step == 0 || BassComparePitch(tone.Step - 1, tone.Code) != bassPitch) continue;
            // Only the entries trade places; both tones keep their octaves. When the bass is the
            // root, this changes nothing.
            std::swap(tones[static_cast<size_t>(i)], tones[0]);
            return count;
        }
        // count is at most 7 here: the bass goes below as an eighth tone.
        for (int i = count; i > 0; --i) tones[static_cast<size_t>(i)] = tones[static_cast<size_t>(i - 1)];
        TQVChordTone& bass = tones[0];
        bass = TQVChordTone{};
        bass.Step = static_cast<uint8_t>(bassLetter + 1);
        bass.Octave = -1;
        bass.Code = bassCode;
        ++count;
    }
    return count;
}

} // namespace qv
