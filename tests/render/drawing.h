// Drawing one page on the recording canvas and reading back what was drawn:
// the calls as the canvas writes them, picked by kind, and their geometry.
#pragma once

#include "scorewindow/drawpage.h"
#include "tests/render/pagebuilder.h"

#include <string>
#include <vector>

namespace qvtest {

// The calls of a page drawn on the recording canvas.
inline std::vector<std::string> Record(PageBuilder& b, int zoom = 100, int page = 0) {
    TQVRecordingCanvas canvas;
    DrawPage(b.view, page, canvas, canvas, zoom, zoom, 0, 0, 0);
    return canvas.Calls();
}

// The calls that start with a prefix ("DrawGlyph", "Line", "FillPolygon" ...).
inline std::vector<std::string> Calls(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0 && c.size() > prefix.size() && c[prefix.size()] == '(')
            found.push_back(c);
    return found;
}

// A call without what it was drawn with: "Line(1,2,3,4)".
inline std::string Geometry(const std::string& call) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < call.size(); ++i) {
        if (call[i] == '"') quoted = !quoted;
        if (quoted) continue;
        if (call[i] == '(') ++depth;
        if (call[i] == ')' && --depth == 0) return call.substr(0, i + 1);
    }
    return call;
}

inline std::vector<std::string> Geometry(const std::vector<std::string>& calls) {
    std::vector<std::string> found;
    for (const auto& c : calls) found.push_back(Geometry(c));
    return found;
}

// The geometry of the calls of one kind.
inline std::vector<std::string> Drawn(const std::vector<std::string>& calls, const std::string& prefix) {
    return Geometry(Calls(calls, prefix));
}

// One staff in one column whose items a test places in page pixels (anchor
// 0: rectangles in page eighths). The staff's top line is at y = 100, its
// lines 7 pixels apart; the column runs from x = 100 to x = 300.
struct OneStaff : PageBuilder {
    explicit OneStaff(TStaffShape shape = {}) : PageBuilder({{shape}}) {
        AddSystem(800);
        AddColumn(1600);
        column->StartX = 800;
        column->EndX = 2400;
    }

    // A layout item of the staff with a rectangle in pixels.
    TQVCalcItem& At(TQVItem* element, uint8_t kind, int left, int top, int right, int bottom) {
        return NewItem(element, 0, 0, kind, 0, {left * 8, top * 8, right * 8, bottom * 8});
    }

    TQVNote* NewNote(uint16_t duration, bool stemUp = true) {
        auto* note = static_cast<TQVNote*>(CreateItem(itNote, Measure(0)));
        note->Data().SetU16(NoteRec::Duration, duration);
        if (!stemUp) note->SetStemDown(TQVViewStyle::vsComposition);
        SetVoice(note, 0, 0);
        return note;
    }
};

} // namespace qvtest
