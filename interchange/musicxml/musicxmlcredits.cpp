// Credits a file repeats page by page: its page numbers and a running title.
// The file has them for its own pages only, and the score lays out pages of
// its own, often more. A page number becomes one page mark on every page, at
// the side the file's numbers take (changing sides with the pages when they
// do, where the margins let the pages turn); a running title, one text on
// every page. The first page, which shows neither in the file, becomes a
// title page, on which neither is drawn.
#include "interchange/musicxml/musicxmlreader.h"

#include "interchange/musicxml/musicxmlvalues.h"
#include "model/page.h"
#include "model/score.h"
#include "model/text.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace qv {

using namespace musicxml;

namespace {

enum class TSide { Left, Centre, Right };

// The bit of a page's flag byte that makes it a title page.
constexpr uint8_t TitlePageFlag = 0x10;

// Whether a credit shows its page's number: a credit of that type with
// words, or words that are the number itself.
bool ShowsPageNumber(const TQVText& text, bool typed, int page) {
    if (text.Lines.size() != 1) return false;
    const std::string_view line = Trim(text.Lines[0]);
    if (typed) return !line.empty();
    return line == std::to_string(page);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += std::string(Trim(line)) + "\n";
    return text;
}

} // namespace

void TQVMusicXMLReader::RepeatPageCredits() {
    TQVPage* page = FScore.GetViewPage(0);
    if (!page) return;
    const int pageWidth = page->GetPixelWidth() * 8;
    const TQVViewStyle vs = TQVViewStyle::vsComposition;
    auto pageOf = [](const TTitleText& credit) { return static_cast<int>(credit.Text->Data().U16(TextRec::Page)); };
    auto sideOf = [&](const TQVText& text) {
        const int style = text.Data().U8(TextRec::FontStyle) & 15;
        int width = 0;
        for (const std::string& line : text.Lines)
            width = std::max(width, TitleWidth(line, text.FontName, text.FontSize(), style));
        const int centre = text.GetX(vs) + width / 2;
        if (centre * 5 < pageWidth * 2) return TSide::Left;
        if (centre * 5 > pageWidth * 3) return TSide::Right;
        return TSide::Centre;
    };
    int lastPage = 0;
    for (const TTitleText& credit : FCreditTexts) lastPage = std::max(lastPage, pageOf(credit));
    bool titlePage = false;
    std::vector<TQVText*> gone;

    // The page numbers: one page mark in the place of those of the file.
    std::vector<const TTitleText*> numbers;
    for (const TTitleText& credit : FCreditTexts)
        if (ShowsPageNumber(*credit.Text, credit.PageNumber, pageOf(credit))) numbers.push_back(&credit);
    if (numbers.size() >= 2) {
        // The sides of the odd and of the even pages' numbers.
        std::map<int, TSide> sides; // 1 odd, 0 even
        bool firstNumbered = false;
        for (const TTitleText* number : numbers) {
            sides.emplace(pageOf(*number) % 2, sideOf(*number->Text));
            firstNumbered = firstNumbered || pageOf(*number) == 1;
        }
        const TQVText& model = *numbers.front()->Text;
        const TSide odd = sides.count(1) ? sides[1] : sides[0];
        const TSide even = sides.count(0) ? sides[0] : odd;
        // Facing pages mirror the mark: where the numbers change sides with
        // the pages and the margins are alike, the pages turn.
        const bool turning = odd != even && odd != TSide::Centre && even != TSide::Centre &&
                             std::abs(page->TenthsMM(PageDim::LeftMargin) - page->TenthsMM(PageDim::RightMargin)) < 1;
        if (turning) page->SetTurn(true);
        auto placement = [](TSide side) { return side == TSide::Left ? 1 : side == TSide::Centre ? 2 : 3; };
        auto* mark = new TQVPageMark(&FScore);
        TQVRecord& data = mark->Data();
        data.SetU8(PageMarkRec::MarkKind, 0);
        data.SetU16(PageMarkRec::Page, 0);
        data.SetI16(PageMarkRec::Y, model.GetY(vs));
        data.SetU8(PageMarkRec::Placement, static_cast<uint8_t>(placement(odd)));
        data.SetU8(PageMarkRec::FontSize, static_cast<uint8_t>(std::clamp<int64_t>(Round(model.FontSize()), 1, 255)));
        data.SetU8(PageMarkRec::FontStyle, static_cast<uint8_t>(model.Data().U8(TextRec::FontStyle) & 15));
        mark->FontName = model.FontName;
        if (!firstNumbered) titlePage = true;
        for (const TTitleText* number : numbers) gone.push_back(number->Text);
    }

    // A running title: the same words at the same place on every page from
    // the second on.
    struct TRun {
        std::set<int> Pages;
        std::vector<TQVText*> Texts;
    };
    std::map<std::string, TRun> runs;
    for (const TTitleText& credit : FCreditTexts) {
        const int number = pageOf(credit);
        if (number < 2 || std::find(gone.begin(), gone.end(), credit.Text) != gone.end()) continue;
        const TQVText& text = *credit.Text;
        const std::string key = Joined(text.Lines) + std::to_string(text.GetY(vs)) + "@" +
                                std::to_string(static_cast<int>(sideOf(text)));
        runs[key].Pages.insert(number);
        runs[key].Texts.push_back(credit.Text);
    }
    for (auto& [key, run] : runs) {
        const int first = *run.Pages.begin();
        if (run.Pages.size() < 2 || first != 2 || static_cast<int>(run.Pages.size()) != lastPage - first + 1) continue;
        TQVText& kept = *run.Texts.front();
        kept.Data().SetU16(TextRec::Page, 0);
        kept.Data().SetU8(TextRec::TextKind, 0);
        gone.insert(gone.end(), run.Texts.begin() + 1, run.Texts.end());
        titlePage = true;
    }

    if (titlePage) {
        std::vector<uint8_t>& flags = FScore.PageFlags();
        if (flags.empty()) flags.push_back(0);
        flags[0] |= TitlePageFlag;
    }
    std::erase_if(FCreditTexts, [&](const TTitleText& credit) {
        return std::find(gone.begin(), gone.end(), credit.Text) != gone.end();
    });
    for (TQVText* text : gone) DeleteItem(text);
}

} // namespace qv
