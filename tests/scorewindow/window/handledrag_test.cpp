// Dragging the handles of a selected item: the drag code and offsets the
// feedback writes into the layout item, its snapping and exclusive-or guides,
// and the release that commits the drag as one undo step.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/bend.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/graphics.h"
#include "model/liga.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/text.h"
#include "platform/graphics/canvas.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QImage>

#include <functional>

#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The comma expression runs InstallLayoutEngine while this file's globals are initialised, ahead
// of the tests, and yields true. The constant itself is never read; it only gives the call a place
// to run.
const bool HandleDragLayoutInstalled = (InstallLayoutEngine(), true);

// The first layout entry of a column of the first piece of a kind (and item type).
TQVCalcItem* FindEntry(TQVScore& score, int column, uint8_t kind, int itemType = -1) {
    // A column without a layout ends the loop at once, so the caller gets nullptr, the same answer
    // as for no match.
    TQVColumnLayout* c = score.GetPiece(0)->GetColumnLayout(column);
    for (size_t i = 0; c && i < c->ItemCount; ++i) {
        TQVCalcItem* e = c->Items[i].get();
        // A negative itemType accepts any entry of the kind, even one with no item, as bar lines
        // are looked up. With a type given, entries with no item are passed over before their type
        // is read.
        if (e->Kind == kind && (itemType < 0 || (e->Item && e->Item->ItemType() == itemType))) return e;
    }
    return nullptr;
}

// A handle grabbed at a point and the mouse moved on to another.
void Grab(TQVWindow& w, TQVCalcItem* item, int handle, QPoint from, QPoint to) {
    // The drag state is written straight into the window, so no hit test picks the handle and the
    // entry may be a local copy the layout knows nothing of. The window keeps only the pointer, so
    // each test clears FHandleItem when it is done.
    w.FHandleItem = item;
    w.FDragHandle = handle;
    w.FDragOrigin = from;
    w.FDragPoint = to;
    w.UpdateMouseLocation(to, false);
}

// The feedback drawn in exclusive-or onto an image, set up as the tool
// feedback sets up the back buffer: dotted white pen, clear brush, clipped
// to the view.
void DrawFeedback(TQVWindow& w, QImage& image, bool update) {
    TQVPaintDeviceCanvas canvas(&image, 96);
    const TQVPixelRect view = w.GetViewRect();
    canvas.SetClipRect({double(view.Left), double(view.Top), double(view.Right), double(view.Bottom) - 1});
    // Exclusive-or makes the guides their own eraser: a pixel p drawn over with q gives p^q, and
    // drawing q again gives p back. GuidesDrawnTwiceLeaveTheBackBuffer depends on this.
    canvas.SetPenMode(TQVPenMode::Xor);
    // Smoothed edges would blend partly covered pixels, and a second drawing would then not give
    // back the exact old values.
    canvas.SetAntialias(false);
    canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
    canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
    w.DrawHandleDragFeedback(canvas, update);
}

// Two calls compared with each other show a change in any saved field at once, without naming it.
// State that is not saved, such as the drag fields of the window, does not show up here.
std::vector<uint8_t> SavedBytes(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToStream(stream);
    return stream.Data();
}

// One row of the feedback table: an item type (or a layout kind) grabbed at
// a handle, the code and offsets it gets with Update set and with it clear.
struct TFeedbackCase {
    const char* Name;
    uint8_t Kind;
    uint8_t Type;
    int Handle;
    // Code is compared with the low four bits of DragState, and 0 means the entry must keep the
    // state it had. X and Y are pixels of a drag 10 right and 6 down, so an item that follows only
    // one axis has 0 for the other. An X of -1 is not compared; Y has no such escape.
    int Code, X, Y;            // with Update
    int CodeNoUpdate, XNoUpdate, YNoUpdate;
};

// Makes a bare item of the class that serves the type. It is built on nullptr, so the returned
// pointer is what keeps it alive, and an entry pointing at it must not be used longer than that.
std::unique_ptr<TQVItem> MakeItem(uint8_t type) {
    std::unique_ptr<TQVItem> item;
    switch (type) {
    case itLiga: item = std::make_unique<TQVLiga>(nullptr); break;
    case itLyric:
    case itExpression:
    case itPartName: item = std::make_unique<TQVLyric>(nullptr); break;
    case itChordFrame: item = std::make_unique<TQVFrame>(nullptr); break;
    case itBend: item = std::make_unique<TQVBend>(nullptr); break;
    case itOleObject: item = std::make_unique<TQVOleObject>(nullptr); break;
    case itText: item = std::make_unique<TQVText>(nullptr); break;
    case itImage: item = std::make_unique<TQVImage>(nullptr); break;
    case itLine: item = std::make_unique<TQVLine>(nullptr); break;
    case itRectangle:
    case itEllipse: item = std::make_unique<TQVRectangle>(nullptr); break;
    case itArc:
    case itPie:
    case itArcChord: item = std::make_unique<TQVArc>(nullptr); break;
    case itPolyline:
    case itCurve: item = std::make_unique<TQVPolyline>(nullptr); break;
    // Every type not listed above becomes a plain mark, such as the clef, tuplet, hairpin and
    // volta rows. A new type with a class of its own needs a case here, or its row would run on a
    // TQVMark.
    default: item = std::make_unique<TQVMark>(nullptr); break;
    }
    // Several types share a class, for example itLyric, itExpression and itPartName, so the class
    // alone would not tell the feedback which item it has.
    item->SetType(type);
    return item;
}

} // namespace

// Runs each row twice, with and without update, on a copy of a laid-out note's entry. The copy
// supplies a real rectangle and place on the page, and only the kind and item are swapped, so rows
// need no score that contains all these items.
TEST(HandleDrag, FeedbackWritesTheCodeAndOffsetsOfEachItem) {
    WindowFixture f("marks-and-texts", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    const TQVCalcItem* note = FindEntry(f.score, 0, CalcKind::Element, itNote);
    ASSERT_NE(note, nullptr);
    // Every row is grabbed at the note's top left corner, whatever handle it names. The expected
    // offsets therefore follow from the mouse distance and the handle number, not from where the
    // handle would be drawn.
    const TQVPixelRect r = w.CalcItemRect(*note, note->Rect, true);
    const QPoint from(r.Left, r.Top);
    const QPoint to = from + QPoint(10, 6);
    w.RenderPending();
    constexpr int S = 0; // no layout kind of its own: a score item
    // Snapped offsets are checked elsewhere (-1: not compared here).
    const TFeedbackCase cases[] = {
        {"clef", S, itClef, 3, 3, 10, 6, 0, 0, 0},
        {"slur start", S, itLiga, 1, 2, 10, 6, 2, 10, 6},
        {"slur end", S, itLiga, 3, 4, 10, 6, 4, 10, 6},
        {"slur both control points", S, itLiga, 6, 6, 10, 6, 0, 0, 0},
        {"slur first control point", S, itLiga, 9, 10, 10, 6, 10, 10, 6},
        {"slur second control point", S, itLiga, 10, 11, 10, 6, 11, 10, 6},
        {"lyric extender", S, itLyric, 4, 2, -1, 0, 0, 0, 0},
        {"lyric other", S, itLyric, 2, 3, 0, 6, 0, 0, 0},
        {"inscription other", S, itExpression, 6, 3, 0, 6, 0, 0, 0},
        {"instrument name", S, itPartName, 5, 6, 10, 6, 0, 0, 0},
        {"chord frame", S, itChordFrame, 5, 6, 10, 6, 0, 0, 0},
        {"tuplet end", S, itTuplet, 4, 2, 10, 0, 0, 0, 0},
        {"tuplet side", S, itTuplet, 6, 3, 0, 6, 0, 0, 0},
        {"tremolo end", S, itTremolo, 4, 2, 10, 0, 0, 0, 0},
        {"hairpin end", S, itDynamic, 4, 2, -1, 0, 0, 0, 0},
        {"octave line side", S, itOctaveLine, 6, 3, 0, 6, 0, 0, 0},
        {"arpeggio", S, itArpeggio, 2, 3, 0, 6, 0, 0, 0},
        {"mark 162", S, itMark162, 2, 3, 0, 6, 0, 0, 0},
        {"bend", S, itBend, 3, 0, 10, 6, 0, 10, 6},
        {"mark 149", S, itHandDirection, 2, 3, 0, 6, 3, 0, 6},
        {"embedded object", S, itOleObject, 1, 2, 10, 6, 0, 0, 0},
        {"text", S, itText, 8, 9, 10, 6, 0, 0, 0},
        {"picture", S, itImage, 4, 5, 10, 6, 0, 0, 0},
        {"rectangle", S, itRectangle, 7, 8, 10, 6, 0, 0, 0},
        {"ellipse", S, itEllipse, 3, 4, 10, 6, 0, 0, 0},
        {"volta height", S, itVolta, 2, 3, 0, 6, 0, 0, 0},
        {"volta end", S, itVolta, 4, 2, -1, 0, 0, 0, 0},
        {"line start", S, itLine, 1, 2, 10, 6, 0, 0, 0},
        {"line end", S, itLine, 3, 3, 10, 6, 0, 0, 0},
        {"arc box", S, itArc, 5, 6, 10, 6, 0, 0, 0},
        {"arc start", S, itPie, 9, 10, 10, 6, 0, 0, 0},
        {"arc end", S, itArcChord, 10, 11, 10, 6, 0, 0, 0},
        {"polyline corner", S, itPolyline, 5, 6, 10, 6, 0, 0, 0},
        {"curve point", S, itCurve, 21, 10, 10, 6, 0, 0, 0},
        {"stem", CalcKind::Stem, itNote, 2, 1, 0, 6, 0, 0, 0},
        {"beam", CalcKind::Beam, itNote, 2, 1, 0, 6, 0, 0, 0},
        {"measure width", CalcKind::MeasureHandle, 0, 4, 4, 10, 0, 4, 10, 0},
    };
    for (const TFeedbackCase& c : cases)
        for (const bool update : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (update ? " with update" : " without update"));
            // Both copies are made anew for each pass, so a code or offset written by one pass
            // cannot satisfy the next one.
            TQVCalcItem entry = *note;
            TQVCalcItem member = *note;
            std::unique_ptr<TQVItem> item;
            entry.Kind = c.Kind;
            if (c.Kind == CalcKind::Element) {
                item = MakeItem(c.Type);
                entry.Item = item.get();
            }
            // A beam passes its drag on to the entries in Members, so it needs one to be checked
            // below.
            if (c.Kind == CalcKind::Beam) entry.Members = {&member};
            if (c.Kind == CalcKind::MeasureHandle) entry.Item = nullptr;
            // The bend's grabbed point is the hit test's and stays.
            const int kept = c.Type == itBend ? 5 : 0;
            // A nonzero start value for the bend shows that its state is left alone, where a start
            // of 0 could not be told from a state that was cleared.
            entry.DragState = static_cast<uint8_t>(kept);
            member.DragState = 0;
            Grab(w, &entry, c.Handle, from, to);
            QImage image = w.BackBuffer().copy();
            DrawFeedback(w, image, update);
            const int code = update ? c.Code : c.CodeNoUpdate;
            // The bend row has code 0 and starts at 5, so 5 is expected in both passes. The clef
            // expects 3 with update and, starting from 0, still 0 without it. The upper four bits
            // are masked off and not checked.
            EXPECT_EQ(entry.DragState & 0x0F, code == 0 ? kept : code);
            if ((update ? c.X : c.XNoUpdate) >= 0) EXPECT_EQ(entry.Offset.X, update ? c.X : c.XNoUpdate);
            EXPECT_EQ(entry.Offset.Y, update ? c.Y : c.YNoUpdate);
            if (c.Kind == CalcKind::Beam) {
                // With update the beam's member takes code 1 and the 6 pixels down, like the beam
                // itself; without update it stays untouched.
                EXPECT_EQ(member.DragState & 0x0F, update ? 1 : 0);
                EXPECT_EQ(member.Offset.Y, update ? 6 : 0);
            }
        }
    // The window still points at the last pass's entry, which is gone with the loop's scope, so
    // the pointer is cleared before the fixture is torn down.
    w.FHandleItem = nullptr;
    w.FDragHandle = 0;
}

// Drags the lower end of an accolade twice over the same system and checks that the offset lands
// on a row's bottom edge instead of following the mouse, and that the part to commit to is
// recorded with it.
TEST(HandleDrag, AccoladeSnapsToAPartBoundaryOrTheLastRow) {
    WindowFixture f("marks-and-texts", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    const TQVCalcItem* clef = FindEntry(f.score, 0, CalcKind::Element, itClef);
    ASSERT_NE(clef, nullptr);
    ASSERT_NE(clef->Row, nullptr);
    TQVMeasure* measure = f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    auto* accolade = new TQVMark(measure);
    accolade->SetType(itAccolade);
    TQVCalcItem entry = *clef;
    // The clef's entry lends its row, system and rectangle; only the item is replaced, so the
    // snapping sees an accolade standing at the clef's place.
    entry.Item = accolade;
    const TQVCalcSystem* system = clef->Row->System;
    const TQVCalcPage* page = system->Page;
    const TQVCalcStaff* first = page->Staves[system->FirstStaffRow].get();
    const TQVCalcStaff* last = page->Staves[system->LastStaffRow].get();
    // With a single staff row both drags below would snap to the same edge and the test could not
    // tell them apart.
    ASSERT_NE(first, last);
    w.RenderPending();
    // Offsets are measured from this edge: a snapped Offset.Y is the target row's bottom minus
    // this value, both in client pixels.
    const int bottom = w.CalcItemRect(entry, entry.Rect, true).Bottom;
    const QPoint from(w.CalcItemRect(entry, entry.Rect, true).Left, bottom);
    const int p = w.ItemPageIndex(entry);

    // Below every row: the last row's bottom, the last part.
    Grab(w, &entry, 2, from, QPoint(from.x(), w.GetViewRect().Bottom - 2));
    QImage image = w.BackBuffer().copy();
    DrawFeedback(w, image, true);
    EXPECT_EQ(entry.DragState & 0x0F, 3);
    // The mouse is near the bottom of the view, but the offset stops at the last row's bottom
    // edge.
    EXPECT_EQ(entry.Offset.Y, w.UnitsYToClient(last->Bottom, p) - bottom);
    EXPECT_EQ(w.FDragTargetPart, 1);

    // Just below the first part's row: that row's bottom, the first part.
    Grab(w, &entry, 2, from, QPoint(from.x(), w.UnitsYToClient(first->Bottom, p) + 1));
    // This draws over the first drawing on the same image, which does no harm because only the
    // written fields are checked. The target part must also fall back from 1 to 0, so a value left
    // from the first drag would fail.
    DrawFeedback(w, image, true);
    EXPECT_EQ(entry.Offset.Y, w.UnitsYToClient(first->Bottom, p) - bottom);
    EXPECT_EQ(w.FDragTargetPart, 0);
    w.FHandleItem = nullptr;
    w.FDragHandle = 0;
}

// Drags a hairpin's end past the last tick of the next column. The end must stop at that tick, and
// the distance the mouse went beyond it is kept apart in FDragRest.
TEST(HandleDrag, HairpinEndStopsAtTheColumnsLastTick) {
    WindowFixture f("marks-and-texts", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    // The hairpin into the next column, not the dynamics at the first notes.
    TQVCalcItem* hairpin = nullptr;
    TQVColumnLayout* first = f.score.GetPiece(0)->GetColumnLayout(0);
    for (size_t i = 0; i < first->ItemCount && !hairpin; ++i) {
        TQVCalcItem* e = first->Items[i].get();
        if (e->Item && e->Item->ItemType() == itDynamic && e->Anchor == 0x0B01) hairpin = e;
    }
    ASSERT_NE(hairpin, nullptr);
    const int p = w.ItemPageIndex(*hairpin);
    const TQVColumnLayout* own = hairpin->Column();
    const TQVColumnLayout* column = f.score.GetPiece(0)->GetColumnLayout(1);
    // The ticks of both columns are turned into positions on one line, which holds only if they
    // stand in the same system.
    ASSERT_EQ(column->System, own->System);
    // A hairpin whose right edge stands 25 units left of its end tick: the
    // mouse near the column's right edge lies past the column's last tick.
    const TQVCalcRect kept = hairpin->Rect;
    // Both edges move by the same amount, so the hairpin keeps its width and only its place
    // relative to the ticks changes.
    hairpin->Rect.Left -= 200;
    hairpin->Rect.Right -= 200;
    // One pixel inside the column's right edge, so the mouse still counts as being over this
    // column.
    const int mx = w.UnitsXToClient(column->EndX, p) - 1;
    // Where the hairpin's right edge would stand if it ended on the column's last tick: the tick's
    // position plus the edge's own distance from its tick.
    const int lastX = w.UnitsXToClient(column->StartX + column->TickX[column->Length] + hairpin->Rect.Right, p);
    ASSERT_LE(lastX, mx);
    const TQVPixelRect r = w.CalcItemRect(*hairpin, hairpin->Rect, true);
    w.RenderPending();
    Grab(w, hairpin, 4, QPoint(r.Right, r.Top), QPoint(mx, r.Top));
    QImage image = w.BackBuffer().copy();
    DrawFeedback(w, image, true);
    const int tick = MeasureItem::StartOf(hairpin->Item);
    // The span counts ticks from the hairpin's start to the end of the target column. If that
    // column starts 960 ticks after the hairpin's own, is 960 long, and the hairpin starts at tick
    // 240, the span is 960 - 240 + 960 = 1680.
    EXPECT_EQ(w.FDragSpan, static_cast<int>(column->StartTick - own->StartTick) - tick + column->Length);
    EXPECT_EQ(w.FDragRest, mx - lastX);
    EXPECT_GT(w.FDragRest, 0);
    EXPECT_EQ(hairpin->DragState & 0x0F, 2);
    // The offset covers the way to the last tick and FDragRest the way from there to the mouse;
    // together they make the full mouse distance, mx - r.Right.
    EXPECT_EQ(hairpin->Offset.X, lastX - r.Right);
    // Unlike the copies in other tests this entry belongs to the score's layout, so its drag state
    // and rectangle are put back.
    hairpin->DragState = 0;
    hairpin->Offset = {};
    hairpin->Rect = kept;
    w.FHandleItem = nullptr;
    w.FDragHandle = 0;
}

// Draws the feedback once with update and once without. The second drawing must meet exactly the
// pixels of the first, or traces of the guides would stay in the image.
TEST(HandleDrag, GuidesDrawnTwiceLeaveTheBackBuffer) {
    // A bar line dragged down over the rows it would reach.
    {
        WindowFixture f("marks-and-texts", 0, 1400, 1000);
        TQVWindow& w = *f.window;
        w.RenderPending();
        TQVCalcItem* bar = FindEntry(f.score, 0, CalcKind::BarLine);
        ASSERT_NE(bar, nullptr);
        const TQVPixelRect r = w.CalcItemRect(*bar, bar->Rect, true);
        Grab(w, bar, 2, QPoint(r.Left, r.Bottom), QPoint(r.Left, w.GetViewRect().Bottom - 2));
        // One deep copy is kept for comparing and another is drawn on, so the window's own back
        // buffer stays as it was rendered.
        const QImage before = w.BackBuffer().copy();
        QImage image = before.copy();
        DrawFeedback(w, image, true);
        // Without this check, a feedback that drew nothing at all would pass the comparison after
        // the second drawing.
        EXPECT_NE(image, before);
        // A bar line shows its drag by guides alone; its entry gets no drag code.
        EXPECT_EQ(bar->DragState & 0x0F, 0);
        DrawFeedback(w, image, false);
        EXPECT_EQ(image, before);
        // The last staff of the piece: the second part's second staff.
        EXPECT_EQ(w.FDragTargetRow, 2);
        w.FHandleItem = nullptr;
        w.FDragHandle = 0;
    }
    // A slur's end dragged to a note: its connection to the note.
    {
        WindowFixture f("notation", 0, 1400, 1000);
        TQVWindow& w = *f.window;
        w.RenderPending();
        TQVCalcItem* slur = FindEntry(f.score, 0, CalcKind::Element, itLiga);
        TQVCalcItem* note = FindEntry(f.score, 0, CalcKind::Element, itNote);
        ASSERT_NE(slur, nullptr);
        ASSERT_NE(note, nullptr);
        // The slur's end is taken from Rect2, not from Rect as for the other items here.
        const TQVPixelRect cs = w.CalcItemRect(*slur, slur->Rect2, true);
        const TQVPixelRect target = w.CalcItemRect(*note, note->Rect, true);
        // The mouse stops midway across the note and four pixels above its top, so the end has to
        // find the note from nearby instead of being exactly on it.
        Grab(w, slur, 3, QPoint(cs.Right, cs.Bottom), QPoint((target.Left + target.Right) / 2, target.Top - 4));
        const QImage before = w.BackBuffer().copy();
        QImage image = before.copy();
        DrawFeedback(w, image, true);
        DrawFeedback(w, image, false);
        EXPECT_EQ(image, before);
        EXPECT_EQ(slur->DragState & 0x0F, 4);
        slur->DragState = 0;
        slur->Offset = {};
        w.FHandleItem = nullptr;
        w.FDragHandle = 0;
    }
}

namespace {

// One release of the commit table: the score, what is grabbed and dragged
// how far, and what the drag changed; Undone: undoing it once gives back
// the saved bytes of before.
struct TCommitCase {
    // The bytes of before are taken after Grab has run, so Grab may also edit the score to prepare
    // it. Check runs after the release and before the undo.
    const char* Name;
    const char* Score;
    // Sets the drag up (the handle item, handle, points and targets); nil
    // when the case is not possible in the score.
    std::function<void(WindowFixture& f, TQVWindow& w)> Grab;
    std::function<void(WindowFixture& f, TQVWindow& w)> Check;
    // When false, the case expects the release to leave the undo count as it was, and the saved
    // bytes are not compared.
    bool Undone = true;
};

// A layout entry copied from a laid-out one to show another item.
struct TEntry {
    // Held through a unique_ptr, so the address handed to the window stays the same when the
    // vector of entries grows.
    TQVCalcItem Entry;
};

} // namespace

// Each case gets its own fixture, sets a drag up, releases it, checks the result and then undoes
// it. The locals below are captured by reference and carry items and old values from a case's Grab
// to its Check.
TEST(HandleDrag, ReleaseCommitsTheDragAsOneUndoStep) {
    // Entries the cases make live as long as the test.
    std::vector<std::unique_ptr<TEntry>> entries;
    // Returns a pointer into the stored copy. It stays good until the entries are cleared at the
    // end of the case.
    auto copyOf = [&](const TQVCalcItem& from, TQVItem* item) {
        entries.push_back(std::make_unique<TEntry>(TEntry{from}));
        TQVCalcItem& e = entries.back()->Entry;
        e.Item = item;
        return &e;
    };
    // Sets a drag up without any feedback drawing. What the feedback would have written, such as
    // FDragSpan or FDragTargetRow, a case must therefore set itself after this call. A case for
    // another view style also overwrites FDragViewStyle afterwards.
    auto drag = [](TQVWindow& w, TQVCalcItem* item, int handle, int dx, int dy) {
        w.FHandleItem = item;
        w.FDragHandle = handle;
        w.FDragOrigin = QPoint(300, 300);
        w.FDragPoint = QPoint(300 + dx, 300 + dy);
        w.FDragViewStyle = static_cast<uint8_t>(TQVViewStyle::vsComposition);
    };
    TQVText* text = nullptr;
    TQVArc* arc = nullptr;
    TQVNote* stemNote = nullptr;
    uint8_t stemLength = 0;
    TQVMark* mark149 = nullptr;
    TQVMark* tuplet = nullptr;
    int16_t tupletPartHeight = 0, tupletScoreHeight = 0;
    int changedEvents = 0;
    int layouts = 0;
    TQVMark* hairpin = nullptr;
    TQVPolyline* polyline = nullptr;
    TQVColumn* column = nullptr;
    int columnOffset = 0;
    int undoCount = 0;

    const TCommitCase cases[] = {
        {"slur end past every note", "notation",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* slur = FindEntry(f.score, 0, CalcKind::Element, itLiga);
             drag(w, slur, 3, 40, 0);
             // A target before the slur's start gives a negative span. The field is read as 16
             // unsigned bits, so -5 stored as it is would read 65531; the commit has to hold it at
             // 0.
             w.FDragSpan = -5;
             w.FDragRest = 0;
         },
         [&](WindowFixture& f, TQVWindow&) {
             // The entry is looked up again, so the check does not rely on the old one outliving
             // the release.
             const TQVCalcItem* slur = FindEntry(f.score, 0, CalcKind::Element, itLiga);
             ASSERT_NE(slur, nullptr);
             EXPECT_EQ(slur->Item->Data().U16(LigaRec::Span), 0);
         }},
        {"text box narrowed past its left edge", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* e = FindEntry(f.score, 2, CalcKind::Element, itText);
             text = static_cast<TQVText*>(e->Item);
             // 4000 pixels is far more than the box is wide, so the width must stop at its least
             // value, 64, instead of going below zero.
             drag(w, e, 8, 4000, 0);
         },
         [&](WindowFixture&, TQVWindow&) { EXPECT_EQ(text->Data().U16(TextRec::Width), 64); }},
        {"text box lowered past its bottom", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* e = FindEntry(f.score, 2, CalcKind::Element, itText);
             text = static_cast<TQVText*>(e->Item);
             // Starting at 120, the height needs to lose only 56 to reach the minimum, so a small
             // drag will do. The value is set before the bytes are saved, and the undo has to
             // bring 120 back.
             text->Data().SetU16(TextRec::Height, 120);
             drag(w, e, 2, 0, 5);
         },
         [&](WindowFixture&, TQVWindow&) { EXPECT_EQ(text->Data().U16(TextRec::Height), 64); }},
        {"arc past its opposite edge", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             // The arc is not in the layout, so the note's entry is copied and turned into a page
             // item, with the page as its owner.
             arc = new TQVArc(&f.score);
             arc->SetType(itArc);
             arc->Data().SetI16(ArcRec::Width, 80);
             arc->Data().SetI16(ArcRec::Height, 80);
             const TQVCalcItem* note = FindEntry(f.score, 0, CalcKind::Element, itNote);
             TQVCalcItem* e = copyOf(*note, arc);
             e->Owner = LaidOutPage(f.score, 0);
             e->Flags = CalcFlag::PageItem;
             drag(w, e, 8, w.EighthUnitsToPixels(160), 0);
         },
         [&](WindowFixture&, TQVWindow& w) {
             // Unlike a text box, an arc may get a negative width: 80 less about 160 leaves about
             // -80. Converting to pixels and back gives the test the same rounding as the drag.
             EXPECT_EQ(arc->Data().I16(ArcRec::Width), 80 - w.PixelsToEighthUnits(w.EighthUnitsToPixels(160)));
             EXPECT_LT(arc->Data().I16(ArcRec::Width), 0);
         }},
        {"stem dragged past its head", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* stem = FindEntry(f.score, 0, CalcKind::Stem);
             stemNote = static_cast<TQVNote*>(stem->Item);
             ASSERT_TRUE(stemNote->IsStemUp(TQVViewStyle::vsComposition));
             stemLength = stemNote->GetStemLength(TQVViewStyle::vsComposition);
             // Looks for the smallest pixel distance that is at least 10 units longer than the
             // stem, so the drag passes the head at whatever scale the window has.
             int dy = 0;
             while (w.PixelsToUnits(dy) < stemLength + 10) ++dy;
             drag(w, stem, 2, 0, dy);
         },
         [&](WindowFixture&, TQVWindow& w) {
             const int d = w.PixelsToUnits(w.FDragPoint.y() - w.FDragOrigin.y());
             EXPECT_FALSE(stemNote->IsStemUp(TQVViewStyle::vsComposition));
             // What is left of the drag beyond the head becomes the new length on the other side:
             // a stem of 28 units dragged by 38 turns over and is 10 long.
             EXPECT_EQ(stemNote->GetStemLength(TQVViewStyle::vsComposition), d - stemLength);
         }},
        {"mark 149 moved less than a unit", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVMeasure* measure = f.score.GetPiece(0)->GetPart(0)->GetMeasure(0);
             mark149 = new TQVMark(measure);
             mark149->SetType(itHandDirection);
             mark149->SetValueWord(12);
             const TQVCalcItem* note = FindEntry(f.score, 0, CalcKind::Element, itNote);
             // The mouse moves 6 pixels sideways and not at all downwards, and this mark's
             // feedback takes only the vertical part, so the value must stay 12.
             drag(w, copyOf(*note, mark149), 2, 6, 0);
             // Installed after the mark has been prepared, so only events of the release are
             // counted.
             f.score.OnChanged = [&](TQVObject*) { ++changedEvents; };
             undoCount = f.score.GetUndoCount();
         },
         [&](WindowFixture& f, TQVWindow&) {
             EXPECT_EQ(mark149->ValueWord(), 12);
             // The release still makes its undo step although nothing changed, but it sends no
             // change event.
             EXPECT_EQ(f.score.GetUndoCount(), undoCount + 1);
             EXPECT_EQ(changedEvents, 0);
             f.score.OnChanged = nullptr;
         }},
        {"tuplet side handle in a part view", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* e = FindEntry(f.score, 1, CalcKind::Element, itTuplet);
             tuplet = static_cast<TQVMark*>(e->Item);
             tupletPartHeight = tuplet->GetExtent(TQVViewStyle::vsPart);
             tupletScoreHeight = tuplet->GetExtent(TQVViewStyle::vsComposition);
             drag(w, e, 6, 0, 10);
             w.FDragViewStyle = static_cast<uint8_t>(TQVViewStyle::vsPart);
         },
         [&](WindowFixture&, TQVWindow& w) {
             // The side handle writes the height of the composition view even when the drag ran in
             // a part view; the part's own height stays.
             EXPECT_EQ(tuplet->GetExtent(TQVViewStyle::vsPart), tupletPartHeight);
             EXPECT_EQ(tuplet->GetExtent(TQVViewStyle::vsComposition),
                       tupletScoreHeight + w.PixelsToEighthUnits(10));
         }},
        {"hairpin end snapped into the next column", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVColumnLayout* c = f.score.GetPiece(0)->GetColumnLayout(0);
             for (size_t i = 0; i < c->ItemCount; ++i) {
                 TQVCalcItem* e = c->Items[i].get();
                 if (e->Item && e->Item->ItemType() == itDynamic && e->Anchor == 0x0B01) {
                     hairpin = static_cast<TQVMark*>(e->Item);
                     drag(w, e, 4, 60, 0);
                 }
             }
             ASSERT_NE(hairpin, nullptr);
             // These stand for a snapped end, 300 ticks from the start with 10 pixels over. The
             // result follows from them and not from the 60 pixels of the drag.
             w.FDragSpan = 300;
             w.FDragRest = 10;
         },
         [&](WindowFixture&, TQVWindow& w) {
             // The ticks go into the mark's value and the pixels left over into its end offset.
             // That offset is freed from the view scale: at 200 percent it is half of what 10
             // pixels convert to.
             EXPECT_EQ(hairpin->ValueWord(), 300);
             EXPECT_EQ(hairpin->GetEndOffsetX(TQVViewStyle::vsComposition),
                       static_cast<int>(Round(w.PixelsToEighthUnits(10) * 100 / w.GetViewScale())));
         }},
        {"polyline point dragged left of the others", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             polyline = new TQVPolyline(&f.score);
             polyline->SetType(itPolyline);
             // Three points at 0, 100 and 200 from the polyline's left edge. The first is the one
             // dragged, so moving it left also moves the edge the others are measured from.
             polyline->SetPointCount(3);
             const int xs[] = {0, 100, 200}, ys[] = {0, 200, 0};
             for (int i = 0; i < 3; ++i) {
                 polyline->SetPointX(i, TQVViewStyle::vsAll, static_cast<int16_t>(xs[i]));
                 polyline->SetPointY(i, TQVViewStyle::vsAll, static_cast<int16_t>(ys[i]));
             }
             polyline->SetX(TQVViewStyle::vsAll, 1000);
             polyline->SetY(TQVViewStyle::vsAll, 1000);
             polyline->SetWidth(TQVViewStyle::vsAll, 200);
             polyline->SetHeight(TQVViewStyle::vsAll, 200);
             polyline->Data().SetU8(PolylineRec::Shape, 255);
             const TQVCalcItem* note = FindEntry(f.score, 0, CalcKind::Element, itNote);
             TQVCalcItem* e = copyOf(*note, polyline);
             e->Owner = LaidOutPage(f.score, 0);
             e->Flags = CalcFlag::PageItem;
             drag(w, e, 20, -10, 0);
         },
         [&](WindowFixture&, TQVWindow& w) {
             const int ex = w.PixelsToEighthUnits(-10);
             const TQVViewStyle vs = TQVViewStyle::vsComposition;
             // The origin takes the whole move and the other points are corrected against it, so
             // they stay where they were on the page. With ex = -8 the origin goes to 992 and the
             // second point to 108, still 1100 in all.
             EXPECT_EQ(polyline->GetX(vs), 1000 + ex);
             EXPECT_EQ(polyline->GetPointX(0, vs), 0);
             EXPECT_EQ(polyline->GetPointX(1, vs), 100 - ex);
             EXPECT_EQ(polyline->GetPointX(2, vs), 200 - ex);
             EXPECT_EQ(polyline->GetY(vs), 1000);
         }},
        {"measure width", "marks-and-texts",
         [&](WindowFixture& f, TQVWindow& w) {
             column = f.score.GetPiece(0)->GetColumn(0);
             columnOffset = column->Data().I16(ColumnRec::HorizontalOffset);
             drag(w, FindEntry(f.score, 0, CalcKind::MeasureHandle), 4, 12, 0);
         },
         [&](WindowFixture&, TQVWindow& w) {
             EXPECT_EQ(column->Data().I16(ColumnRec::HorizontalOffset), columnOffset + w.PixelsToEighthUnits(12));
         }},
        {"bar line dragged two staves below its group", "staff-groups",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* bar = FindEntry(f.score, 0, CalcKind::BarLine);
             const std::vector<TQVStaff*> staves = {f.score.GetPiece(0)->GetPart(0)->GetStaff(0),
                                                    f.score.GetPiece(0)->GetPart(0)->GetStaff(1),
                                                    f.score.GetPiece(0)->GetPart(1)->GetStaff(0)};
             // Each staff starts in a group of its own, so reaching row 2 must draw both lower
             // staves into group 0.
             staves[0]->SetGroup(0);
             staves[1]->SetGroup(1);
             staves[2]->SetGroup(2);
             bar->StaffObject = staves[0];
             drag(w, bar, 2, 0, 80);
             w.FDragTargetRow = 2;
             layouts = 0;
             // Set after the groups have been prepared, so only layouts asked for by the release
             // are counted.
             f.score.OnRecalculate = [&](TQVObject*) { ++layouts; };
         },
         [&](WindowFixture& f, TQVWindow&) {
             // Two staves changed, one layout.
             EXPECT_EQ(layouts, 1);
             f.score.OnRecalculate = nullptr;
             TQVPiece* piece = f.score.GetPiece(0);
             EXPECT_EQ(piece->GetPart(0)->GetStaff(0)->Group(), 0);
             EXPECT_EQ(piece->GetPart(0)->GetStaff(1)->Group(), 0);
             EXPECT_EQ(piece->GetPart(1)->GetStaff(0)->Group(), 0);
         },
         false},
        {"bar line dragged back into a group that ends the piece", "staff-groups",
         [&](WindowFixture& f, TQVWindow& w) {
             TQVCalcItem* bar = FindEntry(f.score, 0, CalcKind::BarLine);
             TQVPiece* piece = f.score.GetPiece(0);
             piece->GetPart(0)->GetStaff(0)->SetGroup(0);
             piece->GetPart(0)->GetStaff(1)->SetGroup(1);
             piece->GetPart(1)->GetStaff(0)->SetGroup(1);
             // The copy has no item; the staff it is given below is what ties the bar line to its
             // group.
             TQVCalcItem* e = copyOf(*bar, nullptr);
             e->StaffObject = piece->GetPart(0)->GetStaff(1);
             drag(w, e, 2, 0, -80);
             // The groups start as 0, 1, 1. With row 1 as the target, the group now ends there,
             // and the staff below, though last in the piece, has to leave it for a new group 2.
             w.FDragTargetRow = 1;
         },
         [&](WindowFixture& f, TQVWindow&) {
             TQVPiece* piece = f.score.GetPiece(0);
             EXPECT_EQ(piece->GetPart(0)->GetStaff(0)->Group(), 0);
             EXPECT_EQ(piece->GetPart(0)->GetStaff(1)->Group(), 1);
             EXPECT_EQ(piece->GetPart(1)->GetStaff(0)->Group(), 2);
         },
         false},
    };
    for (const TCommitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WindowFixture f(c.Score, 0, 1400, 1000);
        TQVWindow& w = *f.window;
        c.Grab(f, w);
        // A failed ASSERT inside a case's function leaves only that function, so the loop must
        // look for it before it releases a drag that was never fully set up.
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> before = SavedBytes(f.score);
        const int undo = f.score.GetUndoCount();
        // The arguments are 0, so the distances the cases expect can come only from FDragOrigin
        // and FDragPoint.
        w.DragHandleBy(0, 0);
        c.Check(f, w);
        // Cleared before the undo and before the entries are freed, so the window holds no pointer
        // to an entry that is about to go.
        w.FHandleItem = nullptr;
        w.FDragHandle = 0;
        if (c.Undone) {
            EXPECT_EQ(f.score.GetUndoCount(), undo + 1);
            // A single undo has to restore every saved byte, which also shows that the release did
            // not spread its changes over several steps.
            f.score.Undo(1);
            EXPECT_EQ(SavedBytes(f.score), before);
        } else {
            EXPECT_EQ(f.score.GetUndoCount(), undo);
        }
        entries.clear();
    }
}

// Releases an ordinary text drag on a protected score: the user must be told once, and neither the
// saved bytes nor the undo list may change.
TEST(HandleDrag, ReleaseRefusesAProtectedScore) {
    WindowFixture f("marks-and-texts", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVCalcItem* e = FindEntry(f.score, 2, CalcKind::Element, itText);
    ASSERT_NE(e, nullptr);
    int told = 0;
    // Takes arguments of any number and type, since only the number of calls matters.
    f.score.TellProtect = [&](auto&&...) { ++told; };
    f.score.SetProtected(true);
    // Taken after the protection is switched on, so that switch cannot show up as a difference.
    const std::vector<uint8_t> before = SavedBytes(f.score);
    w.FHandleItem = e;
    w.FDragHandle = 4;
    w.FDragOrigin = QPoint(300, 300);
    w.FDragPoint = QPoint(340, 300);
    w.DragHandleBy(40, 0);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(f.score.GetUndoCount(), 0);
    EXPECT_EQ(SavedBytes(f.score), before);
    w.FHandleItem = nullptr;
    w.FDragHandle = 0;
}

// Drags a height that is already near the top of the signed 16-bit range further up and expects it
// to stop at 32767.
TEST(HandleDrag, SixteenBitFieldsAreHeldToTheirRange) {
    WindowFixture f("marks-and-texts", 0, 1400, 1000);
    TQVWindow& w = *f.window;
    TQVCalcItem* e = FindEntry(f.score, 1, CalcKind::Element, itTuplet);
    ASSERT_NE(e, nullptr);
    auto* tuplet = static_cast<TQVMark*>(e->Item);
    // Leaves room for only 767 more. A sum of 33000, for instance, would wrap round to -32536 in
    // 16 bits if it were not held.
    tuplet->SetExtent(TQVViewStyle::vsComposition, 32000);
    w.FHandleItem = e;
    w.FDragHandle = 6;
    w.FDragOrigin = QPoint(0, 0);
    w.FDragPoint = QPoint(0, 900);
    w.FDragViewStyle = static_cast<uint8_t>(TQVViewStyle::vsComposition);
    w.DragHandleBy(0, 900);
    EXPECT_EQ(tuplet->GetExtent(TQVViewStyle::vsComposition), 32767);
    w.FHandleItem = nullptr;
    w.FDragHandle = 0;
}
