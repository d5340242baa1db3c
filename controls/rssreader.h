// The news reader: shows an RSS feed read from a local file. The feed's
// title, description and link come first; then each item as a bold title,
// its date and a ">>" toggle that opens the item's description (the small
// HTML subset news texts use: paragraphs, links, fonts and colours, bullet
// lists) and its link. Links are reported to OnClickRef; the control follows
// none itself. The wheel and dragging the text scroll it.
#pragma once

#include <QColor>
#include <QDate>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

enum class TRssPieceKind : uint8_t {
    Text = 5,    // a run of text
    Toggle = 12, // an item's expand toggle
    Link = 22    // a clickable link
};

struct TRssFont {
    QString Name;
    double Size = 8;  // points
    QColor Color = Qt::black;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

// One shown piece of the feed.
struct TRssParagraph {
    TRssPieceKind Kind = TRssPieceKind::Text;
    int Level = 1;          // 1: titles, dates, toggles; 2: inside an item
    QString Text;           // a toggle's expand label
    QString Text2;          // a toggle's collapse label
    std::string Target;     // a link's reference
    TRssFont Font;
    bool Continues = false; // goes on on the current line
    bool ParagraphStart = false;
    bool Gap = false;       // 4 pixels after it
    bool Bullet = false;
    bool Clickable = false;
    bool Expanded = false;  // toggles only
};

// One drawn run of text, in content coordinates.
struct TRssFragment {
    int Paragraph = 0;
    QRect Rect;
    QString Text;
    bool Bullet = false;  // the first run of a bullet item: the dot before it
};

class TECRssReader : public QWidget {
public:
    using TECRefEvent = std::function<void(TECRssReader* sender, const std::string& ref)>;
    using TNotifyEvent = std::function<void(TECRssReader* sender)>;

    // Feeds larger than this are not read.
    static constexpr int64_t MaxFeedBytes = 2 * 1024 * 1024;
    // What the view shows in place of a feed that is too large.
    static const char* const TooLargeText;

    explicit TECRssReader(QWidget* parent = nullptr);

    const std::string& FileName() const { return FFileName; }
    // A different name loads and shows that file.
    void SetFileName(const std::string& fileName);
    // Reads the file again (its content changed).
    void Reload();

    // No line is wrapped.
    bool Autosize() const { return FAutosize; }
    void SetAutosize(bool value);
    // The indentation step of each nesting level, in pixels.
    int Paragraph() const { return FParagraph; }
    void SetParagraph(int value);
    // The background.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

    TECRefEvent OnClickRef;
    TNotifyEvent OnHistory;  // kept for the owner; never raised
    // The date shown for an item without a date (tests fix it).
    std::function<QDate()> Today;

    const std::vector<TRssParagraph>& Paragraphs() const { return FParagraphs; }
    const std::vector<TRssFragment>& Fragments() const { return FFragments; }
    int ContentWidth() const { return FContentWidth; }
    int ContentHeight() const { return FContentHeight; }
    int ScrollX() const { return FScrollX; }
    int ScrollY() const { return FScrollY; }
    void SetScroll(int x, int y);
    // Flips a toggle as a click on it does (keeps its item in view).
    void ToggleParagraph(int index);
    // The client rectangle of a paragraph's first fragment; empty when it
    // is not laid out.
    QRect ParagraphRect(int index) const;

    // The text of a feed with its character references resolved: "&amp;",
    // "&quot;", "&apos;", "&rsquo;" (an apostrophe), "&nbsp;" and numeric
    // references give their character, other names nothing. With markup,
    // "&lt;" and "&gt;" become real '<' and '>' (so escaped HTML reads as
    // markup), and the characters the markup reader would take for syntax
    // that came from other references stand apart until they are shown.
    static std::string DecodeEntities(const std::string& text, bool markup);
    // The date of an RSS date text ("Wed, 16 Dec 2026 10:00:00 GMT"):
    // weekday, day, month name, year and time split at blanks; a missing day
    // is 1, a missing year 2006, an unknown month January. None when the
    // text cannot form a date.
    static std::optional<QDate> ReadDate(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Load();
    void LayoutParagraphs();
    void Clamp();
    void Refresh();
    // The fragment under a client point; -1 when none.
    int FragmentAt(const QPoint& point) const;

    std::string FFileName;
    bool FAutosize = false;
    int FParagraph = 8;
    QColor FColor = Qt::white;
    std::vector<TRssParagraph> FParagraphs;
    std::vector<TRssFragment> FFragments;
    int FContentWidth = 0;
    int FContentHeight = 0;
    int FScrollX = 0;
    int FScrollY = 0;
    QPoint FDragAnchor;
    bool FDragging = false;
    int FLastToggle = -1;
    int FBusy = 0;
};

} // namespace qv
