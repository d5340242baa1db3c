/*
 * Converts text between single-byte ANSI code pages, UTF-8 and UTF-16, going through Unicode code
 * points. Bytes below 0x80 are the same in each code page; the upper half goes through a 128-entry
 * table towards Unicode and through a hash map built from that table on the way back. The
 * overloads without a code page use one process-wide setting, taken from the environment at its
 * first use unless it was set before. Malformed UTF-8 never stops a conversion by itself: it
 * becomes U+FFFD, and only the exact conversion to ANSI then fails.
 */
#include "platform/base/codepage.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <unordered_map>

namespace qv {

namespace {

// Unicode code points of the bytes 0x80..0xFF. Bytes the code page leaves
// undefined stand for the C1 control of the same value, so every byte
// converts to Unicode and back unchanged.
constexpr std::array<char16_t, 128> Table1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Cyrillic. The one undefined byte is 0x98, which stands for U+0098.
constexpr std::array<char16_t, 128> Table1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Central European (Polish, Czech, Hungarian ...).
constexpr std::array<char16_t, 128> Table1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// 0 means that no code page has been chosen yet; AnsiCodePage then settles it.
std::atomic<int> GCodePage{0};

// The table is indexed by the byte minus 0x80. Any other code page value falls back to 1252, as in
// ReverseTable, so that both directions agree.
const std::array<char16_t, 128>& HighTable(TQVCodePage cp) {
    switch (cp) {
    case TQVCodePage::Windows1251: return Table1251;
    case TQVCodePage::Windows1250: return Table1250;
    default: return Table1252;
    }
}

// Code point to byte, for the upper half only. The euro sign U+20AC gives 0x80 in 1252 but 0x88 in
// 1251. The maps are built on the first call, which the language makes thread-safe for local
// statics, and are only read afterwards, so the returned reference stays valid.
const std::unordered_map<char32_t, uint8_t>& ReverseTable(TQVCodePage cp) {
    static const auto build = [](const std::array<char16_t, 128>& t) {
        std::unordered_map<char32_t, uint8_t> m;
        for (int i = 0; i < 128; ++i) m.emplace(t[i], static_cast<uint8_t>(0x80 + i));
        return m;
    };
    static const std::unordered_map<char32_t, uint8_t> r1252 = build(Table1252);
    static const std::unordered_map<char32_t, uint8_t> r1251 = build(Table1251);
    static const std::unordered_map<char32_t, uint8_t> r1250 = build(Table1250);
    switch (cp) {
    case TQVCodePage::Windows1251: return r1251;
    case TQVCodePage::Windows1250: return r1250;
    default: return r1252;
    }
}

// Writes one to four bytes by the size of the code point: U+20AC becomes E2 82 AC. Surrogates are
// not refused; a lone one takes the three-byte form that DecodeUtf8 reads back.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one code point at text[i] and advances i; a malformed sequence
// gives U+FFFD for its first byte. Encoded surrogates are accepted so that
// unpaired UTF-16 code units survive a round trip.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    // The caller must make sure that i is inside the text.
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte gives the length and the top bits. The length stays 0 for a stray continuation
    // byte (0x80..0xBF) and for 0xF8 and above.
    int len = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) { len = 2; c = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; c = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; c = b0 & 0x07; }
    // A sequence cut off by the end of the text advances by one byte only, so its other bytes are
    // looked at again: a final E2 82 gives two U+FFFD.
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        // Skipping only the lead byte keeps the valid text behind it: C3 41 gives U+FFFD and then
        // the letter A.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // The smallest code point that needs each length, indexed by the length. It refuses overlong
    // forms: C0 AF would decode to 0x2F, below the 0x80 that two bytes must reach. F4 90 80 80
    // gives 0x110000 and fails the upper bound instead.
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < minimum[len] || c > 0x10FFFF) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return c;
}

} // namespace

// Looks at the first two letters only, in lower case: "ru_RU.UTF-8" gives 1251, and an empty name
// gives 1252. The Central European page is not chosen here; it has to be set or passed explicitly.
TQVCodePage CodePageForLocale(std::string_view localeName) {
    if (localeName.substr(0, 2) == "ru" || localeName.substr(0, 2) == "uk") return TQVCodePage::Windows1251;
    return TQVCodePage::Windows1252;
}

TQVCodePage AnsiCodePage() {
    int cp = GCodePage.load();
    if (cp == 0) {
        // In the order POSIX gives them precedence; a variable that is set but empty counts as not
        // set.
        const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        std::string locale;
        for (const char* n : names) {
            const char* v = std::getenv(n);
            if (v && *v) {
                locale = v;
                break;
            }
        }
        cp = static_cast<int>(CodePageForLocale(locale));
        // Kept for later calls, so a change of the environment after this has no effect until
        // SetAnsiCodePage is called.
        GCodePage.store(cp);
    }
    return static_cast<TQVCodePage>(cp);
}

void SetAnsiCodePage(TQVCodePage codePage) { GCodePage.store(static_cast<int>(codePage)); }

// No byte is lost or refused, since the tables have an entry for each upper byte. In 1252 the byte
// 0xE9 becomes C3 A9.
std::string AnsiToUtf8(std::string_view ansi, TQVCodePage codePage) {
    const auto& table = HighTable(codePage);
    std::string out;
    out.reserve(ansi.size());
    for (char ch : ansi) {
        // char may be signed, and 0xE9 would then be negative and fail both the comparison and the
        // index.
        const auto b = static_cast<uint8_t>(ch);
        if (b < 0x80) out += ch;
        else AppendUtf8(out, table[b - 0x80]);
    }
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) { return AnsiToUtf8(ansi, AnsiCodePage()); }

namespace {

// The ANSI form of `utf8`; a character the code page lacks (malformed UTF-8
// decodes to U+FFFD, which no code page holds) becomes '?', or fails the
// conversion when `exact`.
bool ConvertToAnsi(std::string_view utf8, TQVCodePage codePage, bool exact, std::string& out) {
    // Each decoded code point gives one byte, so a four-byte character missing from the code page
    // becomes a single '?'. When an exact conversion fails, `out` still holds the part converted
    // so far.
    const auto& reverse = ReverseTable(codePage);
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = DecodeUtf8(utf8, i);
        // ASCII is not in the reverse map, so it has to be handled before the lookup.
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto it = reverse.find(c);
        if (it == reverse.end() && exact) return false;
        out += it != reverse.end() ? static_cast<char>(it->second) : '?';
    }
    return true;
}

} // namespace

std::string Utf8ToAnsi(std::string_view utf8, TQVCodePage codePage) {
    std::string out;
    // The result can be ignored, as only an exact conversion returns false.
    ConvertToAnsi(utf8, codePage, false, out);
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) { return Utf8ToAnsi(utf8, AnsiCodePage()); }

// The partial text of a failed conversion is dropped here. Empty input gives an empty string, not
// nullopt.
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, TQVCodePage codePage) {
    std::string out;
    if (!ConvertToAnsi(utf8, codePage, true, out)) return std::nullopt;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. An unpaired one, also at the end of the text, passes
        // through as it is.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = DecodeUtf8(utf8, i);
        // The reverse of the pairing in Utf16ToUtf8: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // This also takes lone surrogates that DecodeUtf8 let through, which restores the
            // original code unit.
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace qv
