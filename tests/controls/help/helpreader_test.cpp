// Reading help markup into nodes: fonts, runs, paragraphs, sections, links,
// pictures and embedded pages, from containers and from page folders, and
// the handling of damaged or hostile containers and paths.
#include "controls/help/helpcontainer.h"
#include "controls/help/helpdocument.h"
#include "tests/controls/help/helpfiles.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using qv::THelpNodeKind;
using qvhelptest::TContainer;

constexpr qv::TQVColor Red = 0x0000FF; // record colours are 0x00BBGGRR

qv::TECFont Base() {
    qv::TECFont font;
    font.Name = "Arial";
    font.Size = 9;
    return font;
}

qv::THelpDocument Read(const std::string& markup) {
    qv::THelpDocument document;
    qv::THelpReader reader(document, Base());
    reader.ReadMarkup(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), 0);
    return document;
}

qv::THelpDocument ReadContainer(TContainer& builder, const std::vector<std::string>& topics = {}) {
    qv::THelpContainer container;
    container.LoadFromBytes(builder.Build());
    qv::THelpDocument document;
    qv::THelpReader reader(document, Base());
    reader.ReadContainer(container, topics);
    return document;
}

// The texts of the nodes that carry one, in order, "|" between them.
std::string Texts(const qv::THelpDocument& document) {
    std::string out;
    for (const auto& node : document.Nodes) {
        if (node.Text.empty()) continue;
        if (!out.empty()) out += '|';
        out += node.Text;
    }
    return out;
}

const qv::THelpNode* NodeWithText(const qv::THelpDocument& document, const std::string& text) {
    for (const auto& node : document.Nodes)
        if (node.Text == text) return &node;
    return nullptr;
}

} // namespace

TEST(HelpReader, FontsComeFromAttributesAndChildrenAlike) {
    struct TCase { const char* Markup; qv::TQVColor Color; };
    const TCase cases[] = {
        {"<xml><text><font color=FF0000>red</font></text></xml>", Red},
        {"<xml><text><font><color>FF0000</color>red</font></text></xml>", Red},
        {"<xml><text><font color=\" FF0000 \">red</font></text></xml>", Red},
        // Lower-case digits are skipped: black.
        {"<xml><text><font color=ff0000>red</font></text></xml>", qv::clBlack},
    };
    for (const auto& c : cases) {
        const auto document = Read(c.Markup);
        const auto* run = NodeWithText(document, "red");
        ASSERT_NE(run, nullptr) << c.Markup;
        EXPECT_EQ(run->Font.Color, c.Color) << c.Markup;
    }
    EXPECT_EQ(qv::HelpColor("00FF00"), 0x00FF00u);
    EXPECT_EQ(qv::HelpColor("#1 2-3 456"), 0x563412u);
}

TEST(HelpReader, SizesStylesAndNamesOfFonts) {
    struct TCase { const char* Attributes; int Size; int Style; const char* Name; };
    const TCase cases[] = {
        {"size=12", 12, 0, "Arial"},
        {"size=big", 10, 0, "Arial"},
        {"size=500", 200, 0, "Arial"},
        {"size=0", 1, 0, "Arial"},
        {"size=-4", 1, 0, "Arial"},
        {"style=\"bold italic\"", 9, qv::hfsBold | qv::hfsItalic, "Arial"},
        {"style=underlinestrikeout", 9, qv::hfsUnderline | qv::hfsStrikeOut, "Arial"},
        {"name=\"Courier New\"", 9, 0, "Courier New"},
    };
    for (const auto& c : cases) {
        const auto document = Read(std::string("<xml><text><font ") + c.Attributes + ">x</font></text></xml>");
        const auto* run = NodeWithText(document, "x");
        ASSERT_NE(run, nullptr) << c.Attributes;
        EXPECT_EQ(run->Font.Size, c.Size) << c.Attributes;
        EXPECT_EQ(run->Font.Style, c.Style) << c.Attributes;
        EXPECT_EQ(run->Font.Name, c.Name) << c.Attributes;
    }
    // A nested font starts from the enclosing one; NORMAL clears the style first.
    const auto document = Read("<xml><text><font style=bold size=14>a<font style=normalitalic>b</font>c</font>d</text></xml>");
    EXPECT_EQ(NodeWithText(document, "a")->Font.Style, qv::hfsBold);
    EXPECT_EQ(NodeWithText(document, "b")->Font.Style, qv::hfsItalic);
    EXPECT_EQ(NodeWithText(document, "b")->Font.Size, 14);
    EXPECT_EQ(NodeWithText(document, "c")->Font.Style, qv::hfsBold);
    EXPECT_EQ(NodeWithText(document, "d")->Font.Style, 0);
    EXPECT_EQ(NodeWithText(document, "d")->Font.Size, 9);
}

TEST(HelpReader, ParagraphsAndTheirRuns) {
    // "Hello" and a bold "world": one paragraph of two trimmed runs.
    auto document = Read("<xml><text>Hello <font style=bold>world</font></text></xml>");
    ASSERT_EQ(document.Nodes.size(), 3u);
    EXPECT_EQ(document.Nodes[0].Kind, THelpNodeKind::Text);
    EXPECT_EQ(document.Nodes[0].Parent, -1);
    EXPECT_EQ(document.Nodes[1].Text, "Hello");
    EXPECT_EQ(document.Nodes[1].Parent, 0);
    EXPECT_EQ(document.Nodes[2].Text, "world");
    EXPECT_EQ(document.Nodes[2].Parent, 0);
    EXPECT_EQ(document.Nodes[2].Font.Style, qv::hfsBold);

    // p indents its first text by four blanks.
    document = Read("<xml><p>first<font>second</font></p></xml>");
    EXPECT_EQ(Texts(document), "    first|second");

    // A list's items, and li outside ul doing nothing.
    document = Read("<xml><ul><li>one</li><li>two</li></ul><li>three</li></xml>");
    EXPECT_EQ(document.Nodes[0].Kind, THelpNodeKind::List);
    EXPECT_EQ(document.Nodes[1].Kind, THelpNodeKind::ListItem);
    EXPECT_EQ(document.Nodes[2].Kind, THelpNodeKind::ListItem);
    EXPECT_EQ(document.Nodes[2].Text, "one");
    EXPECT_EQ(document.Nodes[2].Parent, 1);
    const auto* three = NodeWithText(document, "three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->Kind, THelpNodeKind::Text);
    EXPECT_EQ(three->Parent, -1); // a top-level run starting a paragraph

    // An element valid only inside another is nothing elsewhere: its text
    // goes on to the paragraph.
    document = Read("<xml><text><color>00FF00</color>x</text></xml>");
    EXPECT_EQ(Texts(document), "00FF00|x");
    EXPECT_EQ(NodeWithText(document, "x")->Font.Color, qv::clBlack);

    // Top-level texts: the first starts a paragraph, the next continue it
    // until a text, ul, li, line or p element.
    document = Read("<xml>a<label/>b<line/>c</xml>");
    EXPECT_EQ(NodeWithText(document, "a")->Parent, -1);
    EXPECT_EQ(NodeWithText(document, "b")->Parent, 0);
    EXPECT_EQ(NodeWithText(document, "c")->Parent, -1);
}

TEST(HelpReader, SectionsAndLinks) {
    auto document = Read("<xml><more open=Show>Body text<close>'Hide'</close><text>more</text>tail</more></xml>");
    ASSERT_GE(document.Nodes.size(), 2u);
    const auto& section = document.Nodes[0];
    EXPECT_EQ(section.Kind, THelpNodeKind::Section);
    EXPECT_EQ(section.Text, "Show");
    EXPECT_EQ(section.CloseText, "Hide");
    EXPECT_FALSE(section.Open);
    const auto* body = NodeWithText(document, "Body text");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Parent, -1);
    EXPECT_EQ(body->Level, section.Level + 1);
    EXPECT_GT(NodeWithText(document, "more")->Level, section.Level);
    EXPECT_EQ(NodeWithText(document, "tail")->Parent, 1); // continues the body paragraph

    document = Read("<xml><text><href url=\"http://x.org/a b\">site</href>"
                    "<gref url=intro.xml>intro</gref><lref url=Top>up</lref></text></xml>");
    const auto* site = NodeWithText(document, "site");
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->LinkKind, qv::THelpLinkKind::Reference);
    EXPECT_EQ(site->LinkTarget, "http://x.org/a b");
    EXPECT_EQ(NodeWithText(document, "intro")->LinkKind, qv::THelpLinkKind::Page);
    EXPECT_EQ(NodeWithText(document, "intro")->LinkTarget, "intro.xml");
    EXPECT_EQ(NodeWithText(document, "up")->LinkKind, qv::THelpLinkKind::Local);
    // url outside a link does nothing.
    document = Read("<xml><text><url>x.xml</url></text></xml>");
    EXPECT_EQ(Texts(document), "x.xml");
}

TEST(HelpReader, ContainerPagesByNameAndTopic) {
    TContainer builder;
    builder.Pages = {{"b.xml", "<xml><text>Bee</text></xml>"},
                     {"A.xml", "<xml><text>Ay</text></xml>"},
                     {"a.XML", "<xml><text>repeated</text></xml>"},
                     {"c.xml", "<xml><text>Cee</text></xml>"}};
    EXPECT_EQ(Texts(ReadContainer(builder)), "Ay"); // the first by name, no topic
    EXPECT_EQ(Texts(ReadContainer(builder, {"C.xml", "b.XML"})), "Cee|Bee");
    EXPECT_EQ(Texts(ReadContainer(builder, {"missing.xml"})), "");

    qv::THelpContainer container;
    container.LoadFromBytes(builder.Build());
    ASSERT_EQ(container.Pages().size(), 3u); // the repeated name dropped
    EXPECT_EQ(container.Pages()[0].Name, "A.xml");
    EXPECT_EQ(container.Pages()[2].Name, "c.xml");

    // Without the directory marker the container shows nothing.
    auto bytes = builder.Build();
    bytes[0] = 0x00;
    container.LoadFromBytes(bytes);
    EXPECT_TRUE(container.Pages().empty());
    // A page record without its marker is not shown.
    builder.Pages[1].Marker = false;
    EXPECT_EQ(Texts(ReadContainer(builder)), "");
}

TEST(HelpReader, DamagedContainerRecordsAreSkipped) {
    TContainer builder;
    builder.Pages = {{"a.xml", "<xml><text>one</text></xml>"}, {"b.xml", "<xml><text>two</text></xml>"}};
    auto bytes = builder.Build();

    // An offset past the end: that record is skipped, the other read.
    auto damaged = bytes;
    qvhelptest::SetU32(damaged, builder.PageOffsetFields[0], static_cast<uint32_t>(bytes.size() + 100));
    qv::THelpContainer container;
    container.LoadFromBytes(damaged);
    std::string_view markup;
    EXPECT_EQ(container.PageMarkup(0, markup), qv::THelpContainer::TRecord::Bad);
    EXPECT_EQ(container.PageMarkup(1, markup), qv::THelpContainer::TRecord::Ok);
    EXPECT_EQ(markup, "<xml><text>two</text></xml>");

    // A length of 4 GB, or one running past the end: refused before any copy.
    for (uint32_t length : {0xFFFFFFF0u, static_cast<uint32_t>(builder.Pages[0].Markup.size() + 1000)}) {
        damaged = bytes;
        qvhelptest::SetU32(damaged, builder.PageLengthFields[0], length);
        container.LoadFromBytes(damaged);
        EXPECT_EQ(container.PageMarkup(0, markup), qv::THelpContainer::TRecord::Bad);
        EXPECT_TRUE(markup.empty());
    }

    // A page count larger than the file holds, and a file cut anywhere.
    damaged = bytes;
    damaged[1] = damaged[2] = 0xFF;
    container.LoadFromBytes(damaged);
    EXPECT_EQ(container.Pages().size(), 2u);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        container.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        for (int page = 0; page < static_cast<int>(container.Pages().size()); ++page)
            container.PageMarkup(page, markup);
    }
    // Larger than a container may be: nothing.
    container.LoadFromBytes(std::vector<uint8_t>(qv::HelpMaxFileBytes + 1, 0xF0));
    EXPECT_TRUE(container.Pages().empty());
}

TEST(HelpReader, ContainerPictures) {
    TContainer builder;
    builder.Pages = {{"a.xml", "<xml><image>Pic.bmp</image><image>\"pic.bmp\"</image><image src='pic.bmp'/>"
                               "<image>meta.wmf</image><image>v2.bmp</image><image>cut.bmp</image>"
                               "<image>junk.bmp</image><image>big.bmp</image></xml>"}};
    const std::string bmp = qvhelptest::PictureFile(6, 4, Qt::red);
    builder.Pictures = {{"pic.bmp", 256, bmp},
                        {"meta.wmf", 260, bmp},
                        {"v2.bmp", 256, bmp, 2},
                        {"cut.bmp", 256, bmp},
                        {"junk.bmp", 256, "not a picture"},
                        {"big.bmp", 256, bmp}};
    auto bytes = builder.Build();
    qvhelptest::SetU32(bytes, builder.PictureLengthFields[3], static_cast<uint32_t>(bytes.size()));
    qvhelptest::SetU32(bytes, builder.PictureLengthFields[5], static_cast<uint32_t>(qv::HelpMaxRecordBytes + 1));
    qv::THelpContainer container;
    container.LoadFromBytes(bytes);
    qv::THelpDocument document;
    qv::THelpReader reader(document, Base());
    reader.ReadContainer(container, {});

    std::vector<bool> loaded;
    for (const auto& node : document.Nodes)
        if (node.Kind == THelpNodeKind::Picture) loaded.push_back(node.Picture != nullptr);
    // Found without regard to case; the quoted name is not found; the
    // attribute's value keeps its quotes; metafiles, other record versions,
    // cut, undecodable and oversized records are not loaded.
    EXPECT_EQ(loaded, (std::vector<bool>{true, false, false, false, false, false, false, false}));
    ASSERT_NE(document.Nodes[0].Picture, nullptr);
    EXPECT_EQ(document.Nodes[0].Picture->Width(), 6);
    EXPECT_EQ(document.Nodes[0].Picture->Height(), 4);
}

TEST(HelpReader, EmbeddedContainerPages) {
    TContainer builder;
    builder.Pages = {{"a.xml", "<xml><text>A1</text><embed>b.xml</embed><text>A2</text></xml>"},
                     {"b.xml", "<xml><text>B</text><embed>A.XML</embed><embed>b.xml</embed></xml>"},
                     {"c.xml", "<xml><text>C1</text><embed>d.xml</embed><text>C2</text></xml>"},
                     {"d.xml", "<xml>D</xml>", false}};
    // A page being embedded already is skipped: no endless reading.
    EXPECT_EQ(Texts(ReadContainer(builder)), "A1|B|A2");
    EXPECT_EQ(Texts(ReadContainer(builder, {"b.xml"})), "B|A1|A2");
    // An embedded page without its marker ends the including page there.
    EXPECT_EQ(Texts(ReadContainer(builder, {"c.xml"})), "C1");

    // A chain of embeds stops at 16 levels below the shown page.
    TContainer chain;
    for (int i = 0; i < 30; ++i)
        chain.Pages.push_back({"p" + std::to_string(100 + i), "<xml>" + std::to_string(i) + "<embed>p" +
                                                                   std::to_string(101 + i) + "</embed></xml>"});
    const auto document = ReadContainer(chain);
    EXPECT_EQ(document.Nodes.size(), static_cast<size_t>(qv::HelpMaxEmbedDepth) + 1);
}

TEST(HelpReader, PagesEmbeddingEachOtherManyTimesStopAtTheLoadLimit) {
    // Ten embeds of the next page on each of eight levels: 10^8 pages if
    // read out, each of 64 KB of text.
    TContainer builder;
    for (int level = 0; level < 8; ++level) {
        std::string markup = "<xml>" + std::string(65536, 'x');
        for (int i = 0; i < 10; ++i) markup += "<embed>p" + std::to_string(level + 1) + "</embed>";
        builder.Pages.push_back({"p" + std::to_string(level), markup + "</xml>"});
    }
    const auto started = std::chrono::steady_clock::now();
    const auto document = ReadContainer(builder);
    EXPECT_TRUE(document.Truncated);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_LE(document.Nodes.size(), static_cast<size_t>(qv::HelpMaxLoadBytes / 65536) + 1);
}

TEST(HelpReader, PageFilesReachOnlyTheirFolder) {
    namespace fs = std::filesystem;
    const fs::path root = qvtest::TestTempPath("help-folder");
    fs::remove_all(root);
    const std::string bmp = qvhelptest::PictureFile(5, 3, Qt::blue);
    qvhelptest::WriteFile(root / "outside.bmp", bmp);
    qvhelptest::WriteFile(root / "outside.xml", std::string("<xml>secret</xml>"));
    qvhelptest::WriteFile(root / "help" / "pic.bmp", bmp);
    qvhelptest::WriteFile(root / "help" / "img" / "sub.bmp", bmp);
    qvhelptest::WriteFile(root / "help" / "part.xml", std::string("<xml><text>part</text><embed>page.xml</embed></xml>"));
    qvhelptest::WriteFile(root / "help" / "meta.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, '\0'));
    std::error_code error;
    fs::create_symlink(root / "outside.bmp", root / "help" / "link.bmp", error);
    const std::string outside = (root / "outside.bmp").string();
    qvhelptest::WriteFile(root / "help" / "page.xml",
                          "<xml><image>pic.bmp</image><image>img\\sub.bmp</image><image>../outside.bmp</image>"
                          "<image>" + outside + "</image><image>link.bmp</image><image>meta.wmf</image>"
                          "<image>img/../pic.bmp</image><image>missing.bmp</image>"
                          "<embed>part.xml</embed><embed>../outside.xml</embed><embed>page.xml</embed></xml>");
    qv::THelpDocument document;
    qv::THelpReader reader(document, Base());
    reader.ReadPageFile((root / "help" / "page.xml").string());
    std::vector<bool> loaded;
    for (const auto& node : document.Nodes)
        if (node.Kind == THelpNodeKind::Picture) loaded.push_back(node.Picture != nullptr);
    EXPECT_EQ(loaded, (std::vector<bool>{true, true, false, false, false, false, false, false}));
    // The part is read in; its embed of the page being read is skipped, as
    // are the page outside the folder and the page's embed of itself.
    EXPECT_EQ(Texts(document), "part");
    fs::remove_all(root);
}
