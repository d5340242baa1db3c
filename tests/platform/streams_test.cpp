/*
 * Checks the binary streams in memory and on disk: numbers of different widths, short reads, read
 * limits, seeking, and files that cannot be opened. A failed read leaves the position where it
 * was. A limit lasts as long as its TQVReadLimit object, and when an inner one ends the outer one
 * holds again, which the nested blocks show.
 */
#include "tests/support/tempdir.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace qv;

TEST(Streams, LittleEndianRoundTripOfEveryWidth) {
    TQVMemoryStream s;
    s.WriteU8(0xAB);
    s.WriteI16(-2);
    s.WriteU16(0x1234);
    s.WriteI32(-100000);
    s.WriteU32(0xDEADBEEF);
    s.WriteI64(-5000000000LL);
    s.WriteSingle(1.5f);
    s.WriteDouble(-0.1);
    s.WriteExtended(1234.5);
    EXPECT_EQ(s.Size(), 1 + 2 + 2 + 4 + 4 + 8 + 4 + 8 + 10);
    // Byte order on the wire.
    EXPECT_EQ(s.Data()[3], 0x34);
    // The U8 and the I16 fill bytes 0 to 2, so 0x1234 begins at index 3, low byte first.
    EXPECT_EQ(s.Data()[4], 0x12);

    s.SetPosition(0);
    EXPECT_EQ(s.ReadU8(), 0xAB);
    EXPECT_EQ(s.ReadI16(), -2);
    EXPECT_EQ(s.ReadU16(), 0x1234);
    EXPECT_EQ(s.ReadI32(), -100000);
    EXPECT_EQ(s.ReadU32(), 0xDEADBEEFu);
    EXPECT_EQ(s.ReadI64(), -5000000000LL);
    EXPECT_EQ(s.ReadSingle(), 1.5f);
    EXPECT_EQ(s.ReadDouble(), -0.1);
    EXPECT_EQ(s.ReadExtended(), 1234.5);
    EXPECT_EQ(s.BytesLeft(), 0);
    EXPECT_THROW(s.ReadU8(), EQVReadError);
}

TEST(Streams, ShortReadRaisesAndConsumesNothing) {
    TQVMemoryStream s({1, 2, 3});
    EXPECT_THROW(s.ReadU32(), EQVReadError);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.ReadU16(), 0x0201);
    // One byte is left after the U16.
    EXPECT_THROW(s.Skip(2), EQVReadError);
    EXPECT_THROW(s.ReadBytes(1000000000), EQVReadError);
}

TEST(Streams, ReadLimitNestsAndRestores) {
    TQVMemoryStream s(std::vector<uint8_t>(20, 7));
    {
        TQVReadLimit outer(s, 10);
        EXPECT_EQ(s.BytesLeft(), 10);
        {
            // An inner limit can never reach beyond the outer one.
            TQVReadLimit inner(s, 50);
            EXPECT_EQ(inner.End(), 10);
        }
        s.SetPosition(8);
        // Position 8 leaves two bytes under the limit of 10, although the stream holds 20: too few
        // for a U32, just enough for a U16.
        EXPECT_THROW(s.ReadU32(), EQVReadError);
        EXPECT_EQ(s.ReadU16(), 0x0707);
        EXPECT_THROW(s.CheckAvailable(1), EQVReadError);
    }
    EXPECT_EQ(s.BytesLeft(), 10);
    // Ten bytes are left: 5 x 2 fits exactly, 6 x 2 = 12 does not.
    EXPECT_NO_THROW(s.CheckAvailable(5, 2));
    EXPECT_THROW(s.CheckAvailable(6, 2), EQVReadError);
    // A huge count never overflows the check.
    EXPECT_THROW(s.CheckAvailable(UINT64_MAX, 4), EQVReadError);
}

TEST(Streams, MemoryStreamSeekAndSize) {
    TQVMemoryStream s;
    s.WriteU32(1);
    s.SetPosition(10);
    // Writing beyond the end extends the stream to 10 + 1 bytes.
    s.WriteU8(9);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(s.Seek(-1, TQVSeekOrigin::End), 10);
    // 10 - 100 would be negative; the position stops at 0.
    EXPECT_EQ(s.Seek(-100, TQVSeekOrigin::Current), 0);
    s.SetSize(2);
    EXPECT_EQ(s.Size(), 2);
}

TEST(Streams, FileStreamWritesAndReadsBack) {
    const auto dir = qvtest::TestTempPath("qv_streams_test");
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "a.bin").string();
    {
        TQVFileStream f(name, TQVFileMode::Create);
        f.WriteU32(42);
        f.WriteExtended(-3.25);
        // 4 bytes for the U32 and 10 for the extended number.
        EXPECT_EQ(f.Size(), 14);
        f.Flush();
        f.Close();
    }
    TQVMemoryStream m;
    m.LoadFromFile(name);
    // LoadFromFile leaves the position at the start, so no SetPosition is needed.
    EXPECT_EQ(m.ReadU32(), 42u);
    EXPECT_EQ(m.ReadExtended(), -3.25);

    TQVFileStream f(name, TQVFileMode::OpenRead);
    EXPECT_EQ(f.Size(), 14);
    f.Skip(4);
    EXPECT_EQ(f.ReadExtended(), -3.25);
    EXPECT_THROW(f.ReadU8(), EQVReadError);
    std::filesystem::remove_all(dir);
}

TEST(Streams, OpeningAMissingFileRaises) {
    EXPECT_THROW(TQVFileStream("/nonexistent/dir/x.bin", TQVFileMode::OpenRead), EQVFileError);
    // Create makes the file but not the folders above it.
    EXPECT_THROW(TQVFileStream("/nonexistent/dir/x.bin", TQVFileMode::Create), EQVFileError);
}
