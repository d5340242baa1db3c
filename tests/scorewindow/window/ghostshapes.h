// Reading the drawing calls of a recording canvas as shapes, for the ghost
// tests: the calls of the given kinds without their pen, brush and font (a
// glyph keeps its point size), matched against patterns in which '*' stands
// for any number.
#pragma once

#include "platform/graphics/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace qvtest {

inline std::vector<std::string> RecordedShapes(const qv::TQVRecordingCanvas& canvas,
                                               std::initializer_list<const char*> kinds) {
    std::vector<std::string> out;
    for (const std::string& call : canvas.Calls()) {
        bool drawing = false;
        for (const char* kind : kinds)
            drawing = drawing || call.rfind(kind, 0) == 0;
        if (!drawing) continue;
        // The call's arguments end where its pen, brush or font begins.
        const size_t quote = call.rfind('"');
        size_t end = call.size();
        for (const char* state : {" pen(", " brush(", " font(", " noaa"})
            end = std::min(end, call.find(state, quote == std::string::npos ? 0 : quote));
        std::string shape = call.substr(0, end);
        if (call.rfind("DrawGlyph(", 0) == 0) {
            const size_t font = call.find("font(");
            const size_t comma = call.find(',', font), pt = call.find("pt", comma);
            if (font != std::string::npos && pt != std::string::npos)
                shape += " " + call.substr(comma + 1, pt - comma - 1) + "pt";
        }
        out.push_back(shape);
    }
    return out;
}

inline bool Matches(const std::string& pattern, const std::string& text) {
    size_t i = 0, j = 0;
    while (i < pattern.size()) {
        if (pattern[i] == '*') {
            ++i;
            if (j < text.size() && text[j] == '-') ++j;
            const size_t start = j;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.'))
                ++j;
            if (j == start) return false;
            continue;
        }
        if (j >= text.size() || pattern[i] != text[j]) return false;
        ++i, ++j;
    }
    return j == text.size();
}

inline void ExpectShapes(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
    std::string all;
    for (const auto& s : actual)
        all += "\n  " + s;
    ASSERT_EQ(actual.size(), expected.size()) << all;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Matches(expected[i], actual[i])) << expected[i] << all;
}

} // namespace qvtest
