// Free texts (200) and page marks (215): page-level objects of the score, a
// piece or a part, and texts also in measures and measure columns.
#pragma once

#include "model/pluginwrappers.h"
#include "model/item.h"
#include "model/musichelpers.h"
#include "model/routines.h"

#include <ctime>
#include <string>
#include <vector>

namespace qv {

// Offsets in the 40-byte text record.
namespace TextRec {
constexpr size_t Size = 40;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;        // u16, computed by the layout
constexpr size_t Height = 6;
constexpr size_t Page = 8;         // u16, 0 = every page
constexpr size_t DrawFlags = 10;   // bit 0 behind the music, bits 4-5 line alignment
constexpr size_t FontSizeByte = 11;
constexpr size_t FontStyle = 12;   // bits 0-3 bold, italic, underline, strike-out; bit 4 smooth
constexpr size_t Color = 16;       // i32
constexpr size_t Angle = 20;       // u16 degrees
constexpr size_t TextKind = 22;    // 0 free, 1 title, 2 subtitle, 3 composer, 4 lyricist, 5 footer
constexpr size_t StaffVoice = 23;
constexpr size_t Tick = 24;        // i16
constexpr size_t PartX = 26;
constexpr size_t PartY = 28;
constexpr size_t PartDrawFlags = 30;
constexpr size_t Placement = 31;   // low nibble id 86, high nibble horizontal placement
constexpr size_t Reserved32 = 32;  // 1 after construction and loading
constexpr size_t FontSize = 36;    // f32 points; 0 in old records
} // namespace TextRec

// One run of formatted text: a text token drawn with one font, size, colour
// and style. The page layout measures it: OffsetX and OffsetY are the run's
// start and its line's top from the text's top-left corner, Width its
// advance and Height its line's height (eighths).
struct TQVTextRun {
    uint8_t Kind = 0;        // 0 text run
    uint16_t TokenIndex = 0;
    uint16_t Link = 0;       // index of the href value token of the enclosing link; 0 none
    int32_t Color = 0;
    uint8_t Style = 0;       // bits 0-3 as FontStyle
    uint16_t Size = 0;
    std::string FontName;
    double Width = 0, Height = 0, OffsetX = 0, OffsetY = 0;
};
using TQVTextRunLine = std::vector<TQVTextRun>;

class TQVText : public TQVItem {
public:
    explicit TQVText(TQVObject* owner);
    const char* ClassName() const override { return "TQVText"; }

    void Assign(const TQVObject& source) override;

    int16_t GetX(TQVViewStyle style) const;
    int16_t GetY(TQVViewStyle style) const;
    void SetX(TQVViewStyle style, int16_t value);
    void SetY(TQVViewStyle style, int16_t value);
    float FontSize() const { return FData.Single(TextRec::FontSize); }
    // Stores the size and its rounded byte (ties to even).
    void SetFontSize(float size);
    void ClearLines() { Lines.clear(); }
    void ClearTextLines() override { ClearLines(); }

    // Splits the lines into formatted-text tokens.
    void Tokenize();
    // Rebuilds the run cache from the tokens.
    void BuildRuns();
    void FreeRuns() { FRuns.clear(); FHasRuns = false; }
    // The run cache: one run list per line; empty until built.
    bool HasRuns() const { return FHasRuns; }
    const std::vector<TQVTextRunLine>& Runs() const { return FRuns; }
    std::vector<TQVTextRunLine>& Runs() { return FRuns; }
    const std::vector<TQVTextToken>& Tokens() const { return FTokens; }
    int TokenCount() const { return static_cast<int>(FTokens.size()); }

    std::string FontName;   // empty: the score's default text font for the kind
    TQVWideStringList Lines;
    std::string SecondText;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

private:
    std::vector<TQVTextRunLine> FRuns;
    bool FHasRuns = false;
    std::vector<TQVTextToken> FTokens;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVText& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVText FPluginWrapper{this};
};

// Offsets in the 28-byte page mark record.
namespace PageMarkRec {
constexpr size_t Size = 28;
constexpr size_t X = 0;
constexpr size_t Y = 2;
constexpr size_t Width = 4;
constexpr size_t Height = 6;
constexpr size_t MarkKind = 8;     // 0 page number, else date and time
constexpr size_t Page = 10;
constexpr size_t MarkFlags = 12;   // bits 0-1 page count, bit 3 placed, bits 4-7 number style or date format
constexpr size_t FontSize = 13;
constexpr size_t FontStyle = 14;
constexpr size_t Color = 16;
constexpr size_t NumberOffset = 22; // u16, added to the page index
constexpr size_t Placement = 24;   // bits 0-1 horizontal, bits 2-3 vertical
} // namespace PageMarkRec

class TQVPageMark : public TQVItem {
public:
    explicit TQVPageMark(TQVObject* owner);
    const char* ClassName() const override { return "TQVPageMark"; }

    void Assign(const TQVObject& source) override;

    std::string FontName; // empty: the score's first text font

    // A page number (MarkKind 0) on the page of an index among pageCount
    // pages: the number page index + NumberOffset + 1 in the style of
    // MarkFlags bits 4-7 (decimal, between hyphens, lower-case or upper-case
    // letters going on "aa", "ab" ... past "z", roman), followed by "/" and
    // the page count when MarkFlags bits 0-1 are 1 (never after a roman
    // numeral).
    std::string PageNumberText(int pageIndex, int pageCount) const;
    // The same with the page count given as a text (the layout writes "00"
    // in its place, which the drawing fills in), written into out so that
    // its room is reused.
    void PageNumberText(int pageIndex, const char* total, std::string& out) const;
    // A date and time mark: the time in the format of MarkFlags bits 4-7
    // (0 to 9); other formats show nothing.
    std::string DateText(const std::tm& time) const;
    void DateText(const std::tm& time, std::string& out) const;

    void LoadFromStream(TQVStream& stream) override;
    void SaveToStream(TQVStream& stream) const override;
    void GetPropertyIds(std::vector<int>& list) const override;
    TQVVariant GetPropertyValue(TQVViewStyle viewStyle, uint8_t id) const override;
    void SetPropertyValue(TQVViewStyle viewStyle, uint8_t id, const TQVVariant& value) override;

    // Plug-in interface
public:
    void* GetPluginInterface() override { return FPluginWrapper.Interface(); }
    TIQVPageMark& PluginWrapper() { return FPluginWrapper; }

private:
    TIQVPageMark FPluginWrapper{this};
};

} // namespace qv
