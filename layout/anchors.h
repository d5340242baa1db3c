// Where a layout item's rectangle lies on its page: the one reading of the
// anchor codes (model/columnlayout.h) that the layout, the page drawing and
// the window's hit tests share. Everything here is in eighths; a drawing
// scales the results to device pixels.
//
// The high byte of the code names a horizontal reference in the item's
// column (its regions, a tick's x), in its end column or on the page; the
// low byte a vertical reference among the staff rows of its system. A code
// of 0, or a staff row whose line distance is 0, leaves the rectangle where
// it is (page coordinates).
#pragma once

#include "model/columnlayout.h"

#include <cstdint>

namespace qv {

struct TQVCalcStaff;

// The page references of the codes 0x30, 0x40 and 0x50: the x of the left
// margin, of the middle between the margins and of the right margin.
struct TQVAnchorPage {
    int32_t LeftMargin = 0;
    int32_t Centre = 0;
    int32_t RightMargin = 0;
};

// How an anchor code moves each edge of a rectangle.
struct TQVAnchorShift {
    // False when the code refers to a staff row and the item has none: the
    // item has no place.
    bool Placed = true;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    // Set for a rectangle whose bottom refers to a row's bottom staff line
    // (vertical code 3): Bottom holds that row's Bottom, and a drawing takes
    // the bottom it drew the row's lines to instead.
    const TQVCalcStaff* BottomRow = nullptr;
};

// The shift of a rectangle of the item under the item's anchor code.
TQVAnchorShift AnchorShift(const TQVCalcItem& item, const TQVCalcRect& rect, const TQVAnchorPage& page);

// The rectangle moved by the item's anchor; unmoved when the item has no
// place (see TQVAnchorShift::Placed).
TQVCalcRect AnchoredRect(const TQVCalcItem& item, const TQVCalcRect& rect, const TQVAnchorPage& page);

// The horizontal reference that an x of the item's rectangle is counted
// from (the shift of a rectangle of no width at x).
int32_t AnchorXShift(const TQVCalcItem& item, int32_t x, const TQVAnchorPage& page);

// The x of a tick in a column: StartX plus the tick's x, EndX from the
// column's length on.
int32_t ColumnTickX(const TQVColumnLayout& column, int tick);

// The staff row at an offset from the first row of a row's system, kept to
// the rows the system and its page hold; the row itself without a system.
const TQVCalcStaff* SystemRowAt(const TQVCalcStaff& row, int32_t offset);

} // namespace qv
