// Marks, free objects and page-level items placed by hand on the staff of a
// OneStaff page (its top line at y = 100, 7 pixels a space), for the tests
// of the mark and object drawers.
#pragma once

#include "platform/base/units.h"
#include "tests/render/drawing.h"

#include <string>
#include <vector>

namespace qvtest {

using Strings = std::vector<std::string>;

inline TQVMark* NewMarkOf(OneStaff& s, uint8_t type, uint8_t value = 0) {
    TQVMark* mark = static_cast<TQVMark*>(CreateItem(type, s.Measure(0)));
    mark->SetValue(value);
    return mark;
}

// A mark placed in page pixels: its rectangle (left, top, right, bottom).
inline TQVCalcItem& MarkAt(OneStaff& s, TQVItem* mark, int left, int top, int right, int bottom) {
    return s.At(mark, 0, left, top, right, bottom);
}

// A line mark: its rectangle's x in page pixels and its y from the staff's
// top line, its line `line` pixels below the top line.
inline TQVCalcItem& LineMarkAt(OneStaff& s, TQVItem* mark, int left, int top, int right, int bottom, int line) {
    TQVCalcItem& item = s.At(mark, 0, left, top, right, bottom);
    item.Anchor = AnchorY::SystemTop;
    item.Rect2.Top = line * 8;
    return item;
}

// Selects a layout item of the column.
inline void SelectItem(OneStaff& s, TQVCalcItem& item) {
    if (s.view.FSelPieces.empty()) {
        s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
        s.view.FSelPieces.back()->Piece = s.piece;
    }
    s.view.FSelPieces.back()->GetMeasureList(0).push_back(&item);
}

// A page-level layout item of the current page, its rectangle in eighths.
inline TQVCalcItem& PageItem(PageBuilder& b, TQVItem* element, TQVCalcRect rect, uint16_t anchor = 0) {
    TQVCalcPage& page = *b.page;
    if (page.ItemCount >= page.Items.size()) page.Items.push_back(std::make_unique<TQVCalcItem>());
    TQVCalcItem& item = *page.Items[page.ItemCount++];
    item = TQVCalcItem{};
    item.Owner = &page;
    item.Item = element;
    item.Flags = CalcFlag::PageItem;
    item.Rect = rect;
    item.Anchor = anchor;
    item.SizePercent = 100;
    element->LayoutItem = &item;
    return item;
}

// The calls of a kind whose call text holds a fragment (a colour, a font).
inline Strings CallsWith(const Strings& calls, const std::string& prefix, const std::string& fragment) {
    Strings found;
    for (const auto& c : Calls(calls, prefix))
        if (c.find(fragment) != std::string::npos) found.push_back(Geometry(c));
    return found;
}

// The text of a TextOut or DrawText call.
inline std::string TextOfCall(const std::string& call) {
    const size_t open = call.find('"');
    return call.substr(open + 1, call.find('"', open + 1) - open - 1);
}

inline Strings TextsDrawn(const Strings& calls) {
    Strings texts;
    for (const auto& c : Calls(calls, "TextOut")) texts.push_back(TextOfCall(c));
    return texts;
}

// The red squares of the handles: "Rectangle(...)" of the handle pen.
inline Strings Handles(const Strings& calls) {
    return CallsWith(calls, "Rectangle", "brush($000000FF,solid)");
}

inline std::string Line(double x1, double y1, double x2, double y2) {
    return "Line(" + FormatCoord(x1) + "," + FormatCoord(y1) + "," + FormatCoord(x2) + "," + FormatCoord(y2) + ")";
}

inline std::string Glyph(double x, double y, int code) {
    return "DrawGlyph(" + FormatCoord(x) + "," + FormatCoord(y) + "," + std::to_string(code) + ")";
}

// The square of a handle centred on (x, y) at 100 %.
inline std::string HandleAt(int x, int y) {
    return "Rectangle(" + std::to_string(x - 3) + "," + std::to_string(y - 3) + "," + std::to_string(x + 3) + "," +
           std::to_string(y + 3) + ")";
}

// A font of the drawing at 96 ppi, for measuring what the drawers measure.
inline TQVFont FontAt(const std::string& name, double points) {
    TQVFont font;
    font.Name = name;
    font.Size = points;
    font.PixelsPerInch = 96;
    return font;
}

} // namespace qvtest
