/*
 * Draws a score as a ruler of measures with its pieces, rehearsal marks, pages and playing time,
 * marks the cursor's measure on it and turns a click into a cursor move. A paint works out
 * FPixelsPerMeasure, and the marker and the click handling reuse that scale, so both stay inactive
 * until a paint has found a laid-out score. The marker's place comes from a piece and column that
 * UpdatePosition copies from the active view. Drawing is done in along/across coordinates, which
 * TRulerPainter swaps for a vertical ruler. The surrounding panel passes the score on and picks
 * the orientation from its docking state or the stored ButtonAlign.
 */
#include "editor/tools/navigator.h"

#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "layout/layoutrecords.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/routines.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int Start = 10;     // the ruler's first pixel along
constexpr int MarkerTop = 18; // the marker's extent across
constexpr int MarkerBottom = 60;
const QColor RulerGrey(128, 128, 128);
const QColor PanelColor(0xEC, 0xEE, 0xF1);

// The laid-out systems in ruler order, skipping pieces placed apart.
template <class Visit>
void ForEachSystem(const TQVScore& score, Visit visit) {
    // Calls `visit` with the page number, the system and its usable column count. The walk ends as
    // soon as `visit` returns false, which lets ClickAt stop at the system it looks for.
    const int pages = LaidOutPageCount(score);
    for (int p = 0; p < pages; ++p) {
        const TQVCalcPage* page = LaidOutPage(score, p);
        if (!page) continue;
        // The stored count and the list may differ in size, so the smaller one limits the loop;
        // the columns below are handled the same way.
        const size_t systems = std::min<size_t>(page->SystemCount, page->Systems.size());
        for (size_t s = 0; s < systems; ++s) {
            const TQVCalcSystem* system = page->Systems[s].get();
            // A system without a piece is still visited, so visitors must check Piece before using
            // it.
            if (!system || (system->Piece && system->Piece->Separate())) continue;
            const size_t columns = std::min<size_t>(system->ColumnCount, system->Columns.size());
            if (!visit(p, *system, columns)) return;
        }
    }
}

// The ruler's measure counts: all laid-out measures (the empty ones at the
// end included) and those of the music.
int TotalMeasures(const TQVScore& score) { return std::max(0, score.FLastPageColumns); }
int MusicMeasures(const TQVScore& score) {
    // Limited to the total, so the end of the music cannot lie beyond the end of the ruler.
    return std::clamp(score.FLastPageLaidColumns, 0, TotalMeasures(score));
}

// Draws in ruler coordinates: `along` runs with the ruler, `across` over it.
class TRulerPainter {
public:
    TRulerPainter(QPainter& painter, bool vertical) : FPainter(painter), FVertical(vertical) {}
    // Rounds both coordinates and swaps them for a vertical ruler: (100.4, 24) becomes the point
    // (100, 24) lying down and (24, 100) upright.
    QPoint At(double along, double across) const {
        const int a = static_cast<int>(std::lround(along)), c = static_cast<int>(std::lround(across));
        return FVertical ? QPoint(c, a) : QPoint(a, c);
    }
    void Line(double a1, double c1, double a2, double c2) { FPainter.drawLine(At(a1, c1), At(a2, c2)); }
    QRect Box(double a1, double c1, double a2, double c2) const {
        // The platform's rectangles leave out their right and bottom edges.
        return QRect(At(a1, c1), At(a2, c2)).normalized().adjusted(0, 0, -1, -1);
    }
    void Rectangle(double a1, double c1, double a2, double c2) { FPainter.drawRect(Box(a1, c1, a2, c2)); }
    void Ellipse(double a1, double c1, double a2, double c2) { FPainter.drawEllipse(Box(a1, c1, a2, c2)); }
    // A text with its top-left corner at a point.
    void Text(double along, double across, const QString& text) {
        // Measured with the painter's current font, so the font must be set before any text is
        // drawn or centred. The text itself is not turned on a vertical ruler; just its place is
        // swapped.
        const QFontMetrics metrics(FPainter.font());
        const QPoint p = At(along, across);
        FPainter.drawText(QRect(p, QSize(metrics.horizontalAdvance(text) + 1, metrics.height())),
                          Qt::AlignLeft | Qt::AlignTop, text);
    }
    // A text centred along the ruler on a place: by its width horizontally,
    // by its height vertically (unless byWidth). With `length` the text
    // stays within the ruler's length.
    void CentredText(double along, double across, const QString& text, bool byWidth = false, int length = 0) {
        const QFontMetrics metrics(FPainter.font());
        // The extent along the ruler depends on the direction. A text 30 wide and 12 high, centred
        // on 100, starts at 85 horizontally and at 94 vertically.
        const int extent = FVertical && !byWidth ? metrics.height() : metrics.horizontalAdvance(text);
        double start = along - extent / 2.0;
        // The inner max keeps the upper bound from going below zero when the text is longer than
        // the ruler; it then starts at 0. With a length of 800 and an extent of 40, a start of 770
        // is pulled back to 760.
        if (length > 0) start = std::clamp(start, 0.0, std::max(0.0, double(length - extent)));
        Text(start, across, text);
    }
    int TextWidth(const QString& text) const { return QFontMetrics(FPainter.font()).horizontalAdvance(text); }

private:
    QPainter& FPainter;
    bool FVertical;
};

// The number of measures from one printed measure number to the next. The narrower a measure is,
// the larger the step, so the numbers do not run into each other: at 7.8 pixels a measure, every
// 20th gets one.
int LabelSpacing(double pixelsPerMeasure) {
    if (pixelsPerMeasure < 0.3) return 1000;
    if (pixelsPerMeasure < 1) return 100;
    if (pixelsPerMeasure < 2) return 50;
    if (pixelsPerMeasure < 10) return 20;
    if (pixelsPerMeasure < 20) return 10;
    return 1;
}

} // namespace

std::string FormatPlayTime(int64_t milliseconds) {
    // 3600000 milliseconds are one hour; from there on the clock format is used. Below that, a
    // negative time is shown as 0.
    if (milliseconds >= 3600000) return MillisecondsToClock(milliseconds);
    return MillisecondsToMinSec(std::max<int64_t>(0, milliseconds));
}

// --- the viewer ----------------------------------------------------------------------------------

TQVNavigatorViewer::TQVNavigatorViewer(QWidget* parent) : QWidget(parent) {
    setObjectName("FViewer");
    FColor = palette().color(QPalette::Button);
    // Qt no longer clears the background for this widget, so a paint has to cover its whole area.
    // PaintTo does so by filling rect() first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TQVNavigatorViewer::SetScore(TQVScore* score) {
    // The same score again causes no full repaint. TFNavigator::UpdateView calls this on each
    // update and leaves the moving of the marker to UpdatePosition.
    if (score == FScore) return;
    FScore = score;
    update();
}

void TQVNavigatorViewer::SetOrientation(TNavigatorOrientation value) {
    if (value == FOrientation) return;
    FOrientation = value;
    update();
}

void TQVNavigatorViewer::SetColor(const QColor& color) {
    FColor = color;
    update();
}

TQVScoreView* TQVNavigatorViewer::ActiveView() const { return FScore ? FScore->GetActiveWindow() : nullptr; }

int TQVNavigatorViewer::RulerLength() const { return FOrientation == noVertical ? height() : width(); }

QRect TQVNavigatorViewer::MarkerRect(int along) const {
    // Five pixels along, centred on the marker, and slightly more than its extent across, so the
    // two-pixel line is fully repainted. At 100 this covers 98..102 along and 17..61 across.
    const QRect r(along - 2, MarkerTop - 1, 5, MarkerBottom - MarkerTop + 3);
    return FOrientation == noVertical ? QRect(r.top(), r.left(), r.height(), r.width()) : r;
}

// Returns the marker's pixel along the ruler, or -1 when there is no view, no scale from a paint
// yet, or no such piece. DrawMarker and UpdatePosition treat a negative value as no marker.
int TQVNavigatorViewer::MarkerPosition() const {
    TQVScoreView* view = ActiveView();
    if (!view || FPixelsPerMeasure <= 0 || FMarkerPiece < 0 || FMarkerPiece >= FScore->GetPieceCount()) return -1;
    const TQVPiece* piece = FScore->GetPiece(FMarkerPiece);
    if (!piece) return -1;
    const double measure = piece->MeasureOffset + FMarkerColumn;
    // The marker stands a quarter into its measure. With an offset of 10, column 2 and 8 pixels a
    // measure, that is 12 * 8 + 2 = 98, plus Start = 108.
    return static_cast<int>(std::lround(measure * FPixelsPerMeasure + FPixelsPerMeasure / 4)) + Start;
}

void TQVNavigatorViewer::UpdatePosition() {
    TQVScoreView* view = ActiveView();
    if (!view) return;
    // The old place must be worked out before the two fields change, or it could no longer be
    // found for repainting.
    const int old = MarkerPosition();
    FMarkerPiece = view->FCursorPiece;
    FMarkerColumn = view->FCursorMeasure;
    const int now = MarkerPosition();
    // Moves within a measure end at the same pixel and need no repaint.
    if (old == now) return;
    // The old place is painted again without the marker, the new one with it.
    if (old >= 0) update(MarkerRect(old));
    if (now >= 0) update(MarkerRect(now));
}

void TQVNavigatorViewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    try {
        PaintTo(painter);
    } catch (...) {
        // A layout caught half-way draws nothing more; the next paint catches up.
    }
}

// The order matters: the fill would cover a marker drawn earlier, and DrawRuler sets the scale
// from which the last step finds the marker's place. The two DrawMarker calls form a pair that
// brings its counter back to where it was.
void TQVNavigatorViewer::PaintTo(QPainter& painter) {
    DrawMarker(painter, false);
    painter.fillRect(rect(), FColor);
    DrawRuler(painter);
    DrawMarker(painter, true);
}

void TQVNavigatorViewer::DrawRuler(QPainter& painter) {
    // Cleared first, so that an early return leaves a scale of 0, which switches off the marker
    // and clicks for a ruler that is not there.
    FPixelsPerMeasure = 0;
    if (!FScore) return;
    const int total = TotalMeasures(*FScore);
    const int length = RulerLength();
    // Below 21 pixels the ruler would run backwards.
    if (total <= 0 || length < 21 || !ActiveView() || LaidOutPageCount(*FScore) <= 0) return;
    const TQVScore& score = *FScore;
    // Ten pixels stay free at each end. A length of 800 and 100 measures give 780 / 100 = 7.8
    // pixels a measure, and the ruler runs from 10 to 790.
    const double ppm = double(length - 20) / total;
    FPixelsPerMeasure = ppm;
    const int music = MusicMeasures(score);
    const double end = total * ppm + Start;
    const double musicEnd = music * ppm + Start;
    const int spacing = LabelSpacing(ppm);
    TRulerPainter ruler(painter, FOrientation == noVertical);

    // Pieces as alternating bars, the empty measures at the end in white.
    painter.setPen(QPen(Qt::black, 1));
    QColor pieceColor = Qt::black;
    const int pieces = score.GetPieceCount();
    for (int i = 0; i < pieces; ++i) {
        const TQVPiece* piece = score.GetPiece(i);
        if (!piece) continue;
        const double from = piece->MeasureOffset * ppm + Start;
        painter.setBrush(pieceColor);
        // The last bar is drawn to the end of the music instead of the piece's own width, so it
        // meets the white bar that follows.
        if (i == pieces - 1) {
            ruler.Rectangle(from, 20, musicEnd, 24);
            break;
        }
        // A piece placed apart takes up no room on the ruler and gets no bar, just as
        // ForEachSystem passes over its systems.
        if (piece->Separate()) continue;
        ruler.Rectangle(from, 20, std::round(from + piece->PlacedColumns() * ppm), 24);
        // The next bar's colour follows from this index: grey after an even one, black after an
        // odd one. Pieces 0, 1 and 2 thus come out black, grey, black.
        pieceColor = i % 2 == 0 ? RulerGrey : QColor(Qt::black);
    }
    painter.setBrush(Qt::white);
    ruler.Rectangle(musicEnd, 20, end, 24);

    // The frame.
    ruler.Line(Start, 18, Start, 26);
    ruler.Line(end, 18, end, 26);
    ruler.Line(Start, 38, end, 38);

    // Rehearsal marks, column groups and measure numbers.
    QFont font("Arial");
    font.setPointSize(6);
    font.setBold(true);
    painter.setFont(font);
    painter.setBrush(Qt::white);
    // The distance from Start to the current column, increased by one measure's width per column.
    double position = 0;
    // Starting at the full spacing makes the very first column print its number.
    int counter = spacing;
    bool first = true;
    const TQVItem* group = nullptr;
    ForEachSystem(score, [&](int, const TQVCalcSystem& system, size_t columns) {
        for (size_t c = 0; c < columns; ++c) {
            const TQVColumnLayout* column = system.Columns[c];
            if (!column) continue;
            if (const auto* mark = dynamic_cast<const TQVMark*>(column->RehearsalMark)) {
                const double x = column->Index * ppm + Start;
                ruler.Line(x, 18, x, 26);
                const uint8_t style = mark->Data().U8(MarkRec::ViewFlags);
                // The number is printed when bit 0x80 is set and 0x40 is not; otherwise letters
                // are used, whose index counts from zero, hence the minus 1.
                const QString text = (style & 0x80) && !(style & 0x40)
                                         ? QString::number(column->RehearsalNumber)
                                         : QString::fromStdString(IndexToLetters(column->RehearsalNumber - 1));
                const int width = ruler.TextWidth(text);
                // Two bits select the frame: 8 an ellipse, 4 or 12 a rectangle, 0 none.
                const int border = style & 0x0C;
                if (border == 8) ruler.Ellipse(x + 1, 4, x + 6 + width, 18);
                else if (border == 4 || border == 12) ruler.Rectangle(x + 1, 4, x + 4 + width, 16);
                ruler.Text(x + 3, 6, text);
            }
            // A longer tick marks where the column group changes. `first` is needed because a
            // first column without a group would equal the initial null and get no tick.
            if (first || column->Type37Mark != group) ruler.Line(position + Start, 38, position + Start, 43);
            first = false;
            group = column->Type37Mark;
            // With a spacing of 20 the counter is set to 1 at a number and reaches 20 again twenty
            // columns later, so columns 1, 21 and 41 are numbered.
            if (counter == spacing) {
                ruler.CentredText(position + 12, 26, QString::number(column->MeasureNumber));
                ruler.Line(position + Start, 35, position + Start, 38);
                counter = 1;
            } else {
                // From a spacing of 100 on, a measure is narrower than one pixel and the small
                // ticks would merge into a solid line.
                if (spacing < 100) ruler.Line(position + Start, 37, position + Start, 38);
                ++counter;
            }
            position += ppm;
        }
        return true;
    });

    // The pages as a strip of alternating boxes with their numbers.
    const int pages = LaidOutPageCount(score);
    // The average room for a page, used below to decide which page numbers fit.
    const double perPage = double(length - 20) / std::max(1, pages);
    painter.setPen(QPen(RulerGrey, 1));
    double pageStart = Start;
    int sum = 0;
    for (int p = 0; p < pages; ++p) {
        const TQVCalcPage* page = LaidOutPage(score, p);
        // The columns are summed up, so each box starts where the previous one ended. At 8 pixels
        // a measure, pages of 20 and 30 columns span 10..170 and 170..410.
        if (page) sum += page->ColumnCount;
        const double pageEnd = std::min(sum * ppm + Start, end);
        painter.setBrush(p % 2 == 1 ? QColor(Qt::white) : RulerGrey);
        ruler.Rectangle(pageStart, 52, pageEnd, 58);
        // Above 10 pixels a page, every page is numbered; above 5, pages 1, 3, 5 and so on; below
        // that, pages 1, 11, 21.
        if (perPage > 10 || (perPage > 5 && p % 2 == 0) || p % 10 == 0) {
            // The pen colours the text too, so it turns black for the number and back to grey for
            // the next box's outline.
            painter.setPen(Qt::black);
            ruler.CentredText(pageStart, 42, QString::number(p + 1));
            painter.setPen(QPen(RulerGrey, 1));
        }
        pageStart = pageEnd;
    }

    // The playing time at the music's end, "00:00" at the start when it fits.
    painter.setPen(Qt::black);
    auto* window = dynamic_cast<TQVWindow*>(ActiveView());
    // A view that is not a TQVWindow has no total time to ask for, and 0 is shown.
    const int64_t ms = window ? static_cast<int64_t>(window->GetTotalTime()) : 0;
    const QString time = QString::fromStdString(FormatPlayTime(ms));
    const QString zero = QStringLiteral("00:00");
    // Both times stay inside the control (a long time at the end would be cut).
    ruler.CentredText(musicEnd, 60, time, true, length);
    // Both texts are centred on their places, so they stay apart when the music is longer than
    // half of their joint width. Two texts of 30 pixels need more than 30 pixels of music between
    // them.
    if (music * ppm - (ruler.TextWidth(time) + ruler.TextWidth(zero)) / 2.0 > 0)
        ruler.CentredText(Start, 60, zero, true, length);
}

void TQVNavigatorViewer::DrawMarker(QPainter& painter, bool show) {
    if (!FScore) return;
    // The nesting counter of the marker: the line is drawn on paint only,
    // its old place is painted again when it moves.
    if (!show) {
        // From 0 and from 9999 alike the counter goes to -1, so the next showing call reaches 0
        // and draws. After deeper hiding, say at -2, one showing call is not enough and the marker
        // stays away.
        FMarkerCount = FMarkerCount == 9999 ? -1 : FMarkerCount - 1;
        FDrawnMarkerAt = -1;
        return;
    }
    ++FMarkerCount;
    if (FMarkerCount != 0) return;
    const int at = MarkerPosition();
    if (at < 0) return;
    // The painted line lies inside MarkerRect, which is what lets UpdatePosition wipe it by
    // repainting that strip alone.
    painter.setPen(QPen(QColor(Qt::yellow), 2));
    TRulerPainter(painter, FOrientation == noVertical).Line(at, MarkerTop, at, MarkerBottom);
    FDrawnMarkerAt = at;
}

void TQVNavigatorViewer::mousePressEvent(QMouseEvent* event) {
    try {
        ClickAt(event->position().toPoint());
    } catch (...) {
        // A click the score cannot take moves nothing.
    }
}

void TQVNavigatorViewer::ClickAt(const QPoint& point) {
    TQVScoreView* view = ActiveView();
    // Nothing is laid out on the ruler yet (or it is too short to hold one).
    if (!view || FPixelsPerMeasure <= 0) return;
    // Six pixels are taken off instead of the ruler's ten, so a click up to four pixels ahead of a
    // measure already counts for it. At 8 pixels a measure, measure 12 starts at 106, and a click
    // at 102 gives 96 / 8 = 12.
    const double along = (FOrientation == noVertical ? point.y() : point.x()) - 6;
    // Truncating goes towards zero, so a click less than one measure ahead of the ruler still
    // gives 0; further out the result is negative and the click is dropped.
    const double k = std::trunc(along / FPixelsPerMeasure);
    if (k < 0) return;
    int before = 0;
    const int wanted = static_cast<int>(k);
    int page = -1, piece = -1, measure = -1;
    ForEachSystem(*FScore, [&](int p, const TQVCalcSystem& system, size_t columns) {
        // `before` counts the columns of the systems already passed. With systems of 5 and 4
        // columns, measure 6 is not below 5, then lies below 9, and is column 6 - 5 = 1 of the
        // second system.
        if (wanted < before + static_cast<int>(columns)) {
            const TQVColumnLayout* column = system.Columns[static_cast<size_t>(wanted - before)];
            if (column && system.Piece) {
                page = p;
                piece = FScore->IndexOfPiece(system.Piece);
                measure = column->Index;
            }
            return false;
        }
        before += static_cast<int>(columns);
        return true;
    });
    // Nothing was found: the click lies beyond the last system, or the column has no layout or no
    // piece.
    if (piece < 0 || measure < 0) return;
    // A click on the cursor's own measure still shows it: the view may have
    // been scrolled away from the cursor.
    if (piece == view->FCursorPiece && measure == view->FCursorMeasure) {
        view->ScrollCursorIntoView(-1, false);
        return;
    }
    // Just the page, piece and measure change; part, staff, voice, tick and line stay as they are
    // in the view.
    view->SetCursorPosition(page, piece, view->FCursorPart, measure, view->FCursorStaff, view->FCursorVoice,
                            view->FCursorTick, view->FCursorLine);
    // Reads the place back from the view instead of using the clicked measure, so the marker shows
    // where the cursor really is.
    UpdatePosition();
}

// --- the panel's content -------------------------------------------------------------------------

TFNavigator::TFNavigator(TQVSettingsStore* store, QWidget* parent) : QWidget(parent), FStore(store) {
    TECFormLanguage* language = CreateFormLanguage(this, Section);
    FViewer = new TQVNavigatorViewer(this);
    FViewer->SetColor(PanelColor);
    PRotate = new QWidget(this);
    PRotate->setObjectName("PRotate");
    CBRotate = new QPushButton(QStringLiteral("\u21BB"), PRotate);
    CBRotate->setObjectName("CBRotate");
    CBRotate->setToolTip("Rotate");
    CBAttach = new QPushButton(QStringLiteral("\u25A3"), PRotate);
    CBAttach->setObjectName("CBAttach");
    CBAttach->setToolTip("Attach");
    for (QPushButton* button : {CBRotate, CBAttach}) {
        button->setFlat(true);
        button->setFixedSize(16, 16);
        // A click on these buttons leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(CBRotate, &QPushButton::clicked, this, [this] {
        // An exception from Rotate or from the OnRotated function ends here instead of passing
        // into Qt.
        try {
            Rotate();
        } catch (...) {
        }
    });
    connect(CBAttach, &QPushButton::clicked, this, [this] {
        if (OnAttach) OnAttach();
    });
    language->Loaded();
    // ButtonAlign is 0 or 1; anything else stored reads as 0.
    if (FStore) FButtonAlign = FStore->ReadRegInteger(Section, "ButtonAlign", 0) == 1 ? 1 : 0;
    ArrangeButtons();
}

// Chooses the viewer's direction and, when undocked, the preferred size. It reads the docking
// state afresh on each call, so it has to run again after that state changes.
void TFNavigator::ArrangeButtons() {
    // Without an IsDocked function the panel counts as undocked.
    const bool docked = IsDocked && IsDocked();
    if (docked) {
        // A docked panel follows the direction of the tools and ignores ButtonAlign; the preferred
        // size keeps its last undocked values.
        FViewer->SetOrientation(IsToolsVertical && IsToolsVertical() ? noVertical : noHorizontal);
    } else if (FButtonAlign != 0) {
        FViewer->SetOrientation(noVertical);
        FPreferredWidth = 100;
        FPreferredHeight = 800;
    } else {
        FViewer->SetOrientation(noHorizontal);
        FPreferredWidth = 800;
        FPreferredHeight = 100;
    }
    PRotate->setVisible(!docked);
    PlaceRotatePanel();
}

// Switches between lying and upright; a docked panel ignores the call. The new arrangement is made
// before OnRotated runs, so a listener finds the new preferred size already in place.
void TFNavigator::Rotate() {
    if (IsDocked && IsDocked()) return;
    FButtonAlign = FButtonAlign == 1 ? 0 : 1;
    ArrangeButtons();
    if (OnRotated) OnRotated();
    if (FStore) FStore->WriteRegInteger(Section, "ButtonAlign", FButtonAlign);
}

void TFNavigator::UpdateView(TQVScore* score) {
    // The score must come first: UpdatePosition asks it for the active view whose cursor it
    // copies.
    FViewer->SetScore(score);
    FViewer->UpdatePosition();
}

void TFNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FViewer->setGeometry(rect());
    PlaceRotatePanel();
}

void TFNavigator::PlaceRotatePanel() {
    // Both buttons in a column (ButtonAlign 0) or a row, in the bottom-right corner.
    const bool column = FButtonAlign == 0;
    // Two buttons of 16 pixels, stacked or side by side. In a panel of 800 by 100 the column of 16
    // by 32 is placed at (784, 68).
    PRotate->resize(column ? 16 : 32, column ? 32 : 16);
    CBAttach->move(0, 0);
    CBRotate->move(column ? 0 : 16, column ? 16 : 0);
    PRotate->move(width() - PRotate->width(), height() - PRotate->height());
    // The viewer fills the whole panel, so the buttons have to lie above it to be seen and
    // clicked.
    PRotate->raise();
}

} // namespace qv
