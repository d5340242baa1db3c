// Small score files of the two older layouts, built from their tables: one
// part with notes, rests, a clef, a key and a time signature, a lyric, a
// chord symbol, a tuplet, column marks and a page text.
#pragma once

#include "legacywriter.h"

#include <map>
#include <string>

namespace qvtest {

struct TLegacyFile {
    std::vector<uint8_t> Bytes;
    // Offsets of places a test damages or cuts at.
    std::map<std::string, size_t> At;
};

// The settings of the file of the newer layout (marker 245, version 900)
// that the tests vary.
struct TNewLayoutOptions {
    uint16_t Sections = 33;
    int32_t Zoom = 150;
    int32_t Tempo = 96;
    int32_t TempoScale = 80;
    uint16_t PartCount = 1;
    std::vector<uint16_t> StaffGroups;
    int ExtraStaves = 0; // staves of one note each after the first
};

// A note record of the newer layout (values in the file's unit, a quarter of
// a tick).
inline TRecordBytes NewNote(int step, int octave, int position, int duration) {
    return TRecordBytes(21, static_cast<uint8_t>(21 + step))
        .U8(1, static_cast<uint8_t>(octave))
        .I16(2, duration)
        .I16(12, duration)
        .I16(14, position)
        .U8(8, 80);
}

inline TLegacyFile NewLayoutFile(const TNewLayoutOptions& o = {}) {
    TLegacyFile file;
    TLegacyWriter w;
    const uint16_t c = o.Sections;
    w.U8(245).Str("Brasvel data file").U16(900).U16(c);
    auto section = [&](int n) { return c >= n; };
    for (int i = 1; i <= 4; ++i)
        if (section(i)) w.I32(i);
    if (section(5)) w.U16(0);
    if (section(6)) w.I32(o.Tempo);
    if (section(7)) w.U16(0); // millimetres
    if (section(8)) w.I32(o.Zoom);
    if (section(9)) w.U16(0x0304);
    if (section(10)) {
        w.U16(11).Ext(210).Ext(297).Ext(10).Ext(15).Ext(10).Ext(12);
        w.U16(0).U16(9).U16(0).U16(0).Ext(12); // portrait, A4, rulers hidden, millimetres, interval
    }
    if (section(11)) w.U8(0);
    if (section(12)) w.U16(0);
    if (section(13)) w.U16(0);
    if (section(14)) w.U8(1);
    if (section(15)) w.U8(1);
    if (section(16)) w.Str("J. Composer");
    if (section(17)) w.List({"first line", "second line"});
    if (section(18)) w.U8(1);
    if (section(19)) w.U8(1);
    if (section(20)) w.I32(120);
    if (section(21)) w.U8(0);
    if (section(22)) w.U8(3);
    if (section(23)) w.I32(4);
    if (section(24)) w.U8(0);
    if (section(25)) {
        w.U16(1).Rec(TRecordBytes(12).I32(0, 7).I32(4, -3).I32(8, 2)).Str("Snare");
        w.U16(2).Rec({1, 2}).Rec({'='}).Str("x").List({"a", "\x8B"});
    }
    if (section(26)) w.U8(1);
    if (section(27)) w.U8(1);
    if (section(28)) w.I32(0);
    if (section(29)) w.U16(1).Rec({38, 0, 60, 0, 1}).Str("Snare drum");
    if (section(30)) w.U8(0);
    if (section(31)) w.Str("Rights");
    if (section(32)) w.I32(o.TempoScale);
    if (section(33)) w.I32(0);

    w.U16(o.PartCount);
    for (uint16_t p = 0; p < o.PartCount; ++p) {
        const int64_t part = w.Begin(251, 12);
        w.I32(40).Str(p == 0 ? "Flute" : "Oboe").I32(2).U8(0).I32(0);
        w.U16(1).Rec(TRecordBytes(16).I32(0, 10).I32(4, 20).U8(12, 1).U8(14, 1)).U16(1).I32(30);
        w.U16(0).U8(0);
        w.U16(static_cast<uint16_t>(o.StaffGroups.size()));
        for (uint16_t g : o.StaffGroups) w.U16(g);
        w.U8(0).I32(100).I32(64);

        w.U16(static_cast<uint16_t>(1 + o.ExtraStaves));
        const int64_t staff = w.Begin(252, 9);
        w.U16(5).U8(0).I32(41).Str("ignored").I32(3).U8(0).U8(0).I32(90).I32(70);
        w.U16(2);

        // Measure 0: bass clef, two sharps, 3/4; three quarters C, D, E with
        // an accidental, an effect and a slur from C to E; a lyric, a chord
        // symbol, a text group and a hairpin.
        file.At["measure0"] = static_cast<size_t>(w.S.Position());
        int64_t measure = w.Begin(253, 5);
        w.Rec({2, 0, 0}).Rec({32}).Rec({0x04, 0x03}).U8(0).I32(0);
        file.At["notes0"] = static_cast<size_t>(w.S.Position());
        w.U16(3);
        w.Rec(NewNote(0, 5, 0, 32).U8(7, 0x80).U8(11, 0x82).I16(9, 30));
        w.U16(1).Rec({103});
        w.U16(1).Rec(TRecordBytes(9).U8(1, 3).U8(2, 5).I16(3, 8).I16(5, 16).U8(8, 143));
        w.Rec(NewNote(1, 5, 32, 32)).U16(0).U16(0);
        w.Rec(NewNote(2, 5, 64, 32)).U16(1).Rec({151, 0, 0}).U16(0).U16(0).U16(0).U16(0);
        w.U16(0); // rests
        w.U16(4);
        w.Rec(TRecordBytes(15, 240).I16(1, 0).U8(3, 12).U8(5, 0).U8(6, 3).U8(7, 2)).Str("Ah").List({"second verse"});
        w.Rec(TRecordBytes(18, 51)).U16(1).Rec({1, 2}).Str("C").Rec({1, 1, 0x10, 0x20}).Str("C maj");
        w.Rec({200}).U16(2).Rec({'=', 1}).Str("ff").List({"x"}).Rec({7, 7});
        w.Rec(TRecordBytes(18, 221).I16(4, 32));
        w.End(measure);

        // Measure 1: E tied from measure 0, a triplet of F, G, A over a
        // quarter, and a rest with two attached records, the first longer
        // than the five bytes a rest keeps.
        file.At["measure1"] = static_cast<size_t>(w.S.Position());
        measure = w.Begin(253, 5);
        w.Rec({0}).Rec({0}).Rec({0, 0}).U8(0).I32(2);
        w.U16(4);
        w.Rec(NewNote(2, 5, 0, 32)).U16(1).Rec({152, 0, 0}).U16(0).U16(0).U16(2).U16(0);
        for (int i = 0; i < 3; ++i) w.Rec(NewNote(3 + i, 5, 32 + 8 * i, 16)).U16(0).U16(0);
        w.U16(1).Rec(TRecordBytes(13).I16(1, 64).I16(3, 32).I16(7, 32)).U16(2);
        w.Rec({101, 9, 9, 9, 9, 9, 9, 9, 9}).Rec({102});
        w.U16(1).Rec(TRecordBytes(18, 140).U8(1, 3).I16(2, 32).I16(4, 32)).U16(3).U8(16).U8(16).U8(16);
        w.End(measure);
        w.End(staff);

        for (int k = 0; k < o.ExtraStaves; ++k) {
            const int64_t extra = w.Begin(252, 1);
            w.U16(5).U16(1);
            const int64_t only = w.Begin(253, 1);
            w.Rec({1}).U16(1).Rec(NewNote(k, 4, 0, 32)).U16(0).U16(0).U16(0).U16(0);
            w.End(only);
            w.End(extra);
        }

        // Column marks: a tempo in column 0, a repeat end in column 1.
        w.U16(2);
        w.U16(1).WordRec(TRecordBytes(8, 'c').I16(1, 0).U8(3, 32).I16(4, 96).U8(6, 10).U8(7, 0xFE));
        w.U16(1).WordRec({'V'});
        // A page text.
        w.U16(1).WordRec(TRecordBytes(18, 61).I16(1, 100).I16(3, 50).I32(5, 0xFF).U8(10, 14).U8(11, 1));
        w.Str("Arial").List({"Sonata", "for flute"});
        w.End(part);
    }
    file.Bytes = w.Data();
    return file;
}

// The file of the older layout (marker 250, read as version 768): byte
// positions, doubled values, no rests and no effects. One part "Piano" in
// common time: C and G quarters, a lyric, a chord symbol, an empty tuplet,
// two column marks and a page line.
inline TLegacyFile OldLayoutFile() {
    TLegacyFile file;
    TLegacyWriter w;
    w.U8(250).U16(9);
    w.I32(0).I32(0).I32(0).I32(0).U16(0).I32(72).U16(0).I32(100).U16(0x0101);
    w.U16(1);
    const int64_t part = w.Begin(251, 4);
    w.I32(0).Str("Piano").I32(1).U8(0);
    w.U16(1);
    const int64_t staff = w.Begin(252, 1);
    w.U16(5).U16(1);
    file.At["measure0"] = static_cast<size_t>(w.S.Position());
    const int64_t measure = w.Begin(253, 3);
    w.Rec({1, 0, 0}).Rec({41}).Rec({0, 0});
    w.U16(2);
    auto note = [](int step, int position) {
        return TRecordBytes(18, static_cast<uint8_t>(21 + step)).U8(1, 5).U8(2, 16).U8(10, 16).U8(11, static_cast<uint8_t>(position));
    };
    w.Rec(note(0, 0).U8(5, 0x80)).U16(1).Rec({105});
    w.Rec(note(4, 16)).U16(0);
    w.U16(3);
    w.Rec(TRecordBytes(14, 240).U8(1, 0).U8(2, 10).U8(4, 0).U8(5, 3)).Str("La").List({});
    w.Rec(TRecordBytes(14, 51).U8(3, 16)).Str("G7");
    w.Rec(TRecordBytes(14, 140).U8(1, 3).U8(2, 16).U8(3, 32)).U16(3).U8(8).U8(8).U8(8);
    w.End(measure);
    w.End(staff);
    w.U16(1).U16(2).WordRec({'P', 9, 0}).WordRec({'G', 1, 255});
    w.U16(1).WordRec(TRecordBytes(16, 63).I16(1, 1000).I16(3, 1000).I16(5, 1010).I16(7, 1000).I32(9, 0xFF00).U8(14, 2));
    w.End(part);
    file.Bytes = w.Data();
    return file;
}

} // namespace qvtest
