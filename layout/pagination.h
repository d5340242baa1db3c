// Pagination: the laid-out measure columns placed into systems and the
// systems onto pages (TQVLayoutEngine::Paginate). Every step works on one
// PaginationContext, the state of one pagination: the page, system and column
// in work, the piece being placed, the vertical cursor (tenths of a
// millimetre) and the horizontal one (eighths), and the settings of the
// system being built.
//
// The steps, by file:
//   pagination.cpp      Paginate, StartPage, PieceEnded and the records of
//                       pages, systems and staff rows (NewSystem, InitSystem,
//                       NewStaffRow, PlaceColumnInSystem, CreateColumnItem,
//                       CreatePageItem)
//   pageframe.cpp       PageFrame, FinishPage, HandOverPiece, StorePieceColumnCount
//   systemrows.cpp      the piece's scale and distances, SystemSettings,
//                       MeasureSystemHeight, AddStaffRows, LayOutSystemRows
//   systemstart.cpp     PrepareColumn (the entries in force carried, the
//                       system-start clefs, keys, names and braces), MeasureNumbers
//   columnpositions.cpp FixColumnPositions, SystemStartWidths
//   columnspacing.cpp   RespaceColumn, WidenTimePosition, MakeLyricRoom
//   systembreaks.cpp    IsSystemInChangedRange, BreakSystem
//   notespacing.cpp     SpreadSystemPositions
//   justify.cpp         FinishSystem, JustifySystem
//   spanningitems.cpp   ContinueSpanningItems, ClefOffsetAt
//   pageobjects.cpp     PageTexts, PlaceRepeatedObject, PageObjectGeometry
//   verticaljustify.cpp JustifyPageVertically, PlaceSystemSeparators,
//                       AlignLinkedStaffRows
//   separatemovements.cpp LayoutSeparatePieces, StretchSeparateSystem
//   pageitems.cpp       PlacePageItems (the staff rows and final places of the
//                       page's items), RespaceStaffRows
//   autoplacement.cpp   AutoPlaceSystem (run by PlacePageItems)
//
// Units: paper values and the vertical cursor are tenths of a millimetre;
// x positions, widths and the rows' y are eighths of a layout unit.
#pragma once

#include "layout/columnlayoutcontext.h"
#include "layout/keytable.h"
#include "layout/layoutrecords.h"
#include "model/types.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TQVLayoutEngine;
class TQVMeasureCanvas;
class TQVPart;
class TQVPiece;
class TQVScore;
class TQVScoreView;
class TQVStaff;
class TQVVoice;

// Bits of the score's layout style byte (ScoreRec::StyleFlags) as pagination
// reads them; model/scoresettings.h lists every reader.
namespace LayoutStyle {
constexpr uint8_t VoicesApart = 0x01;   // voices spaced independently (resolved positions)
constexpr uint8_t NoEndMinimum = 0x04;  // no duration minimum for notes ending in the last two ticks
constexpr uint8_t Proportional = 0x08;  // proportional resolution; no note interval (system settings)
constexpr uint8_t FixedSpacing = 0x10;  // spacing by the note spacing; braces take the widest offset
constexpr uint8_t Interpolated = 0x20;  // hidden marks take no room; positions interpolated
constexpr uint8_t CountMeasures = 0x40; // proportional styles count measures per system
} // namespace LayoutStyle

// The empty measures a pagination adds after a piece at most (a page of a
// damaged size never asks for more).
constexpr int MaxEmptyMeasures = 1000;

// The working fields of one voice of the piece for the column spacing: the
// last tick at which it had something and, per tick of the column, its
// left and right widths (units, left in the low half) and used marks.
struct TQVVoiceSpacing {
    TQVVoice* Voice = nullptr;
    int LastTick = 0;
    std::vector<uint32_t> Pairs;
    std::vector<uint8_t> Used;
};

// One constraint of the resolution of independently spaced voices: the tick
// To lies at least Width eighths after the tick From.
struct TQVSpacingConstraint {
    int32_t To = 0;
    int32_t From = 0;
    int32_t Width = 0;
};

struct PaginationContext {
    TQVLayoutEngine* Engine = nullptr;
    TQVScore* Score = nullptr;
    TQVScoreView* ActiveWindow = nullptr;
    TQVVoice* ActiveVoice = nullptr;
    TQVViewStyle EffectiveViewStyle = TQVViewStyle::vsComposition;
    TQVViewStyle ViewStyle = TQVViewStyle::vsComposition; // the score's own
    int FirstChangedColumn = -1;                          // the columns an edit changed; -1 none
    int LastChangedColumn = -1;
    TQVMeasureCanvas* Canvas = nullptr;
    // The column steps' helpers (item pool, music fonts, key and clef
    // widths) work on this context; its Column and Staff follow the
    // pagination's current column and staff when items are made.
    ColumnLayoutContext Items;
    uint8_t Style = 0; // the score's layout style byte

    double Interval = 0; // of the view page, tenths of a millimetre
    double LineSpace = 0;
    int32_t LineDistance = 0; // eighths
    int32_t TabLineDistance = 0;
    int RequestedPageCount = 0;

    TQVCalcPage* Page = nullptr;
    int PieceIndex = 0;
    TQVPiece* Piece = nullptr; // nil past the last piece
    TQVPart* Part = nullptr;   // the part being handled; in part views the cursor's part
    int ColumnIndex = 0;       // the next column to place
    double PieceScale = 100;
    bool NewPieceOnPage = false;
    bool PieceFinished = false;

    double TopMargin = 0; // the page frame, tenths of a millimetre
    double LeftMargin = 0;
    double RightEdge = 0;
    double BottomEdge = 0;
    int32_t PageWidth8 = 0; // eighths
    int32_t PageHeight8 = 0;
    double CurrentY = 0; // top of the next system
    double BottomOffset = 0;
    double SystemHeight = 0;

    TQVCalcSystem* System = nullptr;
    TQVColumnLayout* Column = nullptr; // the column being placed
    int SystemNumber = 0;
    int32_t CurrentX = 0; // eighths
    int32_t RightEdgeX = 0;
    int SystemEndColumn = 0; // first column after the system
    int SystemFirstColumn = 0;

    // The system's settings.
    int AlignStyle = 0;            // 10..49 measures per system, 50..99 proportional, 100+ positional
    double NoteSpacing = 0;        // pixels
    int MeasuresPerSystem = 10000; // 10000: no limit
    bool SystemAlignFlag = false;
    int32_t NoteInterval = 0; // eighths
    int32_t NoteInterval23 = 0;
    int ColumnsTried = 0;
    // How much of the room its voices' weights ask for a column's notes
    // take (1 all of it): less while a system is packed to hold the
    // measures a file puts on it. What is drawn keeps clear either way.
    double Tightness = 1;
    bool SystemInRange = true;
    bool PendingSystemBreak = false;
    // The page starts with systems the page before could not hold: it
    // passes over the first page break a file asked for.
    bool PagePassOver = false;
    // The first page on which automatic placement moved an item (-1 none):
    // the rows there were measured before the move.
    int AutoPlacedPage = -1;

    TQVStaff* CurrentStaff = nullptr;
    double LastRowBottom = 0; // eighths: the bottom line of the page's last row laid out
    // The room the contents of the system being placed take above each
    // row's top line and below its bottom line (eighths, by the row's offset
    // in the system), and how much of the distances between its rows beyond
    // that room is kept: 1 all of it; less for a system squeezed onto a page
    // it alone overfills; below 0 the contents' room itself gives way.
    std::vector<int32_t> RowAbove;
    std::vector<int32_t> RowBelow;
    double RowSqueeze = 1;
    // Their working lists, kept for their room: the system's staves that get
    // rows, the height of each row's lines by its offset, and the distance
    // each gap of the system is given and the one its contents need (tenths
    // of a millimetre; above each row, then below the last).
    std::vector<TQVStaff*> RowStaves;
    std::vector<int32_t> RowHeights;
    std::vector<double> GapsGiven;
    std::vector<double> GapsNeeded;
    TQVCalcStaff* LastRow = nullptr;      // the page's last row laid out
    const int16_t* ExtraSpaces = nullptr; // the current column's extra space per tick
    int ExtraSpaceCount = 0;
    uint8_t GlyphChar = 0;
    bool MovementStart = false;

    // Kept from pagination to pagination so that they keep their room.
    std::vector<TQVSpacingConstraint> SlotBuffer;
    std::vector<TQVVoiceSpacing> Voices; // the piece's voices in row order
    const TQVPiece* VoicesOf = nullptr;  // the piece Voices were collected for
    // Where each voice of Voices stands in it, and where each staff's
    // voices start in it and how many follow, looked up rather than searched
    // for in a column of many staves; made with Voices.
    TQVKeyTable<uint32_t> VoiceIndex;
    TQVKeyTable<std::pair<uint32_t, uint32_t>> StaffVoices;
    // The parts, by kind of name (every system or not), that hold an
    // instrument name in the column that carries names on (systemstart.cpp).
    TQVKeyTable<bool> NamedParts;
    // The brace and bracket items of the column whose instrument names are
    // placed (pageitems.cpp).
    std::vector<const TQVCalcItem*> Accolades;
    // Spanning items cut at a system break in this pagination, with their
    // newest piece.
    TQVKeyTable<TQVCalcItem*> Continued;
    // Of the system being finished: the spanning items handled, and the
    // items the column after the one being looked at lists.
    TQVKeyTable<bool> HandledSpans;
    TQVKeyTable<bool> NextColumnSpans;
    std::string TextScratch;                // a part of a text being measured
    // Automatic placement's working lists, kept for their room: the
    // obstacles of one collision search, and where a tuplet's bracket must
    // clear the stems and the heads of its notes (one entry per note, chord
    // or rest).
    std::vector<TQVCalcItem*> Obstacles;
    std::vector<int32_t> BracketStems;
    std::vector<int32_t> BracketHeads;
    // The beams of three or more stems that page item placement lines up
    // (pageitems.cpp); kept so that it keeps its room.
    std::vector<TQVCalcItem*> LongBeams;
};

// The working records of one collision search of automatic placement: the
// box being moved (page eighths), the shift it has been moved by, the
// direction of the search and the room between the neighbouring rows.
struct TQVClearSearch {
    TQVCalcRect Box;
    TQVCalcRect Start; // the box before any move
    int32_t Shift = 0;
    int32_t Gap = 8;
    int32_t Upper = INT32_MIN; // the room the box must stay in
    int32_t Lower = INT32_MAX;
    uint8_t Mode = 0; // 0 the whole item, 1 a curve's start point, 2 its end point
    bool Horizontal = false;
    bool Upward = false;  // a vertical search moves up
    bool Done = true;     // the pass moved nothing
    bool GivenUp = false; // the box would have left the room: back at its start
};

// --- pagination.cpp ----------------------------------------------------------
// The page record at the score's laid-out page count, appended when missing.
TQVCalcPage& GetPageRecord(PaginationContext& ctx);
// The start of every page: the page record reset, the piece and column it
// continues with, the vertical cursor, the requested page count and the
// page's stored bottom offset.
void StartPage(PaginationContext& ctx);
// Whether the current piece has no column left to place.
bool PieceEnded(const PaginationContext& ctx);
// The next system record of the page, numbered, and set up for the current
// piece and column.
TQVCalcSystem& NewSystem(PaginationContext& ctx);
void InitSystem(PaginationContext& ctx);
// The next staff-row record of the page (the caller counts it).
TQVCalcStaff& NewStaffRow(PaginationContext& ctx);
// Puts the current column into the current system.
void PlaceColumnInSystem(PaginationContext& ctx);
// The next layout item of the current column for an item (nil allowed), at
// the current staff; an item selected before the layout is selected again.
TQVCalcItem* CreateColumnItem(PaginationContext& ctx, TQVItem* item);
// The next page-level layout item of the current page.
TQVCalcItem* CreatePageItem(PaginationContext& ctx, TQVItem* item, bool select);
// The part a part view shows of the current piece (the cursor's); nil when
// there is none.
TQVPart* CursorPart(const PaginationContext& ctx);
// Whether the pagination shows every part (the score and piece views).
bool ScoreViews(const PaginationContext& ctx);
// A length in tenths of a millimetre in eighths of a layout unit.
int32_t TenthsToEighths8(double tenths);

// --- pageframe.cpp ---------------------------------------------------------
void PageFrame(PaginationContext& ctx);
void FinishPage(PaginationContext& ctx);
void StorePieceColumnCount(PaginationContext& ctx);
void HandOverPiece(PaginationContext& ctx);

// --- systemrows.cpp --------------------------------------------------------
double PieceScaleOf(const PaginationContext& ctx);
void PieceDistances(PaginationContext& ctx);
double StaffInterval(const PaginationContext& ctx);
double SystemInterval(const PaginationContext& ctx);
void SystemSettings(PaginationContext& ctx);
void MeasureSystemHeight(PaginationContext& ctx, bool onlyShown);
// The room the items of the system's columns (ColumnIndex up to
// SystemEndColumn) take above and below each staff row: RowAbove, RowBelow.
void MeasureRowContents(PaginationContext& ctx);
// The lyric lines of each row of the system move down together below the
// dynamics, texts, lines and notes under the staff that they would meet
// (layout/lyrics.cpp).
void LowerLyricLines(PaginationContext& ctx);
// The height (tenths of a millimetre) the system needs beyond SystemHeight
// so that the contents of neighbouring rows, of the page's previous row and
// of the page's bottom keep clear of each other.
double ContentRoom(PaginationContext& ctx);
// The height (tenths of a millimetre) from CurrentY to the end of the
// system's distance below, its rows kept clear of each other's contents.
double SystemRowsHeight(PaginationContext& ctx);
// Squeezes the distances of a system that alone overfills its page, to fit
// the height available (tenths of a millimetre): sets RowSqueeze and gives
// the system's height so squeezed.
double SqueezeSystemRows(PaginationContext& ctx, double available);
void AddStaffRows(PaginationContext& ctx);
void AddSeparateStaffRows(PaginationContext& ctx);
void LayOutSystemRows(PaginationContext& ctx);

// --- systemstart.cpp -------------------------------------------------------
void PrepareColumn(PaginationContext& ctx);
void CarryInForceItems(PaginationContext& ctx);
void SystemStartItems(PaginationContext& ctx);
void MeasureNumbers(PaginationContext& ctx);
// The width (eighths, unscaled) a brace or bracket of a kind takes at the
// start of a system.
int32_t AccoladeWidth(int kind);
// Each value x the piece scale / 100, rounded (unchanged at 100 %).
TQVCalcRect ScaledRect(const PaginationContext& ctx, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);
// Each value x the piece scale x sizePercent / 10000, rounded (unchanged
// when both are 100).
TQVCalcRect ScaledItemRect(const PaginationContext& ctx, int32_t left, int32_t top, int32_t right,
                           int32_t bottom, double sizePercent);
// The width of a clef mark's glyph in eighths at the canvas's size, measured
// as the column's clefs are (the clef's glyph in its symbol set).
int SystemClefWidth(PaginationContext& ctx, const TQVItem& clef);

// --- columnpositions.cpp ---------------------------------------------------
void FixColumnPositions(PaginationContext& ctx);
void SystemStartWidths(PaginationContext& ctx);

// --- columnspacing.cpp -----------------------------------------------------
void RespaceColumn(PaginationContext& ctx);
void WidenTimePosition(PaginationContext& ctx, TQVVoiceSpacing* voice, int tick, int left, int right);
void MakeLyricRoom(PaginationContext& ctx);
// The piece's voices for the column spacing, collected again when the piece
// changed.
void CollectPieceVoices(PaginationContext& ctx);

// --- systembreaks.cpp ------------------------------------------------------
bool IsSystemInChangedRange(PaginationContext& ctx);
bool BreakSystem(PaginationContext& ctx);
// Whether a page whose first column is firstColumn starts with systems the
// page before could not hold (the column before it ends no page).
bool PageStartsCarriedOver(const PaginationContext& ctx, int firstColumn);
// Whether the system just broken ends with a page break a file asked for
// that holds (the page ends after it).
bool EndsFilePage(const PaginationContext& ctx);
// The extra space after a column (the piece's array in the score views, the
// cursor part's in the part views); 0 past the array.
int32_t ExtraSpaceAfter(const PaginationContext& ctx, int columnIndex);
// Whether the active window shows the current piece and the column lies
// outside the range an edit changed.
bool OutsideChangedRange(const PaginationContext& ctx, int columnIndex);

// --- notespacing.cpp -------------------------------------------------------
void SpreadSystemPositions(PaginationContext& ctx);
// Takes an amount (eighths) back from a column: its positions after the
// first close up in proportion to their distances, its advance shrinks.
// Returns what was taken.
int32_t CompressColumn(TQVColumnLayout& column, double amount);

// --- justify.cpp -----------------------------------------------------------
void FinishSystem(PaginationContext& ctx, bool justify);
void JustifySystem(PaginationContext& ctx, bool justify);

// --- spanningitems.cpp -----------------------------------------------------
void ContinueSpanningItems(PaginationContext& ctx);
int ClefOffsetAt(const PaginationContext& ctx, const TQVColumnLayout& column, int tick);

// --- pageobjects.cpp -------------------------------------------------------
// The page's layout items of the free objects of the view (the score's, the
// active piece's or the active part's): those shown on every page, then
// those bound to this page.
void PageTexts(PaginationContext& ctx);
// The layout item of an object shown on every page, linked to the object's
// item on the previous page.
TQVCalcItem* PlaceRepeatedObject(PaginationContext& ctx, TQVItem* object);
// The rectangle of a free object's page-level item (for a page mark its text
// too). Objects are kept where they can be reached on the page, and what the
// layout measures or moves is stored in the object.
void PageObjectGeometry(PaginationContext& ctx, TQVCalcItem& item);
// The local time that date marks show: the system's clock, or another one
// (nil sets the system's again).
using TQVDateClock = std::tm (*)();
void SetDateClock(TQVDateClock clock);

// --- verticaljustify.cpp, separatemovements.cpp ---------------------------
void JustifyPageVertically(PaginationContext& ctx, bool justify); // verticaljustify.cpp
void PlaceSystemSeparators(PaginationContext& ctx);               // verticaljustify.cpp
void AlignLinkedStaffRows(PaginationContext& ctx);                // verticaljustify.cpp
void LayoutSeparatePieces(PaginationContext& ctx);                // separatemovements.cpp
// The columns of a separate piece's system in a measures-per-system style
// spread over the room such a system gives them; the distance its end moved.
int64_t StretchSeparateSystem(PaginationContext& ctx, TQVCalcSystem& system, TQVPiece& piece);

// --- autoplacement.cpp -------------------------------------------------------
// The items of a system's columns marked for automatic placement (bit 5 of
// the score item's run-time flags) are moved clear of what they collide with
// on their staff row, once: the move goes into the item's own offsets and
// every item's run-time flags are cleared. Every tuplet bracket of the system
// is sloped along its notes. Runs once per system after its items have their
// staff rows and rectangles.
void AutoPlaceSystem(PaginationContext& ctx, TQVCalcSystem& system);
// The box an item is moved by and others keep clear of: its rectangle; for
// a line of text in the music font (a dynamic spelt in its glyphs) the band
// the dynamic letters fill round their baseline, as a dynamic mark's box,
// not the font's cell, which reaches far above the glyphs.
TQVCalcRect CollisionRect(const PaginationContext& ctx, const TQVCalcItem& item);
// The shift in the model's offset units (0 when the item is not marked)
// that moves an item clear: mode 0 the whole item, 1 a curve's start point,
// 2 its end point; vertically or horizontally. The item's rectangles follow
// the move; the mark is cleared unless the curve's end is still to come.
int32_t AutoPlaceItem(PaginationContext& ctx, TQVCalcSystem& system, TQVCalcItem& item, int mode,
                      bool horizontal);
// The collision search: the shift in eighths that moves the item's box (or
// the box round a curve's end point) past the obstacles of its row keeping
// the score's placement gap; 0 when that would take the box past the
// neighbouring rows (or the page's bottom).
int32_t FindClearShift(PaginationContext& ctx, TQVCalcSystem& system, const TQVCalcItem& item, int mode,
                       bool horizontal);
// Adds a candidate to ctx.Obstacles when it can collide with the item (same
// row, a kind of symbol the item keeps clear of, shown) and its box overlaps
// the search's box by at least 8 across the direction of the search.
void CollectObstacle(PaginationContext& ctx, const TQVCalcItem& item, TQVCalcItem& candidate,
                     const TQVClearSearch& search);
// Moves the search's box past one obstacle's box when the two overlap
// (touching is no overlap), keeping the gap; a move out of the room gives
// the search up.
void MovePastObstacle(TQVClearSearch& search, const TQVCalcRect& obstacle);
// Slopes the bracket of a tuplet's layout item along the notes of its group
// (parallel to their beam when they have one), clear of their stems and
// heads and no steeper than one line distance.
void SlopeTupletBracket(PaginationContext& ctx, TQVCalcSystem& system, TQVCalcItem& item);

// --- pageitems.cpp ---------------------------------------------------------
// The last step of a page: every layout item of the page's systems gets its
// staff row and its final place; AutoPlaceSystem runs once per system.
void PlacePageItems(PaginationContext& ctx);
// The page's staff rows moved apart where the items of neighbouring rows
// overlap, the room between them shared out; the shifts are added to the
// per-row offsets of the rows' pieces (after an import). Only pages with a
// separately placed piece: the rows of the others keep clear of each other
// when they are laid out.
void RespaceStaffRows(PaginationContext& ctx);

} // namespace qv
