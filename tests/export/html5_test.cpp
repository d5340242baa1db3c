// The HTML5 page of a score window: the script canvas's literals and numbers,
// the page's frame and drawing (golden lines of a tiny score), and the page
// drawn by headless chromium where it is installed.
#include <gtest/gtest.h>

#include "bench/benchscore.h"
#include "editor/shell/html5export.h"
#include "tests/shell/shellfixture.h"
#include "editor/export/html5page.h"
#include "editor/export/scriptcanvas.h"
#include "layout/layoutengine.h"
#include "model/text.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>

namespace {

using namespace qv;

// A score of a few measures (the benchmark score's four parts) laid out in a
// window; the melody's first syllable can be given.
struct TinyScore {
    // Members are destroyed in reverse order, so the score is declared first and outlives the host
    // and the window that shows it.
    TQVScore score;
    QWidget host;
    // The window is a child of host, which deletes it; nothing here may delete it as well.
    TQVWindow* window = new TQVWindow(&host);

    // The order matters: fonts are registered first, the score is built and its syllable replaced,
    // then it is laid out, and the window receives a score that already has its pages.
    explicit TinyScore(const std::string& firstSyllable = {}) {
        RegisterMusicFonts(QV_PROGRAM_DIR);
        qvbench::BuildScore(score, 2);
        // An empty argument keeps the syllables that BuildScore wrote.
        if (!firstSyllable.empty()) {
            TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
            for (int i = 0; i < measure->GetItemCount(); ++i)
                if (auto* lyric = dynamic_cast<TQVLyric*>(measure->GetItem(i))) {
                    // Replaces the lines of the first lyric found and stops there, so later
                    // syllables such as "lu" stay for the tests that look for them.
                    lyric->Lines = {firstSyllable};
                    break;
                }
        }
        score.FLayoutLocked = false;
        // Runs after the syllable is in place, so the layout is that of the changed text.
        score.Relayout(0, -1, -1);
        host.resize(800, 600);
        window->setGeometry(0, 0, 800, 600);
        window->SetScore(&score);
    }

    // Pages count from 0, and the one zoom, in percent, serves both directions. At 125 % the page
    // is drawn at 120 pixels per inch (96 * 1.25). The result stays empty if the exporter declines
    // the page.
    std::vector<std::string> Page(int page = 0, int zoom = 125) {
        std::vector<std::string> lines;
        ExportPageHTML5(*window, lines, page, zoom, zoom);
        return lines;
    }
};

TEST(Html5Script, LiteralsEscapeWhatWouldEndTheStringOrTheScript) {
    // Some strings are split, as in "\x9F" "e", because a hex escape takes every hex digit that
    // follows: unsplit, the letter e would become part of the number.
    const struct {
        std::string text;
        std::string literal;
    } cases[] = {
        {"la", "\"la\""},
        {"\"'\\</script>", "\"\\\"\\'\\\\\\u003c/script\\u003e\""},
        {"a\nb\r\tc\x01\x7f", "\"a\\nb\\r\\tc\\u0001\\u007f\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
        {"Gr\xC3\xBC\xC3\x9F" "e \xEF\x80\xA6", "\"Gr\xC3\xBC\xC3\x9F" "e \xEF\x80\xA6\""}, // UTF-8 kept
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},                                              // not UTF-8
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptLiteral(c.text), c.literal) << c.text;
    EXPECT_EQ(CssFamily("Corvant Glyphs"), "\"Corvant Glyphs\"");
    // The quote and the backslash get a backslash each, and the line break becomes a space, so the
    // name stays one quoted CSS string.
    EXPECT_EQ(CssFamily("A\"B\\C\n"), "\"A\\\"B\\\\C \"");
}

// Both the C locale and Qt's default locale are switched to German, whose decimal sign is a comma,
// so number formatting that follows either of them would show up here.
TEST(Html5Script, NumbersUseAPointWhateverTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // If this locale is not installed, setlocale returns null and changes nothing; the Qt locale
    // below is still German.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // A default-constructed QLocale takes the current default, which makes it the value to restore
    // at the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    const struct {
        double value;
        const char* text;
    } cases[] = {{100, "100"},  {100.5, "100.5"}, {37.25, "37.25"},    {-0.0001, "0"},
                 {1e-9, "0"},   {-3.75, "-3.75"}, {1.23456, "1.235"}, {1234567.5, "1234567.5"}};
    // Values are rounded to three decimals without trailing zeros: 1.23456 gives 1.235 and 100 has
    // no point. A value that rounds to zero loses its sign, so -0.0001 gives 0. The check is an
    // EXPECT, so a mismatch still reaches the two restoring calls below.
    for (const auto& c : cases) EXPECT_EQ(ScriptNumber(c.value), c.text) << c.value;
    QLocale::setDefault(previous);
    std::setlocale(LC_NUMERIC, before.c_str());
}

// Each stroke and fill is a path of its own, in pixel corners (half a pixel
// on from the drawing layer's pixel centres); texts and glyphs are fillText
// calls in their font; white fills are left out.
TEST(Html5Script, CanvasCallsBecomeContextCalls) {
    std::vector<std::string> lines;
    TQVScriptCanvas canvas(lines);
    canvas.SetPen(clBlack, 2);
    canvas.Line(10, 20, 110, 20);
    canvas.SetPen(clBlack, 1);
    canvas.Line(10, 30, 110, 30);
    canvas.SetBrush(clWhite);
    // With the white brush this call adds no line, which is why the expected list goes straight
    // from the second stroke to the red square.
    canvas.FillRect(0, 0, 50, 50);
    canvas.SetBrush(clRed);
    canvas.FillRect(0, 0, 2, 2);
    TQVFont font;
    font.Name = MusicFontName;
    // Points to pixels at 96 per inch: 15 * 96 / 72 = 20.
    font.Size = 15; // 20 px
    canvas.SetFont(font);
    // The backslash is byte 92 (hex 5C), so it tests two things at once: the mapping to the symbol
    // code point F05C and the escaping if the byte is written as itself.
    canvas.DrawGlyph(40, 50, '\\');
    font.Name = "Times New Roman";
    font.Italic = true;
    canvas.SetFont(font);
    canvas.DrawText(60, 70, "\"'\\</script>");
    const std::vector<std::string> expected = {
        "context.beginPath();", "context.moveTo(10.5, 20.5);", "context.lineTo(110.5, 20.5);",
        "context.lineWidth = 2;", "context.stroke();",
        "context.beginPath();", "context.moveTo(10.5, 30.5);", "context.lineTo(110.5, 30.5);",
        "context.lineWidth = 1;", "context.stroke();",
        // The red square, in black; the white one is not there.
        "context.beginPath();", "context.moveTo(0, 0);", "context.lineTo(2, 0);", "context.lineTo(2, 2);",
        "context.lineTo(0, 2);", "context.lineTo(0, 0);", "context.closePath();", "context.fill(\"evenodd\");",
    };
    // Four more lines must follow the paths: a font and a fillText for the glyph, then the same
    // for the text. It is an ASSERT because the iterator arithmetic below would otherwise run past
    // the end.
    ASSERT_GE(lines.size(), expected.size() + 4);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
    const std::vector<std::string> texts(lines.begin() + static_cast<long>(expected.size()), lines.end());
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], "context.font = \"normal normal normal 20px \\\"Corvant Glyphs\\\"\";");
    // The music font's symbol code point for byte 92, or the backslash itself.
    EXPECT_TRUE(texts[1] == "context.fillText(\"\xEF\x81\x9C\", 40.5, 50.5);" ||
                texts[1] == "context.fillText(\"\\\\\", 40.5, 50.5);")
        << texts[1];
    // The text face is followed by a substitute family, so a browser without Times New Roman has a
    // second choice. The music font above has none.
    EXPECT_EQ(texts[2], "context.font = \"italic normal normal 20px \\\"Times New Roman\\\", \\\"Liberation "
                        "Serif\\\"\";");
    EXPECT_EQ(texts[3], "context.fillText(\"\\\"\\'\\\\\\u003c/script\\u003e\", 60.5, 70.5);");
    // Families lists the names as they were set, in order of first use, without the substitute
    // family.
    EXPECT_EQ(canvas.Families(), (std::vector<std::string>{MusicFontName, "Times New Roman"}));
}

// A turned or clipped output is set on the context between save and restore.
TEST(Html5Script, TurnedAndClippedOutputIsSavedAndRestored) {
    std::vector<std::string> lines;
    TQVScriptCanvas canvas(lines);
    canvas.SetClipRect({0, 0, 100, 100});
    // A quarter turn has cosine 0 and sine 1, which gives the 0, 1, -1, 0 that start the expected
    // setTransform. The two offsets after them are left open.
    canvas.RotateTransform(90);
    // A single line is enough to bring out the whole frame: save, clip, transform, path and
    // restore.
    canvas.Line(0, 0, 10, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "context.save();");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "context.clip(\"evenodd\");"), lines.end());
    // rfind with position 0 can match at the start alone, so this is a test for a prefix.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("context.setTransform(0, 1, -1, 0, ", 0) == 0; }),
              lines.end());
    // The restore comes last, so neither the clip nor the turn carries over to whatever is written
    // next.
    EXPECT_EQ(lines.back(), "context.restore();");
}

TEST(Html5Page, HeadCanvasAndAStaffOfATinyScore) {
    TinyScore tiny;
    const std::vector<std::string> lines = tiny.Page();
    const std::vector<std::string> head = {
        "<head>",
        "<meta charset=\"utf-8\">",
        "<style type=\"text/css\">",
        "",
        "@font-face {",
        "font-family: \"Corvant Glyphs\";",
        "src: local(\"Corvant Glyphs\"), url(\"CorvantGlyphs.ttf\") format(\"truetype\");}",
        "@font-face {",
        "font-family: \"Corvant Glyphs Jazz\";",
        "src: local(\"Corvant Glyphs Jazz\"), url(\"CorvantGlyphsJazz.ttf\") format(\"truetype\");}",
        "</style>",
        "</head>",
        // A4 at 125 %: 793.7 x 1122.5 pixels at 96 ppi.
        "<canvas id=\"Page0\" width=\"992\" height=\"1403\"></canvas>",
        "<script>",
        "window.onload = function() {",
        "var canvas = document.getElementById(\"Page0\");",
        "var context = canvas.getContext(\"2d\");",
        "var draw = function() {",
    };
    // The size is checked first because the ranges compared below are cut out of lines by iterator
    // arithmetic.
    ASSERT_GT(lines.size(), head.size() + 100);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(head.size())), head);
    // Drawing waits for the music font, since text drawn earlier would come out in another face.
    // draw is passed for both outcomes, so the page is drawn even when the font fails to load.
    const std::vector<std::string> tail = {
        "};", "Promise.all([document.fonts.load(\"20px \\\"Corvant Glyphs\\\"\")]).then(draw, draw);", "};",
        "</script>"};
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), tail);

    // The first staff of the first measure: five lines 8 pixels apart, on
    // pixel rows, each its own path, the first with the staff-line width.
    const std::vector<std::string> staff = {
        "var draw = function() {",      "context.fillStyle = \"black\";",    "context.strokeStyle = \"black\";",
        "context.beginPath();",          "context.moveTo(95.5, 188.5);",      "context.lineTo(266.5, 188.5);",
        "context.lineWidth = 0.945;",    "context.stroke();",                 "context.beginPath();",
        "context.moveTo(95.5, 196.5);",  "context.lineTo(266.5, 196.5);",     "context.stroke();",
        "context.beginPath();",          "context.moveTo(95.5, 204.5);",      "context.lineTo(266.5, 204.5);",
        "context.stroke();",             "context.beginPath();",              "context.moveTo(95.5, 212.5);",
        "context.lineTo(266.5, 212.5);", "context.stroke();",                 "context.beginPath();",
        "context.moveTo(95.5, 220.5);",  "context.lineTo(266.5, 220.5);",     "context.stroke();",
    };
    // The staff list begins with the last line of head, the opening of draw, so the two ranges
    // overlap by one line: head has 18 entries and start is 17.
    const size_t start = head.size() - 1;
    ASSERT_GT(lines.size(), start + staff.size());
    // lineWidth appears for the first staff line and is not repeated for the other four, as the
    // width does not change.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(start),
                                       lines.begin() + static_cast<long>(start + staff.size())),
              staff);

    // Glyphs and syllables are written as texts in their fonts, each literal
    // quoted; nothing is drawn in a colour.
    const auto count = [&](const std::string& prefix) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_GT(count("context.fillText("), 20);
    EXPECT_GT(count("context.font = \"normal normal normal "), 0);
    // The one fillStyle and the one strokeStyle are the black ones at the start of draw, so a
    // count of 1 means that no colour is set later.
    EXPECT_EQ(count("context.fillStyle"), 1);
    EXPECT_EQ(count("context.strokeStyle"), 1);
    // The prefix includes the closing quote, so a longer syllable that begins with lu is not
    // counted.
    EXPECT_EQ(count("context.fillText(\"lu\""), 4);
}

// The cases are a page before the first, a page past the last, a zoom of 0 and one far too large.
// The line already in the vector shows that the exporter neither adds to it nor clears it.
TEST(Html5Page, NothingIsWrittenWithoutAPageToWrite) {
    TinyScore tiny;
    const std::vector<std::string> kept = {"kept"};
    for (const auto& [page, zoom] : std::vector<std::pair<int, int>>{{-1, 125}, {1, 125}, {0, 0}, {0, 5000}}) {
        std::vector<std::string> lines = kept;
        ExportPageHTML5(*tiny.window, lines, page, zoom, zoom);
        EXPECT_EQ(lines, kept) << page << " " << zoom;
    }
    // A window without a score. It is a stack object with a parent, which works because it is
    // destroyed before tiny and takes itself off the host's list of children; in the other order
    // the host would delete it.
    TQVWindow empty(&tiny.host);
    std::vector<std::string> lines = kept;
    ExportPageHTML5(empty, lines, 0, 125, 125);
    EXPECT_EQ(lines, kept);
}

// Texts placed on the page or in a measure are free objects: the renderer
// draws them, the page leaves them out, and they stay in the layout.
TEST(Html5Page, FreeObjectsStayOut) {
    TinyScore tiny;
    // One text belongs to the score and one to the second measure, so both kinds of owner are
    // covered.
    for (TQVObject* owner : {static_cast<TQVObject*>(&tiny.score),
                             static_cast<TQVObject*>(tiny.score.GetPiece(0)->GetPart(0)->GetMeasure(1))}) {
        auto* text = static_cast<TQVText*>(CreateItem(itText, owner));
        text->Data().SetU16(TextRec::X, 400);
        text->Data().SetU16(TextRec::Y, 400);
        // The record counts pages from 1: this text turns up when DrawPage is asked for page index
        // 0.
        text->Data().SetU16(TextRec::Page, 1);
        text->Lines = {owner == &tiny.score ? "PAGETEXT" : "MEASURETEXT"};
    }
    // The new texts have to be laid out before they can be drawn.
    tiny.score.Relayout(0, -1, -1);
    // Draws page 0 through a fresh view onto a recording canvas and joins the calls into one
    // string, so two drawings can be compared as a whole.
    const auto drawnByRenderer = [&] {
        TQVRecordingCanvas canvas;
        TQVScoreView view;
        view.SetScore(&tiny.score);
        view.Style = TQVWindowStyle::wsExport;
        DrawPage(view, 0, canvas, canvas, 125, 125, 0, 0, 0);
        std::string all;
        for (const std::string& call : canvas.Calls()) all += call + "\n";
        return all;
    };
    const std::string before = drawnByRenderer();
    // Shows that both texts really are drawn by the renderer; without this their absence from the
    // exported page would prove nothing.
    ASSERT_NE(before.find("PAGETEXT"), std::string::npos);
    ASSERT_NE(before.find("MEASURETEXT"), std::string::npos);
    std::string page;
    for (const std::string& line : tiny.Page()) page += line + "\n";
    EXPECT_EQ(page.find("PAGETEXT"), std::string::npos);
    EXPECT_EQ(page.find("MEASURETEXT"), std::string::npos);
    // The syllables of the melody are still written, so leaving out free texts does not take the
    // lyrics with them.
    EXPECT_NE(page.find("fillText(\"lu\""), std::string::npos);
    // The export ran between the two recordings; equal strings mean that it left the layout and
    // the texts as they were.
    EXPECT_EQ(drawnByRenderer(), before);
}

// The page as the browser draws it: the page beside the music fonts, a
// probe that reports script errors and how much of the canvas is inked.
struct BrowserResult {
    // False means that chromium was not found. A run that timed out counts as true, with the
    // reason in Log and an empty Dom.
    bool Ran = false;
    // The document as it stands after the scripts have run, taken from standard output.
    std::string Dom;
    // Standard error, which carries the browser's console messages.
    std::string Log;
};

// Writes the probe and the page to page.html in the folder, copies the fonts beside it and runs
// the browser once for the DOM and, if a path is given, a second time for a picture.
BrowserResult RunInChromium(const QString& folder, const std::vector<std::string>& lines,
                            const QString& screenshot = {}) {
    BrowserResult result;
    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) return result;
    const QString page = folder + "/page.html";
    {
        // The inner block closes the stream, so the file is completely written before the browser
        // opens it.
        std::ofstream out(page.toStdString(), std::ios::binary);
        // The probe precedes the page so that its error listener is in place when the page's
        // script runs; an error ends up in the title. Every 100 ms it copies the canvas and counts
        // pixels whose alpha, the fourth byte of each, is above 0. It stops at the first ink or at
        // the 21st try, after about 2.1 seconds, within the 3000 ms of virtual time given below.
        out << "<script>window.addEventListener(\"error\", function(e) { document.title = \"error: \" + e.message; "
               "});\n"
               "var tries = 0; var probe = setInterval(function() {"
               " var c = document.getElementsByTagName(\"canvas\")[0];"
               " var t = document.createElement(\"canvas\"); t.width = c.width; t.height = c.height;"
               " var x = t.getContext(\"2d\", {willReadFrequently: true}); x.drawImage(c, 0, 0);"
               " var d = x.getImageData(0, 0, c.width, c.height).data; var n = 0;"
               " for (var i = 3; i < d.length; i += 4) if (d[i] > 0) n++;"
               " if (n > 0 || ++tries > 20) { clearInterval(probe);"
               " document.documentElement.setAttribute(\"data-inked\", n); } }, 100);</script>\r\n";
        for (const std::string& line : lines) out << line << "\r\n";
    }
    // The page names its fonts by relative URL, so they must lie in the same folder.
    for (const std::string& file : Html5FontFiles())
        QFile::copy(QString(QV_PROGRAM_DIR) + "/" + QString::fromStdString(file),
                    folder + "/" + QString::fromStdString(file));
    QProcess process;
    // Logging to stderr is what makes script messages visible in Log, and file access lets a file
    // page load the fonts beside it. The virtual time budget lets the timers run before the DOM is
    // dumped. The profile lies in the caller's folder, apart from the user's own.
    process.start(chromium, {"--headless", "--disable-gpu", "--no-sandbox", "--allow-file-access-from-files",
                             "--enable-logging=stderr", "--v=0", "--user-data-dir=" + folder + "/profile",
                             "--virtual-time-budget=3000", "--dump-dom", "file://" + page});
    // After the kill it waits again, so the process has ended before its QProcess is destroyed.
    // The caller then fails on the empty Dom, which holds no script at all.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.Log = "chromium timed out";
        result.Ran = true;
        return result;
    }
    result.Ran = true;
    result.Dom = process.readAllStandardOutput().toStdString();
    result.Log = process.readAllStandardError().toStdString();
    // The picture is an extra: if this second run times out, the result of the first one stands.
    if (!screenshot.isEmpty()) {
        QDir().mkpath(QFileInfo(screenshot).path());
        QProcess shot;
        // The window has the size of the page's canvas at 125 %, 992 by 1403, and scrollbars are
        // hidden so that they cover none of it.
        shot.start(chromium, {"--headless", "--disable-gpu", "--no-sandbox", "--allow-file-access-from-files",
                              "--hide-scrollbars", "--user-data-dir=" + folder + "/profile",
                              "--virtual-time-budget=3000", "--window-size=992,1403", "--screenshot=" + screenshot,
                              "file://" + page});
        if (!shot.waitForFinished(60000)) {
            shot.kill();
            shot.waitForFinished();
        }
    }
    return result;
}

// Reads the probe's count, or gives -1 if the attribute was never set. The 12 is the length of the
// searched text, and atol stops at the closing quote. The probe's own source is in the DOM too,
// but there a quote follows the name instead of an equals sign, so it does not match.
long Inked(const std::string& dom) {
    const size_t at = dom.find("data-inked=\"");
    return at == std::string::npos ? -1 : std::atol(dom.c_str() + at + 12);
}

// The search resumes one character after each hit, so overlapping hits would count as well.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(Html5Page, ChromiumDrawsThePageWithoutErrors) {
    if (QStandardPaths::findExecutable("chromium").isEmpty()) GTEST_SKIP() << "chromium is not installed";
    const struct {
        const char* name;
        std::string syllable;
    } cases[] = {{"plain", ""}, {"quotes and script end", "\"'\\</script>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TinyScore tiny(c.syllable);
        std::vector<std::string> lines = tiny.Page();
        ASSERT_FALSE(lines.empty());
        if (!c.syllable.empty()) {
            // A backslash glyph of a text face joins the drawing.
            std::vector<std::string> glyph;
            // A canvas of its own collects the glyph's two lines, the font and the fillText, to be
            // spliced into the finished page.
            TQVScriptCanvas canvas(glyph);
            TQVFont font;
            font.Name = "Times New Roman";
            font.Size = 30;
            canvas.SetFont(font);
            canvas.DrawGlyph(600, 60, '\\');
            ASSERT_EQ(glyph.size(), 2u);
            EXPECT_EQ(glyph[1], "context.fillText(\"\\\\\", 600.5, 60.5);");
            // The last four lines close draw, start it and end the script, so inserting before
            // them puts the glyph inside draw, after everything else.
            lines.insert(lines.end() - 4, glyph.begin(), glyph.end());
            std::string all;
            for (const std::string& line : lines) all += line + "\n";
            // The one closing tag is the page's own; an unescaped syllable would add another and
            // end the script early.
            EXPECT_EQ(Occurrences(all, "</script>"), 1u);
            EXPECT_EQ(Occurrences(all, "<script>"), 1u);
        }
        // Each case gets its own folder, so page, fonts and browser profile start fresh and are
        // removed with it.
        QTemporaryDir folder;
        // Spaces in the case name become dashes, as in html5-quotes-and-script-end.png.
        const BrowserResult result =
            RunInChromium(folder.path(), lines, QString(QV_PAGES_DIR) + "/export/html5-" + QString(c.name).replace(' ', '-') + ".png");
        ASSERT_TRUE(result.Ran);
        EXPECT_EQ(result.Log.find("CONSOLE"), std::string::npos) << result.Log;
        EXPECT_EQ(result.Dom.find("<title>error"), std::string::npos) << result.Dom.substr(0, 400);
        // The probe's script and the page's own: the syllable closed no script.
        EXPECT_EQ(Occurrences(result.Dom, "<script>"), 2u);
        // The probe's second canvas is created by script and never put into the document, so it
        // does not count here.
        EXPECT_EQ(Occurrences(result.Dom, "<canvas"), 1u);
        // A low bar for a canvas of 992 * 1403 = 1,391,776 pixels: it tells a drawn page from an
        // empty one and says nothing about its look. A missing count of -1 fails too.
        EXPECT_GT(Inked(result.Dom), 2000) << result.Log;
    }
}

} // namespace

namespace qvtest {
namespace {

class Html5Dialog : public ShellFixture {};

// Start writes the active document's first page; Save writes it as UTF-8
// with the music-font files beside it, or names a file it could not copy
// and keeps the page.
TEST_F(Html5Dialog, SavesThePageAsUtf8BesideTheMusicFonts) {
    const struct {
        const char* name;
        bool fontsInProgram;
    } cases[] = {{"fonts copied", true}, {"fonts missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The form of the previous case goes first, before its program folder is removed and
        // ProgramDir is changed.
        Form.reset();
        fs::remove_all(Folder / "program");
        // Set before MakeForm, so the new form is made with this folder. In the second case it
        // lacks both font files.
        ProgramDir = c.fontsInProgram ? std::string(QV_PROGRAM_DIR) + "/"
                                      : ProgramDirWithout({qv::MusicFontFile, qv::JazzMusicFontFile});
        auto& form = MakeForm();
        AddDocument("Song.sfd", false);
        // A copy of the form's writer, so the replacement below can still call it.
        const auto writer = form.ExportPageHTML5;
        ASSERT_TRUE(writer);
        // Adds a line with letters outside ASCII after the real page, so the saved bytes show
        // which encoding was used.
        form.ExportPageHTML5 = [&](qv::TQVWindow& window, std::vector<std::string>& lines, int page, int zx, int zy) {
            writer(window, lines, page, zx, zy);
            lines.push_back("<!-- Gr\xC3\xBC\xC3\x9F" "e -->");
        };
        qv::TFExportHTML5 dialog(form);
        std::vector<std::string> messages;
        // Collects the messages instead of showing a box that would wait for an answer, and
        // answers OK.
        dialog.Message = [&](const std::string&, const std::string& text, uint16_t) {
            messages.push_back(text);
            return int(qv::mrOk);
        };
        const fs::path folder = FilePath(c.name);
        fs::create_directories(folder);
        // Stands in for the file dialog and picks page.html in this case's own folder.
        dialog.ChooseSaveFile = [&](const std::string&) { return (folder / "page.html").string(); };
        dialog.BBStart->click();
        ASSERT_TRUE(dialog.MFile->toPlainText().startsWith("<head>\n<meta charset=\"utf-8\">\n"))
            << dialog.MFile->toPlainText().left(200).toStdString();
        // click on a disabled button does nothing, so this check keeps a missing Save from looking
        // like a failed write.
        ASSERT_TRUE(dialog.BBSave->isEnabled());
        dialog.BBSave->click();

        // Opened as binary so that the CR LF pairs arrive unchanged: the editor holds plain line
        // feeds, the file must have both.
        std::ifstream in(folder / "page.html", std::ios::binary);
        // The extra parentheses around the first argument keep this from being read as a function
        // declaration.
        const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved.rfind("<head>\r\n<meta charset=\"utf-8\">\r\n", 0), 0u);
        EXPECT_NE(saved.find("<!-- Gr\xC3\xBC\xC3\x9F" "e -->\r\n"), std::string::npos);
        for (const char* font : {qv::MusicFontFile, qv::JazzMusicFontFile}) {
            // The fonts lie beside the page exactly when the program folder has them.
            EXPECT_EQ(fs::exists(folder / font), c.fontsInProgram) << font;
            if (c.fontsInProgram)
                EXPECT_EQ(fs::file_size(folder / font), fs::file_size(fs::path(QV_PROGRAM_DIR) / font));
        }
        if (c.fontsInProgram) {
            EXPECT_TRUE(messages.empty());
        } else {
            // One message for each font file that could not be copied; the first names the target
            // path of the plain music font. The checks on the saved text above have already shown
            // that the page itself was kept.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_NE(messages[0].find((folder / qv::MusicFontFile).string()), std::string::npos) << messages[0];
        }
    }
}

} // namespace
} // namespace qvtest
