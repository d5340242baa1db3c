// The help viewer: shows a help page file (".xml") or pages of a help
// container (".xcf") as paragraphs, lists, collapsible sections, pictures,
// rules and links, scrolled by the bars, the wheel or by dragging. It follows
// no link itself: references go to OnClickRef, page links show container
// pages, local links scroll to the text they name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractScrollArea>

#include "controls/help/helpcontainer.h"
#include "controls/help/helpdocument.h"
#include "controls/help/helplayout.h"
#include "controls/help/helptokenizer.h"
#include "platform/base/codepage.h"
#include "platform/graphics/graphicstypes.h"

namespace qv {

class TQVBitmapCanvas;
class TQVStream;

class TECXMLHelp : public QAbstractScrollArea {
public:
    using TECRefEvent = std::function<void(TECXMLHelp* sender, const std::string& ref)>;
    using TNotifyEvent = std::function<void(TECXMLHelp* sender)>;

    explicit TECXMLHelp(QWidget* parent = nullptr);
    ~TECXMLHelp() override;

    // The tokens of a help page or a script in the same markup: at most
    // maxBytes bytes from the stream's position, nesting from startDepth.
    static THelpTokens Tokenize(TQVStream& stream, int64_t maxBytes, int startDepth);

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& fileName);
    bool Autosize() const { return FAutosize; }
    void SetAutosize(bool autosize);
    int Paragraph() const { return FParagraph; }
    void SetParagraph(int paragraph);
    // The document's base font (name, size, colour and style).
    const TQVFont& DocumentFont() const { return FFont; }
    void SetDocumentFont(const TQVFont& font);
    // Background colour.
    TQVColor Color() const { return FColor; }
    void SetColor(TQVColor color);
    // The code page of the help texts, set by the host from the language.
    TQVCodePage CodePage() const { return FLayout.CodePage(); }
    void SetCodePage(TQVCodePage codePage);

    void BeginUpdate();
    void EndUpdate();

    // Names of the container pages shown (UTF-8), in order.
    const std::vector<std::string>& Topics() const { return FTopics; }
    void AddTopic(const std::string& name);
    void ClearTopics();

    void GoBack();
    void GoForward();
    void PushHistory();
    void TruncateHistory();
    int HistoryPos() const { return FHistoryPos; }
    int HistoryCount() const { return static_cast<int>(FHistory.size()); }
    const std::vector<std::string>& HistoryAt(int index) const { return FHistory.at(index); }

    int ScrollX() const { return FScrollX; }
    int ScrollY() const { return FScrollY; }
    void ScrollTo(int x, int y);
    int ContentWidth() const { return FLayout.ContentWidth; }
    int ContentHeight() const { return FLayout.ContentHeight; }
    bool IsContainer() const { return FIsContainer; }
    int MaxLevel() const { return FDocument.MaxLevel; }
    const THelpDocument& Document() const { return FDocument; }
    const THelpLayout& Layout() const { return FLayout; }
    int ClientWidth() const;
    int ClientHeight() const;
    // The picture of the page as painted.
    QImage Picture();

    TECRefEvent OnClickRef;
    TNotifyEvent OnHistory;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void LoadDocument();
    void LayoutDocument();
    void Repaint();
    void Clamp();
    void Reload();  // load, lay out, clamp, repaint
    void UpdateScrollBars();
    void Draw();
    void Click(int x, int y);
    void FollowLocalLink(const std::string& target);
    void History();
    int ItemAt(int x, int y) const;
    TECFont BaseFont() const;

    std::string FFileName;
    bool FAutosize = false;
    int FParagraph = 8;
    TQVFont FFont;
    TQVColor FColor = clWhite;
    std::vector<std::string> FTopics;
    std::vector<std::vector<std::string>> FHistory;
    int FHistoryPos = 0;
    THelpDocument FDocument;
    THelpContainer FContainer;
    THelpLayout FLayout;
    int FScrollX = 0, FScrollY = 0;
    int FUpdateCount = 0;
    bool FLoadPending = false, FLayoutPending = false, FPaintPending = false;
    bool FIsContainer = false;
    int FExpandTarget = -1;
    bool FDragging = false;
    int FDragX = 0, FDragY = 0;
    bool FSettingBars = false;
    int FLaidWidth = -1, FLaidHeight = -1; // the client size of the last layout
    bool FDirty = true;
    std::unique_ptr<TQVBitmapCanvas> FCanvas;
};

} // namespace qv
