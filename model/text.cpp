/*
 * Turns formatted text into styled runs and page marks into number or date strings, and copies,
 * streams and edits both through their byte records. For a text, Tokenize fills the tokens from
 * Lines, and BuildRuns then makes one run list per line. Runs name their tokens by index, so after
 * a change of the lines both steps are needed, in that order. Loading reads the sections that are
 * present and then converts the fields of older files. The property methods map ids to record
 * fields, except that piText stands for the font name.
 */
#include "model/text.h"

#include "model/block.h"
#include "model/elementfields.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "platform/base/units.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace qv {

namespace {

// Texts from files below this version get their part position and part draw flags from the
// ordinary ones on loading.
constexpr uint16_t PartViewVersion = 1033;
// Files before this one kept a page number's style in the low nibble.
constexpr int PageMarkStyleVersion = 1027;

namespace Tag {
// Bold to StrikeOut must stay consecutive, because BuildRuns takes the distance from Bold as the
// style bit: Underline, 6 - 4 = 2, gives the value 4.
constexpr uint8_t Font = 1, Size = 2, Name = 3, Bold = 4, Italic = 5, Underline = 6, StrikeOut = 7, Color = 8,
                  Paragraph = 9, Anchor = 10, Href = 11, Break = 12;
}

// The formatting in force at one nesting level. A tag pushes a copy of the enclosing scope and
// attributes change only that copy, so popping it brings the outer formatting back.
struct TRunScope {
    std::string FontName;
    int Size = 0;
    int32_t Color = 0;
    uint16_t Link = 0;
    uint8_t Style = 0;
};

// The characters of a token, without quotes, "<", "=" and ">", trimmed.
std::string AttributeText(const TQVWideStringList& lines, const TQVTextToken& token) {
    // Last is inclusive, so a token with Last before First is empty; it gives an empty value, as
    // does a line number outside the list.
    if (token.Line < 0 || token.Line >= static_cast<int>(lines.size()) || token.Last < token.First) return {};
    const std::string& line = lines[static_cast<size_t>(token.Line)];
    std::string value;
    // Both ends are kept within the line, so a token reaching past it yields just the characters
    // that exist.
    for (int i = std::max(token.First, 0); i <= token.Last && i < static_cast<int>(line.size()); ++i) {
        const char c = line[static_cast<size_t>(i)];
        if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '>') continue;
        value += c;
    }
    // The cast keeps bytes of 128 and above from counting as negative and being trimmed as blanks.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!value.empty() && blank(value.back())) value.pop_back();
    size_t first = 0;
    while (first < value.size() && blank(value[first])) ++first;
    return value.substr(first);
}

} // namespace

// --- TQVText -----------------------------------------------------------------

TQVText::TQVText(TQVObject* owner) : TQVItem(owner) {
    FItemType = itText;
    SetDataSize(TextRec::Size);
    FData.SetU8(TextRec::Reserved32, 1);
}

void TQVText::Assign(const TQVObject& source) {
    // A source of another class has none of these fields, so it is left to the base class.
    const auto* other = dynamic_cast<const TQVText*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FontName = other->FontName;
    SecondText = other->SecondText;
    // The size belongs to the layout, so the copy starts unmeasured.
    FData.SetU16(TextRec::Width, 0);
    FData.SetU16(TextRec::Height, 0);
    // Tokens and runs are not copied; they still describe the earlier lines until Tokenize and
    // BuildRuns are called.
    Lines = other->Lines;
}

int16_t TQVText::GetX(TQVViewStyle s) const { return GetViewI16(FData, s, TextRec::X, TextRec::PartX); }
int16_t TQVText::GetY(TQVViewStyle s) const { return GetViewI16(FData, s, TextRec::Y, TextRec::PartY); }
void TQVText::SetX(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, TextRec::X, TextRec::PartX, v); }
void TQVText::SetY(TQVViewStyle s, int16_t v) { SetViewI16(FData, s, TextRec::Y, TextRec::PartY, v); }

void TQVText::SetFontSize(float size) { SetSingleWithByte(FData, TextRec::FontSize, TextRec::FontSizeByte, size); }

void TQVText::Tokenize() { ParseFormattedText(Lines, FTokens); }

// Walks the tokens once with a stack of scopes: text becomes runs in the innermost formatting,
// tags push or pop scopes, and attribute values change the scope on top. Lists from an earlier
// build are reused and cut to length, so line and run count what is valid in this build.
void TQVText::BuildRuns() {
    size_t line = 0;
    size_t run = 0;
    // Cuts off runs left from an earlier build and moves on. A line without runs still gets an
    // empty list, so blank lines keep their place.
    auto endLine = [&] {
        if (FRuns.size() <= line) FRuns.resize(line + 1);
        FRuns[line].resize(run);
        ++line;
        run = 0;
    };
    auto append = [&](const TRunScope& scope, size_t tokenIndex) {
        if (FRuns.size() <= line) FRuns.resize(line + 1);
        TQVTextRunLine& runs = FRuns[line];
        if (runs.size() <= run) runs.resize(run + 1);
        TQVTextRun& r = runs[run++];
        // Resets the measurements too, so the layout's old offsets and sizes do not survive a
        // rebuild.
        r = TQVTextRun{};
        r.TokenIndex = static_cast<uint16_t>(tokenIndex);
        r.Link = scope.Link;
        r.Color = scope.Color;
        // Only the four font bits go into a run; the smooth flag in bit 4 is masked out, so 0x11
        // becomes 0x01.
        r.Style = scope.Style & 0x0F;
        r.Size = static_cast<uint16_t>(scope.Size);
        r.FontName = scope.FontName;
    };

    TRunScope root;
    root.FontName = FontName;
    // Runs hold whole sizes: a text of 12.4 points starts with 12.
    root.Size = static_cast<int>(Round(FontSize()));
    root.Color = FData.I32(TextRec::Color);
    root.Style = FData.U8(TextRec::FontStyle);
    // The scopes opened by tags, innermost last (a stack, so deep nesting
    // in a damaged text cannot exhaust the call stack).
    std::vector<TRunScope> scopes{root};
    // The attribute whose value is awaited. An attribute name without a use here sets it to 0, and
    // its value is then passed over.
    uint8_t pending = 0;
    for (size_t t = 0; t < FTokens.size(); ++t) {
        const TQVTextToken& token = FTokens[t];
        bool stop = false;
        switch (token.Kind) {
        case TextTokenKind::Text:
            if (token.Last >= token.First) append(scopes.back(), t);
            break;
        case TextTokenKind::OpeningTag:
            switch (token.TagCode) {
            case Tag::Bold: case Tag::Italic: case Tag::Underline: case Tag::StrikeOut: {
                TRunScope nested = scopes.back();
                // Styles add up through nesting: italic (bit 1) inside bold (bit 0) gives 3.
                nested.Style |= static_cast<uint8_t>(1u << (token.TagCode - Tag::Bold));
                scopes.push_back(std::move(nested));
                break;
            }
            // These tags change nothing by themselves; the copied scope is there to take the
            // attribute values that follow.
            case Tag::Font: case Tag::Paragraph: case Tag::Anchor: scopes.push_back(scopes.back()); break;
            // A break leaves the scopes alone, so the formatting goes on in the next line.
            case Tag::Break: endLine(); break;
            default: break;
            }
            break;
        case TextTokenKind::ClosingTag:
            switch (token.TagCode) {
            // A closing paragraph tag ends its line first and then its scope, like the other
            // closing tags.
            case Tag::Paragraph: endLine(); [[fallthrough]];
            case Tag::Font: case Tag::Bold: case Tag::Italic: case Tag::Underline: case Tag::StrikeOut:
            case Tag::Anchor:
                // Closing tags are not matched by kind; each of these pops the innermost scope.
                // The root must stay, since scopes.back() needs an element, so a closing tag with
                // nothing open ends the run building there.
                if (scopes.size() == 1) stop = true;
                else scopes.pop_back();
                break;
            default: break;
            }
            break;
        case TextTokenKind::AttributeName:
            pending = (token.TagCode == Tag::Size || token.TagCode == Tag::Name || token.TagCode == Tag::Color ||
                       token.TagCode == Tag::Href)
                          ? token.TagCode
                          : 0;
            break;
        case TextTokenKind::AttributeValue: {
            const std::string value = AttributeText(Lines, token);
            TRunScope& scope = scopes.back();
            if (pending == Tag::Size) {
                int size = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
                // Only a value that is a whole number from start to end counts: 12 sets the size,
                // while 12pt or an empty value keeps the size in force.
                if (ec == std::errc() && end == value.data() + value.size() && !value.empty()) scope.Size = size;
            } else if (pending == Tag::Name) {
                scope.FontName = value;
            } else if (pending == Tag::Color) {
                scope.Color = static_cast<int32_t>(ParseHexColor(value));
            } else if (pending == Tag::Href) {
                // The index cannot be 0, the mark for no link, because an attribute name token
                // must have come before the value.
                scope.Link = static_cast<uint16_t>(t);
            }
            break;
        }
        default: break; // a tag ending with a slash opens nothing and ends nothing
        }
        // The breaks above leave only the switch, so the flag is needed to leave the loop.
        if (stop) break;
    }
    // Closes the line still open. A text without tokens therefore has one empty line, and one that
    // ends with a break has an empty line after it.
    endLine();
    // Drops whole lines left from a longer earlier build.
    FRuns.resize(line);
    FHasRuns = true;
}

void TQVText::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadWideStringList(stream, Lines);
        if (block.Has(3)) ReadScoreString(stream, FontName);
        if (block.Has(4)) ReadScoreString(stream, SecondText);
        // A version of 0 skips the conversion. Otherwise 1032 still copies the fields and 1033
        // keeps the part fields as read.
        if (StreamVersion() != 0 && StreamVersion() < PartViewVersion) {
            FData.SetI16(TextRec::PartX, FData.I16(TextRec::X));
            FData.SetI16(TextRec::PartY, FData.I16(TextRec::Y));
            FData.SetU8(TextRec::PartDrawFlags, FData.U8(TextRec::DrawFlags));
        }
        // Old records hold the size in the byte alone, so a byte of 12 becomes 12.0 points.
        if (FontSize() == 0 && FData.U8(TextRec::FontSizeByte) != 0)
            FData.SetSingle(TextRec::FontSize, FData.U8(TextRec::FontSizeByte));
    });
    // Set again after reading, because the stored record has replaced the constructor's value.
    FData.SetU8(TextRec::Reserved32, 1);
}

void TQVText::SaveToStream(TQVStream& stream) const {
    // The count must match the sections written below, and their order the section numbers that
    // LoadFromStream asks for.
    TQVBlockWriter block(stream, 4);
    WriteRecordSection(stream, FData);
    WriteWideStringList(stream, Lines);
    WriteScoreString(stream, FontName);
    WriteScoreString(stream, SecondText);
    block.Finish();
}

void TQVText::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piText, piFontSize, piBold, piItalic, piUnderline, piStrikeOut,
                    piSmoothText, piDrawFlags, piPlacementHigh, piColor, piOnEveryPage},
                   9);
}

TQVVariant TQVText::GetPropertyValue(TQVViewStyle vs, uint8_t id) const {
    switch (id) {
    case piOffsetX: return GetX(vs);
    case piOffsetY: return GetY(vs);
    case piColor: return FData.I32(TextRec::Color);
    case piText: return FontName;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        // The bit number is the distance from piBold, so the five ids must be consecutive and in
        // the order of bits 0 to 4 of FontStyle.
        return FData.Bit(TextRec::FontStyle, id - piBold);
    case piFontSize: return static_cast<double>(FontSize());
    // Mask 3 after a shift of 4 reads the line alignment in bits 4-5: flags of 0x21 give 2.
    case piDrawFlags: return static_cast<uint32_t>(GetBits(FData, TextRec::DrawFlags, 3, 4));
    case piPlacementLow: return GetBits(FData, TextRec::Placement, 0x0F, 0);
    case piPlacementHigh: return static_cast<uint32_t>(GetBits(FData, TextRec::Placement, 0x0F, 4));
    case piOnEveryPage: return FData.U16(TextRec::Page) == 0;
    default: return {};
    }
}

void TQVText::SetPropertyValue(TQVViewStyle vs, uint8_t id, const TQVVariant& value) {
    // Worked out before the id is looked at; the font name, flag and font size cases read the
    // variant itself instead.
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: SetX(vs, static_cast<int16_t>(n)); break;
    case piOffsetY: SetY(vs, static_cast<int16_t>(n)); break;
    case piColor: FData.SetI32(TextRec::Color, static_cast<int32_t>(n)); break;
    case piText: FontName = VariantToString(value); break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        FData.SetBit(TextRec::FontStyle, id - piBold, VariantToBool(value));
        break;
    // Goes through SetFontSize so that the byte copy of the size stays in step.
    case piFontSize: SetFontSize(static_cast<float>(VariantToFloat(value))); break;
    case piDrawFlags: SetBits(FData, TextRec::DrawFlags, 3, 4, static_cast<uint32_t>(n)); break;
    // The two placements share one byte, so each is written through its own nibble.
    case piPlacementLow: SetBits(FData, TextRec::Placement, 0x0F, 0, static_cast<uint32_t>(n)); break;
    case piPlacementHigh: SetBits(FData, TextRec::Placement, 0x0F, 4, static_cast<uint32_t>(n)); break;
    case piOnEveryPage: SetOnEveryPage(*this, TextRec::Page, VariantToBool(value)); break;
    default: break;
    }
}

// --- TQVPageMark -------------------------------------------------------------

TQVPageMark::TQVPageMark(TQVObject* owner) : TQVItem(owner) {
    FItemType = itPageMark;
    SetDataSize(PageMarkRec::Size);
}

void TQVPageMark::Assign(const TQVObject& source) {
    const auto* other = dynamic_cast<const TQVPageMark*>(&source);
    if (!other) {
        TQVItem::Assign(source);
        return;
    }
    SetType(other->ItemType());
    FData = other->FData;
    FontName = other->FontName;
    // As with texts, the copy has to be measured again by the layout.
    FData.SetU16(PageMarkRec::Width, 0);
    FData.SetU16(PageMarkRec::Height, 0);
}

std::string TQVPageMark::PageNumberText(int pageIndex, int pageCount) const {
    std::string out;
    PageNumberText(pageIndex, std::to_string(pageCount).c_str(), out);
    return out;
}

void TQVPageMark::PageNumberText(int pageIndex, const char* total, std::string& out) const {
    const uint8_t flags = FData.U8(PageMarkRec::MarkFlags);
    // n counts from 0, and a negative page index counts as 0. Page index 4 with an offset of 2
    // gives n = 6, shown as 7.
    const int n = std::max(pageIndex, 0) + FData.U16(PageMarkRec::NumberOffset);
    const bool withTotal = (flags & 3) == 1;
    char number[16];
    std::snprintf(number, sizeof number, "%d", n + 1);
    auto addTotal = [&] {
        if (!withTotal) return;
        out += '/';
        out += total;
    };
    out.clear();
    switch (flags >> 4) {
    // The total stays inside the hyphens: page 7 of 12 becomes -7/12-.
    case 1:
        out += '-';
        out += number;
        addTotal();
        out += '-';
        break;
    case 2:
        // Letters are taken from the index counted from 0, so n goes in unchanged, while the
        // decimal and roman styles use n + 1.
        out += IndexToLetters(n);
        // Must run before the total is added: the shift suits capital letters only and would
        // garble the slash and the digits.
        for (char& c : out) c = static_cast<char>(c - 'A' + 'a');
        addTotal();
        break;
    case 3:
        out += IndexToLetters(n);
        addTotal();
        break;
    case 4: out += IntToRoman(n + 1); break;
    // Style 0 and the styles above 4 give the plain decimal number.
    default:
        out += number;
        addTotal();
        break;
    }
}

std::string TQVPageMark::DateText(const std::tm& time) const {
    std::string out;
    DateText(time, out);
    return out;
}

void TQVPageMark::DateText(const std::tm& time, std::string& out) const {
    out.clear();
    const int format = FData.U8(PageMarkRec::MarkFlags) >> 4;
    // Four bits can also hold 10 to 15; out has been cleared by then, so no earlier text remains.
    if (format > 9) return;
    // Brings any value into 0 to 99, so that each field keeps its two digits: 105 gives 5 and -1
    // gives 99.
    auto two = [](int v) { return (v % 100 + 100) % 100; };
    // tm_mon counts from 0, so January needs the 1 added.
    const int dd = two(time.tm_mday), mm = two(time.tm_mon + 1), hh = two(time.tm_hour), nn = two(time.tm_min),
              ss = two(time.tm_sec);
    // tm_year counts from 1900, so 124 gives 2024; the clamp keeps the year to four digits.
    const int yyyy = std::clamp(time.tm_year + 1900, 0, 9999);
    char buffer[64];
    switch (format) {
    case 0: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", dd, mm, yyyy); break;
    case 1: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", dd, mm, yyyy); break;
    case 2: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d", dd, mm, yyyy, hh, nn); break;
    case 3: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d %02d:%02d:%02d", dd, mm, yyyy, hh, nn, ss); break;
    case 4: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", mm, dd, yyyy); break;
    case 5: std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", mm, dd, yyyy); break;
    case 6: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d", mm, dd, yyyy, hh, nn); break;
    case 7: std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d %02d:%02d:%02d", mm, dd, yyyy, hh, nn, ss); break;
    case 8: std::snprintf(buffer, sizeof buffer, "%02d:%02d", hh, nn); break;
    // Only format 9 arrives here, as higher ones have returned above.
    default: std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hh, nn, ss); break;
    }
    out += buffer;
}

void TQVPageMark::LoadFromStream(TQVStream& stream) {
    ReadBlock(stream, [&](TQVBlockReader& block) {
        if (block.Has(1)) ReadRecordSection(stream, FData);
        if (block.Has(2)) ReadScoreString(stream, FontName);
        // The score, or the score of a piece or part, tells the file version.
        TQVScore* score = nullptr;
        if (auto* s = dynamic_cast<TQVScore*>(Owner())) score = s;
        else if (auto* piece = dynamic_cast<TQVPiece*>(Owner())) score = piece->Score();
        else if (auto* part = dynamic_cast<TQVPart*>(Owner())) score = part->Score();
        // Moves the old style to bits 4-7, where the text methods read it: 0x02 becomes 0x20,
        // lower-case letters. The low bits become 0, so the page count is off. When the owner
        // leads to no score, the flags stay as read.
        if (score && score->FileVersion() < PageMarkStyleVersion)
            FData.SetU8(PageMarkRec::MarkFlags, static_cast<uint8_t>(FData.U8(PageMarkRec::MarkFlags) << 4));
    });
}

void TQVPageMark::SaveToStream(TQVStream& stream) const {
    TQVBlockWriter block(stream, 2);
    WriteRecordSection(stream, FData);
    WriteScoreString(stream, FontName);
    block.Finish();
}

void TQVPageMark::GetPropertyIds(std::vector<int>& list) const {
    AddPropertyIds(*this, list,
                   {piOffsetX, piOffsetY, piHorizontalPlacement, piVerticalPlacement, piText, piFontSize,
                    piBold, piItalic, piUnderline, piStrikeOut, piSmoothText, piWithPageCount},
                   12);
    // A style template offers neither a first number nor the choice of every page.
    if (IsStyleTemplate(*this)) return;
    // Only a page number counts from a first number; a date and time mark has no use for one.
    if (FData.U8(PageMarkRec::MarkKind) == 0) list.push_back(piFirstNumber);
    list.push_back(piOnEveryPage);
}

// The view style is ignored, as a page mark has one position for all views.
TQVVariant TQVPageMark::GetPropertyValue(TQVViewStyle, uint8_t id) const {
    switch (id) {
    case piOffsetX: return FData.I16(PageMarkRec::X);
    case piOffsetY: return FData.I16(PageMarkRec::Y);
    case piText: return FontName;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        return FData.Bit(PageMarkRec::FontStyle, id - piBold);
    case piFontSize: return FData.U8(PageMarkRec::FontSize);
    // Only the value 1 counts as on; 2 and 3 read as off, just as PageNumberText treats them.
    case piWithPageCount: return GetBits(FData, PageMarkRec::MarkFlags, 3, 0) == 1;
    // The record holds an offset and the property the number of the first page, so an offset of 4
    // reads as 5.
    case piFirstNumber: return static_cast<uint32_t>(FData.U16(PageMarkRec::NumberOffset) + 1);
    // Vertical placement sits in bits 2-3 and horizontal in bits 0-1: a byte of 9 gives 2 and 1.
    case piVerticalPlacement: return static_cast<uint32_t>(GetBits(FData, PageMarkRec::Placement, 3, 2));
    case piHorizontalPlacement: return GetBits(FData, PageMarkRec::Placement, 3, 0);
    case piOnEveryPage: return FData.U16(PageMarkRec::Page) == 0;
    default: return {};
    }
}

void TQVPageMark::SetPropertyValue(TQVViewStyle, uint8_t id, const TQVVariant& value) {
    const int64_t n = VariantToInt(value);
    switch (id) {
    case piOffsetX: FData.SetI16(PageMarkRec::X, static_cast<int16_t>(n)); break;
    case piOffsetY: FData.SetI16(PageMarkRec::Y, static_cast<int16_t>(n)); break;
    case piText: FontName = VariantToString(value); break;
    case piBold: case piItalic: case piUnderline: case piStrikeOut: case piSmoothText:
        FData.SetBit(PageMarkRec::FontStyle, id - piBold, VariantToBool(value));
        break;
    // Page marks keep only a whole size in one byte, without the fractional size a text has.
    case piFontSize: FData.SetU8(PageMarkRec::FontSize, static_cast<uint8_t>(n)); break;
    case piWithPageCount: SetBits(FData, PageMarkRec::MarkFlags, 3, 0, VariantToBool(value) ? 1 : 0); break;
    // Undoes the 1 added on reading, so a first number of 1 stores 0. Numbers from 1 to 65536 fit
    // the 16-bit offset.
    case piFirstNumber: FData.SetU16(PageMarkRec::NumberOffset, static_cast<uint16_t>(n - 1)); break;
    case piVerticalPlacement: SetBits(FData, PageMarkRec::Placement, 3, 2, static_cast<uint32_t>(n)); break;
    case piHorizontalPlacement: SetBits(FData, PageMarkRec::Placement, 3, 0, static_cast<uint32_t>(n)); break;
    case piOnEveryPage: SetOnEveryPage(*this, PageMarkRec::Page, VariantToBool(value)); break;
    default: break;
    }
}

} // namespace qv
