/*
 * Moves text between UTF-8 in memory and counted strings on a stream, and holds small parsers and
 * formatters for settings, colours, links, times and units. The list readers and writers are built
 * on the string ones, which consume the announced bytes even when they refuse a text, so the next
 * read starts at the right place. The integer and token parsers answer bad input with the caller's
 * default. Two values outlive a call: the random generator for temporary names, and the system
 * version, which ReadOSVersion has to fill before OSVersion can report it.
 */
#include "model/routines.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/utsname.h>
#include <unistd.h>

namespace qv {

// --- stream strings ----------------------------------------------------------

namespace {

std::string ReadAnsiBytes(TQVStream& stream, uint16_t count) {
    std::string bytes(count, '\0');
    stream.ReadBuffer(bytes.data(), count);
    return AnsiToUtf8(bytes);
}

void WriteAnsiBytes(TQVStream& stream, const std::string& s) {
    std::string bytes = Utf8ToAnsi(s);
    // The cut comes after the conversion because the 16-bit count measures ANSI bytes, not the
    // UTF-8 bytes of s.
    if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(bytes.size()));
    stream.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace

void ReadStreamString(TQVStream& stream, std::string& s) {
    const uint16_t count = stream.ReadU16();
    s = ReadAnsiBytes(stream, count);
}

void WriteStreamString(TQVStream& stream, const std::string& s) { WriteAnsiBytes(stream, s); }

void ReadScoreString(TQVStream& stream, std::string& s) {
    const uint16_t count = stream.ReadU16();
    if (count > MaxScoreStringBytes) {
        stream.Skip(count);
        return;
    }
    s = ReadAnsiBytes(stream, count);
}

void WriteScoreString(TQVStream& stream, const std::string& s) { WriteAnsiBytes(stream, s); }

void ReadWideStreamString(TQVStream& stream, std::string& w) {
    const uint16_t count = stream.ReadU16();
    // The count is in code units of two bytes each, and it is checked against the stream before
    // the buffer is sized from it.
    stream.CheckAvailable(count, 2);
    std::u16string units(count, u'\0');
    for (uint16_t i = 0; i < count; ++i) units[i] = static_cast<char16_t>(stream.ReadU16());
    w = Utf16ToUtf8(units);
}

void WriteWideStreamString(TQVStream& stream, const std::string& w) {
    std::u16string units = Utf8ToUtf16(w);
    if (units.size() > 0xFFFF) units.resize(0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(units.size()));
    for (char16_t u : units) stream.WriteU16(static_cast<uint16_t>(u));
}

void ReadStringList(TQVStream& stream, TQVStringList& list) {
    list.clear();
    const uint16_t count = stream.ReadU16();
    // Every entry takes at least its two count bytes.
    stream.CheckAvailable(count, 2);
    if (count > MaxStringListEntries) {
        std::string skipped;
        // ReadStreamString has no length limit of its own, but either string reader would consume
        // the same bytes; the list was cleared above and stays empty.
        for (uint16_t i = 0; i < count; ++i) ReadStreamString(stream, skipped);
        return;
    }
    std::string entry; // shared, so a refused entry repeats the previous one
    for (uint16_t i = 0; i < count; ++i) {
        // A refused first entry is stored as an empty text, since entry starts empty. One item is
        // added per announced entry, so indices into the list match those on the stream.
        ReadScoreString(stream, entry);
        list.push_back(entry);
    }
}

void WriteStringList(TQVStream& stream, const TQVStringList& list) {
    const size_t count = std::min<size_t>(list.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) WriteScoreString(stream, list[i]);
}

void ReadWideStringList(TQVStream& stream, TQVWideStringList& list) {
    list.clear();
    const uint16_t count = stream.ReadU16();
    stream.CheckAvailable(count, 2);
    std::string entry;
    if (count > MaxStringListEntries) {
        for (uint16_t i = 0; i < count; ++i) ReadWideStreamString(stream, entry);
        return;
    }
    for (uint16_t i = 0; i < count; ++i) {
        ReadWideStreamString(stream, entry);
        list.push_back(entry);
    }
}

void WriteWideStringList(TQVStream& stream, const TQVWideStringList& list) {
    const size_t count = std::min<size_t>(list.size(), 0xFFFF);
    stream.WriteU16(static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) WriteWideStreamString(stream, list[i]);
}

// --- temporary files ---------------------------------------------------------

std::optional<std::string> MakeUniqueFileName(const std::string& folder, const std::string& extension) {
    // Seeded once per process; later calls continue the same sequence.
    static std::mt19937 generator(std::random_device{}());
    const int start = std::uniform_int_distribution<int>(0, 99)(generator);
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    // Each of the hundred names is tried once, from a random start.
    for (int k = 0; k < 100; ++k) {
        // The modulo wraps the walk: a start of 98 tries md98, md99, md0, md1 and so on up to
        // md97.
        const std::string name = "md" + std::to_string((start + k) % 100);
        const std::string path = prefix + name + extension;
        // O_EXCL makes the test for an existing file and its creation one step. A separate
        // existence check would let two processes pick the same name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another try. A missing folder or a denied permission would
        // fail for the other names too.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// --- settings strings --------------------------------------------------------

int StrToIntDefault(const std::string& text, int defaultValue) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // An empty text, only spaces or a sign without digits ends here with the default.
    if (i >= text.size()) return defaultValue;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        // A trailing space is refused as well: "12 " gives the default, while " 12" gives 12.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return defaultValue;
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so a long row of digits cannot overflow the 64-bit value. The
        // bound is one above INT32_MAX to let the digits of -2147483648 through; the range test
        // below then refuses the same digits without the minus.
        if (value > 2147483648LL) return defaultValue;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return defaultValue;
    return static_cast<int>(value);
}

int ExtractIntToken(char separator, std::string& s, int defaultValue) {
    const size_t p = s.find(separator);
    // Without a separator s stays whole and is not parsed, so the last value needs a separator
    // after it: with a comma, "12,5" gives 12, and the remaining "5" then gives the default.
    if (p == std::string::npos) return defaultValue;
    const int value = StrToIntDefault(s.substr(0, p), defaultValue);
    // The token is removed even when it was not a number, so the next call reads the following
    // field.
    s.erase(0, p + 1);
    return value;
}

void ExtractStrToken(char separator, std::string& s, const std::string& defaultValue, std::string& result) {
    const size_t p = s.find(separator);
    if (p == std::string::npos) {
        result = defaultValue;
        return;
    }
    // An empty token gives an empty result, not the default: ";x" yields "" and leaves "x".
    result = s.substr(0, p);
    s.erase(0, p + 1);
}

// --- text helpers ------------------------------------------------------------

std::string ReplaceAllText(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // An empty pattern is found at every position and would never advance pos, so the loop would
    // not end.
    if (pattern.empty()) return text;
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t hit = text.find(pattern, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        out += replacement;
        // The search goes on behind the hit in the source text, so a replacement is never searched
        // itself: replacing "aa" by "a" in "aaa" gives "aa".
        pos = hit + pattern.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

namespace {
std::string TwoDigits(int64_t v) {
    std::string s = std::to_string(v);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}
} // namespace

// Hours are not wrapped, while minutes and seconds are: 3723000 ms gives 01:02:03.
std::string MillisecondsToClock(int64_t ms) {
    return TwoDigits(ms / 3600000) + ":" + TwoDigits(ms / 60000 % 60) + ":" + TwoDigits(ms / 1000 % 60);
}

// Whole hours are dropped, so 3723000 ms gives 02:03.
std::string MillisecondsToMinSec(int64_t ms) { return TwoDigits(ms / 60000 % 60) + ":" + TwoDigits(ms / 1000 % 60); }

// Tries the denominators 2 to 9 and keeps the one whose product with x has the smallest fractional
// part. For 0.75 the fractions are 0.5, 0.25 and 0 for 2, 3 and 4, which gives 3/4.
std::string FloatToFractionStr(double x) {
    int best = 2;
    double bestFraction = 0;
    for (int d = 2; d <= 9; ++d) {
        const double product = x * d;
        const double fraction = product - std::trunc(product);
        // The strict comparison keeps the smaller denominator on a tie, so 0.75 stays 3/4 although
        // 8 also gives a whole product.
        if (d == 2 || fraction < bestFraction) {
            best = d;
            bestFraction = fraction;
        }
    }
    const int64_t n = Round(x * best);
    if (n == best) return "1";
    return std::to_string(n) + "/" + std::to_string(best);
}

std::string IntToRoman(int n) {
    static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (n < 0) return "";
    // One X per ten, then the units from the table: 24 gives XX and IV. Zero gives an empty text.
    return std::string(static_cast<size_t>(n / 10), 'X') + units[n % 10];
}

std::string IndexToLetters(int n) {
    if (n < 0) return "";
    std::string s;
    while (n > 25) {
        s.insert(s.begin(), static_cast<char>('A' + n % 26));
        // The letters have no zero digit, hence the minus 1: 25 is Z, 26 is AA, 27 is AB and 701
        // is ZZ.
        n = n / 26 - 1;
    }
    s.insert(s.begin(), static_cast<char>('A' + n));
    return s;
}

// Expects 0-9 or an upper-case A-F, which HexPairsToColor makes sure of; 55 is the code of A less
// 10, so A gives 10.
int HexDigitValue(char c) { return c > '9' ? c - 55 : c - 48; }

// Reads digit pairs as bytes, lowest byte first: "FF8000" becomes 0x000080FF. Characters outside
// 0-9 and A-F, such as a leading #, are skipped without taking a digit's place, and reading stops
// after eight digits.
uint32_t HexPairsToColor(const std::string& text) {
    uint32_t color = 0;
    int digits = 0;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        if (!hex) continue;
        if (digits >= 8) break;
        const int byteIndex = digits / 2;
        // The first digit of a pair is the high half of its byte, so the shifts run 4, 0, 12, 8
        // and so on.
        const int shift = byteIndex * 8 + (digits % 2 == 0 ? 4 : 0);
        color |= static_cast<uint32_t>(HexDigitValue(c)) << shift;
        ++digits;
    }
    return color;
}

uint32_t ParseHexColor(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string t = text.substr(b, e - b);
    if (t.empty()) return 0;
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    return HexPairsToColor(t);
}

std::string DecodeApos(const std::string& text) {
    const size_t p = text.find("&apos;");
    if (p == std::string::npos) return text;
    // The six bytes passed over are the entity itself; later entities in the rest stay as they
    // are.
    return text.substr(0, p) + "'" + text.substr(p + 6, 1000);
}

bool ParseLinkText(const std::string& text, TQVStringList& list) {
    enum { Start, Colon, Slash, Name, Value } state = Start;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case Start:
            if (c == '/') state = Slash;
            else if (c == ':') state = Colon;
            break;
        case Colon:
            if (c == '/') {
                state = Slash;
            } else {
                // The character at i is the first after the colon, so the item keeps its colon and
                // the next one starts here.
                list.push_back(text.substr(0, i));
                start = i;
                state = Name;
            }
            break;
        case Slash: {
            if (c != '/') return true;
            std::string scheme = text.substr(0, i + 1);
            list.push_back(scheme);
            // Upper case serves only the comparison; the list already has the scheme as written.
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
            if (scheme == "DOC://") {
                start = i + 1;
                state = Name;
            } else {
                // Other schemes are not split further, so colons and commas in a web address stay
                // in one item.
                list.push_back(text.substr(i + 1, 10000));
                return false;
            }
            break;
        }
        case Name:
            if (c == ':') {
                list.push_back(text.substr(start, i + 1 - start));
                start = i + 1;
                state = Value;
            }
            break;
        case Value:
            if (c == ',') {
                list.push_back(text.substr(start, i - start));
                start = i + 1;
                state = Name;
            }
            break;
        }
    }
    // Adds what is left when the text ends. After a final colon or comma start equals the size,
    // and the item is empty.
    list.push_back(text.substr(std::min(start, text.size())));
    return false;
}

// --- geometry and units ------------------------------------------------------

void NormalizeRect(const TQVRect& rect, TQVPoint& topLeft, TQVPoint& bottomRight) {
    topLeft = {std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom)};
    bottomRight = {std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom)};
}

void RectToBounds(int x1, int y1, int x2, int y2, int& left, int& top, int& width, int& height) {
    left = std::min(x1, x2);
    top = std::min(y1, y2);
    width = std::abs(x2 - x1);
    height = std::abs(y2 - y1);
}

double TenthsMMToMetric(TQVMetrix metrix, double value) {
    switch (metrix) {
    case TQVMetrix::rmMM: return value / 10.0;
    case TQVMetrix::rmInches: return value / 254.0;
    // One inch is 254 tenths of a millimetre, so the divisor is the size of one pixel in tenths;
    // MetricToTenthsMM multiplies by the same factor.
    case TQVMetrix::rmPixels: return value / (254.0 / PixelsPerInch);
    }
    return value;
}

double MetricToTenthsMM(TQVMetrix metrix, double value) {
    switch (metrix) {
    case TQVMetrix::rmMM: return value * 10.0;
    case TQVMetrix::rmInches: return value * 254.0;
    case TQVMetrix::rmPixels: return value * (254.0 / PixelsPerInch);
    }
    return value;
}

int TenthsMMToPixels(double value) { return static_cast<int>(Round(value / (254.0 / PixelsPerInch))); }

namespace {
// Stays 0.0 until ReadOSVersion succeeds.
TQVOSVersion GOSVersion;
}

void ReadOSVersion() {
    utsname info{};
    if (uname(&info) == 0) {
        int major = 0, minor = 0;
        // A release such as "6.8.0-generic" gives 6 and 8. A lone major number is accepted with
        // minor 0, and unreadable text keeps the earlier value.
        if (std::sscanf(info.release, "%d.%d", &major, &minor) >= 1) GOSVersion = {major, minor};
    }
}

TQVOSVersion OSVersion() { return GOSVersion; }

bool SameText(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal does not know where b ends. The
    // casts matter too: std::tolower is undefined for negative char values, which UTF-8 bytes can
    // be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace qv
