// The mouse: a press is sorted by the window's style, the region it hits
// (ruler strips, status bar, page area) and the gesture it starts; moves
// feed the gesture and set the hints; the left release commits it. The
// wheel scrolls, zooms or steps the note line and the fret.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/score.h"
#include "model/undo.h"
#include "platform/base/streams.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/insertcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

// The right and bottom edges are outside, so two rectangles that share an edge never both claim
// the same point. With Left 2 and Right 10, x = 2 hits and x = 10 does not.
bool Contains(const TQVPixelRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// These kinds stand on the horizontal strip and are dragged along x; the remaining ones, 3, 6 and
// 8, are dragged along y. The split must agree with the axis RuleMarkerAt tests for each kind,
// since the drag and the release both choose their coordinate by it.
bool HorizontalMarker(int kind) {
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 7;
}

// The styles in which a left press pans the view.
bool PanStyle(TQVWindowStyle style) {
    return style == TQVWindowStyle::wsPreview || style == TQVWindowStyle::wsView ||
           style == TQVWindowStyle::wsSimple;
}

// Whether the mouse column is one of the empty measures after the end of the
// composition that this window's style leaves off the page (the reader's
// view, the previews, printing): white paper to the reader.
bool MouseOnCutEmptyEnd(const TQVWindow& window, TQVWindowStyle style, const TQVScore& score) {
    const bool cuts = style == TQVWindowStyle::wsPreview || style == TQVWindowStyle::wsPrint ||
                      style == TQVWindowStyle::wsExport || style == TQVWindowStyle::wsView;
    const TQVColumnLayout* column = window.FMouseColumnLayout;
    if (!cuts || !column || score.Settings().U8(ScoreRec::PrintEmptyMeasures) != 0) return false;
    const TQVCalcSystem* system = column->System;
    // The column index counts within its piece, so the piece's measure offset is added before it
    // is compared with the score's laid columns. With an offset of 40, column 3 becomes 43, which
    // counts as cut when 42 columns are laid.
    const int32_t offset = system && system->Piece ? system->Piece->MeasureOffset : 0;
    return column->Index + offset >= score.FLastPageLaidColumns;
}

// HoverCursor asks this before it goes back to the arrow, so that it takes away a resize shape and
// leaves another cursor alone.
bool IsSizeCursor(Qt::CursorShape shape) {
    return shape == Qt::SizeFDiagCursor || shape == Qt::SizeVerCursor || shape == Qt::SizeBDiagCursor ||
           shape == Qt::SizeHorCursor;
}

// Tools that place an object where the mouse is, leaving the cursor alone.
bool ToolKeepsCursor(uint8_t kind) {
    // PagePress skips MoveCursorToMouse for these kinds. 204, 206 and 207 are not among them, so a
    // press with those does move the cursor, although LeftRelease sends the whole range 202 to 209
    // to the same drawing release.
    switch (kind) {
    case 161:
    case 200:
    case 201:
    case 202:
    case 203:
    case 205:
    case 208:
    case 209:
        return true;
    default:
        return false;
    }
}

// LeftRelease sends these kinds to ReleaseLineMarkTool. None of them is 30 or lies in 202 to 209,
// so the order of its tests does not matter.
bool LineMarkTool(uint8_t kind) {
    switch (kind) {
    case 110:
    case 113:
    case 118:
    case 120:
    case 123:
    case 130:
    case 169:
    case 170:
    case 172:
        return true;
    default:
        return false;
    }
}

// Saturates instead of wrapping, as a plain cast would turn a large offset into one of the
// opposite sign: 32760 + 20 gives 32767, not -32756.
int16_t Clamp16(int value) {
    return static_cast<int16_t>(std::clamp(value, int(std::numeric_limits<int16_t>::min()),
                                           int(std::numeric_limits<int16_t>::max())));
}

// Notes, while it lives, a modal dialog that blocks the window a widget
// stands in.
class TModalWatch : public QObject {
public:
    // The filter sits on the application object because the blocking event goes to the top-level
    // window, not to the widget being watched. The application must therefore exist for the whole
    // life of the watch.
    explicit TModalWatch(QWidget& widget) : FWidget(widget) { QCoreApplication::instance()->installEventFilter(this); }
    ~TModalWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    TModalWatch(const TModalWatch&) = delete;
    TModalWatch& operator=(const TModalWatch&) = delete;
    // Stays true once set, even after the dialog has closed, so that it can be read when the press
    // handlers have returned.
    bool Blocked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) {
            QWidget* top = FWidget.window();
            // Qt has a widget and a native window object for the same top level, and the event may
            // be seen at either one, so both are compared.
            if (watched == top || (top && watched == static_cast<QObject*>(top->windowHandle()))) Blocked = true;
        }
        // False lets the event go on to its receiver; the watch just looks.
        return false;
    }

private:
    QWidget& FWidget;
};

// Sets a flag for its lifetime and clears it afterwards, also on an error.
class TFlagScope {
public:
    // The end of the scope writes false, not the earlier value. Two nested scopes on one flag
    // would therefore clear it when the inner one ends.
    explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

} // namespace

// --- Qt's mouse events ------------------------------------------------------------------

void TQVWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), false, p.x(), p.y());
    event->accept();
}

// Qt sends an ordinary press and release before this event, so MouseDown has already run once with
// its double-click argument false, and the first click's effects are in place.
void TQVWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), true, p.x(), p.y());
    event->accept();
}

void TQVWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseMove(event->modifiers(), p.x(), p.y());
    event->accept();
}

void TQVWindow::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), p.x(), p.y());
    event->accept();
}

void TQVWindow::wheelEvent(QWheelEvent* event) {
    // A purely sideways wheel movement has a y of 0 and is ignored here, which lets Qt offer the
    // event to the parent widget.
    const int delta = event->angleDelta().y();
    if (delta != 0 && DoMouseWheel(event->modifiers(), event->buttons(), delta, event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

// --- hints -------------------------------------------------------------------------------

void TQVWindow::ShowHintText(const QString& text, int pause) {
    // A hint still waiting from an earlier call must not pop up over the new state, so the timer
    // is stopped before the text changes.
    if (FHintTimer) FHintTimer->stop();
    setToolTip(text);
    if (text.isEmpty()) {
        FHintPause = -1;
        if (QToolTip::isVisible()) QToolTip::hideText();
        return;
    }
    FHintPause = pause;
    // The text is read from the tool tip when the hint is shown, not captured here. The single
    // connection made with the timer below thus serves the texts of later calls too.
    auto show = [this] {
        if (isVisible() && !toolTip().isEmpty()) QToolTip::showText(QCursor::pos(), toolTip(), this);
    };
    if (pause <= 0) {
        show();
        return;
    }
    // The timer is made on the first delayed hint and then reused; connecting again on each call
    // would show the hint several times. The window is its parent and deletes it.
    if (!FHintTimer) {
        FHintTimer = new QTimer(this);
        FHintTimer->setSingleShot(true);
        QObject::connect(FHintTimer, &QTimer::timeout, this, show);
    }
    FHintTimer->start(pause);
}

// Takes the hint off the screen but keeps the tool tip text and FHintPause. MoveHints compares new
// text with that kept text, so a caller that wants the same hint to start again must empty the
// tool tip as well.
void TQVWindow::CancelHint() {
    if (FHintTimer) FHintTimer->stop();
    if (QToolTip::isVisible()) QToolTip::hideText();
}

// --- ruler markers -------------------------------------------------------------------------

int TQVWindow::RuleMarkerPosition(int kind) const {
    // The kinds do not follow the order of the array: 3 reads slot 4, 4 reads slot 2 and 8 reads
    // slot 5. Positions include the ruler's width and the scrolled distance, which is why callers
    // add the scroll position to the mouse before comparing.
    switch (kind) {
    case 1:
        return FRuleMarkers[0];
    case 2:
        return FRuleMarkers[1];
    case 3:
        return FRuleMarkers[4];
    case 4:
        return FRuleMarkers[2];
    case 5:
        return FRuleMarkers[3];
    // This marker has no slot of its own: it stands at marker 3 plus the insert level, and so
    // follows both.
    case 6:
        return FRuleMarkers[4] + EighthUnitsToPixels(FInsertLevel);
    case 7:
        return FRuleMarkers[6];
    case 8:
        return FRuleMarkers[5];
    default:
        return 0;
    }
}

int TQVWindow::RuleMarkerAt(int x, int y, bool hover, int after) const {
    // Where markers overlap, the earlier kind in this list wins, so 5 is met before 7 and 3 before
    // 8. Kinds 4 and 6 lie in the inner half of their strips and the others in the outer half.
    static constexpr int order[] = {1, 2, 4, 5, 7, 3, 8, 6};
    const int w = Rule().Width();
    // Horizontal markers are met in the page area's x, vertical ones in its y.
    const int hx = x + FHorzScrollBar->value() - FPagesLeft;
    const int vy = y + FVertScrollBar->value() - FPagesTop;
    // A nonzero argument resumes the search behind that kind, which lets a caller step through
    // markers lying on top of each other. After 2, kind 4 is the next one tested; after 6, the
    // last in the list, the result is 0.
    bool searching = after == 0;
    for (const int kind : order) {
        if (!searching) {
            searching = kind == after;
            continue;
        }
        const int m = RuleMarkerPosition(kind);
        bool hit = false;
        switch (kind) {
        case 1:
            // As the right edge is excluded, m - 4 to m + 5 covers nine pixels evenly around the
            // marker, while m - 5 to m + 5 covers ten, with the extra one on the left.
            hit = Contains({m - 4, 2, m + 5, w / 2}, hx, y);
            break;
        case 2:
        case 5:
            hit = Contains({m - 5, 2, m + 5, w / 2}, hx, y);
            break;
        case 4:
            hit = Contains({m - 5, w / 2, m + 5, w}, hx, y);
            break;
        case 7:
            // Hovering reaches one pixel further left than pressing: x = m - 5 gives a hint but
            // starts no drag.
            hit = Contains(
                hover ? TQVPixelRect{m - 5, 2, m + 5, w / 2} : TQVPixelRect{m - 4, 2, m + 5, w / 2}, hx, y);
            break;
        case 3:
        case 8:
            hit = Contains({2, m - 5, w / 2, m + 5}, x, vy);
            break;
        case 6:
            hit = Contains({w / 2, m - 5, w, m + 5}, x, vy);
            break;
        }
        if (hit) return kind;
    }
    return 0;
}

std::string TQVWindow::RuleMarkerHint(int kind, int x, int y) const {
    TQVScore* score = Score();
    TQVPage* page = ViewPage();
    const TQVPagePlace* place = PagePlace(FCursorPage);
    if (!score || !page || !place || kind < 1 || kind > 8) return "";
    const int w = Rule().Width();
    // The mouse in document pixels (the ruler width taken off).
    const int mx = x + FHorzScrollBar->value() - FPagesLeft - w;
    const int my = y + FVertScrollBar->value() - FPagesTop - w;
    auto tenths = [&](int pixels) {
        // There are 254 tenths of a millimetre in an inch, and the last two factors take the zoom
        // out. At 96 pixels per inch and zoom 200, 192 pixels give 508, then 254, which is one
        // inch on paper.
        return static_cast<double>(Round(pixels * 254.0 / PixelsPerInch / FZoom * 100));
    };
    double value = 0;
    switch (kind) {
    case 1:
    case 7:
        value = tenths(mx - place->Left);
        break;
    case 2:
        // This marker is measured from the right edge of the page: on a page 2100 tenths wide, a
        // mouse 1900 from the left reads 200.
        value = page->TenthsMM(PageDim::Width) - tenths(mx - place->Left);
        break;
    case 3:
    case 8:
        value = tenths(my - place->Top);
        break;
    case 4:
    case 5: {
        TQVPiece* piece = GetCurrentPiece();
        const TQVColumnLayout* column = ColumnLayoutAt(piece, FCursorMeasure);
        if (!column) return "";
        int from = 0;
        if (kind == 4) {
            // The column's end is relative to the page, so the page's left is added. The ruler
            // width must not be, as mx has already lost it.
            from = EighthUnitsToPixels(column->EndX) + place->Left;
        } else {
            // Marker slots include the ruler width and mx does not, so it comes off here to bring
            // both into the same coordinates.
            from = FRuleMarkers[3] - w;
        }
        value = tenths(mx - from);
        break;
    }
    case 6:
        value = tenths(my - (FRuleMarkers[4] - w));
        break;
    }
    const TQVMetrix metrix = page->Metrix();
    char text[64];
    // The field width of 8 pads short numbers with leading blanks, so 25.4 for kind 3 becomes
    // three blanks and 25.40 before the unit is added.
    std::snprintf(text, sizeof text, kind == 3 || kind == 8 ? "%8.2f" : "%8.3f",
                  TenthsMMToMetric(metrix, value));
    const char* unit = metrix == TQVMetrix::rmInches ? " in" : metrix == TQVMetrix::rmPixels ? " p" : " mm";
    return std::string(text) + unit;
}

// The second rectangle starts below the first, so the corner where the strips meet is repainted
// with the horizontal one and not twice.
void TQVWindow::RepaintRulerStrips() {
    const int w = Rule().Width();
    RepaintRuleRect({0, 0, width(), w});
    RepaintRuleRect({0, w, w, height()});
}

void TQVWindow::RulerPress(bool doubleClick, int x, int y) {
    int kind = 0;
    // Each round passes the last hit back to continue behind it. A double click on 1 with 5
    // beneath it calls the handler for 1, then for 5, and stops. A single press, or a double click
    // on 6, leaves the loop as a drag of the first marker met.
    while ((kind = RuleMarkerAt(x, y, false, kind)) != 0) {
        if (doubleClick && OnRuleButtonClick && kind != 6) {
            OnRuleButtonClick(kind);
            // The row's edge markers may stand over others: those are tried too.
            if (kind == 1 || kind == 2) continue;
            return;
        }
        // A nonzero value sends the following moves to RulerDragMove and the release to
        // RulerRelease, ahead of the page's own gestures.
        FRuleDrag = kind;
        FDragPoint = QPoint(x, y);
        // Whatever waits to be drawn goes first, so that nothing draws over
        // the guide; the rulers show the dragged marker grey and hide the
        // other strip's markers.
        RenderPending();
        RepaintRulerStrips();
        DrawRuleDragMarker(x, y, false);
        return;
    }
    // Reached when no marker took the press, or when a double click on 1 or 2 found nothing
    // further beneath them.
    FLeftDown = true;
}

void TQVWindow::RulerDragMove(int x, int y) {
    const int w = Rule().Width();
    const bool horizontal = HorizontalMarker(FRuleDrag);
    if (horizontal) {
        const int right = width() - (FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width());
        // Scrolling follows the marker's own axis alone. It is set before the test for movement
        // below, so it stays correct when the pointer moves just across that axis.
        FAutoScrollX = x < w ? -2 : x > right ? 2 : 0;
    } else {
        const int bottom = height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height());
        FAutoScrollY = y < w ? -2 : y > bottom ? 2 : 0;
    }
    // Movement across the marker's axis changes neither the guide nor the value, so it draws
    // nothing.
    if (horizontal ? x == FDragPoint.x() : y == FDragPoint.y()) return;
    CancelHint();
    // Drawn while FDragPoint still holds the previous place; the new point is stored after the
    // call, and that order must stay.
    DrawRuleDragMarker(x, y, true);
    FDragPoint = QPoint(x, y);
    ShowHintText(QString::fromStdString(RuleMarkerHint(FRuleDrag, x, y)), 0);
    FFeedbackShown = true;
}

void TQVWindow::RulerRelease(int kind, int x, int y) {
    TQVScore* score = Score();
    DrawRuleDragMarker(x, y, false);
    FRuleDrag = 0;
    RepaintRulerStrips();
    // The insert level is a distance from marker 3, so kind 6 is measured from there and d is the
    // new level itself. For the other kinds d is the change since the press: marker at 200,
    // release at 230, 30 pixels converted.
    const int m = RuleMarkerPosition(kind == 6 ? 3 : kind);
    const int at = HorizontalMarker(kind) ? x + FHorzScrollBar->value() - FPagesLeft
                                          : y + FVertScrollBar->value() - FPagesTop;
    const int d = PixelsToEighthUnits(at - m);
    TQVPiece* piece = GetCurrentPiece();
    const bool separate = piece && piece->Separate();
    // Shifts the piece's own stored position, held to 16 bits, and then lays out from that piece
    // on. The views are invalidated last, when the new layout exists.
    auto moveSeparate = [&](size_t field) {
        piece->Data().SetI16(field, Clamp16(piece->Data().I16(field) + d));
        score->RelayoutFromPiece(piece);
        score->InvalidateViews();
    };
    switch (kind) {
    case 1:
        // A separate piece has a place of its own on the page, so its left marker moves the whole
        // piece instead of changing the staff offset.
        if (separate) {
            moveSeparate(PieceRec::X);
        } else {
            score->ChangeStaffLeftOffset(d, -1, score->BeginUndo(90), false);
        }
        break;
    case 2:
        score->ChangeStaffRightOffset(d, -1, score->BeginUndo(90), false);
        break;
    case 3:
        // With a separate piece, just the first staff of the first part stands for the piece's
        // top. With the cursor on a lower staff the marker changes that staff's distance.
        if (separate && FCursorPart == 0 && FCursorStaff == 0) {
            moveSeparate(PieceRec::Y);
            score->Changed();
        } else {
            score->ChangeStaffOffset(d, -1, score->BeginUndo(90), false);
        }
        break;
    case 4:
        score->ChangeMeasureSpace(d, false, score->BeginUndo(90));
        break;
    case 5:
        score->ChangeSpaceBefore(d, true, score->BeginUndo(90), false);
        break;
    case 6:
        SetInsertLevel(d);
        if (OnChangeLevel) OnChangeLevel();
        break;
    case 7: {
        score->BeginUndo(90);
        TQVPage* page = ViewPage();
        if (!page) break;
        // The new width in pixels, set in the page's own unit (the setter
        // measures the page again in pixels itself).
        double pixels = 0;
        {
            // The inner block ends the pixel unit before the width is stored, because the Metrix()
            // call below must give the page's own unit. The dragged distance is in screen pixels:
            // 50 at zoom 200 add 25 to the width.
            TQVMetrixScope unit(*page, TQVMetrix::rmPixels);
            pixels = page->Width() + static_cast<double>(at - m) * 100 / FZoom;
        }
        // Goes through tenths of a millimetre, the common measure of the two conversion functions.
        page->SetDimension(PageDim::Width,
                           TenthsMMToMetric(page->Metrix(), MetricToTenthsMM(TQVMetrix::rmPixels, pixels)));
        break;
    }
    case 8:
        score->ChangeStaffBottomOffset(d, -1, score->BeginUndo(90), false);
        break;
    }
}

// --- status bar ----------------------------------------------------------------------------

void TQVWindow::StatusAction(int index) {
    // The indices are those of FStatusRects. Index 8 has no case and does nothing, and the page
    // commands do not check the range here.
    TQVScore* score = Score();
    switch (index) {
    case 1:
        GotoBegin();
        break;
    case 2:
        SetCursorPage(FCursorPage - 1);
        break;
    case 3:
        if (OnChoosePage) OnChoosePage();
        break;
    case 4:
        SetCursorPage(FCursorPage + 1);
        break;
    case 5:
        GotoEnd();
        break;
    case 6:
    case 7: {
        // From the pages there are: a score asking for none still has them.
        const int count = std::max(score->GetPageCount(), LaidOutPageCount(*score));
        // With none asked for and three laid out, the count is 3, so index 6 asks for 4 and index
        // 7 for 2; counting from the asked number would start at 0.
        score->SetPageCount(count + (index == 6 ? 1 : -1));
        break;
    }
    case 9:
        if (OnAddState) OnAddState();
        break;
    default:
        break;
    }
}

// --- press ---------------------------------------------------------------------------------

TQVPressRegion TQVWindow::PressRegionAt(int x, int y) const {
    TQVScore* score = Score();
    const int w = Rule().Width();
    // The ruler is tested first and so wins the corner where it meets the status bar. On a
    // protected score the strips are no ruler region, and a press there falls through to the later
    // tests.
    if (score && !score->Protected() && Rule().Visible() && (y <= w || x <= w)) return TQVPressRegion::Ruler;
    if (y > height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height())) return TQVPressRegion::Status;
    return TQVPressRegion::Page;
}

void TQVWindow::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick, int x,
                          int y) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    TQVScore* score = Score();
    if (!score) return;
    // A new press: the release of one a dialog took is no longer awaited.
    if (button == Qt::LeftButton) FReleaseTaken = false;
    // A double click that opens an editor ends here, before OnMouseDown is called and before the
    // cursor or selection changes.
    if (doubleClick && DoubleClickEdit(QPoint(x, y))) return;
    // While the window plays, the mouse location stands where the pointer
    // was before playback: the press itself is located, and one on the
    // paper around the music (not on a system, or on the empty measures
    // after the end that the page leaves out) moves no play position.
    FPlayPressOffMusic = false;
    if (FPlaying) {
        // The flag must cover the locating call alone, so it is cleared on the normal way and on
        // an error before anything else runs.
        FLocatingPlayPress = true;
        try {
            UpdateMouseLocation(QPoint(x, y), FNoteTool);
        } catch (...) {
            FLocatingPlayPress = false;
            throw;
        }
        FLocatingPlayPress = false;
        FPlayPressOffMusic = !FMouseOnSystem || MouseOnCutEmptyEnd(*this, Style, *score);
    }
    // Clears the flag however the rest of the press ends, by one of the returns or by an
    // exception.
    struct TPlayPressEnd {
        bool& OffMusic;
        ~TPlayPressEnd() { OffMusic = false; }
    } playPressEnd{FPlayPressOffMusic};
    // For the other buttons the cursor goes to the mouse before the handler runs, so the handler
    // finds it at the pressed place. The left button does it the other way round, in LeftPress.
    if (button != Qt::LeftButton) {
        UpdateMouseLocation(QPoint(x, y), FNoteTool);
        MoveCursorToMouse(QPoint(x, y), false);
        FireMouseDown(button, modifiers, doubleClick, x, y);
        return;
    }
    // The handlers of the press may open a modal dialog: the window system
    // then gives the release to the dialog, and the window never sees it.
    FPressRegion = PressRegionAt(x, y);
    // The insertion ghost is drawn from the cursor, which the press may
    // move: it comes off first, as nothing could erase it after (the next
    // mouse move draws it again).
    if (FFeedbackShown && FToolTarget != 0 && FToolKind == 0 && FDragHandle == 0 && !FDragMoving) {
        DrawToolFeedback(false);
        FFeedbackShown = false;
    }
    bool blocked = false;
    {
        // The watch lives just around the press handlers, so its result is copied out before the
        // block closes.
        const TModalWatch watch(*this);
        LeftPress(modifiers, doubleClick, x, y);
        blocked = watch.Blocked;
    }
    if (blocked) {
        // The press ends as a click where it was made, and a release that
        // still comes is not acted on again.
        LeftRelease(modifiers, x, y);
        FDragMoving = false;
        FDragAltCtrl = false;
        // The next left MouseUp is swallowed once. Should it never arrive, the next left press
        // clears the flag, so that a later release is not lost.
        FReleaseTaken = true;
    }
}

void TQVWindow::FireMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, bool doubleClick, int x,
                              int y) {
    if (!OnMouseDown) return;
    // The handler reads the double click while it runs.
    FDoubleClick = doubleClick;
    // The flag is valid during the call alone, so it is cleared on an error too; a later reader
    // would otherwise take an old double click for a new one.
    try {
        OnMouseDown(button, modifiers, x, y);
    } catch (...) {
        FDoubleClick = false;
        throw;
    }
    FDoubleClick = false;
}

void TQVWindow::LeftPress(Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y) {
    // The handler sees the state before this press.
    FireMouseDown(Qt::LeftButton, modifiers, doubleClick, x, y);
    switch (FPressRegion) {
    case TQVPressRegion::Ruler:
        RulerPress(doubleClick, x, y);
        return;
    case TQVPressRegion::Status:
        for (int i = 1; i <= 9; ++i) {
            // The button is just marked and redrawn here; its action runs from LeftRelease,
            // wherever the pointer is by then.
            if (FStatusEnabled[i] && Contains(FStatusRects[i], x, y)) {
                FStatusPressed = i;
                InvalidateClientRect(FStatusRects[i]);
                break;
            }
        }
        FLeftDown = true;
        return;
    default:
        break;
    }
    // Alt and Shift pan in the editing styles as well. There PanMove asks for Shift on each move,
    // so letting go of it stops the pan before the button is up.
    const bool altShift = modifiers.testFlag(Qt::AltModifier) && modifiers.testFlag(Qt::ShiftModifier);
    if (PanStyle(Style) || altShift)
        PanPress(x, y);
    else
        PagePress(modifiers, doubleClick, x, y);
}

void TQVWindow::PanPress(int x, int y) {
    FDragPoint = QPoint(x, y);
    // PanMove scrolls just while this is set, and LeftRelease uses it to put the page cursor back.
    FMouseHeld = true;
    SetPageCursor(Qt::PointingHandCursor);
    setCursor(static_cast<Qt::CursorShape>(FPageCursor));
    // The preview, and the Alt and Shift pan of the editing styles, leave the cursor where it is.
    if (Style == TQVWindowStyle::wsView || Style == TQVWindowStyle::wsSimple) {
        UpdateMouseLocation(QPoint(x, y), FNoteTool);
        MoveCursorToMouse(QPoint(x, y), false);
    }
    FLeftDown = true;
}

uint8_t TQVWindow::DragViewStyle(bool ctrl) const {
    // Ctrl turns the choice round. In the composition view a plain drag gives vsAll and Ctrl gives
    // vsComposition; in another view a plain drag gives that view and Ctrl gives vsAll. The score
    // is read unchecked, so the caller must have one.
    const TQVViewStyle style = Score()->ViewStyle();
    if (style == TQVViewStyle::vsComposition)
        return static_cast<uint8_t>(ctrl ? TQVViewStyle::vsComposition : TQVViewStyle::vsAll);
    return static_cast<uint8_t>(ctrl ? TQVViewStyle::vsAll : style);
}

void TQVWindow::PagePress(Qt::KeyboardModifiers modifiers, bool doubleClick, int x, int y) {
    TQVScore* score = Score();
    const QPoint point(x, y);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool isProtected = score->Protected();
    // Taken before MoveCursorToMouse below, so the anchor is the cursor's place before this press,
    // not the pressed one.
    FClickAnchorMeasure = FCursorMeasure;
    FClickAnchorTick = FCursorTick;
    FDragOrigin = FDragPoint = point;
    UpdateMouseLocation(point, FNoteTool);
    if (!ToolKeepsCursor(FToolKind)) MoveCursorToMouse(point, false);
    // While a text is edited, this makes the following moves call MoveCursorToMouse with its
    // second argument true.
    if (TextEditItem()) FMouseHeld = true;
    if (alt) {
        TQVCalcItem* linked = LinkedItemAt(point);
        // A followed link ends the press: no selection changes, no drag is prepared, and neither
        // click handler is called.
        if (linked) {
            GotoLink(linked);
            return;
        }
    }
    // A protected score offers no handle, and the selecting branch below is closed to it too, so a
    // press there can move the cursor and call the handlers but starts no drag.
    FDragHandle = isProtected ? 0 : HandleAtPoint(QPoint(x, y));
    if (!doubleClick && FDragHandle > 0) {
        FDragViewStyle = DragViewStyle(ctrl);
        FDragOrigin = FDragPoint = point;
        DrawToolFeedback(false);
    } else if (!isProtected) {
        // A drag or rubber band is prepared by a plain single click with no tool active; a double
        // click or a tool may select but goes no further.
        const bool single = !doubleClick && FToolKind == 0 && FToolTarget == 0;
        const bool hit =
            ClickSelect(point, true, !ctrl && !alt, alt && !ctrl, shift || FLeftDown, ctrl && alt);
        if (hit) {
            // An item that was hit is prepared for moving. When whole measures are selected, the
            // press starts a copying drag with Alt, or otherwise a new rubber band.
            if (TextEditItem() || !FMeasuresSelected) {
                MoveCursorToMouse(point, false);
                if (single) {
                    FSelectDrag = true;
                    FDragOrigin = FDragPoint = point;
                    FDragAxis = 0;
                    FDragMoving = true;
                    // The drag is armed but not begun: SelectionDragMove waits for more than 2
                    // pixels, and LeftRelease moves nothing while this is still set.
                    FDragWaiting = true;
                    SetToolItem(0);
                    DrawDragFeedback(true);
                    FDragAltCtrl = alt && ctrl && CountSelectedEntries() == 1;
                    FDragViewStyle = DragViewStyle(ctrl);
                }
            } else {
                FSelectDrag = false;
                if (single) {
                    if (alt) {
                        // NoteDrop reads the verdict from the cursor shape, so the drag starts as
                        // forbidden, and a release without a move copies nothing.
                        FNoteDrag = true;
                        SetScreenCursor(Qt::ForbiddenCursor);
                    } else {
                        FRubberBand = true;
                        FRubberFirst = true;
                    }
                }
            }
        } else if (!TextEditItem()) {
            FSelectDrag = false;
            if (single) {
                FRubberBand = true;
                FRubberFirst = true;
            }
        }
    }
    // The document form enters notes, rests and marks at the cursor the
    // press has just set.
    if (FLastSelected && OnItemClick)
        OnItemClick(FLastSelected);
    else if (TextEditItem() && OnItemClick)
        OnItemClick(FTextEditCalcItem);
    else if (OnScoreClick)
        OnScoreClick();
    // The handlers may have changed the score.
    UpdateMouseLocation(point, FNoteTool);
    // Set last because ClickSelect above reads the value from before this press.
    FLeftDown = true;
}

// --- move ----------------------------------------------------------------------------------

void TQVWindow::SetScreenCursor(int shape) {
    // Qt stacks override cursors, so at most one is kept: the first shape is pushed, later ones
    // replace it, and a negative one pops it. From none to forbidden to drag-move is one push and
    // one change, and a single restore clears it.
    if (shape == FScreenCursor) return;
    if (shape < 0) {
        if (FScreenCursor >= 0) QGuiApplication::restoreOverrideCursor();
    } else if (FScreenCursor >= 0) {
        QGuiApplication::changeOverrideCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
    }
    FScreenCursor = shape;
}

void TQVWindow::SetDragAutoScroll(int x, int y) {
    const int w = Rule().Width();
    const int bottom = height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height());
    const int right = width() - (FVertScrollBar->isHidden() ? 0 : FVertScrollBar->width());
    // Scrolls both axes, as a selection or rubber band can grow either way, and by 8 where the
    // ruler markers use 2.
    FAutoScrollY = y < w ? -8 : y > bottom ? 8 : 0;
    FAutoScrollX = x < w ? -8 : x > right ? 8 : 0;
}

bool TQVWindow::PanMove(Qt::KeyboardModifiers modifiers, int x, int y) {
    if (!FMouseHeld || !(PanStyle(Style) || modifiers.testFlag(Qt::ShiftModifier))) return false;
    const QPoint old = FDragPoint;
    // Two axes repaint once: the first scroll holds its repaint back.
    if (x != old.x()) {
        const bool following = FFollowing;
        // The flag holds the repaint back just when a vertical scroll will follow; for a purely
        // sideways move it is false and the first scroll repaints itself.
        FFollowing = y != old.y();
        // The view moves against the pointer so that the paper follows the hand: dragging from 100
        // to 110 lowers the position by 10.
        int pos = (FHorzScrollBar->value() - FPagesLeft) + (old.x() - x);
        ScrollBarScroll(FHorzScrollBar, TQVScrollCode::scPosition, pos);
        FFollowing = following;
    }
    if (y != old.y()) {
        int pos = (FVertScrollBar->value() - FPagesTop) + (old.y() - y);
        ScrollBarScroll(FVertScrollBar, TQVScrollCode::scPosition, pos);
    }
    // Each move is measured from the previous one, so the point must advance even when a scroll
    // bar has reached its end.
    FDragPoint = QPoint(x, y);
    return true;
}

void TQVWindow::SelectionDragMove(Qt::KeyboardModifiers modifiers, int x, int y) {
    SetDragAutoScroll(x, y);
    const int dx = x - FDragPoint.x(), dy = y - FDragPoint.y();
    // A waiting drag starts above 2 pixels on either axis, so a click with an unsteady hand moves
    // nothing: 2 and -2 still wait, 3 and 0 begin. Once begun, one pixel is enough.
    const bool proceed = FDragWaiting ? std::abs(dx) > 2 || std::abs(dy) > 2 : dx != 0 || dy != 0;
    if (!proceed) return;
    const bool first = FDragWaiting;
    // Now that the press is a drag, the overlapping item remembered for a plain click must not be
    // picked on release.
    FNextClickItem = nullptr;
    // Shift locks the axis once for the whole drag, 1 for horizontal and 2 for vertical. Equal
    // distances, such as 3 and 3, lock to vertical; the next press that prepares an item drag
    // resets it.
    if (modifiers.testFlag(Qt::ShiftModifier) && FDragAxis == 0)
        FDragAxis = std::abs(dx) > std::abs(dy) ? 1 : 2;
    if (FLastSelected && FLastSelected->Item) {
        const uint8_t type = FLastSelected->Item->ItemType();
        if (type == 20 || type == 43 || type == 46) {
            SetToolTarget(1);
            // The note-line feedback follows the dragged item's column.
            FMouseColumnLayout = FLastSelected->Column();
        }
    }
    if (!first) DrawToolFeedback(false);
    DrawDragFeedback(false);
    FDragWaiting = false;
    // With an axis locked, the other coordinate keeps its earlier value, so the feedback runs
    // along a straight line. The feedback calls stand on both sides of this change.
    if (FDragAxis != 2) FDragPoint.setX(x);
    if (FDragAxis != 1) FDragPoint.setY(y);
    UpdateMouseLocation(QPoint(x, y), FNoteTool);
    DrawDragFeedback(true);
    DrawToolFeedback(false);
}

void TQVWindow::NoteDragMove(int x, int y) {
    TQVScore* score = Score();
    SetCursorShown(false);
    UpdateMouseLocation(QPoint(x, y), false);
    SetCursorShown(true);
    bool valid = false;
    // The indices are checked against the score because the mouse may be beside the music, where
    // there is no piece or measure to paste into.
    if (FMousePiece >= 0 && FMousePiece < score->GetPieceCount()) {
        TQVPiece* piece = score->GetPiece(FMousePiece);
        valid = piece && FMouseMeasure >= 0 && FMouseMeasure < piece->GetColumnCount();
    }
    // The notes' own place: one measure and tick selected, and the mouse on
    // the cursor's part, staff and measure.
    const bool ownPlace = FSelFirst.Measure == FSelLast.Measure && FSelFirst.Tick == FSelLast.Tick &&
                          FMousePart == FCursorPart && FMouseStaff == FCursorStaff &&
                          FMouseMeasure == FCursorMeasure;
    // The shape is more than a sign to the user: NoteDrop pastes just when it is the drag-move
    // cursor, so this line decides where a drop is allowed.
    SetScreenCursor(valid && !ownPlace ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void TQVWindow::HoverCursor(int x, int y) {
    const int handle = HandleAtPoint(QPoint(x, y));
    Qt::CursorShape shape;
    switch (handle) {
    case 0:
        // Without a handle, just a leftover resize shape is reset, so a cursor that MouseMove has
        // chosen for the page survives.
        if (IsSizeCursor(cursor().shape())) setCursor(Qt::ArrowCursor);
        return;
    case 1:
    case 5:
    case 9:
        shape = Qt::SizeFDiagCursor;
        break;
    case 2:
    case 6:
        shape = Qt::SizeVerCursor;
        break;
    case 3:
    case 7:
        shape = Qt::SizeBDiagCursor;
        break;
    case 4:
    case 8:
        shape = Qt::SizeHorCursor;
        break;
    default:
        // Handles numbered from 10 share one diagonal shape; a negative number falls back to the
        // arrow.
        shape = handle >= 10 ? Qt::SizeBDiagCursor : Qt::ArrowCursor;
        break;
    }
    if (cursor().shape() != shape) setCursor(shape);
}

void TQVWindow::MoveHints(int x, int y) {
    const int w = Rule().Width();
    const int statusTop = height() - (FHorzScrollBar->isHidden() ? 0 : FHorzScrollBar->height());
    if (Rule().Visible() && OnGetRuleButton && (y <= w || x <= w)) {
        const int kind = RuleMarkerAt(x, y, true);
        // Text equal to the current tool tip is not set again below, so moving within one marker
        // does not restart the 500 ms wait.
        const QString text = kind ? QString::fromStdString(OnGetRuleButton(kind)) : QString();
        if (text.isEmpty())
            ShowHintText(QString(), 0);
        else if (text != toolTip())
            ShowHintText(text, 500);
    } else if (OnGetPageButton && y >= statusTop) {
        QString text;
        for (int i = 1; i <= 9; ++i)
            if (FStatusEnabled[i] && Contains(FStatusRects[i], x, y))
                text = QString::fromStdString(OnGetPageButton(i));
        if (!text.isEmpty() && text != toolTip()) ShowHintText(text, 500);
    } else if (!(FNoteHints && FToolTarget == 1)) {
        // Off the strips and bars the old hint is dropped, except with note hints on and tool
        // target 1, whose hint is left standing.
        if (!toolTip().isEmpty()) setToolTip(QString());
        FHintPause = -1;
        CancelHint();
    }
    FFeedbackShown = true;
}

void TQVWindow::MouseMove(Qt::KeyboardModifiers modifiers, int x, int y) {
    TQVScore* score = Score();
    if (!score) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        return;
    }
    // The handler runs before the window's own work. After it the first gesture that applies takes
    // the move: pan, ruler marker, link, text selection, tool or handle, rubber band, item drag,
    // note drag, and finally plain hovering.
    if (OnMouseMove) OnMouseMove(modifiers, x, y);
    if (PanMove(modifiers, x, y)) return;
    if (FRuleDrag > 0) {
        RulerDragMove(x, y);
        return;
    }
    const QPoint point(x, y);
    const QCursor pageCursor =
        Contains(GetViewRect(), x, y) ? PageCursorOf(FPageCursor) : QCursor(Qt::ArrowCursor);
    // Two bitmap cursors have the same shape value, so comparing shapes cannot tell them apart,
    // and a bitmap cursor is set on each move.
    if (cursor().shape() != pageCursor.shape() || pageCursor.shape() == Qt::BitmapCursor) setCursor(pageCursor);
    if (TQVCalcItem* linked = LinkedItemAt(point)) {
        setCursor(Qt::PointingHandCursor);
        ShowLinkHint(linked);
        return;
    }
    ShowLinkHint(nullptr);
    if (TextEditItem() && FMouseHeld) {
        MoveCursorToMouse(point, true);
    } else if ((!FDragMoving && FToolTarget != 0) || FToolKind != 0 || (FDragHandle != 0 && FHandleItem)) {
        // Drawn again where it stands when it was taken off meanwhile (the
        // pointer left for a dialog and came back to the same point).
        if (point != FDragPoint || !FFeedbackShown) {
            // The mouse location goes back to the old point first, so that the feedback is removed
            // for the place it was drawn for; it is then located anew for the new point.
            UpdateMouseLocation(FDragPoint, FNoteTool);
            if (FFeedbackShown) DrawToolFeedback(false);
            FFeedbackShown = true;
            FDragPoint = point;
            UpdateMouseLocation(point, FNoteTool);
            DrawToolFeedback(true);
        }
    } else if (FRubberBand) {
        if (point != FDragPoint) {
            SetDragAutoScroll(x, y);
            // The first band has no earlier one to replace, so its point is stored before drawing.
            // Later bands are drawn while FDragPoint still holds the previous corner, which is
            // updated after the call.
            if (FRubberFirst) {
                FDragPoint = point;
                DrawRubberBand(x, y, false);
                FRubberFirst = false;
            } else {
                DrawRubberBand(x, y, true);
                FDragPoint = point;
            }
        }
    } else if (FDragMoving) {
        SelectionDragMove(modifiers, x, y);
    } else if (FNoteDrag) {
        NoteDragMove(x, y);
    } else {
        HoverCursor(x, y);
    }
    MoveHints(x, y);
}

// --- release -------------------------------------------------------------------------------

void TQVWindow::NoteDrop() {
    FNoteDrag = false;
    // Must be read before the next line takes the override cursor off, as the shape is where
    // NoteDragMove left its verdict.
    const bool valid = FScreenCursor == Qt::DragMoveCursor;
    SetScreenCursor(-1);
    if (!valid) return;
    TQVMemoryStream stream;
    TFlagScope dropping(FDropping);
    // The selected notes are written while the cursor still stands at their source; the cursor
    // goes to the drop place just before they are read back.
    WriteNotesClip(stream, 1);
    SetCursorPosition(FCursorPage, FMousePiece, FMousePart, FMouseMeasure, FMouseStaff, FMouseVoice,
                      FMouseTick, FCursorLine);
    // Writing left the position at the end of the stream, where the reader would find nothing.
    stream.SetPosition(0);
    // A drag-copy pastes into the staff under the mouse.
    FPasteMode = 1;
    // The paste mode must not outlive the drop, or a later ordinary paste would be handled as one,
    // so an error resets it too.
    try {
        ReadNotesClip(stream);
    } catch (...) {
        FPasteMode = 0;
        throw;
    }
    FPasteMode = 0;
}

void TQVWindow::RubberBandRelease(Qt::KeyboardModifiers modifiers, int x, int y) {
    // FRubberFirst is still true when no band was drawn, and then there is nothing to finish on
    // the screen.
    if (!FRubberFirst) DrawRubberBand(x, y, false);
    FRubberBand = false;
    FRubberFirst = false;
    // A press released at its starting point is a click, not a band, and leaves the selection as
    // ClickSelect made it.
    if (FDragPoint == FDragOrigin || TextEditItem()) return;
    const TQVPixelRect band = GetDragRect(x, y);
    SelectInRect(band, !modifiers.testFlag(Qt::AltModifier));
    const QPoint a = DocumentToPage(ClientToDocument(FDragOrigin));
    const QPoint b = DocumentToPage(ClientToDocument(FDragPoint));
    // The corners are stored relative to the page and put in order, so a drag up and to the left
    // gives the same frame as one down and to the right.
    FSelFrame = NormalizeRect(
        {PixelsToUnits(a.x()), PixelsToUnits(a.y()), PixelsToUnits(b.x()), PixelsToUnits(b.y())});
    InvalidateClientRect(InflateRepaintRect(GetDragRect(FDragPoint.x(), FDragPoint.y())));
    if (OnSelectedChanged) OnSelectedChanged();
}

void TQVWindow::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y) {
    TQVScore* score = Score();
    if (!score) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        return;
    }
    // The press was ended when a dialog took its release.
    if (button == Qt::LeftButton && FReleaseTaken) {
        FReleaseTaken = false;
        return;
    }
    // The handler runs before the release is committed, so it still sees the drag or tool as
    // active.
    if (OnMouseUp) OnMouseUp(button, modifiers, x, y);
    FAutoScrollX = FAutoScrollY = 0;
    if (button == Qt::LeftButton) LeftRelease(modifiers, x, y);
    FDragMoving = false;
    FDragAltCtrl = false;
}

void TQVWindow::LeftRelease(Qt::KeyboardModifiers modifiers, int x, int y) {
    // Repeated here because MouseDown calls this method directly after a dialog, without passing
    // through MouseUp.
    FAutoScrollX = FAutoScrollY = 0;
    FLeftDown = false;
    if (FMouseHeld && (PanStyle(Style) || modifiers.testFlag(Qt::ShiftModifier))) {
        SetPageCursor(0);
        setCursor(PageCursorOf(FPageCursor));
    }
    if (FStatusPressed > 0) {
        // The pressed mark is cleared before the redraw and the action, so the button is drawn
        // released and the action starts with no button held.
        const int pressed = FStatusPressed;
        FStatusPressed = 0;
        InvalidateClientRect(FStatusRects[pressed]);
        StatusAction(pressed);
    } else if (FRuleDrag > 0) {
        RulerRelease(FRuleDrag, x, y);
    } else if (FNoteDrag) {
        NoteDrop();
    } else if (FToolKind != 0) {
        DrawToolFeedback(false);
        // A tool kind outside these three groups has no release action here, but is switched off
        // below like the rest.
        if (FToolKind == 30)
            ReleaseConnectionTool();
        else if (LineMarkTool(FToolKind))
            ReleaseLineMarkTool();
        else if (FToolKind >= 202 && FToolKind <= 209)
            ReleaseDrawingTool();
        // Every drag tool acts once.
        FToolKind = 0;
        FRubberBand = false;
        FSelectDrag = false;
    } else if (FDragHandle != 0) {
        DrawToolFeedback(false);
        setCursor(Qt::ArrowCursor);
        // FDragPoint is the last point MouseMove stored, so a handle pressed and released without
        // a move gives a null distance and changes nothing.
        const QPoint delta = FDragPoint - FDragOrigin;
        // The release reads the handle; the drag ends after it.
        if (!delta.isNull()) DragHandleBy(delta.x(), delta.y());
        FDragHandle = 0;
    } else if (FDragMoving) {
        FDragMoving = false;
        // Still waiting means the pointer never passed the 2-pixel threshold, so the press was a
        // click and no item moves.
        if (!FDragWaiting) {
            DrawToolFeedback(false);
            SetToolTarget(0);
            DrawDragFeedback(false);
            const QPoint delta = FDragEndPoint - FDragOrigin;
            if (!delta.isNull()) MoveSelectionBy(delta.x(), delta.y());
        }
    } else if (FRubberBand) {
        RubberBandRelease(modifiers, x, y);
    }
    // A press on overlapping items left the next one to pick: picked
    // when the press did not become a drag.
    if (TQVCalcItem* next = FNextClickItem) {
        // Taken over and cleared first, so that the choice is used once and the selection calls
        // below run without it.
        FNextClickItem = nullptr;
        ClearSelection(true);
        SelectItem(next, true);
        // A beam is selected together with its first and last member, which requires a member list
        // that is not empty.
        if (next->Kind == CalcKind::Beam && !next->Members.empty()) {
            SelectItem(next->Members.front(), true);
            SelectItem(next->Members.back(), true);
        }
    }
    FMouseHeld = false;
    FPressRegion = TQVPressRegion::None;
}

// --- wheel ---------------------------------------------------------------------------------

bool TQVWindow::DoMouseWheel(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, int delta,
                             QPoint mousePos) {
    TQVScore* score = Score();
    if (!score) {
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        return false;
    }
    // A handler that returns true has used the wheel, and none of the window's own reactions
    // follow.
    if (OnMouseWheel && OnMouseWheel(modifiers, delta, mousePos)) return true;
    const bool down = delta < 0;
    // The preview turns pages whatever modifiers are held, so this test comes before them.
    if (Style == TQVWindowStyle::wsPreview) {
        SetCursorPage(down ? FCursorPage + 1 : FCursorPage - 1);
        DoActiveChanged(GetCurrentVoice());
    } else if (modifiers.testFlag(Qt::ControlModifier)) {
        // One step for each event, whatever the size of delta: from 100, a turn up gives 125 and a
        // turn down 75.
        SetZoom(FZoom + (down ? -25 : 25));
    } else if (modifiers.testFlag(Qt::AltModifier)) {
        SetCursorFret(static_cast<uint8_t>(FCursorFret + (down ? -1 : 1)));
    } else if (modifiers.testFlag(Qt::ShiftModifier)) {
        SetCursorLine(FCursorLine + (down ? -1 : 1));
    } else if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier && buttons == Qt::NoButton) {
        // A turn away from the user has a positive delta and so lowers the position, moving the
        // view up.
        int pos = (FVertScrollBar->value() - FPagesTop) - UnitsToPixels(delta) / 2;
        ScrollBarScroll(FVertScrollBar, TQVScrollCode::scPosition, pos);
    } else {
        // Left unhandled, for instance with a mouse button held and no modifier, so wheelEvent
        // ignores the event.
        return false;
    }
    return true;
}

} // namespace qv
