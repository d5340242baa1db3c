// The news reader: what a feed becomes (channel, items, toggles, the
// description's markup), character references and dates, wrapping, keeping
// an opened item in view, clicks, scrolling and the size limit.
#include "controls/rssreader.h"
#include "tests/controls/grab.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using qv::TECRssReader;
using qv::TRssPieceKind;

// Writes small feeds to a temporary folder, loads them into a reader widget and checks the
// paragraphs, their layout and the scroll position. SetFileName turns a file into one flat list in
// which an item's title is followed by its date and then its toggle, so the tests reach these at
// offsets 1 and 2. Paragraphs of a closed item stay in the list but have a null rectangle, while
// Fragments holds the pieces laid out. A test therefore loads a feed, finds a paragraph by its
// text and opens its item before it asks for positions or clicks.
const char* const TwoItems = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Maker news</title>
    <link>https://example.org/news</link>
    <description>What is new</description>
    <image><url>https://example.org/logo.png</url><title>Logo</title><link>https://example.org/</link></image>
    <item>
      <title>First item</title>
      <link>https://example.org/1</link>
      <pubDate>Wed, 16 Dec 2026 10:00:00 GMT</pubDate>
      <description>&lt;p&gt;Tom &amp;amp; Jerry&lt;/p&gt;&lt;p&gt;Second &lt;b&gt;line&lt;/b&gt;&lt;/p&gt;</description>
    </item>
    <item>
      <title>Second item</title>
      <link>https://example.org/2</link>
      <pubDate>Thu, 17 Dec 2026 10:00:00 GMT</pubDate>
      <description><![CDATA[<ul><li>One</li><li>Two</li></ul><font color="#00FF00">green</font> <a href="cmd://Play">Play it</a>]]></description>
    </item>
  </channel>
</rss>
)";

// GoogleTest builds a new fixture for each test, so open items and the scroll position do not
// carry over. The folder on disk outlives the object and is therefore cleared both before and
// after a test.
class RssReader : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = qvtest::TestTempPath("rss-reader");
        // Clears what an interrupted run may have left, since TearDown would not have run then.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        // The wrapping and scrolling tests depend on a fixed size: their feeds are made to be
        // wider or taller than this.
        Reader.resize(400, 260);
        // Pins the date given to items without one, so the expected text does not change with the
        // day the test runs.
        Reader.Today = [] { return QDate(2026, 12, 1); };
        Reader.show();
    }
    void TearDown() override { fs::remove_all(Folder); }

    // Writes the text and returns the path to load. The unnamed stream closes at the end of its
    // statement, so the file is complete before the path is used. Calling it again with the same
    // name overwrites the earlier feed.
    std::string Feed(const std::string& text, const std::string& name = "feed.rss") {
        std::ofstream(Folder / name, std::ios::binary) << text;
        return (Folder / name).string();
    }
    // Indices of the paragraphs with this text.
    int Find(const QString& text, int from = 0) const {
        const auto& list = Reader.Paragraphs();
        for (size_t i = static_cast<size_t>(from); i < list.size(); ++i)
            if (list[i].Text == text) return static_cast<int>(i);
        return -1;
    }
    bool Shown(int paragraph) const { return !Reader.ParagraphRect(paragraph).isNull(); }
    // Press and release at the same point of the reader, with no move between them that could
    // count as a drag. sendEvent returns after the widget has handled the event, so the effects
    // can be checked at once.
    void Click(const QPoint& point) {
        QMouseEvent press(QEvent::MouseButtonPress, point, Reader.mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Reader, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, Reader.mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&Reader, &release);
    }

    fs::path Folder;
    TECRssReader Reader;
};

TEST_F(RssReader, ChannelAndTwoItemsWithTogglesThatOpenTheirDescriptions) {
    Reader.SetFileName(Feed(TwoItems));
    // The reference and the indices found in it are used again after the clicks below, so opening
    // an item has to keep the paragraphs in place and change just their state.
    const auto& list = Reader.Paragraphs();
    // The channel: its title (black), description (navy) and link; the
    // image's own title and link do not replace them.
    const int channel = Find("Maker news");
    ASSERT_EQ(channel, 0);
    EXPECT_TRUE(list[0].Font.Bold);
    EXPECT_EQ(list[0].Font.Color, QColor(Qt::black));
    EXPECT_EQ(Find("Logo"), -1);
    ASSERT_EQ(list[1].Text, "What is new");
    EXPECT_EQ(list[1].Font.Color, QColor(0, 0, 0x80));
    EXPECT_EQ(list[2].Kind, TRssPieceKind::Link);
    EXPECT_EQ(list[2].Target, "https://example.org/news");
    EXPECT_TRUE(Shown(2));

    std::vector<int> toggles;
    // Fixes the order the other tests rely on: a bold navy title, the date in dark red, then the
    // toggle.
    for (const char* title : {"First item", "Second item"}) {
        const int t = Find(title);
        ASSERT_GE(t, 0) << title;
        EXPECT_EQ(list[t].Font.Color, QColor(0, 0, 0x80));
        EXPECT_TRUE(list[t].Font.Bold);
        EXPECT_EQ(list[t + 1].Font.Color, QColor(0x80, 0, 0));
        ASSERT_EQ(list[t + 2].Kind, TRssPieceKind::Toggle);
        toggles.push_back(t + 2);
    }
    EXPECT_EQ(list[toggles[0] - 1].Text, QLocale::system().toString(QDate(2026, 12, 16), QLocale::ShortFormat));
    // The date and its toggle share a line, the toggle 4 pixels on.
    EXPECT_EQ(Reader.ParagraphRect(toggles[0]).top(), Reader.ParagraphRect(toggles[0] - 1).top());
    EXPECT_GE(Reader.ParagraphRect(toggles[0]).left(), Reader.ParagraphRect(toggles[0] - 1).right() + 4);

    // The feed holds "&amp;amp;": reading the XML leaves "&amp;", and decoding the description's
    // markup turns that into "&".
    const int tom = Find("Tom & Jerry");
    ASSERT_GT(tom, toggles[0]);
    EXPECT_FALSE(Shown(tom));
    EXPECT_FALSE(Shown(Find("https://example.org/1")));
    EXPECT_EQ(Reader.Fragments()[0].Text, "Maker news");

    // A click on ">>" opens the first item: "<<", its text and link show.
    Click(Reader.ParagraphRect(toggles[0]).center());
    EXPECT_TRUE(list[toggles[0]].Expanded);
    EXPECT_TRUE(Shown(tom));
    EXPECT_TRUE(Shown(Find("https://example.org/1")));
    // The toggle's label is looked up among the laid out fragments, since that is where the change
    // from ">>" to "<<" can be seen.
    bool collapseLabel = false;
    for (const auto& f : Reader.Fragments())
        if (f.Paragraph == toggles[0]) collapseLabel = f.Text == "<<";
    EXPECT_TRUE(collapseLabel);
    EXPECT_FALSE(Shown(Find("One")));  // the second item stays closed
    // The rectangle is asked for again because opening the item may have changed the layout.
    Click(Reader.ParagraphRect(toggles[0]).center());
    EXPECT_FALSE(Shown(tom));
}

TEST_F(RssReader, EscapedAndEnclosedMarkupIsShownFormatted) {
    Reader.SetFileName(Feed(TwoItems));
    const auto& list = Reader.Paragraphs();
    for (const auto& p : list) {
        EXPECT_FALSE(p.Text.contains("<p>")) << p.Text.toStdString();
        EXPECT_FALSE(p.Text.contains("&lt;")) << p.Text.toStdString();
    }
    // Paragraphs start lines; text inside an unknown tag goes on.
    const int tom = Find("Tom & Jerry");
    ASSERT_GE(tom, 0);
    EXPECT_TRUE(list[tom].ParagraphStart);
    // The text before the bold tag is a paragraph entry of its own and keeps its trailing space;
    // without it the line would read "Secondline" once "line" continues it.
    const int second = Find("Second ");
    ASSERT_GE(second, 0);
    EXPECT_TRUE(list[second].ParagraphStart);
    ASSERT_EQ(list[second + 1].Text, "line");
    EXPECT_TRUE(list[second + 1].Continues);
    // The enclosed (CDATA) description: bullets, a coloured font, a link.
    const int one = Find("One"), two = Find("Two");
    ASSERT_GE(one, 0);
    ASSERT_GE(two, 0);
    EXPECT_TRUE(list[one].Bullet);
    EXPECT_TRUE(list[two].Bullet);
    const int green = Find("green");
    ASSERT_GE(green, 0);
    EXPECT_EQ(list[green].Font.Color, QColor(0, 0xFF, 0));
    EXPECT_FALSE(list[green].Continues); // after the list, on a line of its own
    EXPECT_FALSE(list[green].Bullet);
    const int play = Find("Play it");
    ASSERT_GE(play, 0);
    EXPECT_EQ(list[play].Kind, TRssPieceKind::Link);
    EXPECT_EQ(list[play].Target, "cmd://Play");
    EXPECT_TRUE(list[play].Clickable);
    EXPECT_TRUE(list[play].Font.Underline);

    // Opened, the bullets and the link are drawn; a click on the link
    // reports its target.
    std::vector<std::string> refs;
    Reader.OnClickRef = [&](TECRssReader*, const std::string& ref) { refs.push_back(ref); };
    // Offset 2 from the title is the toggle. The link has no rectangle to click until its item is
    // open.
    Reader.ToggleParagraph(Find("Second item") + 2);
    ASSERT_TRUE(Shown(play));
    // A bullet's text must stand more than 16 pixels to the right of the item's title, which
    // leaves room for the bullet itself.
    EXPECT_GT(Reader.ParagraphRect(one).left(), Reader.ParagraphRect(Find("Second item")).left() + 16);
    Click(Reader.ParagraphRect(play).center());
    EXPECT_EQ(refs, std::vector<std::string>{"cmd://Play"});
    Reader.ToggleParagraph(Find("First item") + 2);
    EXPECT_TRUE(qvtest::SaveControlGrab(Reader, "rssreader"));
}

TEST_F(RssReader, CharacterReferences) {
    // An unknown name is dropped together with its "&" and ";", but an ampersand that starts no
    // complete reference stays as it is. Zero, a surrogate such as D800 and a number beyond the
    // Unicode range yield no character, so just "z" is left of that case.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tom &amp; Jerry", "Tom & Jerry"},
        {"&quot;q&quot; &apos;a&apos; it&rsquo;s", "\"q\" 'a' it's"},
        {"&#65;&#x42;&#X43;", "ABC"},
        {"x&bogus;y", "xy"},
        {"a & b", "a & b"},
        {"&amp no end", "&amp no end"},
        {"&#0;&#xD800;&#99999999;z", "z"},
        {"&lt;b&gt;", "<b>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TECRssReader::DecodeEntities(c.in, false), c.out) << c.in;
    // With markup, escaped tags become tags; a numeric '<' stays text.
    EXPECT_EQ(TECRssReader::DecodeEntities("&lt;p&gt;", true), "<p>");
    // If a numeric "<" were decoded to the plain character here, the markup reader would take it
    // for the start of a tag.
    EXPECT_NE(TECRssReader::DecodeEntities("&#60;p&#62;", true), "<p>");
    // The same rule through a whole feed: "&amp;#60;" becomes "&#60;" when the XML is read, and
    // the second decoding shows it as a plain "<" inside the paragraph made by the escaped tags.
    Reader.SetFileName(Feed("<rss><channel><title>c</title><item><title>t</title><description>"
                            "&lt;p&gt;1 &amp;#60; 2 &amp;amp; 3&lt;/p&gt;</description></item></channel></rss>"));
    EXPECT_GE(Find("1 < 2 & 3"), 0);
}

TEST_F(RssReader, Dates) {
    // The first word is passed over as the weekday, and parts that are missing fall back to day 1,
    // January and 2006; an unknown month also counts as January. The ISO form is a single word, so
    // it gives the same date as "Wed,". A day that is no number, or one the month does not have,
    // gives no date.
    struct Case {
        const char* text;
        QDate date; // null: none
    } cases[] = {
        {"Wed, 16 Dec 2026 10:00:00 GMT", QDate(2026, 12, 16)},
        {"Wed, 16 dec 2026", QDate(2026, 12, 16)},
        {"Wed, 5 Foo 2020 1:2:3", QDate(2020, 1, 5)},
        {"Wed,", QDate(2006, 1, 1)},
        {"Wed, 9 Mar", QDate(2006, 3, 9)},
        {"Wed, xx Dec 2026", QDate()},
        {"Wed, 31 Feb 2026", QDate()},
        {"2026-12-16T10:00:00Z", QDate(2006, 1, 1)},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> date = TECRssReader::ReadDate(c.text);
        if (c.date.isNull()) EXPECT_FALSE(date) << c.text;
        else EXPECT_EQ(date.value_or(QDate()), c.date) << c.text;
    }
    // In a feed: an unreadable date shows none, a missing one today's.
    Reader.SetFileName(Feed("<rss><channel><title>c</title>"
                            "<item><title>bad</title><pubDate>Mon, 40 Jan 2026</pubDate></item>"
                            "<item><title>none</title></item></channel></rss>"));
    const auto& list = Reader.Paragraphs();
    ASSERT_GE(Find("bad"), 0);
    // The date paragraph is kept with an empty text, so the offsets from the title hold for such
    // items too.
    EXPECT_EQ(list[Find("bad") + 1].Text, "");
    EXPECT_EQ(list[Find("none") + 1].Text, QLocale::system().toString(QDate(2026, 12, 1), QLocale::ShortFormat));
}

TEST_F(RssReader, LongTextWrapsAtBreaksUnlessAutosized) {
    std::string words;
    // A comma follows each fifth word, which gives the text two kinds of places to break. The last
    // word, number 39, has one as well, so after trimming the text ends in "word39,".
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + (i % 5 == 4 ? ", " : " ");
    Reader.SetFileName(Feed("<rss><channel><title>c</title><item><title>t</title><description>" + words +
                            "</description></item></channel></rss>"));
    Reader.ToggleParagraph(Find("t") + 2);
    const int text = Find(QString::fromStdString(words).trimmed());
    ASSERT_GE(text, 0);
    int lines = 0;
    for (const auto& f : Reader.Fragments()) {
        if (f.Paragraph != text) continue;
        ++lines;
        // The lines must leave a margin at the right edge, not merely fit the widget.
        EXPECT_LE(f.Rect.right(), Reader.width() - 4);
        // A line may end just after a space or a comma, or at the end of the text, so a word cut
        // in two would show up here.
        EXPECT_TRUE(f.Text.endsWith(' ') || f.Text.endsWith(',') || f.Text.endsWith("39")) << f.Text.toStdString();
    }
    EXPECT_GT(lines, 2);
    EXPECT_LE(Reader.ContentWidth(), Reader.width());

    Reader.SetAutosize(true);
    // ToggleParagraph flips the state, so this opens the item only because SetAutosize leaves it
    // closed. The index found before is still used for the text.
    Reader.ToggleParagraph(Find("t") + 2);
    lines = 0;
    for (const auto& f : Reader.Fragments()) lines += f.Paragraph == text;
    EXPECT_EQ(lines, 1);
    EXPECT_GT(Reader.ContentWidth(), Reader.width());
}

TEST_F(RssReader, OpeningTheLastItemScrollsItsEndIntoView) {
    std::string feed = "<rss><channel><title>c</title>";
    for (int i = 0; i < 30; ++i)
        feed += "<item><title>item " + std::to_string(i) + "</title><link>https://example.org/" +
                std::to_string(i) + "</link><description>text of " + std::to_string(i) +
                "</description></item>";
    feed += "</channel></rss>";
    Reader.SetFileName(Feed(feed));
    ASSERT_GT(Reader.ContentHeight(), Reader.height());
    // Far beyond the content on purpose: the position is limited to the content's height less the
    // widget's.
    Reader.SetScroll(0, 1 << 20); // the end
    const int last = Find("item 29");
    const int scrolled = Reader.ScrollY();
    EXPECT_EQ(scrolled, Reader.ContentHeight() - Reader.height());
    Click(Reader.ParagraphRect(last + 2).center());
    // The link comes last in an opened item, so its bottom edge tells whether the item's end is in
    // view.
    const QRect link = Reader.ParagraphRect(Find("https://example.org/29"));
    ASSERT_FALSE(link.isNull());
    EXPECT_LE(link.bottom(), Reader.height());
    // Opening the item made the content longer, so the former end position is no longer enough and
    // the view has to move on.
    EXPECT_GT(Reader.ScrollY(), scrolled);

    // The wheel and dragging move the view within the content.
    Reader.SetScroll(0, 0);
    // Carries an angle of -120, one usual wheel step, and no pixel distance; the view moves down
    // by 120 pixels.
    QWheelEvent wheel(QPointF(10, 10), Reader.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Reader, &wheel);
    EXPECT_EQ(Reader.ScrollY(), 120);
    // From 120, a step of 600 upwards would lead to -480; the view stops at 0.
    QWheelEvent up(QPointF(10, 10), Reader.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 600), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Reader, &up);
    EXPECT_EQ(Reader.ScrollY(), 0);
    // A spot near the right edge of the short title line, away from links and toggles, so the
    // press begins a drag and not a click.
    const QPoint empty(Reader.width() - 5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, empty, Reader.mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&Reader, &press);
    // The content follows the pointer: moving it up by 50 moves the view down by 50.
    const QPoint to = empty - QPoint(0, 50);
    QMouseEvent move(QEvent::MouseMove, to, Reader.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Reader, &move);
    EXPECT_EQ(Reader.ScrollY(), 50);
    EXPECT_EQ(Reader.ScrollX(), 0);
}

TEST_F(RssReader, MissingTooLargeAndMalformedFiles) {
    Reader.SetFileName((Folder / "none.rss").string());
    EXPECT_TRUE(Reader.Paragraphs().empty());

    std::string big = "<rss><channel><title>big</title><item><title>x</title><description>";
    // Three mebibytes of description put the file over the size limit.
    big += std::string(3 * 1024 * 1024, 'a');
    big += "</description></item></channel></rss>";
    Reader.SetFileName(Feed(big, "big.rss"));
    // The notice replaces the feed as a whole: not even the title "big" remains beside it.
    ASSERT_EQ(Reader.Paragraphs().size(), 1u);
    EXPECT_EQ(Reader.Paragraphs()[0].Text, TECRssReader::TooLargeText);
    EXPECT_EQ(Reader.Fragments().size(), 1u);

    // Cut off in the middle: what was read shows.
    Reader.SetFileName(Feed("<rss><channel><title>half</title><item><title>cut <![CDATA[off", "half.rss"));
    EXPECT_EQ(Find("half"), 0);
    EXPECT_GE(Find("cut off"), 0);
}

} // namespace
