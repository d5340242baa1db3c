// Small scores in tests/data/layout/ (NAME.sfd) laid out and compared with a
// recorded reference of their layout (NAME.txt: a line saying what the score
// shows, then the column records and items as text), so that a change in the
// layout shows as a readable difference.
//
// After an intended change of the layout, run the test program with
// QV_UPDATE_LAYOUT_REFERENCES=1 to write the scores and references again,
// and read the difference before committing it.
#include "editing/editing.h"
#include "layoutdump.h"
#include "layoutscore.h"
#include "model/chord.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/note.h"
#include "model/page.h"
#include "model/rest.h"
#include "model/text.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace qv;
using qvtest::LayoutScore;

// Quarter notes on the first staff of a part in every measure up to the
// column's length, a clef and a key signature in its first measure.
void Quarters(TQVPart* part, int perMeasure) {
    for (int m = 0; m < part->GetMeasureCount(); ++m) {
        TQVMeasure* measure = part->GetMeasure(m);
        if (m == 0) {
            CreateItem(itClef, measure);
            CreateItem(itKeySignature, measure);
        }
        // Notes start 128 ticks apart, so four fill a 4/4 measure of 512 ticks and three a 3/4
        // measure of 384. Nothing here checks the count against the time signature, so the caller
        // has to pass a matching one.
        for (int i = 0; i < perMeasure; ++i) {
            TQVItem* note = CreateItem(itNote, measure);
            // The remainder keeps the pitch between 0x50 and 0x56 however many notes are asked
            // for; four notes give 0x50 to 0x53, the same in every measure.
            note->Data().SetU8(NoteRec::Pitch, static_cast<uint8_t>(0x50 + i % 7));
            note->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(i * 128));
            note->Data().SetU16(NoteRec::Duration, 128);
            note->Data().SetU16(NoteRec::Length, 128);
        }
    }
}

// The group list holds one number per staff: the first part's two staves share group 0 and the
// second part's single staff is group 1, so a group boundary falls between the parts.
void StaffGroups(LayoutScore& s) {
    Quarters(s.AddPart(2, {0, 0}), 4);
    Quarters(s.AddPart(1, {1}), 4);
    // The value word holds the beats in its high byte and the beat unit in its low byte: 0x0404 is
    // 4/4, 0x0304 is 3/4.
    s.ColumnMark(0, itTimeSignature, 0, 0x0404);
}

void Repeats(LayoutScore& s) {
    Quarters(s.AddPart(1), 4);
    Quarters(s.AddPart(1), 4);
    s.ColumnMark(0, itTimeSignature, 0, 0x0404);
    s.ColumnMark(1, itRepeatStart, 0);
    // Tick 512 is the end of a 4/4 measure (4 * 128), so this repeat end stands at the column's
    // end, where the group bar line is left out.
    s.ColumnMark(1, itRepeatEnd, 512, 1);
    s.ColumnMark(2, itBarLine, 256);
    s.ColumnMark(2, itPieceStart, 0);
    // Tick 400 is 112 ticks before the measure's end at 512, well outside the last four ticks,
    // which makes this the case of a repeat end inside the measure.
    s.ColumnMark(3, itRepeatEnd, 400);
    s.ColumnMark(3, itSectionEnd, 512)->Data().SetU8(MarkRec::ViewFlags, 0x40);
}

void TimeSignatures(LayoutScore& s) {
    s.piece->Data().SetU16(PieceRec::Pickup, 0x0304);
    Quarters(s.AddPart(2), 3);
    Quarters(s.AddPart(1), 3);
    // One style for each of the four columns, in the order the reference text names them: per
    // staff, per part, over all staves, none. Reordering them means changing that text too.
    const uint8_t styles[] = {0x00, 0x04, 0x08, 0x0C};
    for (int c = 0; c < 4; ++c)
        s.ColumnMark(c, itTimeSignature, 0, 0x0304)->Data().SetU8(MarkRec::ViewFlags, styles[c]);
    // A second time signature in the last column, after two of its three quarters (2 * 128 = 256).
    s.ColumnMark(3, itTimeSignature, 256, 0x0204);
}

void MultiRests(LayoutScore& s) {
    s.AddPart(2);
    s.AddPart(1);
    // No time signature mark is placed in this score, so the 4/4 is written straight into the
    // column records.
    for (int c = 0; c < 4; ++c)
        s.Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    s.ColumnMark(0, itMultiRest, 0, 12);
    // The value word is the number of measures rested, 12 above and 6 here. The count between
    // staves needs a part with two of them, which is why the first part has two.
    TQVMark* bar = s.ColumnMark(2, itMultiRest, 0, 6);
    bar->Data().SetU8(MarkRec::ViewFlags, 0x22);
    bar->Data().SetI16(MarkRec::EndOffsetX, 200);
}

// Makes a note owned by the measure and gives the sounding fields and the written pitch the same
// values, unlike Quarters, which leaves the written pitch alone. The tick counts from the
// measure's start; the note is returned so that accidentals, dots and ligas can be attached to it.
TQVNote* NoteAt(TQVMeasure* measure, uint8_t pitch, uint16_t tick, uint16_t value, uint8_t flags = 0) {
    auto* note = static_cast<TQVNote*>(CreateItem(itNote, measure));
    note->Data().SetU8(NoteRec::Pitch, pitch);
    note->Data().SetU8(NoteRec::WrittenPitch, pitch);
    note->Data().SetU16(NoteRec::Position, tick);
    note->Data().SetU16(NoteRec::Duration, value);
    note->Data().SetU16(NoteRec::Length, value);
    note->Data().SetU8(NoteRec::ViewFlags, flags);
    return note;
}

// The owner may be a measure or a note: Notation puts clefs and keys on measures, accidentals and
// dots on notes. Only the byte value is set; MeasureMark also sets the value word.
TQVMark* MarkAt(TQVObject* owner, uint8_t type, uint16_t tick, uint8_t value) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, owner));
    mark->SetPosition(tick);
    mark->SetValue(value);
    return mark;
}

void Notation(LayoutScore& s) {
    s.ColumnMark(0, itTimeSignature, 0, 0x0404);
    TQVPart* voice = s.AddPart(1);
    TQVMeasure* first = voice->GetMeasure(0);
    MarkAt(first, itClef, 0, 1)->Data().SetU8(MarkRec::ViewFlags, 4);
    MarkAt(first, itKeySignature, 0, 2);
    // Four eighths at ticks 0, 64, 128 and 192 fill the first half of the measure; the chord at
    // 256 with a length of 256 fills the rest up to 512.
    for (uint16_t i = 0; i < 4; ++i) {
        TQVNote* eighth = NoteAt(first, static_cast<uint8_t>(0x50 + i), i * 64, 64);
        // The flag goes on the first three eighths only, so the beam ends with the fourth instead
        // of running on to the chord.
        if (i < 3) eighth->Data().SetU8(NoteRec::BeamFlags, 1);
        if (i == 1) MarkAt(eighth, itAccidental, 0, 4);
        if (i == 3) MarkAt(eighth, itAccidental, 0, 0);
    }
    // Two notes at the same tick with the same length make the chord. The tie hangs on the lower
    // one, 0x52, and the next measure opens with a note of that pitch to receive it.
    TQVNote* tied = NoteAt(first, 0x52, 256, 256, 0x01);
    CreateItem(itLiga, tied)->Data().SetU8(LigaRec::Flags, 0x10);
    NoteAt(first, 0x54, 256, 256, 0x01);
    // Tick 384 lies inside the chord, which lasts from 256 to 512, so the clef changes while no
    // new note starts.
    MarkAt(first, itClef, 384, 2)->Data().SetU8(MarkRec::ViewFlags, 4);
    TQVMeasure* second = voice->GetMeasure(1);
    MarkAt(second, itKeySignature, 0, 11);
    NoteAt(second, 0x52, 0, 128);
    TQVNote* dotted = NoteAt(second, 0x46, 128, 128, 0x04);
    MarkAt(dotted, itDots, 0, 0);
    auto* slur = static_cast<TQVLiga*>(CreateItem(itLiga, dotted));
    // The span counts from the slur's own note: 128 + 128 = 256, the tick where the rest starts.
    slur->Data().SetU16(LigaRec::Span, 128);
    auto* rest = static_cast<TQVPause*>(CreateItem(itRest, second));
    rest->Data().SetU16(RestRec::Position, 256);
    rest->Data().SetU16(RestRec::Duration, 256);
    rest->Data().SetU16(RestRec::Length, 256);
    // The slur ends on the rest: fitted as the editor fits the slurs it
    // makes, it ends at the height of the nearest note of its voice.
    if (!s.score.Editing()) s.score.SetEditing(std::make_unique<TQVEditing>(s.score));
    // The fit is done per view style, so both are covered. It has to come after the notes and the
    // rest exist, since the slur's end depends on them.
    for (const TQVViewStyle view : {TQVViewStyle::vsComposition, TQVViewStyle::vsPart})
        s.score.FitLiga(slur, view);

    TQVPart* guitar = s.AddPart(1);
    TQVStaff* tab = guitar->GetStaff(0);
    tab->Data().SetU8(StaffRec::Kind, 1);
    tab->Data().SetU8(StaffRec::LineCount, 6);
    tab->Data().SetU8(StaffRec::FretCount, 24);
    // Lowest string first, at index 0; the steps of 5, 5, 5, 4 and 5 semitones are those of
    // standard guitar tuning.
    const uint8_t tuning[6] = {40, 45, 50, 55, 59, 64};
    for (int i = 0; i < 6; ++i) tab->SetStringTuning(i, tuning[i]);
    MarkAt(guitar->GetMeasure(0), itClef, 0, 13);
    const uint8_t pitches[4] = {0x42, 0x46, 0x52, 0x40};
    // Only the guitar's first measure gets notes; AddPart also made one for the second column, and
    // it stays empty.
    for (uint16_t i = 0; i < 4; ++i) NoteAt(guitar->GetMeasure(0), pitches[i], i * 128, 128);
}

// Sets both the byte value and the value word, whose meaning depends on the mark's type: for the
// tempo mark the word is 96, for the hairpin a length in ticks. Returns the mark for further
// fields.
TQVMark* MeasureMark(TQVPart* part, int measure, uint8_t type, uint16_t tick, uint8_t value = 0, uint16_t word = 0) {
    auto* mark = static_cast<TQVMark*>(CreateItem(type, part->GetMeasure(measure)));
    mark->SetPosition(tick);
    mark->SetValue(value);
    mark->SetValueWord(word);
    return mark;
}

void MarksAndTexts(LayoutScore& s) {
    TQVPart* voice = s.AddPart(1);
    TQVPart* piano = s.AddPart(2);
    Quarters(voice, 4);
    Quarters(piano, 4);
    s.ColumnMark(0, itTimeSignature, 0, 0x0404);
    // Ky-ri-e e under the staff: the second and third syllables hyphenated.
    const char* syllables[] = {"Ky", "ri", "e", "e"};
    for (int i = 0; i < 4; ++i) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(itLyric, voice->GetMeasure(0)));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(i * 128));
        // The hyphen flag belongs to the syllable after the hyphen: set on "ri" and "e", it joins
        // them to the syllable before. The last "e" starts a new word and has none.
        lyric->Data().SetU8(LyricRec::ViewFlags, i == 1 || i == 2 ? LyricFlag::Hyphen : 0);
        lyric->SetOffsetY(TQVViewStyle::vsAll, 320);
        // One line per verse, so the second verse repeats "Glo" under all four notes.
        lyric->Lines = {syllables[i], "Glo"};
    }
    auto* text = static_cast<TQVLyric*>(CreateItem(itExpression, voice->GetMeasure(0)));
    text->Lines = {"dolce"};
    MeasureMark(voice, 0, itStaccato, 0)->Data().SetU8(MarkRec::ViewFlags, 0x10);
    MeasureMark(voice, 0, itArticulation, 128, 10)->Data().SetU8(MarkRec::ViewFlags, 0x10);
    MeasureMark(voice, 0, itFermata, 384);
    MeasureMark(voice, 0, itTrill, 0, 1, 256);
    // Starting in column 1 and covering two columns, the volta reaches column 2, the last of the
    // three this score is built with.
    MeasureMark(voice, 1, itVolta, 0, 1, 2)->SecondText = "1-2";
    MeasureMark(voice, 1, itTempo, 0, 2, 96);
    MeasureMark(voice, 1, itTuplet, 0, 3, 128);
    for (int staff = 0; staff < 2; ++staff) {
        TQVMark* dynamic = MeasureMark(piano, 0, itDynamic, 0, staff == 0 ? 0 : 6);
        // The staff index goes in the high nibble of the voice code and the voice in the low one:
        // staff 1, voice 0 gives 0x10.
        dynamic->Data().SetU8(MarkRec::VoiceCode, static_cast<uint8_t>(staff << 4));
        dynamic->Data().SetU8(MarkRec::TextAlign, 2);
        dynamic->SetOffsetY(TQVViewStyle::vsAll, 120);
    }
    // From tick 128 over 640 ticks the hairpin ends at 768, which is 256 ticks into the next
    // 512-tick column.
    MeasureMark(piano, 0, itDynamic, 128, 50, 640);
    MeasureMark(piano, 0, itPedal, 0, 1);
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, piano->GetMeasure(1)));
    frame->SetStringCount(6);
    frame->SetFretRowCount(5);
    auto* chord = static_cast<TQVChord*>(CreateItem(itChordSymbol, piano->GetMeasure(1)));
    chord->Data().SetU8(ChordRec::ViewFlags, 0x10);
    // The segments must exist before they are indexed below.
    chord->Segments.resize(2);
    chord->Segments[0].Text = "D";
    chord->Segments[1].Text = "m7";
    chord->Segments[1].Level = -1;
    auto* free = static_cast<TQVText*>(CreateItem(itText, piano->GetMeasure(2)));
    free->Lines = {"a tempo"};
    free->Data().SetU16(TextRec::Width, 240);
    free->Data().SetU16(TextRec::Height, 80);
    free->Data().SetU8(TextRec::Placement, 0x20);
}

void Systems(LayoutScore& s) {
    TQVRecord& page = s.score.Page()->Data();
    page.SetExtended(PageRec::Width, 1500);
    page.SetExtended(PageRec::Height, 1500);
    s.ColumnMark(0, itTimeSignature, 0, 0x0404);
    s.ColumnMark(0, itMeasureNumber)->Data().SetU8(MarkRec::ViewFlags, 1);
    for (int c = 0; c < 6; ++c) s.Column(c)->Data().SetU16(ColumnRec::TimeSignature, 0x0404);
    // Breaks are set on the column they follow: this one and the page break on column 3 give
    // systems of columns 0-1, 2-3 and 4-5, the last on the second page.
    s.Column(1)->Data().SetU8(ColumnRec::SystemBreak, 1);
    s.Column(3)->Data().SetI16(ColumnRec::PageBreak, 1);
    const uint8_t clefs[2] = {1, 8};
    for (int p = 0; p < 2; ++p) {
        TQVPart* part = s.AddPart(1);
        MarkAt(part->GetMeasure(0), itClef, 0, clefs[p]);
        MarkAt(part->GetMeasure(0), itKeySignature, 0, 2);
        // The pitch shifts with column and beat so that neighbouring measures differ: for the
        // second part, column 5, last beat, 0x50 + (5 + 3) % 7 is 0x51.
        for (int c = 0; c < 6; ++c)
            for (uint16_t i = 0; i < 4; ++i)
                NoteAt(part->GetMeasure(c), static_cast<uint8_t>(0x40 + 16 * p + (c + i) % 7), i * 128, 128);
    }
    // Taken after the notes are made: the last item of column 1 is its final quarter, so the tie
    // starts right before the system break and is cut there.
    TQVMeasure* measure = s.piece->GetPart(0)->GetMeasure(1);
    TQVItem* last = measure->GetItem(measure->GetItemCount() - 1);
    auto* tie = static_cast<TQVLiga*>(CreateItem(itLiga, last));
    tie->Data().SetU8(LigaRec::Flags, 0x10);
}

// One recorded score. The builder receives a LayoutScore that already has its columns, and adds
// parts and marks to it.
struct TReference {
    // Stem of both data files, NAME.sfd and NAME.txt; renaming it leaves the recorded files
    // behind.
    const char* name;
    // Written as the first line of the reference and compared with it, so even a change of wording
    // needs the references written again.
    const char* shows;
    // Fixed before the builder runs, which may therefore address columns 0 to columns - 1 only.
    int columns;
    void (*build)(LayoutScore&);
};

const TReference References[] = {
    {"staff-groups", "Two parts in staff groups 0, 0 and 1: one bar line per group in every column.", 2,
     StaffGroups},
    {"repeats",
     "Repeat start and end, a measure line, a start bar, a repeat end before the last four ticks and an end "
     "bar "
     "per staff group: the marks' items, the widths they leave, the group bar lines left out where a repeat "
     "end "
     "stands at the column's end.",
     4, Repeats},
    {"time-signatures",
     "A 3/4 pick-up, then 3/4 time signatures per staff, per part, over all staves and none, and a 2/4 "
     "inside the "
     "last column.",
     4, TimeSignatures},
    {"multi-rests",
     "A multi-measure rest of 12 measures and one of 6 in bar form with its count between the staves of a "
     "part.",
     4, MultiRests},
    {"notation",
     "A voice with a clef and a key, beamed eighths with a natural and a flat, a tied chord into the next "
     "column, a clef change inside the measure, a key change cancelled at the previous column's end, a dotted "
     "note with a slur that ends on a rest; a guitar part on a tablature staff: strings, frets, stems.",
     2, Notation},
    {"marks-and-texts",
     "A voice with lyrics of two verses under the staff, hyphens between the syllables of a word, an expression text, a staccato and an accent at their notes, a "
     "fermata, a trill, a volta over two columns, a tempo mark and a tuplet; a piano part with dynamics "
     "between its staves, a hairpin into the next column, a pedal, a chord diagram with its symbol on it and a "
     "text centred on the page.",
     3, MarksAndTexts},
    {"systems",
     "Six measures of two parts in three systems on two pages (a system break after the second measure, a "
     "page break after the fourth): the clef and key in force shown again at each system's start with "
     "their room, a measure number at each system's start, a tie cut at the system break, the last page "
     "filled with empty measures.",
     6, Systems},
};

// An empty file name gives the directory itself, which WriteReference uses to create it.
std::string DataPath(const std::string& file) {
    return std::string(QV_TEST_DATA_DIR) + "/layout/" + file;
}

// A file that can't be opened yields an empty string, which the test reports as a missing
// reference. Binary mode here and in WriteReference keeps line ends identical on every platform.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The score file laid out, as the reference records it.
std::string LaidOut(const TReference& reference) {
    // Installed before the score is made, because the page dump below needs the score's layout
    // driver to be a TQVLayoutEngine.
    qvtest::TInstalledLayout installed;
    TQVScore score;
    TQVMemoryStream file;
    // The layout is made from the saved file, not from the built score, so a difference can also
    // come from saving or loading.
    file.LoadFromFile(DataPath(std::string(reference.name) + ".sfd"));
    score.LoadFromStream(file);
    score.Relayout(0, -1, -1);
    std::string text = std::string("# ") + reference.shows + "\n";
    for (int p = 0; p < score.GetPieceCount(); ++p)
        text += qvtest::DumpLayout(*score.GetPiece(p));
    text += qvtest::DumpPages(*dynamic_cast<TQVLayoutEngine*>(score.LayoutDriver()));
    return text;
}

// The score file has to be saved before the text is written, since LaidOut reads it back from
// disk. The built score itself is never laid out; it stays locked until it is saved.
void WriteReference(const TReference& reference) {
    std::filesystem::create_directories(DataPath(""));
    LayoutScore s(reference.columns);
    reference.build(s);
    TQVMemoryStream file;
    s.score.SaveToStream(file);
    file.SaveToFile(DataPath(std::string(reference.name) + ".sfd"));
    std::ofstream(DataPath(std::string(reference.name) + ".txt"), std::ios::binary) << LaidOut(reference);
}

TEST(LayoutReference, SmallScoresLayOutAsRecorded) {
    const char* update = std::getenv("QV_UPDATE_LAYOUT_REFERENCES");
    for (const TReference& reference : References) {
        // Only the exact value 1 writes. The comparison still runs afterwards, so an update also
        // checks that the same file lays out identically a second time.
        if (update && std::string(update) == "1") WriteReference(reference);
        const std::string expected = ReadText(DataPath(std::string(reference.name) + ".txt"));
        // A missing reference stops the whole test here, while a differing layout below is
        // reported and the remaining scores are still compared.
        ASSERT_FALSE(expected.empty()) << reference.name << ": no reference recorded";
        EXPECT_EQ(LaidOut(reference), expected) << reference.name;
    }
}

} // namespace
