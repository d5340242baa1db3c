// The mouse in the score window: presses sorted by region, style and
// gesture, the selection drag's threshold and axis lock, ruler marker and
// status bar commits, the wheel, hints, links, the rubber band and the note
// drag; a protected score and a window without a score.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "layout/layoutrecords.h"
#include "model/graphics.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/text.h"
#include "model/undo.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The comma operator runs InstallLayoutEngine() for its effect and leaves true as the stored
// value. As a namespace-scope initialiser it needs no call from the tests, so the engine is in
// place when the fixtures below lay out their scores.
const bool MouseInputLayoutInstalled = (InstallLayoutEngine(), true);

using Log = std::vector<std::string>;

// The layout commits of the ruler markers, as the score hands them on.
struct SpyEditing : TQVEditing {
    // The log is held by reference and shared with SpyWindow, so commits, window calls and host
    // events land in one list and their relative order can be compared.
    SpyEditing(TQVScore& score, Log& log) : TQVEditing(score), FLog(log) {}
    // Builds one entry from the word, the value, the index and two optional flags. An index of -2
    // means that the commit has none and is left out, while -1 is a real argument and is printed.
    // With a record and no absolute flag, ("left", 80, -1) becomes "left 80 -1 undo" and ("after",
    // 80, -2) becomes "after 80 undo".
    void Note(const std::string& what, int value, int index, TQVUndoRecord* record, bool absolute) {
        FLog.push_back(what + " " + std::to_string(value) + (index == -2 ? "" : " " + std::to_string(index)) +
                       (record ? " undo" : "") + (absolute ? " absolute" : ""));
    }
    void ChangeStaffLeftOffset(int v, int i, TQVUndoRecord* r, bool a) override { Note("left", v, i, r, a); }
    void ChangeStaffRightOffset(int v, int i, TQVUndoRecord* r, bool a) override {
        Note("right", v, i, r, a);
    }
    void ChangeStaffOffset(int v, int i, TQVUndoRecord* r, bool a) override { Note("row", v, i, r, a); }
    // The absolute flag comes before the undo record here, unlike in the other overrides, so the
    // arguments are swapped back on the way to Note.
    void ChangeMeasureSpace(int v, bool a, TQVUndoRecord* r) override { Note("after", v, -2, r, a); }
    // The extra flag is added to the entry that Note has just pushed, so Note must run first. The
    // ruler test expects "before 80 undo negative" from it.
    void ChangeSpaceBefore(int v, bool n, TQVUndoRecord* r, bool a) override {
        Note("before", v, -2, r, a);
        if (n) FLog.back() += " negative";
    }
    void ChangeStaffBottomOffset(int v, int i, TQVUndoRecord* r, bool a) override {
        Note("bottom", v, i, r, a);
    }
    Log& FLog;
};

// A window that records the calls of the mouse's seams.
struct SpyWindow : TQVWindow {
    SpyWindow(QWidget* parent, Log& log) : TQVWindow(parent), FLog(log) {}
    // With Locate set, a test places the mouse in the score by writing the FMouse fields itself,
    // and the real hit test is skipped. Without it the base class does the work. The entry is
    // written in both cases.
    void UpdateMouseLocation(QPoint point, bool noteTool) override {
        FLog.push_back("location");
        if (Locate)
            Locate(point);
        else
            TQVWindow::UpdateMouseLocation(point, noteTool);
    }
    // The entry is written before the base class runs, so whatever the cursor move logs in turn,
    // such as "position", follows it.
    void MoveCursorToMouse(QPoint point, bool force) override {
        FLog.push_back(force ? "cursor force" : "cursor");
        TQVWindow::MoveCursorToMouse(point, force);
    }
    // Ignores the point and answers with the handle number the test has set. FHandleItem is kept
    // in step with it: a positive number gives a blank item owned by this window, and zero clears
    // the pointer.
    int HandleAtPoint(QPoint) override {
        FHandleItem = Handle > 0 ? &HandleItem : nullptr;
        return Handle;
    }
    TQVCalcItem* LinkedItemAt(QPoint) override { return Linked; }
    // Records the distance and moves nothing, since the blank HandleItem stands for no item of the
    // layout.
    void DragHandleBy(int dx, int dy) override {
        FLog.push_back("handle by " + std::to_string(dx) + "," + std::to_string(dy));
    }
    // Records the distance and leaves the score as it is, so a drag test can use any selection
    // state without a real edit following.
    void MoveSelectionBy(int dx, int dy) override {
        FLog.push_back("move by " + std::to_string(dx) + "," + std::to_string(dy));
    }
    // The drag feedback keeps the end of the drag (here the drag point).
    void DrawDragFeedback(bool update) override {
        if (update) FDragEndPoint = FDragPoint;
    }
    // Writes one marker number in place of notes. ReadNotesClip logs the number it gets back, so
    // "read notes 4711" shows that the drop reads the very data that was written. FDropping is
    // logged on both sides because it has to be set during the whole write and read.
    void WriteNotesClip(TQVStream& stream, int drag) override {
        FLog.push_back("write notes " + std::to_string(drag) + (FDropping ? " dropping" : ""));
        stream.WriteI32(4711);
    }
    // Logs the cursor as it stands at the moment of reading. The entry therefore proves that the
    // cursor was moved to the drop target before the notes were read in.
    void ReadNotesClip(TQVStream& stream) override {
        FLog.push_back("read notes " + std::to_string(stream.ReadI32()) + " at measure " +
                       std::to_string(FCursorMeasure) + " tick " + std::to_string(FCursorTick) +
                       (FDropping ? " dropping" : ""));
    }
    // Logs piece and measure alone, then lets the base class set the cursor for real, because
    // ReadNotesClip and the tests look at the cursor fields afterwards.
    void SetCursorPosition(int page, int piece, int part, int measure, int staff, int voice, int tick,
                           int line) override {
        FLog.push_back("position piece " + std::to_string(piece) + " measure " + std::to_string(measure));
        TQVWindow::SetCursorPosition(page, piece, part, measure, staff, voice, tick, line);
    }

    Log& FLog;
    // The handle that HandleAtPoint reports wherever the mouse is; 0 stands for no handle.
    int Handle = 0;
    TQVCalcItem HandleItem;
    TQVCalcItem* Linked = nullptr;
    std::function<void(QPoint)> Locate;
};

// A laid-out score in a spy window, its events and commits written to one
// log.
struct MouseFixture : WindowFixture {
    Log log;
    // The same object as the inherited window pointer, typed so that tests can reach Handle,
    // Linked and Locate.
    SpyWindow* spy = nullptr;

    explicit MouseFixture(const std::string& name = "systems", int pages = 0, int width = 1000,
                          int height = 700)
        : WindowFixture(name, pages, width, height) {
        // The base fixture has already made a plain window. It is deleted and the pointer set to
        // the spy before anything else is done, so inherited helpers that go through window reach
        // the spy. The host widget is the spy's parent and so deletes it.
        delete window;
        spy = new SpyWindow(host.get(), log);
        window = spy;
        window->setGeometry(0, 0, width, height);
        window->SetScore(&score);
        window->UpdatePages();
        window->UpdateScrollBars();
        window->FCursorBlink = false;
        // Hands the score a spy that it then owns. From here on the ruler markers' layout commits
        // are logged and change nothing in the score, which lets the ruler test compare images
        // from before and after a drag.
        score.SetEditing(std::make_unique<SpyEditing>(score, log));
        // The handlers write plain words, so their place among "location" and "cursor" shows when
        // the window fires them: a left press logs "down" first, a right press logs it after the
        // cursor has moved.
        window->OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            log.push_back("down");
        };
        window->OnMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { log.push_back("up"); };
        window->OnScoreClick = [this] { log.push_back("score click"); };
        window->OnItemClick = [this](TQVCalcItem*) { log.push_back("item click"); };
        window->OnGotoLink = [this](const std::string& link) { log.push_back("link " + link); };
        window->OnSelectedChanged = [this] { log.push_back("selected changed"); };
        window->OnChangeLevel = [this] { log.push_back("level changed"); };
        // The drawing gives the staff rows their pixel sizes.
        window->InvalidateView();
        window->RenderPending();
    }
    TQVWindow& W() { return *window; }
    // A client point on the paper of the first page, away from the music.
    QPoint Paper() const {
        // Worked out anew on each call from the first page's place and the current scroll
        // position, so at least one page must be laid out. A test that scrolls keeps its own copy
        // of the point, since a later call would give another one.
        const TQVPagePlace& place = window->FPagePlaces[0];
        const TQVPixelRect page =
            window->DocumentToClientRect({place.Left, place.Top, place.Right, place.Bottom});
        return {page.Left + 300, page.Top + 40};
    }
    void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton,
               bool twice = false) {
        // Calls the window's handler directly, without a Qt event. The button comes before the
        // modifiers there, the reverse of the order in this helper, which puts the arguments that
        // tests change most often first.
        window->MouseDown(b, m, twice, p.x(), p.y());
    }
    void Move(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) { window->MouseMove(m, p.x(), p.y()); }
    void Release(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
        window->MouseUp(b, m, p.x(), p.y());
    }
    // Renders what is pending so that exclusive-or drawings meet a steady
    // back buffer.
    void Render() { window->RenderPending(); }
};

// --- presses ---------------------------------------------------------------------------------

TEST(MouseInput, PressesBySortOfPressStyleAndState) {
    struct Case {
        const char* name;
        TQVWindowStyle style;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool twice;
        std::function<void(MouseFixture&)> setup;
        // An empty list means that the log is not compared for this case, not that it must be
        // empty; the check function then carries the whole test.
        Log expected;
        std::function<void(MouseFixture&)> check;
    };
    // The text and its item are static because the setup lambda of the link case has no capture
    // and can name them only with static storage. They also outlive the fixtures whose window is
    // given the pointer.
    static TQVText linkedText(nullptr);
    linkedText.SecondText = "http://example.org/a";
    static TQVCalcItem linked;
    linked.Item = &linkedText;
    // A callable that does nothing, for cases without setup or check. An empty std::function would
    // throw std::bad_function_call when the loop calls it.
    const auto none = [](MouseFixture&) {};
    const Case cases[] = {
        {"a right press moves the cursor, then fires OnMouseDown",
         TQVWindowStyle::wsNormal,
         Qt::RightButton,
         Qt::NoModifier,
         false,
         none,
         {"location", "cursor", "down"},
         [](MouseFixture& f) {
             // A right press moves the cursor but leaves all three left button states unset, so no
             // drag can follow from it.
             EXPECT_FALSE(f.W().FLeftDown);
             EXPECT_FALSE(f.W().FRubberBand);
             EXPECT_FALSE(f.W().FDragMoving);
         }},
        {"a left press on paper moves the cursor, then fires OnScoreClick",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         none,
         {"down", "location", "cursor", "selected changed", "score click", "location"},
         [](MouseFixture& f) {
             // The press arms the band without drawing it. FRubberFirst stays set until the first
             // move, and the origin is the exact press point, from which the size of the band is
             // measured later.
             EXPECT_TRUE(f.W().FLeftDown);
             EXPECT_TRUE(f.W().FRubberBand);
             EXPECT_TRUE(f.W().FRubberFirst);
             EXPECT_EQ(f.W().FDragOrigin, f.Paper());
         }},
        {"a drawing tool leaves the cursor and arms no rubber band",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         [](MouseFixture& f) { f.W().FToolKind = 202; },
         {"down", "location", "selected changed", "score click", "location"},
         [](MouseFixture& f) { EXPECT_FALSE(f.W().FRubberBand); }},
        {"an arc tool of 204 still moves the cursor",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         [](MouseFixture& f) { f.W().FToolKind = 204; },
         {"down", "location", "cursor", "selected changed", "score click", "location"},
         none},
        {"a press on a handle starts a handle drag in every view style",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         [](MouseFixture& f) { f.spy->Handle = 3; },
         {"down", "location", "cursor", "score click", "location"},
         [](MouseFixture& f) {
             // The log of this case has no "selected changed": grabbing a handle leaves the
             // selection alone, while a press on bare paper reports a change.
             EXPECT_EQ(f.W().FDragHandle, 3);
             // The view style of the drag is settled at the press. A plain press in this view
             // gives 4, Ctrl gives vsComposition, and a score shown as a part gives vsPart, as the
             // next two cases check.
             EXPECT_EQ(f.W().FDragViewStyle, 4);
             EXPECT_FALSE(f.W().FRubberBand);
         }},
        {"Ctrl on a handle drags in the full score alone",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::ControlModifier,
         false,
         [](MouseFixture& f) { f.spy->Handle = 2; },
         {},
         [](MouseFixture& f) {
             EXPECT_EQ(f.W().FDragHandle, 2);
             EXPECT_EQ(f.W().FDragViewStyle, static_cast<uint8_t>(TQVViewStyle::vsComposition));
         }},
        {"a part view drags in that view unless Ctrl",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         [](MouseFixture& f) {
             f.spy->Handle = 2;
             f.score.SetViewStyle(TQVViewStyle::vsPart);
         },
         {},
         [](MouseFixture& f) {
             EXPECT_EQ(f.W().FDragViewStyle, static_cast<uint8_t>(TQVViewStyle::vsPart));
         }},
        {"a double click on a handle drags nothing",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         true,
         [](MouseFixture& f) { f.spy->Handle = 3; },
         {"down", "location", "cursor", "selected changed", "score click", "location"},
         [](MouseFixture& f) { EXPECT_FALSE(f.W().FRubberBand); }},
        {"Alt on a link follows it and fires nothing else",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::AltModifier,
         false,
         [](MouseFixture& f) { f.spy->Linked = &linked; },
         {"down", "location", "cursor", "link http://example.org/a"},
         [](MouseFixture& f) { EXPECT_FALSE(f.W().FLeftDown); }},
        {"a protected score starts no drag but follows and fires",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         [](MouseFixture& f) {
             // The handle is offered and still no drag begins, which shows that the protection
             // decides and not the lack of a handle. The cursor move, the click event and
             // FLeftDown are as for a press on an open score.
             f.spy->Handle = 3;
             f.score.SetProtected(true);
         },
         {"down", "location", "cursor", "score click", "location"},
         [](MouseFixture& f) {
             EXPECT_EQ(f.W().FDragHandle, 0);
             EXPECT_FALSE(f.W().FRubberBand);
             EXPECT_FALSE(f.W().FDragMoving);
             EXPECT_TRUE(f.W().FLeftDown);
         }},
        {"a viewer pans and the cursor follows",
         TQVWindowStyle::wsView,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         none,
         {"down", "location", "cursor"},
         [](MouseFixture& f) {
             // FMouseHeld is the sign of panning. The viewer also logs "location" and "cursor",
             // whereas the preview and the Alt and Shift press in the editor pan with "down" as
             // their sole entry.
             EXPECT_TRUE(f.W().FMouseHeld);
             EXPECT_EQ(f.W().cursor().shape(), Qt::PointingHandCursor);
             EXPECT_TRUE(f.W().FLeftDown);
         }},
        {"the preview pans alone",
         TQVWindowStyle::wsPreview,
         Qt::LeftButton,
         Qt::NoModifier,
         false,
         none,
         {"down"},
         [](MouseFixture& f) { EXPECT_TRUE(f.W().FMouseHeld); }},
        {"Alt and Shift pan in the editor",
         TQVWindowStyle::wsNormal,
         Qt::LeftButton,
         Qt::AltModifier | Qt::ShiftModifier,
         false,
         none,
         {"down"},
         [](MouseFixture& f) { EXPECT_TRUE(f.W().FMouseHeld); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh score and window for each case, so no drag state, tool or protection carries
        // over to the next one.
        MouseFixture f;
        f.W().Style = c.style;
        c.setup(f);
        // Cleared after the setup and right before the press, so that entries made while building
        // the fixture or changing the view style do not count.
        f.log.clear();
        f.Press(f.Paper(), c.modifiers, c.button, c.twice);
        if (!c.expected.empty()) {
            EXPECT_EQ(f.log, c.expected);
        }
        c.check(f);
    }
}

// A press whose handler runs a modal dialog: the window system gives the
// release to the dialog, so the window ends the press there as a click (no
// left button counted as held, which would make the next press extend the
// selection as Shift does) and does not act on a release that still comes.
TEST(MouseInput, APressThatRunsADialogEndsThereAndItsLateReleaseIsNotActedOn) {
    MouseFixture f;
    TQVWindow& w = f.W();
    // A window system window of its own: the dialog blocks it.
    f.host->show();
    // Captured by reference, so the same handler runs a dialog for the first press and returns at
    // once for the second.
    bool dialog = true;
    w.OnScoreClick = [&] {
        f.log.push_back("score click");
        if (!dialog) return;
        QDialog box(&w);
        box.setModal(true);
        // The timer has to be queued before exec(), which blocks. It fires in the dialog's own
        // event loop and rejects the box there, so exec() returns without a user. With the box as
        // context object the call is dropped if the box is gone.
        QTimer::singleShot(0, &box, &QDialog::reject);
        box.exec();
    };
    f.log.clear();
    f.Press(f.Paper());
    // MouseDown has returned by now, and the press is already over: the left button, the band and
    // the press region are reset although no release has been sent.
    EXPECT_FALSE(w.FLeftDown);
    EXPECT_FALSE(w.FRubberBand);
    EXPECT_EQ(w.FPressRegion, TQVPressRegion::None);
    f.log.clear();
    f.Release(f.Paper());
    // The streamed front() is evaluated only if the expectation fails, that is when the log has an
    // entry, so it does not touch an empty vector.
    EXPECT_TRUE(f.log.empty()) << f.log.front();
    // The next press and release are the window's as ever.
    dialog = false;
    f.Press(f.Paper() + QPoint(20, 0));
    EXPECT_TRUE(w.FLeftDown);
    EXPECT_EQ(w.FPressRegion, TQVPressRegion::Page);
    f.log.clear();
    f.Release(f.Paper() + QPoint(20, 0));
    // The late release above logged nothing at all; this one, after a press without a dialog, is
    // handled again and begins with "up".
    EXPECT_EQ(f.log.front(), "up");
    EXPECT_FALSE(w.FLeftDown);
}

// Clicks on the laid-out items, through the hit tests, the mouse location
// and the cursor placement.
struct ClickFixture : MouseFixture {
    explicit ClickFixture(const std::string& name) : MouseFixture(name) {
        // Replaces the handler set by MouseFixture. It takes down the selection and the cursor at
        // the moment of the event, so a test can tell that both were in place before the host
        // heard of the click and not merely by the time of the release.
        window->OnItemClick = [this](TQVCalcItem* item) {
            log.push_back("item click");
            clicked = item;
            selectedAtClick = item && window->IsSelected(item);
            cursorAtClick = {window->FCursorPiece, window->FCursorMeasure, window->FCursorTick};
        };
    }
    // Returns the first match in the order of the column's items, or null. A tick or part of -1
    // accepts all ticks or parts; the default part is 0, so a caller looking for an item without a
    // measure or a part must pass -1. The column is one of the first piece and has to exist.
    TQVCalcItem* Find(int column, uint8_t kind, int type, int tick = -1, int part = 0) {
        TQVColumnLayout& c = *score.GetPiece(0)->GetColumnLayout(column);
        for (size_t i = 0; i < c.ItemCount; ++i) {
            TQVCalcItem* item = c.Items[i].get();
            if (item->Kind != kind || !item->Item || item->Item->ItemType() != type) continue;
            if (tick >= 0 && item->Tick != tick) continue;
            const TQVMeasure* m = item->Item->GetMeasure();
            // With a part asked for, an item whose measure or part is null counts as no match,
            // which also keeps the chain of calls from going through a null pointer.
            if (part >= 0 && (!m || !m->Part() || m->Part()->PartIndex() != part)) continue;
            return item;
        }
        return nullptr;
    }
    // The middle of the item's rectangle as the window places it now, ready to be passed to Press.
    // Whole-number division rounds down for positive sums: edges at 10 and 15 give 12.
    QPoint Centre(const TQVCalcItem* item) {
        const TQVPixelRect r = TQVWindow::NormalizeRect(window->CalcItemRect(*item, item->Rect, true));
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton) {
        Press(p, Qt::NoModifier, b);
        Release(p, Qt::NoModifier, b);
    }
    // Keeps the three host events and drops the rest, such as "location", "cursor", "up" and
    // "selected changed", so the click tests depend on which events fire and in what order and not
    // on the steps between.
    Log Events() const {
        Log events;
        for (const std::string& e : log)
            if (e == "down" || e == "item click" || e == "score click") events.push_back(e);
        return events;
    }
    TQVCalcItem* clicked = nullptr;
    bool selectedAtClick = false;
    // Starts at -1, a position no click yields, so a handler that did not run cannot pass for one
    // that found the cursor at the start of the score.
    TQVScorePos cursorAtClick{-1, -1, -1};
};

TEST(MouseInput, ClicksOnTheLaidOutScore) {
    {
        // Each block has a trace and a fixture of its own; both end with the block, so a failure
        // names the right scenario and no selection is passed on to the next.
        SCOPED_TRACE("a left click on a note: OnItemClick after the cursor and the selection");
        ClickFixture f("systems");
        TQVCalcItem* note = f.Find(1, CalcKind::Element, itNote, 128);
        ASSERT_TRUE(note);
        f.Click(f.Centre(note));
        EXPECT_EQ(f.Events(), (Log{"down", "item click"}));
        EXPECT_EQ(f.clicked, note);
        EXPECT_TRUE(f.selectedAtClick);
        // The note was taken from column 1 at tick 128, and the cursor is expected in measure 1 at
        // that same tick.
        EXPECT_EQ(f.cursorAtClick.Measure, 1);
        EXPECT_EQ(f.cursorAtClick.Tick, 128);
        EXPECT_FALSE(f.W().FDragMoving);
    }
    {
        SCOPED_TRACE("a right click on a note moves the cursor and selects nothing");
        ClickFixture f("systems");
        TQVCalcItem* note = f.Find(1, CalcKind::Element, itNote, 256);
        ASSERT_TRUE(note);
        f.Click(f.Centre(note), Qt::RightButton);
        EXPECT_EQ(f.Events(), (Log{"down"}));
        EXPECT_EQ(f.W().FCursorMeasure, 1);
        EXPECT_EQ(f.W().FCursorTick, 256);
        EXPECT_EQ(f.W().FSelCount, 0);
        EXPECT_FALSE(f.W().IsSelected(note));
    }
    {
        SCOPED_TRACE("a left click on the paper moves the cursor and fires OnScoreClick");
        ClickFixture f("systems");
        TQVCalcItem* note = f.Find(0, CalcKind::Element, itNote, 256);
        ASSERT_TRUE(note);
        // Puts the cursor in measure 3 first. Without this, ending in measure 0 would not show
        // that the click moved it.
        f.W().SetCursorPosition(0, 0, 0, 3, 0, 0, 0, 60);
        // Under the note, beyond every item of the row.
        f.Click(f.Centre(note) + QPoint(0, 45));
        EXPECT_EQ(f.Events(), (Log{"down", "score click"}));
        EXPECT_EQ(f.W().FCursorMeasure, 0);
        EXPECT_EQ(f.W().FCursorTick, 256);
        EXPECT_EQ(f.W().FSelCount, 0);
    }
    {
        SCOPED_TRACE("a double click on a text starts editing and does nothing else");
        ClickFixture f("marks-and-texts");
        TQVCalcItem* text = f.Find(2, CalcKind::Element, itText, -1, -1);
        ASSERT_TRUE(text);
        const QPoint p = f.Centre(text);
        // A whole single click comes first, as it does in a real double click, and its entries are
        // then cleared. What the log holds afterwards is due to the second press alone.
        f.Click(p);
        f.log.clear();
        f.Press(p, Qt::NoModifier, Qt::LeftButton, true);
        // Even "down" is absent: the press that opens the text for editing does not reach the
        // host's handlers.
        EXPECT_TRUE(f.Events().empty());
        EXPECT_EQ(f.W().TextEditItem(), text->Item);
        f.Release(p);
        // The release that follows the double click must not close the editor which the press has
        // just opened.
        EXPECT_EQ(f.W().TextEditItem(), text->Item);
    }
    {
        SCOPED_TRACE("a press and release on two overlapping items picks the second alone");
        ClickFixture f("marks-and-texts");
        TQVCalcItem* symbol = f.Find(1, CalcKind::Element, itChordSymbol, -1, -1);
        TQVCalcItem* frame = f.Find(1, CalcKind::Element, itChordFrame, -1, -1);
        ASSERT_TRUE(symbol && frame);
        // A point under the two and under nothing else of their column.
        auto rect = [&](const TQVCalcItem* c) {
            return TQVWindow::NormalizeRect(f.W().CalcItemRect(*c, c->Rect, true));
        };
        // The right and bottom edges do not belong to the rectangle, in keeping with the loops
        // below, which stop before the smaller right and bottom edge.
        auto holds = [](const TQVPixelRect& r, int x, int y) {
            return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        };
        const TQVPixelRect a = rect(symbol), b = rect(frame);
        TQVColumnLayout& column = *f.score.GetPiece(0)->GetColumnLayout(1);
        // A null point, which is (0, 0), means that nothing has been found yet. Both loops test it
        // in their condition, so the search ends at the first suitable pixel.
        QPoint p;
        for (int x = std::max(a.Left, b.Left); x < std::min(a.Right, b.Right) && p.isNull(); ++x)
            for (int y = std::max(a.Top, b.Top); y < std::min(a.Bottom, b.Bottom) && p.isNull(); ++y) {
                // The pixel is refused if another item of the column covers it, because the clicks
                // might then pick that third item. Measure handles are left out of this test and
                // may lie over the pixel.
                bool alone = true;
                for (size_t i = 0; i < column.ItemCount && alone; ++i) {
                    const TQVCalcItem* c = column.Items[i].get();
                    if (c != symbol && c != frame && c->Kind != CalcKind::MeasureHandle &&
                        holds(rect(c), x, y))
                        alone = false;
                }
                if (alone) p = {x, y};
            }
        ASSERT_FALSE(p.isNull());
        // The first click selects the chord symbol. The second, at the same pixel, finds it
        // selected and goes on to the frame, which replaces it on release; the pending pick is
        // cleared afterwards.
        f.Click(p);
        ASSERT_TRUE(f.W().IsSelected(symbol));
        f.Click(p);
        EXPECT_TRUE(f.W().IsSelected(frame));
        EXPECT_FALSE(f.W().IsSelected(symbol));
        EXPECT_EQ(f.W().FNextClickItem, nullptr);
    }
}

TEST(MouseInput, WithoutScoreTheMouseDoesNothing) {
    // Declared before the host, so it is destroyed after it. The window is a child of the host and
    // goes with it, and the log it refers to is still there at that time.
    Log log;
    QWidget host;
    host.resize(400, 300);
    auto* window = new SpyWindow(&host, log);
    window->setGeometry(0, 0, 400, 300);
    window->OnMouseDown = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { log.push_back("down"); };
    // Returns false, so this handler would leave the wheel to the window if it were asked. The
    // empty log below shows that it is not even called when there is no score.
    window->OnMouseWheel = [&](Qt::KeyboardModifiers, int, QPoint) {
        log.push_back("wheel");
        return false;
    };
    window->MouseDown(Qt::LeftButton, Qt::NoModifier, false, 100, 100);
    window->MouseDown(Qt::RightButton, Qt::NoModifier, true, 100, 100);
    window->MouseMove(Qt::NoModifier, 120, 130);
    window->MouseUp(Qt::LeftButton, Qt::NoModifier, 120, 130);
    // Ctrl with the wheel would change the zoom in a window with a score. Here the call reports
    // the event as not handled and the zoom stays at 100.
    EXPECT_FALSE(window->DoMouseWheel(Qt::ControlModifier, Qt::NoButton, -120, QPoint(120, 130)));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(window->FLeftDown);
    EXPECT_EQ(window->Zoom(), 100);
}

// --- the selection drag ------------------------------------------------------------------------

TEST(MouseInput, SelectionDragWaitsForTwoPixelsAndLocksAnAxisWithShift) {
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::vector<QPoint> moves; // from the press point
        // The expected FDragAxis: 0 is free, 1 horizontal, 2 vertical. With Shift it is settled by
        // the first move beyond the threshold and then kept. (5, 3) is wider than high and gives
        // 1, so (9, 8) moves by 9,0. (4, 4) is a tie and gives 2, so (7, 6) moves by 0,6 although
        // it is wider than high.
        int axis;
        Log expected;
    };
    // An offset of up to two pixels on both axes is taken for a click with an unsteady hand. Once
    // a move reaches three, the threshold is not subtracted: after (0, 3) the move to (1, 4) is
    // reported as 1,4, the full distance from the press.
    const Case cases[] = {
        {"two pixels either way move nothing", Qt::NoModifier, {{2, 2}, {-2, 1}, {0, -2}}, 0, {}},
        {"three pixels start the drag", Qt::NoModifier, {{3, 0}}, 0, {"move by 3,0"}},
        {"after the threshold every pixel counts", Qt::NoModifier, {{0, 3}, {1, 4}}, 0, {"move by 1,4"}},
        {"Shift: wider than high locks horizontally",
         Qt::ShiftModifier,
         {{5, 3}, {9, 8}},
         1,
         {"move by 9,0"}},
        {"Shift: as wide as high locks vertically", Qt::ShiftModifier, {{4, 4}, {7, 6}}, 2, {"move by 0,6"}},
        {"Shift: higher than wide locks vertically",
         Qt::ShiftModifier,
         {{-1, -6}, {-20, -9}},
         2,
         {"move by 0,-9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f;
        TQVWindow& w = f.W();
        const QPoint start = f.Paper();
        // The state a press on a selected item leaves.
        w.FDragOrigin = w.FDragPoint = start;
        // Set by hand so that the case needs no item under the mouse. FDragWaiting means that the
        // threshold has not been passed yet.
        w.FDragMoving = w.FDragWaiting = w.FSelectDrag = true;
        w.FLeftDown = true;
        for (const QPoint& d : c.moves)
            f.Move(start + d, c.modifiers);
        EXPECT_EQ(w.FDragAxis, c.axis);
        f.log.clear();
        f.Release(start + c.moves.back(), c.modifiers);
        // The release logs other entries too, such as "up", so the moves are filtered out.
        // Comparing the whole list also proves that a drag moves the selection once, at the
        // release, and not at every mouse move.
        Log moved;
        for (const std::string& s : f.log)
            if (s.rfind("move by", 0) == 0) moved.push_back(s);
        EXPECT_EQ(moved, c.expected);
        EXPECT_FALSE(w.FDragMoving);
        EXPECT_FALSE(w.FLeftDown);
        EXPECT_EQ(w.FToolTarget, 0);
    }
}

TEST(MouseInput, PendingClickItemIsSelectedWhenThePressDidNotMove) {
    MouseFixture f;
    TQVWindow& w = f.W();
    TQVPiece* piece = f.score.GetPiece(0);
    ASSERT_TRUE(piece);
    TQVColumnLayout* column = piece->GetColumnLayout(0);
    ASSERT_TRUE(column);
    // Two notes of the first column: the second one is the pending pick.
    std::vector<TQVCalcItem*> notes;
    // Bounded by ItemCount as well as by the size of the vector, so entries beyond the count in
    // use are not taken for items of the layout.
    for (int i = 0; i < column->ItemCount && i < static_cast<int>(column->Items.size()); ++i) {
        TQVCalcItem* item = column->Items[static_cast<size_t>(i)].get();
        if (item->Item && item->Item->ItemType() == 20 && item->Kind == CalcKind::Element)
            notes.push_back(item);
    }
    ASSERT_GE(notes.size(), 2u);
    w.SelectItem(notes[0], false);
    // The state that a press on a selected item with another one beneath it leaves behind:
    // notes[0] is selected, and notes[1] waits to be picked if the press turns out to be a click.
    w.FNextClickItem = notes[1];
    w.FDragOrigin = w.FDragPoint = f.Paper();
    w.FDragMoving = w.FDragWaiting = true;
    // One pixel each way is within the threshold, so the release counts as a click: the waiting
    // item is selected, the former one is not, and the pending pointer is cleared.
    f.Move(f.Paper() + QPoint(1, 1));
    f.Release(f.Paper() + QPoint(1, 1));
    EXPECT_EQ(w.FNextClickItem, nullptr);
    EXPECT_FALSE(w.IsSelected(notes[0]));
    EXPECT_TRUE(w.IsSelected(notes[1]));
    // A drag past the threshold drops the pending pick.
    w.FNextClickItem = notes[0];
    w.FDragOrigin = w.FDragPoint = f.Paper();
    w.FDragMoving = w.FDragWaiting = true;
    // Ten pixels make it a drag. The selection stays on notes[1], because the pending notes[0] is
    // dropped instead of being picked at the release.
    f.Move(f.Paper() + QPoint(10, 0));
    f.Release(f.Paper() + QPoint(10, 0));
    EXPECT_FALSE(w.IsSelected(notes[0]));
    EXPECT_TRUE(w.IsSelected(notes[1]));
}

TEST(MouseInput, HandleDragMovesByTheDraggedDistance) {
    MouseFixture f;
    TQVWindow& w = f.W();
    f.spy->Handle = 4;
    const QPoint p = f.Paper();
    f.Press(p);
    ASSERT_EQ(w.FDragHandle, 4);
    f.Move(p + QPoint(5, 0));
    f.Move(p + QPoint(5, 7));
    f.log.clear();
    // The release lies at (9, 9), yet the handle moves by 5,7, the offset of the last mouse move.
    // The distance is measured from the press and not summed over the moves, which would give
    // 10,7.
    f.Release(p + QPoint(9, 9));
    EXPECT_EQ(f.log, (Log{"up", "handle by 5,7"}));
    EXPECT_EQ(w.FDragHandle, 0);
    // Pressed and released in place: no move.
    f.Press(p);
    f.log.clear();
    f.Release(p);
    EXPECT_EQ(f.log, (Log{"up"}));
}

TEST(MouseInput, HoverCursorFollowsTheHandleUnderTheMouse) {
    MouseFixture f;
    TQVWindow& w = f.W();
    // Opposite handles share a shape: 1 and 5, 2 and 6, 3 and 7, 4 and 8. The last entry, 0,
    // follows a sizing cursor and so also checks that the arrow comes back when the mouse leaves a
    // handle.
    const std::pair<int, Qt::CursorShape> cases[] = {
        {1, Qt::SizeFDiagCursor}, {5, Qt::SizeFDiagCursor},  {9, Qt::SizeFDiagCursor},
        {2, Qt::SizeVerCursor},   {6, Qt::SizeVerCursor},    {3, Qt::SizeBDiagCursor},
        {7, Qt::SizeBDiagCursor}, {12, Qt::SizeBDiagCursor}, {4, Qt::SizeHorCursor},
        {8, Qt::SizeHorCursor},   {0, Qt::ArrowCursor},
    };
    for (const auto& [handle, shape] : cases) {
        f.spy->Handle = handle;
        f.Move(f.Paper() + QPoint(handle, 0));
        EXPECT_EQ(w.cursor().shape(), shape) << handle;
    }
    // Over a link the hand, with the link as the hint at once.
    TQVText text(nullptr);
    text.SecondText = "mailto:someone@example.org";
    // The item lives on the stack and the window keeps its address in FLinkHintItem while the hint
    // is up. The move without a link further down clears that pointer while the item still exists.
    TQVCalcItem item;
    item.Item = &text;
    item.Text = "Mail";
    f.spy->Linked = &item;
    f.Move(f.Paper());
    EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(w.toolTip(), "Mail\r\nPress Alt and click to link");
    // A pause of 0 shows the hint at once. The hints of ruler markers and status buttons are
    // expected to wait with a pause of 500.
    EXPECT_EQ(w.FHintPause, 0);
    EXPECT_EQ(w.FLinkHintItem, &item);
    f.spy->Linked = nullptr;
    f.Move(f.Paper() + QPoint(1, 0));
    EXPECT_EQ(w.FLinkHintItem, nullptr);
    EXPECT_TRUE(w.toolTip().isEmpty());
}

TEST(MouseInput, PanningScrollsByTheMouseDelta) {
    // A small window, so that the page does not fit and both scroll bars have more range than the
    // drags below use up; the two assertions make sure of it.
    MouseFixture f("systems", 0, 500, 400);
    TQVWindow& w = f.W();
    w.Style = TQVWindowStyle::wsView;
    ASSERT_GT(w.HorzScrollBar()->maximum(), 40);
    ASSERT_GT(w.VertScrollBar()->maximum(), 60);
    const QPoint p(250, 200);
    f.Press(p);
    ASSERT_TRUE(w.FMouseHeld);
    // The paper follows the hand: moving the mouse 30 left and 40 up raises the scroll bars by 30
    // and 40.
    f.Move(p - QPoint(30, 40));
    EXPECT_EQ(w.HorzScrollBar()->value(), 30);
    EXPECT_EQ(w.VertScrollBar()->value(), 40);
    EXPECT_FALSE(w.FFollowing);
    // One axis alone.
    f.Move(p - QPoint(30, 60));
    EXPECT_EQ(w.HorzScrollBar()->value(), 30);
    EXPECT_EQ(w.VertScrollBar()->value(), 60);
    // Ends the panning. The arrow is back, and the move after it, made without the button, leaves
    // the scroll bar at 30.
    f.Release(p - QPoint(30, 60));
    EXPECT_FALSE(w.FMouseHeld);
    EXPECT_EQ(w.FPageCursor, 0);
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    // Without the button held the mouse pans nothing.
    f.Move(p);
    EXPECT_EQ(w.HorzScrollBar()->value(), 30);
}

TEST(MouseInput, ToolDragFollowsTheMouseAndActsOnce) {
    MouseFixture f;
    TQVWindow& w = f.W();
    // A drawing tool: the press sets the drag origin as usual but arms no rubber band, so the
    // moves draw the tool's feedback instead of a frame.
    w.FToolKind = 203;
    const QPoint p = f.Paper();
    f.Press(p);
    EXPECT_FALSE(w.FRubberBand);
    EXPECT_EQ(w.FDragOrigin, p);
    f.Move(p + QPoint(20, 10));
    f.Move(p + QPoint(60, 30));
    EXPECT_EQ(w.FDragPoint, p + QPoint(60, 30));
    EXPECT_TRUE(w.FFeedbackShown);
    f.Release(p + QPoint(60, 30));
    // The tool is put down by the release, so the next press is an ordinary one again.
    EXPECT_EQ(w.FToolKind, 0);
    EXPECT_FALSE(w.FRubberBand);
    EXPECT_FALSE(w.FSelectDrag);
}

// --- the rubber band --------------------------------------------------------------------------

TEST(MouseInput, RubberBandSelectsOnlyWhenItHasASize) {
    MouseFixture f;
    TQVWindow& w = f.W();
    f.Render();
    const QPoint p = f.Paper();
    // Released where it began: nothing selected, the frame kept.
    f.Press(p);
    ASSERT_TRUE(w.FRubberBand);
    // Kept for comparison: a band without a size must leave the former frame alone and report no
    // change of the selection.
    const TQVPixelRect frame = w.FSelFrame;
    f.log.clear();
    f.Release(p);
    EXPECT_EQ(f.log, (Log{"up"}));
    EXPECT_EQ(w.FSelFrame, frame);
    EXPECT_FALSE(w.FRubberBand);
    // Dragged: the band's frame in units of the cursor page, and the event.
    f.Render();
    // A deep copy, so that the comparison image has its own pixels and stays as it is while the
    // window draws the band into its buffer.
    const QImage clean = w.BackBuffer().copy();
    f.Press(p);
    f.Move(p + QPoint(40, 20));
    EXPECT_FALSE(w.FRubberFirst);
    EXPECT_NE(w.BackBuffer(), clean);
    f.Move(p + QPoint(80, 60));
    f.log.clear();
    f.Release(p + QPoint(80, 60));
    // The selection by the band says so, and the window again with the frame.
    EXPECT_EQ(f.log, (Log{"up", "selected changed", "selected changed"}));
    // The expected frame takes the same way as the band: client point to document, document to
    // page, page pixels to units. Fixed numbers would depend on where the page lies in the window.
    const QPoint a = w.DocumentToPage(w.ClientToDocument(p));
    const QPoint b = w.DocumentToPage(w.ClientToDocument(p + QPoint(80, 60)));
    EXPECT_EQ(w.FSelFrame, (TQVPixelRect{w.PixelsToUnits(a.x()), w.PixelsToUnits(a.y()),
                                         w.PixelsToUnits(b.x()), w.PixelsToUnits(b.y())}));
    f.Render();
    // Dragged up and left: the frame is ordered.
    f.Press(p);
    f.Move(p - QPoint(30, 30));
    f.Move(p - QPoint(50, 40));
    // Here the release point is above and to the left of the press point. The stored frame must
    // still have Left below Right and Top below Bottom.
    f.Release(p - QPoint(50, 40));
    EXPECT_LT(w.FSelFrame.Left, w.FSelFrame.Right);
    EXPECT_LT(w.FSelFrame.Top, w.FSelFrame.Bottom);
}

TEST(MouseInput, DragsScrollWhenTheMouseLeavesThePageArea) {
    MouseFixture f;
    TQVWindow& w = f.W();
    const QPoint p = f.Paper();
    f.Press(p);
    ASSERT_TRUE(w.FRubberBand);
    // Five pixels from the right and the top edge. Positive steps scroll to the right and down, so
    // this gives 8 and -8; the opposite corner below gives -8 and 8.
    f.Move({w.width() - 5, 5});
    EXPECT_EQ(w.FAutoScrollX, 8);
    EXPECT_EQ(w.FAutoScrollY, -8);
    f.Move({5, w.height() - 3});
    EXPECT_EQ(w.FAutoScrollX, -8);
    EXPECT_EQ(w.FAutoScrollY, 8);
    // The release sets both steps to zero although the mouse is still outside the page area, so
    // the scrolling does not go on without a drag.
    f.Release({5, w.height() - 3}, Qt::NoModifier);
    EXPECT_EQ(w.FAutoScrollX, 0);
    EXPECT_EQ(w.FAutoScrollY, 0);
}

// --- the note drag -----------------------------------------------------------------------------

TEST(MouseInput, NoteDragDropsOnAValidTargetOnly) {
    MouseFixture f;
    TQVWindow& w = f.W();
    // The selection: one position of the cursor's measure.
    w.FSelFirst = {0, 1, 128};
    w.FSelLast = {0, 1, 128};
    w.FCursorMeasure = 1;
    TQVScorePos target{0, 1, 0};
    // Stands in for the hit test. It captures target by reference, so each case sets a new one,
    // and it copies part and staff from the cursor, which leaves piece, measure and tick as the
    // sole difference between the drag's source and its target.
    f.spy->Locate = [&](QPoint) {
        w.FMousePiece = target.Piece;
        w.FMouseMeasure = target.Measure;
        w.FMouseTick = target.Tick;
        w.FMousePart = w.FCursorPart;
        w.FMouseStaff = w.FCursorStaff;
    };
    struct Case {
        const char* name;
        TQVScorePos target;
        bool drop;
    };
    // A drop needs a place that exists and is not the source. Measure 5000 and piece 3 lie beyond
    // the score and are refused, and so is measure 1, where the cursor already is.
    const Case cases[] = {
        {"its own place", {0, 1, 0}, false},
        {"another measure", {0, 3, 256}, true},
        {"past the last measure", {0, 5000, 0}, false},
        {"past the last piece", {3, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.FNoteDrag = true;
        target = c.target;
        f.Move(f.Paper());
        // The window's own note of the shape and Qt's override cursor are both checked, since the
        // second one applies to the whole application and has to agree with the first.
        EXPECT_EQ(w.FScreenCursor, c.drop ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(),
                  c.drop ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        f.log.clear();
        f.Release(f.Paper());
        Log expected{"up"};
        // A drop writes the notes first, then moves the cursor to the target, then reads the notes
        // in there. Moving the cursor before the write could change what is written, and reading
        // before the move would insert at the source.
        if (c.drop) {
            expected.push_back("write notes 1 dropping");
            expected.push_back("position piece 0 measure 3");
            expected.push_back("read notes 4711 at measure 3 tick 256 dropping");
        }
        EXPECT_EQ(f.log, expected);
        EXPECT_FALSE(w.FNoteDrag);
        EXPECT_FALSE(w.FDropping);
        EXPECT_EQ(w.FScreenCursor, -1);
        // Qt keeps override cursors on a stack. A null pointer shows that the drag has taken off
        // as many as it put on, however it ended.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A drop leaves the cursor in measure 3. It is put back to measure 1, because the
        // following cases measure their targets against that position.
        w.SetCursorPosition(0, 0, 0, 1, 0, 0, 0, w.FCursorLine);
    }
}

TEST(MouseInput, AWindowClosedDuringANoteDragLeavesNoDragCursor) {
    {
        MouseFixture f;
        TQVWindow& w = f.W();
        w.FNoteDrag = true;
        f.Move(f.Paper());
        // The move has set an override cursor for the whole application. It would outlive the
        // window and show in later tests, so destroying the fixture in the middle of the drag must
        // take it off.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// --- ruler markers ------------------------------------------------------------------------------

// The client point of a ruler marker, its bar scrolled to show it.
QPoint MarkerPoint(TQVWindow& w, int kind) {
    // Leads from the kind of a marker to its entry in FRuleMarkers; the order differs, for
    // instance kind 4 is entry 2 and kind 8 is entry 5. Kinds 3 and 6 share entry 4, and kind 6 is
    // then shifted by the insert level in pixels. Kind 0 is no marker and merely fills the first
    // place.
    static const int index[9] = {0, 0, 1, 4, 2, 3, 4, 6, 5};
    int m = w.FRuleMarkers[index[kind]];
    if (kind == 6) m += w.EighthUnitsToPixels(w.FInsertLevel);
    const bool horizontal = kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7;
    QScrollBar* bar = horizontal ? w.HorzScrollBar() : w.VertScrollBar();
    const int origin = horizontal ? w.FPagesLeft : w.FPagesTop;
    const int middle = horizontal ? w.width() / 2 : w.height() / 2;
    // The scroll position that would bring the marker to the middle of the window. The bar may
    // stop earlier at its end, so the result below is taken from the bar's real value: a marker at
    // 900 with origin 0 and middle 500 asks for 400 and appears at 500, but at 650 if the bar
    // stops at 250.
    int pos = m + origin - middle;
    w.ScrollBarScroll(bar, TQVScrollCode::scPosition, pos);
    const int at = m + origin - bar->value();
    // The depth within the ruler matters as well. Kinds 4 and 6 are pressed at 16 pixels and the
    // others at 6, which tells kind 6 from kind 3 even when the insert level is 0 and both have
    // the same position along the ruler.
    if (horizontal) return {at, kind == 4 ? 16 : 6};
    return {kind == 6 ? 16 : 6, at};
}

TEST(MouseInput, RulerMarkersCommitTheDraggedDistance) {
    struct Case {
        int kind;
        Log commits;
    };
    // 10 pixels at 100 percent are 80 eighths of a unit.
    const Case cases[] = {
        {1, {"left 80 -1 undo"}},  {2, {"right 80 -1 undo"}}, {4, {"after 80 undo"}},
        {5, {"before 80 undo negative"}}, {3, {"row 80 -1 undo"}}, {8, {"bottom 80 -1 undo"}},
        {6, {"level changed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        MouseFixture f("systems", 0, 1000, 700);
        TQVWindow& w = f.W();
        w.FCursorTick = 384;
        w.CalcRuleMarkers();
        // MarkerPoint scrolls the window, so it must run before the rulers are drawn and the image
        // is taken; otherwise the comparison at the end would see the scrolling.
        const QPoint press = MarkerPoint(w, c.kind);
        w.InvalidateRulers();
        f.Render();
        const QImage before = w.BackBuffer().copy();
        // The count before the drag is also the index which the drag's new undo record will have,
        // as used further down.
        const int undo = f.score.GetUndoCount();
        const int level = w.FInsertLevel;
        f.Press(press);
        ASSERT_EQ(w.FRuleDrag, c.kind);
        // The host's handlers see where the press was made (no tool acts
        // on a ruler); the release still reaches them first.
        EXPECT_EQ(w.FPressRegion, TQVPressRegion::Ruler);
        const bool horizontal = c.kind == 1 || c.kind == 2 || c.kind == 4 || c.kind == 5;
        const QPoint step = horizontal ? QPoint(10, 0) : QPoint(0, 10);
        // Half the way and then the whole. The commit must tell the distance from the press, 10
        // pixels or 80, and not the sum of the moves, 15 pixels or 120.
        f.Move(press + step / 2);
        f.Move(press + step);
        EXPECT_FALSE(w.toolTip().isEmpty());
        f.log.clear();
        f.Release(press + step);
        EXPECT_EQ(w.FRuleDrag, 0);
        // Takes off the "up" that the host receives first, leaving the commits alone.
        f.log.erase(f.log.begin());
        EXPECT_EQ(f.log, c.commits);
        if (c.kind == 6) {
            // The insert level belongs to the window and not to the score, so dragging its marker
            // makes no undo record.
            EXPECT_EQ(f.score.GetUndoCount(), undo);
            // The expected level goes through whole pixels and back, as the drag does. Adding 80
            // to the old level directly could differ by the rounding of the two conversions.
            EXPECT_EQ(w.FInsertLevel, w.PixelsToEighthUnits(w.EighthUnitsToPixels(level) + 10));
        } else {
            ASSERT_EQ(f.score.GetUndoCount(), undo + 1);
            EXPECT_EQ(f.score.GetUndoRecord(undo)->Kind, 90);
        }
        // The guide is gone: the buffer drawn anew shows the rulers as before.
        f.Render();
        // The spy has merely recorded the commits, so the layout is unchanged and the images must
        // be equal. The level marker is left out because its drag really changes FInsertLevel and
        // with it the ruler.
        if (c.kind != 6) {
            EXPECT_EQ(w.BackBuffer(), before);
        }
    }
}

TEST(MouseInput, RulerMarkersOfAPiecePlacedApartMoveThePiece) {
    MouseFixture f("systems", 0, 1000, 700);
    TQVWindow& w = f.W();
    TQVPiece* piece = f.score.GetPiece(0);
    // With this flag set, the left and the row marker act on the position of the piece itself
    // instead of the staff offsets.
    piece->Data().SetU8(PieceRec::Separate, 1);
    for (const auto& [kind, field] : {std::pair{1, PieceRec::X}, std::pair{3, PieceRec::Y}}) {
        SCOPED_TRACE(kind);
        // Worked out again for the second marker, since the first drag has moved the piece.
        w.CalcRuleMarkers();
        const int old = piece->Data().I16(field);
        const int undo = f.score.GetUndoCount();
        const QPoint press = MarkerPoint(w, kind);
        f.Press(press);
        ASSERT_EQ(w.FRuleDrag, kind);
        const QPoint step = kind == 1 ? QPoint(10, 0) : QPoint(0, 10);
        f.Move(press + step);
        f.log.clear();
        f.Release(press + step);
        // Ten pixels at 100 percent add 80 to the stored coordinate. The change goes straight into
        // the piece: the log holds no editing commit, and the undo count stays the same.
        EXPECT_EQ(piece->Data().I16(field), old + 80);
        EXPECT_EQ(f.log, (Log{"up"}));
        EXPECT_EQ(f.score.GetUndoCount(), undo);
    }
}

TEST(MouseInput, PageRightMarkerWidensThePageByPixelsOverZoom) {
    MouseFixture f("systems", 0, 2000, 700);
    TQVWindow& w = f.W();
    w.SetZoom(200);
    w.CalcRuleMarkers();
    // Reads the width in pixels whatever unit the page uses. Each push is matched by a pop, so the
    // page's own unit is back in force afterwards.
    auto widthPixels = [&] {
        f.Page().PushMetrix(TQVMetrix::rmPixels);
        const double v = f.Page().Width();
        f.Page().PopMetrix();
        return v;
    };
    const double before = widthPixels();
    const TQVMetrix metrix = f.Page().Metrix();
    const int undo = f.score.GetUndoCount();
    const QPoint press = MarkerPoint(w, 7);
    f.Press(press);
    ASSERT_EQ(w.FRuleDrag, 7);
    f.Move(press + QPoint(10, 0));
    f.Release(press + QPoint(10, 0));
    // Ten screen pixels at 200 percent are five pixels of the page. The small tolerance allows for
    // the conversion between units in floating point.
    EXPECT_NEAR(widthPixels() - before, 5, 0.01);
    // The drag may work in pixels internally, but the page must keep the unit it had.
    EXPECT_EQ(f.Page().Metrix(), metrix);
    ASSERT_EQ(f.score.GetUndoCount(), undo + 1);
    EXPECT_EQ(f.score.GetUndoRecord(undo)->Kind, 90);
}

TEST(MouseInput, RulerDoubleClickAsksTheHostAndHoverShowsItsHint) {
    MouseFixture f;
    TQVWindow& w = f.W();
    w.FCursorTick = 384;
    w.CalcRuleMarkers();
    std::vector<int> clicked;
    w.OnRuleButtonClick = [&](int button) {
        clicked.push_back(button);
        return std::string();
    };
    // Marker 5 gets an empty text on purpose, to check further down that an empty answer clears
    // the hint that is showing.
    w.OnGetRuleButton = [](int button) {
        return button == 5 ? std::string() : "marker " + std::to_string(button);
    };
    // A double click on the tick marker: the host's, no drag.
    const QPoint tick = MarkerPoint(w, 5);
    f.Press(tick, Qt::NoModifier, Qt::LeftButton, true);
    EXPECT_EQ(clicked, (std::vector<int>{5}));
    EXPECT_EQ(w.FRuleDrag, 0);
    f.Release(tick);
    // The level marker is dragged whatever the click.
    const QPoint level = MarkerPoint(w, 6);
    f.Press(level, Qt::NoModifier, Qt::LeftButton, true);
    EXPECT_EQ(w.FRuleDrag, 6);
    f.Release(level);
    // Hover: the host's text after the pause, the same text left alone, an
    // empty text clearing it.
    const QPoint right = MarkerPoint(w, 2);
    f.Move(right);
    EXPECT_EQ(w.toolTip(), "marker 2");
    EXPECT_EQ(w.FHintPause, 500);
    ASSERT_TRUE(w.FHintTimer);
    EXPECT_TRUE(w.FHintTimer->isActive());
    // Stopped by hand, so that a second start would be noticed. The next move stays on the same
    // marker and gets the same text, and must not start the timer again.
    w.FHintTimer->stop();
    f.Move(right + QPoint(1, 0));
    EXPECT_FALSE(w.FHintTimer->isActive());
    f.Move(MarkerPoint(w, 5));
    EXPECT_TRUE(w.toolTip().isEmpty());
    // Off the rulers and the status bar the hint goes.
    f.Move(right);
    f.Move(f.Paper());
    EXPECT_TRUE(w.toolTip().isEmpty());
}

TEST(MouseInput, MarkerHintGivesTheDistanceInThePageUnit) {
    MouseFixture f("systems", 0, 1000, 700);
    TQVWindow& w = f.W();
    // 48 pixels at 127 percent are 10 millimetres.
    w.SetZoom(127);
    w.CalcRuleMarkers();
    const QPoint press = MarkerPoint(w, 1);
    const TQVPagePlace& place = w.FPagePlaces[0];
    // The client position of a point 48 screen pixels to the right of the page's left edge: page
    // place, ruler width and page origin are added and the scroll position is taken off.
    const int x = place.Left + 48 + w.Rule().Width() + w.FPagesLeft - w.HorzScrollBar()->value();
    struct Case {
        TQVMetrix metrix;
        const char* hint;
    };
    // At 127 percent, 48 screen pixels are 48 / 1.27 = 37.795 page pixels. At 96 pixels to the
    // inch that is 0.394 inches, or 10.000 millimetres. The number is padded to eight characters,
    // followed by a space and the unit.
    const Case cases[] = {
        {TQVMetrix::rmMM, "  10.000 mm"},
        {TQVMetrix::rmInches, "   0.394 in"},
        {TQVMetrix::rmPixels, "  37.795 p"},
    };
    for (const Case& c : cases) {
        f.Page().PushMetrix(c.metrix);
        EXPECT_EQ(w.RuleMarkerHint(1, x, 6), c.hint);
        f.Page().PopMetrix();
    }
    // Shown at once while dragging.
    f.Press(press);
    ASSERT_EQ(w.FRuleDrag, 1);
    // Goes five pixels past the point and then back to it, so the hint has to follow the latest
    // move.
    f.Move({x + 5, 6});
    f.Move({x, 6});
    EXPECT_EQ(w.toolTip(), "  10.000 mm");
    EXPECT_EQ(w.FHintPause, 0);
    EXPECT_TRUE(w.FFeedbackShown);
    // The vertical markers give two decimals.
    EXPECT_EQ(
        w.RuleMarkerHint(3, 6, place.Top + 48 + w.Rule().Width() + w.FPagesTop - w.VertScrollBar()->value()),
        "   10.00 mm");
    f.Release({x, 6});
}

// --- status bar -----------------------------------------------------------------------------------

TEST(MouseInput, StatusButtonsActOnRelease) {
    MouseFixture f("systems", 3, 1000, 700);
    TQVWindow& w = f.W();
    ASSERT_EQ(LaidOutPageCount(f.score), 3);
    // The centre of a status bar button by its number, read from FStatusRects at each call.
    auto centre = [&](int i) {
        const TQVPixelRect& r = w.FStatusRects[i];
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    // The page count from what there is: requested 0 with 3 laid out asks
    // for 4; requested 5 for 6; one less from 5 is 4.
    f.score.FLayoutLocked = true;
    struct Case {
        int button, requested, asked;
    };
    // Button 6 adds a page and button 7 takes one off. A request of 0 counts from the 3 pages laid
    // out, hence 4 and 2; a request of 5 gives 6 and 4.
    for (const Case c : {Case{6, 0, 4}, Case{6, 5, 6}, Case{7, 5, 4}, Case{7, 0, 2}}) {
        f.score.SetPageCount(c.requested);
        f.Press(centre(c.button));
        EXPECT_EQ(w.FStatusPressed, c.button);
        // The press marks the button and leaves the count alone; the change comes with the
        // release, even when the mouse has left the button by then.
        EXPECT_EQ(f.score.GetPageCount(), c.requested);
        // Released anywhere.
        f.Release({400, 300});
        EXPECT_EQ(w.FStatusPressed, 0);
        EXPECT_EQ(f.score.GetPageCount(), c.asked) << c.button << " " << c.requested;
    }
    // A protected score keeps its pages.
    f.score.SetPageCount(2);
    f.score.SetProtected(true);
    f.Press(centre(6));
    f.Release(centre(6));
    EXPECT_EQ(f.score.GetPageCount(), 2);
    f.score.SetProtected(false);
    f.score.FLayoutLocked = false;
    // Page buttons: next, previous, and a disabled one does nothing.
    w.SetCursorPage(0);
    w.UpdateStatusButtons();
    // On the first page the button for the previous page is disabled, so the press does not mark
    // it and the release has nothing to act on.
    f.Press(centre(2));
    EXPECT_EQ(w.FStatusPressed, 0);
    f.Release(centre(2));
    EXPECT_EQ(w.FCursorPage, 0);
    f.Press(centre(4));
    f.Release(centre(4));
    EXPECT_EQ(w.FCursorPage, 1);
    // The enabled state is refreshed after the page has changed. Without it, button 2 might still
    // be disabled from the first page.
    w.UpdateStatusButtons();
    f.Press(centre(2));
    f.Release(centre(2));
    EXPECT_EQ(w.FCursorPage, 0);
    // The host's buttons.
    int chosen = 0, state = 0;
    w.OnChoosePage = [&] { ++chosen; };
    w.OnAddState = [&] { ++state; };
    w.UpdateStatusButtons();
    // Buttons 3 and 9 do nothing to the score themselves but call the host, once for each click: 3
    // asks for a page, 9 for a state.
    for (const int i : {3, 9}) {
        f.Press(centre(i));
        f.Release(centre(i));
    }
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(state, 1);
    // Hover: the host's text for the button, shown after the pause.
    w.OnGetPageButton = [](int i) { return "button " + std::to_string(i); };
    f.Move(centre(4));
    EXPECT_EQ(w.toolTip(), "button 4");
    EXPECT_EQ(w.FHintPause, 500);
}

// --- wheel ------------------------------------------------------------------------------------------

TEST(MouseInput, WheelScrollsZoomsAndStepsLineAndFret) {
    struct Case {
        const char* name;
        TQVWindowStyle style;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        int delta;
        bool handled;
        std::function<void(TQVWindow&, int before)> check;
    };
    // The zoom cases show that the direction counts and not the size: a delta of 240 is two
    // notches and still zooms from 100 to 125, by a single step of 25. A held button makes the
    // call return false and leaves the position untouched.
    const Case cases[] = {
        {"a notch down scrolls 60 pixels", TQVWindowStyle::wsNormal, Qt::NoModifier, Qt::NoButton, -120, true,
         [](TQVWindow& w, int before) { EXPECT_EQ(w.VertScrollBar()->value(), before + 60); }},
        {"a notch up scrolls back", TQVWindowStyle::wsNormal, Qt::NoModifier, Qt::NoButton, 120, true,
         [](TQVWindow& w, int before) { EXPECT_EQ(w.VertScrollBar()->value(), before - 60); }},
        {"Ctrl zooms out by 25", TQVWindowStyle::wsNormal, Qt::ControlModifier, Qt::NoButton, -120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.Zoom(), 75); }},
        {"Ctrl zooms in by 25", TQVWindowStyle::wsNormal, Qt::ControlModifier, Qt::NoButton, 240, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.Zoom(), 125); }},
        {"Alt below fret 0 wraps", TQVWindowStyle::wsNormal, Qt::AltModifier, Qt::NoButton, -120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.FCursorFret, EditingOf(*w.Score()).GetMaxFretCount() - 1); }},
        {"Alt up one fret", TQVWindowStyle::wsNormal, Qt::AltModifier, Qt::NoButton, 120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.FCursorFret, 1); }},
        {"Shift steps the note line", TQVWindowStyle::wsNormal, Qt::ShiftModifier, Qt::NoButton, 120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.FCursorLine, 61); }},
        {"Shift down", TQVWindowStyle::wsNormal, Qt::ShiftModifier, Qt::NoButton, -120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.FCursorLine, 59); }},
        {"a held button leaves it to others", TQVWindowStyle::wsNormal, Qt::NoModifier, Qt::LeftButton, -120,
         false, [](TQVWindow& w, int before) { EXPECT_EQ(w.VertScrollBar()->value(), before); }},
        {"the preview turns pages", TQVWindowStyle::wsPreview, Qt::NoModifier, Qt::NoButton, -120, true,
         [](TQVWindow& w, int) { EXPECT_EQ(w.FCursorPage, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseFixture f("systems", 0, 900, 500);
        TQVWindow& w = f.W();
        w.Style = c.style;
        w.FCursorLine = 60;
        // Starts at 100, so there is room for a notch of 60 both ways, to 160 and to 40. At the
        // top, the notch up would be cut off by the end of the bar.
        int pos = 100;
        w.ScrollBarScroll(w.VertScrollBar(), TQVScrollCode::scPosition, pos);
        const int before = w.VertScrollBar()->value();
        ASSERT_EQ(before, 100);
        EXPECT_EQ(w.DoMouseWheel(c.modifiers, c.buttons, c.delta, f.Paper()), c.handled);
        c.check(w, before);
    }
    // The host's handler comes first and wins.
    MouseFixture f;
    // Returning true marks the wheel as handled by the host. The window then does nothing of its
    // own, so the zoom stays at 100 in spite of Ctrl.
    f.W().OnMouseWheel = [](Qt::KeyboardModifiers, int, QPoint) { return true; };
    EXPECT_TRUE(f.W().DoMouseWheel(Qt::ControlModifier, Qt::NoButton, -120, f.Paper()));
    EXPECT_EQ(f.W().Zoom(), 100);
}

// --- links ------------------------------------------------------------------------------------------

TEST(MouseInput, LinksMoveInsideTheScoreOrGoToTheHost) {
    struct Case {
        const char* link;
        Log expected;
        // The cursor page expected afterwards, counted from 0; -1 leaves it unchecked. As each
        // case starts on page 1, an expected 1 means that the link has not turned the page.
        int page;
    };
    // Numbers in a document link count from 1 and the cursor from 0: page 3 is index 2, and
    // section 2 with measure 5 is piece 1, measure 4. A number that cannot be read leads to the
    // first place. Upper and lower case do not matter, and a file link reaches the host for the
    // two score endings here but not for a script or a file without an ending.
    const Case cases[] = {
        {"DOC://PAGE:3", {}, 2},
        {"doc://page:x", {}, 0},
        {"doc://section:2,measure:5", {"position piece 1 measure 4"}, -1},
        {"doc://measure:4", {"position piece 0 measure 3"}, -1},
        {"doc://section:", {"position piece 0 measure 0"}, -1},
        {"doc://other:1", {}, 1},
        {"http://example.org/a?b=1", {"link http://example.org/a?b=1"}, 1},
        {"HTTPS://example.org/", {"link HTTPS://example.org/"}, 1},
        {"mailto:someone@example.org", {"link mailto:someone@example.org"}, 1},
        {"file:///home/me/Song.SFD", {"link file:///home/me/Song.SFD"}, 1},
        {"file:///home/me/song.musicxml", {"link file:///home/me/song.musicxml"}, 1},
        {"file:///home/me/run.sh", {}, 1},
        {"file:///etc/passwd", {}, 1},
        {"javascript:alert(1)", {}, 1},
        {"ftp://example.org/a.sfd", {}, 1},
        {"C:\\Scores\\a.sfd", {}, 1},
        {"song.sfd", {}, 1},
        {"a/b", {}, 1},
        {"http://", {}, 1},
        {"", {}, 1},
    };
    MouseFixture f("systems", 3);
    TQVWindow& w = f.W();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        w.SetCursorPage(1);
        TQVText text(nullptr);
        text.SecondText = c.link;
        TQVCalcItem item;
        item.Item = &text;
        f.log.clear();
        w.GotoLink(&item);
        Log events;
        // Moving the cursor may log "location" on the way; what matters here is where the link
        // leads.
        for (const std::string& s : f.log)
            if (s != "location") events.push_back(s);
        EXPECT_EQ(events, c.expected);
        if (c.page >= 0) {
            EXPECT_EQ(w.FCursorPage, c.page);
        }
    }
    // An image's own link; items of other types and nil have none.
    TQVImage image(nullptr);
    // For an image the link is in ImageText, while the text items above carry it in SecondText.
    image.ImageText = "https://example.org/picture";
    TQVCalcItem item;
    item.Item = &image;
    f.log.clear();
    w.GotoLink(&item);
    EXPECT_EQ(f.log, (Log{"link https://example.org/picture"}));
    // An item of a type without links, and then no item at all: both are accepted and neither
    // moves the cursor nor calls the host.
    TQVPageMark mark(nullptr);
    item.Item = &mark;
    f.log.clear();
    w.GotoLink(&item);
    w.GotoLink(nullptr);
    EXPECT_TRUE(f.log.empty());
}

// --- Qt's events ------------------------------------------------------------------------------------

TEST(MouseInput, QtEventsReachTheHandlers) {
    MouseFixture f;
    TQVWindow& w = f.W();
    const QPoint p = f.Paper();
    // Builds a Qt event and sends it synchronously, so the handlers have run when the lambda
    // returns. As in real events, a release names its button but no longer lists it among those
    // held down.
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent event(type, QPointF(p), QPointF(w.mapToGlobal(p)), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(w.FLeftDown);
    EXPECT_TRUE(w.FRubberBand);
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(w.FLeftDown);
    // A double click: press, release, the second press as a double click.
    f.log.clear();
    // Qt delivers a double click as press, release, double click, release, without a second press
    // event. Two "down" entries therefore show that the double click event also reaches the press
    // handler.
    send(QEvent::MouseButtonPress, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton);
    send(QEvent::MouseButtonDblClick, Qt::RightButton);
    send(QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "down"), 2);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "up"), 2);
    send(QEvent::MouseMove, Qt::NoButton);
    const int before = w.VertScrollBar()->value();
    // Carries an angle delta of -120, one notch towards the user, and no pixel delta, as a plain
    // wheel mouse sends it. It must scroll by the same 60 pixels as the direct call in the wheel
    // test.
    QWheelEvent wheel(QPointF(p), QPointF(w.mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(w.VertScrollBar()->value(), before + 60);
}

} // namespace
