// The help viewer: layout of runs, breaks, wrapping and sections, clicks on
// sections and links, the history, panning and the wheel, and a picture of a
// page to look at.
#include "controls/help/xmlhelp.h"
#include "tests/controls/grab.h"
#include "tests/controls/help/helpfiles.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using qvhelptest::TContainer;

// Fixture for the viewer tests. Page and Container write files into FRoot and return the path for
// SetFileName; ItemsOf then finds laid-out pieces by text, and Click turns their document
// coordinates into mouse events. GoogleTest builds a new fixture for each test, so no history,
// scroll position or topic carries over.
class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        FRoot = qvtest::TestTempPath("help-viewer");
        // Files left by an aborted run would otherwise be found by this one.
        fs::remove_all(FRoot);
        fs::create_directories(FRoot);
        // The tests rely on this size: for instance, the drag from (250, 150) has to start inside
        // the viewport.
        Viewer.resize(300, 200);
        Viewer.show();
    }
    void TearDown() override { fs::remove_all(FRoot); }

    // Writing a second page under the same name replaces the first. The extension counts, because
    // the viewer shows nothing for a file such as page.txt.
    std::string Page(const std::string& markup, const std::string& name = "page.xml") {
        qvhelptest::WriteFile(FRoot / name, markup);
        return (FRoot / name).string();
    }
    std::string Container(TContainer& builder, const std::string& name = "help.xcf") {
        qvhelptest::WriteFile(FRoot / name, builder.Build());
        return (FRoot / name).string();
    }

    // The items of the node whose text (or shown caption) this is.
    std::vector<qv::THelpItem> ItemsOf(const std::string& text) {
        std::vector<qv::THelpItem> items;
        const auto& layout = Viewer.Layout();
        // A wrapped text gives one item for each of its lines, in layout order. The items are
        // copies, so after a click, a resize or a setting that changes the layout they hold old
        // coordinates and must be fetched again.
        for (int i = 0; i < layout.ItemCount; ++i) {
            const auto& node = Viewer.Document().Nodes[layout.Items[i].Node];
            // A section's shown text is its open or its close caption, depending on its state, so
            // after a click it has to be looked up by the other caption.
            if (qv::THelpLayout::ShownText(node) == text) items.push_back(layout.Items[i]);
        }
        return items;
    }
    // Gives just the part of the node's text that stands on this item's line, decoded to UTF-8.
    std::string ItemText(const qv::THelpItem& item) {
        return Viewer.Layout().ItemText(Viewer.Document(), item);
    }

    // A click in the viewport at a document point.
    void Click(int x, int y) {
        // Items are in document coordinates, mouse events in viewport ones: with ScrollY at 250,
        // document y 300 is viewport y 50.
        const QPointF p(x - Viewer.ScrollX(), y - Viewer.ScrollY());
        QWidget* target = Viewer.viewport();
        QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // Released where it was pressed, so that it counts as a click and not as a drag. The list
        // of held buttons is empty, as it is in Qt once the last button is up.
        QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }
    // One pixel inside the corner, clear of the edge shared with a neighbouring item.
    void ClickItem(const qv::THelpItem& item) { Click(item.Left + 1, item.Top + 1); }

    fs::path FRoot;
    qv::TECXMLHelp Viewer;
};

// Filler that makes a page tall: each text is a paragraph of its own, with a number that keeps it
// distinct for ItemsOf.
std::string Lines(int count) {
    std::string markup;
    for (int i = 0; i < count; ++i) markup += "<text>line " + std::to_string(i) + "</text>";
    return markup;
}

} // namespace

TEST_F(HelpViewer, RunsOfAParagraphStandOnOneLineFourPixelsApart) {
    Viewer.SetFileName(Page("<xml><text>Hello <font style=bold color=FF0000>world</font></text></xml>"));
    const auto hello = ItemsOf("Hello"), world = ItemsOf("world");
    ASSERT_EQ(hello.size(), 1u);
    ASSERT_EQ(world.size(), 1u);
    EXPECT_EQ(hello[0].Left, 0);
    EXPECT_EQ(world[0].Left, hello[0].Right + 4);
    // The two runs need only overlap in height, since the bold font may have other metrics than
    // the plain one.
    EXPECT_LT(world[0].Top, hello[0].Bottom);
    EXPECT_GT(world[0].Bottom, hello[0].Top);
    // The gap of 4 pixels is added after the last run too, and so counts in the content width.
    EXPECT_EQ(Viewer.ContentWidth(), world[0].Right + 4);

    // The bold red run is drawn red.
    const QImage picture = Viewer.Picture();
    int red = 0, redInHello = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Smoothed glyph edges blend into the background, so only strong reds count: (255, 80,
            // 80) does, (255, 128, 128) does not.
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90) {
                ++red;
                if (x < hello[0].Right) ++redInHello;
            }
        }
    EXPECT_GT(red, 10);
    EXPECT_EQ(redInHello, 0);
}

TEST_F(HelpViewer, BreaksRulesAndIndentation) {
    Viewer.SetFileName(Page("<xml><text>a</text><br/><br/><text>b</text><line/>"
                            "<ul><li>item</li><ul><li>deeper</li></ul></ul><text>c</text></xml>"));
    const auto a = ItemsOf("a"), b = ItemsOf("b");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // The first br ends a's line; the second, on an empty line, adds 13 pixels.
    EXPECT_EQ(b[0].Top, a[0].Bottom + 13);
    // A rule 4 pixels high under b.
    const auto& layout = Viewer.Layout();
    // Stays -1 if no rule was laid out, and the assertion below then stops the test before it is
    // used as an index.
    int rule = -1;
    for (int i = 0; i < layout.ItemCount; ++i)
        if (Viewer.Document().Nodes[layout.Items[i].Node].Kind == qv::THelpNodeKind::Rule) rule = i;
    ASSERT_GE(rule, 0);
    EXPECT_EQ(layout.Items[rule].Top, b[0].Bottom);
    EXPECT_EQ(layout.Items[rule].Bottom - layout.Items[rule].Top, 4);
    // Each nesting step indents by Paragraph pixels, and back.
    EXPECT_EQ(ItemsOf("item")[0].Left, 8);
    EXPECT_EQ(ItemsOf("deeper")[0].Left, 16);
    EXPECT_EQ(ItemsOf("c")[0].Left, 0);
    // The change lays the page out again at once, without reloading: two list levels of 20 pixels
    // put the item at 40.
    Viewer.SetParagraph(20);
    EXPECT_EQ(ItemsOf("deeper")[0].Left, 40);
}

TEST_F(HelpViewer, WrapsAtBreakPositionsOrAtTheCharacterThatOverflows) {
    // The first text offers blanks to break at; the second has none and must be cut between two
    // characters.
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    const std::string word(120, 'm');
    Viewer.SetFileName(Page("<xml><text>" + words + "</text><text>" + word + "</text></xml>"));
    for (const std::string& text : {words, word}) {
        const auto items = ItemsOf(text);
        ASSERT_GT(items.size(), 1u) << text;
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i) {
            joined += ItemText(items[i]);
            EXPECT_LE(items[i].Right, Viewer.ClientWidth()) << text;
            EXPECT_GT(items[i].Right, items[i].Left) << text; // no empty lines
            if (i > 0) EXPECT_EQ(items[i].Top, items[i - 1].Bottom) << text;
        }
        // The pieces are joined with nothing between them, so this fails if wrapping drops or
        // repeats a character, the blank at a break included.
        EXPECT_EQ(joined, text);
    }
    // A wrapped line begins with the break character.
    EXPECT_EQ(ItemText(ItemsOf(words)[1])[0], ' ');
    // Autosize: nothing wraps.
    Viewer.SetAutosize(true);
    EXPECT_EQ(ItemsOf(word).size(), 1u);
    EXPECT_GT(Viewer.ContentWidth(), Viewer.ClientWidth());
}

TEST_F(HelpViewer, SectionClickShowsItsContentAndScrollsItIntoView) {
    // Twelve lines put the section low in the view, so that opening it pushes its content past the
    // bottom edge.
    Viewer.SetFileName(Page("<xml>" + Lines(12) +
                            "<more open=\"More...\" close=Less><text>first</text>" + Lines(3) +
                            "<more open=Inner><text>nested</text></more></more><text>after</text></xml>"));
    EXPECT_EQ(ItemsOf("More...").size(), 1u);
    EXPECT_TRUE(ItemsOf("first").empty());
    EXPECT_TRUE(ItemsOf("nested").empty());
    ASSERT_EQ(ItemsOf("after").size(), 1u);
    EXPECT_EQ(Viewer.ScrollY(), 0);

    ClickItem(ItemsOf("More...")[0]);
    ASSERT_EQ(ItemsOf("Less").size(), 1u);
    ASSERT_EQ(ItemsOf("first").size(), 1u);
    EXPECT_EQ(ItemsOf("Inner").size(), 1u);
    // Opening the outer section leaves the inner one closed: its caption is laid out, its content
    // is not.
    EXPECT_TRUE(ItemsOf("nested").empty());
    // The content is scrolled into view: its bottom at the bottom of the client area.
    const auto inner = ItemsOf("Inner")[0];
    EXPECT_GT(Viewer.ScrollY(), 0);
    // The inner caption is the last thing the outer section shows, so its bottom is the bottom of
    // the opened content.
    EXPECT_EQ(Viewer.ScrollY() + Viewer.ClientHeight(), inner.Bottom);

    // A section taller than the view shows its caption at the top.
    Viewer.ScrollTo(0, 0);
    ClickItem(ItemsOf("Less")[0]);
    EXPECT_TRUE(ItemsOf("first").empty());
    // Made lower before the section opens, since the scrolling depends on the client height at the
    // time of the click.
    Viewer.resize(300, 60);
    ClickItem(ItemsOf("More...")[0]);
    // The view cannot scroll past the end of the content: with a content height of 300, a client
    // height of 60 and the caption at 250, it stops at 240.
    EXPECT_EQ(Viewer.ScrollY(), std::min(ItemsOf("Less")[0].Top, Viewer.ContentHeight() - Viewer.ClientHeight()));
}

TEST_F(HelpViewer, ContainerPagesLinksAndHistory) {
    TContainer builder;
    // Stored in reverse order of name, so that showing a.xml first proves the sorting.
    builder.Pages = {{"b.xml", "<xml><text>Bee <href url=\"http://example.org/x?a=1\">site</href></text></xml>"},
                     {"a.xml", "<xml><text>Ay <gref url=b.xml>to bee</gref></text></xml>"}};
    int histories = 0;
    std::vector<std::string> refs;
    // Set before the file is loaded, because loading takes the first snapshot and already calls
    // OnHistory.
    Viewer.OnHistory = [&](qv::TECXMLHelp*) { ++histories; };
    Viewer.OnClickRef = [&](qv::TECXMLHelp*, const std::string& ref) { refs.push_back(ref); };
    Viewer.SetFileName(Container(builder));
    EXPECT_TRUE(Viewer.IsContainer());
    EXPECT_EQ(ItemsOf("Ay").size(), 1u); // no topic: the first page by name
    EXPECT_EQ(histories, 1);
    Viewer.GoBack(); // one snapshot: nothing
    // Positions count from 1, so this is the first of one snapshot.
    EXPECT_EQ(Viewer.HistoryPos(), 1);
    EXPECT_EQ(histories, 1);

    ClickItem(ItemsOf("to bee")[0]);
    EXPECT_EQ(Viewer.Topics(), std::vector<std::string>{"b.xml"});
    EXPECT_EQ(ItemsOf("Bee").size(), 1u);
    EXPECT_EQ(Viewer.HistoryPos(), 2);
    EXPECT_EQ(Viewer.HistoryCount(), 2);
    Viewer.GoForward(); // nothing after a page link
    EXPECT_EQ(Viewer.HistoryPos(), 2);

    // A reference goes to the host as written; the viewer stays.
    ClickItem(ItemsOf("site")[0]);
    EXPECT_EQ(refs, std::vector<std::string>{"http://example.org/x?a=1"});
    EXPECT_EQ(Viewer.Topics(), std::vector<std::string>{"b.xml"});

    Viewer.GoBack();
    // The first snapshot was taken without a topic; going back restores that empty list, which
    // again means the first page by name.
    EXPECT_TRUE(Viewer.Topics().empty());
    EXPECT_EQ(ItemsOf("Ay").size(), 1u);
    Viewer.GoForward();
    EXPECT_EQ(ItemsOf("Bee").size(), 1u);
    // Loading, the page link, back and forward make four. The refused moves and the click on the
    // reference added none.
    EXPECT_EQ(histories, 4);

    // Several topics changed in one update: one document of both pages.
    Viewer.BeginUpdate();
    Viewer.ClearTopics();
    Viewer.AddTopic("b.xml");
    EXPECT_EQ(ItemsOf("Ay").size(), 0u); // not loaded yet
    Viewer.AddTopic("A.XML");
    Viewer.EndUpdate();
    EXPECT_EQ(ItemsOf("Bee").size(), 1u);
    EXPECT_EQ(ItemsOf("Ay").size(), 1u);
    // Pages stand in the order their topics were added, not by name; A.XML found a.xml regardless
    // of case.
    EXPECT_LT(ItemsOf("Bee")[0].Top, ItemsOf("Ay")[0].Top);
}

TEST_F(HelpViewer, TextsAreDecodedWithTheHostsCodePage) {
    std::vector<std::string> refs;
    Viewer.OnClickRef = [&](qv::TECXMLHelp*, const std::string& ref) { refs.push_back(ref); };
    // The bytes are written undecoded: E9 is é in Windows-1252 and й in Windows-1251, C0 is À in
    // the one and the Cyrillic А in the other.
    Viewer.SetFileName(Page("<xml><text><href url=\"caf\xE9\">\xC0\xE9</href></text></xml>"));
    ASSERT_EQ(Viewer.Layout().ItemCount, 1);
    EXPECT_EQ(ItemText(Viewer.Layout().Items[0]), "\xC3\x80\xC3\xA9"); // Windows-1252: "Àé"
    ClickItem(Viewer.Layout().Items[0]);
    // The loaded page is decoded anew without another SetFileName, so the item has to be read from
    // the layout again.
    Viewer.SetCodePage(qv::TQVCodePage::Windows1251);
    ASSERT_EQ(Viewer.Layout().ItemCount, 1);
    EXPECT_EQ(ItemText(Viewer.Layout().Items[0]), "\xD0\x90\xD0\xB9"); // Windows-1251: "Ай"
    ClickItem(Viewer.Layout().Items[0]);
    // Link targets are decoded like texts, with the code page in force at the click, and reach the
    // host as UTF-8.
    EXPECT_EQ(refs, (std::vector<std::string>{"caf\xC3\xA9", "caf\xD0\xB9"}));
}

TEST_F(HelpViewer, LocalLinksScrollToTheirTextAndDraggingPans) {
    // The link says Target and the text target, so the search must ignore case. The lines after it
    // leave enough content below for the text to reach the top of the view.
    Viewer.SetFileName(Page("<xml><text><lref url=Target>go</lref></text>" + Lines(30) +
                            "<text>target</text>" + Lines(30) + "</xml>"));
    ASSERT_GT(Viewer.ContentHeight(), 3 * Viewer.ClientHeight());
    ClickItem(ItemsOf("go")[0]);
    EXPECT_EQ(Viewer.ScrollY(), ItemsOf("target")[0].Top);

    // Dragging from a place without a link pans; the wheel scrolls, never above the top.
    Viewer.ScrollTo(0, 100);
    QWidget* target = Viewer.viewport();
    const auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, target->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // Pressed to the right of the short lines, where there is no link. The pointer then moves up
    // by 40 pixels and the content follows it, which takes ScrollY from 100 to 140.
    send(QEvent::MouseButtonPress, QPointF(250, 150), Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(250, 110), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(250, 110), Qt::NoButton);
    EXPECT_EQ(Viewer.ScrollY(), 140);
    EXPECT_EQ(Viewer.ScrollX(), 0); // the content is not wider than the view
    // An angle of 120 is one notch in Qt and positive is away from the user, so this is three
    // notches up, enough to pass the top from 140.
    QWheelEvent wheel(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_EQ(Viewer.ScrollY(), 0);
    EXPECT_EQ(Viewer.verticalScrollBar()->value(), 0);
}

TEST_F(HelpViewer, MissingFilesAndOtherExtensionsShowNothing) {
    // A missing file of either known extension, an existing page with another extension, and a
    // folder instead of a file.
    for (const std::string& name : {(FRoot / "none.xml").string(), (FRoot / "none.xcf").string(),
                                    Page("<xml><text>x</text></xml>", "page.txt"), FRoot.string()}) {
        Viewer.SetFileName(name);
        EXPECT_TRUE(Viewer.Document().Nodes.empty()) << name;
        EXPECT_EQ(Viewer.Layout().ItemCount, 0) << name;
        EXPECT_EQ(Viewer.ContentHeight(), 0) << name;
        // Called only to show that drawing an empty document of height 0 gets through; the image
        // is not examined.
        Viewer.Picture();
    }
}

TEST_F(HelpViewer, PictureOfAPage) {
    // Pictures are looked for in the page's own folder while it is read, so the file must be there
    // before SetFileName.
    qvhelptest::WriteFile(FRoot / "note.png", qvhelptest::PictureFile(40, 30, QColor(70, 130, 180), "PNG"));
    Viewer.resize(420, 360);
    Viewer.SetFileName(Page(
        "<xml><text><font size=14 style=bold color=800000>Getting started</font></text><line/>"
        "<p>Quavertone writes music in staves, measures and voices. Click a note in the palette, then click "
        "into the score to put it there.</p>"
        "<text><image>note.png</image> A picture stands in the line with the text.</text>"
        "<ul><li>Notes and rests</li><li><font style=italic>Marks</font> and symbols</li>"
        "<ul><li>nested item</li></ul></ul>"
        "<more open=\"[+] More about voices\" close=\"[-] Less\"><text>Each staff holds up to four voices.</text></more>"
        "<more open=\"[+] Closed section\"><text>hidden</text></more>"
        "<text>See <href url=\"http://example.org\"><font color=C00000 style=underline>the web site</font></href>"
        " or <gref url=index.xml><font color=C00000 style=underline>the index</font></gref>.</text></xml>"));
    // Opens one section and leaves the other closed, so that the saved picture shows both states.
    ClickItem(ItemsOf("[+] More about voices")[0]);
    ASSERT_EQ(ItemsOf("Each staff holds up to four voices.").size(), 1u);
    EXPECT_TRUE(qvtest::SaveControlGrab(Viewer, "help-page"));
}

TEST(HelpLayout, HugeUnwrappedLinesKeepTheirCoordinatesInRange) {
    // Ten runs of a million wide characters at 200 points on one line: more
    // pixels than an int holds, were they added up.
    std::string markup = "<xml><text><font size=200>";
    // Each inner font element makes a run of its own and inherits size 200 from the outer one. The
    // ten million characters together pass the int limit of 2147483647 pixels once a character is
    // more than 214 pixels wide.
    for (int i = 0; i < 10; ++i) markup += "<font>" + std::string(1000000, 'W') + "</font>";
    markup += "</font></text></xml>";
    qv::THelpDocument document;
    qv::TECFont base;
    base.Name = "Arial";
    base.Size = 9;
    qv::THelpReader reader(document, base);
    reader.ReadMarkup(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), 0);
    qv::THelpLayout layout;
    qv::THelpLayoutParams params;
    params.ClientWidth = 300;
    params.ClientHeight = 200;
    // Without it the runs would wrap at 300 pixels and no line would grow long enough to matter.
    params.Autosize = true;
    layout.Run(document, params);
    ASSERT_EQ(layout.ItemCount, 10);
    for (int i = 0; i < layout.ItemCount; ++i) {
        EXPECT_GE(layout.Items[i].Left, 0);
        EXPECT_GE(layout.Items[i].Right, layout.Items[i].Left);
        // Equal positions are allowed, since runs beyond the largest coordinate may share it; a
        // sum that wrapped round would show as a smaller or negative value.
        if (i > 0) EXPECT_GE(layout.Items[i].Left, layout.Items[i - 1].Left);
    }
    // 1 << 28 is 268435456: the width may be held at a limit, but it must stay huge and not fall
    // back to a small number.
    EXPECT_GT(layout.ContentWidth, 1 << 28);
}
