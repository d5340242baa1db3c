// Conversions between the UTF-8 text held in memory and the byte forms of
// stored strings: the ANSI code page (Windows-1252, or Windows-1251 where the
// user's locale is Russian or Ukrainian; Windows-1250 for the Polish language
// file) and UTF-16LE code units.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class TQVCodePage { Windows1252 = 1252, Windows1251 = 1251, Windows1250 = 1250 };

// The code page for a locale name such as "ru_RU.UTF-8".
TQVCodePage CodePageForLocale(std::string_view localeName);
// The process's ANSI code page, taken from the locale at first use.
TQVCodePage AnsiCodePage();
void SetAnsiCodePage(TQVCodePage codePage);

// Every byte has a Unicode form, so ANSI -> UTF-8 -> ANSI is exact.
std::string AnsiToUtf8(std::string_view ansi);
std::string AnsiToUtf8(std::string_view ansi, TQVCodePage codePage);
// Characters the code page cannot show become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string Utf8ToAnsi(std::string_view utf8, TQVCodePage codePage);
// The same, or nothing when the text holds a character the code page lacks
// (or is not UTF-8).
std::optional<std::string> Utf8ToAnsiExact(std::string_view utf8, TQVCodePage codePage);

// Unpaired surrogates are carried through as three-byte sequences, so any
// sequence of UTF-16 code units survives UTF-16 -> UTF-8 -> UTF-16.
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

} // namespace qv
