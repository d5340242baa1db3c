// Drum styles: reading ".drm" files (and damaged ones), the Drums.ini list,
// registration in a score by name, and the button painters.
#include "editor/palettes/drumstyles.h"

#include "model/measure.h"
#include "model/note.h"
#include "scorewindow/window.h"
#include "model/score.h"
#include "platform/graphics/canvas.h"
#include "tests/document/testhost.h"
#include "tests/palettes/notesfixture.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qv::TECDrumDescription;
using qv::TQVDrumStyles;

// The bytes of a ".drm" file.
struct TDrumFile {
    // A reader must find this byte first; the case with 'X' in its place is refused as "File is
    // not drum style".
    uint8_t Marker = '(';
    std::string Title = "Drum style";
    // 800 is accepted and 801 refused, so the cases stand on both sides of the version limit.
    uint16_t Version = 800;
    // Says how many of Name, Hint, Head and Font follow, in that order. Bytes() writes just that
    // many, so with 2 the file ends after the hint.
    uint16_t Count = 4;
    std::string Name = "Cross";
    std::string Hint = "Cross head";
    std::vector<uint8_t> Head = std::vector<uint8_t>(16, 0);
    std::string Font = "Other Font";

    // Lays the file out as marker, title, version, count, then the counted fields. With the
    // default values that makes 1 + 12 + 2 + 2 + 7 + 12 + 18 + 12 = 66 bytes.
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out{Marker};
        // Low byte first, whatever the machine's own order: 800 is 0x0320 and goes out as 20 03.
        auto u16 = [&](uint16_t v) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>(v >> 8));
        };
        // A 16-bit length and then the characters, with no terminator: "Cross" becomes 05 00 and
        // five letters. A wrong length therefore shifts everything behind it.
        auto text = [&](const std::string& s) {
            u16(static_cast<uint16_t>(s.size()));
            out.insert(out.end(), s.begin(), s.end());
        };
        text(Title);
        u16(Version);
        u16(Count);
        if (Count >= 1) text(Name);
        if (Count >= 2) text(Hint);
        // The head carries its own length as the texts do, which is what lets a file hold a record
        // longer than 16 bytes.
        if (Count >= 3) {
            u16(static_cast<uint16_t>(Head.size()));
            out.insert(out.end(), Head.begin(), Head.end());
        }
        if (Count >= 4) text(Font);
        return out;
    }
};

// A head record: glyph, stem change, flags, size.
std::vector<uint8_t> HeadBytes(uint16_t glyph, int16_t stem, uint8_t flags, uint8_t size, size_t length = 16) {
    // The length must be at least 13, because byte 12 is written below without a check. Bytes that
    // are not set stay 0.
    std::vector<uint8_t> head(length, 0);
    // Bytes 34 12 read back as the word 0x1234, so a reader that swapped the two bytes would show
    // 0x3412.
    head[0] = 0x34;
    head[1] = 0x12;
    // The stem change is signed and stored in two's complement: -16 is 0xFFF0 and goes out as F0
    // FF.
    head[2] = static_cast<uint8_t>(stem & 0xFF);
    head[3] = static_cast<uint8_t>((stem >> 8) & 0xFF);
    head[4] = static_cast<uint8_t>(glyph & 0xFF);
    head[5] = static_cast<uint8_t>(glyph >> 8);
    head[6] = flags;
    head[8] = size;
    head[12] = 7;
    // Filler past the 16 known bytes. A reader that failed to skip it would take EE EE for the
    // length of the font name that follows.
    for (size_t i = 16; i < length; ++i) head[i] = 0xEE;
    return head;
}

// A program folder with Templates/ and Drums.ini.
class DrumStylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an interrupted earlier run may have left, since a stray style file would
        // change which names the list accepts.
        fs::remove_all(Folder);
        fs::create_directories(Folder / "Templates");
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Replaces a file of the same name, which the tests use to change a style between reads.
    // Binary mode keeps bytes such as 0x0A from being translated, and the stream closes on return,
    // so the file is complete before anything reads it.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream file(Folder / "Templates" / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Writes the section header itself, so callers pass just the DrumMax and DrumN lines.
    void WriteList(const std::string& text) {
        std::ofstream file(Folder / "Drums.ini", std::ios::trunc);
        file << "[Drums]\n" << text;
    }
    // A list of one description reading `name`, its reports collected.
    void ListOne(TQVDrumStyles& styles, const std::string& name) {
        // The handler may be set after LoadDrums because listing reads no style file; reading
        // waits for Loaded(). The handler captures the fixture, and Reports is not cleared here,
        // so a test that lists repeatedly must clear it.
        WriteList("DrumMax=1\nDrum0=" + name + "\n");
        styles.LoadDrums(Folder.string());
        styles.OnReadError = [this](const std::string& caption, const std::string& text) {
            Reports.push_back(caption + ": " + text);
        };
    }

    fs::path Folder = qvtest::TestTempPath("drumstyles");
    std::vector<std::string> Reports;
};

TEST_F(DrumStylesTest, FilesAreReadAsTheirFieldsAllow) {
    struct Case {
        const char* what;
        TDrumFile file;
        // Doubles as the expected FError and as the text after "Style.drm: " in the report.
        std::string error; // empty: read
    };
    TDrumFile version800;
    TDrumFile version801;
    version801.Version = 801;
    TDrumFile marker;
    marker.Marker = 'X';
    TDrumFile two;
    two.Count = 2;
    TDrumFile longHead;
    // Every field gets a value unlike the defaults, and the length is 20 instead of 16. The font
    // name behind it shows whether the reader ended up at the right place after the extra four
    // bytes.
    longHead.Head = HeadBytes(211, -16, 0x80, 90, 20);
    longHead.Font = "After Head";
    const Case cases[] = {
        {"version 800", version800, ""},
        {"version 801", version801, "Version of file is more then 3.2"},
        {"wrong marker", marker, "File is not drum style"},
        {"count 2", two, ""},
        {"20-byte head", longHead, ""},
    };
    for (const Case& c : cases) {
        // The file name is the same for all the cases, so the reports are emptied and a new style
        // list is made each time; a list that had already read Style.drm would not read it again.
        Reports.clear();
        WriteFile("Style.drm", c.file.Bytes());
        TQVDrumStyles styles;
        ListOne(styles, "Style.drm");
        ASSERT_EQ(styles.Count(), 1) << c.what;
        // Loaded() is the call that reads the file. FLoaded is true afterwards even for a refused
        // file: it records that reading was tried, and FError tells how it went.
        const TECDrumDescription& d = *styles.Loaded(0);
        EXPECT_TRUE(d.FLoaded) << c.what;
        EXPECT_EQ(d.FError, c.error) << c.what;
        // A report is queued instead of being made inside Loaded(), so a style can be read while
        // painting without a message appearing in the middle of it. It arrives with
        // processEvents() below.
        EXPECT_TRUE(Reports.empty()) << c.what << ": reported before the event loop ran";
        QCoreApplication::processEvents();
        if (!c.error.empty()) {
            EXPECT_EQ(Reports, std::vector<std::string>{"Style.drm: " + c.error}) << c.what;
            EXPECT_EQ(d.FName, "") << c.what;
            // The file holds 801 here, yet the version stays 0: a refused file leaves none of its
            // values behind, not even those read before the refusal.
            EXPECT_EQ(d.FVersion, 0) << c.what << ": a damaged file keeps the defaults";
            EXPECT_EQ(d.FFontName, "Corvant Glyphs") << c.what;
            EXPECT_EQ(d.Size(), 100) << c.what;
            continue;
        }
        EXPECT_TRUE(Reports.empty()) << c.what;
        EXPECT_EQ(d.FVersion, c.file.Version) << c.what;
        EXPECT_EQ(d.FName, c.file.Name) << c.what;
        EXPECT_EQ(d.FHint, c.file.Hint) << c.what;
    }

    // Count 2: the name and the hint, the default face and size.
    WriteFile("Style.drm", two.Bytes());
    TQVDrumStyles styles;
    ListOne(styles, "Style.drm");
    const TECDrumDescription& d = *styles.Loaded(0);
    EXPECT_EQ(d.FFontName, "Corvant Glyphs");
    EXPECT_EQ(d.Size(), 100);
    // With a count of 2 there is no head record at all, so glyph and size come from the
    // description's defaults and not from bytes of the file.
    EXPECT_EQ(d.Glyph(), 0);

    // A 20-byte head: 16 taken, 4 skipped, the face after it read whole.
    WriteFile("Long.drm", longHead.Bytes());
    TQVDrumStyles longStyles;
    ListOne(longStyles, "Long.drm");
    const TECDrumDescription& l = *longStyles.Loaded(0);
    EXPECT_EQ(l.FError, "");
    EXPECT_EQ(l.Glyph(), 211);
    // The negative value shows that both bytes are joined before the sign is taken; F0 FF read as
    // unsigned would give 65520.
    EXPECT_EQ(l.StemChange(), -16);
    EXPECT_EQ(l.Flags(), 0x80);
    EXPECT_EQ(l.Size(), 90);
    EXPECT_EQ(l.Word0(), 0x1234);
    EXPECT_EQ(l.Last(), 7);
    EXPECT_EQ(l.FFontName, "After Head");
}

TEST_F(DrumStylesTest, AFileCutAtAnyByteKeepsTheDefaultsAndIsReportedOnceAndNeverReadAgain) {
    TDrumFile whole;
    // Glyph 212 and size 80 differ from the defaults 0 and 100, so a value kept from a cut file
    // would show.
    whole.Head = HeadBytes(212, 8, 0, 80);
    const std::vector<uint8_t> bytes = whole.Bytes();
    // Runs from an empty file to one lacking just the last letter of the font name: 66 lengths, 0
    // to 65. Each cut falls inside a field or between two, and the count still promises four.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Reports.clear();
        WriteFile("Cut.drm", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        TQVDrumStyles styles;
        ListOne(styles, "Cut.drm");
        ASSERT_EQ(styles.Count(), 1);
        const TECDrumDescription& d = *styles.Loaded(0);
        // The wording may depend on where the cut falls, so the test asks just that there is an
        // error.
        EXPECT_FALSE(d.FError.empty()) << "cut at " << cut;
        // From cut 24 on, the name is whole in the file, but it must still be dropped: a style is
        // taken entirely or not at all.
        EXPECT_EQ(d.FName, "") << "cut at " << cut;
        EXPECT_EQ(d.FHint, "") << "cut at " << cut;
        EXPECT_EQ(d.Glyph(), 0) << "cut at " << cut;
        EXPECT_EQ(d.Size(), 100) << "cut at " << cut;
        EXPECT_EQ(d.FFontName, "Corvant Glyphs") << "cut at " << cut;
        // Asked again (a repaint, a registration): no second read, no second report.
        WriteFile("Cut.drm", bytes);
        styles.Loaded(0);
        // Delivers what both Loaded() calls may have queued, so a second report would be counted
        // here.
        QCoreApplication::processEvents();
        EXPECT_EQ(Reports.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(styles.Item(0)->FName, "") << "cut at " << cut;
    }
    // The whole file reads.
    Reports.clear();
    // Relies on the last pass of the loop having left the whole file in place. A new list is
    // needed, because the old ones remember their failure.
    TQVDrumStyles styles;
    ListOne(styles, "Cut.drm");
    EXPECT_EQ(styles.Loaded(0)->FName, "Cross");
    EXPECT_EQ(styles.Item(0)->Glyph(), 212);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Reports.empty());
}

TEST_F(DrumStylesTest, TheListTakesPlainNamesOfExistingFilesUpToItsBound) {
    WriteFile("One.drm", TDrumFile{}.Bytes());
    WriteFile("Two.drm", TDrumFile{}.Bytes());
    // These files exist, so when the list refuses their names it is the path that is refused and
    // not a missing file. A lone "(" is enough content, because listing does not read it.
    fs::create_directories(Folder / "Templates" / "sub");
    std::ofstream(Folder / "Templates" / "sub" / "Deep.drm") << "(";
    std::ofstream(Folder / "Outside.drm") << "(";
    struct Case {
        const char* what;
        std::string list;
        std::vector<std::string> names;
    };
    // An entry keeps the name as written, though the file looked for ends in .drm: One.txt is
    // listed because One.drm exists. A DrumMax out of range empties the list instead of being cut
    // down, even with a good Drum0. At 250 the last index is 249, whose head style is 249 + 5 =
    // 254.
    const Case cases[] = {
        {"the second of three empty", "DrumMax=3\nDrum0=One.drm\nDrum1=\nDrum2=Two.drm\n", {"One.drm", "Two.drm"}},
        {"the extension replaced", "DrumMax=2\nDrum0=One.txt\nDrum1=Two\n", {"One.txt", "Two"}},
        {"a missing file skipped", "DrumMax=2\nDrum0=Gone.drm\nDrum1=One.drm\n", {"One.drm"}},
        {"no folders, no way up",
         "DrumMax=5\nDrum0=sub/Deep.drm\nDrum1=../Outside.drm\nDrum2=..\nDrum3=sub\\Deep.drm\nDrum4=" +
             (Folder / "Templates" / "One.drm").string() + "\n",
         {}},
        {"DrumMax beyond what a head style holds", "DrumMax=251\nDrum0=One.drm\n", {}},
        {"DrumMax below 0", "DrumMax=-1\nDrum0=One.drm\n", {}},
        {"DrumMax at its bound", "DrumMax=250\nDrum0=One.drm\nDrum249=Two.drm\n", {"One.drm", "Two.drm"}},
        {"no DrumMax", "Drum0=One.drm\n", {}},
    };
    for (const Case& c : cases) {
        WriteList(c.list);
        TQVDrumStyles styles;
        styles.LoadDrums(Folder.string());
        std::vector<std::string> names;
        for (int i = 0; i < styles.Count(); ++i) {
            names.push_back(styles.Item(i)->FFileName);
            EXPECT_FALSE(styles.Item(i)->FLoaded) << c.what << ": nothing is read when listed";
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
    // A missing list file is no error; it gives an empty palette.
    fs::remove(Folder / "Drums.ini");
    TQVDrumStyles none;
    none.LoadDrums(Folder.string());
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(DrumStylesTest, RegistrationAppendsTheMissingStylesByNameAndNeverClears) {
    qv::TQVScore score;
    qvtest::BuildTestScore(score, 1);
    // Two styles of the score's own, and notes headed by them.
    score.AddDrumStyle("Foreign A", 0, 0, 100, "Corvant Glyphs", 101, 0, 0);
    score.AddDrumStyle("Foreign B", 0, 0, 100, "Corvant Glyphs", 102, 0, 0);
    std::vector<qv::TQVNote*> notes;
    qv::TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    for (int i = 0; i < measure->GetItemCount(); ++i)
        if (auto* note = dynamic_cast<qv::TQVNote*>(measure->GetItem(i))) notes.push_back(note);
    ASSERT_GE(notes.size(), 2u);
    notes[0]->Data().SetU8(qv::NoteRec::HeadStyle, 5);
    notes[1]->Data().SetU8(qv::NoteRec::HeadStyle, 6);

    // The descriptions are built in memory. FLoaded marks them as read already, which keeps the
    // palette from looking for files.
    TQVDrumStyles palette;
    for (const char* name : {"Cross", "foreign b", "Triangle"}) {
        auto d = std::make_unique<TECDrumDescription>();
        d->FName = name;
        d->FLoaded = true;
        d->FHead[qv::DrumHead::Glyph] = 200;
        palette.Add(std::move(d));
    }
    // "foreign b" is the score's own record: kept, not replaced.
    EXPECT_EQ(palette.DrumHeadStyle(score, 1), 6);
    // Triangle is asked for before Cross and still gets 8, not 7: the first call already appended
    // all the missing styles in palette order, Cross at index 2 and Triangle at 3.
    EXPECT_EQ(palette.DrumHeadStyle(score, 2), 8);
    EXPECT_EQ(palette.DrumHeadStyle(score, 0), 7);
    EXPECT_EQ(palette.DrumHeadStyle(score, 3), 0) << "no style selected: an ordinary head";
    // The two own styles plus Cross and Triangle. Three calls with a valid index added each of
    // them once.
    ASSERT_EQ(score.GetDrumStyleCount(), 4);
    // The glyph is still the score's 102 and not the palette's 200, so a match by name does not
    // overwrite the record.
    EXPECT_EQ(score.GetDrumStyle(1)->Data.U16(qv::DrumStyleRec::Glyph), 102);

    // Three palette styles, none the score's: five records.
    qv::TQVScore other;
    qvtest::BuildTestScore(other, 1);
    other.AddDrumStyle("Foreign A", 0, 0, 100, "Corvant Glyphs", 101, 0, 0);
    other.AddDrumStyle("Foreign B", 0, 0, 100, "Corvant Glyphs", 102, 0, 0);
    // The renamed style no longer matches anything in the second score, so all three palette
    // styles have to be appended.
    palette.Item(1)->FName = "Diamond";
    // This returns the plain index in the score, without the 5 that DrumHeadStyle adds: two own
    // styles, then Cross at 2 and Diamond at 3. Without a selected style the next call returns -1
    // and adds nothing further.
    EXPECT_EQ(palette.RegisterDrumStyles(other, 1), 3);
    EXPECT_EQ(palette.RegisterDrumStyles(other), -1);
    ASSERT_EQ(other.GetDrumStyleCount(), 5);
    const char* expected[] = {"Foreign A", "Foreign B", "Cross", "Diamond", "Triangle"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(other.GetDrumStyle(i)->Name, expected[i]);

    // The old notes' heads still name the score's own styles.
    EXPECT_EQ(notes[0]->Data().U8(qv::NoteRec::HeadStyle), 5);
    EXPECT_EQ(score.GetDrumStyle(notes[0]->Data().U8(qv::NoteRec::HeadStyle) - 5)->Name, "Foreign A");
    EXPECT_EQ(score.GetDrumStyle(notes[1]->Data().U8(qv::NoteRec::HeadStyle) - 5)->Name, "Foreign B");
}

TEST_F(DrumStylesTest, PaintersDrawTheirFaces) {
    TDrumFile file;
    file.Head = HeadBytes(211, 16, 0x80, 100);
    WriteFile("Cross.drm", file.Bytes());
    TQVDrumStyles styles;
    ListOne(styles, "Cross.drm");
    const TECDrumDescription* cross = styles.Loaded(0);

    // One row per painter: up and pressed.
    const int face = 22;
    // Cells 0 to 2 hold the drum buttons and cells 3 to 8 the head styles 0 to 5. The upper row is
    // up, the lower one pressed.
    QImage sheet(face * 12, face * 2, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    // Counts pixels clearly darker than the white ground. The loops include right() and bottom(),
    // which in QRect are the last column and row inside the rectangle.
    auto inked = [&](const QRect& r) {
        int count = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(sheet.pixel(x, y)) < 160) ++count;
        return count;
    };
    {
        // The inner scope ends the painter before the sheet is scaled, saved and examined.
        QPainter painter(&sheet);
        for (int pressed = 0; pressed < 2; ++pressed) {
            const int y = pressed * face;
            qv::DrawDrumButton(painter, QRect(0, y, face, face), nullptr, true, pressed);
            qv::DrawDrumButton(painter, QRect(face, y, face, face), cross, false, pressed);
            qv::DrawDrumButton(painter, QRect(2 * face, y, face, face), nullptr, false, pressed);
            for (int style = 0; style <= 5; ++style)
                qv::DrawHeadStyle(painter, QRect((3 + style) * face, y, face, face), style, pressed);
        }
    }
    QDir().mkpath(QV_PAGES_DIR "/palettes");
    // Enlarged three times for looking at; the checks below read the sheet at its real size.
    sheet.scaled(sheet.size() * 3).save(QV_PAGES_DIR "/palettes/drum-painters.png");

    for (int pressed = 0; pressed < 2; ++pressed) {
        const int y = pressed * face;
        // Cells 4 to 7 are head styles 1 to 4. Cells 3 and 8 are left out, as they must stay
        // blank.
        for (int i : {0, 1, 2, 4, 5, 6, 7})
            EXPECT_GT(inked(QRect(i * face, y, face, face)), 10) << "face " << i << " pressed " << pressed;
        EXPECT_EQ(inked(QRect(3 * face, y, face, face)), 0) << "head style 0 paints nothing";
        EXPECT_EQ(inked(QRect(8 * face, y, face, face)), 0) << "head style 5 paints nothing";
    }
    // The description's stem stands at x + 12 (flag bit 7) and reaches
    // y + 18 (16 + 16 / 8); the plain head's at x + 14 ends at y + 16.
    EXPECT_LT(qGray(sheet.pixel(face + 12, 18)), 160);
    EXPECT_GT(qGray(sheet.pixel(face + 14, 6)), 160);
    EXPECT_LT(qGray(sheet.pixel(2 * face + 14, 6)), 160);
    EXPECT_GT(qGray(sheet.pixel(2 * face + 14, 18)), 160);
    // Pressed: a grey shadow below right of the black face.
    bool grey = false;
    // Searches the pressed face in cell 0, which fills rows 22 to 43, for a tone between the black
    // face and the white ground. The first hit ends both loops.
    for (int x = 0; x < face && !grey; ++x)
        for (int yy = face; yy < 2 * face && !grey; ++yy) {
            const QRgb p = sheet.pixel(x, yy);
            grey = qGray(p) > 100 && qGray(p) < 160;
        }
    EXPECT_TRUE(grey);
}

TEST(ShippedDrumStylesTest, TheProgramsStylesReadWholeAndTheirHeadsAreInTheMusicFont) {
    TQVDrumStyles styles;
    std::vector<std::string> reports;
    styles.OnReadError = [&](const std::string& caption, const std::string& text) { reports.push_back(caption + text); };
    styles.LoadDrums(QV_PROGRAM_DIR);
    // Stops the test on another count, because the map's style numbers are positions in this list.
    ASSERT_EQ(styles.Count(), 5);
    EXPECT_EQ(styles.Item(0)->FFileName, "Cross.drm") << "the drum map's style 0 is a cross";
    qv::TQVBitmapCanvas canvas(40, 40);
    qv::TQVFont font;
    font.Name = "Corvant Glyphs";
    font.Size = 16;
    canvas.SetFont(font);
    for (int i = 0; i < styles.Count(); ++i) {
        const TECDrumDescription& d = *styles.Loaded(i);
        EXPECT_EQ(d.FError, "") << d.FFileName;
        EXPECT_FALSE(d.FName.empty()) << d.FFileName;
        EXPECT_FALSE(d.FHint.empty()) << d.FFileName;
        EXPECT_EQ(d.Size(), 100) << d.FFileName;
        // A glyph number read correctly could still have no shape in the font; measured ink wider
        // than 3 pixels shows that there is something to draw.
        EXPECT_GT(canvas.GlyphInkF(static_cast<uint8_t>(d.Glyph())).Width(), 3) << d.FFileName;
    }
    // Reports arrive through the event loop, so without this call the list would be empty even
    // after a failed read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.empty());
    // Their faces, up and pressed.
    QImage sheet(22 * styles.Count(), 44, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        // Item() is enough here, as the loop above has already read each style through Loaded().
        for (int i = 0; i < styles.Count(); ++i)
            for (int pressed = 0; pressed < 2; ++pressed)
                qv::DrawDrumButton(painter, QRect(22 * i, 22 * pressed, 22, 22), styles.Item(i), false, pressed);
    }
    QDir().mkpath(QV_PAGES_DIR "/palettes");
    sheet.scaled(sheet.size() * 3).save(QV_PAGES_DIR "/palettes/drum-styles.png");
}

// The notes palette's drum styles in a real document form: the host answers
// the head of a new drum note from the palette, as the main form does.
class TDrumHost : public qvtest::TNotesHost {
public:
    using TNotesHost::TNotesHost;
    // Falls back to 0, an ordinary head, while there is no notes palette or no active document.
    int GetNotesDrumStyle() override {
        return Notes && Active ? Notes->GetDrumHeadStyle(*Active->QVScore) : 0;
    }
};

class NotesDrumStylesTest : public qvtest::TNotesTest {
protected:
    void SetUp() override {
        TNotesTest::SetUp();
        // Replaces the base fixture's host before a document or palette is made, so that they are
        // all built on the one that answers for drum styles.
        Host = std::make_unique<TDrumHost>(Ini);
    }
    // Fills the palette with styles that need no files, in the order of the names and with glyphs
    // from 211 upwards.
    qv::TFNotes& MakeDrumNotes(std::initializer_list<const char*> names) {
        qv::TFNotes& notes = MakeNotes();
        notes.FDrums.ClearDrums();
        uint16_t glyph = 211;
        for (const char* name : names) {
            auto d = std::make_unique<TECDrumDescription>();
            d->FName = name;
            d->FLoaded = true;
            d->FHead[qv::DrumHead::Glyph] = static_cast<uint8_t>(glyph++);
            notes.FDrums.Add(std::move(d));
        }
        return notes;
    }
    // Keeps the order of the measure's items and leaves out those that are not notes.
    static std::vector<qv::TQVNote*> NotesOf(qv::TQVMeasure& measure) {
        std::vector<qv::TQVNote*> notes;
        for (int i = 0; i < measure.GetItemCount(); ++i)
            if (auto* note = dynamic_cast<qv::TQVNote*>(measure.GetItem(i))) notes.push_back(note);
        return notes;
    }
};

TEST_F(NotesDrumStylesTest, ANewDrumNoteTakesTheChosenStyleRegisteredBesideTheScoresOwn) {
    qv::TFFileEditor& editor = OpenActive();
    qv::TQVScore& score = *editor.QVScore;
    score.AddDrumStyle("Foreign A", 0, 0, 100, "Corvant Glyphs", 101, 0, 0);
    score.AddDrumStyle("Foreign B", 0, 0, 100, "Corvant Glyphs", 102, 0, 0);
    // Measure 2 lies apart from measure 0, where the new note is entered, so its two marked notes
    // should be left alone.
    qv::TQVMeasure& later = *score.GetPiece(0)->GetPart(0)->GetMeasure(2);
    std::vector<qv::TQVNote*> old = NotesOf(later);
    ASSERT_GE(old.size(), 2u);
    old[0]->Data().SetU8(qv::NoteRec::HeadStyle, 5);
    old[1]->Data().SetU8(qv::NoteRec::HeadStyle, 6);

    qv::TFNotes& notes = MakeDrumNotes({"Cross", "Triangle", "Square"});
    // The tab change: the palette's styles are added, the score's kept.
    notes.RegisterDrumStyles(score);
    ASSERT_EQ(score.GetDrumStyleCount(), 5);
    // Registering again finds all three names in the score and must add nothing, since this
    // happens at every tab change.
    notes.RegisterDrumStyles(score);
    EXPECT_EQ(score.GetDrumStyleCount(), 5);

    // Choosing a style does not switch drum notes on. While the button is up the palette answers
    // 255 and an ordinary head, and once it is down the chosen index 1 counts.
    notes.SetDrumStyle(1);
    EXPECT_EQ(notes.GetDrumNote(), 255) << "drum note up";
    EXPECT_EQ(notes.GetDrumHeadStyle(score), 0);
    notes.CBDrumNote->SetDown(true);
    EXPECT_EQ(notes.GetDrumNote(), 1);
    // Triangle is the palette's second style, behind Foreign A, Foreign B and Cross in the score:
    // index 3, head style 8.
    EXPECT_EQ(notes.GetDrumHeadStyle(score), 3 + 5);

    // A quarter entered at the cursor is a Triangle drum note.
    notes.CBMultiplyNotesClick(*notes.CBMultiplyNotes);
    // Set down again after the click above, so that the entry does not depend on what that click
    // does to the button.
    notes.CBDrumNote->SetDown(true);
    qv::TQVWindow* window = editor.GetActiveWindow();
    const int before = window->FCursorTick;
    ClickButton(notes.CBNote4);
    // A quarter is 128 ticks, and the cursor moving by exactly that shows the note went in.
    EXPECT_EQ(window->FCursorTick, before + 128) << "entered";
    EXPECT_TRUE(notes.CBDrumNote->Down());
    std::vector<int> heads;
    for (qv::TQVNote* note : NotesOf(*score.GetPiece(0)->GetPart(0)->GetMeasure(0)))
        heads.push_back(note->Data().U8(qv::NoteRec::HeadStyle));
    // Looks for the head anywhere in the measure, because the position of the new note among the
    // others is not what is tested.
    ASSERT_NE(std::find(heads.begin(), heads.end(), 8), heads.end()) << ::testing::PrintToString(heads);
    EXPECT_EQ(score.GetDrumStyle(8 - 5)->Name, "Triangle");
    // The old notes keep their heads and styles.
    EXPECT_EQ(score.GetDrumStyle(old[0]->Data().U8(qv::NoteRec::HeadStyle) - 5)->Name, "Foreign A");
    EXPECT_EQ(score.GetDrumStyle(old[1]->Data().U8(qv::NoteRec::HeadStyle) - 5)->Name, "Foreign B");

    // A style beyond the list: the plain face, no drum head.
    notes.SetDrumStyle(7);
    EXPECT_EQ(notes.GetSelectedDrum(), nullptr);
    EXPECT_EQ(notes.GetDrumHeadStyle(score), 0);
}

TEST_F(NotesDrumStylesTest, TheDrumButtonShowsTheChosenStyle) {
    qv::TFNotes& notes = MakeDrumNotes({"Cross", "Circled cross"});
    // An empty folder has no list, and loading it also drops the two styles added by
    // MakeDrumNotes.
    notes.LoadDrums(std::string());
    // LoadDrums lists the (here empty) program folder's styles again.
    EXPECT_EQ(notes.FDrums.Count(), 0);
    // Add() returns the stored description, so it can be filled in after the list has taken
    // ownership.
    auto& cross = notes.FDrums.Add(std::make_unique<TECDrumDescription>());
    cross.FLoaded = true;
    cross.FHead[qv::DrumHead::Glyph] = 211;
    // A fixed size, so that the rendered faces can be compared and fit the sheet below.
    notes.CBDrumNote->resize(36, 26);
    notes.SetDrumStyle(0);
    const QImage chosen = notes.CBDrumNote->RenderFace();
    notes.CBDrumNote->SetDown(true);
    const QImage pressed = notes.CBDrumNote->RenderFace();
    notes.SetDrumStyle(7);
    const QImage plain = notes.CBDrumNote->RenderFace();
    EXPECT_NE(chosen, plain);
    EXPECT_NE(chosen, pressed);
    QDir().mkpath(QV_PAGES_DIR "/palettes");
    // Three faces of 36 pixels with gaps of 2 between them: they start at 0, 38 and 76 and end at
    // 112.
    QImage sheet(36 * 3 + 4, 26, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        painter.drawImage(0, 0, chosen);
        painter.drawImage(38, 0, pressed);
        painter.drawImage(76, 0, plain);
    }
    sheet.scaled(sheet.size() * 3).save(QV_PAGES_DIR "/palettes/drum-button.png");
}

} // namespace
