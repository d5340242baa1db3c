// Stream strings, string lists and the small general routines that every own
// file format and many forms use.
#pragma once

#include "platform/base/streams.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

using TQVStringList = std::vector<std::string>;
using TQVWideStringList = std::vector<std::string>; // UTF-8 in memory, UTF-16 on the stream

// Reading limits of the score model's readers.
constexpr uint16_t MaxScoreStringBytes = 5000;
constexpr uint16_t MaxStringListEntries = 10000;

// --- stream strings ----------------------------------------------------------
// An ANSI stream string is a u16 byte count and the bytes in the ANSI code
// page; text in memory is UTF-8. A wide stream string counts UTF-16 code units.
// Writers cut a text that does not fit the 16-bit count at 65535 bytes (code
// units).

void ReadStreamString(TQVStream& stream, std::string& s);
void WriteStreamString(TQVStream& stream, const std::string& s);
// As ReadStreamString, but a count above 5000 leaves s as it was; the
// announced bytes are still consumed so the stream stays in step.
void ReadScoreString(TQVStream& stream, std::string& s);
void WriteScoreString(TQVStream& stream, const std::string& s);
void ReadWideStreamString(TQVStream& stream, std::string& w);
void WriteWideStreamString(TQVStream& stream, const std::string& w);
// A count above 10000 leaves the list empty and consumes the announced
// entries. A refused entry of an ANSI list repeats the previous entry.
void ReadStringList(TQVStream& stream, TQVStringList& list);
void WriteStringList(TQVStream& stream, const TQVStringList& list);
void ReadWideStringList(TQVStream& stream, TQVWideStringList& list);
void WriteWideStringList(TQVStream& stream, const TQVWideStringList& list);

// --- temporary files ---------------------------------------------------------
// Creates a new, empty file folder/mdN.ext (N from 0 to 99) exclusively and
// returns its bare name ("mdN"); no two callers get the same file. Returns
// nothing when no name could be had after a bounded number of tries.
std::optional<std::string> MakeUniqueFileName(const std::string& folder, const std::string& extension);

// --- settings strings --------------------------------------------------------
int StrToIntDefault(const std::string& text, int defaultValue);
int ExtractIntToken(char separator, std::string& s, int defaultValue);
void ExtractStrToken(char separator, std::string& s, const std::string& defaultValue, std::string& result);

// --- text helpers ------------------------------------------------------------
std::string ReplaceAllText(const std::string& text, const std::string& pattern, const std::string& replacement);
std::string MillisecondsToClock(int64_t ms);
std::string MillisecondsToMinSec(int64_t ms);
std::string FloatToFractionStr(double x);
std::string IntToRoman(int n);
std::string IndexToLetters(int n);
int HexDigitValue(char c);
uint32_t HexPairsToColor(const std::string& text);
uint32_t ParseHexColor(const std::string& text);
std::string DecodeApos(const std::string& text);
// Splits a link text ("doc://section:2,measure:5", "mailto:x", "http://...")
// into its items; see the implementation for the states.
bool ParseLinkText(const std::string& text, TQVStringList& list);

// --- geometry and units ------------------------------------------------------
struct TQVPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TQVPoint&) const = default;
};

struct TQVRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TQVRect&) const = default;
};

enum class TQVMetrix { rmMM, rmInches, rmPixels };

void NormalizeRect(const TQVRect& rect, TQVPoint& topLeft, TQVPoint& bottomRight);
void RectToBounds(int x1, int y1, int x2, int y2, int& left, int& top, int& width, int& height);
double TenthsMMToMetric(TQVMetrix metrix, double value);
double MetricToTenthsMM(TQVMetrix metrix, double value);
int TenthsMMToPixels(double value);

// The operating system's version, read once (ReadOSVersion).
struct TQVOSVersion {
    int Major = 0;
    int Minor = 0;
};
void ReadOSVersion();
TQVOSVersion OSVersion();

// Two texts equal but for the letter case of their ASCII letters.
bool SameText(const std::string& a, const std::string& b);

} // namespace qv
