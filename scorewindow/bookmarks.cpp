// The window's ten bookmarks and their boxes on the vertical ruler.
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/score.h"
#include "scorewindow/drawpage.h"
#include "scorewindow/window.h"

#include <QScrollBar>

namespace qv {

namespace {

// A bookmark is a saved cursor position together with a ruler box derived from the current layout.
// SetBookmark copies the cursor into the slot, then UpdateBookmarkMarker looks up page, column,
// part and staff row again and centres the box on the staff. The Set flag carries the outcome
// between the two: it is true afterwards only if each lookup succeeded, and the new box is
// repainted only then.
int RulerWidth(const TQVWindow& w) { return w.Rule().Visible() ? w.Rule().Width() : 0; }

} // namespace

void TQVWindow::SetBookmark(int index) {
    if (index < 0 || index > 9) return;
    TQVBookmark& b = FBookmarks[index];
    // The box is kept in document pixels; the ruler scrolls it vertically.
    auto invalidate = [&] {
        if (!HasParent()) return;
        const int dy = FPagesTop - FVertScrollBar->value();
        InvalidateClientRect({b.Marker.Left, b.Marker.Top + dy, b.Marker.Right + 1, b.Marker.Bottom + dy + 1});
    };
    // The old box has to be invalidated first, because the update below overwrites the Marker that
    // the lambda reads.
    if (b.Set) invalidate();
    b.Set = true;
    b.Page = static_cast<uint16_t>(FCursorPage);
    b.Piece = static_cast<uint16_t>(FCursorPiece);
    b.Part = static_cast<uint16_t>(FCursorPart);
    b.Staff = static_cast<uint16_t>(FCursorStaff);
    b.Voice = static_cast<uint16_t>(FCursorVoice);
    b.Measure = static_cast<uint16_t>(FCursorMeasure);
    b.Tick = static_cast<uint16_t>(FCursorTick);
    UpdateBookmarkMarker(index);
    if (b.Set) invalidate();
}

void TQVWindow::UpdateBookmarkMarker(int index) {
    if (index < 0 || index > 9) return;
    TQVBookmark& b = FBookmarks[index];
    if (!b.Set) return;
    // Cleared up front, so that each early return leaves the bookmark unset.
    b.Set = false;
    TQVScore* score = Score();
    if (!score || b.Page >= LaidOutPageCount(*score) || b.Piece >= score->GetPieceCount()) return;
    const TQVPiece* piece = score->GetPiece(b.Piece);
    if (!piece || b.Measure >= piece->ColumnLayouts().size()) return;
    const TQVColumnLayout* column = piece->GetColumnLayout(b.Measure);
    if (!column || b.Part >= column->Parts.size()) return;
    const TQVCalcPage* page = LaidOutPage(*score, b.Page);
    const TQVPagePlace* place = PagePlace(b.Page);
    const int first = PartFirstRow(column->System, b.Part);
    if (!page || !place || first < 0) return;
    const int row = first + b.Staff;
    if (row >= page->StaffCount || row >= static_cast<int>(page->Staves.size()) || !page->Staves[row]) return;
    const TQVCalcStaff& staff = *page->Staves[static_cast<size_t>(row)];
    const int w = RulerWidth(*this);
    const int y = (EighthUnitsToPixels(staff.Top) + EighthUnitsToPixels(staff.Bottom)) / 2 + place->Top + w;
    // The box is 9 pixels wide and 14 high: a ruler width of 24 puts it from 14 to 23.
    b.Marker = {w - 10, y - 7, w - 1, y + 7};
    b.Set = true;
}

} // namespace qv
