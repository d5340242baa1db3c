// Pages as pictures: the page drawn, the resolution fields, every format read
// back (Qt, giflib, the metafile converters), several pages in one picture,
// and the failures that write nothing.
#include "tests/document/testhost.h"

#include "editor/export/exportimage.h"
#include "model/page.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/exception.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/drawpage.h"
#include "tests/support/tempdir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace qvtest {
namespace {

using namespace qv;
namespace fs = std::filesystem;

// A laid-out score of five A4 pages and a view of it, on page 1.
class ExportImageTest : public ::testing::Test {
protected:
    static constexpr int FivePages = 270;

    void SetUp() override {
        BuildTestScore(Score, FivePages);
        Score.FLayoutLocked = false;
        Score.Relayout(0, -1, -1);
        View.SetScore(&Score);
        ASSERT_EQ(LaidOutPageCount(Score), 5);
        Folder = TestTempPath("qv-export-image");
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void TearDown() override {
        SetImageWriterProbe({});
        std::error_code error;
        fs::remove_all(Folder, error);
    }

    // The page's size in pixels at a resolution.
    QSize PageSize(int resolution) const {
        const TQVPage& page = *Score.GetViewPage(0);
        return {page.GetPixelWidth() * resolution / 96, page.GetPixelHeight() * resolution / 96};
    }
    // Page `index` (from 0) drawn directly at a resolution.
    QImage DirectPage(int index, int resolution) {
        const QSize size = PageSize(resolution);
        TQVBitmapCanvas canvas(size.width(), size.height());
        View.Style = TQVWindowStyle::wsExport;
        canvas.SetAntialias(true);
        const int zoom = (resolution * 100 + 48) / 96;
        DrawPage(View, index, canvas, canvas, zoom, zoom, 0, 0, 0);
        canvas.End();
        View.Style = TQVWindowStyle::wsNormal;
        return canvas.Image().convertToFormat(QImage::Format_RGB32);
    }
    QImage Exported(int format, int first, int last, int resolution, bool doublePage = false, int pixelFormat = 2) {
        const QByteArray bytes = ExportImageBytes(View, format, first, last, pixelFormat, 90, doublePage, resolution);
        return QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    }
    std::string Write(const std::string& name, const QByteArray& bytes) {
        const std::string path = (Folder / name).string();
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    TQVScore Score;
    TQVScoreView View;
    fs::path Folder;
};

uint32_t LittleEndian32(const QByteArray& bytes, int at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

TEST_F(ExportImageTest, ThePageAsked_AtTheResolutionAsked) {
    // Page 3 of 5, whatever page the view shows: the picture is that page.
    const QImage third = Exported(pfPNG, 3, 3, 60);
    ASSERT_EQ(third.size(), PageSize(60));
    EXPECT_EQ(third, DirectPage(2, 60));
    EXPECT_NE(third, DirectPage(0, 60));
    EXPECT_EQ(View.Style, TQVWindowStyle::wsNormal);

    // BMP at 300 dpi: 11812 pixels per metre across (offset 38) and down (42).
    const QByteArray bmp = ExportImageBytes(View, pfBMP, 3, 3, 1, 90, false, 300);
    ASSERT_GT(bmp.size(), 46);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(LittleEndian32(bmp, 38), 11812u);
    EXPECT_EQ(LittleEndian32(bmp, 42), 11812u);
    EXPECT_EQ(QImage::fromData(bmp).size(), PageSize(300));

    // JPEG at 150 dpi: JFIF units 1 (dots per inch), densities 0 150 and 0 150.
    const QByteArray jpeg = ExportImageBytes(View, pfJPEG, 3, 3, 1, 90, false, 150);
    const int jfif = jpeg.indexOf(QByteArray("JFIF\0", 5));
    ASSERT_GE(jfif, 0);
    ASSERT_LT(jfif, 50);
    EXPECT_EQ(jpeg[jfif + 7], 1);
    EXPECT_EQ(jpeg.mid(jfif + 8, 4), QByteArray("\x00\x96\x00\x96", 4));
    EXPECT_EQ(QImage::fromData(jpeg).size(), PageSize(150));

    // Resolutions beyond the window's zoom range are drawn as asked; others are clamped.
    EXPECT_EQ(QImage::fromData(ExportImageBytes(View, pfPNG, 1, 1, 1, 90, false, 10)).size(), PageSize(25));
    // Without a resolution the window's zoom counts (100 % = 96 dpi).
    View.SetZoom(50);
    EXPECT_EQ(QImage::fromData(ExportImageBytes(View, pfPNG, 1, 1, 1, 90, false, 0)).size(), PageSize(48));
}

TEST_F(ExportImageTest, EveryFormatReadsBack) {
    constexpr int Resolution = 48;
    const QSize size = PageSize(Resolution);
    const QImage page = DirectPage(0, Resolution);
    struct TCase {
        int Format;
        const char* Name;
        int PixelFormat;
        int Depth; // 8: read back by Qt with a palette
    };
    const TCase qtCases[] = {
        {pfBMP, "page.bmp", 0, 8},  {pfBMP, "page24.bmp", 1, 0}, {pfPNG, "page.png", 0, 8},
        {pfPNG, "page24.png", 1, 0}, {pfTIFF, "page.tif", 1, 0},  {pfJPEG, "page.jpg", 1, 0},
    };
    for (const TCase& c : qtCases) {
        const QByteArray bytes = ExportImageBytes(View, c.Format, 1, 1, c.PixelFormat, 100, false, Resolution);
        const QImage image = QImage::fromData(bytes);
        ASSERT_FALSE(image.isNull()) << c.Name;
        EXPECT_EQ(image.size(), size) << c.Name;
        if (c.Format == pfJPEG) continue;
        if (c.Depth == 8) {
            EXPECT_EQ(image.format(), QImage::Format_Indexed8) << c.Name;
        }
        // The lossless 24-bit pictures hold the page's pixels.
        if (c.PixelFormat == 1) {
            EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), page) << c.Name;
        }
    }

    // GIF through giflib: one 8-bit image of the page's size.
    const std::string gif = Write("page.gif", ExportImageBytes(View, pfGIF, 1, 1, 1, 90, false, Resolution));
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.c_str(), &error);
    ASSERT_NE(file, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->ImageCount, 1);
    EXPECT_EQ(file->SWidth, size.width());
    EXPECT_EQ(file->SHeight, size.height());
    DGifCloseFile(file, &error);
    EXPECT_EQ(QImage(QString::fromStdString(gif)).size(), size);

    // WMF and EMF: the converters find one image of the page's size.
    struct TMetafile {
        int Format;
        const char* Name;
        QStringList Arguments; // the program first; %in and %out the two files
    };
    const TMetafile metafiles[] = {
        {pfWMF, "page.wmf", {"wmf2svg", "--maxwidth=100000", "--maxheight=100000", "-o", "%out", "%in"}},
        {pfEMF, "page.emf", {"emf2svg-conv", "-i", "%in", "-o", "%out"}},
    };
    for (const TMetafile& m : metafiles) {
        const QByteArray bytes = ExportImageBytes(View, m.Format, 1, 1, 1, 90, false, Resolution);
        const std::string in = Write(m.Name, bytes);
        const std::string out = in + ".svg";
        QStringList arguments = m.Arguments;
        const QString program = arguments.takeFirst();
        for (QString& argument : arguments) {
            if (argument == "%in") argument = QString::fromStdString(in);
            if (argument == "%out") argument = QString::fromStdString(out);
        }
        QProcess converter;
        converter.start(program, arguments);
        ASSERT_TRUE(converter.waitForFinished(60000)) << m.Name;
        EXPECT_EQ(converter.exitCode(), 0) << m.Name << converter.readAllStandardError().toStdString();
        QFile svgFile(QString::fromStdString(out));
        ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly)) << m.Name;
        const QString svg = QString::fromUtf8(svgFile.readAll());
        EXPECT_EQ(svg.count("<image"), 1) << m.Name;
        const QRegularExpression width(R"(<image[^>]*\swidth="([0-9.]+))");
        const QRegularExpression height(R"(<image[^>]*\sheight="([0-9.]+))");
        const auto w = width.match(svg), h = height.match(svg);
        ASSERT_TRUE(w.hasMatch() && h.hasMatch()) << m.Name << svg.left(600).toStdString();
        EXPECT_NEAR(w.captured(1).toDouble(), size.width(), 1.0) << m.Name;
        EXPECT_NEAR(h.captured(1).toDouble(), size.height(), 1.0) << m.Name;
    }
}

TEST_F(ExportImageTest, SeveralPagesInOnePicture) {
    constexpr int Resolution = 30;
    const QSize size = PageSize(Resolution);
    // Pages 2 to 4 as double pages: two pages wide, two rows, the last place white.
    const QImage doubled = Exported(pfPNG, 2, 4, Resolution, true);
    ASSERT_EQ(doubled.size(), QSize(2 * size.width(), 2 * size.height()));
    EXPECT_EQ(doubled.copy(QRect(QPoint(0, 0), size)), DirectPage(1, Resolution));
    EXPECT_EQ(doubled.copy(QRect(QPoint(size.width(), 0), size)), DirectPage(2, Resolution));
    EXPECT_EQ(doubled.copy(QRect(QPoint(0, size.height()), size)), DirectPage(3, Resolution));
    QImage white(size, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(doubled.copy(QRect(QPoint(size.width(), size.height()), size)), white);
    QDir().mkpath(QV_PAGES_DIR "/export");
    doubled.save(QV_PAGES_DIR "/export/double-pages-2-4.png");

    // Without double pages they stand one under the other.
    const QImage stacked = Exported(pfPNG, 2, 4, Resolution);
    ASSERT_EQ(stacked.size(), QSize(size.width(), 3 * size.height()));
    EXPECT_EQ(stacked.copy(QRect(QPoint(0, 2 * size.height()), size)), DirectPage(3, Resolution));
    // A range past the score is cut to its pages.
    EXPECT_EQ(Exported(pfPNG, 5, 9, Resolution).size(), size);
}

TEST_F(ExportImageTest, FailuresWriteNothing) {
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    auto expectError = [&](const char* what, auto&& run, const char* words) {
        try {
            run();
            ADD_FAILURE() << what << ": no error";
        } catch (const EQVError& e) {
            EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << what << ": " << e.what();
        }
        EXPECT_EQ(device.data().size(), 0) << what;
    };
    // No TIFF writer installed.
    SetImageWriterProbe([](const QByteArray& format) { return format != "tiff"; });
    expectError("tiff", [&] { ExportImage(View, device, pfTIFF, 1, 1, 1, 90, false, 48); }, "No writer for tiff");
    SetImageWriterProbe({});
    // About 70,000 pixels down: five A4 pages at 1200 dpi one under the other.
    expectError("tall", [&] { ExportImage(View, device, pfPNG, 1, 5, 1, 90, false, 1200); }, "too large");
    // A device that is not open for writing.
    QBuffer closed;
    try {
        ExportImage(View, closed, pfPNG, 1, 1, 1, 90, false, 48);
        ADD_FAILURE() << "closed device: no error";
    } catch (const EQVError&) {
    }
    EXPECT_EQ(closed.data().size(), 0);
    // An unknown format number.
    expectError("format", [&] { ExportImage(View, device, 7, 1, 1, 1, 90, false, 48); }, "Unknown picture format");
    // A view without a score writes nothing and raises nothing.
    TQVScoreView empty;
    ExportImage(empty, device, pfPNG, 1, 1, 1, 90, false, 48);
    EXPECT_EQ(device.data().size(), 0);
}

TEST_F(ExportImageTest, FormatsByExtension) {
    const std::pair<const char*, int> cases[] = {{".bmp", pfBMP}, {".GIF", pfGIF}, {".jpg", pfJPEG}, {".JPEG", pfJPEG},
                                                 {".wmf", pfWMF}, {".emf", pfEMF}, {".png", pfPNG}, {".tif", pfTIFF},
                                                 {".tiff", pfTIFF}, {".sfd", -1},   {"", -1}};
    for (const auto& [extension, format] : cases) EXPECT_EQ(PictureFormatOfExtension(extension), format) << extension;
}

} // namespace
} // namespace qvtest
