// Layout of a help document: the nodes broken into lines of text pieces,
// pictures and rules at document pixel positions. Measures with the
// program's measuring canvas (a GUI application must run) but makes no
// widget; the help viewer keeps one and draws its items.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "controls/help/helpdocument.h"
#include "platform/base/codepage.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/fonts.h"

namespace qv {

struct THelpItem {
    int Node = -1;
    uint32_t Start = 0;   // the piece of the node's shown text
    uint32_t Length = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

struct THelpLayoutParams {
    int ClientWidth = 0;
    int ClientHeight = 0;
    bool Autosize = false;
    int Paragraph = 8;
    int ExpandTarget = -1;  // a section just opened, to be scrolled into view
    int ScrollY = 0;        // the offset that scrolling into view starts from
};

class THelpLayout {
public:
    // The widths of the 256 byte codes in a font and its line height.
    struct TMetrics {
        std::array<float, 256> Widths{};
        int Height = 0;
    };

    explicit THelpLayout(TQVCodePage codePage = TQVCodePage::Windows1252);
    void SetCodePage(TQVCodePage codePage);
    TQVCodePage CodePage() const { return FCodePage; }
    // The font that names no face takes the base font's.
    void SetBaseFont(const TECFont& font);

    void Run(const THelpDocument& document, const THelpLayoutParams& params);

    // Items [0, ItemCount) are valid; the records are reused by the next run.
    std::vector<THelpItem> Items;
    int ItemCount = 0;
    int ContentWidth = 0;
    int ContentHeight = 0;
    // The scroll offset that brings the opened section into view (the
    // params' ScrollY when nothing moves).
    int ScrollY = 0;

    // The text a node shows: a section its caption for its state.
    static const std::string& ShownText(const THelpNode& node);
    TQVFont CanvasFont(const TECFont& font) const;
    const TMetrics& Metrics(const TECFont& font);
    // The text of an item decoded for drawing.
    std::string ItemText(const THelpDocument& document, const THelpItem& item) const;

private:
    void StartParagraph(int level);
    void EndLine(int height = -1);
    void EndLineWithContent();
    void LayoutText(int node, const std::string& text, const TECFont& font);
    void Place(int node, uint32_t start, uint32_t length, int width, int height);
    const TMetrics& MetricsOf(const TECFont& font);
    bool LineHasContent() const { return FLineStart < ItemCount; }

    TQVCodePage FCodePage;
    TECFont FBaseFont;
    // Font names resolved to installed faces: whatever names a page makes
    // up, the measuring sees only the faces there are.
    mutable std::map<std::string, TQVFontFace> FFaces;
    TQVCanvas FCanvas;
    std::map<std::string, TMetrics> FMetrics;  // entries stay where they are
    TECFont FLastFont;
    const TMetrics* FLastMetrics = nullptr;
    THelpLayoutParams FParams;
    int FX = 0, FY = 0, FIndent = 0, FLineHeight = 0, FLineStart = 0;
    std::vector<int> FStack;
};

} // namespace qv
