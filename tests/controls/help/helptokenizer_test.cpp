// The help markup's tokenizer: tags, attributes as child levels, texts,
// quoting, closing tags, and the limits that stop a hostile page.
#include "controls/help/helptokenizer.h"
#include "controls/help/xmlhelp.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tokens as "kind:text@depth", separated by blanks.
std::string Show(const qv::THelpTokens& tokens) {
    std::string out;
    for (const auto& token : tokens.Tokens) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<int>(token.Kind)) + ":" + token.Text + "@" + std::to_string(token.Depth);
    }
    return out;
}

std::string Tokens(const std::string& markup, int startDepth = 0) {
    return Show(qv::TokenizeHelp(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), startDepth));
}

} // namespace

TEST(HelpTokenizer, ReadsTagsAttributesAndTexts) {
    struct TCase { const char* Markup; const char* Tokens; };
    const TCase cases[] = {
        // An attribute stands where a child element of that name would.
        {"<font color=FF0000>red</font>", "1:font@0 2:color@1 3:FF0000@2 3:red@1"},
        {"<font><color>FF0000</color>red</font>", "1:font@0 1:color@1 3:FF0000@2 3:red@1"},
        // A closing tag closes the innermost level whatever its name.
        {"<a><b>x</a>y</b>z", "1:a@0 1:b@1 3:x@2 3:y@1 3:z@0"},
        // With a blank before it the slash is a valueless attribute and the
        // tag opens a level; without it the tag opens none.
        {"<br /><x>", "1:br@0 2:/@1 1:x@1"},
        {"<br/><x>", "5:br@0 1:x@0"},
        // Quoted values run to the next quote of either kind and keep them.
        {"<a t=\"1 > 2'>b", "1:a@0 2:t@1 3:\"1 > 2'@2 3:b@1"},
        {"<a x=1 y = 2>", "1:a@0 2:x@1 3:1@2 2:y@1 3:2@2"},
        {"<a b>c", "1:a@0 2:b@1 3:c@1"},
        {"<a x=>c", "1:a@0 2:x@1 3:c@1"},
        // CR, LF and TAB are dropped; empty texts give no token.
        {"<a x=1\t2>\r\n\t</a>", "1:a@0 2:x@1 3:12@2"},
        {"<a> A\r\nB </a>", "1:a@0 3: AB @1"},
        // A text that starts with a quote runs to the next quote across "<".
        {"<a> \"x<y\" z</a>", "1:a@0 3: \"x<y\" z@1"},
        // Bytes before the first tag are ignored; closing never goes below 0.
        {"junk</a></b><c>d", "1:c@0 3:d@1"},
        {"< a >", "1:a@0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.Markup), c.Tokens) << c.Markup;
}

TEST(HelpTokenizer, StartsAtADepthAndReportsTheGreatest) {
    const auto tokens = qv::TokenizeHelp(reinterpret_cast<const uint8_t*>("<a><b x=1>"), 10, 3);
    EXPECT_EQ(Show(tokens), "1:a@3 1:b@4 2:x@5 3:1@6");
    EXPECT_EQ(tokens.MaxDepth, 6);
    EXPECT_FALSE(tokens.Truncated);
}

TEST(HelpTokenizer, LimitsStopTheReading) {
    // Nesting deeper than 256 ends the page there.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    auto tokens = qv::TokenizeHelp(reinterpret_cast<const uint8_t*>(deep.data()), deep.size(), 0);
    EXPECT_TRUE(tokens.Truncated);
    EXPECT_EQ(tokens.MaxDepth, qv::HelpMaxDepth);
    EXPECT_EQ(tokens.Tokens.size(), static_cast<size_t>(qv::HelpMaxDepth) + 1);

    const std::string many = "<a>1</a><b>2</b><c>";
    tokens = qv::TokenizeHelp(reinterpret_cast<const uint8_t*>(many.data()), many.size(), 0, 3);
    EXPECT_EQ(Show(tokens), "1:a@0 3:1@1 1:b@0");
    EXPECT_TRUE(tokens.Truncated);

    tokens = qv::TokenizeHelp(reinterpret_cast<const uint8_t*>(many.data()), many.size(), qv::HelpMaxDepth + 1);
    EXPECT_TRUE(tokens.Tokens.empty());
    EXPECT_TRUE(tokens.Truncated);
}

TEST(HelpTokenizer, ReadsAtMostMaxBytesOfAStream) {
    const std::string text = "ab<step><name>x</name></step><step>";
    qv::TQVMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
    stream.SetPosition(2);
    auto tokens = qv::TECXMLHelp::Tokenize(stream, 16, 0);
    EXPECT_EQ(Show(tokens), "1:step@0 1:name@1 3:x@2");
    EXPECT_EQ(stream.Position(), 18);
    // More bytes asked for than the stream holds: its end.
    stream.SetPosition(0);
    tokens = qv::TECXMLHelp::Tokenize(stream, 10000000, 0);
    EXPECT_EQ(Show(tokens), "1:step@0 1:name@1 3:x@2 1:step@0");
    stream.SetPosition(0);
    EXPECT_TRUE(qv::TECXMLHelp::Tokenize(stream, -5, 0).Tokens.empty());
}
