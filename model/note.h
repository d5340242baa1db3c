// A note head (item types 20 and 43): pitch, durations, the display values of
// the score, part and tablature views, tablature position, velocity and play
// adjustments, a free text and the items attached to it.
#pragma once

#include "model/pluginwrappers.h"
#include "model/attached.h"
#include "model/item.h"
#include "model/liga.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace qv {

class TQVMark;

// Offsets in the 44-byte note record.
namespace NoteRec {
constexpr size_t Size = 44;
constexpr size_t Pitch = 0;          // pitch byte of the concert pitch: step bits 0-3, octave bits 4-7
constexpr size_t Position = 2;       // u16 ticks from the measure's start
constexpr size_t Duration = 4;       // u16 notated value without dots
constexpr size_t Length = 6;         // u16 after dots and tuplets
constexpr size_t PlayShift = 8;      // i16
constexpr size_t PlayLength = 10;    // u16
constexpr size_t Velocity = 12;      // computed velocity
constexpr size_t VoiceCode = 13;     // staff x 16 + voice
constexpr size_t HeadStyle = 14;     // 0 normal, 1 small, 2 blank, 3 harmonic, 4 rhythmic, 5+ drum style
constexpr size_t StemLength = 15;    // score views
constexpr size_t ViewFlags = 16;     // score views
constexpr size_t BeamFlags = 17;
constexpr size_t HeadColor = 20;     // i32
constexpr size_t TabString = 24;
constexpr size_t TabFret = 25;       // fret + 1, 0 not set
constexpr size_t SymbolSet = 26;
constexpr size_t SizePercent = 27;
constexpr size_t StemColor = 28;     // i32
constexpr size_t StemFlags = 33;
constexpr size_t PartViewFlags = 34;
constexpr size_t PartStemLength = 35;
constexpr size_t WrittenPitch = 36;
constexpr size_t WrittenKey = 37;
constexpr size_t OwnVelocity = 38;
constexpr size_t PlayKeyOverride = 39; // MIDI key + 1, 0 none
constexpr size_t TabStemLength = 40;
constexpr size_t KeyInForce = 41;
} // namespace NoteRec

// Bits of the view flag bytes of a note.
namespace NoteFlag {
constexpr int Chord = 0;       // chord member
constexpr int OtherSide = 1;   // head on the other side of the stem
constexpr int StemDown = 2;
constexpr int Shifted = 3;
constexpr int BeamFromPrevious = 4;
constexpr int Crossed = 5;
constexpr int StemHidden = 6;
constexpr int Hidden = 7;
} // namespace NoteFlag

// Alterations and accidental kinds (the value byte of an accidental mark).
namespace AccidentalKind {
constexpr uint8_t Flat = 0;
constexpr uint8_t DoubleFlat = 1;
constexpr uint8_t Sharp = 2;
constexpr uint8_t DoubleSharp = 3;
constexpr uint8_t Natural = 4;
} // namespace AccidentalKind
// The accidental kind that writes an alteration of -2..2 (natural otherwise).
uint8_t AccidentalKindOf(int alteration);
// Spells a MIDI key (0..127) in a key (key value 0..7 sharps, 10 + n flats;
// minor shift 9 for a minor key, else 0): its step 0..6 and octave.
void SpellMidiKey(int key, int keyValue, int minorShift, int& step, int& octave);

class TQVNote : public TQVItem, public TQVAttachedItems, public TQVStemSource {
public:
    explicit TQVNote(TQVObject* owner);
    ~TQVNote() override;

    const char* ClassName() const override { return "TQVNote"; }

    void Assign(const TQVObject& source) override;
    // The record bytes only.
    void CopyRecord(const TQVNote& source);

    // Pitch bytes and accidental bytes, written (transposed) or concert.
    uint8_t GetPitchByte(bool transposed) const;
    uint8_t GetAccidental(bool transposed) const { return transposed ? FWrittenAccidental : FConcertAccidental; }
    void SetAccidental(bool transposed, uint8_t value) { (transposed ? FWrittenAccidental : FConcertAccidental) = value; }

    // Stem direction by view style (see the stem flags).
    bool IsStemUp(TQVViewStyle style) const override;
    bool IsStemUpFor(TQVViewStyle style, bool transposed) const;
    void SetStemUp(TQVViewStyle style) { SetStemDirection(style, false); }
    void SetStemDown(TQVViewStyle style) { SetStemDirection(style, true); }
    uint8_t GetStemLength(TQVViewStyle style) const;
    // Clamped to 6..255; an unbeamed 1/128 or 1/64 gets room for its flags.
    void SetStemLength(TQVViewStyle style, int length);
    uint8_t GetViewFlags(TQVViewStyle style) const;
    void SetViewFlags(TQVViewStyle style, uint8_t value);

    uint8_t GetVelocity() const;
    void SetVelocity(uint8_t value) { FData.SetU8(NoteRec::OwnVelocity, value); }
    int GetPlayKey() const;
    // Spells a MIDI key in the key in force and keeps the accidental marks
    // in step.
    void SetMidiKey(int key);
    // SetMidiKey for a reader that fills a measure in order of time and
    // keeps for itself what SetMidiKey looks up in the measure: the key
    // signature in force at the note (nil: none) and the alteration in force
    // at an octave and step (InForce(octave, step), as
    // TQVPart::GetAccidentalAt gives it for the note). The note has no
    // accidental yet, and no note of its voice starts after it in the
    // measure, so that no other note's accidental changes.
    void SetMidiKeyInOrder(int key, const TQVItem* keyMark, const std::function<int(int, int)>& inForce);
    // Brings the next note of the measure of the pitch of each of the note's
    // accidentals in step with it (the last step of SetMidiKey); true when
    // one of them changed.
    bool FixNextAccidentals();
    // Secondary beam lines joined to the next note, from the duration.
    void SetSecondaryBeams(bool joined);

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Record fields.
    uint16_t Position() const { return FData.U16(NoteRec::Position); }
    void SetPosition(uint16_t tick) { FData.SetU16(NoteRec::Position, tick); }
    uint16_t Duration() const { return FData.U16(NoteRec::Duration); }
    uint16_t Length() const { return FData.U16(NoteRec::Length); }
    uint8_t VoiceCode() const { return FData.U8(NoteRec::VoiceCode); }
    // The flags or beams beyond the first that the note's value has: 1 for a
    // 1/16, up to 4 for a 1/128; 0 for longer values.
    int ExtraFlags() const;

    std::string Text;
    // Run-time values the beaming, the accidental bookkeeping and the layout
    // recompute: the beam group (0 none), the accidental bytes (bit 7
    // natural, bit 6 flat direction, bits 0-5 count) and the play key.
    int FBeamGroup = 0;
    uint8_t FConcertAccidental = 0;
    uint8_t FWrittenAccidental = 0;
    uint8_t PlayKey = 0;
    // The semitones by which pagination moved PlayKey for the octave lines
    // over the note; the column layout sets it to 0 with every new PlayKey,
    // so a further pagination replaces the shift instead of adding to it.
    int8_t OctaveShift = 0;
    // What the layout computes for playing and drawing the note; not stored:
    // the head's staff line in half spaces (1 the staff's top line), the
    // alteration (bit 0 raised, bit 1 lowered), channel, program and device
    // word (device in the low byte, instrument above), play flags (bit 3 the
    // note starts no tie, bit 7 a tie ends here, also one the play order
    // carries across a jump) and the tie that ends here.
    int16_t FLine = 0;
    uint8_t FAlteration = 0;
    uint8_t PlayChannel = 0;
    uint8_t PlayProgram = 0;
    uint16_t PlayDevice = 0;
    uint8_t FPlayFlags = 0;
    TQVCalcItem* FTiedIn = nullptr;
    // The tie link byte playback joins tied notes by: a note tied from the
    // column played before it takes its tie's start note's (the play order).
    uint8_t FTieLink = 0;
    // Set by the play thread while the note sounds.
    std::atomic<bool> FSounding{false};
    // What the notes palette asked for: bit 0 make a grace note, bits 1-3
    // the palette's choices.
    uint8_t FGraceRequest = 0;

    // --- notesghost: the notes palette's fixed staff position ---
    // A drum note of the palette sits on this staff position (half spaces,
    // 45 the top line) whatever the mouse line; 0 none. Not stored.
    uint8_t FFixedLine = 0;
    // --- end of notesghost ---

private:
    void SetStemDirection(TQVViewStyle style, bool down);
    bool TransposedStemMode(bool forWriting) const;
    TQVMark* AttachAccidental(uint8_t kind);
    // The pitch of a MIDI key spelled in a key (SpellMidiKey), with the one
    // concert accidental its alteration needs beside the alteration in force.
    void SpellWithAccidental(int key, int keyValue, int minorShift, const std::function<int(int, int)>& inForce);

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVNote& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVNote FPluginWrapper{this};
};

} // namespace qv
