/*
 * Reads a news feed from a file, flattens it into a list of styled paragraphs and shows them as a
 * scrollable page whose items fold open. Load passes the bytes through PrepareFeed and the
 * tokenizer to TFeedReader, which fills FParagraphs; LayoutParagraphs breaks those into placed
 * FFragments, and painting and mouse hits work on the fragments alone. Fragments refer to
 * paragraphs by index, so a changed paragraph list has to be laid out again before it is painted
 * or clicked. Clamp comes after the layout because it needs the new content size, while scrolling
 * only moves an offset.
 */
#include "controls/rssreader.h"

#include "controls/help/helptokenizer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace qv {

// Load shows this as the page's single paragraph in place of the feed.
const char* const TECRssReader::TooLargeText = "The news file is larger than 2 MB and is not shown.";

namespace {

// --- the tag vocabulary ------------------------------------------------------------

enum TRssTag : int {
    // Codes 1 to 39 are the index in TagNames plus one, so both lists must keep the same order:
    // "p" has index 23 and code 24. The border at tgP matters too: ReadDescription treats lower
    // codes as unknown tags.
    tgNone = 0,
    tgXml = 1, tgRss, tgChannel, tgItem, tgTitle, tgLink, tgDescription, tgLanguage, tgCopyright,
    tgManagingEditor, tgWebMaster, tgPubDate, tgLastBuildDate, tgCategory, tgGenerator, tgDocs, tgCloud,
    tgTtl, tgImage, tgRating, tgTextInput, tgSkipHours, tgSkipDays,
    tgP = 24, tgA, tgHref, tgU, tgFont, tgColor, tgTarget, tgDesignTimeSp, tgUl, tgLi, tgSpan, tgSize,
    tgStyle, tgLang, tgClass, tgOP,
    tgAttribute = 100, // an attribute other than the ones above
    tgUnknown = 101    // an element outside the vocabulary
};

constexpr std::array<const char*, 39> TagNames = {
    "xml", "rss", "channel", "item", "title", "link", "description", "language", "copyright",
    "managinEditor", "webMaster", "pubDate", "lastBuildDate", "category", "generator", "docs", "cloud",
    "ttl", "image", "rating", "textInput", "skipHours", "skipDays", "p", "a", "href", "u", "font",
    "color", "target", "DESIGNTIMESP", "ul", "li", "span", "size", "style", "lang", "class", "o:p"};

// Compares without regard to ASCII case. The casts to unsigned char are needed because tolower is
// undefined for negative values, which bytes above 127 can be where char is signed.
bool SameName(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// The code of a tag name; the declaration "<?xml" counts as "xml".
int TagCode(const std::string& name) {
    const std::string bare = !name.empty() && name[0] == '?' ? name.substr(1) : name;
    for (size_t i = 0; i < TagNames.size(); ++i)
        if (SameName(bare, TagNames[i])) return static_cast<int>(i) + 1;
    return tgNone;
}

// --- the feed's text before tokenizing -------------------------------------------

// CDATA sections become text written as the feed's escaped text would be
// ('<', '>' and '&' as references; line breaks dropped);
// comments and other "<!" declarations are left out. Text after a CDATA
// section up to the next '<' is skipped.
std::string PrepareFeed(const std::string& bytes) {
    // A CDATA section holding <b>A&B</b> comes out as &lt;b&gt;A&amp;B&lt;/b&gt;, so the tokenizer
    // sees one run of text and no tags. ReadDescription later decodes it back into markup.
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        // Everything that does not begin a "<!" construct is copied byte by byte, also a '<' that
        // is the last byte.
        if (bytes[i] != '<' || i + 1 >= n || bytes[i + 1] != '!') {
            out.push_back(bytes[i++]);
            continue;
        }
        if (bytes.compare(i, 9, "<![CDATA[") == 0) {
            size_t end = bytes.find("]]>", i + 9);
            // An unclosed section runs to the end of the feed.
            if (end == std::string::npos) end = n;
            for (size_t k = i + 9; k < end; ++k) {
                const char c = bytes[k];
                if (c == '\r' || c == '\n') continue;
                if (c == '<') out += "&lt;";
                else if (c == '>') out += "&gt;";
                else if (c == '&') out += "&amp;";
                else out.push_back(c);
            }
            // For an unclosed section end + 3 would lie past the buffer, hence the min.
            i = std::min(n, end + 3);
            while (i < n && bytes[i] != '<') ++i;
        } else if (bytes.compare(i, 4, "<!--") == 0) {
            const size_t end = bytes.find("-->", i + 4);
            i = end == std::string::npos ? n : end + 3;
        } else {
            const size_t end = bytes.find('>', i + 2);
            i = end == std::string::npos ? n : end + 1;
        }
    }
    return out;
}

// Characters that references gave and the markup reader must not take for
// syntax stand in the private use area until the text is shown.
constexpr char32_t LiteralBase = 0xE000;
constexpr std::array<char, 4> LiteralChars = {'<', '>', '"', '\''};

// Writes one code point as one to four bytes, for example U+00A0 as C2 A0. It does not check the
// value; DecodeEntities filters out surrogates and numbers above 10FFFF beforehand.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendLiteral(std::string& out, char32_t c, bool markup) {
    if (markup) {
        for (size_t k = 0; k < LiteralChars.size(); ++k)
            if (c == static_cast<char32_t>(LiteralChars[k])) {
                AppendUtf8(out, LiteralBase + static_cast<char32_t>(k));
                return;
            }
    }
    AppendUtf8(out, c);
}

// The shown text of a decoded run (the literal stand-ins back).
QString ShownText(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8);
    for (size_t k = 0; k < LiteralChars.size(); ++k)
        text.replace(QChar(static_cast<char16_t>(LiteralBase + k)), QChar(LiteralChars[k]));
    return text;
}

// One decoding pass, for titles, links and the channel's description: "A &amp; B" shows as "A &
// B". Only item descriptions are decoded twice and read as HTML.
QString PlainText(const std::string& raw) {
    return ShownText(TECRssReader::DecodeEntities(raw, false)).trimmed();
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Takes off a matching pair of quotes, or a lone opening one, so an unfinished value still gives
// its text. The length test keeps a single quote character from being taken as its own pair.
std::string Unquoted(const std::string& text) {
    std::string t = Trimmed(text);
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        t = t.substr(1, t.size() - 2);
    else if (!t.empty() && (t.front() == '"' || t.front() == '\''))
        t.erase(0, 1);
    return t;
}

// --- reading the paragraphs --------------------------------------------------------

const QColor Navy(0x00, 0x00, 0x80);
const QColor Maroon(0x80, 0x00, 0x00);
const QColor LinkRed(0xFF, 0x00, 0x00);

// Turns one feed into paragraphs in a single walk. Read collects the raw fields of the current
// channel or item, and Emit writes them out when the next item starts or the feed ends. The output
// list is held by reference and must outlive the reader.
class TFeedReader {
public:
    TFeedReader(std::vector<TRssParagraph>& out, const TRssFont& base, QDate today)
        : FOut(out), FBase(base), FToday(today) {}

    void Read(const std::string& bytes) {
        const std::string text = PrepareFeed(bytes);
        const THelpTokens tokens =
            TokenizeHelp(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0);
        // The tokens handled here carry a depth and no closing kind, so memory serves as the stack
        // of open elements.
        std::vector<int> memory; // the feed element that counted at each depth
        for (const THelpToken& token : tokens.Tokens) {
            const size_t depth = token.Depth;
            // A token at depth d ends everything at d and deeper, which leaves just its ancestors.
            // A link at depth 3 therefore pushes out the title that stood at depth 3.
            if (memory.size() > depth) memory.resize(depth);
            switch (token.Kind) {
            case THelpTokenKind::Element:
            case THelpTokenKind::SelfClosed: {
                const int code = TagCode(token.Text);
                if (!Counts(code, memory)) break;
                // The start of an item completes what came before it: the first one writes the
                // channel's heading, later ones the previous item. This has to happen before the
                // new item's fields arrive.
                if (code == tgItem) Emit();
                // Elements that do not count leave gaps in the stack, which are filled with tgNone
                // and passed over by Nearest and SetValue.
                memory.resize(depth + 1, tgNone);
                memory[depth] = code;
                break;
            }
            case THelpTokenKind::Attribute:
                memory.resize(depth + 1, tgNone);
                // Recorded so that SetValue stops at it and does not take the attribute's value
                // for the text of the element around it.
                memory[depth] = tgAttribute;
                break;
            case THelpTokenKind::Text:
                SetValue(memory, token.Text);
                break;
            }
        }
        // No further item start follows the last item, so it is written here. A feed without items
        // gets its channel heading from this call.
        Emit();
    }

private:
    static bool Above(const std::vector<int>& memory, int code) {
        return std::find(memory.begin(), memory.end(), code) != memory.end();
    }
    static int Nearest(const std::vector<int>& memory) {
        for (auto it = memory.rbegin(); it != memory.rend(); ++it)
            if (*it != tgNone) return *it;
        return tgNone;
    }

    // Decides whether an element is recorded, by its ancestors: an item needs a channel above it
    // and a channel needs rss, so a stray item starts nothing. A title inside an image is refused,
    // or it would replace the title of the channel or item.
    static bool Counts(int code, const std::vector<int>& memory) {
        // What stands inside an image belongs to the image.
        const bool inImage = Nearest(memory) == tgImage;
        switch (code) {
        case tgXml:
        case tgRss: return true;
        case tgChannel: return Above(memory, tgRss);
        case tgItem: return Above(memory, tgChannel);
        case tgTitle:
            return !inImage && (Above(memory, tgItem) || Above(memory, tgChannel) || Above(memory, tgXml));
        case tgLink:
        case tgDescription:
        case tgPubDate: return !inImage && (Above(memory, tgItem) || Above(memory, tgXml));
        case tgImage: return Above(memory, tgChannel) || Above(memory, tgXml) || Above(memory, tgItem);
        default: return false;
        }
    }

    // Gives the text to the nearest enclosing field, searching from the innermost element
    // outwards. The text stays undecoded until Emit, and a later text for the same field replaces
    // the earlier one.
    void SetValue(const std::vector<int>& memory, const std::string& raw) {
        const std::string text = Trimmed(raw);
        // White space between tags arrives as text as well and must not wipe out a field already
        // read.
        if (text.empty()) return;
        for (auto it = memory.rbegin(); it != memory.rend(); ++it) {
            switch (*it) {
            case tgAttribute: return; // attribute values set nothing
            case tgTitle: FTitle = text; return;
            case tgLink: FLink = text; return;
            case tgDescription: FDescription = text; return;
            // The flag tells a missing date from one that cannot be read; Emit shows the two
            // differently.
            case tgPubDate: FDate = text; FHasDate = true; return;
            case tgImage: FImage = text; return;
            default: break;
            }
        }
    }

    // The returned reference points into the output vector, so it holds only until the next Add,
    // which may move the elements.
    TRssParagraph& Add(TRssPieceKind kind, int level, const QString& text, const TRssFont& font) {
        TRssParagraph& p = FOut.emplace_back();
        p.Kind = kind;
        p.Level = level;
        p.Text = text;
        p.Font = font;
        return p;
    }

    // Writes the collected fields as paragraphs. The first call gives the channel heading, whose
    // description is shown at once. Later calls give items: title, date and toggle at level 1,
    // with the description and link at level 2, where a closed toggle hides them.
    void Emit() {
        const bool channel = FEmitted++ == 0;
        TRssFont titleFont = FBase;
        titleFont.Bold = true;
        titleFont.Size = FBase.Size + 2;
        titleFont.Color = channel ? QColor(Qt::black) : Navy;
        Add(TRssPieceKind::Text, 1, PlainText(FTitle), titleFont);
        if (!channel) {
            TRssFont dateFont = FBase;
            dateFont.Color = Maroon;
            QString shown;
            // An item without a date shows today's. A date that is present but cannot be read
            // leaves the text empty, and the toggle then starts the line by itself.
            if (!FHasDate) {
                shown = QLocale::system().toString(FToday, QLocale::ShortFormat);
            } else if (const std::optional<QDate> date = TECRssReader::ReadDate(FDate)) {
                shown = QLocale::system().toString(*date, QLocale::ShortFormat);
            }
            // The order title, date, toggle is relied on by LayoutParagraphs, which finds an
            // item's title two places before its toggle.
            Add(TRssPieceKind::Text, 1, shown, dateFont).Gap = true;
            // The toggle continues the date's line. Its reference is last used before
            // ReadDescription adds more paragraphs.
            TRssParagraph& toggle = Add(TRssPieceKind::Toggle, 1, ">>", dateFont);
            toggle.Text2 = "<<";
            toggle.Continues = true;
            ReadDescription(FDescription);
        } else if (!FDescription.empty()) {
            TRssFont font = FBase;
            font.Color = Navy;
            Add(TRssPieceKind::Text, 1, PlainText(FDescription), font);
        }
        if (!FLink.empty()) {
            TRssFont font = FBase;
            font.Color = LinkRed;
            TRssParagraph& link = Add(TRssPieceKind::Link, 2, PlainText(FLink), font);
            link.Target = PlainText(FLink).toStdString();
            link.Clickable = true;
            link.ParagraphStart = true;
        }
        // Cleared so that an item lacking one of these fields does not show the value of the item
        // before it.
        FTitle.clear();
        FDescription.clear();
        FDate.clear();
        FHasDate = false;
        FLink.clear();
    }

    // The description as the small HTML subset of news texts.
    void ReadDescription(const std::string& raw) {
        // The feed's own references first, then the HTML's: "&lt;p&gt;" is a
        // paragraph, "&amp;amp;" an ampersand.
        // A nameless tag in front makes text before the first tag count.
        const std::string html =
            "<>" + TECRssReader::DecodeEntities(TECRssReader::DecodeEntities(raw, false), true);
        const THelpTokens tokens =
            TokenizeHelp(reinterpret_cast<const uint8_t*>(html.data()), html.size(), 0);
        std::vector<int> memory;
        // Runs parallel to memory: an entry is set where a font element is open at that depth.
        std::vector<std::optional<TRssFont>> fonts;
        // Set by tags and line breaks, then used up by Place on the next piece. The first piece
        // always begins a line.
        bool newLine = true, paragraphStart = false, bullet = false;
        int link = -1;      // the link paragraph of the open "a"
        size_t linkDepth = 0;
        std::optional<size_t> itemDepth; // the open list item
        // The font of the innermost open font element at a depth under the given one, or the base
        // font when there is none.
        auto nearestFont = [&](size_t below) {
            for (size_t k = std::min(below, fonts.size()); k-- > 0;)
                if (fonts[k]) return *fonts[k];
            return FBase;
        };
        auto depthOf = [&](int code) -> std::optional<size_t> {
            for (size_t k = memory.size(); k-- > 0;)
                if (memory[k] == code) return k;
            return std::nullopt;
        };
        for (const THelpToken& token : tokens.Tokens) {
            const size_t depth = token.Depth;
            if (memory.size() > depth) memory.resize(depth);
            if (fonts.size() > depth) fonts.resize(depth);
            // A token at the depth of the "a" or above it means that the link is closed, so later
            // text becomes a piece of its own.
            if (link >= 0 && depth <= linkDepth) link = -1;
            // What follows a list item, outside it, starts a line of its own.
            if (itemDepth && depth <= *itemDepth) {
                newLine = true;
                itemDepth.reset();
            }
            switch (token.Kind) {
            case THelpTokenKind::Element:
            case THelpTokenKind::SelfClosed: {
                // Names from the feed's own vocabulary, such as "title" or "item", have no meaning
                // inside a description and count as unknown here.
                int code = TagCode(token.Text);
                if (code == tgNone || code < tgP) code = tgUnknown;
                if (code == tgP) newLine = paragraphStart = true;
                // Only a list item inside a "ul" gets a bullet and a line of its own.
                if (code == tgLi && depthOf(tgUl)) {
                    newLine = bullet = true;
                    itemDepth = depth;
                }
                memory.resize(depth + 1, tgNone);
                memory[depth] = code;
                if (code == tgFont) {
                    fonts.resize(depth + 1);
                    // Starts as a copy of the surrounding font, so a color attribute changes this
                    // element alone and the outer font is back when the element ends.
                    fonts[depth] = nearestFont(depth);
                }
                break;
            }
            case THelpTokenKind::Attribute: {
                const int code = TagCode(token.Text);
                memory.resize(depth + 1, tgNone);
                // Only the values of href and color are used. Other attributes share one code, and
                // the text branch drops their values.
                memory[depth] = code == tgHref || code == tgColor ? code : tgAttribute;
                break;
            }
            case THelpTokenKind::Text: {
                const int owner = memory.empty() ? tgNone : memory.back();
                if (owner == tgHref && depth == memory.size() && memory.size() >= 2) {
                    const std::optional<size_t> a = depthOf(tgA);
                    if (!a) break;
                    TRssFont font = nearestFont(*a + 1);
                    if (fonts.size() <= *a || !fonts[*a]) font.Underline = true;
                    const std::string target = Unquoted(ShownText(token.Text).toStdString());
                    // The address serves as the visible text at first, so a link without any text
                    // still shows something. Text found inside the "a" replaces it below.
                    TRssParagraph& p = Add(TRssPieceKind::Link, 2, QString::fromStdString(target), font);
                    p.Target = target;
                    p.Clickable = true;
                    Place(p, newLine, paragraphStart, bullet);
                    // Kept as an index because later additions may move the paragraphs in memory.
                    link = static_cast<int>(FOut.size()) - 1;
                    linkDepth = *a;
                    break;
                }
                if (owner == tgColor) {
                    // A color counts only inside an open font element; on other tags it is
                    // ignored.
                    if (const std::optional<size_t> f = depthOf(tgFont); f && fonts.size() > *f && fonts[*f]) {
                        std::string hex = Unquoted(token.Text);
                        if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
                        bool ok = false;
                        const uint32_t rgb = QString::fromStdString(hex).toUInt(&ok, 16);
                        // Up to six hex digits are accepted, so "#FF0000" gives red. A color name
                        // such as "red" fails the conversion and leaves the inherited color.
                        if (ok && hex.size() <= 6) fonts[*f]->Color = QColor::fromRgb(rgb);
                    }
                    break;
                }
                if (owner == tgAttribute || owner == tgHref) break;
                // A text token that is nothing but a line feed shows no text; it makes the next
                // piece start a line.
                if (token.Text == "\n") {
                    newLine = true;
                    break;
                }
                const QString text = ShownText(token.Text);
                if (link >= 0) {
                    FOut[static_cast<size_t>(link)].Text = text.trimmed();
                    break;
                }
                // Blanks alone start nothing on a line of their own.
                if (newLine && text.trimmed().isEmpty()) break;
                QString shown = text;
                // Leading blanks are dropped only at the start of a line. Within a line they
                // separate words, as in the " now" that follows a link.
                if (newLine) {
                    qsizetype blanks = 0;
                    while (blanks < shown.size() && shown[blanks].isSpace()) ++blanks;
                    shown.remove(0, blanks);
                }
                TRssParagraph& p = Add(TRssPieceKind::Text, 2, shown, nearestFont(depth));
                Place(p, newLine, paragraphStart, bullet);
                break;
            }
            }
        }
    }

    // Hands the pending flags to a new piece and resets them. For "<p>One<u>two</u>" the piece
    // "One" starts a line and a paragraph, and "two" continues that line.
    static void Place(TRssParagraph& p, bool& newLine, bool& paragraphStart, bool& bullet) {
        p.Continues = !newLine;
        p.ParagraphStart = paragraphStart;
        p.Bullet = bullet;
        newLine = paragraphStart = bullet = false;
    }

    std::vector<TRssParagraph>& FOut;
    TRssFont FBase;
    QDate FToday;
    // Zero means that the next Emit writes the channel heading.
    int FEmitted = 0;
    std::string FTitle, FLink, FDescription, FDate, FImage;
    bool FHasDate = false;
};

QFont ToQFont(const TRssFont& f) {
    QFont font(f.Name);
    // Qt accepts only point sizes above zero, so the size is forced into 1 to 200.
    font.setPointSizeF(std::clamp(f.Size, 1.0, 200.0));
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    return font;
}

// A line may break after one of these characters. A no-break space is not among them and so holds
// its words together.
bool IsBreakChar(QChar c) {
    switch (c.unicode()) {
    case ' ': case '!': case '(': case ')': case ',': case '.': case ';': case '=': case '?': case '[': case ']':
        return true;
    default: return false;
    }
}

} // namespace

// --- character references and dates -------------------------------------------------

std::string TECRssReader::DecodeEntities(const std::string& text, bool markup) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        // Carriage returns and tabs are dropped, but line feeds pass, since the description reader
        // and the layout act on them.
        if (c == '\r' || c == '\t') {
            ++i;
            continue;
        }
        if (c != '&') {
            out.push_back(c);
            ++i;
            continue;
        }
        // A reference is '&', a name or number of at most 12 characters, ';'.
        size_t end = i + 1;
        while (end < n && end - i <= 13 && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '#'))
            ++end;
        // Without a name and a closing semicolon this is no reference, and the '&' stays as plain
        // text: "AT&T" comes out unchanged.
        if (end >= n || text[end] != ';' || end == i + 1) {
            out.push_back('&');
            ++i;
            continue;
        }
        const std::string name = text.substr(i + 1, end - i - 1);
        // Moved past the semicolon first, so a reference rejected below disappears as a whole.
        i = end + 1;
        if (name[0] == '#') {
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const std::string digits = name.substr(hex ? 2 : 1);
            // Eight digits at most keep the sum within 32 bits: the largest hex value is FFFFFFFF.
            if (digits.empty() || digits.size() > 8) continue;
            char32_t code = 0;
            bool ok = true;
            for (const char d : digits) {
                // Letters are digits only in the hex form: "&#x41;" gives 4 * 16 + 1 = 65, while
                // "&#4A;" is marked as wrong.
                const int v = std::isdigit(static_cast<unsigned char>(d)) ? d - '0'
                              : hex && std::isxdigit(static_cast<unsigned char>(d)) ? std::tolower(d) - 'a' + 10
                                                                                    : -1;
                if (v < 0) ok = false;
                code = code * (hex ? 16 : 10) + static_cast<char32_t>(std::max(v, 0));
            }
            // Zero, surrogates and values above 10FFFF are no characters that can be shown, and
            // they give nothing.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) AppendLiteral(out, code, markup);
        } else if (name == "amp") {
            // The result is not scanned again in this pass: "&amp;lt;" becomes "&lt;", and only a
            // second pass would resolve that.
            out.push_back('&');
        } else if (name == "quot") {
            AppendLiteral(out, '"', markup);
        } else if (name == "apos" || name == "rsquo") {
            AppendLiteral(out, '\'', markup);
        } else if (name == "nbsp") {
            AppendUtf8(out, 0xA0);
        } else if (name == "lt") {
            if (markup) out.push_back('<');
            else AppendLiteral(out, '<', false);
        } else if (name == "gt") {
            if (markup) out.push_back('>');
            else AppendLiteral(out, '>', false);
        }
        // Any other name gives nothing.
    }
    return out;
}

// Reads day, month and year from fixed places between blanks: "Tue, 10 Jun 2003 04:00:00 GMT"
// gives 10 June 2003. The weekday, the time and the zone are not looked at.
std::optional<QDate> TECRssReader::ReadDate(const std::string& text) {
    static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList fields = QString::fromStdString(text).split(' ', Qt::SkipEmptyParts);
    // A field that is absent takes the given default, while one that is present but no number
    // makes the whole date unreadable. "Tue, 10" therefore gives 10 January 2006.
    auto number = [&](int index, int missing) -> std::optional<int> {
        if (index >= fields.size()) return missing;
        bool ok = false;
        const int value = fields[index].toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    };
    const std::optional<int> day = number(1, 1);
    const std::optional<int> year = number(3, 2006);
    int month = 1;
    // A month name that matches none of the twelve leaves January.
    if (fields.size() > 2)
        for (size_t m = 0; m < Months.size(); ++m)
            if (SameName(fields[2].toStdString(), Months[m])) month = static_cast<int>(m) + 1;
    if (!day || !year) return std::nullopt;
    const QDate date(*year, month, *day);
    // Catches days the month does not have, such as 31 Feb.
    if (!date.isValid()) return std::nullopt;
    return date;
}

// --- the control ---------------------------------------------------------------------

TECRssReader::TECRssReader(QWidget* parent) : QWidget(parent) {
    // Qt need not clear the background first, because paintEvent fills the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button pressed, so that the hand cursor can appear over links and
    // toggles.
    setMouseTracking(true);
}

void TECRssReader::SetFileName(const std::string& fileName) {
    // The same name does nothing, even if the file's content has changed; Reload reads it again.
    if (fileName == FFileName) return;
    FFileName = fileName;
    Reload();
}

void TECRssReader::Reload() {
    Load();
    FScrollX = FScrollY = 0;
    // The index belongs to the old paragraph list. LayoutParagraphs would use it on the new one,
    // so it is reset before that call.
    FLastToggle = -1;
    LayoutParagraphs();
    Clamp();
    update();
}

// Wrapping is decided in the layout. Loading anew also rebuilds the paragraphs, so toggles return
// to their initial state.
void TECRssReader::SetAutosize(bool value) {
    if (value == FAutosize) return;
    FAutosize = value;
    Load();
    Refresh();
}

// The value is the indent in pixels for each level, so only the layout has to be redone.
void TECRssReader::SetParagraph(int value) {
    if (value == FParagraph) return;
    FParagraph = value;
    Refresh();
}

void TECRssReader::SetColor(const QColor& color) {
    FColor = color;
    update();
}

void TECRssReader::SetScroll(int x, int y) {
    FScrollX = x;
    FScrollY = y;
    Clamp();
    update();
}

// For changes that leave the paragraph list as it is. The order matters: Clamp works with the
// content size that the layout has just measured.
void TECRssReader::Refresh() {
    LayoutParagraphs();
    Clamp();
    update();
}

void TECRssReader::Load() {
    // The Today callback runs inside this function; a call that comes back from there must not
    // rebuild the list being filled.
    if (FBusy) return;
    ++FBusy;
    // Cleared before the file is looked at, so a missing or unreadable file gives an empty page
    // and not the old news.
    FParagraphs.clear();
    QFile file(QString::fromStdString(FFileName));
    if (!FFileName.empty() && file.exists()) {
        TRssFont base;
        base.Name = font().family();
        // Qt reports -1 as the point size of a font that was set in pixels; 8 points are used
        // then.
        base.Size = font().pointSizeF() > 0 ? font().pointSizeF() : 8;
        if (QFileInfo(file).size() > MaxFeedBytes) {
            TRssParagraph& p = FParagraphs.emplace_back();
            p.Text = TooLargeText;
            p.Font = base;
        } else if (file.open(QIODevice::ReadOnly)) {
            // Asks for one byte more than the limit. If the file has grown since the size test,
            // that extra byte shows it, and memory use stays bounded.
            const QByteArray bytes = file.read(MaxFeedBytes + 1);
            if (bytes.size() > MaxFeedBytes) {
                TRssParagraph& p = FParagraphs.emplace_back();
                p.Text = TooLargeText;
                p.Font = base;
            } else {
                TFeedReader reader(FParagraphs, base, Today ? Today() : QDate::currentDate());
                reader.Read(bytes.toStdString());
            }
        }
    }
    --FBusy;
}

void TECRssReader::LayoutParagraphs() {
    if (FBusy) return;
    ++FBusy;
    FFragments.clear();
    FContentWidth = FContentHeight = 0;
    // Keeps 4 pixels free at the right edge.
    const int limit = width() - 4;
    int y = 0;
    int x = 0;
    bool lineOpen = false;
    size_t lineFirst = 0; // the first fragment of the current line
    // Closes the current line: centres its fragments vertically, widens the content if needed and
    // moves y down by the tallest. With heights of 20 and 14, the smaller fragment moves down by
    // 3.
    auto endLine = [&] {
        if (!lineOpen) return;
        int height = 0;
        for (size_t k = lineFirst; k < FFragments.size(); ++k) height = std::max(height, FFragments[k].Rect.height());
        for (size_t k = lineFirst; k < FFragments.size(); ++k) {
            QRect& r = FFragments[k].Rect;
            r.moveTop(y + (height - r.height()) / 2);
            // QRect's right() is the last column inside the rectangle, hence the + 1.
            FContentWidth = std::max(FContentWidth, r.right() + 1);
        }
        y += height;
        lineFirst = FFragments.size();
        lineOpen = false;
    };
    int hiddenBelow = 0; // paragraphs deeper than this level are hidden (0: none)
    for (size_t i = 0; i < FParagraphs.size(); ++i) {
        const TRssParagraph& p = FParagraphs[i];
        // After a closed toggle at level 1, the level 2 paragraphs are skipped until the next
        // item's title, at level 1, ends the hiding.
        if (hiddenBelow && p.Level > hiddenBelow) continue;
        hiddenBelow = 0;
        const int indent = FParagraph * p.Level;
        const QFont qfont = ToQFont(p.Font);
        const QFontMetrics metrics(qfont);
        // Places a fragment on the open line and returns its width. Its top is provisional until
        // endLine knows the height of the line.
        auto add = [&](const QString& text, int left, bool bullet) {
            const int w = metrics.horizontalAdvance(text);
            FFragments.push_back({static_cast<int>(i), QRect(left, y, w, metrics.height()), text, bullet});
            lineOpen = true;
            return w;
        };
        if (p.Kind == TRssPieceKind::Toggle) {
            // If the date before it was empty, no line is open and the toggle begins one at the
            // indent.
            if (!lineOpen || !p.Continues) {
                endLine();
                x = indent;
            }
            x += add(p.Expanded ? p.Text2 : p.Text, x, false);
            endLine();
            if (!p.Expanded) hiddenBelow = p.Level;
            continue;
        }
        // A list item's text moves 16 pixels in on all its lines, leaving room for the dot.
        const int lineIndent = indent + (p.Bullet ? 16 : 0);
        if (!lineOpen || !p.Continues) {
            endLine();
            x = lineIndent;
        }
        bool first = true;     // the paragraph's first line
        bool bulletDot = p.Bullet;
        const QStringList pieces = p.Text.split('\n');
        for (int piece = 0; piece < pieces.size(); ++piece) {
            const QString& s = pieces[piece];
            int pos = 0;
            while (pos < s.size()) {
                const int extra = first && p.ParagraphStart ? 16 : 0;
                int w = 0, lastBreak = -1, k = pos;
                for (; k < s.size(); ++k) {
                    const int cw = metrics.horizontalAdvance(s[k]);
                    // With autosize on nothing is wrapped: lines end only at line feeds and
                    // paragraph changes, and the page can be scrolled sideways.
                    if (!FAutosize && x + extra + w + cw > limit) break;
                    w += cw;
                    if (IsBreakChar(s[k])) lastBreak = k;
                }
                // The rest fits. The line stays open, so a paragraph that continues goes on at x.
                if (k == s.size()) {
                    x += add(s.mid(pos), x, bulletDot);
                    bulletDot = false;
                    break;
                }
                // For "one two" overflowing at the "w", the last break is the blank at 3, so the
                // cut is 4 and "two" moves down. With no break the run moves to a fresh line, or
                // is split if it already starts one. Taking at least one character there keeps the
                // loop advancing even in a very narrow window.
                int cut;
                if (lastBreak >= pos) cut = lastBreak + 1;
                else if (x > lineIndent) cut = pos;           // the whole run goes to the next line
                else cut = std::max(k, pos + 1);              // no break position: at the overflow
                if (cut > pos) {
                    add(s.mid(pos, cut - pos), x, bulletDot);
                    bulletDot = false;
                }
                endLine();
                x = lineIndent;
                first = false;
                pos = cut;
                while (pos < s.size() && s[pos] == ' ') ++pos;
            }
            // When nothing stands on the line, an empty fragment gives it the font's height, so
            // two line feeds in a row show as a blank line.
            if (piece + 1 < pieces.size()) {
                // A line feed ends the fragment and the line.
                if (!lineOpen) add(QString(), x, false);
                endLine();
                x = lineIndent;
                first = false;
            }
        }
        // Separates the date from the toggle that follows it on the line.
        if (p.Gap) x += 4;
    }
    endLine();
    FContentHeight = y;
    // The item whose toggle was clicked last ends in view.
    if (FLastToggle >= 0) {
        int top = -1, bottom = -1;
        const int level = FParagraphs[static_cast<size_t>(FLastToggle)].Level;
        // Title, date and toggle are added in that order, so the title stands two places earlier.
        const int first = std::max(0, FLastToggle - 2); // the item's title
        size_t end = static_cast<size_t>(FLastToggle) + 1;
        while (end < FParagraphs.size() && FParagraphs[end].Level > level) ++end;
        for (const TRssFragment& f : FFragments) {
            if (f.Paragraph < first || f.Paragraph >= static_cast<int>(end)) continue;
            top = top < 0 ? f.Rect.top() : std::min(top, f.Rect.top());
            bottom = std::max(bottom, f.Rect.bottom() + 1);
        }
        // Scrolls only if the item ends below the window. With a height of 300, a scroll of 300
        // and an item from 500 to 700, the new scroll is 400. An item taller than the window is
        // shown from its top instead.
        if (bottom > FScrollY + height()) FScrollY = bottom - top > height() ? top : bottom - height();
        // Used once, so that a later resize does not jump back to this item.
        FLastToggle = -1;
    }
    --FBusy;
}

// Pulls the scroll back when the content ends before the window does: content 500, window 200 and
// scroll 400 give 300. Content smaller than the window, or a negative scroll, ends at 0.
void TECRssReader::Clamp() {
    if (FContentWidth - FScrollX < width()) FScrollX = std::max(0, FContentWidth - width());
    if (FContentHeight - FScrollY < height()) FScrollY = std::max(0, FContentHeight - height());
    FScrollX = std::max(0, FScrollX);
    FScrollY = std::max(0, FScrollY);
}

// Gives the first fragment only, in widget coordinates. A hidden paragraph has no fragments and
// gives an empty rectangle.
QRect TECRssReader::ParagraphRect(int index) const {
    for (const TRssFragment& f : FFragments)
        if (f.Paragraph == index) return f.Rect.translated(-FScrollX, -FScrollY);
    return {};
}

int TECRssReader::FragmentAt(const QPoint& point) const {
    // Fragments lie in content coordinates, so the scroll offset is added to the mouse position.
    const QPoint content = point + QPoint(FScrollX, FScrollY);
    for (size_t k = 0; k < FFragments.size(); ++k)
        if (FFragments[k].Rect.contains(content)) return static_cast<int>(k);
    return -1;
}

void TECRssReader::ToggleParagraph(int index) {
    if (index < 0 || index >= static_cast<int>(FParagraphs.size())) return;
    TRssParagraph& p = FParagraphs[static_cast<size_t>(index)];
    if (p.Kind != TRssPieceKind::Toggle) return;
    p.Expanded = !p.Expanded;
    // Set before Refresh, whose layout uses it to bring the opened item into view.
    FLastToggle = index;
    Refresh();
}

void TECRssReader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    painter.translate(-FScrollX, -FScrollY);
    const QRect visible = rect().translated(FScrollX, FScrollY);
    for (const TRssFragment& f : FFragments) {
        // A bullet is drawn to the left of its fragment's rectangle, so it may be visible when the
        // rectangle is not.
        if (!f.Rect.intersects(visible) && !f.Bullet) continue;
        const TRssParagraph& p = FParagraphs[static_cast<size_t>(f.Paragraph)];
        painter.setFont(ToQFont(p.Font));
        painter.setPen(p.Font.Color);
        painter.drawText(f.Rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, f.Text);
        if (f.Bullet) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            // The dot has a radius of 2 and lies 2 to 6 pixels before the text, within the 16 left
            // free by the layout.
            const QPointF centre(f.Rect.left() - 4, f.Rect.center().y() + 0.5);
            painter.drawEllipse(centre, 2.0, 2.0);
            painter.restore();
        }
    }
}

// A press on a link or a toggle acts at once and starts no drag; a press anywhere else begins
// dragging the page.
void TECRssReader::mousePressEvent(QMouseEvent* event) {
    const int k = FragmentAt(event->position().toPoint());
    if (k >= 0) {
        const TRssParagraph& p = FParagraphs[static_cast<size_t>(FFragments[static_cast<size_t>(k)].Paragraph)];
        if (p.Clickable) {
            if (OnClickRef) OnClickRef(this, p.Target);
            return;
        }
        if (p.Kind == TRssPieceKind::Toggle) {
            ToggleParagraph(FFragments[static_cast<size_t>(k)].Paragraph);
            return;
        }
    }
    FDragging = true;
    FDragAnchor = event->position().toPoint();
}

void TECRssReader::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (!FDragging) {
        const int k = FragmentAt(point);
        bool hand = false;
        if (k >= 0) {
            const TRssParagraph& p = FParagraphs[static_cast<size_t>(FFragments[static_cast<size_t>(k)].Paragraph)];
            hand = p.Clickable || p.Kind == TRssPieceKind::Toggle;
        }
        setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    const QPoint delta = point - FDragAnchor;
    // The anchor follows the pointer, so each delta covers only the movement since the last event.
    FDragAnchor = point;
    int x = FScrollX, y = FScrollY;
    // The page follows the pointer: moving 10 pixels right lowers the scroll by 10. The test also
    // keeps the upper bound of clamp from falling below the lower one.
    if (FContentWidth > width()) x = std::clamp(x - delta.x(), 0, FContentWidth - width());
    if (FContentHeight > height()) y = std::clamp(y - delta.y(), 0, FContentHeight - height());
    if (x != FScrollX || y != FScrollY) {
        FScrollX = x;
        FScrollY = y;
        update();
    }
}

void TECRssReader::mouseReleaseEvent(QMouseEvent*) { FDragging = false; }

void TECRssReader::wheelEvent(QWheelEvent* event) {
    // The angle is used directly as pixels, so a usual wheel notch of 120 scrolls by 120. Turning
    // the wheel away from the user is positive and moves towards the top.
    FScrollY -= event->angleDelta().y();
    Clamp();
    update();
    // Accepted even at the end of the page, so that a parent widget does not scroll in its place.
    event->accept();
}

// Line breaks depend on the width and the scroll limits on both dimensions, so the page is laid
// out again.
void TECRssReader::resizeEvent(QResizeEvent*) { Refresh(); }

} // namespace qv
