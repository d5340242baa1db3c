// The insertion ghost's frame: glyphs and texts written into the ghost,
// the note-position feedback, the ghost image and the attachment connector.
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/ghost.h"

#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool GhostFrameLayoutInstalled = (InstallLayoutEngine(), true);

// The calls of a recording canvas that start with a prefix.
std::vector<std::string> CallsStarting(const TQVRecordingCanvas& canvas, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& call : canvas.Calls())
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}

// --- glyphs and texts -------------------------------------------------------------

TEST(GhostGlyph, FaceSizeAndCodeByFontIndex) {
    WindowFixture f;
    const auto& names = f.score.MusicFontNames();
    ASSERT_FALSE(names.empty());
    // A user symbol font that maps code 65 to 97 at 120 %.
    TQVExtraMusicFont extra;
    extra.Name = "User Symbols";
    extra.SizePercent = 120;
    extra.GlyphMap.assign(256, 0);
    extra.GlyphMap[65] = 97;
    f.score.FExtraMusicFonts.push_back(extra);

    TQVGhostFrame ghost;
    ghost.Zoom = 200;
    ghost.SystemScale = 100;
    ghost.StaffSize = 75;
    const int last = static_cast<int>(names.size()) - 1;
    struct TCase {
        int FontIndex;
        uint8_t Code;
        double F;
        std::string Face;
        double Size;
        uint8_t Written;
    } cases[] = {
        // Zoom 200 x 18 x 100 x 75 / 1000000 = 27 points.
        {0, 65, 18, names[0], 27, 65},
        {last, 66, 18, names[last], 27, 66},
        // Past the end of the list: the first name.
        {static_cast<int>(names.size()) + 5, 66, 10, names[0], 15, 66},
        // The user symbol font maps the code: its face, its size percent, its code.
        {12, 65, 18, "User Symbols", 32, 97},
        // A code it does not map falls back to the music fonts.
        {12, 66, 18, names[0], 27, 66},
        // An entry that is not there.
        {13, 65, 18, names[0], 27, 65},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FontIndex);
        const TQVGhostGlyph glyph = f.window->GhostGlyph(ghost, c.FontIndex, c.Code, c.F);
        EXPECT_EQ(glyph.Font.Name, c.Face);
        EXPECT_EQ(glyph.Font.Size, c.Size);
        EXPECT_EQ(glyph.Code, c.Written);
        EXPECT_EQ(glyph.OffsetY, 0);
        EXPECT_EQ(glyph.FlagCount, 0);
    }
    // Without a staff the staff size does not count.
    ghost.StaffSize = 0;
    EXPECT_EQ(f.window->GhostGlyph(ghost, 0, 65, 18).Font.Size, 36);
}

TEST(GhostGlyph, WritesAtTheBaselineAndTextsAtTheirCorner) {
    WindowFixture f;
    TQVRecordingCanvas canvas;
    TQVGhostFrame ghost;
    ghost.Canvas = &canvas;
    ghost.Color = 0x00FFFF;
    canvas.SetBrush(0x00FFFF, TQVBrushStyle::Solid);

    TQVGhostGlyph glyph = f.window->GhostGlyph(ghost, 0, 70, 18);
    glyph.OffsetY = 3;
    f.window->WriteGhostGlyph(ghost, glyph, 40, 50);
    auto glyphs = CallsStarting(canvas, "DrawGlyph(");
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].rfind("DrawGlyph(40,53,70) font(" + glyph.Font.Name + ",18pt", 0), 0u) << glyphs[0];
    EXPECT_NE(glyphs[0].find("00FFFF"), std::string::npos) << glyphs[0];

    TQVFont font;
    font.Name = "Arial";
    font.Size = 9;
    font.Color = clBlack;
    f.window->WriteGhostText(ghost, font, "mf", 10, 20);
    auto texts = CallsStarting(canvas, "TextOut(");
    ASSERT_EQ(texts.size(), 1u);
    // The corner at (10, 20), in the ghost's colour, the cell not filled.
    EXPECT_EQ(texts[0].rfind("TextOut(10,20,\"mf\") font(Arial,9pt", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("00FFFF"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("brush("), std::string::npos) << texts[0];
    // The ghost's brush is back for its shapes.
    EXPECT_EQ(canvas.Brush().Style, TQVBrushStyle::Solid);
}

// --- note-position feedback ------------------------------------------------------------

// A window on the fixture's score whose clef offset the test sets, with the
// mouse on a staff row of page 0 at tick 0 of a column and a tool target.
struct GhostWindow {
    WindowFixture f;
    TClefWindow* w;
    TQVCalcStaff* row = nullptr;
    TQVColumnLayout* column = nullptr;

    explicit GhostWindow(int rowIndex = 0, int columnIndex = 0) {
        w = new TClefWindow(f.host.get());
        w->setGeometry(0, 0, f.window->width(), f.window->height());
        w->SetScore(&f.score);
        w->UpdatePages();
        w->UpdateScrollBars();
        f.score.SetActiveWindow(w);
        Aim(rowIndex, columnIndex);
    }
    // The mouse location on a row and a column (after a change of the
    // layout, which clears it).
    void Aim(int rowIndex, int columnIndex) {
        row = LaidOutPage(f.score, 0)->Staves[static_cast<size_t>(rowIndex)].get();
        column = f.score.GetPiece(0)->GetColumnLayout(columnIndex);
        w->FMousePage = 0;
        w->FMouseStaffLayout = row;
        w->FMouseStaff = row->Staff->StaffIndex();
        w->FMousePart = 0;
        w->FMouseColumnLayout = column;
        w->FMouseMeasure = columnIndex;
        w->FMouseTick = 0;
        w->FMouseColumnEdge = -1;
        w->FToolTarget = 1;
    }
    int Space() const { return std::max(1, w->GetStaffSpacePixels(row)); }
    // Document pixels of the page's top-left corner.
    QPoint Page() const { return {w->PagePlace(0)->Left, w->PagePlace(0)->Top}; }
    int StaffTop() const { return w->EighthUnitsToPixels(row->Top) + Page().y(); }
    // The first ledger line below a five-line staff.
    int Y0() const { return StaffTop() + 5 * Space(); }
    int GhostX() const { return w->EighthUnitsToPixels(column->StartX + column->TickX[0]) + Page().x(); }
    // Puts the mouse on a document point.
    void MouseAt(int x, int y) {
        const TQVPixelRect view = w->GetViewRect();
        w->FDragPoint = {x + view.Left + w->FPagesLeft - w->HorzScrollBar()->value(),
                         y + view.Top + w->FPagesTop - w->VertScrollBar()->value()};
    }
    // The mouse on a note line of the staff (lines before the clef offset).
    void MouseOnLine(int line) { MouseAt(GhostX() + 3, Y0() - line * Space() / 2); }
    std::vector<std::string> Lines() {
        TQVRecordingCanvas canvas;
        w->DrawToolGhost(canvas);
        return CallsStarting(canvas, "Line(");
    }
};

std::string LineCall(int x1, int y1, int x2, int y2) {
    return "Line(" + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) + "," +
           std::to_string(y2) + ")";
}

// The calls without their pen.
std::vector<std::string> Shapes(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls)
        out.push_back(c.substr(0, c.find(' ')));
    return out;
}

TEST(GhostFeedback, LedgerLinesAndPositionMark) {
    GhostWindow g;
    ASSERT_FALSE(g.row->Staff->Tablature());
    const int x = g.GhostX(), y0 = g.Y0(), d = g.Space(), top = g.StaffTop();
    ASSERT_GE(d, 2);
    g.w->ClefOffset = 0;
    struct TCase {
        const char* Name;
        int Line;
        std::vector<std::string> Expected;
    } cases[] = {
        {"on the first ledger line below: the mark alone", 0, {LineCall(x - 6, y0, x + 6, y0)}},
        {"two ledger lines below: one short line, then the mark",
         -2,
         {LineCall(x - 4, y0, x + 4, y0), LineCall(x - 6, y0 + d, x + 6, y0 + d)}},
        {"in the space below the first ledger line",
         -1,
         {LineCall(x - 4, y0, x + 4, y0), LineCall(x - 6, y0 + d / 2, x + 6, y0 + d / 2)}},
        {"on the staff", 6, {LineCall(x - 6, y0 - 3 * d, x + 6, y0 - 3 * d)}},
        {"on the first ledger line above", 12, {LineCall(x - 6, top - d, x + 6, top - d)}},
        {"two above",
         14,
         {LineCall(x - 4, top - d, x + 4, top - d), LineCall(x - 6, top - 2 * d, x + 6, top - 2 * d)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        g.MouseOnLine(c.Line);
        EXPECT_EQ(Shapes(g.Lines()), c.Expected);
        EXPECT_EQ(g.w->FGhostLine, c.Line);
        EXPECT_EQ(g.w->FGhostPoint, QPoint(x, y0 - c.Line * d / 2));
    }
    // The clef offset limits the ledger lines below to note line -24 and
    // above to 30, and adds to the ghost line: with -20, two lines below
    // at most; with 14, two above.
    g.w->ClefOffset = -20;
    g.MouseOnLine(-16);
    EXPECT_EQ(g.Lines().size(), 2u + 1u);
    EXPECT_EQ(g.w->FGhostLine, -16 - 20);
    g.w->ClefOffset = 14;
    g.MouseOnLine(20);
    EXPECT_EQ(g.Lines().size(), 2u + 1u);
    EXPECT_EQ(g.w->FGhostLine, 20 + 14);
}

TEST(GhostFeedback, TablatureStrings) {
    GhostWindow g;
    TQVStaff* staff = g.row->Staff;
    staff->Data().SetU8(StaffRec::Kind, 1);
    struct TCase {
        int Lines;
        int Below; // spaces below the row's top for the first string
    } cases[] = {{1, 2}, {6, 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines);
        staff->Data().SetU8(StaffRec::LineCount, static_cast<uint8_t>(c.Lines));
        const int d = g.Space(), first = g.StaffTop() + c.Below * d;
        g.MouseAt(g.GhostX(), first + 1);
        EXPECT_TRUE(g.Lines().empty()); // no ledger lines, no mark
        EXPECT_EQ(g.w->FGhostLine, 0);
        EXPECT_EQ(g.w->FGhostPoint, QPoint(g.GhostX(), first));
        // Far above and far below clamp to the last and the first string.
        g.MouseAt(g.GhostX(), first - 40 * d);
        g.Lines();
        EXPECT_EQ(g.w->FGhostLine, c.Lines - 1);
        g.MouseAt(g.GhostX(), first + 40 * d);
        g.Lines();
        EXPECT_EQ(g.w->FGhostLine, 0);
    }
    staff->Data().SetU8(StaffRec::Kind, 0);
    staff->Data().SetU8(StaffRec::LineCount, 5);
}

TEST(GhostFeedback, AStaffSpaceOfNoPixelsCountsAsOne) {
    GhostWindow g;
    g.f.SetTenths(PageDim::LineSpace, 0);
    g.Aim(0, 0);
    ASSERT_EQ(g.w->GetStaffSpacePixels(g.row), 0);
    ASSERT_EQ(g.Space(), 1);
    const int top = g.StaffTop();
    // Staff: half spaces of one pixel from the point five pixels below the top.
    g.MouseAt(g.GhostX(), top + 5 - 3);
    g.Lines();
    EXPECT_EQ(g.w->FGhostLine, 6);
    EXPECT_EQ(g.w->FGhostPoint, QPoint(g.GhostX(), top + 5 - 3));
    // Tablature of six strings: one pixel a string.
    TQVStaff* staff = g.row->Staff;
    staff->Data().SetU8(StaffRec::Kind, 1);
    staff->Data().SetU8(StaffRec::LineCount, 6);
    g.MouseAt(g.GhostX(), top + 5 - 2);
    g.Lines();
    EXPECT_EQ(g.w->FGhostLine, 2);
    EXPECT_EQ(g.w->FGhostPoint, QPoint(g.GhostX(), top + 5 - 2));
    staff->Data().SetU8(StaffRec::Kind, 0);
    staff->Data().SetU8(StaffRec::LineCount, 5);
}

TEST(GhostFeedback, NoteLettersAndKeys) {
    struct TCase {
        int Line;
        char Letter;
        int Key;
    } cases[] = {{0, 'C', 60},  {1, 'D', 62}, {-1, 'B', 59},  {-7, 'C', 48}, {-36, 'B', 0},
                 {-35, 'C', 0}, {6, 'B', 71}, {80, 'F', 127}, {-100, 'A', 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(TQVWindow::GhostLineLetter("CDEFGAB", c.Line), c.Letter);
        EXPECT_EQ(TQVWindow::GhostLineKey(0, c.Line), c.Key);
    }
    EXPECT_EQ(TQVWindow::GhostLineLetter("cdefgah", -1), 'h');
    EXPECT_EQ(TQVWindow::GhostLineLetter("", 2), 'E');
    EXPECT_EQ(TQVWindow::GhostLineKey(-12, 0), 48);
    EXPECT_EQ(TQVWindow::GhostLineKey(12, 75), 127);
}

TEST(GhostFeedback, HintsFollowTheNoteLine) {
    GhostWindow g;
    g.f.score.NoteNames = "CDEFGAB";
    g.w->FNoteHints = true;
    // The clef offset turns the staff position into the note line.
    struct TCase {
        int Clef;
        const char* Hint;
    } cases[] = {{0, "C"}, {1, "D"}, {-1, "B"}, {-36, "B"}, {-2, "A"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Clef);
        g.w->ClefOffset = c.Clef;
        g.MouseOnLine(0);
        g.Lines();
        EXPECT_EQ(g.w->FGhostLine, c.Clef);
        EXPECT_EQ(g.w->FLastNoteHint.toStdString(), c.Hint);
    }
    // Within the same line: no new hint.
    g.w->ClefOffset = 0;
    g.MouseOnLine(2);
    g.Lines();
    EXPECT_EQ(g.w->FLastNoteHint.toStdString(), "E");
    g.w->FLastNoteHint = "none";
    g.MouseAt(g.GhostX() + 5, g.Y0() - g.Space() - 1);
    g.Lines();
    EXPECT_EQ(g.w->FGhostLine, 2);
    EXPECT_EQ(g.w->FLastNoteHint.toStdString(), "none");
    // The next line shows the next letter.
    g.MouseOnLine(3);
    g.Lines();
    EXPECT_EQ(g.w->FLastNoteHint.toStdString(), "F");
    // Without the option the hint goes.
    g.w->FNoteHints = false;
    g.MouseOnLine(6);
    g.Lines();
    EXPECT_TRUE(g.w->FLastNoteHint.isEmpty());
}

TEST(GhostFeedback, PitchPreviewOfADraggedNote) {
    GhostWindow g;
    TQVCalcItem* note = nullptr;
    for (const auto& item : g.column->Items)
        if (item && item->Kind == CalcKind::Element && item->Item && item->Item->ItemType() == itNote) {
            note = item.get();
            break;
        }
    ASSERT_NE(note, nullptr);
    g.w->FLastSelected = note;
    g.w->FDragMoving = true;
    std::vector<int> keys;
    g.w->OnPlayNote = [&](TQVWindow* sender, int, int, int pitch, int duration, int, int device, int) {
        EXPECT_EQ(sender, g.w);
        EXPECT_EQ(duration, 16);
        EXPECT_EQ(device, -1);
        keys.push_back(pitch);
    };
    const int transposition = note->Item->GetMeasure()->Part()->GetTransposition(-1);
    for (int clef : {0, 80, 80, -50}) {
        g.w->ClefOffset = clef;
        g.MouseOnLine(0);
        g.Lines();
    }
    // The same line twice plays once.
    EXPECT_EQ(keys, (std::vector<int>{std::clamp(60 + transposition, 0, 127), 127, 0}));
}

// --- the prototype's image -------------------------------------------------------------------

TEST(GhostFeedback, PrototypeImageSizeAndPlace) {
    GhostWindow g;
    g.w->SetToolItem(itClef);
    g.MouseOnLine(4);
    struct TCase {
        int Zoom, W, H;
    } cases[] = {{100, 500, 100}, {200, 1000, 200}, {50, 250, 50}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Zoom);
        g.w->SetZoom(c.Zoom);
        g.MouseOnLine(4);
        TQVRecordingCanvas canvas;
        g.w->DrawToolGhost(canvas);
        EXPECT_EQ(g.w->FGhostImage.width(), c.W);
        EXPECT_EQ(g.w->FGhostImage.height(), c.H);
        const QPoint p = g.w->FGhostPoint;
        const auto images = CallsStarting(canvas, "DrawImage(");
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0], "DrawImage(" + std::to_string(p.x() - c.W / 2) + "," +
                                 std::to_string(p.y() - c.H / 2) + "," + std::to_string(c.W) + "x" +
                                 std::to_string(c.H) + ",xor)");
    }
}

TEST(GhostFeedback, ImageComposedByExclusiveOr) {
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    const QImage before = page;
    QImage ghost(10, 10, QImage::Format_RGB32);
    ghost.fill(Qt::black);
    ghost.setPixel(3, 4, qRgb(255, 255, 0));
    {
        TQVPaintDeviceCanvas canvas(&page, 96);
        canvas.SetPenMode(TQVPenMode::Xor);
        canvas.DrawImage(5, 6, ghost);
    }
    // Yellow over white shows blue; black leaves the page.
    EXPECT_EQ(page.pixel(8, 10), qRgb(0, 0, 255));
    EXPECT_EQ(page.pixel(5, 6), qRgb(255, 255, 255));
    {
        TQVPaintDeviceCanvas canvas(&page, 96);
        canvas.SetPenMode(TQVPenMode::Xor);
        canvas.DrawImage(5, 6, ghost);
    }
    EXPECT_EQ(page, before);
}

// Drawing the ghost twice leaves the back buffer as it was, for each kind
// of target.
TEST(GhostFeedback, DrawingTwiceRestoresTheBackBuffer) {
    GhostWindow g;
    g.w->RenderPending();
    g.w->SetToolItem(itClef);
    for (int kind = 1; kind <= 19; ++kind) {
        SCOPED_TRACE(kind);
        g.w->FToolTarget = static_cast<uint8_t>(kind);
        g.w->FCursorMeasure = 0;
        g.MouseAt(g.GhostX() + 7, g.StaffTop() - 3 * g.Space());
        QImage buffer = g.w->BackBuffer();
        const QImage before = buffer;
        {
            TQVPaintDeviceCanvas canvas(&buffer, 96);
            g.w->DrawToolGhost(canvas);
        }
        // Kind 14 on a page's first system has no target line; kind 18
        // shows the prototype alone (drawn by the item families).
        if (kind != 14 && kind != 18) EXPECT_NE(buffer, before);
        {
            TQVPaintDeviceCanvas canvas(&buffer, 96);
            g.w->DrawToolGhost(canvas);
        }
        EXPECT_EQ(buffer, before);
    }
}

// --- the attachment connector ---------------------------------------------------------------

TEST(GhostFeedback, AttachConnectorEnds) {
    WindowFixture f;
    const TQVPixelRect a{100, 100, 140, 120};
    struct TCase {
        const char* Name;
        TQVPixelRect Target;
        QPoint Start, End;
    } cases[] = {
        {"target above", {60, 40, 80, 90}, {100, 100}, {60, 90}},
        {"target below", {160, 130, 170, 150}, {100, 120}, {160, 130}},
        {"beside, left", {60, 105, 80, 115}, {100, 100}, {60, 105}},
        {"beside, right", {150, 105, 170, 115}, {140, 100}, {150, 105}},
        {"beside, within", {120, 110, 170, 130}, {100, 120}, {120, 110}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQVRecordingCanvas canvas;
        canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
        f.window->DrawAttachConnector(canvas, a, c.Target);
        const auto lines = CallsStarting(canvas, "Line(");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(Shapes(lines)[0], LineCall(c.Start.x(), c.Start.y(), c.End.x(), c.End.y()));
        EXPECT_NE(lines[0].find(",dot)"), std::string::npos) << lines[0];
        // The head: a solid triangle at the end.
        const auto heads = CallsStarting(canvas, "Polygon(");
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(heads[0].rfind(
                      "Polygon((" + std::to_string(c.End.x()) + "," + std::to_string(c.End.y()) + ")", 0),
                  0u)
            << heads[0];
        EXPECT_NE(heads[0].find(",solid)"), std::string::npos) << heads[0];
        // The caller's pen is back.
        EXPECT_EQ(canvas.Pen().Style, TQVPenStyle::Dot);
    }
}

} // namespace
