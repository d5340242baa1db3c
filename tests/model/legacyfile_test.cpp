// Score files of the two older layouts: what a musician sees after opening
// them, their score settings, and damaged files.
#include "legacyfiles.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/base/exception.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qv;
using namespace qvtest;

namespace {

void Load(TQVScore& score, const std::vector<uint8_t>& bytes) {
    TQVMemoryStream s(bytes);
    score.LoadFromStream(s);
}

// The items of a list of one type, in order.
template <class T = TQVItem, class List>
std::vector<T*> ItemsOf(const List& items, uint8_t type) {
    std::vector<T*> found;
    for (TQVItem* item : items)
        if (item->ItemType() == type) found.push_back(static_cast<T*>(item));
    return found;
}

template <class List>
std::vector<TQVNote*> NotesOf(const List& items) {
    return ItemsOf<TQVNote>(items, itNote);
}

// A score with a window, the file loaded into it.
struct TLoaded {
    TQVScore Score;
    TQVScoreView View;
    explicit TLoaded(const std::vector<uint8_t>& bytes) {
        View.SetScore(&Score);
        Load(Score, bytes);
    }
    TQVPiece* Piece() const { return Score.GetPiece(0); }
    TQVPart* Part(int i = 0) const { return Piece()->GetPart(i); }
    TQVMeasure* Measure(int i) const { return Part()->GetMeasure(i); }
};

} // namespace

TEST(LegacyFile, NewerLayoutShowsTheNotesRestsAndSignsOfTheFirstPart) {
    TLoaded f(NewLayoutFile().Bytes);
    ASSERT_EQ(f.Score.GetPieceCount(), 1);
    ASSERT_EQ(f.Piece()->GetPartCount(), 1);
    TQVPart* part = f.Part();
    EXPECT_EQ(part->Name(), "Flute");
    // A file of one part takes the instrument from its staff.
    EXPECT_EQ(part->Timbre(), 41);
    EXPECT_EQ(part->Channel(), 2);
    EXPECT_EQ(part->Volume(), 90);
    EXPECT_EQ(part->Pan(), 70);
    ASSERT_EQ(part->GetStaffCount(), 1);
    EXPECT_EQ(part->GetStaff(0)->LineCount(), 5);
    ASSERT_EQ(part->GetMeasureCount(), 2);
    EXPECT_GE(f.Piece()->GetColumnCount(), 2);

    // Measure 0: the key first, a bass clef, C D E quarters in 3/4.
    TQVMeasure* m0 = f.Measure(0);
    auto* key = static_cast<TQVMark*>(m0->GetItem(0));
    EXPECT_EQ(key->ItemType(), itKeySignature);
    EXPECT_EQ(key->Value(), 2);
    const auto clefs = ItemsOf<TQVMark>(m0->Items(), itClef);
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->Value(), 2);
    const auto notes = NotesOf(m0->Items());
    ASSERT_EQ(notes.size(), 3u);
    const uint8_t pitches[] = {0x50, 0x51, 0x52};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i]->Data().U8(NoteRec::Pitch), pitches[i]) << i;
        EXPECT_EQ(notes[i]->Position(), 128 * i) << i;
        EXPECT_EQ(notes[i]->Duration(), 128) << i;
        EXPECT_EQ(notes[i]->Length(), 128) << i;
        EXPECT_EQ(notes[i]->VoiceCode(), 0) << i;
        EXPECT_EQ(notes[i]->Data().U8(NoteRec::Velocity), 80) << i;
    }
    TQVNote* c = notes[0];
    EXPECT_TRUE(c->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::StemDown));
    EXPECT_TRUE(c->GetViewFlags(TQVViewStyle::vsPart) & (1 << NoteFlag::StemDown));
    EXPECT_FALSE(notes[1]->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::StemDown));
    EXPECT_EQ(c->Data().I16(NoteRec::PlayShift), -8);
    EXPECT_EQ(c->Data().U16(NoteRec::PlayLength), 120);
    // The flat, the effect and the slur from C to E hang on the C.
    const auto flats = ItemsOf<TQVMark>(c->Children(), itAccidental);
    ASSERT_EQ(flats.size(), 1u);
    EXPECT_EQ(flats[0]->Value(), AccidentalKind::Flat);
    const auto effects = ItemsOf(c->Children(), itEffect);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->Data().U8(EffectRec::Pitch), 0x52);
    EXPECT_EQ(effects[0]->Data().I16(EffectRec::Start), 32);
    EXPECT_EQ(effects[0]->Data().I16(EffectRec::Length), 64);
    EXPECT_EQ(effects[0]->Data().U8(EffectRec::Origin), 143);
    const auto slurs = ItemsOf<TQVLiga>(c->Children(), itLiga);
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_EQ(slurs[0]->Data().U16(LigaRec::Span), 256);
    EXPECT_TRUE(slurs[0]->IsCurveUp(TQVViewStyle::vsComposition));
    EXPECT_FALSE(slurs[0]->GetViewFlags(TQVViewStyle::vsComposition) & 0x10);

    // Measure 1: E tied over the bar line, a triplet and a dotted rest.
    const auto e = ItemsOf<TQVLiga>(notes[2]->Children(), itLiga);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0]->Data().U16(LigaRec::Span), 128);
    EXPECT_TRUE(e[0]->GetViewFlags(TQVViewStyle::vsComposition) & 0x10);
    EXPECT_FALSE(e[0]->IsCurveUp(TQVViewStyle::vsComposition));
    TQVMeasure* m1 = f.Measure(1);
    EXPECT_TRUE(ItemsOf(m1->Items(), itClef).empty());
    const auto notes1 = NotesOf(m1->Items());
    ASSERT_EQ(notes1.size(), 4u);
    const auto tuplets = ItemsOf<TQVMark>(m1->Items(), itTuplet);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->Value(), 3);
    EXPECT_EQ(tuplets[0]->Position(), 128);
    EXPECT_EQ(tuplets[0]->Slots(), (std::vector<uint16_t>{42, 43, 43}));
    const int positions[] = {0, 128, 170, 213};
    const int lengths[] = {128, 42, 43, 43};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(notes1[i]->Position(), positions[i]) << i;
        EXPECT_EQ(notes1[i]->Length(), lengths[i]) << i;
    }
    const auto rests = ItemsOf<TQVPause>(m1->Items(), itRest);
    ASSERT_EQ(rests.size(), 1u);
    EXPECT_EQ(rests[0]->Position(), 256);
    EXPECT_EQ(rests[0]->Length(), 128);
    // The first attached record is longer than the five bytes kept: the
    // second is still read in step.
    const auto dots = ItemsOf<TQVMark>(rests[0]->Children(), itDots);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_EQ(dots[0]->ValueWord(), 0);
    EXPECT_EQ(dots[1]->ValueWord(), 1);
}

TEST(LegacyFile, NewerLayoutShowsTheLyricChordTextsAndColumnMarks) {
    TLoaded f(NewLayoutFile().Bytes);
    TQVMeasure* m0 = f.Measure(0);
    const auto lyrics = ItemsOf<TQVLyric>(m0->Items(), itLyric);
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(lyrics[0]->Text, "Ah");
    EXPECT_EQ(lyrics[0]->Lines, (TQVWideStringList{"second verse"}));
    EXPECT_EQ(lyrics[0]->FontSize(), 12);
    EXPECT_EQ(lyrics[0]->GetOffsetX(TQVViewStyle::vsComposition), 16);
    // Staff step 46 - 3 x 7 - 0 = 25 at the default line space of 17.5
    // tenths: Round(17.5 x 25 / 2 x 96 / 254 + 0.0001) x 8.
    EXPECT_EQ(lyrics[0]->GetOffsetY(TQVViewStyle::vsComposition), 664);

    const auto chords = ItemsOf<TQVChord>(m0->Items(), itChordSymbol);
    ASSERT_EQ(chords.size(), 1u);
    ASSERT_TRUE(chords[0]->ChordData().has_value());
    EXPECT_EQ(*chords[0]->ChordData(), (TQVChordRecord{1, 1, 0x10, 0x20}));
    // Eight line spaces above: Round(17.5 x 64 x 96 / 254).
    EXPECT_EQ(chords[0]->GetOffsetY(TQVViewStyle::vsComposition), 423);

    const auto hairpins = ItemsOf<TQVMark>(m0->Items(), itDynamic);
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_EQ(hairpins[0]->Value(), 50);
    EXPECT_EQ(hairpins[0]->Position(), 128);
    // Items stand in time order within their voice: the hairpin at the
    // second beat between the first and second note.
    const auto notes = NotesOf(m0->Items());
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_LT(m0->IndexOfItem(notes[0]), m0->IndexOfItem(hairpins[0]));
    EXPECT_LT(m0->IndexOfItem(hairpins[0]), m0->IndexOfItem(notes[1]));

    // Column 0: 3/4, the measure numbers from 5 and the tempo; column 1 a
    // repeat end taking the measure's value.
    TQVColumn* c0 = f.Piece()->GetColumn(0);
    const auto times = ItemsOf<TQVMark>(c0->Items(), itTimeSignature);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0]->ValueWord(), 0x0304);
    const auto numbers = ItemsOf<TQVMark>(c0->Items(), itMeasureNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->ValueWord(), 5);
    EXPECT_EQ(numbers[0]->GetOffsetY(TQVViewStyle::vsComposition), -50);
    const auto tempos = ItemsOf<TQVMark>(c0->Items(), itTempo);
    ASSERT_EQ(tempos.size(), 1u);
    EXPECT_EQ(tempos[0]->ValueWord(), 96);
    EXPECT_EQ(tempos[0]->Value(), 2); // a quarter
    EXPECT_EQ(tempos[0]->GetOffsetX(TQVViewStyle::vsComposition), -16);
    EXPECT_EQ(tempos[0]->GetOffsetY(TQVViewStyle::vsComposition), 80 - 384);
    const auto repeats = ItemsOf<TQVMark>(f.Piece()->GetColumn(1)->Items(), itRepeatEnd);
    ASSERT_EQ(repeats.size(), 1u);
    EXPECT_EQ(repeats[0]->ValueWord(), 2);

    // The page text of a one-part file belongs to the score.
    ASSERT_EQ(f.Score.GetItemCount(), 1);
    auto* text = dynamic_cast<TQVText*>(f.Score.GetItem(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines, (TQVWideStringList{"Sonata", "for flute"}));
    EXPECT_EQ(text->FontName, "Arial");
    EXPECT_EQ(text->GetX(TQVViewStyle::vsComposition), 800);
    EXPECT_EQ(text->GetY(TQVViewStyle::vsPart), 400);
    EXPECT_EQ(text->FontSize(), 14);
    EXPECT_EQ(text->Data().I32(TextRec::Color), 0xFF);
    EXPECT_EQ(text->Data().U16(TextRec::Page), 1);
}

TEST(LegacyFile, ScoreSectionsGiveTheSettingsPageAndWindow) {
    TLoaded f(NewLayoutFile().Bytes);
    const TQVScore& score = f.Score;
    EXPECT_EQ(f.Piece()->Tempo(), 96);
    EXPECT_EQ(score.Composer, "J. Composer");
    EXPECT_EQ(score.Rights, "Rights");
    EXPECT_EQ(f.Score.Description(), (TQVStringList{"first line", "second line"}));
    EXPECT_EQ(f.View.FZoom, 150);
    EXPECT_EQ(f.View.FTempoScale, 80);
    EXPECT_FALSE(f.View.Rule().Visible());
    // The cursor is back at the first part.
    EXPECT_EQ(f.View.FCursorPart, 0);
    EXPECT_EQ(f.View.FCursorMeasure, 0);

    const TQVPage* page = score.Page();
    EXPECT_DOUBLE_EQ(page->TenthsMM(PageDim::Width), 2100);
    EXPECT_DOUBLE_EQ(page->TenthsMM(PageDim::Height), 2970);
    EXPECT_DOUBLE_EQ(page->TenthsMM(PageDim::TopMargin), 150);
    EXPECT_DOUBLE_EQ(page->TenthsMM(PageDim::BottomMargin), 120);
    EXPECT_DOUBLE_EQ(page->TenthsMM(PageDim::Interval), 120);
    EXPECT_EQ(page->PaperSize(), TQVPaperSize::A4);

    const TQVRecord& s = score.Settings();
    EXPECT_EQ(s.U8(ScoreRec::AlignStaves), 1);
    EXPECT_EQ(s.U8(ScoreRec::AlignMeasures), 1);
    EXPECT_EQ(s.U8(ScoreRec::PrintMeasureNumbers), 1);
    EXPECT_EQ(s.I32(ScoreRec::ScaleRounded), 120);
    EXPECT_DOUBLE_EQ(score.Scale(), 120);
    EXPECT_EQ(score.AutoJoin(), 0);
    EXPECT_EQ(score.Align(), 50);
    EXPECT_EQ(score.StemLength(), 24);

    ASSERT_EQ(score.GetDrumStyleCount(), 1);
    const TQVDrumStyle* style = score.GetDrumStyle(0);
    EXPECT_EQ(style->Name, "Snare");
    EXPECT_EQ(style->Data.U16(DrumStyleRec::Value0), 7);
    EXPECT_EQ(style->Data.I16(DrumStyleRec::Value2), -3);
    EXPECT_EQ(style->Data.U8(DrumStyleRec::Value4), 2);
    EXPECT_EQ(style->Data.U16(DrumStyleRec::Glyph), 0x8B);
    EXPECT_EQ(style->Data.U8(DrumStyleRec::SizePercent), 100);
    EXPECT_EQ(style->FontName, score.MusicFontName());
    ASSERT_EQ(score.GetDrumMapCount(), 1);
    EXPECT_EQ(score.GetDrumMapItem(0)->Name, "Snare drum");

    // One system row: offsets x 8 (the right one negated for the piece) and
    // its alignment.
    EXPECT_EQ(f.Piece()->SystemLeftOffsets().Get(0), 80);
    EXPECT_EQ(f.Piece()->SystemRightOffsets().Get(0), -160);
    EXPECT_EQ(f.Piece()->SystemAlignment().GetByte(0), 50);
    EXPECT_EQ(f.Piece()->RowOffsets().Get(0), 240);
}

TEST(LegacyFile, OlderLayoutReadsBytePositionsDoubledWithoutRests) {
    TLoaded f(OldLayoutFile().Bytes);
    ASSERT_EQ(f.Piece()->GetPartCount(), 1);
    EXPECT_EQ(f.Part()->Name(), "Piano");
    EXPECT_EQ(f.Piece()->Tempo(), 72);
    TQVMeasure* m0 = f.Measure(0);
    // The layout has no rest records: the measure's rests are the ones that
    // fill it after its notes, marked as filled and hidden.
    int restEnd = 256;
    for (const TQVItem* item : m0->Items()) {
        if (item->ItemType() != itRest) continue;
        EXPECT_EQ(item->Data().U16(RestRec::Position), restEnd);
        restEnd += item->Data().U16(RestRec::Length);
        EXPECT_EQ(item->Data().U8(RestRec::ViewFlags), 0x90);
    }
    EXPECT_EQ(restEnd, 512);
    const auto notes = NotesOf(m0->Items());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->Data().U8(NoteRec::Pitch), 0x50);
    EXPECT_EQ(notes[1]->Data().U8(NoteRec::Pitch), 0x54);
    EXPECT_EQ(notes[0]->Position(), 0);
    EXPECT_EQ(notes[1]->Position(), 128);
    EXPECT_EQ(notes[0]->Duration(), 128);
    EXPECT_EQ(notes[0]->Data().U8(NoteRec::Velocity), 64);
    EXPECT_TRUE(notes[0]->GetViewFlags(TQVViewStyle::vsComposition) & (1 << NoteFlag::StemDown));
    const auto sharps = ItemsOf<TQVMark>(notes[0]->Children(), itAccidental);
    ASSERT_EQ(sharps.size(), 1u);
    EXPECT_EQ(sharps[0]->Value(), AccidentalKind::Sharp);
    // One flat: the key byte 41 less 30.
    const auto keys = ItemsOf<TQVMark>(m0->Items(), itKeySignature);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->Value(), 11);
    const auto clefs = ItemsOf<TQVMark>(m0->Items(), itClef);
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->Value(), 1);

    const auto lyrics = ItemsOf<TQVLyric>(m0->Items(), itLyric);
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(lyrics[0]->Text, "La");
    EXPECT_EQ(lyrics[0]->FontSize(), 10);
    EXPECT_EQ(lyrics[0]->GetOffsetY(TQVViewStyle::vsComposition), 664);
    const auto chords = ItemsOf<TQVChord>(m0->Items(), itChordSymbol);
    ASSERT_EQ(chords.size(), 1u);
    EXPECT_EQ(chords[0]->Data().U16(ChordRec::Position), 128);
    const auto tuplets = ItemsOf<TQVMark>(m0->Items(), itTuplet);
    ASSERT_EQ(tuplets.size(), 1u);
    EXPECT_EQ(tuplets[0]->Position(), 256);
    EXPECT_EQ(tuplets[0]->Slots(), (std::vector<uint16_t>{42, 43, 43}));

    // Common time from its special code; the column's measure number is not
    // doubled by the file's, and the segno's offsets are biased bytes.
    TQVColumn* c0 = f.Piece()->GetColumn(0);
    const auto times = ItemsOf<TQVMark>(c0->Items(), itTimeSignature);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0]->ValueWord(), 0x0404);
    EXPECT_EQ(times[0]->GetViewFlags(TQVViewStyle::vsComposition) & 0x0F, 1);
    const auto numbers = ItemsOf<TQVMark>(c0->Items(), itMeasureNumber);
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->ValueWord(), 1);
    const auto segni = ItemsOf<TQVMark>(c0->Items(), itSegno);
    ASSERT_EQ(segni.size(), 1u);
    EXPECT_EQ(segni[0]->GetOffsetX(TQVViewStyle::vsComposition), 8);
    EXPECT_EQ(segni[0]->GetOffsetY(TQVViewStyle::vsComposition), 0);

    ASSERT_EQ(f.Score.GetItemCount(), 1);
    auto* line = dynamic_cast<TQVLine*>(f.Score.GetItem(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetX1(TQVViewStyle::vsComposition), 0);
    EXPECT_EQ(line->GetX2(TQVViewStyle::vsComposition), 80);
    EXPECT_EQ(line->Data().I32(LineRec::LineColor), 0xFF00);
    EXPECT_EQ(line->LineWidth(), 2);
}

// The zoom and tempo scale of the file go through the window's clamping; a
// tempo below 10 is read as 10.
TEST(LegacyFile, ZoomTempoAndTempoScaleAreKeptInRange) {
    struct Case {
        int32_t zoom, tempo, tempoScale;
        int32_t expectedZoom, expectedTempo, expectedTempoScale;
    };
    for (const Case& c : {Case{5, 5, 5, 25, 10, 10}, Case{2000, 200, 5000, 975, 200, 1000},
                          Case{-3, -40, -7, 25, 10, 10}}) {
        TNewLayoutOptions o;
        o.Zoom = c.zoom;
        o.Tempo = c.tempo;
        o.TempoScale = c.tempoScale;
        TLoaded f(NewLayoutFile(o).Bytes);
        EXPECT_EQ(f.View.FZoom, c.expectedZoom) << c.zoom;
        EXPECT_EQ(f.Piece()->Tempo(), c.expectedTempo) << c.tempo;
        EXPECT_EQ(f.View.FTempoScale, c.expectedTempoScale) << c.tempoScale;
    }
}

// Without a window the file is read at a cursor of the load's own; the first
// window that opens gets the zoom, tempo scale and rulers, a later one not.
TEST(LegacyFile, WithoutAWindowTheFirstWindowGetsTheViewSettings) {
    TQVScore score;
    Load(score, NewLayoutFile().Bytes);
    EXPECT_EQ(score.GetWindowCount(), 0);
    ASSERT_EQ(score.GetPiece(0)->GetPartCount(), 1);
    EXPECT_EQ(NotesOf(score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items()).size(), 3u);
    TQVScoreView first;
    first.SetScore(&score);
    EXPECT_EQ(first.FZoom, 150);
    EXPECT_EQ(first.FTempoScale, 80);
    EXPECT_FALSE(first.Rule().Visible());
    first.SetScore(nullptr);
    TQVScoreView second;
    second.SetScore(&score);
    EXPECT_EQ(second.FZoom, 100);
    EXPECT_TRUE(second.Rule().Visible());

    // A file that gives none of them leaves the window as it is.
    TQVScore old;
    Load(old, OldLayoutFile().Bytes);
    TQVScoreView window;
    window.FTempoScale = 90;
    window.SetScore(&old);
    EXPECT_EQ(window.FZoom, 100);
    EXPECT_EQ(window.FTempoScale, 90);
}

// A file of 20 sections ends with the integer scale: alignment, joining and
// the drum tables keep what the score had.
TEST(LegacyFile, TwentySectionsKeepAlignJoinAndDrumTables) {
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    score.Settings().SetU8(ScoreRec::Align, 77);
    score.Settings().SetU8(ScoreRec::AutoJoin, 5);
    TNewLayoutOptions o;
    o.Sections = 20;
    Load(score, NewLayoutFile(o).Bytes);
    EXPECT_EQ(score.Settings().I32(ScoreRec::ScaleRounded), 120);
    EXPECT_EQ(score.Align(), 77);
    EXPECT_EQ(score.AutoJoin(), 5);
    EXPECT_EQ(score.GetDrumStyleCount(), 0);
    EXPECT_EQ(score.Rights, "");
    EXPECT_EQ(view.FTempoScale, 100);
    EXPECT_EQ(NotesOf(score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items()).size(), 3u);
}

// The staves of a one-part file become parts by its staff groups; without
// groups every staff of three or more does; two staves stay one part.
TEST(LegacyFile, StavesOfAOnePartFileAreSplitIntoParts) {
    struct Case {
        std::vector<uint16_t> groups;
        int extraStaves;
        std::vector<int> stavesPerPart;
    };
    for (const Case& c : {Case{{2, 1}, 2, {2, 1}}, Case{{}, 2, {1, 1, 1}}, Case{{}, 1, {2}},
                          Case{{3}, 2, {1, 1, 1}}, Case{{1, 2}, 2, {1, 2}}}) {
        TNewLayoutOptions o;
        o.StaffGroups = c.groups;
        o.ExtraStaves = c.extraStaves;
        TLoaded f(NewLayoutFile(o).Bytes);
        std::vector<int> staves;
        for (int p = 0; p < f.Piece()->GetPartCount(); ++p) staves.push_back(f.Piece()->GetPart(p)->GetStaffCount());
        EXPECT_EQ(staves, c.stavesPerPart) << c.groups.size() << " groups, " << c.extraStaves + 1 << " staves";
        // Each note sits on its own staff of its part.
        TQVPart* last = f.Piece()->GetPart(f.Piece()->GetPartCount() - 1);
        const auto notes = NotesOf(last->GetMeasure(0)->Items());
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back()->VoiceCode() >> 4, last->GetStaffCount() - 1);
    }
}

TEST(LegacyFile, SeveralPartsKeepTheirOwnOffsetsAndPageObjects) {
    TNewLayoutOptions o;
    o.PartCount = 2;
    TLoaded f(NewLayoutFile(o).Bytes);
    ASSERT_EQ(f.Piece()->GetPartCount(), 2);
    EXPECT_EQ(f.Part(1)->Name(), "Oboe");
    // The part block's own record values stand; the staff's are for files of
    // one part.
    EXPECT_EQ(f.Part(1)->Timbre(), 40);
    EXPECT_EQ(f.Part(1)->SystemRightOffsets().Get(0), 160);
    EXPECT_EQ(f.Piece()->SystemLeftOffsets().Count(), 0);
    EXPECT_EQ(f.Score.GetItemCount(), 0);
    EXPECT_EQ(f.Part(1)->GetItemCount(), 1);
    // Column marks given by both parts are made once.
    EXPECT_EQ(ItemsOf(f.Piece()->GetColumn(0)->Items(), itTempo).size(), 1u);
    EXPECT_EQ(ItemsOf(f.Piece()->GetColumn(1)->Items(), itRepeatEnd).size(), 1u);
}

// Without the editing operations a file without parts leaves the piece
// without parts: the score makes no part of its own.
TEST(LegacyFile, FileWithoutPartsGetsNoPartWithoutTheEditingOperations) {
    TLegacyWriter w;
    w.U8(250).U16(0).U16(0);
    TLoaded f(w.Data());
    ASSERT_EQ(f.Score.GetPieceCount(), 1);
    EXPECT_EQ(f.Piece()->GetPartCount(), 0);
    EXPECT_EQ(f.Score.InsertPart(), nullptr);
}

// A file of either layout cut short anywhere is refused with the read error,
// as a cut file of the current layout is, never read in part as if whole:
// the built files and the fuzz seeds, cut at every length short of their
// end. Whole, each of them reads.
TEST(LegacyFile, CutFilesAreRefused) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {{"newer layout", NewLayoutFile().Bytes},
                                                                       {"older layout", OldLayoutFile().Bytes}};
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz";
    for (const char* name : {"legacy-245.sfd", "legacy-250.sfd"}) {
        TQVMemoryStream data;
        data.LoadFromFile((dir / name).string());
        files.emplace_back(name, data.Data());
    }
    for (const auto& [name, bytes] : files) {
        for (size_t length = 0; length < bytes.size(); ++length) {
            TQVScore score;
            TQVScoreView view;
            view.SetScore(&score);
            EXPECT_THROW(Load(score, std::vector<uint8_t>(bytes.begin(), bytes.begin() + length)), EQVReadError)
                << name << " cut to " << length << " of " << bytes.size() << " bytes";
        }
        TQVScore score;
        TQVScoreView view;
        view.SetScore(&score);
        EXPECT_NO_THROW(Load(score, bytes)) << name;
    }
}

// A count beyond the bytes left ends its block: the measure keeps its signs,
// the next measure is read. Every byte of both files set to 0 or 255 gives
// the program's error or a score.
TEST(LegacyFile, CorruptedFilesAreRefusedOrKeepWhatWasRead) {
    TLegacyFile file = NewLayoutFile();
    const size_t count = file.At.at("notes0");
    file.Bytes[count] = 0xFF;
    file.Bytes[count + 1] = 0xFF;
    TLoaded f(file.Bytes);
    EXPECT_TRUE(NotesOf(f.Measure(0)->Items()).empty());
    EXPECT_EQ(ItemsOf(f.Measure(0)->Items(), itClef).size(), 1u);
    EXPECT_EQ(NotesOf(f.Measure(1)->Items()).size(), 4u);

    for (const TLegacyFile& original : {NewLayoutFile(), OldLayoutFile()}) {
        for (size_t i = 1; i < original.Bytes.size(); ++i) {
            for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}}) {
                std::vector<uint8_t> bytes = original.Bytes;
                bytes[i] = value;
                TQVScore score;
                TQVScoreView view;
                view.SetScore(&score);
                try {
                    Load(score, bytes);
                } catch (const EQVError&) {
                    continue;
                }
                // What was read saves and reads again.
                TQVMemoryStream saved;
                score.SaveToStream(saved);
                saved.SetPosition(0);
                TQVScore again;
                EXPECT_NO_THROW(again.LoadFromStream(saved)) << i;
            }
        }
    }
}

// The kept fuzz seeds of both layouts are files of music, not refusals.
TEST(LegacyFile, FuzzSeedsOfBothLayoutsHoldNotes) {
    const std::filesystem::path dir = std::filesystem::path(QV_TEST_DATA_DIR) / "fuzz";
    for (const char* name : {"legacy-245.sfd", "legacy-250.sfd"}) {
        TQVMemoryStream data;
        data.LoadFromFile((dir / name).string());
        TQVScore score;
        score.LoadFromStream(data);
        ASSERT_EQ(score.GetPieceCount(), 1) << name;
        EXPECT_FALSE(NotesOf(score.GetPiece(0)->GetPart(0)->GetMeasure(0)->Items()).empty()) << name;
    }
}
