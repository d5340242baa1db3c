// The music at the cursor that playback and the palettes ask for: the
// program of the cursor's voice, the notes, the fret, the chord symbol and
// the chord diagram at the cursor (the notes and the chord symbol at the
// play position while playing).
#include "scorewindow/window.h"

#include "editing/soundingpitch.h"
#include "model/chord.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/voice.h"

#include <algorithm>
#include <mutex>

namespace qv {

namespace {

// Chord tones carry at most this many notes.
constexpr size_t MaxChordTones = 8;

// The measure of the cursor's part and the tick that the note queries read.
struct TMusicPlace {
    const TQVMeasure* Measure = nullptr;
    int Tick = 0;
    // The staff-and-voice byte of the cursor's staff (staff 0 of a part
    // whose staves are synchronized), voice 0.
    int StaffCode = 0;
};

TMusicPlace PlaceOf(const TQVMeasure* measure, int tick, int cursorStaff) {
    TMusicPlace place;
    if (!measure || !measure->Part()) return place;
    place.Measure = measure;
    place.Tick = tick;
    place.StaffCode = (measure->Part()->IsSynchronized() ? 0 : cursorStaff) * 16;
    return place;
}

// The cursor's place; while playing (followPlay) the cursor part's measure
// at the column of the play position's place in the play order, read under
// the play lock.
TMusicPlace MusicPlace(TQVWindow& window, bool followPlay) {
    if (!followPlay || !window.FPlaying)
        return PlaceOf(window.GetCurrentMeasure(), window.FCursorTick, window.FCursorStaff);
    std::lock_guard<std::recursive_mutex> lock(window.FPlayLock);
    const TQVPiece* piece = window.Score() ? window.Score()->GetPiece(window.FPlayPiece) : nullptr;
    if (!piece) return {};
    const int count = std::min<int>(piece->FPlayEntryCount, static_cast<int>(piece->FPlayEntries.size()));
    if (window.FPlayMeasure < 0 || window.FPlayMeasure >= count) return {};
    const int column = piece->FPlayEntries[static_cast<size_t>(window.FPlayMeasure)].Column;
    const TQVPart* part = piece->GetPart(window.FCursorPart);
    if (!part || column < 0 || column >= part->GetMeasureCount()) return {};
    return PlaceOf(part->GetMeasure(column), window.FPlayTick, window.FCursorStaff);
}

} // namespace

void TQVWindow::SendVoiceProgram(uint8_t channel) {
    TQVScore* score = Score();
    if (!score || !OnPlayShort) return;
    const TQVVoice* voice = score->GetActiveVoice();
    if (!voice) return;
    uint8_t program = voice->Timbre();
    if (program == OwnTimbreNone) {
        const TQVPart* part = voice->Part();
        if (!part) return;
        program = part->Timbre();
    }
    OnPlayShort(static_cast<TQVScoreView*>(this), static_cast<uint8_t>(0xC0 | (channel & 0x0F)), program, 0,
                -1, 0, true);
}

int TQVWindow::GetNotesAtPosition(std::span<TQVChordTone> notes) {
    const size_t room = std::min(notes.size(), MaxChordTones);
    for (size_t i = 0; i < room; ++i) {
        notes[i].Key = 0;
        notes[i].Step = 0;
    }
    if (!Score()) return 0;
    const TMusicPlace place = MusicPlace(*this, true);
    if (!place.Measure) return 0;
    size_t filled = 0;
    for (const TQVItem* item : place.Measure->Items()) {
        if (filled == room) break;
        if (item->ItemType() != itNote) continue;
        const auto* note = static_cast<const TQVNote*>(item);
        if (note->VoiceCode() != place.StaffCode + FCursorVoice || note->Position() != place.Tick) continue;
        TQVChordTone& tone = notes[filled++];
        // The step and the alteration it sounds with (the key signature and
        // earlier accidentals of the measure count); a note sounding natural
        // leaves the entry's code as it was.
        const TQVChordTone sounding = SoundingChordNote(*note);
        tone.Key = static_cast<int16_t>(note->GetPlayKey());
        tone.Step = sounding.Step;
        tone.Octave = sounding.Octave;
        tone.TabString = note->Data().U8(NoteRec::TabString);
        tone.TabFret = note->Data().U8(NoteRec::TabFret);
        if (sounding.Code) tone.Code = sounding.Code;
    }
    return static_cast<int>(filled);
}

int TQVWindow::GetFretAtCursor() {
    const TMusicPlace place = Score() ? MusicPlace(*this, false) : TMusicPlace{};
    if (!place.Measure) return -1;
    for (const TQVItem* item : place.Measure->Items()) {
        if (item->ItemType() != itNote) continue;
        const auto* note = static_cast<const TQVNote*>(item);
        if (note->VoiceCode() == place.StaffCode + FCursorVoice && note->Position() == place.Tick &&
            note->Data().U8(NoteRec::TabString) == FCursorString)
            return note->Data().U8(NoteRec::TabFret) - 1;
    }
    return -1;
}

const TQVChordRecord* TQVWindow::GetChordDataAtCursor() {
    const TMusicPlace place = Score() ? MusicPlace(*this, true) : TMusicPlace{};
    if (!place.Measure) return nullptr;
    for (const TQVItem* item : place.Measure->Items()) {
        if (item->ItemType() != itChordSymbol) continue;
        if (item->Data().U8(ChordRec::VoiceCode) != place.StaffCode ||
            item->Data().U16(ChordRec::Position) != place.Tick)
            continue;
        const auto* chord = dynamic_cast<const TQVChord*>(item);
        return chord && chord->ChordData() ? &*chord->ChordData() : nullptr;
    }
    return nullptr;
}

namespace {

// The first chord diagram of the cursor's measure on the cursor's staff at
// the cursor tick.
const TQVFrame* FrameAtCursor(TQVWindow& window) {
    const TQVMeasure* measure = window.Score() ? window.GetCurrentMeasure() : nullptr;
    if (!measure) return nullptr;
    for (const TQVItem* item : measure->Items())
        if (item->ItemType() == itChordFrame &&
            item->Data().U8(FrameRec::VoiceCode) == window.FCursorStaff * 16 &&
            item->Data().U16(FrameRec::Position) == window.FCursorTick)
            return dynamic_cast<const TQVFrame*>(item);
    return nullptr;
}

} // namespace

const TQVChordRecord* TQVWindow::GetFrameDataAtCursor() {
    const TQVFrame* frame = FrameAtCursor(*this);
    return frame && frame->ChordData() ? &*frame->ChordData() : nullptr;
}

bool TQVWindow::GetFrameAtCursor(TQVGuitarFrame& copy) {
    const TQVFrame* frame = FrameAtCursor(*this);
    if (!frame) return false;
    copy.StringCount = frame->StringCount();
    copy.FretCount = frame->Data().U8(FrameRec::FretCount);
    copy.FretRows = frame->FretRowCount();
    copy.FirstFret = frame->Data().U8(FrameRec::FirstFret);
    copy.FretFlags.clear();
    for (int row = 0; row < copy.FretRows; ++row)
        copy.FretFlags.push_back(frame->GetFretFlag(row));
    copy.Strings.clear();
    for (int s = 0; s < copy.StringCount; ++s) {
        const TQVFrame::TStringEntry entry = frame->GetStringEntry(s);
        copy.Strings.push_back({entry[0], entry[1], entry[2]});
    }
    return true;
}

} // namespace qv
