// Helpers of the Guitar Pro reader's tests: a writer of small 3.x and 4.x
// files by the format's layout (header, song information, channels, measure
// headers, tracks and beats with each flag), and reading into a score with a
// view as the load routine does.
#pragma once

#include "musicxmltest.h"

#include "model/scoreview.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gptest {

// WriteBeat turns String into bit 7 - String of the beat's string byte, so it must lie in 1..7.
// Fret counts only when Type is not 2, and Grace uses -1 for none because 0 is a real fret, the
// open string.
struct GPNote {
    int String = 1; // 1 the first (highest) string
    int Fret = 0;
    int Type = 1;   // 2 tied
    int Bend = 0;   // bend type, 0 none
    int Grace = -1; // grace fret, -1 none
};

// Each bool sets a flag bit and makes WriteBeat add the matching block of fixed contents.
// LongChord only picks the chord's form and has no effect unless Chord is set too.
struct GPBeat {
    int Duration = 0; // -2 whole .. 4
    bool Dotted = false;
    bool Rest = false;
    int Tuplet = 0;   // written when not 0
    bool Chord = false, LongChord = false, Text = false, Effects = false, Mix = false;
    std::vector<GPNote> Notes;
    int Bits = -1; // the string byte as given, else from the notes
};

// Flags decides which of the other fields reach the file. A Numerator of 3 with bit 0x01 clear is
// never written, so set the value and its bit together.
struct GPMeasure {
    int Flags = 0;
    int Numerator = 4, Denominator = 4, Repeats = 2;
    std::string Marker = "Verse";
};

struct GPTrack {
    std::string Name = "Guitar";
    // At most seven strings: the track block has seven slots, while the count before them is this
    // vector's real size.
    std::vector<int> Tuning = {64, 59, 55, 50, 45, 40}; // the first string first
    int Channel = 1;
};

// The defaults make a readable minimum: one 4/4 measure and one track without beats. Beats may be
// shorter than Measures or Tracks, and each missing entry is written as a beat count of 0.
struct GPSong {
    bool V4 = true;
    std::string Header; // empty: by the layout
    std::string Title, Subtitle, Artist, Album, Author, Rights, TabAuthor, Instructions;
    std::vector<std::string> Notice;
    int Tempo = 120, Key = 0;
    std::array<int, 64> Programs{};
    std::vector<GPMeasure> Measures = {GPMeasure{}};
    std::vector<GPTrack> Tracks = {GPTrack{}};
    // Beats by measure, then track.
    std::vector<std::vector<std::vector<GPBeat>>> Beats;
    // Counts written instead of the real ones (-1: the real one).
    int MeasureCount = -1, TrackCount = -1, BeatCount = -1;
};

// Output is only ever appended, so use a fresh writer for each song. After Write, BlockEnds holds
// five offsets plus one for each measure, each the position just past its block.
class GPWriter {
public:
    std::vector<uint8_t> Bytes;
    // Offsets where each block ends: header, song information, channels,
    // measure headers, tracks, then each measure of beats.
    std::vector<size_t> BlockEnds;

    void Byte(int value) { Bytes.push_back(static_cast<uint8_t>(value)); }
    // Lowest byte first. The cast to unsigned keeps negative values well defined: -100 gives 9C FF
    // FF FF.
    void Int(int32_t value) {
        for (int i = 0; i < 4; ++i) Byte(static_cast<uint32_t>(value) >> (8 * i) & 0xFF);
    }
    // Takes size + 1 bytes whatever the text, which must not be longer than size. The 24
    // characters of the default header are followed by six 'x', so a reader that ignores the
    // length byte would pick up visible junk.
    void Fixed(const std::string& text, int size) {
        Byte(static_cast<int>(text.size()));
        for (int i = 0; i < size; ++i) Byte(i < static_cast<int>(text.size()) ? text[i] : 'x');
    }
    // The integer counts the length byte as well as the text: "Am" gives 3, then 2, then the two
    // letters, and an empty text gives 1, then 0. The length byte limits the text to 255
    // characters.
    void IntByte(const std::string& text) {
        Int(static_cast<int32_t>(text.size()) + 1);
        Byte(static_cast<int>(text.size()));
        for (char c : text) Byte(c);
    }
    void IntSize(const std::string& text) {
        Int(static_cast<int32_t>(text.size()));
        for (char c : text) Byte(c);
    }

    void Write(const GPSong& song) {
        Fixed(song.Header.empty() ? (song.V4 ? "FICHIER GUITAR PRO v4.06" : "FICHIER GUITAR PRO v3.00") : song.Header,
              30);
        BlockEnds.push_back(Bytes.size());
        for (const std::string* text : {&song.Title, &song.Subtitle, &song.Artist, &song.Album, &song.Author,
                                        &song.Rights, &song.TabAuthor, &song.Instructions})
            IntByte(*text);
        Int(static_cast<int32_t>(song.Notice.size()));
        for (const std::string& line : song.Notice) IntByte(line);
        Byte(0); // triplet feel
        // Only 4.x files have the lyrics: one integer, then five lines, each with a number and a
        // text. Writing them to a 3.x file would shift everything behind them.
        if (song.V4) {
            Int(1);
            for (int i = 0; i < 5; ++i) {
                Int(i + 1);
                IntSize("la la");
            }
        }
        Int(song.Tempo);
        Int(song.Key);
        if (song.V4) Byte(0);
        BlockEnds.push_back(Bytes.size());
        // Always 64 records of 12 bytes, 768 in all, however many tracks the song has.
        for (int i = 0; i < 64; ++i) {
            Int(song.Programs[i]);
            for (int k = 0; k < 6; ++k) Byte(k == 0 ? 100 : 0);
            Byte(0);
            Byte(0);
        }
        BlockEnds.push_back(Bytes.size());
        // An override changes only the number written; the loops below still write the real
        // measures and tracks. This gives files whose counts disagree with their contents.
        Int(song.MeasureCount >= 0 ? song.MeasureCount : static_cast<int>(song.Measures.size()));
        Int(song.TrackCount >= 0 ? song.TrackCount : static_cast<int>(song.Tracks.size()));
        for (const GPMeasure& m : song.Measures) {
            // The flags go out as given, and the optional fields follow in this fixed order. Flags
            // 0x03 with the defaults gives the bytes 3, 4, 4.
            Byte(m.Flags);
            if (m.Flags & 0x01) Byte(m.Numerator);
            if (m.Flags & 0x02) Byte(m.Denominator);
            if (m.Flags & 0x08) Byte(m.Repeats);
            if (m.Flags & 0x10) Byte(1);
            if (m.Flags & 0x20) {
                IntByte(m.Marker);
                Int(0x00FF0000);
            }
            if (m.Flags & 0x40) {
                Byte(1);
                Byte(0);
            }
        }
        BlockEnds.push_back(Bytes.size());
        for (const GPTrack& t : song.Tracks) {
            Byte(0);
            Fixed(t.Name, 40);
            Int(static_cast<int32_t>(t.Tuning.size()));
            // Seven slots are always filled: a six-string track writes the count 6, six tunings
            // and a 0.
            for (int i = 0; i < 7; ++i) Int(i < static_cast<int>(t.Tuning.size()) ? t.Tuning[i] : 0);
            Int(1);
            Int(t.Channel);
            Int(t.Channel + 1);
            Int(24);
            Int(0);
            Int(0);
        }
        BlockEnds.push_back(Bytes.size());
        for (size_t m = 0; m < song.Measures.size(); ++m) {
            for (size_t t = 0; t < song.Tracks.size(); ++t) {
                // Being const, it has the same type as the song's own entry, so the conditional
                // below yields a reference and copies no beats.
                const std::vector<GPBeat> none;
                const std::vector<GPBeat>& beats = m < song.Beats.size() && t < song.Beats[m].size() ? song.Beats[m][t] : none;
                // BeatCount replaces the count in every measure of every track, while the beats
                // that follow stay the real ones.
                Int(song.BeatCount >= 0 ? song.BeatCount : static_cast<int>(beats.size()));
                for (const GPBeat& beat : beats) WriteBeat(song, beat);
            }
            BlockEnds.push_back(Bytes.size());
        }
    }

    void WriteBeat(const GPSong& song, const GPBeat& beat) {
        // The optional blocks below must follow these flags exactly, since nothing else tells a
        // reader which are present. A dotted beat with text has flags 0x05.
        int flags = (beat.Dotted ? 0x01 : 0) | (beat.Chord ? 0x02 : 0) | (beat.Text ? 0x04 : 0) |
                    (beat.Effects ? 0x08 : 0) | (beat.Mix ? 0x10 : 0) | (beat.Tuplet ? 0x20 : 0) |
                    (beat.Rest ? 0x40 : 0);
        Byte(flags);
        if (beat.Rest) Byte(2);
        // Negative durations are stored as a signed byte: -2, a whole note, becomes 0xFE.
        Byte(beat.Duration & 0xFF);
        if (beat.Tuplet) Int(beat.Tuplet);
        if (beat.Chord) {
            if (!beat.LongChord) {
                Byte(0);
                IntByte("Am");
                Int(1);
                for (int i = 0; i < 6; ++i) Int(i);
            } else {
                Byte(1);
                // The long form differs in size by version: up to and including the name it takes
                // 43 bytes in 4.x and 61 in 3.x. The 64 bytes after it are the same in both.
                if (song.V4) {
                    for (int i = 0; i < 16; ++i) Byte(0);
                    Fixed("C", 20);
                    for (int i = 0; i < 5; ++i) Byte(0);
                } else {
                    for (int i = 0; i < 25; ++i) Byte(0);
                    Fixed("C", 34);
                }
                Int(1);
                for (int i = 0; i < 7; ++i) Int(-1);
                for (int i = 0; i < 32; ++i) Byte(0);
            }
        }
        if (beat.Text) IntByte("text");
        if (beat.Effects) {
            if (song.V4) {
                // Two flag bytes in 4.x, one in 3.x. The data does not follow bit order: the
                // tremolo bar of the second byte comes between the slap and the stroke of the
                // first.
                Byte(0x20 | 0x40);
                Byte(0x04 | 0x02);
                Byte(1);                    // slap
                Byte(6);                    // tremolo bar: type and value
                Int(50);
                Int(2);                     // two points
                for (int i = 0; i < 2; ++i) {
                    Int(i * 60);
                    Int(i);
                    Byte(0);
                }
                Byte(1);                    // stroke
                Byte(2);
                Byte(1);                    // pick stroke
            } else {
                Byte(0x20 | 0x40);
                Byte(0);                    // a tremolo bar: one integer
                Int(-100);
                Byte(1);                    // stroke
                Byte(2);
            }
        }
        if (beat.Mix) {
            Byte(25);                       // instrument
            // -1 marks a value that does not change. Only the changed ones, 10, 3 and the tempo
            // 90, get a transition byte below, hence three.
            for (int v : {10, -1, 3, -1, -1, -1}) Byte(v & 0xFF);
            Int(90);
            Byte(1);                        // transitions of volume, chorus and tempo
            Byte(1);
            Byte(1);
            if (song.V4) Byte(0);
        }
        int bits = 0;
        // String 1 sets 0x40 and string 6 sets 0x02. Give each note its own string: two on one
        // string would set one bit but write two notes.
        for (const GPNote& note : beat.Notes) bits |= 1 << (7 - note.String);
        Byte(beat.Bits >= 0 ? beat.Bits : bits);
        // From the first string down.
        std::vector<GPNote> notes = beat.Notes;
        // The notes carry no string number, so their order must match the bits from high to low.
        // Sorting a copy lets a test list them in any order.
        std::sort(notes.begin(), notes.end(), [](const GPNote& a, const GPNote& b) { return a.String < b.String; });
        for (const GPNote& note : notes) WriteNote(song, note);
    }

    void WriteNote(const GPSong& song, const GPNote& note) {
        const bool effects = note.Bend || note.Grace >= 0;
        // 0xB1 for a plain note, which takes 8 bytes, and 0xB9 when effects follow.
        Byte(0x20 | 0x10 | 0x01 | 0x80 | (effects ? 0x08 : 0));
        Byte(note.Type);
        Byte(0); // own duration
        Byte(0);
        Byte(6); // dynamic
        // A tied note is written with fret 0 whatever Fret says, so its pitch has to come from the
        // note it continues.
        Byte(note.Type == 2 ? 0 : note.Fret);
        Byte(1); // fingering
        Byte(2);
        if (!effects) return;
        Byte((note.Bend ? 0x01 : 0) | (note.Grace >= 0 ? 0x10 : 0));
        // All four bits are set whenever a 4.x note has a bend or a grace note, so the five bytes
        // at the end of this method must be written too.
        if (song.V4) Byte(0x04 | 0x08 | 0x10 | 0x20);
        if (note.Bend) {
            Byte(note.Bend);
            Int(100);
            Int(3);
            // Three points, at positions 0, 30 and 60 with values 0, 2 and 4.
            for (int i = 0; i < 3; ++i) {
                Int(i * 30);
                Int(i * 2);
                Byte(0);
            }
        }
        if (note.Grace >= 0) {
            Byte(note.Grace);
            Byte(6);
            Byte(0);
            Byte(1);
        }
        if (song.V4) {
            Byte(1); // tremolo picking
            Byte(2); // slide
            Byte(1); // harmonic
            Byte(3); // trill
            Byte(1);
        }
    }
};

inline std::vector<uint8_t> Bytes(const GPSong& song) {
    GPWriter writer;
    writer.Write(song);
    return writer.Bytes;
}

// A one-measure song of single notes on the first string, one a beat.
inline GPSong FirstStringRun(std::initializer_list<int> frets) {
    // The beats keep the default duration 0, a quarter, so four frets fill the default 4/4
    // measure.
    GPSong song;
    std::vector<GPBeat> beats;
    for (const int fret : frets) {
        GPBeat beat;
        GPNote note;
        note.String = 1;
        note.Fret = fret;
        beat.Notes = {note};
        beats.push_back(beat);
    }
    // The outer braces list the measures, the inner ones the tracks: one of each.
    song.Beats = {{beats}};
    return song;
}

// A score with a view that reads Guitar Pro bytes as the load routine does.
struct Reading {
    // Declared before View so that it is destroyed after it; the view is given only a plain
    // pointer to this score.
    std::unique_ptr<qv::TQVScore> Score = qvtest::NewScore();
    qv::TQVScoreView View;
    std::string Error;

    Reading() { View.SetScore(Score.get()); }

    // The error message, empty when the bytes read to their end.
    std::string Read(const std::vector<uint8_t>& bytes) {
        qv::TQVMemoryStream stream(bytes);
        Score->BeginUpdate();
        // A reader error is kept as text instead of leaving the method, so EndUpdate still closes
        // the batch and a test can look at what was read before the failure.
        try {
            Score->Importer()->ReadGuitarPro(stream);
        } catch (const qv::EQVError& e) {
            Error = e.Message();
        }
        Score->EndUpdate();
        return Error;
    }

    // The score's last piece, so the score must hold at least one.
    qv::TQVPiece* Piece() const { return Score->GetPiece(Score->GetPieceCount() - 1); }
    qv::TQVPart* Part(int index) const { return Piece()->GetPart(index); }
    // Null when the part is missing, so a test can check one pointer.
    qv::TQVMeasure* Measure(int part, int index) const {
        qv::TQVPart* p = Part(part);
        return p ? p->GetMeasure(index) : nullptr;
    }
};

} // namespace gptest
