#include "editor/setup/titletexts.h"

#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/setup/scorebuild.h"
#include "model/column.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/page.h"
#include "model/part.h"
#include "model/propertyids.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/text.h"
#include "platform/graphics/canvas.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// Text kinds of the title texts.
constexpr uint8_t KindTitle = 1;
constexpr uint8_t KindComposer = 3;
constexpr uint8_t KindPoet = 4;
constexpr uint8_t KindCopyright = 5;

// Horizontal alignment on the page or system (the high nibble of the
// placement byte) and the line alignment inside the text (its vertical code).
constexpr int AlignLeft = 1;
constexpr int AlignCentre = 2;
constexpr int AlignRight = 3;
constexpr int LinesCentred = 1;
constexpr int LinesRight = 2;

// What page a text shows on: every page, or page 1 only.
constexpr uint16_t EveryPage = 0;
constexpr uint16_t FirstPage = 1;

// The font of a title text: name and style bits of its style's default text
// item, else of the program's text font. A text without a face name of its
// own would take the score's font for its kind, which is not the one it was
// measured with, so the name always ends up set.
struct TTitleFont {
    std::string Name;
    uint8_t Style = 0;
    float Size = 10;
};

TTitleFont StyleFont(TQVDocumentHost& host, const TQVScore& score, int styleId, float size) {
    TQVPresentation p;
    host.GetPresentation(styleId, false, 0, 0, p);
    TTitleFont font;
    font.Size = size;
    if (const auto* item = dynamic_cast<const TQVText*>(p.StyleItem)) {
        font.Name = item->FontName;
        font.Style = item->Data().U8(TextRec::FontStyle);
    } else {
        font.Name = p.FontName;
        font.Style = p.FontStyle;
    }
    if (font.Name.empty()) font.Name = p.FontName;
    if (font.Name.empty() && !score.TextFonts().empty()) font.Name = score.TextFonts().front().Name;
    if (font.Name.empty()) font.Name = TQVFont().Name;
    return font;
}

// The size a style gives a title: its default text item's with the
// program's "UseFontStyle", else the program's text size.
float StyleSize(TQVDocumentHost& host, int styleId) {
    TQVPresentation p;
    host.GetPresentation(styleId, false, 0, 0, p);
    const auto* item = dynamic_cast<const TQVText*>(p.StyleItem);
    if (p.UseFontStyle && item && item->FontSize() > 0) return item->FontSize();
    return p.FontSize > 0 ? p.FontSize : 10;
}

// Lines of a text block in screen pixels: the height of "A" in the font,
// once per line, on the 96-ppi measuring bitmap.
class TLineMeasure {
public:
    int BlockHeight(const TTitleFont& font, size_t lines) {
        if (lines == 0) return 0;
        TQVFont f;
        f.Name = font.Name;
        f.Size = font.Size;
        f.SetStyleBits(font.Style & 15);
        FCanvas.SetFont(f);
        return static_cast<int>(lines) * FCanvas.TextHeight("A");
    }

private:
    TQVBitmapCanvas FCanvas{1, 1, 96};
};

// The lines of a memo without the empty lines at its end (an emptied memo
// has none).
TQVWideStringList Trimmed(const std::vector<std::string>& lines) {
    TQVWideStringList result(lines.begin(), lines.end());
    while (!result.empty() && result.back().empty()) result.pop_back();
    return result;
}

int16_t Eighths(int pixels) {
    const int64_t v = int64_t{pixels} * 8;
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

void SetAlignment(TQVText& text, int alignment) {
    text.SetPropertyValue(TQVViewStyle::vsAll, piPlacementHigh, static_cast<uint32_t>(alignment));
}

void SetVerticalCode(TQVText& text, int code) {
    text.SetPropertyValue(TQVViewStyle::vsAll, piDrawFlags, static_cast<uint32_t>(code));
}

TQVText* NewText(TQVObject* owner, uint8_t kind, const TTitleFont& font, uint16_t page) {
    auto* text = dynamic_cast<TQVText*>(CreateItem(itText, owner));
    if (!text) return nullptr;
    text->Data().SetU8(TextRec::TextKind, kind);
    text->FontName = font.Name;
    text->Data().SetU8(TextRec::FontStyle, font.Style);
    text->SetFontSize(font.Size);
    text->Data().SetU16(TextRec::Page, page);
    return text;
}

// The first text of a kind in an item list; nil when none.
template <class Owner> TQVText* FindText(const Owner& owner, uint8_t kind) {
    for (int i = 0; i < owner.GetItemCount(); ++i)
        if (auto* text = dynamic_cast<TQVText*>(owner.GetItem(i)))
            if (text->ItemType() == itText && text->Data().U8(TextRec::TextKind) == kind) return text;
    return nullptr;
}

// Frees every text of the kinds in an item list.
template <class Owner> void FreeTexts(const Owner& owner, std::initializer_list<uint8_t> kinds) {
    for (int i = owner.GetItemCount() - 1; i >= 0; --i) {
        auto* text = dynamic_cast<TQVText*>(owner.GetItem(i));
        if (!text || text->ItemType() != itText) continue;
        for (uint8_t kind : kinds)
            if (text->Data().U8(TextRec::TextKind) == kind) {
                delete text;
                break;
            }
    }
}

// One title text of an owner brought to its memo: freed when the memo is
// empty, else given its lines (made when missing, through Create) and placed.
template <class Owner, class Create>
TQVText* UpdateText(Owner& owner, uint8_t kind, const TQVWideStringList& lines, Create&& create) {
    TQVText* text = FindText(owner, kind);
    if (lines.empty()) {
        if (text) delete text;
        return nullptr;
    }
    if (!text) text = create();
    if (text) text->Lines = lines;
    return text;
}

// Switches the page to pixels for the computations and gives it the
// dialog's unit back whatever happens.
class TPixelUnit {
public:
    TPixelUnit(TQVPage& page, TQVMetrix unit) : FPage(page), FUnit(unit) { FPage.PushMetrix(TQVMetrix::rmPixels); }
    ~TPixelUnit() {
        FPage.PopMetrix();
        FPage.SetMetrix(FUnit);
    }
    TPixelUnit(const TPixelUnit&) = delete;
    TPixelUnit& operator=(const TPixelUnit&) = delete;

private:
    TQVPage& FPage;
    TQVMetrix FUnit;
};

class TUpdateBatch {
public:
    explicit TUpdateBatch(TQVScore& score) : FScore(score) { FScore.BeginUpdate(); }
    ~TUpdateBatch() { FScore.EndUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
    TQVScore& FScore;
};

struct TTitleFonts {
    TTitleFont Title, Composer, Poet;
};

// One title text to place: where it goes and how a new one looks.
struct TBlock {
    uint8_t Kind;
    const TQVWideStringList& Lines;
    const TTitleFont& Font;
    int Y;          // pixels
    int Alignment;
    int VerticalCode; // of a new text; 0 none
    bool Bold;        // a new text
    uint16_t Page = FirstPage;
};

// The texts of an owner (the score, a column) brought to their blocks.
template <class Owner> void PlaceBlocks(Owner& owner, std::initializer_list<TBlock> blocks) {
    for (const TBlock& block : blocks) {
        TQVText* text = UpdateText(owner, block.Kind, block.Lines, [&]() -> TQVText* {
            TQVText* made = NewText(&owner, block.Kind, block.Font, block.Page);
            if (!made) return nullptr;
            if (block.Bold) made->Data().SetBit(TextRec::FontStyle, 0, true);
            if (block.VerticalCode != 0) SetVerticalCode(*made, block.VerticalCode);
            return made;
        });
        if (!text) continue;
        text->SetY(TQVViewStyle::vsAll, Eighths(block.Y));
        SetAlignment(*text, block.Alignment);
    }
}

// The copyright at the foot of every page, owned by the score.
void PlaceCopyright(TQVDocumentHost& host, TQVScore& score, const TQVWideStringList& lines, int y0,
                    float size) {
    const TTitleFont font = StyleFont(host, score, SetupStyle::Copyright, size);
    PlaceBlocks(score, {{KindCopyright, lines, font, y0, AlignCentre, LinesCentred, false, EveryPage}});
}

// With a title page: title, composer and poet stacked in the middle of the
// leading page, owned by the score.
void PlaceOnTitlePage(TQVScore& score, TQVColumn* column, const TQVTitleTexts& texts, const TTitleFonts& fonts,
                      int pageHeight) {
    const TQVWideStringList title = Trimmed(texts.Title), composer = Trimmed(texts.Composer),
                            poet = Trimmed(texts.Poet);
    TLineMeasure measure;
    const int titleH = measure.BlockHeight(fonts.Title, title.size());
    const int composerH = measure.BlockHeight(fonts.Composer, composer.size());
    const int poetH = measure.BlockHeight(fonts.Poet, poet.size());
    if (column) FreeTexts(*column, {KindTitle, KindComposer, KindPoet});
    PlaceBlocks(score, {
        {KindTitle, title, fonts.Title, (pageHeight - (titleH + composerH + poetH)) / 2, AlignCentre, LinesCentred,
         true},
        {KindComposer, composer, fonts.Composer, (pageHeight + titleH - composerH - poetH) / 2, AlignCentre,
         LinesCentred, false},
        {KindPoet, poet, fonts.Poet, (pageHeight + titleH + composerH - poetH) / 2, AlignCentre, LinesCentred,
         false},
    });
    EditingOf(score).ChangeStaffOffset(0, 0, nullptr, true);
}

// Without a title page: title above, composer (right) and poet (left) below
// it, all above the first system in piece 0's first column; a block taller
// than half the system interval moves the first staff row down.
void PlaceAboveFirstSystem(TQVScore& score, TQVColumn* column, const TQVTitleTexts& texts,
                           const TTitleFonts& fonts) {
    FreeTexts(score, {KindTitle, KindComposer, KindPoet});
    if (!column) return;
    const TQVWideStringList title = Trimmed(texts.Title), composer = Trimmed(texts.Composer),
                            poet = Trimmed(texts.Poet);
    const int interval = TenthsMMToPixels(score.Settings().Extended(ScoreRec::SystemInterval));
    TLineMeasure measure;
    const int titleH = measure.BlockHeight(fonts.Title, title.size());
    const int cp = std::max(measure.BlockHeight(fonts.Composer, composer.size()),
                            measure.BlockHeight(fonts.Poet, poet.size()));
    const int half = interval / 2;
    PlaceBlocks(*column, {
        {KindTitle, title, fonts.Title, -half - titleH - cp, AlignCentre, LinesCentred, false},
        {KindComposer, composer, fonts.Composer, -half - cp, AlignRight, LinesRight, false},
        {KindPoet, poet, fonts.Poet, -half - cp, AlignLeft, 0, false},
    });
    // Nothing at all measures 0, which clears the offset as well.
    const int block = titleH + cp;
    EditingOf(score).ChangeStaffOffset(block > half ? (block - half) * 8 : 0, 0, nullptr, true);
}

} // namespace

TQVTitleSizes TitleFontSizes(TQVDocumentHost& host) {
    TQVTitleSizes sizes;
    sizes.Title = static_cast<int>(std::lround(StyleSize(host, SetupStyle::Title)));
    sizes.Composer = static_cast<int>(std::lround(StyleSize(host, SetupStyle::Composer)));
    sizes.Poet = static_cast<int>(std::lround(StyleSize(host, SetupStyle::Poet)));
    return sizes;
}

void PlaceTitleTexts(TQVDocumentHost& host, TQVScore& score, TQVWindow* window, const TQVTitleTexts& texts,
                     TQVMetrix unit) {
    // One layout at the end, after the page is back in the dialog's unit.
    TUpdateBatch batch(score);
    score.SetLeadingPages(texts.TitlePage ? 1 : 0);
    if (window) window->SetPagePerHorz(texts.TitlePage ? 2 : 1);
    TQVPage* page = score.GetViewPage(0);
    if (!page) return;
    TPixelUnit pixels(*page, unit);
    const int pageHeight = static_cast<int>(std::lround(page->Height()));
    const int y0 = static_cast<int>(std::lround(page->Height() - page->BottomMargin()));

    PlaceCopyright(host, score, Trimmed(texts.Copyright), y0, StyleSize(host, SetupStyle::Copyright));
    TQVPiece* piece = score.GetPiece(0);
    TQVColumn* column = piece ? piece->EnsureColumn(0) : nullptr;
    const TTitleFonts fonts{StyleFont(host, score, SetupStyle::Title, static_cast<float>(texts.Sizes.Title)),
                            StyleFont(host, score, SetupStyle::Composer, static_cast<float>(texts.Sizes.Composer)),
                            StyleFont(host, score, SetupStyle::Poet, static_cast<float>(texts.Sizes.Poet))};
    if (texts.TitlePage)
        PlaceOnTitlePage(score, column, texts, fonts, pageHeight);
    else
        PlaceAboveFirstSystem(score, column, texts, fonts);
    score.Relayout(0, -1, -1);
}

void FinishNewScore(TQVDocumentHost& host, TQVScore& score, bool titlePage, TQVMetrix unit) {
    TUpdateBatch batch(score);
    score.SetPageCount(0);
    if (TQVPiece* piece = score.GetPiece(0)) piece->AssignChannels();
    if (score.SecondPage() && score.Page()) {
        score.SecondPage()->Assign(*score.Page());
        score.SecondPage()->SetPaperSize(TQVPaperSize::A4);
    }

    // Score-level texts are copied into the parts as their own texts, so
    // that the part views show them too.
    std::vector<const TQVText*> scoreTexts;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (auto* text = dynamic_cast<const TQVText*>(score.GetItem(i)))
            if (text->ItemType() == itText) scoreTexts.push_back(text);
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        TQVPiece* piece = score.GetPiece(p);
        for (int i = 0; i < piece->GetPartCount(); ++i) {
            TQVPart* part = piece->GetPart(i);
            for (const TQVText* source : scoreTexts) {
                TQVItem* copy = CreateItem(itText, part);
                if (copy) copy->Assign(*source);
            }
            part->ChangeSystemLeftOffset(160, true);
        }
    }

    TQVPage* page = score.GetViewPage(0);
    if (!page) return;
    TPixelUnit pixels(*page, unit);
    TQVPresentation p;
    host.GetPresentation(SetupStyle::HeaderPageMark, false, 0, static_cast<float>(page->TopMargin() * 8), p);
    // A page number (kind 0, shown on every page) at the right margin.
    EditingOf(score).InsertPageMark(p, 0, 0, AlignRight, p.FontColor, 0);
    if (titlePage) EditingOf(score).SetPageFlags(16, 239, 0);
}

} // namespace qv
