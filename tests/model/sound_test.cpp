/*
 * Checks how sound clips, MIDI events and user symbols are stored in blocks and read back,
 * including blocks with damaged lengths. Items are written to bytes, which are inspected or
 * altered, and new items are read from them. The sound tests also follow a clip from loading
 * through decoding to its duration and output, and the choice between an item's own clip and one
 * in the score's list. Small WAV files made here give durations known in advance.
 */
#include <gtest/gtest.h>

#include "elementtest.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/sound.h"
#include "model/text.h"
#include "model/usersymbol.h"

using namespace qv;
using namespace qvtest;

namespace {

// A mono 16-bit WAV file of the given frames at 8000 Hz.
std::vector<uint8_t> Wav(uint32_t frames) {
    // The header takes 44 bytes, of which the RIFF size leaves out the first 8, hence 36 plus the
    // data. 500 frames make 1000 data bytes, a RIFF size of 1036 and a file of 1044 bytes.
    TQVMemoryStream s;
    const uint32_t dataBytes = frames * 2;
    s.WriteBytes({'R', 'I', 'F', 'F'});
    s.WriteU32(36 + dataBytes);
    s.WriteBytes({'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    s.WriteU32(16);
    s.WriteU16(1);     // PCM
    s.WriteU16(1);     // mono
    s.WriteU32(8000);  // sample rate
    s.WriteU32(16000); // bytes per second
    s.WriteU16(2);     // block align
    s.WriteU16(16);    // bits
    s.WriteBytes({'d', 'a', 't', 'a'});
    s.WriteU32(dataBytes);
    // A sawtooth that repeats every 40 frames and runs from -16000 to 15200, which fits in 16
    // bits.
    for (uint32_t i = 0; i < frames; ++i) s.WriteI16(static_cast<int16_t>((i % 40) * 800 - 16000));
    return s.Data();
}

} // namespace

TEST(MIDIEvent, BlockHoldsTheMessageBytes) {
    TQVMIDIEvent event(nullptr);
    const uint8_t controller[] = {0xB0, 7, 100};
    event.SetData(controller, 3);
    const std::vector<uint8_t> bytes = BlockBytes(event);
    // The block length, the section count, the record size, the 4-byte record and the 3 message
    // bytes, 15 in all.
    ASSERT_EQ(bytes.size(), 4u + 2 + 2 + 4 + 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{0xB0, 7, 100}));
    const auto read = ReadItem<TQVMIDIEvent>(itMidiEvent, bytes);
    EXPECT_EQ(read->DataLength(), 3);
    EXPECT_EQ(read->Data(), (std::vector<uint8_t>{0xB0, 7, 100}));

    // A record naming more bytes than the block holds keeps none of them.
    std::vector<uint8_t> damaged = bytes;
    // Skips the 8 bytes in front of the record to reach its length field, which now claims 200
    // bytes where 3 follow.
    damaged[4 + 2 + 2 + MIDIEventRec::DataLength] = 200;
    const auto short_ = ReadItem<TQVMIDIEvent>(itMidiEvent, damaged);
    EXPECT_TRUE(short_->Data().empty());
    EXPECT_EQ(short_->DataLength(), 0);
}

TEST(Sound, OwnClipIsStoredOnlyWithoutASoundNumber) {
    TQVSound sound(nullptr);
    const std::vector<uint8_t> clip = Wav(500);
    TQVMemoryStream file(clip);
    file.SetPosition(clip.size()); // copied from the first byte anyway
    sound.LoadData(file);
    ASSERT_TRUE(sound.HasClip());
    EXPECT_EQ(*sound.Clip(), clip);

    std::vector<uint8_t> bytes = BlockBytes(sound);
    TQVMemoryStream s(bytes);
    // The clip's 64-bit length comes right after the record, with the clip bytes behind it.
    s.SetPosition(4 + 2 + 2 + SoundItemRec::Size);
    EXPECT_EQ(s.ReadI64(), static_cast<int64_t>(clip.size()));
    EXPECT_EQ(*ReadItem<TQVSound>(itSound, bytes)->Clip(), clip);

    sound.Data().SetI16(SoundItemRec::SoundNumber, 0);
    bytes = BlockBytes(sound);
    // With a sound number set, only the 8-byte length field follows the record and no clip bytes
    // are written.
    EXPECT_EQ(bytes.size(), 4u + 2 + 2 + SoundItemRec::Size + 8);
    EXPECT_FALSE(ReadItem<TQVSound>(itSound, bytes)->HasClip());

    // A copy takes the whole clip.
    TQVSound copy(nullptr);
    // The source still holds its clip in memory although its sound number keeps it out of the
    // stored block, so Assign has to copy it regardless of that number.
    copy.Assign(sound);
    EXPECT_EQ(*copy.Clip(), clip);
}

TEST(Sound, VolumeAndDamagedClipLengths) {
    TQVSound sound(nullptr);
    sound.SetVolume(150);
    EXPECT_EQ(sound.Volume(), 100);
    sound.Data().SetU8(SoundItemRec::Volume, 0);
    // A stored volume of 0 is read back as full volume, 100.
    EXPECT_EQ(RoundTrip(sound)->Volume(), 100);
    EXPECT_EQ(TQVSound::VolumeToHundredthsDb(100), 0);
    // The scale is linear, (volume - 100) x 100, so 50 gives -5000.
    EXPECT_EQ(TQVSound::VolumeToHundredthsDb(50), -5000);
    EXPECT_EQ(TQVSound::VolumeToHundredthsDb(0), -10000);

    // A clip length beyond the block (or negative) allocates nothing.
    for (int64_t length : {int64_t{1} << 40, int64_t{-5}}) {
        TQVMemoryStream body;
        body.WriteU16(SoundItemRec::Size);
        // The last record byte is the volume. Reading 50 back shows that the record survives even
        // though the clip is refused.
        body.WriteBytes({0, 0, 0, 0, 0xFF, 0xFF, 0, 50});
        body.WriteI64(length);
        body.WriteBytes({1, 2, 3});
        const auto read = ReadItem<TQVSound>(itSound, MakeBlock(2, body.Data()));
        EXPECT_FALSE(read->HasClip());
        EXPECT_EQ(read->Volume(), 50);
    }
}

TEST(Sound, ClipsAreDecodedForTheirDuration) {
    TQVSound sound(nullptr);
    EXPECT_EQ(sound.GetDuration(), 0.0); // no clip, no input
    const std::vector<uint8_t> wav = Wav(4000);
    TQVMemoryStream file(wav);
    sound.LoadData(file);
    sound.SetVolume(50);
    // 4000 frames at 8000 per second last half a second.
    EXPECT_DOUBLE_EQ(sound.GetDuration(), 0.5);
    EXPECT_TRUE(sound.Playable());
    ASSERT_NE(sound.Output(), nullptr);
    EXPECT_EQ(sound.Output()->Volume, -5000);
    EXPECT_EQ(sound.Input()->Clip().SampleRate(), 8000);
    EXPECT_EQ(sound.Input()->Clip().Samples().size(), 4000u);

    // A clip the decoder cannot read is kept, silent.
    TQVSound broken(nullptr);
    TQVMemoryStream junk(std::vector<uint8_t>(300, 0x5A));
    broken.LoadData(junk);
    EXPECT_EQ(broken.GetDuration(), 0.0);
    EXPECT_FALSE(broken.Playable());
    EXPECT_EQ(broken.Clip()->size(), 300u);
    // An unknown kind gets no decoder.
    TQVSound unknown(nullptr);
    // The bytes are those of the playable clip above, so the duration of 0 comes from the kind
    // alone.
    unknown.Data().SetU8(SoundItemRec::SoundKind, 7);
    TQVMemoryStream again(wav);
    unknown.LoadData(again);
    EXPECT_EQ(unknown.GetDuration(), 0.0);
}

TEST(Sound, SoundNumberChoosesTheScoresClip) {
    TQVScore score;
    score.SoundOutput = 3;
    auto data = std::make_unique<TQVSoundData>();
    TQVMemoryStream file(Wav(8000));
    data->LoadFromFile(file);
    score.Sounds().push_back({"one second", std::move(data)});
    // The sound finds the score's sound list and output device through its owners, so its column
    // has to belong to a piece of that score.
    auto* column = new TQVColumn(score.AddPiece());
    auto* sound = static_cast<TQVSound*>(CreateItem(itSound, column));
    sound->Data().SetI16(SoundItemRec::SoundNumber, 0);
    EXPECT_DOUBLE_EQ(sound->GetDuration(), 1.0);
    EXPECT_EQ(sound->Output()->Device, 3);
    // Past the end of the list: the own clip, here none.
    sound->Data().SetI16(SoundItemRec::SoundNumber, 1);
    sound->PrepareOutput();
    EXPECT_EQ(sound->Output()->Device, 3); // the earlier output stays, nothing prepared
}

TEST(UserSymbol, ItemsInOrderAndClasslessEntriesSkipped) {
    TQVText text(nullptr);
    text.Lines = {"sym"};
    TQVLine line(nullptr);
    line.SetX2(TQVViewStyle::vsComposition, 50);
    TQVUserSymbol symbol;
    symbol.SetSymbolSize(120, 40);
    // The symbol keeps copies, so the text and the line on the stack remain the test's own.
    symbol.AddItemCopies({&text, &line});
    ASSERT_EQ(symbol.Items().Count(), 2);

    TQVMemoryStream stream;
    symbol.SaveToStream(stream);
    TQVMemoryStream check(stream.Data());
    // Moves past the record to the item section, which opens with a 2-byte count followed by the
    // first item's type byte.
    check.SetPosition(4 + 2 + 2 + UserSymbolRec::Size);
    EXPECT_EQ(check.ReadU16(), 2);
    EXPECT_EQ(check.ReadU8(), 200);

    stream.SetPosition(0);
    TQVUserSymbol read;
    read.LoadFromStream(stream);
    ASSERT_EQ(read.Items().Count(), 2);
    EXPECT_EQ(read.SymbolWidth(), 120);
    EXPECT_EQ(static_cast<TQVText*>(read.Items()[0])->Lines, text.Lines);
    EXPECT_EQ(static_cast<TQVLine*>(read.Items()[1])->GetX2(TQVViewStyle::vsComposition), 50);

    // An entry of type 5 (no class) with a 30-byte block is passed over.
    TQVMemoryStream body;
    body.WriteU16(UserSymbolRec::Size);
    body.WriteBytes(std::vector<uint8_t>(UserSymbolRec::Size, 0));
    // The count includes the entry without a class, so the reader has to step over its block to
    // find the line behind it.
    body.WriteU16(2);
    body.WriteU8(5);
    body.WriteU32(30);
    body.WriteBytes(std::vector<uint8_t>(30, 0xAB));
    body.WriteU8(itLine);
    body.WriteBytes(BlockBytes(line));
    TQVMemoryStream hand(MakeBlock(2, body.Data()));
    TQVUserSymbol skipping;
    skipping.LoadFromStream(hand);
    // Ending exactly at the end shows that the unknown entry was skipped by its stated length and
    // the line was read from its proper start.
    EXPECT_EQ(hand.Position(), hand.Size());
    ASSERT_EQ(skipping.Items().Count(), 1);
    EXPECT_EQ(skipping.Items()[0]->ItemType(), itLine);
}
