// The edited text's geometry: measuring a lyric or text again, the text
// caret at the drawn characters, the hit test of a click on the text, and
// the cursor, play or record position a click elsewhere moves.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/graphics/canvas.h"
#include "render/drawcontext.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// A window that records the calls of the text-selection setters.
class SelectionSpyWindow : public TQVWindow {
public:
    using TQVWindow::TQVWindow;
    // Both setters record and do not call the base class, so FTextEditValues keeps the selection a
    // test wrote there, whatever the window asks for through them.
    void SetTextSelStart(int line, int column) override { Calls.emplace_back('S', line, column); }
    void SetTextSelEnd(int line, int column) override { Calls.emplace_back('E', line, column); }
    // Entries stand in call order as kind, line, column, with 'S' for the start and 'E' for the
    // end. Comparing the whole vector therefore checks the number and the order of calls too.
    std::vector<std::tuple<char, int, int>> Calls;
};

// The score with lyrics and texts in a window that records the selection
// setters.
struct TextWindow : WindowFixture {
    // The same object as window, typed so that tests can reach Calls. It is not a second owner,
    // and nothing here deletes through it.
    SelectionSpyWindow* spy = nullptr;
    explicit TextWindow(int pages = 0) : WindowFixture("marks-and-texts", pages) {
        // The base constructor has already made a plain window. It is deleted before the pointer
        // is replaced, and the set-up below is then run for the spy, which starts without score,
        // pages or size.
        delete window;
        spy = new SelectionSpyWindow(host.get());
        window = spy;
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        window->UpdatePages();
        window->UpdateScrollBars();
        // Drawn once, as before any click: rows measured in staff units
        // know their drawn line distance.
        window->RenderPending();
    }
    ~TextWindow() {
        // This body runs before the base destructor, so the fixture tears the window down with
        // playing and recording off, even when a failed ASSERT left a test early.
        window->FPlaying = false;
        window->FRecording = false;
    }

    // The first layout item of a score item of a type.
    TQVCalcItem* FirstItemOfType(uint8_t type) {
        // Searches pieces, then columns, then items in stored order, skipping empty slots and
        // layout items without a score item. The result is borrowed from the column that owns it.
        // It is null when the score has none of the type, so each test asserts on it before use.
        for (int p = 0; p < score.GetPieceCount(); ++p)
            for (auto& column : score.GetPiece(p)->ColumnLayouts())
                for (auto& item : column->Items)
                    if (item && item->Item && item->Item->ItemType() == type) return item.get();
        return nullptr;
    }
    // The item must hold a lyric: a pointer cast that fails gives null, and the result is
    // dereferenced at once. Callers therefore pick the item with itLyric first; TextOf needs
    // itText in the same way.
    TQVLyric& LyricOf(TQVCalcItem* item) { return *dynamic_cast<TQVLyric*>(item->Item); }
    TQVText& TextOf(TQVCalcItem* item) { return *dynamic_cast<TQVText*>(item->Item); }

    // The caret's x (page pixels) at a line and column of the edited text.
    int CaretX(int line, int column) {
        // The caret is really moved here and stays at the asked line and column, which are stored
        // unclamped. A test that later looks at these two slots has to set them again after its
        // last call.
        window->FTextEditValues[0] = line;
        window->FTextEditValues[1] = column;
        int x = 0, top = 0, bottom = 0;
        EXPECT_TRUE(window->GetTextCaretGeometry(x, top, bottom));
        return x;
    }
    // Client pixels less page pixels on the item's page.
    QPoint PageToClient(const TQVCalcItem& item) {
        // The same rectangle is taken twice, and just the last argument differs, so size and zoom
        // cancel out and the pure shift remains. Adding it to a page x from CaretX gives the
        // client x that a mouse point needs.
        const TQVPixelRect page = window->CalcItemRect(item, item.Rect2, false);
        const TQVPixelRect client = window->CalcItemRect(item, item.Rect2, true);
        return {client.Left - page.Left, client.Top - page.Top};
    }
};

// The font a lyric of type 33 is drawn in at a zoom (its own size, else the
// syllable font's), on a canvas of 96 pixels per inch.
TQVFont SyllableFont(const TQVScore& score, const TQVLyric& lyric, int zoom) {
    const TQVTextFont role = score.TextFonts().at(24);
    TQVFont font;
    // Text holds the lyric's font name here, while the syllable itself is in Lines. An empty name
    // falls back on the font of the role, as a size of 0 does below.
    font.Name = lyric.Text.empty() ? role.Name : lyric.Text;
    // The zoom is a percentage: size 10 at zoom 150 becomes 15, and at zoom 800 it becomes 80.
    // Dividing by 100.0 keeps the fraction.
    font.Size = (lyric.FontSize() != 0 ? lyric.FontSize() : role.Size) * zoom / 100.0;
    font.PixelsPerInch = 96;
    // Just the low four bits of the byte are passed on as style bits; whatever the upper four hold
    // must not reach the font.
    font.SetStyleBits(lyric.Data().U8(LyricRec::FontStyle) & 0x0F);
    return font;
}

double WidthOf(const TQVFont& font, const std::string& text) {
    // The resolution has to match PixelsPerInch in SyllableFont, or the widths would be in another
    // scale than the caret positions. The width comes back with its fraction, hence the tolerance
    // of one pixel in the comparisons.
    TQVCanvas canvas(96);
    canvas.SetFont(font);
    return canvas.TextWidthF(text);
}

void SetAlign(TQVLyric& lyric, int align) {
    // The alignment sits in bits 4 and 5, and the other flags are kept. With flags 0x15 and align
    // 2, clearing gives 0x05 and the result is 0x25. Align must be 0 to 3, since a larger value
    // would spill into the bits above.
    const uint8_t flags = lyric.Data().U8(LyricRec::ViewFlags);
    lyric.Data().SetU8(LyricRec::ViewFlags, static_cast<uint8_t>((flags & ~0x30) | (align << 4)));
}

// The x of each string drawn at a text, as the page drawing draws it.
std::vector<double> DrawnAt(TQVWindow& window, int page, const std::string& text) {
    // The page is drawn into a canvas that keeps its calls as strings, so positions can be read
    // back from the real drawing code instead of being computed a second time in the test.
    TQVRecordingCanvas canvas(PixelsPerInch);
    DrawPage(window, page, canvas, canvas, window.Zoom(), window.Zoom(), 0, 0, 0);
    std::vector<double> xs;
    // The comma, both quotes and the closing bracket make the match cover the whole last argument:
    // looking for "wide" does not find a call that draws "Hello wide".
    const std::string tail = ",\"" + text + "\")";
    for (const std::string& call : canvas.Calls()) {
        if (call.rfind("TextOut(", 0) != 0 || call.find(tail) == std::string::npos) continue;
        // "TextOut(" has eight characters, so the rest begins with the x, and stod stops reading
        // at the comma after it.
        xs.push_back(std::stod(call.substr(8)));
    }
    return xs;
}

} // namespace

TEST(TextMeasure, ATrailingSpaceWidensALyricByTheSpace) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    TQVLyric& lyric = f.LyricOf(item);
    lyric.Lines = {"ab"};
    // The last argument asks for a new measurement, which fills WidthCache and HeightCache.
    // Changing Lines alone does not update them, so the call is repeated after each change.
    f.window->MeasureTextItem(item, false, true);
    const int plain = lyric.Data().U16(LyricRec::WidthCache);
    const int height = lyric.Data().U16(LyricRec::HeightCache);
    // The box of a syllable without anchoring is centred on its offset, one
    // line high; the drawn box is the same.
    EXPECT_EQ(item->Rect.Right - item->Rect.Left, plain);
    EXPECT_EQ(item->Rect.Bottom - item->Rect.Top, height);
    EXPECT_EQ(item->Rect2, item->Rect);
    lyric.Lines = {"ab "};
    f.window->MeasureTextItem(item, false, true);
    const int spaced = lyric.Data().U16(LyricRec::WidthCache);
    // One pixel of the measurement is one eighth of a unit: the font at eight
    // times its size.
    EXPECT_NEAR(spaced - plain, WidthOf(SyllableFont(f.score, lyric, 800), " "), 1.0);
    EXPECT_GT(spaced, plain);
    EXPECT_EQ(lyric.Data().U16(LyricRec::HeightCache), height);
    // A second line adds a line's height.
    lyric.Lines = {"ab", "cd"};
    f.window->MeasureTextItem(item, false, true);
    // Exactly double: the lines follow each other with no extra gap between them.
    EXPECT_EQ(lyric.Data().U16(LyricRec::HeightCache), 2 * height);
}

TEST(TextMeasure, EditingStartsUnturnedAndEndsTurned) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itText);
    ASSERT_NE(item, nullptr);
    TQVText& text = f.TextOf(item);
    text.Lines = {"Allegro ma non troppo"};
    text.Data().SetU16(TextRec::Angle, 90);
    // Both sizes start at zero, so the values read after editing starts must come from the
    // measurement.
    text.Data().SetU16(TextRec::Width, 0);
    text.Data().SetU16(TextRec::Height, 0);
    f.window->SetTextEditItem(&text);
    // While edited the text is measured upright: its size is kept.
    const int w = text.Data().U16(TextRec::Width), h = text.Data().U16(TextRec::Height);
    // One line of this text is much wider than it is high. Had the angle of 90 been applied while
    // editing, the two would be the other way round and this would fail.
    EXPECT_GT(w, 2 * h);
    EXPECT_EQ(item->Rect.Bottom - item->Rect.Top, h);
    f.window->SetTextEditItem(nullptr);
    // Turned when editing ends: the size is no longer stored, and the box
    // is the turned one (as tall as the text is long).
    EXPECT_EQ(text.Data().U16(TextRec::Width), 0);
    EXPECT_EQ(text.Data().U16(TextRec::Height), 0);
    // At 90 degrees the upright width w becomes the height of the box. The one unit of tolerance
    // leaves room for rounding when the box is turned.
    EXPECT_NEAR(item->Rect.Bottom - item->Rect.Top, w, 1);
    EXPECT_EQ(f.window->FTextEditCalcItem, nullptr);
}

TEST(TextMeasure, WithoutMeasuringOnlyTheAreaRepaints) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    TQVLyric& lyric = f.LyricOf(item);
    // Rectangle and width are copied before the lyric changes. The new text is much longer, so a
    // measurement made by mistake would show in both.
    const TQVCalcRect rect = item->Rect;
    const uint16_t width = lyric.Data().U16(LyricRec::WidthCache);
    lyric.Lines = {"a much longer syllable"};
    // Nothing may be waiting for repaint yet. A dirty area left from before could satisfy the
    // bounds below without MeasureTextItem having added anything.
    ASSERT_TRUE(f.window->DirtyRect().Right <= f.window->DirtyRect().Left);
    f.window->MeasureTextItem(item, false, false);
    EXPECT_EQ(item->Rect, rect);
    EXPECT_EQ(lyric.Data().U16(LyricRec::WidthCache), width);
    // The item's area grown by 32 pixels waits to be drawn again.
    const TQVPixelRect area = f.window->CalcItemRect(*item, item->Rect, true);
    const TQVPixelRect dirty = f.window->DirtyRect();
    // The four checks are one-sided: the dirty area has to contain the grown box but may be
    // larger.
    EXPECT_LE(dirty.Left, area.Left - 32);
    EXPECT_LE(dirty.Top, area.Top - 32);
    EXPECT_GE(dirty.Right, area.Right + 32);
    EXPECT_GE(dirty.Bottom, area.Bottom + 32);
    // A null item has to be accepted without a crash. No state is compared afterwards; returning
    // from the call is the whole check.
    f.window->MeasureTextItem(nullptr, false, true);
}

TEST(TextCaret, ARightAlignedLineStartsAtTheBoxRightLessItsWidth) {
    for (const int zoom : {100, 175}) {
        SCOPED_TRACE(zoom);
        TextWindow f;
        f.window->SetZoom(zoom);
        TQVCalcItem* item = f.FirstItemOfType(itLyric);
        ASSERT_NE(item, nullptr);
        TQVLyric& lyric = f.LyricOf(item);
        // Two lines of different length, so that each has its own start: the short one begins
        // further right than the long one, although both end at the same edge.
        lyric.Lines = {"ab", "abcdefgh"};
        SetAlign(lyric, 2);
        f.window->SetTextEditItem(&lyric);
        // Page pixels, not client pixels, because GetTextCaretGeometry answers in page pixels.
        const TQVPixelRect box = f.window->CalcItemRect(*item, item->Rect2, false);
        const TQVFont font = SyllableFont(f.score, lyric, zoom);
        EXPECT_NEAR(f.CaretX(0, 0), box.Right - WidthOf(font, "ab"), 1.0);
        EXPECT_NEAR(f.CaretX(1, 0), box.Right - WidthOf(font, "abcdefgh"), 1.0);
        // The end of every line is the box's right edge.
        EXPECT_NEAR(f.CaretX(0, 2), box.Right, 1.0);
        EXPECT_NEAR(f.CaretX(1, 8), box.Right, 1.0);
        // A line or column past the text is clamped.
        EXPECT_EQ(f.CaretX(5, 0), f.CaretX(1, 0));
        EXPECT_EQ(f.CaretX(1, 99), f.CaretX(1, 8));
        // The caret is one line high, on its line.
        int x = 0, top0 = 0, bottom0 = 0, top1 = 0, bottom1 = 0;
        // Just the line slot is set. The column left by the last CaretX call may stay, since x is
        // not compared here.
        f.window->FTextEditValues[0] = 0;
        ASSERT_TRUE(f.window->GetTextCaretGeometry(x, top0, bottom0));
        f.window->FTextEditValues[0] = 1;
        ASSERT_TRUE(f.window->GetTextCaretGeometry(x, top1, bottom1));
        EXPECT_EQ(top0, box.Top);
        // The second line begins exactly where the first ends, with neither gap nor overlap.
        EXPECT_EQ(top1, bottom0);
        EXPECT_EQ(bottom1 - top1, bottom0 - top0);
    }
}

TEST(TextCaret, IsGivenOnTheCursorPageForATextOnAnother) {
    TextWindow f(3);
    // PagePlace(1) is dereferenced further down, so a second page has to exist.
    ASSERT_GE(f.window->FPageCount, 2);
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(f.window->ItemPageIndex(*item), 0);
    f.window->SetTextEditItem(item->Item);
    int x0 = 0, top0 = 0, bottom0 = 0, x1 = 0, top1 = 0, bottom1 = 0;
    ASSERT_TRUE(f.window->GetTextCaretGeometry(x0, top0, bottom0));
    // The text stays on page 0 and just the cursor page changes, so any difference between the two
    // answers comes from the conversion between pages.
    f.window->FCursorPage = 1;
    ASSERT_TRUE(f.window->GetTextCaretGeometry(x1, top1, bottom1));
    const TQVPagePlace* first = f.window->PagePlace(0);
    const TQVPagePlace* second = f.window->PagePlace(1);
    // Adding the first page's place gives a position common to both pages, and subtracting the
    // second's makes it relative to that page. With places at 10 and 510, x 40 becomes 40 + 10 -
    // 510 = -460, so a negative result is valid.
    EXPECT_EQ(x1, x0 + first->Left - second->Left);
    EXPECT_EQ(top1, top0 + first->Top - second->Top);
    EXPECT_EQ(bottom1 - top1, bottom0 - top0);
    // Guards the checks above: were both pages at the same height, the vertical conversion would
    // pass without being tested.
    EXPECT_NE(top1, top0);
}

TEST(TextCaret, NoneWithoutAnEditedTextOrWithoutLines) {
    TextWindow f;
    int x = 0, top = 0, bottom = 0;
    EXPECT_FALSE(f.window->GetTextCaretGeometry(x, top, bottom));
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    // The lines are removed before editing starts. A line past the end is normally clamped to the
    // last one, but here there is none to clamp to, so the answer is false.
    f.LyricOf(item).Lines.clear();
    f.window->SetTextEditItem(item->Item);
    EXPECT_FALSE(f.window->GetTextCaretGeometry(x, top, bottom));
}

TEST(TextCaret, StandsWhereTheDrawingPutsEachCharacter) {
    // A centred lyric and a right-aligned text: with the selection from
    // character k to the line's end the drawing draws the selected part
    // from character k on.
    struct Case {
        uint8_t Type;
        std::string Line;
    };
    for (const Case& c : {Case{itLyric, "Hello wide world"}, Case{itText, "Tempo di valse"}}) {
        SCOPED_TRACE(c.Line);
        TextWindow f;
        f.window->SetZoom(150);
        TQVCalcItem* item = f.FirstItemOfType(c.Type);
        ASSERT_NE(item, nullptr);
        if (c.Type == itLyric) {
            f.LyricOf(item).Lines = {c.Line};
            SetAlign(f.LyricOf(item), 1);
        } else {
            TQVText& text = f.TextOf(item);
            text.Lines = {c.Line};
            const uint8_t flags = text.Data().U8(TextRec::DrawFlags);
            // The same two bits as in SetAlign, but in the text's own flags: 0x20 is alignment 2,
            // right.
            text.Data().SetU8(TextRec::DrawFlags, static_cast<uint8_t>((flags & ~0x30) | 0x20));
        }
        f.window->SetTextEditItem(item->Item);
        const int page = f.window->ItemPageIndex(*item);
        ASSERT_GE(page, 0);
        const int length = static_cast<int>(c.Line.size());
        for (int k = 0; k < length; k += 3) {
            SCOPED_TRACE(k);
            // Slots 2 to 5 hold start column, start line, end column, end line. The column comes
            // first here, whereas slots 0 and 1 hold the caret's line first.
            f.window->FTextEditValues[2] = k;
            f.window->FTextEditValues[3] = 0;
            f.window->FTextEditValues[4] = length;
            f.window->FTextEditValues[5] = 0;
            const std::vector<double> drawn = DrawnAt(*f.window, page, c.Line.substr(k));
            // Exactly one call may match. With none the selected part was not drawn as a string of
            // its own, and with two it would be unclear which x belongs to the edited text.
            ASSERT_EQ(drawn.size(), 1u);
            // The drawn x has a fraction and the caret is a whole pixel, so the same rounding is
            // applied and the two must then be equal, with no tolerance.
            EXPECT_EQ(f.CaretX(0, k), RoundPx(drawn[0]));
        }
    }
}

TEST(TextHitTest, APointOnACharacterPutsTheCaretBeforeIt) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    TQVLyric& lyric = f.LyricOf(item);
    lyric.Lines = {"Mwm wide", "two", "three"};
    SetAlign(lyric, 1);
    f.window->SetTextEditItem(&lyric);
    const QPoint d = f.PageToClient(*item);
    const TQVPixelRect box = f.window->CalcItemRect(*item, item->Rect2, true);
    int x = 0, top = 0, bottom = 0;
    ASSERT_TRUE(f.window->GetTextCaretGeometry(x, top, bottom));
    const int lineHeight = bottom - top;
    auto at = [&](int line, int column, int quarter) {
        // The point lies some quarters of the way across the character: with edges 100 and 108,
        // quarter 1 gives (300 + 108) / 4 = 102 and quarter 3 gives (100 + 324) / 4 = 106. The y
        // is two pixels inside the line; box is in client pixels already, so just the x needs the
        // shift.
        const int left = f.CaretX(line, column), right = f.CaretX(line, column + 1);
        return QPoint(d.x() + (left * (4 - quarter) + right * quarter) / 4, box.Top + lineHeight * line + 2);
    };
    struct Case {
        const char* Name;
        QPoint Point;
        bool Force;
        int Line, Column;
    };
    // A character counts over its full width: its right half still gives its own column, not the
    // next. Past the end of "two" the column is 3, its length. Force is set for the two points
    // above and below the box; they take the first or last line, while x still picks the column.
    // The points are built before the loop, as at() moves the caret.
    const Case cases[] = {
        {"left half of the first character", at(0, 0, 1), false, 0, 0},
        {"right half of the first character", at(0, 0, 3), false, 0, 0},
        {"right half of the fifth character", at(0, 4, 3), false, 0, 4},
        {"right half of the last character", at(0, 7, 3), false, 0, 7},
        {"past the end of a short line", QPoint(box.Right - 1, box.Top + lineHeight + 2), false, 1, 3},
        {"second line", at(1, 1, 2), false, 1, 1},
        {"below the last line", QPoint(at(2, 2, 2).x(), box.Bottom + 40), true, 2, 2},
        {"above the first line", QPoint(at(0, 2, 2).x(), box.Top - 40), true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        f.spy->Calls.clear();
        // No valid caret has -1, so a call that leaves the slots alone cannot pass on values from
        // the case before.
        f.window->FTextEditValues[0] = f.window->FTextEditValues[1] = -1;
        f.window->MoveCursorToMouse(c.Point, c.Force);
        EXPECT_EQ(f.window->FTextEditValues[0], c.Line);
        EXPECT_EQ(f.window->FTextEditValues[1], c.Column);
        // Without the button held the selection collapses onto the caret.
        const std::vector<std::tuple<char, int, int>> collapsed = {{'S', c.Line, c.Column},
                                                                   {'E', c.Line, c.Column}};
        EXPECT_EQ(f.spy->Calls, collapsed);
        EXPECT_EQ(f.window->TextEditItem(), &lyric);
    }
}

TEST(TextHitTest, DraggingExtendsTheSelectionAtTheNearerEnd) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    TQVLyric& lyric = f.LyricOf(item);
    lyric.Lines = {"abcdefgh", "ijkl"};
    f.window->SetTextEditItem(&lyric);
    const QPoint d = f.PageToClient(*item);
    const TQVPixelRect box = f.window->CalcItemRect(*item, item->Rect2, true);
    int x = 0, top = 0, bottom = 0;
    ASSERT_TRUE(f.window->GetTextCaretGeometry(x, top, bottom));
    auto on = [&](int line, int column) {
        return QPoint(d.x() + (f.CaretX(line, column) + f.CaretX(line, column + 1)) / 2,
                      box.Top + (bottom - top) * line + 2);
    };
    // With the button held, MoveCursorToMouse moves one end of the selection instead of collapsing
    // it onto the caret.
    f.window->FMouseHeld = true;
    struct Case {
        QPoint Point;
        std::tuple<char, int, int> Call;
    };
    // The selection is characters 2 to 5 of the first line.
    for (const Case& c : {Case{on(0, 1), {'S', 0, 1}}, Case{on(0, 6), {'E', 0, 6}},
                          Case{on(1, 0), {'E', 1, 0}}, Case{on(0, 3), {'S', 0, 3}}}) {
        // The selection is set anew for each case. Column 1 is 1 from the start and 4 from the
        // end, so the start moves; column 6 is 4 and 1 away, so the end moves. A point on the
        // second line lies behind the end and moves it. Column 3, inside, is 1 from the start and
        // 2 from the end, so the start moves.
        f.window->FTextEditValues[2] = 2;
        f.window->FTextEditValues[3] = 0;
        f.window->FTextEditValues[4] = 5;
        f.window->FTextEditValues[5] = 0;
        f.spy->Calls.clear();
        // Moving with the button held passes Force.
        f.window->MoveCursorToMouse(c.Point, true);
        const std::vector<std::tuple<char, int, int>> expected = {c.Call};
        // A single call is expected: the other end must not be set at all, not even to its old
        // value.
        EXPECT_EQ(f.spy->Calls, expected);
    }
}

namespace {

// The mouse location a test sets (the mouse-location code fills it from a
// point).
void SetMouse(TQVWindow& w, int page, int piece, int part, int measure, int staff, int voice, int tick,
              int line, int string) {
    // All nine fields are written on each call, so nothing from an earlier location remains. The
    // point passed to MoveCursorToMouse afterwards does not have to agree with them.
    w.FMousePage = page;
    w.FMousePiece = piece;
    w.FMousePart = part;
    w.FMouseMeasure = measure;
    w.FMouseStaff = staff;
    w.FMouseVoice = voice;
    w.FMouseTick = tick;
    w.FMouseLine = line;
    w.FMouseString = string;
}

// A snapshot of the cursor that is compared as a whole, to show that a click left it alone. The
// string is not part of it.
struct CursorState {
    int Page, Piece, Part, Measure, Staff, Voice, Tick, Line;
    bool operator==(const CursorState&) const = default;
};

CursorState CursorOf(const TQVWindow& w) {
    // The order has to follow the fields of CursorState. They are all int, so two swapped values
    // would compile without a word.
    return {w.FCursorPage,  w.FCursorPiece, w.FCursorPart, w.FCursorMeasure,
            w.FCursorStaff, w.FCursorVoice, w.FCursorTick, w.FCursorLine};
}

} // namespace

TEST(MousePlacement, AClickOutsideTheEditedTextMovesTheCursorAndEditingGoesOn) {
    TextWindow f;
    TQVCalcItem* item = f.FirstItemOfType(itLyric);
    ASSERT_NE(item, nullptr);
    f.window->SetTextEditItem(item->Item);
    f.window->FTextEditValues[0] = 0;
    f.window->FTextEditValues[1] = 1;
    const TQVPixelRect box = f.window->CalcItemRect(*item, item->Rect2, true);
    SetMouse(*f.window, f.window->FCursorPage, 0, 0, 2, 0, 0, 256, f.window->FCursorLine, 0);
    // The point is 60 pixels beyond the lower right corner and Force is false. With Force, a point
    // below the text would still be taken as a hit on its last line, and the cursor would stay.
    f.window->MoveCursorToMouse(QPoint(box.Right + 60, box.Bottom + 60), false);
    EXPECT_EQ(f.window->FCursorMeasure, 2);
    EXPECT_EQ(f.window->FCursorTick, 256);
    EXPECT_EQ(f.window->TextEditItem(), item->Item);
    EXPECT_EQ(f.window->FTextEditValues[1], 1);
    EXPECT_TRUE(f.spy->Calls.empty());
}

TEST(MousePlacement, WhilePlayingOnlyThePlayPositionMoves) {
    TextWindow f;
    f.window->FPlaying = true;
    f.window->FPlayPiece = 0;
    f.window->FPlayMeasure = 0;
    f.window->FPlayTick = 0;
    const CursorState before = CursorOf(*f.window);
    // Part, measure, tick and line are given values of their own, so that a cursor following the
    // mouse would show in the comparison with the snapshot.
    SetMouse(*f.window, f.window->FCursorPage, 0, 1, 3, 0, 0, 384, 40, 0);
    f.window->MoveCursorToMouse(QPoint(300, 300), false);
    EXPECT_EQ(f.window->FPlayPiece, 0);
    EXPECT_EQ(f.window->FPlayMeasure, 3);
    EXPECT_EQ(f.window->FPlayTick, 384);
    EXPECT_EQ(CursorOf(*f.window), before);
}

TEST(MousePlacement, WhileRecordingTheRecordPositionAndCursorFollowOnTheCursorPage) {
    struct Case {
        const char* Name;
        int PageShift;
        uint8_t CountIn;
        bool Moves;
    };
    // The position moves when the mouse page equals the cursor page and no count-in runs; the
    // second and third case each break one of these conditions. The page shift is just a number
    // put into FMousePage.
    for (const Case& c : {Case{"on the cursor page", 0, 0, true}, Case{"on another page", 1, 0, false},
                          Case{"during a count-in", 0, 1, false}}) {
        SCOPED_TRACE(c.Name);
        TextWindow f;
        f.window->FRecording = true;
        f.window->FRealTimeState = c.CountIn;
        f.window->FRecordMeasure = 0;
        f.window->FRecordTick = 0;
        const CursorState before = CursorOf(*f.window);
        SetMouse(*f.window, f.window->FCursorPage + c.PageShift, f.window->FCursorPiece, 1, 2, 0, 0, 128, 40,
                 0);
        f.window->MoveCursorToMouse(QPoint(300, 300), false);
        if (c.Moves) {
            EXPECT_EQ(f.window->FRecordMeasure, 2);
            EXPECT_EQ(f.window->FRecordTick, 128);
            EXPECT_EQ(f.window->FCursorPart, 1);
            EXPECT_EQ(f.window->FCursorMeasure, 2);
            EXPECT_EQ(f.window->FCursorTick, 128);
            // The voice and line stay.
            EXPECT_EQ(f.window->FCursorVoice, before.Voice);
            EXPECT_EQ(f.window->FCursorLine, before.Line);
        } else {
            EXPECT_EQ(f.window->FRecordMeasure, 0);
            EXPECT_EQ(f.window->FRecordTick, 0);
            EXPECT_EQ(CursorOf(*f.window), before);
        }
        // The caret is shown again either way.
        EXPECT_GE(f.window->FCaretState, 0);
    }
}

TEST(MousePlacement, TheNoteLineFollowsOnlyInQuickInputWithoutAToolTarget) {
    struct Case {
        bool Quick;
        uint8_t Target;
        bool Follows;
    };
    // Both conditions are needed: quick input on and a tool target of 0. The last two cases each
    // take one of them away.
    for (const Case& c : {Case{true, 0, true}, Case{false, 0, false}, Case{true, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.Quick << " " << int(c.Target));
        TextWindow f;
        f.window->FQuickInput = c.Quick;
        f.window->FToolTarget = c.Target;
        const CursorState before = CursorOf(*f.window);
        // Only the line differs.
        SetMouse(*f.window, before.Page, before.Piece, before.Part, before.Measure, before.Staff,
                 before.Voice, before.Tick, before.Line + 3, f.window->FCursorString);
        f.window->MoveCursorToMouse(QPoint(300, 300), false);
        EXPECT_EQ(f.window->FCursorLine, c.Follows ? before.Line + 3 : before.Line);
        // With the tick as well, the tick moves in every case.
        SetMouse(*f.window, before.Page, before.Piece, before.Part, before.Measure, before.Staff,
                 before.Voice, 128, before.Line + 5, f.window->FCursorString);
        f.window->MoveCursorToMouse(QPoint(300, 300), false);
        EXPECT_EQ(f.window->FCursorTick, 128);
        // The line stays subject to the same condition even when the click moves the cursor in
        // time. It is set to the mouse's line, not added to: from before.Line + 3 it goes to
        // before.Line + 5.
        EXPECT_EQ(f.window->FCursorLine, c.Follows ? before.Line + 5 : before.Line);
    }
}
