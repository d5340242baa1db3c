/*
 * Shows a help document in a scrolling Qt widget. The file and the topics are read into document
 * nodes, the layout turns these into items at document positions, and the items in view are drawn
 * on a bitmap that the paint event copies to the viewport. A change enters this chain at the step
 * it affects and runs on from there; between BeginUpdate and EndUpdate loading, layout and
 * repainting are only marked as pending. The scroll offsets are kept in the viewer itself and the
 * scroll bars are set from them. Mouse positions are turned into document positions to find the
 * item that was hit.
 */
#include "controls/help/xmlhelp.h"

#include "platform/base/streams.h"
#include "platform/graphics/canvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qv {

namespace {

// No exception leaves an event handler: a host's handler that throws is
// reported and the viewer goes on.
template <class F>
void Guarded(const char* where, F&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "help viewer, %s: %s\n", where, error.what());
    } catch (...) {
        std::fprintf(stderr, "help viewer, %s: unknown error\n", where);
    }
}

// Lowers the letters A to Z only, whatever the locale; the dot stays, so "Help.XCF" gives ".xcf".
// A name without an extension gives an empty string.
std::string LowerExtension(const std::string& fileName)
{
    std::string extension = std::filesystem::path(fileName).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return extension;
}

// A node that has a link kind but no target is treated as plain, so a section of that sort still
// opens and closes on a click.
bool IsLink(const THelpNode& node)
{
    return node.LinkKind != THelpLinkKind::None && !node.LinkTarget.empty();
}

} // namespace

TECXMLHelp::TECXMLHelp(QWidget* parent) : QAbstractScrollArea(parent)
{
    FFont.Name = "Arial";
    FFont.Size = 9;
    FLayout.SetBaseFont(BaseFont());
    // Each paint covers the whole viewport with the bitmap, so Qt need not clear the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, moves would arrive only while a button is down, and the hand cursor over
    // links could not follow the pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // With this bar permanently shown, the client width that the layout breaks lines at does not
    // depend on the height of the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

TECXMLHelp::~TECXMLHelp() = default;

THelpTokens TECXMLHelp::Tokenize(TQVStream& stream, int64_t maxBytes, int startDepth)
{
    return TokenizeHelp(stream, maxBytes, startDepth);
}

// The reader and the layout get the viewer's font in this form. The name is converted to the code
// page of the documents, so it must be built again when that changes, and the size is rounded and
// limited before the cast to 16 bits.
TECFont TECXMLHelp::BaseFont() const
{
    TECFont font;
    font.Defined = true;
    font.Name = Utf8ToAnsi(FFont.Name, FLayout.CodePage());
    font.Size = static_cast<uint16_t>(std::clamp<long>(std::lround(FFont.Size), HelpMinFontSize, HelpMaxFontSize));
    font.Color = FFont.Color;
    font.Style = static_cast<uint8_t>(FFont.StyleBits());
    return font;
}

int TECXMLHelp::ClientWidth() const { return viewport()->width(); }
int TECXMLHelp::ClientHeight() const { return viewport()->height(); }

// ---- properties

void TECXMLHelp::SetFileName(const std::string& fileName)
{
    if (fileName == FFileName)
        return;
    FFileName = fileName;
    LoadDocument();
    PushHistory();
    LayoutDocument();
    Clamp();
    Repaint();
}

void TECXMLHelp::SetAutosize(bool autosize)
{
    if (autosize == FAutosize)
        return;
    // The reader does not get this value, only the layout does; Reload reads the file again all
    // the same.
    FAutosize = autosize;
    Reload();
}

void TECXMLHelp::SetParagraph(int paragraph)
{
    if (paragraph == FParagraph)
        return;
    FParagraph = paragraph;
    // The paragraph distance matters to the layout alone, so the nodes are kept, and with them the
    // open or closed state of the sections.
    LayoutDocument();
    Clamp();
    Repaint();
}

void TECXMLHelp::SetDocumentFont(const TQVFont& font)
{
    if (font == FFont)
        return;
    FFont = font;
    FLayout.SetBaseFont(BaseFont());
    Reload();
}

void TECXMLHelp::SetColor(TQVColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    Repaint();
}

void TECXMLHelp::SetCodePage(TQVCodePage codePage)
{
    if (codePage == FLayout.CodePage())
        return;
    // The code page has to be set first, because BaseFont converts the font name with the layout's
    // current one.
    FLayout.SetCodePage(codePage);
    FLayout.SetBaseFont(BaseFont());
    Reload();
}

void TECXMLHelp::BeginUpdate()
{
    ++FUpdateCount;
}

// Only the call that brings the count to 0 does the pending work; a call without a BeginUpdate
// does nothing. A pending load brings a layout with it even if none was asked for, since new nodes
// make the old items useless.
void TECXMLHelp::EndUpdate()
{
    if (FUpdateCount == 0 || --FUpdateCount > 0)
        return;
    if (FLoadPending)
        LoadDocument();
    if (FLayoutPending || FLoadPending)
        LayoutDocument();
    FLoadPending = FLayoutPending = FPaintPending = false;
    Clamp();
    Repaint();
}

void TECXMLHelp::AddTopic(const std::string& name)
{
    // The new topic is not entered in the history, which holds the topics as they were when
    // PushHistory ran.
    FTopics.push_back(name);
    Reload();
}

void TECXMLHelp::ClearTopics()
{
    FTopics.clear();
    Reload();
}

// ---- history

void TECXMLHelp::History()
{
    if (OnHistory)
        OnHistory(this);
}

// FHistoryPos counts the entries up to and including the current one, so the current one is at
// FHistoryPos - 1 and the slot at FHistoryPos is the next forward entry. That slot is overwritten
// if it exists; entries after it stay until TruncateHistory drops them.
void TECXMLHelp::PushHistory()
{
    if (FHistoryPos < static_cast<int>(FHistory.size()))
        FHistory[FHistoryPos] = FTopics;
    else
        FHistory.push_back(FTopics);
    ++FHistoryPos;
    History();
}

// The handler is called once for each entry dropped, not once for the whole cut.
void TECXMLHelp::TruncateHistory()
{
    while (static_cast<int>(FHistory.size()) > FHistoryPos) {
        FHistory.pop_back();
        History();
    }
}

void TECXMLHelp::GoBack()
{
    if (FHistoryPos < 2)
        return;
    // At position 3 the current entry is 2, so entry 1 is shown and the position becomes 2. The
    // entry left behind stays in the list for GoForward.
    FTopics = FHistory[FHistoryPos - 2];
    --FHistoryPos;
    Reload();
    History();
}

void TECXMLHelp::GoForward()
{
    if (FHistoryPos >= static_cast<int>(FHistory.size()))
        return;
    FTopics = FHistory[FHistoryPos];
    ++FHistoryPos;
    Reload();
    History();
}

// ---- loading, layout, painting

void TECXMLHelp::LoadDocument()
{
    if (FUpdateCount > 0) {
        FLoadPending = true;
        return;
    }
    // The layout's items hold indexes into these nodes, so a layout must follow before anything is
    // drawn or looked up by position. The expand target is such an index too and is dropped with
    // them. A file with another extension, or a container that fails to load, leaves the document
    // empty.
    FDocument.Clear();
    FExpandTarget = -1;
    FIsContainer = false;
    const std::string extension = LowerExtension(FFileName);
    THelpReader reader(FDocument, BaseFont(), FLayout.CodePage());
    if (extension == ".xcf") {
        FIsContainer = true;
        if (FContainer.LoadFromFile(FFileName)) {
            std::vector<std::string> topics;
            for (const std::string& topic : FTopics)
                topics.push_back(Utf8ToAnsi(topic, FLayout.CodePage()));
            reader.ReadContainer(FContainer, topics);
        }
        FContainer.Clear();
    } else if (extension == ".xml") {
        reader.ReadPageFile(FFileName);
    }
}

void TECXMLHelp::LayoutDocument()
{
    if (FUpdateCount > 0) {
        FLayoutPending = true;
        return;
    }
    THelpLayoutParams params;
    params.ClientWidth = ClientWidth();
    params.ClientHeight = ClientHeight();
    params.Autosize = FAutosize;
    params.Paragraph = FParagraph;
    params.ExpandTarget = FExpandTarget;
    params.ScrollY = FScrollY;
    FLayout.Run(FDocument, params);
    // The size is remembered so that resizeEvent can tell whether a new layout is needed.
    FLaidWidth = params.ClientWidth;
    FLaidHeight = params.ClientHeight;
    // The layout may have moved the offset to bring a section just opened into view. The target is
    // then cleared, so that later layouts do not scroll to it again.
    FScrollY = FLayout.ScrollY;
    FExpandTarget = -1;
}

// Content 500 high in a view of 200 allows offsets from 0 to 300. Content that fits is held at 0,
// which also keeps the upper bound given to clamp from going negative.
void TECXMLHelp::Clamp()
{
    const int w = ClientWidth(), h = ClientHeight();
    FScrollX = ContentWidth() > w ? std::clamp(FScrollX, 0, ContentWidth() - w) : 0;
    FScrollY = ContentHeight() > h ? std::clamp(FScrollY, 0, ContentHeight() - h) : 0;
}

void TECXMLHelp::Reload()
{
    LoadDocument();
    LayoutDocument();
    Clamp();
    Repaint();
}

// Only marks the bitmap as stale and asks Qt for a paint. The drawing waits for the paint event or
// for Picture, so several calls in a row can cost a single Draw.
void TECXMLHelp::Repaint()
{
    if (FUpdateCount > 0) {
        FPaintPending = true;
        return;
    }
    FDirty = true;
    UpdateScrollBars();
    viewport()->update();
}

void TECXMLHelp::ScrollTo(int x, int y)
{
    FScrollX = x;
    FScrollY = y;
    Clamp();
    Repaint();
}

void TECXMLHelp::UpdateScrollBars()
{
    // Setting a range or value makes the scroll area call scrollContentsBy. Without the flag, a
    // change of the horizontal bar would copy the vertical bar's old value over FScrollY before
    // that bar has been set.
    FSettingBars = true;
    const int w = ClientWidth(), h = ClientHeight();
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - w));
    horizontalScrollBar()->setPageStep(std::max(1, w));
    horizontalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setValue(FScrollX);
    verticalScrollBar()->setRange(0, std::max(0, ContentHeight() - h));
    verticalScrollBar()->setPageStep(std::max(1, h));
    verticalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setValue(FScrollY);
    FSettingBars = false;
}

void TECXMLHelp::scrollContentsBy(int, int)
{
    if (FSettingBars)
        return;
    FScrollX = horizontalScrollBar()->value();
    FScrollY = verticalScrollBar()->value();
    FDirty = true;
    viewport()->update();
}

void TECXMLHelp::Draw()
{
    const int w = std::max(1, ClientWidth()), h = std::max(1, ClientHeight());
    // The bitmap is kept between draws and made anew only when the client size changes; a size of
    // 0 is drawn as 1.
    if (!FCanvas || FCanvas->Image().width() != w || FCanvas->Image().height() != h)
        FCanvas = std::make_unique<TQVBitmapCanvas>(w, h);
    TQVBitmapCanvas& canvas = *FCanvas;
    canvas.SetViewportOrigin(0, 0);
    canvas.SetClipRect({0, 0, static_cast<double>(w), static_cast<double>(h)});
    canvas.SetBrush(FColor);
    canvas.FillRect(0, 0, w, h);
    // From here on the drawing uses document positions, and the origin shifts them by the scroll
    // offset.
    canvas.SetViewportOrigin(-FScrollX, -FScrollY);
    canvas.SetBrush(FColor, TQVBrushStyle::Clear);
    canvas.SetPen(clBlack, 1);
    const int left = FScrollX, top = FScrollY, right = FScrollX + w, bottom = FScrollY + h;
    for (int i = 0; i < FLayout.ItemCount; ++i) {
        const THelpItem& item = FLayout.Items[i];
        if (item.Bottom < top || item.Top > bottom || item.Right < left || item.Left > right)
            continue;
        const THelpNode& node = FDocument.Nodes[item.Node];
        switch (node.Kind) {
        case THelpNodeKind::Picture:
            if (node.Picture)
                canvas.DrawImage(item.Left, item.Top + 1, node.Picture->Drawable);
            break;
        case THelpNodeKind::Rule:
            canvas.Line(item.Left, item.Top + 2, item.Right, item.Top + 2);
            break;
        case THelpNodeKind::List:
        case THelpNodeKind::LineBreak:
            break;
        default: {
            THelpItem shown = item;
            double x = item.Left;
            if (item.Left < left || item.Right > right) {
                // Only the characters in view of a piece wider than the view.
                const auto& metrics = FLayout.Metrics(node.Font);
                const std::string& text = THelpLayout::ShownText(node);
                uint32_t first = item.Start, end = item.Start + item.Length;
                // With 10-pixel characters from x = 0 and a view from 100 to 300, the first loop
                // skips nine characters and stops at x = 90. The second takes 22, until r is 310
                // and past the right edge. The cast keeps bytes above 127 from becoming negative
                // indexes.
                while (first < end && x + metrics.Widths[static_cast<uint8_t>(text[first])] < left)
                    x += metrics.Widths[static_cast<uint8_t>(text[first++])];
                double r = x;
                uint32_t last = first;
                while (last < end && r <= right)
                    r += metrics.Widths[static_cast<uint8_t>(text[last++])];
                shown.Start = first;
                shown.Length = last - first;
            }
            canvas.SetFont(FLayout.CanvasFont(node.Font));
            canvas.TextOut(x, item.Top, FLayout.ItemText(FDocument, shown));
            break;
        }
        }
    }
    // Cleared last, so that a Draw ended by an exception is tried again at the next paint.
    FDirty = false;
}

QImage TECXMLHelp::Picture()
{
    if (FDirty || !FCanvas)
        Draw();
    return FCanvas->Image();
}

void TECXMLHelp::paintEvent(QPaintEvent*)
{
    Guarded("paint", [&] {
        if (FDirty || !FCanvas)
            Draw();
        QPainter painter(viewport());
        painter.drawImage(0, 0, FCanvas->Image());
    });
}

void TECXMLHelp::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    Guarded("resize", [&] {
        // The scroll area and its viewport both report a resize: lay out
        // once for each new client size.
        if (ClientWidth() != FLaidWidth || ClientHeight() != FLaidHeight)
            LayoutDocument();
        Clamp();
        Repaint();
    });
}

// ---- mouse and keys

int TECXMLHelp::ItemAt(int x, int y) const
{
    // Takes document positions, not viewport ones; where items overlap, the first in layout order
    // wins.
    for (int i = 0; i < FLayout.ItemCount; ++i)
        if (FLayout.Items[i].Contains(x, y))
            return i;
    return -1;
}

void TECXMLHelp::FollowLocalLink(const std::string& target)
{
    // Puts the top of the first item of the matching node at the top of the view, or as near as
    // Clamp allows towards the end of the document. Without a match nothing moves.
    for (size_t i = 0; i < FDocument.Nodes.size(); ++i) {
        std::string text = FDocument.Nodes[i].Text;
        if (!HelpSameName(HelpValue(text), target))
            continue;
        for (int k = 0; k < FLayout.ItemCount; ++k)
            if (FLayout.Items[k].Node == static_cast<int>(i)) {
                FScrollY = FLayout.Items[k].Top;
                Clamp();
                Repaint();
                return;
            }
        return; // the first node of that text is not laid out (a closed section)
    }
}

void TECXMLHelp::Click(int x, int y)
{
    const int index = ItemAt(x, y);
    if (index >= 0) {
        THelpNode& node = FDocument.Nodes[FLayout.Items[index].Node];
        if (IsLink(node)) {
            // A copy, because the host's handler or the reload below may replace the nodes, and
            // the reference to this one would then dangle.
            const std::string target = node.LinkTarget;
            switch (node.LinkKind) {
            case THelpLinkKind::Reference:
                if (OnClickRef)
                    OnClickRef(this, AnsiToUtf8(target, FLayout.CodePage()));
                break;
            case THelpLinkKind::Page:
                FTopics.assign(1, AnsiToUtf8(target, FLayout.CodePage()));
                // PushHistory moves the position past the new entry, so TruncateHistory keeps that
                // entry and drops only the forward ones behind it.
                PushHistory();
                TruncateHistory();
                Reload();
                break;
            case THelpLinkKind::Local:
                FollowLocalLink(target);
                break;
            case THelpLinkKind::None:
                break;
            }
            return;
        }
        if (node.Kind == THelpNodeKind::Section) {
            node.Open = !node.Open;
            // Only opening sets the target; closing a section leaves the scroll offset to Clamp.
            if (node.Open)
                FExpandTarget = FLayout.Items[index].Node;
            LayoutDocument();
            Clamp();
            Repaint();
            return;
        }
    }
    // A press on anything but a link or a section starts a drag. The start point is turned back
    // into viewport coordinates, which is what the move events deliver.
    FDragging = true;
    FDragX = x - FScrollX;
    FDragY = y - FScrollY;
}

void TECXMLHelp::mousePressEvent(QMouseEvent* event)
{
    Guarded("mouse down", [&] {
        setFocus(Qt::MouseFocusReason);
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint p = event->position().toPoint();
        Click(p.x() + FScrollX, p.y() + FScrollY);
        if (FDragging)
            viewport()->setCursor(Qt::ClosedHandCursor);
    });
    event->accept();
}

void TECXMLHelp::mouseMoveEvent(QMouseEvent* event)
{
    Guarded("mouse move", [&] {
        const QPoint p = event->position().toPoint();
        // The content follows the pointer: at offset 120, a move from y = 50 up to 35 gives 135.
        // The start point is renewed each time, so every event adds only its own step.
        if (FDragging) {
            const int w = ClientWidth(), h = ClientHeight();
            if (ContentWidth() > w)
                FScrollX = std::clamp(FScrollX - (p.x() - FDragX), 0, ContentWidth() - w);
            if (ContentHeight() > h)
                FScrollY = std::clamp(FScrollY - (p.y() - FDragY), 0, ContentHeight() - h);
            FDragX = p.x();
            FDragY = p.y();
            Repaint();
            return;
        }
        const int index = ItemAt(p.x() + FScrollX, p.y() + FScrollY);
        bool hand = false;
        if (index >= 0) {
            const THelpNode& node = FDocument.Nodes[FLayout.Items[index].Node];
            hand = IsLink(node) || node.Kind == THelpNodeKind::Section;
        }
        if (hand)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    });
    event->accept();
}

void TECXMLHelp::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDragging) {
        FDragging = false;
        viewport()->unsetCursor();
    }
    event->accept();
}

void TECXMLHelp::wheelEvent(QWheelEvent* event)
{
    Guarded("wheel", [&] {
        const int old = FScrollY;
        // A typical wheel notch has a delta of 120 and scrolls by as many pixels, with positive
        // values going up: offset 100 then becomes 0, not -20. Clamp sees to the lower end.
        FScrollY = std::max(0, FScrollY - event->angleDelta().y());
        Clamp();
        if (FScrollY != old)
            Repaint();
    });
    event->accept();
}

// The base class is not called, so arrow and page keys do not scroll; Qt offers an ignored key
// event to the parent widget.
void TECXMLHelp::keyPressEvent(QKeyEvent* event)
{
    event->ignore(); // keys have no function in the viewer
}

} // namespace qv
