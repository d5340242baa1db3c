/*
 * Turns selected notes into a chord description on C and hands it to the chord properties dialog.
 * ChordDescriptionFromNotes takes the sounding pitches, finds the lowest as root, moves the notes
 * by letter and semitone, names the result and copies the source notes with new pitches.
 * SaveSelectedChord gets the notes from the editor and stops before the dialog when no description
 * results.
 */
#include "editor/chords/forms/selectedchord.h"

#include "editing/chordnaming.h"
#include "editing/soundingpitch.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/chordtokens.h"
#include "editor/chords/forms/chordproperties.h"
#include "editor/document/fileeditor.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/note.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int LetterSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Step counts letters from 1, so C sharp in octave 4 is 12 * 4 + 0 + 1 = 49.
int SemitonesOf(const TQVEditing::TChordNote& tone) {
    return 12 * tone.Octave + LetterSemitones[tone.Step - 1] + ChordNoteShift(tone.Code);
}

} // namespace

std::unique_ptr<TQVChordDescription> ChordDescriptionFromNotes(const std::vector<TQVItem*>& notes) {
    std::vector<const TQVNote*> sources;
    std::vector<TQVEditing::TChordNote> tones;
    for (TQVItem* item : notes)
        if (const auto* note = dynamic_cast<const TQVNote*>(item); note && note->ItemType() == itNote) {
            sources.push_back(note);
            tones.push_back(SoundingChordNote(*note));
        }
    // Counted after the filter, so items other than plain notes do not make a chord.
    if (tones.size() < 2) return nullptr;
    const auto root = std::min_element(tones.begin(), tones.end(), [](const auto& a, const auto& b) {
        return SemitonesOf(a) < SemitonesOf(b);
    });
    const TQVEditing::TChordNote base = *root;

    // Each note moved by the root's distance to C: the letter distance keeps
    // the spelling (D F# A is C E G), the semitones the interval.
    std::vector<TQVEditing::TChordNote> voiced(tones.size());
    for (size_t i = 0; i < tones.size(); ++i) {
        int letter = tones[i].Step - base.Step;
        int octave = tones[i].Octave;
        // Letters below the root's belong to the octave before: over B3 a D4 gives 2 - 7 = -5, so
        // letter 2 (E) in octave 3. Its interval is 50 - 47 = 3 against a natural 4, hence E flat.
        if (letter < 0) {
            letter += 7;
            --octave;
        }
        const int interval = SemitonesOf(tones[i]) - SemitonesOf(base);
        const int natural = 12 * (octave - base.Octave) + LetterSemitones[letter];
        voiced[i].Step = static_cast<uint8_t>(letter + 1);
        // The octave must fit the upper four bits of the pitch byte built below.
        voiced[i].Octave = static_cast<int16_t>(std::clamp(octave, 0, 15));
        voiced[i].Code = AlterationEntryCode(std::clamp(interval - natural, -2, 2));
    }

    auto description = std::make_unique<TQVChordDescription>();
    // Named on C, the root is the first token alone.
    TQVChordTokenList tokens;
    ChordToTokens(NameChordNotes(voiced), tokens);
    if (!tokens.empty()) tokens.erase(tokens.begin());
    description->Tokens = std::move(tokens);
    for (size_t i = 0; i < voiced.size(); ++i) {
        auto copy = std::make_unique<TQVNote>(nullptr);
        copy->CopyRecord(*sources[i]);
        // E in octave 4 packs as (4 << 4) | 2 = 66.
        const auto pitch = static_cast<uint8_t>((voiced[i].Octave << 4) | (voiced[i].Step - 1));
        copy->Data().SetU8(NoteRec::Pitch, pitch);
        // Both pitches are replaced, since the copied record still holds the source's.
        copy->Data().SetU8(NoteRec::WrittenPitch, pitch);
        if (const int alteration = ChordNoteShift(voiced[i].Code))
            if (auto* mark = dynamic_cast<TQVMark*>(CreateItem(itAccidental, copy.get())))
                mark->SetValue(AccidentalKindOf(alteration));
        description->AddNote(std::move(copy));
    }
    return description;
}

bool CanSaveSelectedChord(TFFileEditor* editor) {
    return editor && editor->QVScore && editor->SelectedChordNotes().size() >= 2;
}

bool SaveSelectedChord(TFFileEditor* editor, TQVChordLibrary& library, TQVSettingsStore* store, bool exportMode,
                       QWidget* parent, const std::function<int(TFChordProperties&)>& exec) {
    if (!editor || !editor->QVScore) return false;
    std::unique_ptr<TQVChordDescription> description = ChordDescriptionFromNotes(editor->SelectedChordNotes());
    if (!description) return false;
    return ExecuteChordProperties(library, store, std::move(description), exportMode, parent, exec);
}

} // namespace qv
