// The small value readers of the MusicXML reader. Numbers are read without
// the locale: "." is the decimal separator whatever the system's settings.
#pragma once

#include "platform/base/exception.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::musicxml {

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The text with its ASCII capitals made small.
inline std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// ASCII letters compared without regard to case.
inline bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// An integer, or Default when the text (blanks trimmed) is none.
inline int ToInt(std::string_view text, int defaultValue) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return defaultValue;
    return value;
}

// A decimal number with "." as its separator; false for anything else.
inline bool TryFloat(std::string_view text, double& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::fixed | std::chars_format::scientific);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// A decimal number; a text that is none ends the reading with an error.
inline double ToFloat(std::string_view text) {
    double value = 0;
    if (!TryFloat(text, value)) throw EQVError("'" + std::string(Trim(text)) + "' is not a valid floating point value");
    return value;
}

template <class T>
T Clamped(int64_t value, int64_t low, int64_t high) {
    return static_cast<T>(std::clamp(value, low, high));
}

inline int16_t ToI16(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int16_t>(std::clamp(std::round(value), -32768.0, 32767.0));
}

// The step of a letter C..B as 0..6; other texts count as C.
inline int StepIndex(std::string_view text) {
    text = Trim(text);
    if (text.size() != 1) return 0;
    switch (text[0]) {
    case 'C': case 'c': return 0;
    case 'D': case 'd': return 1;
    case 'E': case 'e': return 2;
    case 'F': case 'f': return 3;
    case 'G': case 'g': return 4;
    case 'A': case 'a': return 5;
    case 'B': case 'b': return 6;
    default: return 0;
    }
}

// The most dots a note of the model keeps.
constexpr int MaxNoteDots = 3;

// The tied notes (written value, dots) that show a written value the model's
// notes cannot: a long or maxima is two or four tied breves with the same
// dots, and a note of more than three dots keeps three and is tied to a note
// of a sixteenth of its value with the dots left over (v with n dots = v with
// 3 dots + v/16 with n - 4 dots). Any other value is one note.
inline void NoteParts(int value, int dots, std::vector<std::pair<int, int>>& parts) {
    if (value > 1024) {
        for (int i = 0; i < value / 1024; ++i) NoteParts(1024, dots, parts);
        return;
    }
    if (dots > MaxNoteDots && value / 16 >= 4) {
        parts.emplace_back(value, MaxNoteDots);
        NoteParts(value / 16, dots - MaxNoteDots - 1, parts);
        return;
    }
    parts.emplace_back(value, std::min(dots, MaxNoteDots));
}

} // namespace qv::musicxml
