// The records pagination describes its result in: a page record per laid-out
// page, a system record per system on a page, a staff-row record per staff row
// of a system and a part record per part of a system. The layout engine of the
// score keeps them between layouts (TQVLayoutEngine::FCalcPages); only the
// layout writes them, the renderer and the window read them.
//
// Records are allocated zeroed in lists that never shrink. A pass takes
// records by index, appending the missing ones, and overwrites the fields it
// needs; the count kept beside each list says how many are valid in the
// current layout, and records beyond it keep stale contents.
//
// Lengths are eighths of a layout unit unless a field says otherwise.
#pragma once

#include "model/columnlayout.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qv {

class TQVPart;
class TQVPiece;
class TQVStaff;
struct TQVCalcPage;
struct TQVCalcSystem;
struct TQVCalcSystemPart;

// Takes the record at an index of a growing list, appending zeroed records
// until it exists.
template <class T>
T& RecordAt(std::vector<std::unique_ptr<T>>& list, size_t index) {
    while (list.size() <= index) list.push_back(std::make_unique<T>());
    return *list[index];
}

// One staff row of a system.
struct TQVCalcStaff {
    uint16_t Number = 0;           // staff-row number within the piece
    uint16_t IndexOnPage = 0;      // index in the page's Staves
    TQVCalcPage* Page = nullptr;
    TQVCalcSystem* System = nullptr;
    TQVStaff* Staff = nullptr;
    TQVCalcSystemPart* SystemPart = nullptr;
    TQVCalcStaff* Link = nullptr;  // a row not shown: the shown row it stands with
    int32_t Left = 0;
    int32_t Top = 0;               // the top staff line
    int32_t Right = 0;
    int32_t Bottom = 0;            // the bottom staff line
    int32_t GapAbove = 0;          // half-way to the neighbouring rows
    int32_t GapBelow = 0;
    int32_t Inner[4] = {0, 0, 0, 0}; // y limits inside the staff for items placed on it
    int32_t ItemTop = 0;           // highest and lowest y of the row's notes, rests and stems
    int32_t ItemBottom = 0;
    double Y = 0;                  // tenths of a millimetre, while the system is built
    int32_t PixelBottom = 0;       // device pixels, stored by the renderer
    uint16_t PixelLineDistance = 0;
    uint16_t LineDistance = 0;
    uint8_t Flags = 0;             // bit 0: the row is shown
};

// One part of a system.
struct TQVCalcSystemPart {
    TQVCalcSystem* System = nullptr;
    TQVPart* Part = nullptr;
    int32_t Top = 0;               // the part's first row's top
    int32_t Bottom = 0;            // its last row's bottom
    uint16_t FirstStaffRow = 0;    // indexes in the page's Staves
    uint16_t LastStaffRow = 0;
    uint8_t Flags = 0;             // bit 0: none of the part's rows is shown
};

// One system (line) of a page.
struct TQVCalcSystem {
    uint16_t Number = 0;           // system number within the piece
    TQVCalcPage* Page = nullptr;
    TQVPiece* Piece = nullptr;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Y = 0;                 // the separate-piece layout's and vertical justification's extents
    int32_t Height = 0;
    uint16_t FirstStaffRow = 0;    // indexes in the page's Staves
    uint16_t LastStaffRow = 0;
    uint16_t FirstColumn = 0;
    uint16_t ColumnCount = 0;
    std::vector<TQVColumnLayout*> Columns;                 // each points back to the system
    std::vector<std::unique_ptr<TQVCalcSystemPart>> Parts; // by part index
    uint8_t Flags = 0;             // bit 0: at least one staff row is shown
    double SystemScale = 0;        // the piece's scale in percent when the system was made
};

// One laid-out page.
struct TQVCalcPage : TQVCalcOwner {
    uint16_t PageIndex = 0;
    uint16_t FirstPiece = 0;       // the piece a relayout of this page starts with
    uint16_t Piece = 0;            // the piece being placed (finds the first page of a piece)
    uint16_t FirstColumn = 0;
    int32_t LastColumn = 0;        // -1 after a piece ended on the page
    uint16_t ColumnCount = 0;
    uint16_t StaffCount = 0;
    std::vector<std::unique_ptr<TQVCalcStaff>> Staves;
    uint16_t FirstStaffNumber = 0;
    int32_t StaffNumber = 0;
    uint16_t SystemCount = 0;
    std::vector<std::unique_ptr<TQVCalcSystem>> Systems;
    uint16_t FirstSystemNumber = 0;
    uint16_t SystemNumber = 0;
    uint16_t ItemCount = 0;
    std::vector<std::unique_ptr<TQVCalcItem>> Items; // page-level layout items
    bool NoMusic = false;
    uint16_t PendingEmptyPages = 0;
    uint16_t LaidColumnCounter = 0;
    uint16_t PlacedColumnCounter = 0;
    uint16_t ObjectIndex = 0;
    std::vector<TQVCalcItem*> RepeatedItems; // objects shown on every page
};

// The page record of a page-level layout item; nil for a column's item.
inline TQVCalcPage* PageOf(const TQVCalcItem& item) {
    return item.IsPageItem() ? static_cast<TQVCalcPage*>(item.Owner) : nullptr;
}

} // namespace qv
