// Releasing the connection, line-mark and drawing tools: the press point, the
// mouse location and the tool settings become the arguments of one insert
// operation of the score.
#include "scorewindow/window.h"

#include "editing/editing.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "platform/base/units.h"
#include "scorewindow/drawpage.h"

#include <algorithm>
#include <functional>

namespace qv {

namespace {

// Spans above this many ticks are not taken as spans.
constexpr int MaxToolSpan = 10000;

// Connection kinds and flags of the window's connection tool.
constexpr uint8_t LigaBelow = 0x01;
constexpr uint8_t LigaNoEndOffset = 0x10;
constexpr uint8_t LigaStemSide = 0x20;

int RoundI(double v) {
    return static_cast<int>(Round(v));
}

TQVColumnLayout* PlacedColumn(const TQVPiece& piece, int column) {
    if (column < 0 || column >= piece.PlacedColumns() ||
        column >= static_cast<int>(piece.ColumnLayouts().size()))
        return nullptr;
    return piece.ColumnLayouts()[static_cast<size_t>(column)].get();
}

// The ticks from the cursor to the mouse location along the laid-out
// columns; 0 when the mouse lies before the cursor.
int CursorToMouseTicks(const TQVWindow& w, const TQVPiece& piece) {
    if (w.FMouseMeasure < w.FCursorMeasure) return 0;
    if (w.FMouseMeasure == w.FCursorMeasure) return std::max(0, w.FMouseTick - w.FCursorTick);
    int ticks = 0;
    for (int m = w.FCursorMeasure; m <= w.FMouseMeasure; ++m) {
        const TQVColumnLayout* column = PlacedColumn(piece, m);
        const int length = column ? column->Length : 0;
        if (m == w.FCursorMeasure)
            ticks += length - w.FCursorTick;
        else if (m == w.FMouseMeasure)
            ticks += w.FMouseTick;
        else
            ticks += length;
    }
    return std::max(0, ticks);
}

// The piece's own scale when it has one, else the score's, else 100.
double ToolScale(const TQVScore& score, const TQVPiece& piece) {
    if (Round(piece.Scale()) != 0) return piece.Scale();
    if (Round(score.GetScale()) != 0) return score.GetScale();
    return 100.0;
}

// One staff space of the view page at a scale, in layout units.
int StaffSpaceUnits(const TQVScore& score, double scale) {
    const TQVPage* page = score.GetViewPage(0);
    const double lineSpace = page ? page->TenthsMM(PageDim::LineSpace) : 0.0;
    return RoundI(lineSpace * PixelsPerInch / 254.0 / 100.0 * scale + 0.0001);
}

// The staff position of a note's head as the connection counts it: half
// spaces from the staff's reference, lowered for a curve below.
int NoteConnectionLine(const TQVNote& note, bool transposed, bool below) {
    const uint8_t pitch = note.GetPitchByte(transposed);
    return (pitch & 15) + 7 * (pitch >> 4) - (below ? 46 : 44);
}

// The note of a voice (staff and voice byte) that starts at a tick of a
// measure; nil when none.
TQVNote* NoteStartingAt(const TQVMeasure* measure, uint8_t voiceCode, int tick) {
    if (!measure) return nullptr;
    for (TQVItem* item : measure->Items()) {
        auto* note = dynamic_cast<TQVNote*>(item);
        if (note && note->ItemType() == itNote && note->VoiceCode() == voiceCode && note->Position() == tick)
            return note;
    }
    return nullptr;
}

// Brackets an insert operation in one update batch of the score, closed
// also when the operation throws.
void InUpdateBatch(TQVScore& score, const std::function<void()>& insert) {
    score.BeginUpdate();
    try {
        insert();
    } catch (...) {
        score.EndUpdate();
        throw;
    }
    score.EndUpdate();
}

} // namespace

void TQVWindow::ReleaseConnectionTool() {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    TQVPart* cursorPart = GetCurrentPart();
    if (!score || !piece || !cursorPart || FMouseStaff < 0 || FMouseStaff >= cursorPart->GetStaffCount() ||
        !FLastSelected)
        return;
    auto* start = dynamic_cast<TQVNote*>(FLastSelected->Item);
    TQVMeasure* measure = start ? start->GetMeasure() : nullptr;
    TQVPart* part = measure ? measure->Part() : nullptr;
    if (!part) return;
    const int partIndex = piece->IndexOfPart(part);
    const int staffIndex = start->VoiceCode() >> 4;
    const TQVStaff* staff = part->GetStaff(staffIndex);
    const bool below = (FLigaKind & LigaBelow) != 0;
    const TQVViewStyle viewStyle = score->GetEffectiveViewStyle();

    // The ticks the mouse was dragged over.
    const int dragSpan = CursorToMouseTicks(*this, *piece);
    int span = dragSpan;

    // The mouse's height against the start note's row on the mouse page.
    int line = 255;
    int extra = (FLigaStyle & LigaNoEndOffset) ? 16 : 0;
    const TQVCalcStaff* row = FLastSelected->Row;
    if (const TQVCalcPage* page = LaidOutPage(*score, FMousePage); row && page && row->Page != page) {
        const size_t index = row->IndexOnPage;
        row = index < page->Staves.size() ? page->Staves[index].get() : nullptr;
    }
    const TQVPagePlace* mousePlace = PagePlace(FMousePage);
    if (row && mousePlace) {
        const int py = ClientToDocument(FDragPoint).y() - mousePlace->Top;
        FMouseOffsetY = static_cast<int16_t>(8 * py - UnitsToPixels(row->Top));
    }

    int endX = 0;
    if (span != 0) {
        // Released elsewhere: the end lies at the mouse, measured from the
        // line of the clef in force there.
        endX = FMouseOffsetX;
        const TQVColumnLayout* column = PlacedColumn(*piece, FMouseMeasure);
        if (column && partIndex >= 0 && partIndex < static_cast<int>(column->Parts.size())) {
            const TQVPartLayout& partLayout = column->Parts[static_cast<size_t>(partIndex)];
            if (staffIndex < static_cast<int>(partLayout.Staves.size())) {
                const std::vector<TQVCalcItem*>& clefs =
                    partLayout.Staves[static_cast<size_t>(staffIndex)].ClefItems;
                const TQVMark* clef = nullptr;
                for (size_t i = 0; i < clefs.size(); ++i) {
                    const int tick = i == 0 ? 0 : clefs[i]->Tick;
                    if (tick > FMouseTick) continue;
                    if (const auto* mark = dynamic_cast<const TQVMark*>(clefs[i]->Item)) clef = mark;
                }
                if (clef) line = GetClefLineOffset(*clef);
            }
        }
    } else {
        // Released on the start note: the connection ends on the next
        // note of the voice.
        const auto* group = dynamic_cast<const TQVVorschlag*>(start->Owner());
        span = group ? 0 : start->Length();
        FMouseOffsetY = 0;
        FMouseSystemOffsetY = 0;
        const int startTick = group ? group->Position() : start->Position();
        int tick = startTick + start->Length();
        int index = measure->Index();
        const TQVColumnLayout* column = PlacedColumn(*piece, index);
        const int length = column ? column->Length : MeasureItem::MeasureLengthOf(*measure);
        if (tick >= length) {
            ++index;
            tick = 0;
        }
        TQVNote* end = index < piece->GetColumnCount()
                           ? NoteStartingAt(part->GetMeasure(index), start->VoiceCode(), tick)
                           : nullptr;
        const bool transposed = score->TransposedDisplay();
        if (end) {
            line = NoteConnectionLine(*end, transposed, below);
            if (FLigaStyle & LigaStemSide) {
                const bool up = end->IsStemUp(viewStyle);
                line += up ? 1 : -1;
                extra = end->GetStemLength(viewStyle) * 8 * (up ? 1 : -1);
            } else {
                extra += below ? -16 : 16;
            }
        } else {
            line = NoteConnectionLine(*start, transposed, below);
            if (FLigaStyle & LigaStemSide) extra = start->GetStemLength(viewStyle) * 8 * (below ? -1 : 1);
        }
    }

    // The end's height from the line in pixels of the page's staff space.
    if (line == 255) line = 0;
    const double scale = ToolScale(*score, *piece);
    const int v = line * StaffSpaceUnits(*score, scale) * 8 / 2 + extra;
    if (span > MaxToolSpan) span = 0;

    // The connection, then its shape.
    int endY = 0;
    if (!(FLigaStyle & LigaNoEndOffset)) {
        const double size = staff && staff->Scale() != 0 ? staff->Scale() : 100.0;
        endY = RoundI(PixelsToUnits(FMouseOffsetY) * 10000.0 / scale / size) - v;
    }
    TQVPresentation presentation;
    InitPresentation(0, presentation, 0, 0);
    InUpdateBatch(*score, [&] {
        TQVLiga* liga = EditingOf(*score).InsertLiga(
            presentation, start, static_cast<uint8_t>(FLigaStyle | FLigaKind), static_cast<uint16_t>(span),
            static_cast<uint8_t>(FMouseStaff * 16), static_cast<int16_t>(endX), static_cast<int16_t>(endY));
        if (!liga) return;
        if (dragSpan != 0) {
            liga->SetControl1X(TQVViewStyle::vsAll,
                               static_cast<int16_t>(PixelsToEighthUnits(FSlurControls[0])));
            liga->SetControl1Y(TQVViewStyle::vsAll,
                               static_cast<int16_t>(PixelsToEighthUnits(FSlurControls[1])));
            liga->SetControl2X(TQVViewStyle::vsAll,
                               static_cast<int16_t>(PixelsToEighthUnits(FSlurControls[2])));
            liga->SetControl2Y(TQVViewStyle::vsAll,
                               static_cast<int16_t>(PixelsToEighthUnits(FSlurControls[3])));
            score->FitLiga(liga, TQVViewStyle::vsTab);
        } else {
            score->FitLiga(liga, TQVViewStyle::vsAll);
        }
    });
}

void TQVWindow::ReleaseLineMarkTool() {
    TQVScore* score = Score();
    TQVPiece* piece = GetCurrentPiece();
    if (!score || !piece) return;
    int span = CursorToMouseTicks(*this, *piece);
    if (span > MaxToolSpan) span = 0;
    const double scale = ToolScale(*score, *piece);

    // The press point from the cursor's tick, the last point below the top
    // of the mouse's staff row.
    const TQVPagePlace* cursorPlace = PagePlace(FCursorPage);
    const TQVColumnLayout* column = PlacedColumn(*piece, FCursorMeasure);
    const int x =
        PixelsToEighthUnits(ClientToDocument(FDragOrigin).x() - (cursorPlace ? cursorPlace->Left : 0)) -
        (column ? ColumnTickX(*column, FCursorTick) : 0);
    const TQVPagePlace* mousePlace = PagePlace(FMousePage);
    const int rowTop = FMouseStaffLayout ? EighthUnitsToPixels(FMouseStaffLayout->Top) : 0;
    const int y = RoundI(
        PixelsToEighthUnits(ClientToDocument(FDragPoint).y() - (mousePlace ? mousePlace->Top : 0) - rowTop) *
        100.0 / scale);

    TQVPresentation presentation;
    InitPresentation(0, presentation, static_cast<float>(x), static_cast<float>(y));
    InUpdateBatch(*score, [&] {
        TQVMark* mark =
            EditingOf(*score).InsertMark(presentation, FToolKind, static_cast<uint8_t>(FToolValue),
                                         static_cast<uint16_t>(span), 0, std::string(), 0);
        if (mark) mark->SetEndOffsetX(TQVViewStyle::vsAll, static_cast<int16_t>(FMouseOffsetX));
    });
}

QPoint TQVWindow::PlaceCursorAt(QPoint client) {
    const QPoint document = ClientToDocument(client);
    // The insertion ghost is drawn from the cursor: it comes off before the
    // cursor moves, as nothing could erase it after (the next mouse move
    // draws it again).
    if (FFeedbackShown && FToolTarget != 0 && FToolKind == 0) {
        DrawToolFeedback(false);
        FFeedbackShown = false;
    }
    if (!TextEditItem()) {
        UpdateMouseLocation(client, false);
        // Off the music (no staff found) the cursor stays.
        if (FMouseStaffLayout) MoveCursorToMouse(client, false);
    }
    const TQVPagePlace* place = PagePlace(FCursorPage);
    return {PixelsToEighthUnits(document.x() - (place ? place->Left : 0)),
            PixelsToEighthUnits(document.y() - (place ? place->Top : 0))};
}

void TQVWindow::ReleaseDrawingTool() {
    TQVScore* score = Score();
    if (!score) return;
    // A line keeps its direction: it starts where the drag started, so the
    // start's shape is drawn there.
    // In document pixels first: placing the cursor may scroll the view.
    TQVPixelRect rect = ClientToDocumentRect(
        FToolKind == itLine ? TQVPixelRect{FDragOrigin.x(), FDragOrigin.y(), FDragPoint.x(), FDragPoint.y()}
                            : GetDragRect(FDragPoint.x(), FDragPoint.y()));
    // A shape attached to the staff belongs to the staff and measure where
    // it was drawn, whatever measure the cursor stood in.
    const bool attached = score->FAttachMode == 1;
    if (attached) PlaceCursorAt(FDragOrigin);
    if (const TQVPagePlace* place = PagePlace(FCursorPage))
        rect = {rect.Left - place->Left, rect.Top - place->Top, rect.Right - place->Left,
                rect.Bottom - place->Top};
    rect = {PixelsToEighthUnits(rect.Left), PixelsToEighthUnits(rect.Top), PixelsToEighthUnits(rect.Right),
            PixelsToEighthUnits(rect.Bottom)};
    if (attached) rect = PageToCursorAnchorRect(rect);

    TQVEditing& editing = EditingOf(*score);
    const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;
    switch (FToolKind) {
    case itLine:
        editing.InsertLine(rect.Left, rect.Top, rect.Right, rect.Bottom, FDrawPenWidth, FDrawPenColor,
                           FDrawPenStyle, FDrawLineEnds);
        break;
    case itRectangle:
    case itEllipse:
        editing.InsertRectangle(FToolKind, rect.Left, rect.Top, width, height, FDrawPenWidth, FDrawPenColor,
                                FDrawPenStyle, FDrawFillColor, FDrawFillStyle);
        break;
    case itArc:
    case itPie:
    case itArcChord:
        editing.InsertArc(FToolKind, rect.Left, rect.Top, width, height, FDrawPenWidth, FDrawPenColor,
                          FDrawPenStyle, FDrawFillColor, FDrawFillStyle);
        break;
    case itPolyline:
    case itCurve:
        editing.InsertPolyline(FToolKind, rect.Left, rect.Top, width, height, FDrawPenWidth, FDrawPenColor,
                               FDrawPenStyle, FDrawFillColor, FDrawFillStyle);
        break;
    default:
        break;
    }
}

} // namespace qv
