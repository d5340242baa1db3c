// The outlines of a slur or a line mark dragged out with a tool: from the
// press point to the mouse, one piece per system when the mouse has left the
// cursor's system. Everything is drawn with the pen the feedback has set
// (exclusive-or), so drawing the same outline again erases it.
#include "scorewindow/window.h"

#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/score.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"

#include <cmath>
#include <utility>
#include <vector>

namespace qv {

namespace {

using TOutlinePiece = std::pair<QPoint, QPoint>;

int RoundInt(double v) {
    return static_cast<int>(Round(v));
}

// The system's first column, or nil.
const TQVColumnLayout* FirstColumnOf(const TQVCalcSystem& system) {
    if (system.Columns.empty()) return nullptr;
    return system.Columns.front();
}

// The column of a piece by index, among the laid-out ones.
const TQVColumnLayout* PieceColumn(const TQVPiece* piece, int index) {
    if (!piece || index < 0 || index >= piece->PlacedColumns()) return nullptr;
    if (index >= static_cast<int>(piece->ColumnLayouts().size())) return nullptr;
    return piece->ColumnLayouts()[static_cast<size_t>(index)].get();
}

// The staff row of a page by index, or nil.
const TQVCalcStaff* PageRow(const TQVCalcPage& page, int index) {
    const int count = std::min<int>(page.StaffCount, static_cast<int>(page.Staves.size()));
    if (index < 0 || index >= count) return nullptr;
    return page.Staves[static_cast<size_t>(index)].get();
}

int SystemCountOf(const TQVCalcPage& page) {
    return std::min<int>(page.SystemCount, static_cast<int>(page.Systems.size()));
}

// The system the cursor's staff row stands in on the cursor's page; the
// cursor column's system when that row is not there.
const TQVCalcSystem* CursorSystemOf(const TQVWindow& window, const TQVScore& score) {
    if (const TQVCalcPage* page = LaidOutPage(score, window.FCursorPage))
        if (const TQVCalcStaff* row = PageRow(*page, window.GetCursorSystemRow()); row && row->System)
            return row->System;
    return window.GetCurrentSystem();
}

// The pieces of an outline that crosses systems, from the press to the
// mouse: the rest of the cursor's system, every system in between along its
// first row's top (bottom with below), and the mouse's system up to the
// mouse. The walk ends at the last laid-out page when it never meets the
// mouse's system.
std::vector<TOutlinePiece> SystemPieces(const TQVWindow& window, const TQVScore& score,
                                        const TQVCalcSystem& cursorSystem, const TQVCalcSystem& mouseSystem,
                                        bool below) {
    std::vector<TOutlinePiece> pieces;
    const int cursorPage = window.FCursorPage;
    const int xe = window.UnitsXToClient(cursorSystem.Right, cursorPage);
    if (xe < window.FDragOrigin.x()) return pieces;
    pieces.emplace_back(window.FDragOrigin, QPoint(xe, window.FDragOrigin.y()));

    auto systemStart = [&](const TQVCalcSystem& system, int page) {
        const TQVColumnLayout* first = FirstColumnOf(system);
        return window.UnitsXToClient(first ? ColumnTickX(*first, 0) : system.Left, page);
    };
    // The systems after the cursor's in page order.
    const int pages = LaidOutPageCount(score);
    bool passed = false, reached = false;
    for (int p = std::max(cursorPage, 0); p < pages && !reached; ++p) {
        const TQVCalcPage* page = LaidOutPage(score, p);
        if (!page) continue;
        for (int i = 0; i < SystemCountOf(*page) && !reached; ++i) {
            const TQVCalcSystem* system = page->Systems[static_cast<size_t>(i)].get();
            if (!system) continue;
            if (!passed) {
                passed = system == &cursorSystem;
                continue;
            }
            if (system == &mouseSystem) {
                reached = true;
                break;
            }
            const TQVCalcStaff* row = PageRow(*page, system->FirstStaffRow);
            if (!row) continue;
            const int y = window.UnitsYToClient(below ? row->Bottom : row->Top, p);
            pieces.emplace_back(QPoint(systemStart(*system, p), y),
                                QPoint(window.UnitsXToClient(system->Right, p), y));
        }
        // A cursor system not found on its page: the walk starts with the next page.
        passed = true;
    }

    const int firstColumn = mouseSystem.FirstColumn;
    if (window.FMouseMeasure < firstColumn) return pieces;
    const TQVColumnLayout* column = PieceColumn(mouseSystem.Piece, window.FMouseMeasure);
    if (!column) return pieces;
    const int y = window.FDragPoint.y();
    pieces.emplace_back(
        QPoint(systemStart(mouseSystem, window.FMousePage), y),
        QPoint(window.UnitsXToClient(ColumnTickX(*column, window.FMouseTick), window.FMousePage), y));
    return pieces;
}

} // namespace

void TQVWindow::DrawSlurFeedback(TQVCanvas& canvas) {
    TQVScore* score = Score();
    if (!FMouseStaffLayout || !score) return;
    const TQVCalcSystem* mouseSystem = FMouseStaffLayout->System;
    const TQVCalcSystem* cursorSystem = CursorSystemOf(*this, *score);
    if (!mouseSystem || !cursorSystem) return;
    const bool straight = FLigaKind == 4 || FLigaKind == 8;
    auto arch = [&](QPoint a, QPoint b) {
        CalcSlurControls(a, b);
        canvas.PolyBezier({{double(a.x()), double(a.y())},
                           {double(a.x() + FSlurControls[0]), double(a.y() + FSlurControls[1])},
                           {double(b.x() + FSlurControls[2]), double(b.y() + FSlurControls[3])},
                           {double(b.x()), double(b.y())}});
    };

    if (cursorSystem == mouseSystem) {
        if (straight) {
            // A glissando or slide keeps clear of both notes' heads.
            const double scale = cursorSystem->SystemScale > 0 ? cursorSystem->SystemScale : 100;
            const int g = RoundInt(UnitsToPixels(8) * scale / 100);
            const TQVColumnLayout* column = PieceColumn(cursorSystem->Piece, FMouseMeasure);
            if (!column) return;
            const int xm = UnitsXToClient(ColumnTickX(*column, FMouseTick), FMousePage);
            if (xm < FDragOrigin.x()) return;
            canvas.Line(FDragOrigin.x() + g, FDragOrigin.y(), xm - g, FDragPoint.y());
            return;
        }
        const QPoint end = (FLigaStyle & 0x10) ? QPoint(FDragPoint.x(), FDragOrigin.y()) : FDragPoint;
        arch(FDragOrigin, end);
        return;
    }

    const bool below = FLigaKind != 0 && !straight;
    for (const auto& [a, b] : SystemPieces(*this, *score, *cursorSystem, *mouseSystem, below)) {
        if (straight)
            canvas.Line(a.x(), a.y(), b.x(), b.y());
        else
            arch(a, b);
    }
}

void TQVWindow::DrawSpanFeedback(TQVCanvas& canvas) {
    TQVScore* score = Score();
    if (!FMouseStaffLayout || !score) return;
    const TQVCalcSystem* mouseSystem = FMouseStaffLayout->System;
    const TQVCalcSystem* cursorSystem = CursorSystemOf(*this, *score);
    if (!mouseSystem || !cursorSystem) return;
    if (cursorSystem == mouseSystem) {
        // A line mark stays at the press height.
        DrawSpanShape(canvas, FDragOrigin, QPoint(FDragPoint.x(), FDragOrigin.y()));
        return;
    }
    for (const auto& [a, b] : SystemPieces(*this, *score, *cursorSystem, *mouseSystem, false))
        DrawSpanShape(canvas, a, b);
}

void TQVWindow::CalcSlurControls(QPoint start, QPoint finish) {
    const double dx = finish.x() - start.x();
    const double dy = finish.y() - start.y();
    // The arch grows with the logarithm of the width and the steepness of the chord.
    const double k = dx == 0 ? 2 : std::fabs(dy / dx) + 1;
    const int h = dx > 1 ? RoundInt(k * std::log(dx)) : RoundInt(k);
    const int w = 3 * h;
    const double a = dx == 0 ? 0 : std::atan(dy / dx);
    if (FLigaKind == 0) {
        double e = M_PI / 4 - a;
        FSlurControls[0] = RoundInt(w * std::cos(e) - h * std::sin(e));
        FSlurControls[1] = -RoundInt(w * std::sin(e) + h * std::cos(e));
        e = -M_PI / 4 - a;
        FSlurControls[2] = RoundInt(-w * std::cos(e) - h * std::sin(e));
        FSlurControls[3] = -RoundInt(-w * std::sin(e) + h * std::cos(e));
    } else {
        double e = M_PI / 4 + a;
        FSlurControls[0] = RoundInt(w * std::cos(e) - h * std::sin(e));
        FSlurControls[1] = RoundInt(w * std::sin(e) + h * std::cos(e));
        e = a - M_PI / 4;
        FSlurControls[2] = RoundInt(-w * std::cos(e) - h * std::sin(e));
        FSlurControls[3] = RoundInt(-w * std::sin(e) + h * std::cos(e));
    }
}

void TQVWindow::DrawSpanShape(TQVCanvas& canvas, QPoint start, QPoint finish) {
    const double ax = start.x(), ay = start.y(), bx = finish.x(), by = finish.y();
    const int zoom = Zoom();
    switch (FToolKind) {
    case 110: { // hairpin: value 50 opens towards the mouse
        const int d = zoom * 4 / 100;
        if (FToolValue == 50)
            canvas.Polyline({{bx, by - d}, {ax, ay}, {bx, by + d}});
        else
            canvas.Polyline({{ax, ay - d}, {bx, by}, {ax, ay + d}});
        break;
    }
    case 118: { // bracket: value 0 hooks above
        int e = zoom * 2 / 100;
        if (FToolValue == 0) e = -e;
        canvas.Polyline({{ax, ay + e}, {ax, ay}, {bx, by}, {bx, by + e}});
        break;
    }
    case 130: { // let ring, palm mute: a line and its end tick
        const int e = zoom * 2 / 100;
        canvas.Line(ax, ay, bx, by);
        canvas.Line(bx, by - e, bx, by + e);
        break;
    }
    case 169: { // octave line: its hook up for value 0, down otherwise
        const int d = zoom / 100;
        canvas.Polyline({{ax, ay}, {bx, by}, {bx, FToolValue == 0 ? by - d : by + d}});
        break;
    }
    default: // trills, vibratos, string numbers, barres and flageolet lines show no outline
        break;
    }
}

} // namespace qv
