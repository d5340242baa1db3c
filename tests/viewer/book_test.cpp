// The book file: its tokens and levels, the tree the reader builds, and the
// limits on what it reads.
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"
#include "viewer/book.h"

#include <QStandardItemModel>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qv::BookElementOf;
using qv::FindBookKeyword;
using qv::ScanBookTokens;

// The tree as text: each node "caption(kind|file)", children in braces.
std::string Dump(const QStandardItem* parent) {
    std::string text;
    // Siblings are joined by one blank and a node with rows recurses into itself, so the result is
    // a flat string that one comparison checks for order, nesting and content together. A model
    // without rows gives an empty string, which the tests use to prove that nothing was built.
    for (int i = 0; i < parent->rowCount(); ++i) {
        const QStandardItem* item = parent->child(i);
        const qv::TBookElement element = BookElementOf(item);
        if (!text.empty()) text += ' ';
        text += item->text().toStdString() + "(" + std::to_string(element.Kind);
        // The bar is written only when there is a path, so "a(0)" and "a(0|x)" tell an element
        // without content from one with it.
        if (!element.FileName.empty()) text += "|" + element.FileName;
        text += ")";
        if (item->rowCount() > 0) text += "{" + Dump(item) + "}";
    }
    return text;
}

// Both results of one load, kept as plain values because the model that held the items is local to
// Read and gone when it returns.
struct TRead {
    std::string Tree;
    qv::TBookHeader Header;
};

// Scans and builds from bytes in memory, without the file and its size check that LoadBook adds.
// The empty callback means no icons are asked for; an exception from the scanner passes through to
// the test.
TRead Read(const std::string& bytes) {
    QStandardItemModel model;
    TRead read;
    read.Header = qv::LoadBookTokens(ScanBookTokens(bytes), model, {});
    read.Tree = Dump(model.invisibleRootItem());
    return read;
}

// A book laid out as the program writes them: CR LF, a tab per level.
const char* const kTwoLevelBook = "<xml>\r\n"
                                  "<caption>Songs</caption>\r\n"
                                  "\t<element name=\"Folder one\" kind=Folder>\r\n"
                                  "\t\t<element name=\"Minuet\" kind=Quavertone>\r\n"
                                  "\t\t\tScores\\minuet.sfd\r\n"
                                  "\t\t</element>\r\n"
                                  "\t</element>\r\n"
                                  "\t<element name=\"Cover\" kind=Picture>\r\n"
                                  "\t\tcover.png\r\n"
                                  "\t</element>\r\n"
                                  "</xml>\r\n";

// The index counts from 1, which leaves 0 free for "no keyword". "nam" and "names" prove that the
// whole word has to match, neither a beginning nor a longer word.
TEST(BookKeywords, FoundIgnoringCaseAndOthersAreZero) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"caption", 1}, {"ELEMENT", 2}, {"Name", 3}, {"kInD", 4}, {"list", 5}, {"width", 6},
        {"xml", 0},     {"", 0},        {"names", 0}, {"nam", 0},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(FindBookKeyword(name), index) << name;
}

TEST(BookTokens, LevelsContentAndAttributes) {
    const auto tokens = ScanBookTokens(std::string(kTwoLevelBook));
    // name, value, level, attribute
    struct TExpected {
        const char* Name;
        const char* Value;
        int Level;
        bool Attribute;
    };
    // Attributes are tokens of their own, placed right after their tag and one level below it: the
    // "Minuet" element is at level 3, its name and kind at 4. Content goes to the element's own
    // token, so the path stands at index 5, before the attributes that precede it in the file.
    const std::vector<TExpected> expected = {
        {"xml", "", 1, false},         {"caption", "Songs", 2, false},  {"element", "", 2, false},
        {"name", "Folder one", 3, true}, {"kind", "Folder", 3, true},    {"element", "Scores\\minuet.sfd", 3, false},
        {"name", "Minuet", 4, true},   {"kind", "Quavertone", 4, true}, {"element", "cover.png", 2, false},
        {"name", "Cover", 3, true},    {"kind", "Picture", 3, true},
    };
    // Has to stop the test on a mismatch, since the loop indexes `expected` by the position in
    // `tokens` and would run past its end.
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].Name, expected[i].Name) << i;
        EXPECT_EQ(tokens[i].Value, expected[i].Value) << i;
        EXPECT_EQ(tokens[i].Level, expected[i].Level) << i;
        EXPECT_EQ(tokens[i].IsAttribute, expected[i].Attribute) << i;
    }
    // The closing tags closed their start tags.
    EXPECT_TRUE(tokens[1].Closed);
    // Index 5 is the "Minuet" element, 2 the folder around it and 0 the root, so closing is
    // checked from the inside out.
    EXPECT_TRUE(tokens[5].Closed);
    EXPECT_TRUE(tokens[2].Closed);
    EXPECT_TRUE(tokens[0].Closed);
}

// Each entry takes about 66 bytes, so 400 of them make a book of about 26,000 bytes. Names and
// paths carry the running number, so a piece lost or doubled where two blocks meet would show as a
// wrong count or text.
TEST(BookTokens, BlockBoundariesDoNotMatter) {
    // A book longer than the read blocks, read through a file.
    std::string book = "<xml>";
    for (int i = 0; i < 400; ++i)
        book += "\t<element name=\"Item " + std::to_string(i) + "\" kind=Picture>\r\n\t\tp" + std::to_string(i) +
                ".png\r\n\t</element>\r\n";
    book += "</xml>";
    const auto path = qvtest::TestTempPath("book-blocks.xml");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before
    // LoadBook opens the same path.
    std::ofstream(path, std::ios::binary) << book;
    QStandardItemModel model;
    qv::LoadBook(path.string(), model, {});
    std::filesystem::remove(path);
    // Stops here on a wrong count, because item() returns null for a row that does not exist and
    // the lines below use the items directly.
    ASSERT_EQ(model.rowCount(), 400);
    EXPECT_EQ(BookElementOf(model.item(399)).FileName, "p399.png");
    EXPECT_EQ(model.item(123)->text().toStdString(), "Item 123");
}

TEST(BookReader, TokensToTree) {
    struct TCase {
        const char* What;
        std::string Book;
        // The tree in Dump's notation. The kind numbers are Folder 0, Quavertone 1, Picture 2,
        // Sound 3, Movie 4, Word 5, Pdf 6 and Html 7; a missing or unknown kind also gives 0, so
        // it cannot be told from a folder here.
        const char* Tree;
    };
    // Parents are found by comparing levels, not by counting steps. In "levels may jump" a is at
    // level 2 and deep at 5, with x and y between them, yet deep becomes a direct child of a. In
    // the case of the unquoted '/', the slash belongs to the value "a/", so the tag stays open and
    // b lands inside it.
    const std::vector<TCase> cases = {
        {"the program's layout", kTwoLevelBook, "Folder one(0){Minuet(1|Scores\\minuet.sfd)} Cover(2|cover.png)"},
        {"no name", "<xml><element kind=Pdf>a.pdf</element></xml>", "Unnamed(6|a.pdf)"},
        {"kind words in any case, quoted or not",
         "<xml><element name=a kind=QUAVERTONE>a</element><element name=b kind=\"quaverTone\">b</element>"
         "<element name=c kind='Quavertone'>c</element></xml>",
         "a(1|a) b(1|b) c(1|c)"},
        {"folder, no kind, unknown kind",
         "<xml><element name=a kind=Folder></element><element name=b></element>"
         "<element name=c kind=Spreadsheet>c.xls</element></xml>",
         "a(0) b(0) c(0|c.xls)"},
        {"every kind word",
         "<xml><element kind=Sound /><element kind=Movie /><element kind=Word /><element kind=Pdf />"
         "<element kind=Html /></xml>",
         "Unnamed(3) Unnamed(4) Unnamed(5) Unnamed(6) Unnamed(7)"},
        {"tabs and line ends dropped, blanks kept",
         "<xml><element name=a kind=Picture>\r\n\t\tmy pictures/a b.png \r\n\t</element></xml>",
         "a(2|my pictures/a b.png )"},
        {"text after a closing tag is no path",
         "<xml><element name=a kind=Picture>a.png</element>stray.png</xml>", "a(2|a.png)"},
        {"single quotes; an unquoted value ends at a blank or '>'",
         "<xml><element name='Two words' kind=Picture>x</element><element name=One kind=Sound>y</element></xml>",
         "Two words(2|x) One(3|y)"},
        {"'>' in a quoted value ends the tag",
         "<xml><element name=\"a>b\" kind=Picture>c</element></xml>", "a(0|b\" kind=Picture>c)"},
        {"a double quote ends the name (and the kind is lost in what follows)",
         "<xml><element name=\"Say \"hi\"\" kind=Picture>x</element></xml>", "Say (0|x)"},
        {"an unquoted value takes a '/'", "<xml><element name=a/><element name=b>b</element></xml>",
         "a/(0){b(0|b)}"},
        {"no entity is decoded", "<xml><element name=\"Rock &amp; Roll\">x</element></xml>", "Rock &amp; Roll(0|x)"},
        {"a name or kind before the first element is ignored",
         "<xml><name>Lost</name><kind>Picture</kind><element>x</element></xml>", "Unnamed(0|x)"},
        {"name and kind as tags of their own",
         "<xml><element>x<name>Tagged</name><kind>Sound</kind></element></xml>", "Tagged(3|x)"},
        {"an empty book", "<xml>\r\n</xml>\r\n", ""},
        {"levels may jump",
         "<xml><element name=a>a<x><y><element name=deep>d</element></y></x></element></xml>",
         "a(0|a){deep(0|d)}"},
        {"a second top-level element after children",
         "<xml><element name=a><element name=a1><element name=a11>f</element></element></element>"
         "<element name=b>g</element></xml>",
         "a(0){a1(0){a11(0|f)}} b(0|g)"},
        {"the first element is top-level whatever its level",
         "<xml><x><y><element name=deep>d</element></y></x><element name=top>t</element></xml>",
         "deep(0|d) top(0|t)"},
        {"self-closing siblings keep their level",
         "<xml><element name=\"a\"/><element name='b'/><element name=c>c</element></xml>", "a(0) b(0) c(0|c)"},
        {"windows-1252 bytes", "<xml><element name=\"Caf\xe9 \x80\">x</element></xml>", "Caf\xc3\xa9 \xe2\x82\xac(0|x)"},
    };
    // In the last case byte E9 becomes C3 A9 in UTF-8 and byte 80 becomes E2 82 AC, the euro sign.
    // Read as Latin-1, 80 would be a control character, so this byte tells the two encodings
    // apart.
    for (const TCase& c : cases) EXPECT_EQ(Read(c.Book).Tree, c.Tree) << c.What;
}

TEST(BookReader, CaptionAndWidth) {
    struct TCase {
        std::string Book;
        // Empty when the book names no caption, which is a different answer from a caption without
        // text.
        std::optional<std::string> Caption;
        std::optional<int> Width;
    };
    // Caption and width count both as tags and as attributes, as with 300 in a tag and 180 on the
    // list tag. A width that is no number leaves the header without one instead of setting it to
    // 0.
    const std::vector<TCase> cases = {
        {kTwoLevelBook, "Songs", std::nullopt},
        {"<xml></xml>", std::nullopt, std::nullopt},
        {"<xml><width>300</width></xml>", std::nullopt, 300},
        {"<xml><list width=180></list></xml>", std::nullopt, 180},
        {"<xml><width>wide</width></xml>", std::nullopt, std::nullopt},
        {"<xml caption='On the tag'></xml>", "On the tag", std::nullopt},
    };
    for (const TCase& c : cases) {
        const TRead read = Read(c.Book);
        // The caption is converted inside the optional, so a missing one stays missing and both
        // sides have the same type for the comparison.
        EXPECT_EQ(read.Header.Caption ? std::optional<std::string>(read.Header.Caption->toStdString()) : std::nullopt,
                  c.Caption)
            << c.Book;
        EXPECT_EQ(read.Header.Width, c.Width) << c.Book;
    }
}

TEST(BookReader, DeclarationOrCommentSwallowsWhatFollows) {
    // An attribute name runs to the next '=' or '/': the declaration's
    // text eats the caption tag.
    const TRead declared = Read("<?xml version=\"1.0\"?><xml><caption>Lost</caption>"
                                "<element name=kept>k</element></xml>");
    // The loss does not end with the caption: the complete element after it makes no node either.
    EXPECT_EQ(declared.Tree, "");
    EXPECT_FALSE(declared.Header.Caption.has_value());
    const TRead commented = Read("<xml><!-- a comment <caption>Swallowed</caption> --><element name=x>y</element></xml>");
    // Only the caption is settled for a book with a comment; what becomes of the element after it
    // is not checked.
    EXPECT_FALSE(commented.Header.Caption.has_value());
}

TEST(BookReader, IconsByPathThenByKind) {
    QStandardItemModel model;
    std::vector<std::string> asked;
    qv::LoadBookTokens(ScanBookTokens(std::string("<xml><element name=a kind=Quavertone>a.sfd</element>"
                                                  "<element name=b kind=Picture>b.known</element></xml>")),
                       model, [&](const std::string& path) {
                           asked.push_back(path);
                           // A negative number means that no icon is known for the text asked.
                           // "a.sfd" gets -1, so "*.sfd" is asked next and gives 3; "b.known"
                           // gives 7 at once.
                           return path == "b.known" ? 7 : path == "*.sfd" ? 3 : -1;
                       });
    // The exact list also proves that no second question follows once the path itself has an icon.
    EXPECT_EQ(asked, (std::vector<std::string>{"a.sfd", "*.sfd", "b.known"}));
    EXPECT_EQ(model.item(0)->data(qv::BookStateIconRole).toInt(), 3);
    EXPECT_EQ(model.item(1)->data(qv::BookStateIconRole).toInt(), 7);
}

TEST(BookLimits, LongTextsAreCut) {
    const std::string longName(10000, 'n');
    const std::string longPath(10000, 'p');
    const auto tokens =
        ScanBookTokens("<xml><element name=\"" + longName + "\">" + longPath + "</element><" + longName + "/></xml>");
    // The tokens are xml, the element, its name and the tag with the long name. Four of them means
    // that the part beyond the limit is dropped and does not turn into further tokens, and that
    // reading goes on properly after it.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[1].Value.size(), qv::MaxBookText);
    EXPECT_EQ(tokens[2].Value.size(), qv::MaxBookText);
    EXPECT_EQ(tokens[3].Name.size(), qv::MaxBookText);
}

TEST(BookLimits, LargeFilesAndTooManyTokensAreRefusedWhole) {
    const auto path = qvtest::TestTempPath("book-limits.xml");
    QStandardItemModel model;
    // Over 4 MiB: 5 MiB of a valid book.
    {
        std::string book = "<xml><element name=first>f</element>";
        // The blanks alone are 5,242,880 bytes against the 4,194,304 allowed. The element in front
        // of them is complete, so the row count of 0 below shows that the start of the book was
        // not kept.
        book.append(5 * 1024 * 1024, ' ');
        book += "</xml>";
        std::ofstream(path, std::ios::binary) << book;
        EXPECT_THROW(qv::LoadBook(path.string(), model, {}), qv::EBookError);
        EXPECT_EQ(model.rowCount(), 0);
    }
    // 200,000 tokens in under 4 MiB.
    {
        std::string book = "<xml>";
        // Four bytes for each tag make 800,011 bytes in all, so the number of tokens is the only
        // limit this book can exceed. The assertion on the size keeps it that way if the limits
        // change.
        for (int i = 0; i < 200000; ++i) book += "<e/>";
        book += "</xml>";
        ASSERT_LT(book.size(), size_t(qv::MaxBookBytes));
        std::ofstream(path, std::ios::binary) << book;
        EXPECT_THROW(qv::LoadBook(path.string(), model, {}), qv::EBookError);
        EXPECT_EQ(model.rowCount(), 0);
    }
    // Many closing tags that close nothing stay linear (and are dropped).
    {
        std::string book = "<xml>";
        for (int i = 0; i < 30000; ++i) book += "<element name=\"e" + std::to_string(i) + "\"/>";
        // If each of these searched back through the open and closed tags before it, 50,000 times
        // 30,000 elements would make 1.5 billion steps. The elements close themselves, so they
        // stay siblings and all 30,000 count as top-level rows.
        for (int i = 0; i < 50000; ++i) book += "</nothing>";
        book += "</xml>";
        std::ofstream(path, std::ios::binary) << book;
        qv::LoadBook(path.string(), model, {});
        EXPECT_EQ(model.rowCount(), 30000);
    }
    std::filesystem::remove(path);
    // The file has just been removed: a missing book has an exception type of its own, so callers
    // can tell it from one that was refused.
    EXPECT_THROW(qv::LoadBook(path.string(), model, {}), qv::EBookMissing);
}

TEST(BookLimits, NestingDeeperThanTheLimitIsRefusedWhole) {
    // Elements never closed nest in each other: up to the limit they load
    // (as deep a tree), one more refuses the book.
    auto unclosed = [](int count) {
        // The root takes level 1, so `count` elements reach level count + 1. With a limit of 256,
        // 255 elements just fit and 256 are one too many.
        std::string book = "<xml>";
        for (int i = 0; i < count; ++i)
            book += "<element>a.sfd";
        return book;
    };
    QStandardItemModel model;
    // Starts as false, so the true expected below has to come from the scanner: the elements and
    // the root are still open when the text ends.
    bool cut = false;
    qv::LoadBookTokens(ScanBookTokens(unclosed(qv::MaxBookDepth - 1), &cut), model, {});
    EXPECT_TRUE(cut);
    int depth = 0;
    // Following the first child is enough, because each element lies inside the one before it.
    for (const QStandardItem* item = model.invisibleRootItem(); item->rowCount() > 0; item = item->child(0))
        ++depth;
    EXPECT_EQ(depth, qv::MaxBookDepth - 1);
    // The hostile book of 99,000 such elements (1.4 MB): refused at once,
    // also behind 99,002 closing tags that close nothing (1.78 MB): they are
    // ignored, so they make no room for deeper tags.
    std::string closings;
    // The number is chosen against the 99,001 levels opened later. If each closing tag lowered the
    // level by one, counting would start at -99,002 and end at -1, and the limit would not be
    // reached.
    for (int i = 0; i < 99002; ++i) closings += "</a>";
    for (const std::string& book : {unclosed(99000), closings + unclosed(99000)}) {
        // The exception is caught by hand to compare its message as well, and a failure prints the
        // size instead of a text of over a megabyte.
        try {
            ScanBookTokens(book);
            ADD_FAILURE() << "the book of " << book.size() << " bytes was read";
        } catch (const qv::EBookError& e) {
            EXPECT_STREQ(e.what(), "its tags are nested deeper than 256 levels");
        }
    }
    EXPECT_THROW(ScanBookTokens(unclosed(qv::MaxBookDepth)), qv::EBookError);
    // Two closing tags that counted would bring the deepest level from 257 down to 255 and let the
    // book through.
    EXPECT_THROW(ScanBookTokens("</a></b>" + unclosed(qv::MaxBookDepth)), qv::EBookError);
    // Stray closing tags in front of and within a book change no level.
    const auto tokens = ScanBookTokens("</a></b><xml><element>x</element></xml></c></d><element name=y/>");
    // The tokens are xml, its element, the last element and that one's name. The last element is
    // back at level 1 because the root was really closed, while the stray tags after it took
    // nothing further off.
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0].Level, 1);
    EXPECT_EQ(tokens[1].Level, 2);
    EXPECT_EQ(tokens[2].Level, 1);
    EXPECT_EQ(tokens[3].Level, 2);
}

TEST(BookReader, CutShortDropsTheUnfinishedTagAndSaysSo) {
    struct TCase {
        const char* What;
        std::string Book;
        const char* Tree;
        // Whether the text ended with something still open or unfinished. A missing root closing
        // tag is enough, even though the tree is then complete.
        bool Cut;
    };
    const std::string first = "<xml><element name=a kind=Picture>a.png</element>";
    // A tag counts once its '>' has been read. That is why b is kept when the break comes in its
    // closing tag or before it, but dropped when the break falls inside its name or kind.
    const std::vector<TCase> cases = {
        {"whole", first + "</xml>", "a(2|a.png)", false},
        {"inside a name", first + "<element name=\"Hal", "a(2|a.png)", true},
        {"inside a kind", first + "<element name=b kind=Pict", "a(2|a.png)", true},
        {"inside a tag name", first + "<elem", "a(2|a.png)", true},
        {"inside a closing tag", first + "<element name=b>b.png</elem", "a(2|a.png) b(0|b.png)", true},
        {"without its closing tags", first + "<element name=b>b.png", "a(2|a.png) b(0|b.png)", true},
        {"without the last closing tag", first, "a(2|a.png)", true},
        {"self-closing elements", "<xml><element name=\"a\"/><element name='b'/></xml>", "a(0) b(0)", false},
    };
    for (const TCase& c : cases) {
        // Starts as the opposite of what is expected, so the scanner has to write the flag in both
        // outcomes; leaving it alone fails the test.
        bool cut = !c.Cut;
        QStandardItemModel model;
        qv::LoadBookTokens(ScanBookTokens(c.Book, &cut), model, {});
        EXPECT_EQ(Dump(model.invisibleRootItem()), c.Tree) << c.What;
        EXPECT_EQ(cut, c.Cut) << c.What;
    }
}

} // namespace
