// Symbol files: what is written reads back whole; the old kind's records
// are converted; a damaged or cut file is refused by name without reading
// outside the file; a typed name is a base name.
#include <gtest/gtest.h>

#include "editor/tools/symbolfiles.h"
#include "model/graphics.h"
#include "model/routines.h"
#include "model/text.h"
#include "platform/base/exception.h"
#include "tests/support/tempdir.h"

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>

namespace {

using namespace qv;
namespace fs = std::filesystem;

std::vector<uint8_t> PngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

// A symbol of a text, a picture, a line, an ellipse and a pie.
void FillSymbol(TQVSymbolDescription& d) {
    d.Name = "Arrow";
    d.Group = "Arrows";
    d.Width = 300;
    d.Height = 120;
    // An item made with the description as its argument joins that description's list, so no
    // pointer is kept or deleted here. The order of creation is the order of Items(), which the
    // round-trip test compares type by type.
    auto* text = new TQVText(&d);
    text->Lines = {"up"};
    text->SetX(TQVViewStyle::vsAll, 16);
    auto* image = new TQVImage(&d);
    image->Picture.NewGraphic(TQVGraphicKind::Png)->LoadFromBytes(PngBytes());
    auto* line = new TQVLine(&d);
    line->SetX2(TQVViewStyle::vsAll, 80);
    CreateItem(itEllipse, &d);
    CreateItem(itPie, &d);
    (void)text, (void)image, (void)line;
}

std::vector<uint8_t> Written(const TQVSymbolDescription& d) {
    TQVMemoryStream stream;
    d.WriteToStream(stream);
    return stream.Data();
}

// The bytes come by value because the stream takes them over. An empty result means that the read
// went through. Only EQVError is caught, so an exception of another kind fails the test instead of
// passing for a refusal.
std::string ReadError(std::vector<uint8_t> bytes) {
    TQVSymbolDescription d;
    TQVMemoryStream stream(std::move(bytes));
    try {
        d.ReadFromStream(stream);
    } catch (const EQVError& e) {
        return e.Message();
    }
    return {};
}

// The head of a file: marker, title, version, section count and the
// sections before the items.
class TFileBuilder {
public:
    // The sections are cumulative: a count of 2 writes the name and the group, 4 adds the numbers
    // 10 and 4. A count of 5 writes no more than 4 does, because the fifth section is the items,
    // and the caller has to go on with U16 for their count.
    TFileBuilder(uint8_t marker, uint16_t version, uint16_t sections) {
        S.WriteU8(marker);
        WriteStreamString(S, "title");
        S.WriteU16(version);
        S.WriteU16(sections);
        if (sections >= 1) WriteStreamString(S, "name");
        if (sections >= 2) WriteStreamString(S, "group");
        if (sections >= 3) S.WriteI32(10);
        if (sections >= 4) S.WriteI32(4);
    }
    // An old record: its kind and length, fields by offset.
    TFileBuilder& Record(char kind, size_t length, std::initializer_list<std::pair<size_t, int16_t>> fields = {}) {
        // Bytes that no field sets stay zero. A field is put down low byte first, so {16, 45} in a
        // record of 18 bytes sets byte 16 to 45 and byte 17 to 0. The caller must keep at + 1
        // below the length.
        std::vector<uint8_t> r(length, 0);
        if (length > 0) r[0] = static_cast<uint8_t>(kind);
        for (auto [at, v] : fields) {
            r[at] = static_cast<uint8_t>(v & 0xFF);
            r[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
        S.WriteU8(static_cast<uint8_t>(length));
        S.WriteBytes(r);
        return *this;
    }
    // The text data after an old text record: font and lines.
    TFileBuilder& TextData(std::vector<std::string> lines) {
        WriteStreamString(S, "Arial");
        S.WriteU16(static_cast<uint16_t>(lines.size()));
        for (const auto& l : lines) WriteStreamString(S, l);
        return *this;
    }
    TFileBuilder& PictureHeader(uint16_t marker, uint16_t kind, int32_t count) {
        S.WriteU16(marker);
        S.WriteU16(kind);
        S.WriteI32(count);
        return *this;
    }
    TFileBuilder& U16(uint16_t v) { S.WriteU16(v); return *this; }
    TFileBuilder& Bytes(std::vector<uint8_t> b) { S.WriteBytes(b); return *this; }
    // Returns a copy, which lets a chain on a temporary builder end in Data() and still leave its
    // bytes to the caller.
    std::vector<uint8_t> Data() const { return S.Data(); }
    TQVMemoryStream S;
};

TEST(SymbolFile, WrittenSymbolReadsBackWithItsItemKinds) {
    TQVSymbolDescription written;
    FillSymbol(written);
    TQVSymbolDescription read;
    TQVMemoryStream stream(Written(written));
    read.ReadFromStream(stream);
    EXPECT_TRUE(read.Loaded);
    EXPECT_EQ(read.Version, SymbolFileVersion);
    EXPECT_EQ(read.Name, "Arrow");
    EXPECT_EQ(read.Group, "Arrows");
    EXPECT_EQ(read.Width, 300);
    EXPECT_EQ(read.Height, 120);
    ASSERT_EQ(read.Items().Count(), 5);
    const uint8_t types[] = {itText, itImage, itLine, itEllipse, itPie};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read.Items()[i]->ItemType(), types[i]);
    EXPECT_EQ(dynamic_cast<TQVText*>(read.Items()[0])->Lines, std::vector<std::string>{"up"});
    const auto* image = dynamic_cast<TQVImage*>(read.Items()[1]);
    ASSERT_TRUE(image->Picture.Graphic());
    EXPECT_EQ(image->Picture.Graphic()->Width(), 4);
    // Writing again what was read must give the same bytes. This covers the values that have no
    // check of their own, such as the text's position 16 and the line's end 80.
    EXPECT_EQ(Written(read), Written(written));
}

// Every cut of a written file is refused: no cut reads as a whole file, and
// none reads past its end (the stream holds exactly the cut's bytes).
TEST(SymbolFile, EveryCutOfAWrittenFileIsRefused) {
    TQVSymbolDescription written;
    FillSymbol(written);
    const std::vector<uint8_t> whole = Written(written);
    // n is the number of bytes kept, from 0, the empty file, to one less than the whole. The check
    // after the loop reads the uncut bytes, which shows that the refusals come from the cut and
    // not from the symbol itself.
    for (size_t n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(ReadError({whole.begin(), whole.begin() + static_cast<ptrdiff_t>(n)}).empty()) << n;
    EXPECT_TRUE(ReadError(whole).empty());
}

TEST(SymbolFile, DamagedFilesAreRefusedWithTheirReason) {
    // Three picture bytes follow the header whatever count it claims: 3 fits exactly, 4 asks for
    // one byte too many, and -1 is no length at all.
    const auto oldPicture = [](int32_t count) {
        return TFileBuilder(0xC8, 800, 5).U16(1).Record('>', 12).PictureHeader(1, 258, count).Bytes({1, 2, 3}).Data();
    };
    struct TCase {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Message; // empty: any read error
    };
    // The marker decides which version limit holds: 1024 still reads with 0xA0 and 800 with 0xC8,
    // so 1025 and 801 are each one too high. The messages are compared letter for letter, so their
    // spelling here has to stay the same as the reader's.
    const TCase cases[] = {
        {"another marker", TFileBuilder(0x11, 1024, 0).Data(), "File is not symbol"},
        {"version 1025", TFileBuilder(0xA0, 1025, 0).Data(), "Version of file is more then 4.0"},
        {"old version 801", TFileBuilder(0xC8, 801, 0).Data(), "Version of file is more then 3.2"},
        {"old picture count -1", oldPicture(-1), ""},
        {"old picture count past the end", oldPicture(4), ""},
        {"old text record of 10 bytes", TFileBuilder(0xC8, 800, 5).U16(1).Record('=', 10).TextData({"a"}).Data(), ""},
        {"old text lines past the end", TFileBuilder(0xC8, 800, 5).U16(1).Record('=', 16).U16(0).U16(3).Data(), ""},
        {"item count past the end", TFileBuilder(0xA0, 1024, 5).U16(40000).Data(), ""},
    };
    for (const TCase& c : cases) {
        const std::string error = ReadError(c.Bytes);
        EXPECT_FALSE(error.empty()) << c.What;
        if (*c.Message) {
            EXPECT_EQ(error, c.Message) << c.What;
        }
    }
    // The last byte of the picture makes the file whole.
    EXPECT_TRUE(ReadError(oldPicture(3)).empty());
}

TEST(SymbolFile, SectionsAndItemsReadAsFarAsTheFileHasThem) {
    TQVSymbolDescription none;
    TQVMemoryStream empty(TFileBuilder(0xA0, 1024, 0).Data());
    none.ReadFromStream(empty);
    EXPECT_EQ(none.Name, "");
    EXPECT_EQ(none.Width, 0);
    TQVSymbolDescription two;
    TQVMemoryStream named(TFileBuilder(0xA0, 1024, 2).Data());
    two.ReadFromStream(named);
    EXPECT_EQ(two.Name, "name");
    EXPECT_EQ(two.Group, "group");
    EXPECT_EQ(two.Width, 0);

    // The third item's type byte has no class: the first two stay.
    TQVSymbolDescription three;
    new TQVLine(&three);
    new TQVLine(&three);
    TFileBuilder b(0xA0, 1024, 5);
    b.U16(3);
    for (int i = 0; i < 2; ++i) {
        b.S.WriteU8(itLine);
        three.Items()[i]->SaveToStream(b.S);
    }
    // The count announces three items, but only two and this lone type byte follow. The unknown
    // type ends the items without an error, unlike the count of 40000 with nothing behind it,
    // which is refused.
    b.S.WriteU8(250);
    TQVSymbolDescription cut;
    TQVMemoryStream in(b.Data());
    cut.ReadFromStream(in);
    EXPECT_EQ(cut.Items().Count(), 2);
}

TEST(SymbolFile, OldRecordsBecomeItemsInEighths) {
    const std::vector<uint8_t> bytes =
        TFileBuilder(0xC8, 800, 5)
            .U16(5)
            .Record('=', 16, {{2, 5}, {4, 2}})
            .TextData({"one", "two"})
            .Record('=', 18, {{16, 45}})
            .TextData({})
            .Record('Z', 7)                                   // unknown kind: skipped
            .Record('>', 12, {{2, 1}, {6, 10}})
            .PictureHeader(2, 258, 3)                         // another marker: its bytes skipped
            .Bytes({9, 9, 9})
            .Record('C', 35, {{2, 3}, {6, 4}, {10, 1}, {14, 2}})
            .Data();
    TQVSymbolDescription d;
    TQVMemoryStream stream(bytes);
    d.ReadFromStream(stream);
    // The head stores 10 and 4, and the size comes out nine times as large, 90 and 36, while the
    // positions in the records are multiplied by eight.
    EXPECT_EQ(d.Width, 90);
    EXPECT_EQ(d.Height, 36);
    // Five records give four items, as 'Z' leaves none. The reader has to step over exactly its 7
    // bytes, or the records after it would be read from the wrong place.
    ASSERT_EQ(d.Items().Count(), 4);
    const auto* text = dynamic_cast<TQVText*>(d.Items()[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetX(TQVViewStyle::vsComposition), 40);
    EXPECT_EQ(text->GetY(TQVViewStyle::vsComposition), 16);
    EXPECT_EQ(text->Lines, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(text->FontName, "Arial");
    EXPECT_EQ(text->Data().I16(TextRec::Angle), 0);  // 16 bytes: left at its default
    EXPECT_EQ(text->Data().U16(TextRec::Page), 1);   // page index 0 + 1
    EXPECT_EQ(d.Items()[1]->Data().I16(TextRec::Angle), 45);
    const auto* image = dynamic_cast<TQVImage*>(d.Items()[2]);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Data().I16(ImageRec::Width), 80);
    // The image item stays although its picture was not taken over. That the 'C' record behind it
    // still reads as a pie shows that the three picture bytes were stepped over.
    EXPECT_FALSE(image->Picture.Graphic());
    EXPECT_EQ(d.Items()[3]->ItemType(), itPie);
    EXPECT_EQ(d.Items()[3]->Data().I16(ArcRec::StartX), 8);
    EXPECT_EQ(d.Items()[3]->Data().I16(ArcRec::EndX), 16);
}

TEST(SymbolFile, FilesAreFoundByNameAndRefusedByName) {
    const fs::path folder = qvtest::TestTempPath("symbol-files");
    fs::remove_all(folder);
    const TQVSymbolFolders folders{(folder / "user").string(), (folder / "program").string()};
    TQVSymbolDescription written;
    FillSymbol(written);
    written.FileName = "arrow.txt"; // the extension becomes .smb
    written.SaveByName(folders);
    EXPECT_TRUE(fs::exists(folder / "user" / "arrow.smb"));

    TQVSymbolDescription read;
    read.FileName = "arrow";
    EXPECT_TRUE(read.LoadByName(folders));
    EXPECT_EQ(read.Items().Count(), 5);
    TQVSymbolDescription missing;
    missing.FileName = "nothing";
    // A name without a file is an answer and not an error: false comes back and nothing is thrown,
    // whereas a damaged file throws.
    EXPECT_FALSE(missing.LoadByName(folders));
    EXPECT_FALSE(missing.Loaded);

    // A cut file and one above 16 MiB are refused with their path.
    const fs::path cut = folder / "user" / "cut.smb";
    std::vector<uint8_t> bytes = Written(written);
    // The stream is a temporary that closes at the end of the statement, so the 20 bytes are in
    // the file before it is read below.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 20);
    const fs::path big = folder / "user" / "big.smb";
    std::ofstream(big, std::ios::binary).put('\xA0');
    fs::resize_file(big, MaxSymbolFileSize + 1);
    for (const fs::path& path : {cut, big}) {
        TQVSymbolDescription d;
        try {
            d.LoadFromFile(path.string());
            ADD_FAILURE() << path;
        } catch (const EQVError& e) {
            EXPECT_NE(e.Message().find(path.string()), std::string::npos) << e.Message();
        }
    }
    fs::remove_all(folder);
}

TEST(SymbolFile, ATypedNameIsABaseName) {
    for (const char* name : {"arrow", "my arrow.smb", "a.b"}) EXPECT_TRUE(IsSymbolBaseName(name)) << name;
    // A dot inside a name is allowed, as in "a.b", but not two in a row, even in "a..b", nor one
    // at the start. Both kinds of slash, a control character such as the tab, and the empty name
    // are refused too.
    for (const char* name : {"", "../x", "a/b", "a\\b", "..", "x/../y", "a..b", "tab\tname", ".hidden"})
        EXPECT_FALSE(IsSymbolBaseName(name)) << name;
    const fs::path folder = qvtest::TestTempPath("symbol-names");
    fs::remove_all(folder);
    for (const char* name : {"../x", "a/b"}) {
        TQVSymbolDescription d;
        d.FileName = name;
        EXPECT_THROW(d.SaveByName({(folder / "user").string(), {}}), EQVError) << name;
    }
    // These are the places the two names would have reached: "../x" leads out of the user folder,
    // and "a/b" needs a folder "a" inside it.
    EXPECT_FALSE(fs::exists(folder / "x.smb"));
    EXPECT_FALSE(fs::exists(folder / "user" / "a"));
    fs::remove_all(folder);
}

} // namespace
