// The insertion ghost: note-position feedback, the prototype's frame, the
// crosshair, the attachment connector and the note hint.
#include "scorewindow/window.h"

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "platform/base/units.h"
#include "render/drawcontext.h"

#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace qv {

namespace {

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

// Division and remainder rounded toward minus infinity.
int FloorDiv(int a, int b) {
    // C++ division cuts toward zero, so one is taken off when there is a remainder and the signs
    // differ: -1 / 7 gives 0 and becomes -1, while -7 / 7 stays -1. The divisor must not be 0.
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}
// Takes the sign of b, so with 7 the result lies in 0..6 and can index a seven-entry table: -1
// gives 6.
int FloorMod(int a, int b) {
    return a - FloorDiv(a, b) * b;
}

// The x of a tick in a column (eighths): the tick table up to its end, the
// column's right edge past it.
int32_t TickXAt(const TQVColumnLayout& column, int tick) {
    if (tick < 0) tick = 0;
    // The table can be shorter than the column's length or longer, so both ends are tested before
    // it is read. A tick equal to Length already gives the right edge.
    if (static_cast<size_t>(tick) >= column.TickX.size() || tick >= column.Length) return column.EndX;
    return column.StartX + column.TickX[static_cast<size_t>(tick)];
}

// Null for an index outside the page's rows, and also for an empty entry inside them, so callers
// have to test the result. The smaller of the stored count and the vector's size is the limit.
TQVCalcStaff* RowAt(const TQVCalcPage* page, int index) {
    if (!page || index < 0 || index >= std::min<int>(page->StaffCount, static_cast<int>(page->Staves.size())))
        return nullptr;
    return page->Staves[static_cast<size_t>(index)].get();
}

// Brings the canvas state back on every way out.
struct TCanvasState {
    TQVCanvas& Canvas;
    // Canvas is declared before Saved and so is bound first. A copy would restore the same saved
    // state a second time, which is why copying is deleted.
    int Saved;
    explicit TCanvasState(TQVCanvas& canvas) : Canvas(canvas), Saved(canvas.Save()) {}
    ~TCanvasState() { Canvas.Restore(Saved); }
    TCanvasState(const TCanvasState&) = delete;
    TCanvasState& operator=(const TCanvasState&) = delete;
};

} // namespace

// --- note letters and the pitch preview ----------------------------------------------

char TQVWindow::GhostLineLetter(const std::string& noteNames, int line) {
    static const std::string letters = "CDEFGAB";
    // With fewer than seven names the whole set falls back to the English letters, so the index
    // below cannot run past the end.
    const std::string& names = noteNames.size() >= 7 ? noteNames : letters;
    return names[static_cast<size_t>(FloorMod(line + 35, 7))];
}

int TQVWindow::GhostLineKey(int transposition, int line) {
    // Semitones of the seven natural notes above C.
    static constexpr int scale[7] = {0, 2, 4, 5, 7, 9, 11};
    const int key = transposition + scale[FloorMod(line + 35, 7)] + FloorDiv(line + 35, 7) * 12;
    return std::clamp(key, 0, 127);
}

// Reads FGhostLine as a note line, so the clef offset must already be in it. DrawToolGhost calls
// this after adding that offset.
void TQVWindow::ShowNoteHint(QPoint screenPoint, bool isTablature) {
    if (FToolTarget == 0) return;
    const TQVScore* score = Score();
    const QString text = isTablature
                             ? QString::number(FCursorFret)
                             : QString(QChar(GhostLineLetter(score ? score->NoteNames : "", FGhostLine)));
    FLastNoteHint = text;
    // The hint shows at once, replacing the one shown.
    setToolTip(text);
    QToolTip::hideText();
    QToolTip::showText(screenPoint, text, this);
}

// --- note-position feedback -----------------------------------------------------------

void TQVWindow::DrawToolGhost(TQVCanvas& canvas) {
    // From here on positions are document pixels: layout values are converted and then shifted by
    // the place of their page. Without a row, a page place or a score nothing is drawn and the
    // ghost state stays as it was.
    TQVCalcStaff* const row = FMouseStaffLayout;
    const TQVPagePlace* place = PagePlace(FMousePage);
    if (!row || !place || !Score()) return;
    const TQVPixelRect view = GetViewRect();
    const QPoint mouse = ClientToDocument(FDragPoint);
    // A staff space that rounds to no pixels counts as one.
    const int space = std::max(1, GetStaffSpacePixels(row));
    bool crosshair = true;
    const TQVStaff* staff = row->Staff;
    TQVColumnLayout* const column = FMouseColumnLayout;
    const int top = EighthUnitsToPixels(row->Top) + place->Top;
    // Strings count only for target 1. The other targets take the ordinary staff branch on a
    // tablature staff too.
    const bool tablature = staff && staff->Tablature() && FToolTarget == 1;

    int y0 = 0, ghostY = 0;
    if (tablature) {
        if (!column) return;
        const int n = std::max<int>(1, staff->LineCount());
        // The bottom line of the staff, which is string 0. With six lines it is five spaces below
        // the top.
        y0 = top + (n - 1) * space;
        // Staves of fewer than five lines are centred in a five-line frame, two spaces below its
        // top. Two lines end at 1 + 1.5 = 2.5 spaces, so they stand at 1.5 and 2.5; four end at 3
        // + 0.5 = 3.5.
        switch (n) {
        case 1:
            y0 += 2 * space;
            break;
        case 2:
            y0 += space + space / 2;
            break;
        case 3:
            y0 += space;
            break;
        case 4:
            y0 += space / 2;
            break;
        default:
            break;
        }
        // The nearest string, counted upward from the bottom line. With a space of 10, y0 at 150
        // and the mouse at 128, 2.2 rounds to string 2 and the ghost snaps to 130. Beyond the
        // outer lines the clamp below keeps the outermost string.
        const int string = RoundI(static_cast<double>(y0 - mouse.y()) / space);
        FGhostLine = static_cast<int16_t>(std::clamp(string, 0, n - 1));
        ghostY = y0 - FGhostLine * space;
    } else {
        y0 = top + 5 * space; // the first ledger line below a five-line staff
        FGhostLine = static_cast<int16_t>(RoundI(static_cast<double>(y0 - mouse.y()) * 2 / space));
        // The column gives the ghost its x, and the target cases below use it without another
        // test.
        if (!column) return;
        // Multiplied before it is halved, so an odd space loses less: position 3 at a space of 7
        // gives 21 / 2 = 10, where 3 * (7 / 2) would give 9.
        ghostY = y0 - FGhostLine * space / 2;
    }
    const int ghostX = EighthUnitsToPixels(TickXAt(*column, FMouseTick)) + place->Left;
    // DrawPrototypeGhost centres its image on this point, so it has to be set before any drawing.
    // Targets with a connector change its y later.
    FGhostPoint = {ghostX, ghostY};

    {
        // Drawing in document pixels, clipped to the view.
        TCanvasState state(canvas);
        // The view rectangle is in client pixels, so the clip is set before the origin moves to
        // document pixels.
        canvas.IntersectClipRect(
            {double(view.Left), double(view.Top), double(view.Right), double(view.Bottom)});
        // A missing scroll bar counts as not scrolled.
        canvas.SetViewportOrigin(view.Left + FPagesLeft - (FHorzScrollBar ? FHorzScrollBar->value() : 0),
                                 view.Top + FPagesTop - (FVertScrollBar ? FVertScrollBar->value() : 0));
        canvas.SetAntialias(false);
        // Drawing the same thing twice in this mode brings the old pixels back. It also means that
        // two strokes over one place cancel each other, which the code below has to avoid.
        canvas.SetPenMode(TQVPenMode::Xor);
        canvas.SetPen(clWhite, 1, TQVPenStyle::Solid);
        if (tablature) {
            DrawPrototypeGhost(canvas, true);
        } else if (FToolTarget == 1) {
            // Short ledger lines between the staff and the mark, then the mark.
            const int c = GetClefOffsetAt(FMousePart, FMouseStaff, FMouseTick, FMouseMeasure);
            int y = y0;
            // Position 0 is the first ledger line below the staff, and every second position down
            // is the next. At -3 lines are drawn for 0 and -2. The strict test leaves out the
            // mark's own position, where a ledger line would cancel the middle of the mark. The
            // clef offset turns the limit into a note line, -24.
            for (int w = 0; FGhostLine < w && -24 - c < w; w -= 2, y += space)
                canvas.Line(ghostX - 4, y, ghostX + 4, y);
            y = top - space;
            for (int w = 12; w < FGhostLine && w < 30 - c; w += 2, y -= space)
                canvas.Line(ghostX - 4, y, ghostX + 4, y);
            canvas.Line(ghostX - 6, ghostY, ghostX + 6, ghostY);
            DrawPrototypeGhost(canvas, false);
        } else if (FToolTarget == 18) {
            DrawPrototypeGhost(canvas, false);
        } else {
            canvas.SetPen(clWhite, 1, TQVPenStyle::Dot);
            canvas.SetBrush(clWhite, TQVBrushStyle::Clear);
            auto drawCrosshair = [&] {
                // At most one crosshair for each call, since a second one would erase the first.
                if (!crosshair) return;
                crosshair = false;
                DrawGhostCrosshair(canvas);
            };
            TQVCalcSystem* const system = row->System;
            const TQVCalcPage* page = system ? system->Page : nullptr;
            auto rowY = [&](const TQVCalcStaff* r, bool bottom) {
                return EighthUnitsToPixels(bottom ? r->Bottom : r->Top) + place->Top;
            };
            auto columnX = [&](int32_t x) { return EighthUnitsToPixels(x) + place->Left; };
            // The bar line under the mouse, else the tick.
            auto barOrTick = [&] {
                // An edge index names the column whose right edge is meant. If no column of this
                // system has that index, the tick's x is used.
                if (FMouseColumnEdge >= 0 && system)
                    for (const TQVColumnLayout* c : system->Columns)
                        if (c && c->Index == FMouseColumnEdge) return columnX(c->EndX);
                return ghostX;
            };
            // The part under the mouse by its index, or the row's own part when the index is out
            // of range. The result can be null, so the cases test it.
            const TQVCalcSystemPart* part =
                system && FMousePart >= 0 && FMousePart < static_cast<int>(system->Parts.size())
                    ? system->Parts[static_cast<size_t>(FMousePart)].get()
                    : row->SystemPart;
            const TQVCalcStaff* firstRow = system ? RowAt(page, system->FirstStaffRow) : nullptr;
            const TQVCalcStaff* lastRow = system ? RowAt(page, system->LastStaffRow) : nullptr;
            int spanTop = 0, spanBottom = 0, x = ghostX;
            // Turned off where there is nothing to aim at. The connector is then left out and the
            // ghost keeps the height of the mouse's staff position.
            bool target = true;
            const uint8_t kind = FToolTarget;
            switch (kind) {
            case 2:
            case 3:
            case 4: {
                TQVCalcItem* item = kind == 2   ? FindNearestNote()
                                    : kind == 3 ? FindNearestNoteOrRest()
                                                : FindNearestTarget();
                // With no item near enough to aim at, the prototype is drawn alone at the staff
                // position. The function ends here, so the note line, the hint and the pitch
                // preview are not brought up to date.
                if (!item) {
                    DrawPrototypeGhost(canvas, false);
                    return;
                }
                const TQVPixelRect r = ClientToDocumentRect(CalcItemRect(*item, item->Rect, true));
                spanTop = r.Top;
                spanBottom = r.Bottom;
                x = (r.Left + r.Right) / 2;
                break;
            }
            case 5:
            case 6:
            case 7:
            case 11:
            case 12:
                drawCrosshair();
                spanTop = rowY(row, false);
                spanBottom = rowY(row, true);
                x = kind == 7    ? barOrTick()
                    : kind == 11 ? columnX(column->StartX)
                    : kind == 12 ? columnX(column->EndX)
                                 : ghostX;
                break;
            case 8:
            case 15:
                if (part) {
                    spanTop = EighthUnitsToPixels(part->Top) + place->Top;
                    spanBottom = EighthUnitsToPixels(part->Bottom) + place->Top;
                }
                x = kind == 15 ? barOrTick() : ghostX;
                break;
            case 9:
                if (part) {
                    // Top and bottom are the same, so the connector ends halfway down the part
                    // wherever the mouse is.
                    spanTop = spanBottom = EighthUnitsToPixels((part->Top + part->Bottom) / 2) + place->Top;
                    const TQVCalcStaff* partRow = RowAt(page, part->FirstStaffRow);
                    x = columnX(partRow ? partRow->Left : system->Left);
                }
                break;
            case 10:
            case 13:
            case 16:
                if (kind == 10) drawCrosshair();
                // The span runs over the whole system, from the top of its first row to the bottom
                // of its last.
                if (firstRow && lastRow) {
                    spanTop = rowY(firstRow, false);
                    spanBottom = rowY(lastRow, true);
                }
                x = kind == 13   ? columnX((column->StartX + column->EndX) / 2)
                    : kind == 16 ? barOrTick()
                                 : ghostX;
                break;
            case 14: {
                // The gap above the system on its page; the first system of a
                // page has none to aim at.
                target = false;
                if (!page || !firstRow) break;
                const TQVCalcSystem* previous = nullptr;
                // Finds the nearest system before this one, passing over empty entries.
                for (const auto& s : page->Systems) {
                    if (s.get() == system) break;
                    if (s) previous = s.get();
                }
                const TQVCalcStaff* above = previous ? RowAt(page, previous->LastStaffRow) : nullptr;
                if (!above) break;
                target = true;
                // The middle of the gap between the last row above and the first row of this
                // system.
                spanTop = spanBottom = (rowY(above, true) + rowY(firstRow, false)) / 2;
                x = columnX(firstRow->Left + 56);
                break;
            }
            case 17: {
                // The cursor's staff row and tick.
                TQVPiece* piece = GetCurrentPiece();
                const TQVColumnLayout* cursorColumn =
                    piece ? piece->GetColumnLayout(FCursorMeasure) : nullptr;
                // The cursor may stand in a measure that has no layout. Then nothing is drawn, and
                // hint and preview are passed over as well.
                if (!cursorColumn || !cursorColumn->System || !cursorColumn->System->Page) return;
                const TQVCalcSystem* cursorSystem = cursorColumn->System;
                const TQVCalcPage* cursorPage = cursorSystem->Page;
                const int first = PartFirstRow(cursorSystem, FCursorPart);
                const TQVCalcStaff* cursorRow =
                    first >= 0 ? RowAt(cursorPage, first + FCursorStaff) : nullptr;
                // The cursor can be on another page than the mouse, so its position is shifted by
                // its own page's place and not through rowY and columnX.
                const TQVPagePlace* cursorPlace = PagePlace(cursorPage->PageIndex);
                if (!cursorRow || !cursorPlace) return;
                spanTop = spanBottom = EighthUnitsToPixels(cursorRow->Top) + cursorPlace->Top;
                x = EighthUnitsToPixels(TickXAt(*cursorColumn, FCursorTick)) + cursorPlace->Left;
                break;
            }
            case 19:
                spanTop = rowY(row, false);
                spanBottom = rowY(row, true);
                // Away from any edge the target is where the notes of the measure begin: the
                // column's start plus the space before the first note and the widths of clef and
                // key. With this column's own edge it is the right side, with another edge the
                // left.
                if (FMouseColumnEdge < 0)
                    x = columnX(column->StartX + Score()->Settings().I16(ScoreRec::BeforeFirstNote) +
                                column->ClefWidth + column->KeyWidth);
                else if (FMouseColumnEdge == column->Index)
                    x = columnX(column->EndX);
                else
                    x = columnX(column->StartX);
                break;
            default:
                break;
            }
            if (target) {
                // A mouse above or below the span aims at the nearer end, one inside it at the
                // middle. For a span of 100 to 140, a mouse at 90 gives 100, at 160 gives 140 and
                // at 110 gives 120.
                const int y = mouse.y() < spanTop      ? spanTop
                              : mouse.y() > spanBottom ? spanBottom
                                                       : (spanTop + spanBottom) / 2;
                canvas.Line(mouse.x(), mouse.y(), x, y);
                DrawConnectorArrowHead(canvas, mouse, {x, y});
                // Moves the prototype to the middle of the target, so this must come before
                // DrawPrototypeGhost. The x stays at the tick.
                FGhostPoint.setY((spanTop + spanBottom) / 2);
            }
            canvas.SetPen(clWhite, 1, TQVPenStyle::Solid);
            DrawPrototypeGhost(canvas, false);
        }
        canvas.SetPenMode(TQVPenMode::Copy);
    }

    // The clef in force turns the staff position into a note line.
    if (!tablature)
        FGhostLine = static_cast<int16_t>(
            FGhostLine + GetClefOffsetAt(FMousePart, FMouseStaff, FMouseTick, FMouseMeasure));
    // Only a new line changes the hint or sounds a note, so drawing again at the same line does
    // not repeat them. By now the value is a note line, or a string on tablature; the drawing
    // above needed the plain staff position.
    if (FGhostLine == FLastGhostLine) return;
    FLastGhostLine = FGhostLine;

    // The hint: the note letter or the fret.
    if (FNoteHints && FToolTarget == 1 && FDragPoint.x() >= view.Left && FDragPoint.x() < view.Right &&
        FDragPoint.y() >= view.Top && FDragPoint.y() < view.Bottom) {
        const TQVPixelRect at = DocumentToClientRect({ghostX, ghostY, ghostX, ghostY});
        QPoint point(at.Left, at.Top);
        // When the mouse is within 32 pixels right of and below the ghost point, the hint moves 16
        // pixels to the left. With the point at (100, 100) and the mouse at (110, 105) it is
        // placed from x 84.
        const int dx = FDragPoint.x() - point.x(), dy = FDragPoint.y() - point.y();
        if (dx >= 0 && dx <= 32 && dy >= 0 && dy <= 32) point.rx() -= 16;
        ShowNoteHint(mapToGlobal(point), tablature);
    } else {
        QToolTip::hideText();
        FLastNoteHint.clear();
    }

    // The pitch preview of a dragged note.
    const TQVCalcItem* selected = FLastSelected;
    // The item type is tested here because the cast to a note below relies on it.
    if (!FDragMoving || !OnPlayNote || !selected || !selected->Item || selected->Item->ItemType() != itNote)
        return;
    const TQVStaff* noteStaff = selected->StaffObject ? selected->StaffObject
                                : selected->Row       ? selected->Row->Staff
                                                      : nullptr;
    if (!noteStaff || noteStaff->Tablature()) return;
    const auto* note = static_cast<const TQVNote*>(selected->Item);
    const TQVMeasure* measure = note->GetMeasure();
    const TQVPart* notePart = measure ? measure->Part() : nullptr;
    // The key comes from the line under the mouse, not from the note's present pitch. Channel,
    // program and velocity are the note's own. Without a measure or part the transposition is 0.
    const int key = GhostLineKey(notePart ? notePart->GetTransposition(-1) : 0, FGhostLine);
    OnPlayNote(this, note->PlayChannel, note->PlayProgram, key, 16, note->GetVelocity(), -1, 0);
}

void TQVWindow::DrawGhostCrosshair(TQVCanvas& canvas) {
    // The canvas already has its origin in document pixels, so the view's edges are converted to
    // match. Pen and pen mode are the caller's.
    const TQVPixelRect view = ClientToDocumentRect(GetViewRect());
    const QPoint mouse = ClientToDocument(FDragPoint);
    canvas.Line(mouse.x(), view.Top, mouse.x(), view.Bottom);
    canvas.Line(view.Left, mouse.y(), view.Right, mouse.y());
}

// --- the prototype's frame ---------------------------------------------------------------

void TQVWindow::DrawPrototypeGhost(TQVCanvas& canvas, bool tablature) {
    if (!FToolItem) return;
    TQVGhostFrame ghost;
    ghost.Zoom = FZoom;
    const TQVCalcStaff* row = FMouseStaffLayout;
    const double scale = row && row->System ? row->System->SystemScale : 0;
    ghost.SystemScale = scale > 0 ? scale : 100;
    ghost.W = FZoom * 500 / 100;
    ghost.H = FZoom * 100 / 100;
    ghost.Cx = ghost.W / 2;
    ghost.Cy = ghost.H / 2;
    // An image without width or height cannot be painted on.
    if (ghost.W <= 0 || ghost.H <= 0) return;
    ghost.Space = std::max(1, GetStaffSpacePixels(row));
    ghost.Staff = GetMouseStaff();
    // 0 means no staff and makes FontSize leave out the staff's factor. A staff whose scale is 0
    // counts as 100 percent, so that its glyphs do not shrink to nothing.
    ghost.StaffSize = ghost.Staff ? (ghost.Staff->Scale() != 0 ? RoundI(ghost.Staff->Scale()) : 100) : 0;
    ghost.Color = ItemColor;
    ghost.Anchor = FGhostPoint;
    ghost.Mouse = ClientToDocument(FDragPoint);
    ghost.Tablature = tablature;
    ghost.Item = FToolItem.get();

    // One image per window, black for each drawing.
    if (FGhostImage.width() != ghost.W || FGhostImage.height() != ghost.H)
        FGhostImage = QImage(ghost.W, ghost.H, QImage::Format_RGB32);
    // Black changes nothing when the image is combined by xor, so only the ghost's shapes show. It
    // also clears what the last drawing, or a newly made image, left in the pixels.
    FGhostImage.fill(Qt::black);
    {
        TQVPaintDeviceCanvas image(&FGhostImage, PixelsPerInch);
        image.SetAntialias(false);
        image.SetPen(ItemColor);
        image.SetBrush(ItemColor);
        ghost.Canvas = &image;
        // The first drawer that knows the prototype returns true and ends the chain. Text takes
        // what the others refuse.
        if (!DrawNoteGhost(ghost) && !DrawMeasureMarkGhost(ghost) && !DrawSpanningGhost(ghost))
            DrawTextGhost(ghost);
        // The image canvas ends with this block, before the image is drawn. The pointer is cleared
        // so that it does not outlive it.
        ghost.Canvas = nullptr;
    }
    const TQVPenMode mode = canvas.PenMode();
    canvas.SetPenMode(TQVPenMode::Xor);
    // The image's centre lands on the anchor: at zoom 100 the image is 500 by 100, so an anchor at
    // (300, 200) puts its corner at (50, 150).
    canvas.DrawImage(ghost.Anchor.x() - ghost.W / 2, ghost.Anchor.y() - ghost.H / 2, FGhostImage);
    canvas.SetPenMode(mode);
}

// --- the attachment connector -------------------------------------------------------------

void TQVWindow::DrawAttachConnector(TQVCanvas& canvas, const TQVPixelRect& dragged,
                                    const TQVPixelRect& target) {
    const TQVPixelRect& a = dragged;
    const TQVPixelRect& b = target;
    QPoint start, end;
    // Y grows downward, so here the target lies wholly above the dragged item. The line joins the
    // two edges that face each other, at the left corners.
    if (b.Bottom < a.Top) {
        start = {a.Left, a.Top};
        end = {b.Left, b.Bottom};
    } else if (a.Bottom < b.Top) {
        start = {a.Left, a.Bottom};
        end = {b.Left, b.Top};
    } else {
        // The two overlap in height. The line goes to the target's top left corner and starts from
        // the side of the dragged item nearer to it, or from the bottom left corner when the
        // target begins within the item's width.
        end = {b.Left, b.Top};
        if (b.Left < a.Left)
            start = {a.Left, a.Top};
        else if (b.Left > a.Right)
            start = {a.Right, a.Top};
        else
            start = {a.Left, a.Bottom};
    }
    // The line in the caller's pen, the head solid; the pen is the caller's
    // again afterwards, so that a second call erases both.
    const TQVPen pen = canvas.Pen();
    canvas.Line(start.x(), start.y(), end.x(), end.y());
    DrawConnectorArrowHead(canvas, start, end);
    canvas.SetPen(pen);
}

void TQVWindow::DrawConnectorArrowHead(TQVCanvas& canvas, QPoint start, QPoint end) {
    DrawTargetArrowHead(canvas, start, end);
}

// --- glyphs and texts of the ghost -------------------------------------------------

TQVGhostGlyph TQVWindow::GhostGlyph(const TQVGhostFrame& ghost, int fontIndex, uint8_t code, double f) const {
    TQVGhostGlyph glyph;
    glyph.Code = code;
    glyph.Font.Size = ghost.FontSize(f);
    glyph.Font.Color = ghost.Color;
    // Without a score there is no font to choose. The glyph keeps its code and size but has no
    // face set here.
    if (!Score()) return glyph;
    // The page drawing's own font choice: a user symbol font that maps the
    // code (its face, size percent and replacement code), else the score's
    // music font of that index.
    TPageDrawContext ctx;
    ctx.Score = Score();
    ctx.Font = glyph.Font;
    ctx.GlyphChar = code;
    SelectDrawMusicFont(ctx, fontIndex, 100);
    glyph.Font.Name = ctx.Font.Name;
    glyph.Font.Size = ctx.Font.Size;
    // The chosen font may hold the glyph under another code, so the code has to be written
    // together with this font.
    glyph.Code = ctx.GlyphChar;
    // The user symbol fonts carry no glyph offsets, flag spacing or flag
    // counts: those stay 0, as on the page.
    glyph.OffsetY = ctx.GlyphOffsetY * ghost.Zoom / 100 / 8;
    // Eighths brought to the zoom: 16 at zoom 150 is 24, which makes 3 pixels.
    glyph.FlagSpacing = ctx.FlagSpacingAdd * ghost.Zoom / 100 / 8;
    glyph.FlagCount = ctx.FlagsInGlyph;
    return glyph;
}

void TQVWindow::WriteGhostGlyph(TQVGhostFrame& ghost, const TQVGhostGlyph& glyph, int x, int y) {
    if (!ghost.Canvas) return;
    TPageDrawContext ctx;
    ctx.Score = Score();
    ctx.Canvas = ctx.Graphics = ghost.Canvas;
    // The glyph's own offset is added here, so callers pass y without it.
    DrawGlyphGP(ctx, glyph.Code, glyph.Font, x, y + glyph.OffsetY, ghost.Color);
}

void TQVWindow::WriteGhostText(TQVGhostFrame& ghost, const TQVFont& font, const std::string& text, int x,
                               int y) {
    if (!ghost.Canvas || text.empty()) return;
    TQVCanvas& canvas = *ghost.Canvas;
    // Works on a copy, so the caller's font keeps its colour. The canvas keeps this font
    // afterwards; only the brush is put back.
    TQVFont f = font;
    f.Color = ghost.Color;
    // The text's cell is not filled: the brush of the ghost stays for its shapes.
    const TQVBrush brush = canvas.Brush();
    canvas.SetBrush(ghost.Color, TQVBrushStyle::Clear);
    canvas.SetFont(f);
    canvas.TextOut(x, y, text);
    canvas.SetBrush(brush);
}

} // namespace qv
