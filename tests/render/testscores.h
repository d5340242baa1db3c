// Three small scores laid out by hand on one page each: a piano piece on two
// staves, a four-part chorale with lyrics, a guitar part with tablature.
#pragma once

#include "tests/render/markbuilder.h"
#include "tests/render/pagebuilder.h"

namespace qvtest {

// Staff positions (half spaces below the top line) on a treble staff ...
namespace Treble {
// Each step down the scale adds one, so the even numbers from 0 to 8 are the five lines and the
// odd ones between them the spaces. Negative values lie above the staff: A5 = -2 sits on the first
// ledger line above, C4 = 10 on the first below.
constexpr int C4 = 10, D4 = 9, E4 = 8, F4 = 7, G4 = 6, A4 = 5, B4 = 4, C5 = 3, D5 = 2, E5 = 1, F5 = 0, G5 = -1,
              A5 = -2, B5 = -3, C6 = -4;
}
// ... and on a bass staff.
namespace Bass {
// C4 is in both namespaces with different values, 10 on the treble and -2 on the bass staff, so
// bass notes are qualified wherever Treble is in use.
constexpr int C2 = 12, E2 = 10, F2 = 9, G2 = 8, A2 = 7, B2 = 6, C3 = 5, D3 = 4, E3 = 3, F3 = 2, G3 = 1, A3 = 0,
              C4 = -2;
}

// Accidental codes of a note's accidental item.
namespace Acc {
// Flat is 0, so zero cannot mean "no accidental"; callers pass -1 for that.
constexpr int Flat = 0, Sharp = 2, Natural = 4;
}

// The constructor builds the whole page: AddSystem, then AddColumn for each measure, then that
// measure's items, since Note and Rest take a part, a staff and a tick but no measure. Ticks start
// at 0 in each measure, with 128 to a quarter and 512 to a 4/4 measure.
struct PianoPiece : PageBuilder {
    PianoPiece() : PageBuilder({{{5, 0}, {5, 0}}}) {
        using namespace Treble;
        AddSystem(800);
        // Measure 1: clefs, G major, 4/4.
        AddColumn(1800, 512, {true, 1, true});
        // The braces given to AddColumn announce clef, key and time signature in that order, and
        // the items placed here agree with them. Measure 4 passes false last and so places no
        // Time.
        Clef(0, 0, 1);
        Clef(0, 1, 2);
        Key(0, 0, 1);
        Key(0, 1, 1);
        Time(0, 0, 4, 4);
        Time(0, 1, 4, 4);
        BraceItem(*this, 0, 0);
        NameItem(*this, 0, "Piano", 90);
        TempoItem(*this, 0, 2, 100, 20, "Andante");
        Note(0, 0, 0, G4, 128, true);
        TQVNote* a = Note(0, 0, 128, A4, 64, true);
        TQVNote* b = Note(0, 0, 192, B4, 64, true);
        Beam({a, b}, 0, 0);
        SlurItem(*this, a, 0, 0, 128, *column, 192, 180, 152, 48);
        Note(0, 0, 256, A5, 128, false);
        Note(0, 0, 384, C6, 128, false);
        Note(0, 1, 0, Bass::G2, 256, true);
        Rest(0, 1, 256, 256);
        BarLines();
        // Measure 2: sixteenths under one beam, a flat, a flagged eighth.
        AddColumn(2300);
        std::vector<TQVNote*> run;
        run.push_back(Note(0, 0, 0, C5, 32, false));
        run.push_back(Note(0, 0, 32, D5, 32, false));
        run.push_back(Note(0, 0, 64, E5, 32, false));
        run.push_back(Note(0, 0, 96, F5, 32, false, Acc::Sharp));
        Beam(run, 0, 0);
        TQVNote* e = Note(0, 0, 128, G4, 64, true);
        TQVNote* s1 = Note(0, 0, 192, A4, 32, true);
        TQVNote* s2 = Note(0, 0, 224, B4, 32, true, Acc::Flat);
        Beam({e, s1, s2}, 0, 0);
        // The mark runs from the start tick of the first beamed note to that of the last. The
        // notes keep plain values, 64 + 32 + 32 = 128, so they fill exactly one beat.
        TupletItem(*this, 0, 0, 128, 224, -90, -146, 3);
        Note(0, 0, 256, B4, 128, true, Acc::Natural);
        TQVNote* d = Note(0, 0, 384, D4, 64, true);
        // The dot is a separate item created on d and placed at d's tick; the rest after it still
        // begins at 384 + 64 = 448.
        NewItem(CreateItem(itDots, d), 0, 0, 0, AnchorX::AtTick | AnchorY::SystemTop, {96, 224, 128, 280}, 384);
        Rest(0, 0, 448, 64);
        Note(0, 1, 0, Bass::E2, 512, true);
        BarLines();
        // Measure 3: a whole note tied over the system break above, quarters
        // below.
        AddColumn(1300);
        TQVNote* tied = Note(0, 0, 0, C5, 512, true);
        // First half of the tie: it ends at tick 512, the end of the measure, because the next
        // note is on another system. Both halves pass 0x10, which the slur in measure 1 does not.
        SlurItem(*this, tied, 0, 0, 0, *column, 512, 36, 36, -40, 0x10);
        Note(0, 1, 0, Bass::C3, 128, true);
        Note(0, 1, 128, Bass::G3, 128, false);
        Note(0, 1, 256, Bass::C4, 128, false);
        Rest(0, 1, 384, 128);
        BarLines();

        AddSystem(800 + 30 * Space);
        // Measure 4: clefs and key again; flags of 16th and 32nd notes.
        AddColumn(1800, 512, {true, 1, false});
        Clef(0, 0, 1);
        Clef(0, 1, 2);
        Key(0, 0, 1);
        Key(0, 1, 1);
        BraceItem(*this, 0, 0);
        MeasureNumberItem(*this, 4);
        // Second half of the same tie, leading to the C5 at tick 0. The last argument is the end
        // of the clef and key measured from tick 0, so the arc starts behind the signatures. It
        // reads the new column and must therefore follow AddColumn.
        SlurItem(*this, tied, 0, 0, 0, *column, 0, 36, 36, -40, 0x10, column->StartGap + column->ClefWidth + column->KeyWidth - column->TickX[0]);
        Note(0, 0, 0, C5, 32, false);
        Note(0, 0, 96, E4, 16, true);
        Note(0, 0, 192, C4, 128, true);
        Note(0, 0, 320, G5, 256, false);
        Note(0, 1, 0, Bass::C2, 512, true);
        BarLines();
        AddColumn(1400);
        Note(0, 0, 0, G4, 512, true);
        Rest(0, 1, 0, 512);
        BarLines();
    }
};

struct Chorale : PageBuilder {
    Chorale() : PageBuilder({{{5, 0}}, {{5, 0}}, {{5, 0}}, {{5, 0}}}) {
        AddSystem(800, 8 * Space);
        // E flat major, common time.
        AddColumn(2000, 512, {true, 13, true});
        // Clef 5 is the tenor's, as it is the guitar's below; the tenor's notes are given in
        // Treble positions, the bass part's in Bass positions.
        const int clefs[4] = {1, 1, 5, 2};
        const char* names[4] = {"Soprano", "Alto", "Tenor", "Bass"};
        for (int p = 0; p < 4; ++p) {
            Clef(p, 0, clefs[p]);
            Key(p, 0, 13);
            Time(p, 0, 4, 4, 1);
            NameItem(*this, p, names[p]);
        }
        const int soprano[4] = {Treble::G4, Treble::F4, Treble::E4, Treble::F4};
        const int alto[4] = {Treble::E4, Treble::D4, Treble::C4, Treble::D4};
        const int tenor[4] = {Treble::B4, Treble::B4, Treble::A4, Treble::B4};
        const int bass[4] = {Bass::E3, Bass::B2, Bass::C3, Bass::B2};
        // The first verse: "Glo-ri-a in", the last syllable held.
        const char* words[4] = {"Glo", "ri", "a", "in"};
        TQVNote* firstTenor = nullptr;
        for (int i = 0; i < 4; ++i) {
            const uint16_t tick = static_cast<uint16_t>(i * 128);
            TQVNote* s = Note(0, 0, tick, soprano[i], 128, true);
            TQVCalcItem& syllable = Lyric(s, 0, 0, words[i]);
            auto* lyric = static_cast<TQVLyric*>(syllable.Item);
            if (i == 0) lyric->Data().SetU8(LyricRec::PartViewFlags, 0x10);
            // "Glo" and "ri" are the syllables after which the word goes on; "a" keeps the flags
            // it was created with.
            if (i < 2) lyric->Data().SetU8(LyricRec::ViewFlags, 0x11);
            if (i == 3) {
                lyric->Data().SetU8(LyricRec::ViewFlags, 0);
                // The extender lasts the final quarter, 384 + 128 = 512, and the rectangle of its
                // line is set by hand.
                lyric->Data().SetU16(LyricRec::Extender, 128);
                syllable.Rect2 = {-24, 3 * Space, 360, 5 * Space};
            }
            Note(1, 0, tick, alto[i], 128, false);
            TQVNote* t = Note(2, 0, tick, tenor[i], 128, true, i == 2 ? Acc::Natural : -1);
            // The tenor's two B flats tied.
            if (i == 0) firstTenor = t;
            // The tie needs both notes, so it is made at the second one, from tick 0 to 128, with
            // the first note kept from the previous pass.
            if (i == 1) SlurItem(*this, firstTenor, 2, 0, 0, *column, 128, 152, 152, 32, 0x10);
            Note(3, 0, tick, bass[i], 128, false);
        }
        BarLines();
        AddColumn(1800);
        RehearsalItem(*this, 1, 1);
        Note(0, 0, 0, Treble::G4, 256, true);
        Note(0, 0, 256, Treble::A4, 256, true);
        Note(1, 0, 0, Treble::E4, 512, false);
        Note(2, 0, 0, Treble::B4, 256, true);
        Note(2, 0, 256, Treble::C5, 256, true);
        Note(3, 0, 0, Bass::E3, 256, false);
        Rest(3, 0, 256, 256);
        BarLines();
    }
};

struct GuitarPart : PageBuilder {
    GuitarPart() : PageBuilder({{{5, 0}, {6, 1}}}) {
        AddSystem(800, 8 * Space);
        AddColumn(2200, 512, {true, 2, true});
        Clef(0, 0, 5);
        Clef(0, 1, 13);
        Key(0, 0, 2);
        Time(0, 0, 4, 4);
        Time(0, 1, 4, 4);
        // D over its frame.
        ChordItem(*this, 0, {1, 0, 0x01}, -92 * 8);
        // One pair for each string, lowest first, finger before fret: D reads x x 0 2 3 2, and {1,
        // 2} is the first finger on the second fret. 255 marks a string that is not played.
        FrameItem(*this, 0, {{255, 0}, {255, 0}, {0, 0}, {1, 2}, {3, 3}, {2, 2}}, 0, {}, -60 * 8);
        // A melody with its frets: (treble-8 position, string, fret).
        struct TNote { int Position, String, Fret; uint16_t Tick, Duration; };
        const TNote notes[] = {{Treble::D4, 4, 0, 0, 128}, {Treble::F4, 4, 4, 128, 64}, {Treble::A4, 3, 2, 192, 64},
                               {Treble::D5, 2, 3, 256, 256}};
        std::vector<TQVNote*> beamed, tabBeamed;
        for (const TNote& n : notes) {
            TQVNote* note = Note(0, 0, n.Tick, n.Position, n.Duration, true, n.Position == Treble::F4 ? Acc::Sharp : -1);
            // Strings count from 1 at the top line, and lines are two half spaces apart: string 4
            // gives position 6, the fourth line.
            TQVNote* tab = Note(0, 1, n.Tick, 2 * (n.String - 1), n.Duration, false);
            // The fret is stored one higher, so an open string is written as 1 and fret 4 as 5.
            tab->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(n.Fret + 1));
            if (n.Duration == 64) {
                beamed.push_back(note);
                tabBeamed.push_back(tab);
            }
        }
        Beam(beamed, 0, 0);
        Beam(tabBeamed, 0, 1);
        BarLines();
        AddColumn(1600);
        TripletFeelItem(*this, 0, 2, 64);
        Rest(0, 0, 0, 512);
        Rest(0, 1, 0, 512);
        BarLines();
        // The bar again, under C sharp minor barred at the fourth fret.
        AddColumn(800);
        ChordItem(*this, 0, {2, 0, 0x10, 0x20}, -92 * 8);
        // Frets count from the 3 given after the pairs: 1, 3, 3, 2, 1 become 4, 6, 6, 5, 4.
        FrameItem(*this, 0, {{255, 0}, {1, 1}, {3, 3}, {4, 3}, {2, 2}, {1, 1}}, 3, {1, 0, 0, 0, 0}, -60 * 8);
        RepeatBarItem(*this, 0, 0);
        RepeatBarItem(*this, 0, 1);
        BarLines();
        // Four measures' rest, no chord.
        AddColumn(800);
        ChordItem(*this, 0, {0, 0}, -92 * 8);
        MeasureRestItem(*this, 0, 0, 4);
        MeasureRestItem(*this, 0, 1, 4);
        BarLines();
    }
};

} // namespace qvtest

namespace qvtest {

// A score of the size the layout's benchmark generates, laid out by hand:
// 4 parts of 742 measures (about 14,000 notes: quarters, halves, beamed
// eighths and sixteenths, accidentals, ledger lines, a rest now and then,
// lyrics in the first part), 4 measures a system, 3 systems a page.
struct GeneratedScore : PageBuilder {
    explicit GeneratedScore(int measures = 742) : PageBuilder({{{5, 0}}, {{5, 0}}, {{5, 0}}, {{5, 0}}}) {
        const int clefs[4] = {1, 1, 5, 2};
        unsigned seed = 7;
        // A linear congruential generator with a fixed seed, so every run builds the same score.
        // Unsigned overflow wraps as intended, and the upper bits are used because the low ones
        // repeat quickly. The result is 0 to range - 1; range must not be 0. An added or moved
        // call changes all notes after it.
        auto next = [&](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
        };
        int32_t y = 800;
        int systemsOnPage = 0;
        for (int m = 0; m < measures; m += 4) {
            if (systemsOnPage == 3) {
                NewPage();
                y = 800;
                systemsOnPage = 0;
            }
            AddSystem(y, 6 * Space);
            // The next top follows from the system just added, so this has to come after
            // AddSystem.
            y = system->Bottom + 8 * Space;
            ++systemsOnPage;
            // The second condition cuts the last system short: 742 = 185 * 4 + 2 leaves it two
            // measures.
            for (int c = 0; c < 4 && m + c < measures; ++c) {
                const bool first = c == 0;
                AddColumn(first ? 2200 : 1500, 512, {first, first ? 2 : 0, m == 0});
                for (int p = 0; p < 4; ++p) {
                    if (first) {
                        Clef(p, 0, clefs[p]);
                        Key(p, 0, 2);
                    }
                    if (m == 0) Time(p, 0, 4, 4);
                    // Beamed notes keep their stems up.
                    auto note = [&](uint16_t tick, uint16_t duration) {
                        // Positions run from -3 to 11, which reaches ledger lines on both sides of
                        // the staff. Position and accidental are drawn in separate statements to
                        // fix the order of the random numbers.
                        const int position = next(15) - 3;
                        const int accidental = next(6) == 0 ? Acc::Sharp : -1;
                        // Quarters and longer get a stem up only below the middle line, which is
                        // position 4; on it or above, the stem points down.
                        TQVNote* n = Note(p, 0, tick, position, duration, duration < 128 || position > 4, accidental);
                        if (p == 0) Lyric(n, p, 0, "la");
                        return n;
                    };
                    // Adding the part number gives the four parts four different rhythms in each
                    // measure, and each part moves on by one per measure. Every case fills 512
                    // ticks, as in 4 * 32 + 128 + 256 for the last.
                    switch ((m + c + p) % 4) {
                    case 0:
                        for (int i = 0; i < 4; ++i) note(static_cast<uint16_t>(i * 128), 128);
                        break;
                    case 1:
                        // A braced list is evaluated from left to right, so the two notes draw
                        // their random numbers in tick order; plain function arguments would not
                        // guarantee that.
                        Beam({note(0, 64), note(64, 64)}, p, 0);
                        note(128, 128);
                        note(256, 128);
                        Rest(p, 0, 384, 128);
                        break;
                    case 2:
                        note(0, 256);
                        note(256, 128);
                        Beam({note(384, 64), note(448, 64)}, p, 0);
                        break;
                    default: {
                        std::vector<TQVNote*> run;
                        for (int i = 0; i < 4; ++i) run.push_back(note(static_cast<uint16_t>(i * 32), 32));
                        Beam(run, p, 0);
                        note(128, 128);
                        note(256, 256);
                        break;
                    }
                    }
                }
                BarLines();
            }
        }
    }
};

} // namespace qvtest
