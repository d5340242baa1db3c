// The page exports of a document: pictures, PDF and MP3.
#include "tests/document/testhost.h"

#include "platform/base/exception.h"
#include "scorewindow/drawpage.h"

#include <QDir>
#include <QImage>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace qvtest {
namespace {

using namespace qv;

// The bounding box of the dark pixels.
QRect InkBox(const QImage& image) {
    // Starts as a null rectangle, which uniting with a pixel simply replaces. A picture without a
    // pixel darker than mid-grey gives an empty box, so callers check isEmpty() before dividing by
    // its width.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
}

// Replaces the save dialog by a queue: a test fills Choices before it exports and then reads from
// Requests what the form proposed. An empty queue acts as Cancel.
class ExportsTest : public TDocumentTest {
protected:
    std::vector<TFFileEditor::TSaveRequest> Requests;
    std::deque<std::string> Choices;

    // A form on a score of more than one page whose save dialogs answer the
    // queued names (in the folder); none cancels.
    TFFileEditor& OpenLongScore() {
        TFFileEditor& editor = OpenScore("song.sfd", 80);
        editor.SaveServices.ChooseFile = [this](TFFileEditor::TSaveRequest& request) {
            // The request is copied before the answer is filled in, so Requests holds the name the
            // form proposed and not the chosen one. Cancelled dialogs are recorded too.
            Requests.push_back(request);
            if (Choices.empty()) return false;
            request.FileName = (Folder / Choices.front()).string();
            Choices.pop_front();
            return true;
        };
        return editor;
    }
};

TEST_F(ExportsTest, PagesArePicturesAFileAPage) {
    TFFileEditor& editor = OpenLongScore();
    const int pages = LaidOutPageCount(*editor.QVScore);
    // The file checks below need at least a second page, which the 80 measures are there to give.
    ASSERT_GE(pages, 2);
    ASSERT_TRUE(editor.ExportPages((Folder / "page.png").string(), false));
    for (int p = 1; p <= pages; ++p) {
        char name[32];
        // Pages are numbered from 1 with three digits, put before the extension: "page.png"
        // becomes "page.001.png".
        std::snprintf(name, sizeof name, "page.%03d.png", p);
        QImage image(QString::fromStdString((Folder / name).string()));
        ASSERT_FALSE(image.isNull()) << name;
        // 96 pixels per inch: an A4 page is about 794 x 1123 pixels.
        EXPECT_NEAR(image.width(), 794, 2);
        EXPECT_NEAR(image.height(), 1123, 2);
        if (p == 1) {
            QDir().mkpath(QV_PAGES_DIR "/document");
            image.save(QV_PAGES_DIR "/document/export-page-1.png");
        }
    }
    EXPECT_TRUE(Host->Messages.empty());

    // At 300 pixels per inch the same page is drawn larger, not only on a
    // larger sheet: the music grows with the paper.
    editor.SaveServices.PictureOptions = [](TFFileEditor::TPictureOptions& options) {
        options.Resolution = "300";
        // Only page 1 is exported, so the single file can be compared with page.001.png from
        // above.
        options.ToPage = 1;
        return true;
    };
    ASSERT_TRUE(editor.ExportPages((Folder / "fine.png").string(), true));
    const QImage fine(QString::fromStdString((Folder / "fine.png").string()));
    const QImage normal(QString::fromStdString((Folder / "page.001.png").string()));
    ASSERT_FALSE(fine.isNull());
    // 300 / 96 is 3.125, so the page is a little more than 3.12 times as wide: 2477 pixels by this
    // sum, against 2480 for A4 at 300 dots per inch.
    EXPECT_NEAR(fine.width(), 794 * 312 / 100, 4);
    // The file must carry its resolution too: 300 dots per inch are about 11811 dots per metre.
    EXPECT_NEAR(fine.dotsPerMeterX(), 300 / 0.0254, 200);
    const QRect small = InkBox(normal), large = InkBox(fine);
    ASSERT_FALSE(small.isEmpty());
    // Width and left edge of the ink must both grow by the same factor. Music drawn at its old
    // size on a larger sheet would give a ratio near 1.
    EXPECT_NEAR(double(large.width()) / small.width(), 3.12, 0.1);
    EXPECT_NEAR(double(large.left()) / small.left(), 3.12, 0.1);
    EXPECT_TRUE(Host->Messages.empty());
}

TEST_F(ExportsTest, AFailingPageEndsTheExport) {
    TFFileEditor& editor = OpenLongScore();
    // The stub takes the place of the real picture writer, so the file contents show which pages
    // were written. The page index it gets counts from 0, so 1 is page 2.
    editor.SaveServices.WritePicture = [](TQVStream& stream, TQVScoreView&, int first, int,
                                          const TFFileEditor::TPictureOptions&, const std::string&) {
        if (first == 1) throw EQVError("No memory for page 2");
        stream.WriteBuffer("page", 4);
    };
    // The exception does not leave ExportPages: it becomes a false result and one message with its
    // text. Page 1 stays on disk, the failed page leaves no file, and page 3 is not tried.
    EXPECT_FALSE(editor.ExportPages((Folder / "p.png").string(), false));
    EXPECT_EQ(ReadBytes(Folder / "p.001.png"), "page");
    EXPECT_FALSE(fs::exists(Folder / "p.002.png"));
    EXPECT_FALSE(fs::exists(Folder / "p.003.png"));
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_NE(Host->Messages[0].Text.find("No memory for page 2"), std::string::npos);

    // Existing page files are asked about once; No writes nothing.
    Host->Messages.clear();
    // Answers are queued before the call that asks. At this point only p.001.png exists, and No
    // must leave its old content.
    Host->Answers.push_back(mrNo);
    editor.SaveServices.WritePicture = [](TQVStream& stream, TQVScoreView&, int, int,
                                          const TFFileEditor::TPictureOptions&,
                                          const std::string&) { stream.WriteBuffer("new", 3); };
    EXPECT_FALSE(editor.ExportPages((Folder / "p.png").string(), false));
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Flags, mbYes | mbNo);
    EXPECT_EQ(ReadBytes(Folder / "p.001.png"), "page");
    Host->Answers.push_back(mrYes);
    EXPECT_TRUE(editor.ExportPages((Folder / "p.png").string(), false));
    EXPECT_EQ(ReadBytes(Folder / "p.001.png"), "new");
    // After Yes the existing page is replaced and the missing ones are written as well.
    EXPECT_EQ(ReadBytes(Folder / "p.002.png"), "new");
}

TEST_F(ExportsTest, OneFileHoldsTheChosenPages) {
    TFFileEditor& editor = OpenLongScore();
    const int pages = LaidOutPageCount(*editor.QVScore);
    ASSERT_GE(pages, 2);
    TFFileEditor::TPictureOptions asked;
    editor.SaveServices.PictureOptions = [&](TFFileEditor::TPictureOptions& options) {
        // Keeps the options as the form offers them, before the lines below change them.
        asked = options;
        options.FromPage = 1;
        options.ToPage = 2;
        // Pixel format 0 gives one bit a pixel, checked by the picture's depth below.
        options.PixelFormat = 0;
        return true;
    };
    ASSERT_TRUE(editor.ExportPages((Folder / "all.bmp").string(), true));
    EXPECT_EQ(asked.PageCount, pages);
    EXPECT_TRUE(asked.SingleFileHidden);
    // Only the one file, both pages one under the other, in black and white.
    EXPECT_FALSE(fs::exists(Folder / "all.001.bmp"));
    const QImage image(QString::fromStdString((Folder / "all.bmp").string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 794, 2);
    // The two pages are stacked, so the height doubles to about 2246 pixels while the width stays
    // that of one page.
    EXPECT_NEAR(image.height(), 2 * 1123, 4);
    EXPECT_EQ(image.depth(), 1);

    // Cancelled options write nothing; formats without a writer are refused.
    editor.SaveServices.PictureOptions = [](TFFileEditor::TPictureOptions&) { return false; };
    EXPECT_FALSE(editor.ExportPages((Folder / "none.png").string(), true));
    EXPECT_FALSE(fs::exists(Folder / "none.png"));
    // Without a callback the export goes on without asking, so the refusals below come from the
    // format and not from a cancelled dialog.
    editor.SaveServices.PictureOptions = nullptr;
    for (const char* name : {"x.gif", "x.wmf", "x.emf"}) {
        // Cleared for each name, so that every format must give its own single message.
        Host->Messages.clear();
        EXPECT_FALSE(editor.ExportPages((Folder / name).string(), true)) << name;
        EXPECT_FALSE(fs::exists(Folder / name));
        ASSERT_EQ(Host->Messages.size(), 1u);
        EXPECT_NE(Host->Messages[0].Text.find("Unsupported picture format"), std::string::npos);
    }
}

TEST_F(ExportsTest, ExportPictureNamesTheFile) {
    TFFileEditor& editor = OpenLongScore();
    editor.SaveServices.PictureOptions = [](TFFileEditor::TPictureOptions& options) {
        options.ToPage = 1;
        return true;
    };
    // The stub writes a byte for any format, so names can be tested even for GIF, which the real
    // export refuses.
    editor.SaveServices.WritePicture = [](TQVStream& stream, TQVScoreView&, int, int,
                                          const TFFileEditor::TPictureOptions&,
                                          const std::string&) { stream.WriteBuffer("x", 1); };
    // One name for each call, used in this order. The given extension keeps its spelling and
    // letter case: "b.PNG" becomes "b.001.PNG".
    Choices = {"a.jpeg", "b.PNG", "c"};
    EXPECT_TRUE(editor.ExportPicture());
    EXPECT_TRUE(editor.ExportPicture());
    EXPECT_TRUE(editor.ExportPicture());
    EXPECT_TRUE(fs::exists(Folder / "a.001.jpeg"));
    EXPECT_TRUE(fs::exists(Folder / "b.001.PNG"));
    // A name without a picture extension takes the chosen type's: the
    // dialog's first, GIF, as nothing else was chosen.
    EXPECT_TRUE(fs::exists(Folder / "c.001.gif"));
    ASSERT_EQ(Requests.size(), 3u);
    // The dialog is offered the document's name without an extension, since the picture type is
    // still open.
    EXPECT_EQ(Requests[0].FileName, (Folder / "song").string());
    // Cancelling the dialog exports nothing.
    EXPECT_FALSE(editor.ExportPicture());
}

TEST_F(ExportsTest, PdfHoldsThePages) {
    TFFileEditor& editor = OpenLongScore();
    Choices = {"song.pdf"};
    ASSERT_TRUE(editor.ExportPDF());
    ASSERT_EQ(Requests.size(), 1u);
    // Unlike the picture dialog, this one proposes a name with its extension.
    EXPECT_EQ(Requests[0].FileName, (Folder / "song.pdf").string());
    const std::string pdf = ReadBytes(Folder / "song.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    QDir().mkpath(QV_PAGES_DIR "/document");
    // A copy is kept outside the test folder for viewing. The temporary stream is closed at the
    // end of the statement.
    std::ofstream(QV_PAGES_DIR "/document/export.pdf", std::ios::binary) << pdf;
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(Folder))
        if (entry.path().extension() == ".pdf") ++files;
    EXPECT_EQ(files, 1);
    // The PDF file gets the rights of any new file, not those of a private temporary one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const auto rights = fs::status(Folder / "song.pdf").permissions();
    // New files get 0666 without the bits of the mask: with a mask of 022 that is 0644.
    EXPECT_EQ(static_cast<unsigned>(rights & fs::perms::all), 0666u & ~static_cast<unsigned>(mask));

    // An existing file is asked about; No keeps it.
    Choices = {"song.pdf"};
    Host->Answers.push_back(mrNo);
    EXPECT_FALSE(editor.ExportPDF());
    // The whole content is compared, so a file rewritten or cut short after No would show.
    EXPECT_EQ(ReadBytes(Folder / "song.pdf"), pdf);
    // Cancelled options or dialog: nothing written.
    editor.SaveServices.PdfOptions = [](TFFileEditor::TPdfOptions&) { return false; };
    Choices = {"other.pdf"};
    EXPECT_FALSE(editor.ExportPDF());
    EXPECT_FALSE(fs::exists(Folder / "other.pdf"));
}

TEST_F(ExportsTest, Mp3TargetIsChosenAndAsked) {
    TFFileEditor& editor = OpenLongScore();
    std::vector<std::string> targets;
    // Stands in for the audio export and records its target, so the test sees the final name
    // without any sound being made.
    editor.SaveServices.ExportAudio = [&](const std::string& target) {
        targets.push_back(target);
        return true;
    };
    Choices = {"tune.wav"};
    EXPECT_TRUE(editor.ExportMP3());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, (Folder / "song.mp3").string());
    ASSERT_EQ(targets.size(), 1u);
    // The chosen extension is replaced, not added to: "tune.wav" gives "tune.mp3".
    EXPECT_EQ(targets[0], (Folder / "tune.mp3").string());

    std::ofstream(Folder / "old.mp3") << "old";
    Choices = {"old.mp3"};
    Host->Answers.push_back(mrNo);
    EXPECT_FALSE(editor.ExportMP3());
    // Still one target: the question comes before the audio export, which is not started after No.
    EXPECT_EQ(targets.size(), 1u);
    EXPECT_EQ(ReadBytes(Folder / "old.mp3"), "old");
}

} // namespace
} // namespace qvtest
