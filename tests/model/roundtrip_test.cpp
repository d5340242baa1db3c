// A score holding every element class, in measures, columns, parts, pieces
// and the score, saved, loaded and saved again: the two files are the same.
#include "model/column.h"
#include "model/graphics.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/midievent.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/sound.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/usersymbol.h"
#include "model/voice.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A short mono 8-bit WAV file.
std::vector<uint8_t> SmallWav() {
    TQVMemoryStream s;
    const uint32_t samples = 800;
    s.WriteBuffer("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 4 for WAVE, 24 for the format chunk, 8 for the
    // data chunk header and then the samples, 36 + 800 = 836.
    s.WriteU32(36 + samples);
    s.WriteBuffer("WAVEfmt ", 8);
    s.WriteU32(16);
    // Format 1 is PCM, and the next 1 is the channel count. With one byte per sample the byte rate
    // equals the sample rate, so 8000 is written twice.
    s.WriteU16(1);
    s.WriteU16(1);
    s.WriteU32(8000);
    s.WriteU32(8000);
    s.WriteU16(1);
    s.WriteU16(8);
    s.WriteBuffer("data", 4);
    s.WriteU32(samples);
    // A sawtooth from 128 to 188 that repeats every 16 samples, so the data is not plain silence.
    for (uint32_t i = 0; i < samples; ++i) s.WriteU8(static_cast<uint8_t>(128 + (i % 16) * 4));
    return s.Data();
}

// Gives an item some content of its own beyond the record defaults: a u16
// at an offset every record has (the start tick of notes and marks).
void Fill(TQVItem* item, int serial) {
    constexpr size_t Field = NoteRec::Position;
    // Gives multiples of 32 from 0 to 480, and serial 16 starts at 0 again. Neighbouring items
    // therefore differ, which exposes a swap in the saved order.
    item->Data().SetU16(Field, static_cast<uint16_t>((serial * 32) % 512));
    if (auto* text = dynamic_cast<TQVText*>(item)) text->Lines = {"Title <b>bold</b>", "second line"};
    if (auto* lyric = dynamic_cast<TQVLyric*>(item)) lyric->Lines = {"syl-", "la"};
    if (auto* ole = dynamic_cast<TQVOleObject*>(item)) ole->Container().SetStorage({1, 2, 3, 4, 5});
    if (auto* event = dynamic_cast<TQVMIDIEvent*>(item)) {
        // A MIDI program change on the first channel, which carries one data byte and so is two
        // bytes long.
        const uint8_t message[] = {0xC0, 12};
        event->SetData(message, 2);
    }
    if (auto* sound = dynamic_cast<TQVSound*>(item)) {
        TQVMemoryStream wav(SmallWav());
        sound->LoadData(wav);
    }
    if (auto* polyline = dynamic_cast<TQVPolyline*>(item)) {
        // The count must be set first, because point 4 is the last of the five.
        polyline->SetPointCount(5);
        polyline->SetPointX(4, TQVViewStyle::vsComposition, 77);
    }
}

// Types that BuildEveryClass places directly under the score, a piece, a part and a column,
// besides the measure.
bool IsFreeObject(uint8_t t) { return t == 161 || t == 215 || (t >= 200 && t <= 209); }

void BuildEveryClass(TQVScore& score) {
    auto* piece = new TQVPiece(&score);
    auto* part = new TQVPart(piece);
    auto* staff = new TQVStaff(part);
    if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
    // The argument is an index, so this also creates measure 0, which stays empty.
    TQVMeasure* measure = part->EnsureMeasure(1);
    TQVColumn* column = piece->EnsureColumn(1);
    int serial = 0;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int t = 0; t < 256; ++t) {
        const auto type = static_cast<uint8_t>(t);
        if (!IsItemType(type)) continue;
        // Score-level lyrics are dropped by the reader: keep them in measures.
        Fill(CreateItem(type, measure), serial++);
        if (IsFreeObject(type)) {
            Fill(CreateItem(type, &score), serial++);
            Fill(CreateItem(type, piece), serial++);
            Fill(CreateItem(type, part), serial++);
            Fill(CreateItem(type, column), serial++);
        }
    }
    // Items attached to a note, a rest and a grace-note group.
    TQVItem* note = CreateItem(itNote, measure);
    Fill(CreateItem(itAccidental, note), serial++);
    Fill(CreateItem(itEffect, note), serial++);
    // The inner call runs first: the rest goes into the measure and the new item is attached to
    // that rest. The next line does the same with a grace group.
    Fill(CreateItem(itLiga, CreateItem(itRest, measure)), serial++);
    Fill(CreateItem(itNote, CreateItem(itGraceGroup, measure)), serial++);

    auto symbol = std::make_unique<TQVUserSymbol>();
    // The clef is added while this function still holds the symbol, since the move on the next
    // line leaves the pointer null.
    Fill(CreateItem(itClef, symbol.get()), serial++);
    score.UserSymbols().push_back(TQVUserSymbolEntry{"mine", std::move(symbol)});
    score.AddDrumStyle("cross", 1, 2, 100, "Corvant Glyphs", 211, 3, -4);
    score.SetDrumMapEntry(42, "Hi-hat", true, 65, 0);
}

std::vector<uint8_t> Save(TQVScore& score) {
    TQVMemoryStream s;
    score.SaveToStream(s);
    return s.Data();
}

} // namespace

TEST(RoundTrip, EveryItemClassSavesLoadsAndSavesTheSame) {
    TQVScore score;
    TQVScoreView view;
    view.SetScore(&score);
    BuildEveryClass(score);
    const auto first = Save(score);

    TQVScore loaded;
    TQVScoreView loadedView;
    loadedView.SetScore(&loaded);
    TQVMemoryStream in(first);
    loaded.LoadFromStream(in);
    const auto second = Save(loaded);
    // Stops the test on different lengths, so the byte search below can index both buffers with
    // one bound.
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(second == first);
    if (second != first) {
        size_t at = 0;
        while (at < first.size() && first[at] == second[at]) ++at;
        ADD_FAILURE() << "first difference at byte " << at;
    }
    // Equal files alone would not reveal an item that the writer skips, as it would be absent from
    // both. Comparing the counts with the original score catches that.
    EXPECT_EQ(loaded.GetPiece(0)->GetPart(0)->GetMeasure(1)->GetItemCount(),
              score.GetPiece(0)->GetPart(0)->GetMeasure(1)->GetItemCount());
    EXPECT_EQ(loaded.GetItemCount(), score.GetItemCount());
    ASSERT_EQ(loaded.UserSymbols().size(), 1u);
    EXPECT_EQ(loaded.UserSymbols()[0].Symbol->Items().Count(), 1);
    EXPECT_EQ(loaded.GetDrumStyleCount(), 1);
    ASSERT_NE(loaded.GetDrumMapEntry(42), nullptr);
    EXPECT_EQ(loaded.GetDrumMapEntry(42)->Name, "Hi-hat");
}
