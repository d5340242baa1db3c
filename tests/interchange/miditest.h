// Helpers of the MIDI reader's and writer's tests: Standard MIDI Files built
// byte by byte, a strict reader of the files the writer makes (with their
// length in seconds, as another reader counts it), and small songs of the
// kinds musicians open: a cello line, a piano with its bass, a drum groove,
// a karaoke song, a ritardando.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

using TBytes = std::vector<uint8_t>;

// --- building files --------------------------------------------------------------

inline void PutVarLen(TBytes& out, uint64_t value) {
    uint8_t buffer[10];
    int n = 0;
    buffer[n++] = value & 0x7F;
    while (value >>= 7) buffer[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(buffer[--n]);
}

inline void Put32(TBytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A track: events with their deltas; the end-of-track event is added.
struct TTrack {
    TBytes Bytes;
    TTrack& Event(uint64_t delta, TBytes message) {
        PutVarLen(Bytes, delta);
        Bytes.insert(Bytes.end(), message.begin(), message.end());
        return *this;
    }
    TTrack& Meta(uint64_t delta, uint8_t type, const std::string& data) {
        TBytes message{0xFF, type};
        PutVarLen(message, data.size());
        message.insert(message.end(), data.begin(), data.end());
        return Event(delta, message);
    }
    TTrack& Note(uint64_t delta, int key, uint64_t length, int channel = 0, int velocity = 100) {
        Event(delta, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
        return Event(length, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0});
    }
    // Notes sounding together.
    TTrack& Chord(uint64_t delta, std::vector<int> keys, uint64_t length, int channel = 0) {
        for (size_t i = 0; i < keys.size(); ++i)
            Event(i == 0 ? delta : 0, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(keys[i]), 90});
        for (size_t i = 0; i < keys.size(); ++i)
            Event(i == 0 ? length : 0, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(keys[i]), 0});
        return *this;
    }
    TTrack& Tempo(uint64_t delta, uint32_t microseconds) {
        return Meta(delta, 0x51,
                    std::string{static_cast<char>(microseconds >> 16), static_cast<char>(microseconds >> 8),
                                static_cast<char>(microseconds)});
    }
    TTrack& Controller(uint64_t delta, int controller, int value, int channel = 0) {
        return Event(delta, {static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(controller),
                             static_cast<uint8_t>(value)});
    }
    TTrack& Program(uint64_t delta, int program, int channel = 0) {
        return Event(delta, {static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(program)});
    }
    TTrack& Raw(TBytes bytes) {
        Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
};

inline TBytes Chunk(const char* type, const TBytes& data) {
    TBytes out(type, type + 4);
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A file of the tracks (division ticks per quarter note), each ended (the
// end-of-track event after endDelta ticks).
inline TBytes Smf(std::vector<TTrack> tracks, int division = 96, int format = 1, bool endTracks = true,
                  uint64_t endDelta = 0) {
    TBytes header;
    header.push_back(0), header.push_back(static_cast<uint8_t>(format));
    header.push_back(0), header.push_back(static_cast<uint8_t>(tracks.size()));
    header.push_back(static_cast<uint8_t>(division >> 8)), header.push_back(static_cast<uint8_t>(division));
    TBytes out = Chunk("MThd", header);
    for (TTrack& track : tracks) {
        if (endTracks) track.Event(endDelta, {0xFF, 0x2F, 0x00});
        const TBytes chunk = Chunk("MTrk", track.Bytes);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// The same file inside a RIFF "RMID" file (little-endian lengths).
inline TBytes Riff(const TBytes& smf) {
    auto le = [](TBytes& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    TBytes out{'R', 'I', 'F', 'F'};
    le(out, static_cast<uint32_t>(smf.size() + 12));
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    le(out, static_cast<uint32_t>(smf.size()));
    out.insert(out.end(), smf.begin(), smf.end());
    return out;
}

// --- reading files strictly -------------------------------------------------------

struct TEvent {
    uint64_t Time = 0;          // absolute, in file ticks
    std::vector<uint8_t> Bytes; // status first; meta events as 0xFF, type, data
    bool IsMeta(uint8_t type) const { return Bytes.size() >= 2 && Bytes[0] == 0xFF && Bytes[1] == type; }
    std::string Text() const { return IsMetaText() ? std::string(Bytes.begin() + 2, Bytes.end()) : ""; }
    bool IsMetaText() const { return Bytes.size() >= 2 && Bytes[0] == 0xFF; }
    bool NoteOn() const { return Bytes.size() == 3 && (Bytes[0] & 0xF0) == 0x90 && Bytes[2] != 0; }
    bool NoteOff() const { return Bytes.size() == 3 && (Bytes[0] & 0xF0) == 0x80; }
    bool IsController(uint8_t controller) const {
        return Bytes.size() == 3 && (Bytes[0] & 0xF0) == 0xB0 && Bytes[1] == controller;
    }
};

struct TFile {
    int Format = -1;
    int Division = 0;
    std::vector<std::vector<TEvent>> Tracks;
    std::vector<uint64_t> TrackEnds;                    // the time of each end-of-track event
    std::vector<std::vector<uint32_t>> MetaLengthBytes; // bytes of each meta event's length field

    std::vector<TEvent> Events(size_t track, const std::function<bool(const TEvent&)>& test) const {
        std::vector<TEvent> found;
        for (const TEvent& e : Tracks.at(track))
            if (test(e)) found.push_back(e);
        return found;
    }

    // How long the file plays: up to its last event (the ends of the tracks
    // included), each stretch at the tempo in force (120 quarter notes a
    // minute until the first tempo event).
    double Seconds() const {
        std::map<uint64_t, uint32_t> tempos;
        for (const auto& track : Tracks)
            for (const TEvent& e : track)
                if (e.IsMeta(0x51) && e.Bytes.size() == 5)
                    tempos[e.Time] = uint32_t{e.Bytes[2]} << 16 | uint32_t{e.Bytes[3]} << 8 | e.Bytes[4];
        uint64_t end = 0;
        for (uint64_t t : TrackEnds) end = std::max(end, t);
        double seconds = 0;
        uint64_t at = 0;
        uint32_t tempo = 500000;
        for (const auto& [time, value] : tempos) {
            if (time >= end) break;
            seconds += static_cast<double>(time - at) * tempo / 1e6 / Division;
            at = time;
            tempo = value;
        }
        return seconds + static_cast<double>(end - at) * tempo / 1e6 / Division;
    }
};

// Reads a whole file strictly: every length exact, each track ends with its
// end-of-track event and nothing after it; a fault throws.
inline TFile ParseSmf(const std::vector<uint8_t>& b) {
    TFile file;
    size_t at = 0;
    auto need = [&](size_t n) {
        if (at + n > b.size()) throw std::runtime_error("cut off at " + std::to_string(at));
    };
    auto u32 = [&] {
        need(4);
        const uint32_t v = uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
        at += 4;
        return v;
    };
    auto u16 = [&] {
        need(2);
        const uint16_t v = static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
        at += 2;
        return v;
    };
    auto tag = [&](const char* name) {
        need(4);
        if (std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4) != name)
            throw std::runtime_error(std::string("no ") + name);
        at += 4;
    };
    tag("MThd");
    if (u32() != 6) throw std::runtime_error("header length");
    file.Format = u16();
    const int tracks = u16();
    file.Division = u16();
    for (int t = 0; t < tracks; ++t) {
        tag("MTrk");
        const size_t end = at + u32();
        if (end > b.size()) throw std::runtime_error("track past the file");
        std::vector<TEvent> events;
        std::vector<uint32_t> lengths;
        uint64_t time = 0;
        bool ended = false;
        auto vlq = [&](uint32_t* bytes = nullptr) {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                need(1);
                const uint8_t c = b[at++];
                v = v << 7 | (c & 0x7F);
                if (!(c & 0x80)) {
                    if (bytes) *bytes = static_cast<uint32_t>(i + 1);
                    return v;
                }
            }
            throw std::runtime_error("quantity over 4 bytes");
        };
        while (at < end) {
            if (ended) throw std::runtime_error("events after the end of a track");
            time += vlq();
            TEvent e;
            e.Time = time;
            need(1);
            const uint8_t status = b[at++];
            if (status == 0xFF) {
                need(1);
                const uint8_t type = b[at++];
                uint32_t lengthBytes = 0;
                const uint32_t length = vlq(&lengthBytes);
                need(length);
                e.Bytes = {0xFF, type};
                e.Bytes.insert(e.Bytes.end(), b.begin() + static_cast<long>(at),
                               b.begin() + static_cast<long>(at + length));
                at += length;
                lengths.push_back(lengthBytes);
                if (type == 0x2F) {
                    ended = true;
                    file.TrackEnds.push_back(time);
                }
            } else if (status == 0xF0) {
                const uint32_t length = vlq();
                need(length);
                e.Bytes = {0xF0};
                e.Bytes.insert(e.Bytes.end(), b.begin() + static_cast<long>(at),
                               b.begin() + static_cast<long>(at + length));
                at += length;
            } else if (status >= 0x80 && status < 0xF0) {
                const size_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                need(size);
                e.Bytes = {status};
                for (size_t i = 0; i < size; ++i) {
                    if (b[at] & 0x80) throw std::runtime_error("data byte with the high bit");
                    e.Bytes.push_back(b[at++]);
                }
            } else {
                throw std::runtime_error("running status or a stray byte");
            }
            if (!ended) events.push_back(e);
        }
        if (at != end || !ended) throw std::runtime_error("track without its end");
        file.Tracks.push_back(std::move(events));
        file.MetaLengthBytes.push_back(std::move(lengths));
    }
    if (at != b.size()) throw std::runtime_error("bytes after the last track");
    return file;
}

// --- songs ------------------------------------------------------------------------

// Files of 96 ticks to the quarter note, the kinds a musician opens.
struct TSong {
    const char* Name;
    TBytes File;
};

inline std::vector<TSong> Songs() {
    constexpr int Q = 96;
    std::vector<TSong> songs;
    {
        // A cello line: the low strings, a phrase up in the tenor range and
        // down again; 3/4, one staff.
        TTrack t;
        t.Meta(0, 3, "Cello").Meta(0, 0x58, std::string("\x03\x02\x18\x08", 4)).Program(0, 42, 1);
        for (int key : {36, 43, 48, 50, 52, 55, 48, 43, 45, 47, 48, 50})
            t.Note(0, key, Q, 1);
        for (int key : {55, 57, 59, 60, 62, 64, 65, 67, 69, 67, 65, 64, 62, 60, 59, 57, 55, 53})
            t.Note(0, key, Q, 1);
        for (int key : {52, 50, 48, 47, 45, 43, 41, 40, 38, 36})
            t.Note(0, key, key == 36 ? 2 * Q : Q, 1);
        songs.push_back({"cello-line", Smf({t})});
    }
    {
        // A piano with its bass: a melody in thirds over an alberti bass.
        TTrack right, left;
        right.Meta(0, 3, "Piano").Program(0, 0);
        left.Program(0, 0);
        const int melody[] = {76, 74, 72, 74, 76, 76, 76, 74, 74, 74, 76, 79, 79};
        for (int key : melody)
            right.Chord(0, {key, key - 4}, Q);
        right.Chord(0, {72, 76, 79}, 3 * Q);
        for (int bar = 0; bar < 4; ++bar)
            for (int key : {36, 43, 40, 43, 36, 43, 40, 43})
                left.Note(0, key + (bar == 2 ? 5 : 0), Q / 2);
        songs.push_back({"piano-and-bass", Smf({right, left})});
    }
    {
        // A drum groove on channel 10: bass drum, snare, closed hi-hat in
        // eighths, a crash at the start.
        TTrack t;
        t.Meta(0, 3, "Drums");
        for (int bar = 0; bar < 4; ++bar)
            for (int eighth = 0; eighth < 8; ++eighth) {
                std::vector<int> keys{42};
                if (eighth % 4 == 0) keys.push_back(36);
                if (eighth % 4 == 2) keys.push_back(38);
                if (bar == 0 && eighth == 0) keys.push_back(49);
                t.Chord(0, keys, Q / 2, 9);
            }
        songs.push_back({"drum-groove", Smf({t})});
    }
    {
        // A karaoke song: header lines, syllables of words, new lines, with
        // the melody in the same track and an accompaniment in another.
        TTrack words, accompaniment;
        words.Meta(0, 1, "@KMIDI KARAOKE FILE").Meta(0, 1, "@TSong of the road").Program(0, 73);
        const std::vector<std::pair<std::string, int>> syllables = {
            {"/Walk-", 67}, {"ing", 69}, {"down", 71}, {"the", 67}, {"road-", 72}, {"way", 71},
            {"/sing-", 69}, {"ing", 67}, {"all", 64}, {"the", 66}, {"day", 67}, {"long", 67}};
        for (const auto& [syllable, key] : syllables)
            words.Meta(0, 1, syllable).Note(0, key, syllable == "long" ? 2 * Q : Q);
        for (int bar = 0; bar < 3; ++bar)
            accompaniment.Chord(0, {55, 59, 62}, 2 * Q, 1).Chord(0, {55, 60, 64}, 2 * Q, 1);
        songs.push_back({"karaoke-song", Smf({words, accompaniment})});
    }
    {
        // A ritardando: a tempo at the start, a run of twelve tempo steps
        // in one beat, then one a beat, over a melody of eighths.
        TTrack conductor, melody;
        conductor.Tempo(0, 500000).Meta(0, 0x58, std::string("\x04\x02\x18\x08", 4));
        conductor.Tempo(4 * Q, 520000);
        for (int i = 1; i < 12; ++i)
            conductor.Tempo(Q / 12, 520000 + 20000 * static_cast<uint32_t>(i));
        for (int i = 0; i < 6; ++i)
            conductor.Tempo(i == 0 ? Q - 11 * (Q / 12) : Q, 760000 + 40000 * static_cast<uint32_t>(i));
        for (int i = 0; i < 24; ++i)
            melody.Note(0, 72 - (i % 8), Q / 2);
        melody.Note(0, 65, 2 * Q);
        songs.push_back({"ritardando", Smf({conductor, melody})});
    }
    {
        // A tune with an upbeat of one quarter, a bass line and a fade of the
        // melody's volume at its end.
        TTrack tune, bass;
        tune.Meta(0, 3, "Flute").Program(0, 73).Controller(0, 7, 100).Note(3 * Q, 67, Q);
        for (int key : {72, 72, 74, 76, 77, 76, 74, 72})
            tune.Note(0, key, Q);
        // The last note fades out.
        tune.Event(0, {0x90, 72, 90});
        for (int v = 90; v >= 0; v -= 10)
            tune.Controller(Q / 2, 7, v);
        tune.Event(Q / 2, {0x80, 72, 0});
        bass.Program(0, 32, 2).Controller(0, 10, 40, 2);
        bass.Note(4 * Q, 36, 2 * Q, 2).Note(0, 43, 2 * Q, 2).Note(0, 41, 2 * Q, 2).Note(0, 43, 2 * Q, 2).Note(0, 36, 4 * Q, 2);
        songs.push_back({"upbeat-and-fade", Smf({tune, bass})});
    }
    {
        // A trombone's tune: from the F below middle C down to the low
        // register and up again, 4/4, with a bass trombone's low notes.
        TTrack t;
        t.Meta(0, 3, "Trombone").Program(0, 57, 3);
        for (int key : {53, 55, 57, 58, 60, 58, 57, 55, 53, 50, 48, 46, 45, 43, 41, 40, 41, 43, 45, 46, 48, 50, 53, 53})
            t.Note(0, key, Q, 3);
        for (int key : {58, 57, 55, 53, 52, 50, 48, 46, 45, 46, 48, 50, 46, 41, 34, 34})
            t.Note(0, key, Q, 3);
        songs.push_back({"trombone-line", Smf({t})});
    }
    {
        // A bass guitar: eighths in the low octave, a fill up to the
        // twelfth fret.
        TTrack t;
        t.Meta(0, 3, "Bass").Program(0, 33, 4);
        for (int bar = 0; bar < 4; ++bar)
            for (int key : {28, 28, 40, 28, 31, 33, 35, 40})
                t.Note(0, key + (bar == 2 ? 5 : 0), Q / 2, 4);
        for (int key : {40, 43, 45, 47, 50, 52, 55, 52})
            t.Note(0, key, Q / 2, 4);
        t.Note(0, 28, 4 * Q, 4);
        songs.push_back({"bass-guitar", Smf({t})});
    }
    return songs;
}

} // namespace qvtest
