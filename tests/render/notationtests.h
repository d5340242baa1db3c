// Helpers of the tests of slurs, note marks, tuplets, texts, chord symbols
// and frames, braces and repeat signs: elements attached to a note or to
// the measure, selection, and what the recording canvas wrote.
#pragma once

#include "tests/render/drawing.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qvtest {

using Strings = std::vector<std::string>;

// An element of a type in the staff's measure, or attached to a note.
template <class T = TQVMark>
T* Element(OneStaff& s, uint8_t type, TQVObject* owner = nullptr) {
    return static_cast<T*>(CreateItem(type, owner ? owner : s.Measure(0)));
}

inline void Select(PageBuilder& s, TQVCalcItem& item) {
    if (s.view.FSelPieces.empty()) {
        s.view.FSelPieces.push_back(std::make_unique<TQVSelPiece>());
        s.view.FSelPieces.back()->Piece = s.piece;
    }
    s.view.FSelPieces.back()->GetMeasureList(item.Column()->Index).push_back(&item);
}

// Pixels to eighths at 100 %.
inline TQVCalcRect Px(int left, int top, int right, int bottom) {
    return {left * 8, top * 8, right * 8, bottom * 8};
}

// The quoted text of a call.
inline std::string TextOf(const std::string& call) {
    const size_t open = call.find('"');
    return call.substr(open + 1, call.find('"', open + 1) - open - 1);
}

inline Strings Texts(const Strings& calls, const std::string& prefix = "TextOut") {
    Strings texts;
    for (const auto& c : Calls(calls, prefix)) texts.push_back(TextOf(c));
    return texts;
}

// The numbers of a call's geometry: "Polyline((1,2) (3,4))" gives 1, 2, 3, 4.
inline std::vector<double> Numbers(const std::string& call) {
    std::vector<double> values;
    const std::string g = Geometry(call);
    const char* p = g.c_str() + std::min(g.find('('), g.size());
    while (*p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) || (*p == '-' && std::isdigit(static_cast<unsigned char>(p[1])))) {
            char* end = nullptr;
            values.push_back(std::strtod(p, &end));
            p = end;
        } else {
            ++p;
        }
    }
    return values;
}

// x and y of the first two numbers of a call, as the canvas writes them.
inline std::string At(double x, double y) { return FormatCoord(x) + "," + FormatCoord(y); }

// The width of a text on the measuring canvas in a font at a size.
inline double TextWidthIn(const std::string& face, double size, const std::string& text, int style = 0) {
    TQVCanvas canvas;
    TQVFont font;
    font.Name = face;
    font.Size = size;
    font.PixelsPerInch = 96;
    font.SetStyleBits(style);
    canvas.SetFont(font);
    return canvas.TextWidthF(text);
}

inline TQVRectF MeasureIn(const std::string& face, double size, const std::string& text) {
    TQVCanvas canvas;
    TQVFont font;
    font.Name = face;
    font.Size = size;
    font.PixelsPerInch = 96;
    canvas.SetFont(font);
    return canvas.MeasureString(text);
}

} // namespace qvtest
