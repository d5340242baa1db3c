// Releasing the connection, line-mark and drawing tools: the insert calls
// that reach the score's editing operations (a spy records them).
#include <gtest/gtest.h>

#include "tests/scorewindow/window/windowfixture.h"

#include "editing/editing.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "platform/base/exception.h"

#include <memory>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// Records the insert operations and the fitting of connections, and the
// update depth of the score at each call; an insert can be made to fail.
class TSpyEditing : public TQVEditing {
public:
    explicit TSpyEditing(TQVScore& score) : TQVEditing(score) {}

    struct TLigaCall {
        TQVItem* Item;
        uint8_t Flags;
        uint16_t Length;
        uint8_t VoiceByte;
        int16_t EndX, EndY;
        int Depth;
    };
    struct TMarkCall {
        float OffsetX, OffsetY;
        uint8_t MarkType, Value;
        uint16_t Data;
        uint8_t Flags;
        int Depth;
    };
    struct TDrawCall {
        uint8_t Kind;   // 202 for a line
        int A, B, C, D; // x1, y1, x2, y2 of a line; left, top, width, height of a box
        float PenWidth;
        uint32_t PenColor;
        uint8_t PenStyle;
        int32_t LineEnds;
        uint32_t FillColor;
        uint8_t FillStyle;
    };
    std::vector<TLigaCall> Ligas;
    std::vector<TMarkCall> Marks;
    std::vector<TDrawCall> Draws;
    std::vector<std::pair<TQVItem*, TQVViewStyle>> Fits;
    TQVLiga Liga{nullptr};
    TQVMark Mark{nullptr};
    bool Fail = false;

    TQVLiga* InsertLiga(const TQVPresentation&, TQVItem* item, uint8_t flags, uint16_t length,
                        uint8_t voiceByte, int16_t endX, int16_t endY) override {
        Ligas.push_back({item, flags, length, voiceByte, endX, endY, Score().UpdateCount()});
        if (Fail) throw EQVError("insert failed");
        return &Liga;
    }
    void FitLiga(TQVItem* liga, TQVViewStyle vs) override { Fits.emplace_back(liga, vs); }
    TQVMark* InsertMark(const TQVPresentation& p, uint8_t markType, uint8_t value, uint16_t data,
                        uint8_t flags, const std::string&, uint8_t) override {
        Marks.push_back({p.OffsetX, p.OffsetY, markType, value, data, flags, Score().UpdateCount()});
        if (Fail) throw EQVError("insert failed");
        return &Mark;
    }
    void InsertLine(int x1, int y1, int x2, int y2, float penWidth, uint32_t penColor, uint8_t penStyle,
                    int32_t lineEnds) override {
        Draws.push_back({itLine, x1, y1, x2, y2, penWidth, penColor, penStyle, lineEnds, 0, 0});
    }
    void InsertRectangle(uint8_t kind, int left, int top, int width, int height, float penWidth,
                         uint32_t penColor, uint8_t penStyle, uint32_t fillColor,
                         uint8_t fillStyle) override {
        Draws.push_back(
            {kind, left, top, width, height, penWidth, penColor, penStyle, 0, fillColor, fillStyle});
    }
    void InsertArc(uint8_t kind, int left, int top, int width, int height, float penWidth, uint32_t penColor,
                   uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle) override {
        Draws.push_back(
            {kind, left, top, width, height, penWidth, penColor, penStyle, 0, fillColor, fillStyle});
    }
    void InsertPolyline(uint8_t kind, int left, int top, int width, int height, float penWidth,
                        uint32_t penColor, uint8_t penStyle, uint32_t fillColor, uint8_t fillStyle) override {
        Draws.push_back(
            {kind, left, top, width, height, penWidth, penColor, penStyle, 0, fillColor, fillStyle});
    }
    void Clear() {
        Ligas.clear();
        Marks.clear();
        Draws.clear();
        Fits.clear();
    }
};

// The systems score (quarter notes, 4/4 columns of 512 ticks) with the spy
// as its editing operations.
struct ReleaseFixture : WindowFixture {
    TSpyEditing* spy;
    TQVWindow& w = *window;

    ReleaseFixture() : WindowFixture("systems") {
        auto editing = std::make_unique<TSpyEditing>(score);
        spy = editing.get();
        score.SetEditing(std::move(editing));
    }

    TQVPiece& Piece() { return *score.GetPiece(0); }
    TQVColumnLayout& Column(int index) { return *Piece().ColumnLayouts()[static_cast<size_t>(index)]; }
    // The n-th note of part 0's measure, and its layout item.
    TQVNote* Note(int measure, int n) {
        for (TQVItem* item : Piece().GetPart(0)->GetMeasure(measure)->Items())
            if (auto* note = dynamic_cast<TQVNote*>(item); note && n-- == 0) return note;
        return nullptr;
    }
    TQVCalcItem* LayoutOf(int measure, const TQVItem* item) {
        TQVColumnLayout& column = Column(measure);
        for (size_t i = 0; i < column.ItemCount; ++i)
            if (column.Items[i]->Kind == CalcKind::Element && column.Items[i]->Item == item)
                return column.Items[i].get();
        return nullptr;
    }
    // A connection dragged from a note of part 0: the press selected it and
    // put the cursor on it; the mouse location is at a measure and tick.
    void StartOn(int measure, int n, int mouseMeasure, int mouseTick) {
        TQVNote* note = Note(measure, n);
        ASSERT_NE(note, nullptr);
        w.FLastSelected = LayoutOf(measure, note);
        ASSERT_NE(w.FLastSelected, nullptr);
        w.FToolKind = itLiga;
        w.FCursorPiece = 0;
        w.FCursorPart = 0;
        w.FCursorStaff = 0;
        w.FCursorMeasure = measure;
        w.FCursorTick = note->Position();
        w.FMousePage = 0;
        w.FMousePiece = 0;
        w.FMousePart = 0;
        w.FMouseStaff = 0;
        w.FMouseMeasure = mouseMeasure;
        w.FMouseTick = mouseTick;
        w.FMouseStaffLayout = w.FLastSelected->Row;
        spy->Clear();
    }
    // One staff space of the page at the piece's scale, in layout units.
    int StaffSpace() {
        return RoundI(score.GetViewPage(0)->TenthsMM(PageDim::LineSpace) * 96 / 254.0 / 100 *
                          w.GetViewScale() +
                      0.0001);
    }
};

// The half-space line a connection counts for a note's head.
int HeadLine(const TQVNote& note, bool below) {
    const uint8_t pitch = note.GetPitchByte(false);
    return (pitch & 15) + 7 * (pitch >> 4) - (below ? 46 : 44);
}

TEST(ConnectionRelease, OnTheSameNoteEndsOnTheNextNoteOfTheVoice) {
    ReleaseFixture f;
    struct Case {
        int measure, n;       // the start note
        int endMeasure, endN; // the note the connection must end on
        uint8_t kind;
    } cases[] = {
        {0, 0, 0, 1, 0}, // a slur above to the next quarter
        {0, 1, 0, 2, 1}, // a slur below
        {0, 3, 1, 0, 0}, // the last note of a column: the next column's first note
    };
    for (const Case& c : cases) {
        f.StartOn(c.measure, c.n, c.measure, f.Note(c.measure, c.n)->Position());
        f.w.FLigaKind = c.kind;
        f.w.FLigaStyle = 0;
        f.w.FMouseOffsetX = 77;
        f.w.FMouseOffsetY = 123;
        f.w.FMouseSystemOffsetY = 45;
        f.w.ReleaseConnectionTool();
        ASSERT_EQ(f.spy->Ligas.size(), 1u) << c.n;
        const TSpyEditing::TLigaCall& call = f.spy->Ligas[0];
        EXPECT_EQ(call.Item, f.Note(c.measure, c.n));
        EXPECT_EQ(call.Flags, c.kind);
        EXPECT_EQ(call.Length, f.Note(c.measure, c.n)->Length()); // the note's own length
        EXPECT_EQ(call.EndX, 0);
        EXPECT_EQ(f.w.FMouseOffsetY, 0);
        EXPECT_EQ(f.w.FMouseSystemOffsetY, 0);
        // The end's height is the next note's line, a little above (below).
        const bool below = c.kind & 1;
        const TQVNote& end = *f.Note(c.endMeasure, c.endN);
        EXPECT_EQ(call.EndY, -(HeadLine(end, below) * f.StaffSpace() * 4 + (below ? -16 : 16))) << c.n;
        EXPECT_NE(HeadLine(end, below), HeadLine(*f.Note(c.measure, c.n), below));
        // Fitted for every view style, its controls untouched.
        ASSERT_EQ(f.spy->Fits.size(), 1u);
        EXPECT_EQ(f.spy->Fits[0].first, &f.spy->Liga);
        EXPECT_EQ(f.spy->Fits[0].second, TQVViewStyle::vsAll);
        EXPECT_EQ(call.Depth, 1);
        EXPECT_EQ(f.score.UpdateCount(), 0);
    }
}

TEST(ConnectionRelease, OnTheSameNoteAtTheStemSide) {
    ReleaseFixture f;
    TQVNote& end = *f.Note(0, 1);
    const TQVViewStyle vs = f.score.GetEffectiveViewStyle();
    const int stem = end.GetStemLength(vs) * 8;
    ASSERT_GT(stem, 0);
    const bool up = end.IsStemUp(vs);
    f.StartOn(0, 0, 0, 0);
    f.w.FLigaKind = 0;
    f.w.FLigaStyle = 0x20;
    f.w.ReleaseConnectionTool();
    ASSERT_EQ(f.spy->Ligas.size(), 1u);
    // One step towards the stem, the stem's length beyond it.
    const int line = HeadLine(end, false) + (up ? 1 : -1);
    EXPECT_EQ(f.spy->Ligas[0].EndY, -(line * f.StaffSpace() * 4 + (up ? stem : -stem)));
    EXPECT_EQ(f.spy->Ligas[0].Flags, 0x20);
}

TEST(ConnectionRelease, TwoMeasuresLaterSpansTheColumnsAndTakesTheOutline) {
    ReleaseFixture f;
    f.StartOn(0, 1, 2, 256); // from tick 128 of column 0 to tick 256 of column 2
    f.w.FLigaKind = 1;
    f.w.FLigaStyle = 0;
    f.w.FMouseOffsetX = -40;
    f.w.FSlurControls[0] = 10;
    f.w.FSlurControls[1] = -20;
    f.w.FSlurControls[2] = 30;
    f.w.FSlurControls[3] = -5;
    // The release point: 12 pixels below the start note's row.
    const TQVCalcStaff& row = *f.w.FLastSelected->Row;
    const int rowY = f.w.UnitsYToClient(row.Top, 0);
    f.w.FDragPoint = {300, rowY + 12};
    f.w.ReleaseConnectionTool();

    ASSERT_EQ(f.spy->Ligas.size(), 1u);
    const TSpyEditing::TLigaCall& call = f.spy->Ligas[0];
    ASSERT_EQ(f.Column(0).Length, 512);
    ASSERT_EQ(f.Column(1).Length, 512);
    EXPECT_EQ(call.Length, (512 - 128) + 512 + 256);
    EXPECT_EQ(call.Flags, 1);
    EXPECT_EQ(call.VoiceByte, 0);
    EXPECT_EQ(call.EndX, -40);
    // The mouse height below the row, in eighths of a pixel.
    EXPECT_NEAR(f.w.FMouseOffsetY, 8 * 12, 8);
    // Measured from the line of the clef in force at the mouse.
    const TQVStaffLayout& staff = f.Column(2).Parts[0].Staves[0];
    ASSERT_FALSE(staff.ClefItems.empty());
    const int clefLine = GetClefLineOffset(*dynamic_cast<TQVMark*>(staff.ClefItems.back()->Item));
    const double staffScale = f.Piece().GetPart(0)->GetStaff(0)->Scale();
    EXPECT_EQ(call.EndY, RoundI(f.w.PixelsToUnits(f.w.FMouseOffsetY) * 10000.0 / f.w.GetViewScale() /
                                (staffScale != 0 ? staffScale : 100)) -
                             clefLine * f.StaffSpace() * 4);
    // The outline's control points for every view style, then fitted as tablature.
    EXPECT_EQ(f.spy->Liga.GetControl1X(TQVViewStyle::vsComposition), f.w.PixelsToEighthUnits(10));
    EXPECT_EQ(f.spy->Liga.GetControl1Y(TQVViewStyle::vsPart), f.w.PixelsToEighthUnits(-20));
    EXPECT_EQ(f.spy->Liga.GetControl2X(TQVViewStyle::vsComposition), f.w.PixelsToEighthUnits(30));
    EXPECT_EQ(f.spy->Liga.GetControl2Y(TQVViewStyle::vsPart), f.w.PixelsToEighthUnits(-5));
    ASSERT_EQ(f.spy->Fits.size(), 1u);
    EXPECT_EQ(f.spy->Fits[0].second, TQVViewStyle::vsTab);
}

TEST(ConnectionRelease, PassesTheKindWithTheStyleFlags) {
    ReleaseFixture f;
    struct Case {
        uint8_t kind, style, flags;
        bool noEnd;
    } cases[] = {
        {4, 0x20, 0x24, false}, // a glissando at the stem side
        {4, 0x10, 0x14, true},  // a glissando without end offset
        {8, 0, 8, false},       // a slide
    };
    for (const Case& c : cases) {
        f.StartOn(0, 0, 1, 128);
        f.w.FLigaKind = c.kind;
        f.w.FLigaStyle = c.style;
        f.w.FDragPoint = {300, f.w.UnitsYToClient(f.w.FLastSelected->Row->Top, 0) + 30};
        f.w.ReleaseConnectionTool();
        ASSERT_EQ(f.spy->Ligas.size(), 1u);
        EXPECT_EQ(f.spy->Ligas[0].Flags, c.flags);
        EXPECT_EQ(f.spy->Ligas[0].Length, 512 + 128);
        if (c.noEnd) {
            EXPECT_EQ(f.spy->Ligas[0].EndY, 0);
        } else {
            EXPECT_NE(f.spy->Ligas[0].EndY, 0);
        }
    }
}

TEST(ConnectionRelease, SpansOver10000TicksAreNotPassed) {
    ReleaseFixture f;
    ASSERT_GE(f.Piece().PlacedColumns(), 22);
    f.StartOn(0, 0, 21, 0); // 21 columns of 512 ticks
    f.w.ReleaseConnectionTool();
    ASSERT_EQ(f.spy->Ligas.size(), 1u);
    EXPECT_EQ(f.spy->Ligas[0].Length, 0);
    // Dragged there: shaped by the outline all the same.
    ASSERT_EQ(f.spy->Fits.size(), 1u);
    EXPECT_EQ(f.spy->Fits[0].second, TQVViewStyle::vsTab);
}

TEST(ConnectionRelease, NeedsAPieceAStartNoteAndAStaffOfThePart) {
    ReleaseFixture f;
    f.StartOn(0, 0, 1, 0);
    f.w.FCursorPiece = 5;
    f.w.ReleaseConnectionTool();
    f.StartOn(0, 0, 1, 0);
    f.w.FLastSelected = nullptr;
    f.w.ReleaseConnectionTool();
    f.StartOn(0, 0, 1, 0);
    f.w.FMouseStaff = 1; // part 0 has one staff
    f.w.ReleaseConnectionTool();
    f.StartOn(0, 0, 1, 0);
    f.w.FLastSelected = f.LayoutOf(0, f.Piece().GetPart(0)->GetMeasure(0)->Items().Get(0)); // a clef
    ASSERT_NE(f.w.FLastSelected, nullptr);
    f.w.ReleaseConnectionTool();
    EXPECT_TRUE(f.spy->Ligas.empty());
    EXPECT_TRUE(f.spy->Fits.empty());
    EXPECT_EQ(f.score.UpdateCount(), 0);
}

TEST(ToolRelease, ClosesTheUpdateBatchWhenTheInsertFails) {
    ReleaseFixture f;
    f.spy->Fail = true;
    f.StartOn(0, 0, 1, 0);
    EXPECT_THROW(f.w.ReleaseConnectionTool(), EQVError);
    ASSERT_EQ(f.spy->Ligas.size(), 1u);
    EXPECT_EQ(f.spy->Ligas[0].Depth, 1);
    EXPECT_EQ(f.score.UpdateCount(), 0);
    EXPECT_TRUE(f.spy->Fits.empty());

    f.StartOn(0, 0, 1, 0);
    f.w.FToolKind = 120;
    EXPECT_THROW(f.w.ReleaseLineMarkTool(), EQVError);
    ASSERT_EQ(f.spy->Marks.size(), 1u);
    EXPECT_EQ(f.spy->Marks[0].Depth, 1);
    EXPECT_EQ(f.score.UpdateCount(), 0);
}

TEST(LineMarkRelease, PassesTheSpanTheValueAndTheOffsets) {
    ReleaseFixture f;
    struct Case {
        uint8_t kind;
        int value;
        int mouseMeasure, mouseTick;
        int span;
    } cases[] = {
        {120, 1, 1, 256, 512 - 128 + 256}, // a hairpin into the next column
        {110, 3, 0, 384, 256},             // inside the cursor's column
        {120, 0, 21, 0, 0},                // over 10000 ticks: no span
        {172, 2, 0, 0, 0},                 // before the cursor
    };
    for (const Case& c : cases) {
        f.StartOn(0, 1, c.mouseMeasure, c.mouseTick); // the cursor at tick 128
        f.w.FToolKind = c.kind;
        f.w.FToolValue = c.value;
        f.w.FMouseOffsetX = 56;
        f.w.FMouseStaffLayout = f.w.FLastSelected->Row;
        // Pressed at the cursor's tick, released 10 pixels below the row's top.
        const int tickX = ColumnTickX(f.Column(0), 128);
        f.w.FDragOrigin = {f.w.UnitsXToClient(tickX, 0), 200};
        f.w.FDragPoint = {500, f.w.UnitsYToClient(f.w.FMouseStaffLayout->Top, 0) + 10};
        f.w.ReleaseLineMarkTool();
        ASSERT_EQ(f.spy->Marks.size(), 1u) << int(c.kind);
        const TSpyEditing::TMarkCall& call = f.spy->Marks[0];
        EXPECT_EQ(call.MarkType, c.kind);
        EXPECT_EQ(call.Value, c.value);
        EXPECT_EQ(call.Data, c.span) << int(c.kind) << " " << c.mouseMeasure;
        EXPECT_EQ(call.Flags, 0);
        EXPECT_NEAR(call.OffsetX, 0, 8);
        EXPECT_NEAR(call.OffsetY, f.w.PixelsToEighthUnits(10), 8);
        EXPECT_EQ(call.Depth, 1);
        EXPECT_EQ(f.spy->Mark.GetEndOffsetX(TQVViewStyle::vsComposition), 56);
        EXPECT_EQ(f.spy->Mark.GetEndOffsetX(TQVViewStyle::vsPart), 56);
        EXPECT_EQ(f.score.UpdateCount(), 0);
    }
    // Nothing without the cursor's piece.
    f.spy->Clear();
    f.w.FCursorPiece = 3;
    f.w.ReleaseLineMarkTool();
    EXPECT_TRUE(f.spy->Marks.empty());
}

TEST(DrawingRelease, ALineKeepsItsDirectionABoxIsOrdered) {
    ReleaseFixture f;
    f.w.FCursorPage = 0;
    f.w.FDrawPenWidth = 2.5f;
    f.w.FDrawPenColor = 0x123456;
    f.w.FDrawPenStyle = 2;
    f.w.FDrawLineEnds = 3;
    f.w.FDrawFillColor = 0xABCDEF;
    f.w.FDrawFillStyle = 1;
    // Drawn from right to left and upwards.
    f.w.FDragOrigin = {600, 400};
    f.w.FDragPoint = {200, 150};
    const QPoint release = f.w.ClientToPageUnits({200, 150}, 0);
    const QPoint press = f.w.ClientToPageUnits({600, 400}, 0);
    for (uint8_t kind :
         {uint8_t(202), uint8_t(203), uint8_t(204), uint8_t(205), uint8_t(207), uint8_t(208), uint8_t(209)}) {
        f.spy->Clear();
        f.w.FToolKind = kind;
        f.w.ReleaseDrawingTool();
        ASSERT_EQ(f.spy->Draws.size(), 1u) << int(kind);
        const TSpyEditing::TDrawCall& call = f.spy->Draws[0];
        EXPECT_EQ(call.Kind, kind);
        if (kind == 202) {
            // A line starts where the drag started: the press point first,
            // the release point second.
            EXPECT_EQ(call.A, press.x());
            EXPECT_EQ(call.B, press.y());
            EXPECT_EQ(call.C, release.x());
            EXPECT_EQ(call.D, release.y());
            EXPECT_EQ(call.LineEnds, 3);
        } else {
            EXPECT_EQ(call.A, release.x());
            EXPECT_EQ(call.B, release.y());
            EXPECT_EQ(call.C, press.x() - release.x());
            EXPECT_EQ(call.D, press.y() - release.y());
            EXPECT_EQ(call.FillColor, 0xABCDEFu);
            EXPECT_EQ(call.FillStyle, 1);
        }
        EXPECT_FLOAT_EQ(call.PenWidth, 2.5f);
        EXPECT_EQ(call.PenColor, 0x123456u);
        EXPECT_EQ(call.PenStyle, 2);
    }
    // Anchored to the cursor: from the cursor's tick and row.
    f.score.FAttachMode = 1;
    f.w.FToolKind = 202;
    f.spy->Clear();
    f.w.ReleaseDrawingTool();
    ASSERT_EQ(f.spy->Draws.size(), 1u);
    const qv::TQVPoint anchored = f.w.PageToCursorAnchor({press.x(), press.y()});
    EXPECT_NE(anchored, (qv::TQVPoint{press.x(), press.y()}));
    EXPECT_EQ(f.spy->Draws[0].A, anchored.X);
    EXPECT_EQ(f.spy->Draws[0].B, anchored.Y);
    // Another tool draws nothing.
    f.spy->Clear();
    f.w.FToolKind = 210;
    f.w.ReleaseDrawingTool();
    EXPECT_TRUE(f.spy->Draws.empty());
}

} // namespace
