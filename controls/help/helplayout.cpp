/*
 * Places the nodes of a help document as items on lines, for a given width. Run walks the nodes in
 * order and moves a pen, FX and FY; LayoutText cuts texts into pieces that fit, Place records a
 * piece at the pen, and EndLine moves the pen down once the height of the line is known. Text
 * widths are sums of byte widths kept for a font. Items is reused between runs, so its entries
 * count only up to ItemCount.
 */
#include "controls/help/helplayout.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Lines stop being added beyond this height, and widths and positions on a
// line stop growing beyond this width, so that no coordinate overflows.
constexpr int MaxDocumentHeight = 1 << 30;
constexpr int MaxLineWidth = 1 << 29;

bool IsBreak(uint8_t c)
{
    return c == ' ' || c == '(' || c == ')' || c == ',' || c == '.' || c == ';' || c == '[' || c == ']';
}

bool IsTextKind(THelpNodeKind kind)
{
    return kind == THelpNodeKind::Text || kind == THelpNodeKind::ListItem || kind == THelpNodeKind::PageLink ||
           kind == THelpNodeKind::LocalLink;
}

} // namespace

THelpLayout::THelpLayout(TQVCodePage codePage) : FCodePage(codePage)
{
    FBaseFont.Name = "Arial";
    FBaseFont.Size = 9;
}

// Byte widths depend on the code page, and FLastMetrics points into FMetrics, so both must go
// together. FFaces stays, as its keys are names already converted to UTF-8.
void THelpLayout::SetCodePage(TQVCodePage codePage)
{
    if (codePage == FCodePage)
        return;
    FCodePage = codePage;
    FMetrics.clear();
    FLastMetrics = nullptr;
}

// FMetrics can stay, as its keys are made from the resolved font.
void THelpLayout::SetBaseFont(const TECFont& font)
{
    FBaseFont = font;
    FLastMetrics = nullptr; // a font without a name takes the base font's
}

const std::string& THelpLayout::ShownText(const THelpNode& node)
{
    return node.Kind == THelpNodeKind::Section && node.Open ? node.CloseText : node.Text;
}

TQVFont THelpLayout::CanvasFont(const TECFont& font) const
{
    TQVFont result;
    const std::string name = AnsiToUtf8(font.Name.empty() ? FBaseFont.Name : font.Name, FCodePage);
    auto face = FFaces.find(name);
    if (face == FFaces.end()) {
        if (FFaces.size() > 4096)
            FFaces.clear();
        face = FFaces.emplace(name, IsMusicFontName(name) ? TQVFontFace{name, false} : ResolveFontFace(name)).first;
    }
    result.Name = face->second.Family;
    result.Size = font.Size > 0 ? font.Size : (FBaseFont.Size > 0 ? FBaseFont.Size : 9);
    result.Color = font.Color;
    result.SetStyleBits(font.Style);
    result.Bold = result.Bold || face->second.Bold;
    return result;
}

// Color is left out of the comparison, as it does not change a width.
const THelpLayout::TMetrics& THelpLayout::Metrics(const TECFont& font)
{
    // Runs in a row mostly share their font.
    if (FLastMetrics && font.Name == FLastFont.Name && font.Size == FLastFont.Size && font.Style == FLastFont.Style)
        return *FLastMetrics;
    FLastFont = font;
    FLastMetrics = &MetricsOf(font);
    return *FLastMetrics;
}

const THelpLayout::TMetrics& THelpLayout::MetricsOf(const TECFont& font)
{
    const TQVFont canvasFont = CanvasFont(font);
    // The line feeds keep the numbers apart: without them size 1 with style 12 and size 11 with
    // style 2 would share a key.
    const std::string key = canvasFont.Name + '\n' + std::to_string(canvasFont.Size) + '\n' +
                            std::to_string(canvasFont.StyleBits());
    if (const auto found = FMetrics.find(key); found != FMetrics.end())
        return found->second;
    FCanvas.SetFont(canvasFont);
    TMetrics metrics;
    for (int code = 0; code < 256; ++code)
        metrics.Widths[code] =
            static_cast<float>(FCanvas.TextWidthF(AnsiToUtf8(std::string(1, static_cast<char>(code)), FCodePage)));
    metrics.Height = FCanvas.TextHeight("");
    return FMetrics.emplace(key, metrics).first->second;
}

std::string THelpLayout::ItemText(const THelpDocument& document, const THelpItem& item) const
{
    const std::string& text = ShownText(document.Nodes[item.Node]);
    // A section may have been opened or closed since the layout, leaving a start beyond the text
    // now shown, where substr would throw.
    if (item.Start >= text.size())
        return {};
    return AnsiToUtf8(std::string_view(text).substr(item.Start, item.Length), FCodePage);
}

void THelpLayout::Place(int node, uint32_t start, uint32_t length, int width, int height)
{
    if (ItemCount == static_cast<int>(Items.size()))
        Items.emplace_back();
    THelpItem& item = Items[ItemCount++];
    item.Node = node;
    item.Start = start;
    item.Length = length;
    item.Left = FX;
    item.Top = FY;
    item.Right = FX + width;
    item.Bottom = FY + height;
}

void THelpLayout::EndLine(int height)
{
    if (height >= 0)
        FLineHeight = height;
    for (int i = FLineStart; i < ItemCount; ++i) {
        THelpItem& item = Items[i];
        const int offset = (FLineHeight - (item.Bottom - item.Top)) / 2;
        item.Top += offset;
        item.Bottom += offset;
    }
    ContentWidth = std::max(ContentWidth, FX);
    FX = FIndent;
    FY = std::min(FY + FLineHeight, MaxDocumentHeight);
    FLineHeight = 0;
    FLineStart = ItemCount;
}

void THelpLayout::EndLineWithContent()
{
    if (LineHasContent())
        EndLine();
}

// Indents by the nesting of paragraphs, not by the level number. Run starts FIndent one step left
// of the edge: with a step of 20, a paragraph at level 1 comes to 0, one at level 3 to 20, and a
// return to level 1 pops the 3 and gives 0 again.
void THelpLayout::StartParagraph(int level)
{
    EndLineWithContent();
    if (level > FStack.back()) {
        FStack.push_back(level);
        FIndent += FParams.Paragraph;
    } else {
        while (FStack.size() > 1 && FStack.back() > level && FIndent > 0) {
            FStack.pop_back();
            FIndent -= FParams.Paragraph;
        }
    }
    FX = FIndent;
}

void THelpLayout::LayoutText(int node, const std::string& text, const TECFont& font)
{
    if (text.empty())
        return;
    const TMetrics& metrics = Metrics(font);
    const auto width = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += metrics.Widths[static_cast<uint8_t>(text[i])];
        return static_cast<int>(std::lround(std::min(sum, static_cast<double>(MaxLineWidth))));
    };
    const auto advance = [&](int by) { FX = std::min(FX + by, MaxLineWidth); };
    FLineHeight = std::max(FLineHeight, metrics.Height);
    const int limit = FParams.ClientWidth - 4;
    size_t start = 0;
    long breakAt = -1;
    double x = FX;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const uint8_t c = static_cast<uint8_t>(text[i]);
        const double w = metrics.Widths[c];
        // With characters 10 wide, a limit of 60 and FX at 0, "abc defgh" reaches 60 after the e.
        // The f would make 70, so "abc" is placed, the next line starts at the blank, and x
        // becomes 40 for " def".
        if (!FParams.Autosize && x + w > limit) {
            // A break at the start itself would place an empty piece, hence the strict comparison.
            if (breakAt > static_cast<long>(start)) {
                // Wrap at the last break position; the next line starts with it.
                const int pieceWidth = width(start, breakAt);
                Place(node, start, breakAt - start, pieceWidth, metrics.Height);
                advance(pieceWidth);
                EndLine();
                // EndLine sets the height to zero, and the rest of this text still needs its own.
                FLineHeight = metrics.Height;
                start = breakAt;
                breakAt = -1;
                x = FX + width(start, i + 1);
                continue;
            }
            if (i > start) {
                // No break position in the piece: break at the character
                // that does not fit.
                const int pieceWidth = width(start, i);
                Place(node, start, i - start, pieceWidth, metrics.Height);
                advance(pieceWidth);
                EndLine();
                FLineHeight = metrics.Height;
                start = i;
                breakAt = -1;
                x = FX + w;
                continue;
            }
            // The first character does not fit behind what is already on the line, so the text
            // starts on the next one.
            if (LineHasContent()) {
                EndLine();
                FLineHeight = metrics.Height;
                x = FX + w;
                continue;
            }
            // Not even one character fits an empty line: it stays there.
        }
        x += w;
        if (IsBreak(c))
            breakAt = static_cast<long>(i);
    }
    const int pieceWidth = width(start, text.size());
    Place(node, start, text.size() - start, pieceWidth, metrics.Height);
    advance(pieceWidth);
    // The gap parts this text from what follows on the line; after an opening parenthesis the next
    // run stands close.
    if (text.back() != '(')
        advance(4);
}

void THelpLayout::Run(const THelpDocument& document, const THelpLayoutParams& params)
{
    FParams = params;
    ItemCount = 0;
    ContentWidth = 0;
    ContentHeight = 0;
    ScrollY = params.ScrollY;
    FX = 0;
    FY = 0;
    FIndent = -params.Paragraph;
    FStack.assign(1, 0);
    FLineHeight = 0;
    FLineStart = 0;

    int closedLevel = -1;
    int targetLevel = -1, targetTop = 0, targetFirst = -1, targetEnd = -1, targetBottom = 0;
    bool measuring = false;
    std::vector<int> rules;
    const auto& nodes = document.Nodes;
    for (size_t i = 0; i < nodes.size() && FY < MaxDocumentHeight; ++i) {
        const THelpNode& node = nodes[i];
        // Nodes deeper than a closed section belong to it: with the section at level 2, levels 3
        // and up are passed over, and the next node at 2 or less ends the skipping and is laid out
        // itself.
        if (closedLevel >= 0) {
            if (node.Level > closedLevel)
                continue;
            closedLevel = -1;
        }
        if (measuring && node.Level <= targetLevel) {
            measuring = false;
            targetEnd = ItemCount;
        }
        const int index = static_cast<int>(i);
        if (IsTextKind(node.Kind)) {
            // A paragraph node without text of its own only starts the
            // paragraph: an empty text lays out nothing (no item, no gap).
            if (node.Parent < 0)
                StartParagraph(node.Level);
            LayoutText(index, node.Text, node.Font);
            continue;
        }
        switch (node.Kind) {
        case THelpNodeKind::Section:
            StartParagraph(node.Level);
            // Taken after StartParagraph, which may have ended a line and moved FY.
            if (index == params.ExpandTarget)
                targetTop = FY;
            LayoutText(index, ShownText(node), node.Font);
            EndLine();
            if (index == params.ExpandTarget) {
                targetLevel = node.Level;
                targetBottom = FY;
                targetFirst = ItemCount;
                measuring = true;
            }
            if (!node.Open)
                closedLevel = node.Level;
            break;
        case THelpNodeKind::LineBreak:
            // After other content a break just ends the line; on an empty line it leaves a gap of
            // 13.
            EndLine(LineHasContent() ? FLineHeight : 13);
            break;
        case THelpNodeKind::Picture:
            if (node.Picture) {
                const int w = node.Picture->Width(), h = node.Picture->Height();
                // A picture too wide for the rest of the line goes to the next; on an empty line
                // it stays, even when wider than the client.
                if (!params.Autosize && FX + w > params.ClientWidth && LineHasContent())
                    EndLine();
                Place(index, 0, 0, w, h);
                FLineHeight = std::max(FLineHeight, h + 2);
                FX = std::min(FX + w + 4, MaxLineWidth);
            }
            break;
        case THelpNodeKind::Rule:
            EndLineWithContent();
            // The right end waits until the last line is placed, since ContentWidth may still
            // grow. An index is kept because Items may move as it grows.
            rules.push_back(ItemCount);
            Place(index, 0, 0, 0, 4);
            EndLine(4);
            break;
        default:
            break; // a list draws nothing
        }
    }
    if (LineHasContent())
        EndLine();
    ContentHeight = FY;
    for (int rule : rules)
        Items[rule].Right = ContentWidth - 2 * Items[rule].Left;

    if (targetFirst >= 0) {
        // The section ran to the end of the document, so no later node closed its range.
        if (measuring)
            targetEnd = ItemCount;
        for (int i = targetFirst; i < targetEnd; ++i)
            targetBottom = std::max(targetBottom, Items[i].Bottom);
        // With ScrollY 100 and a client height of 400, a section from 300 to 600 ends below 500,
        // so ScrollY becomes 200 and its end shows. One from 300 to 900 is taller than the client,
        // so ScrollY becomes 300 and its top shows.
        if (targetBottom > params.ScrollY + params.ClientHeight) {
            if (targetBottom - targetTop > params.ClientHeight)
                ScrollY = targetTop;
            else
                ScrollY = targetBottom - params.ClientHeight;
        }
    }
}

} // namespace qv
