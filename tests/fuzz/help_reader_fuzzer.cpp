// Feeds arbitrary bytes to the help viewer's readers: as a help container
// (its default page and every page by name, pictures and embeds included),
// as one page of markup, and to the tokenizer over a stream with a byte
// limit and a start depth taken from the input. The documents read are laid
// out in a narrow and a wide view. Nothing may read outside the input, take
// unbounded memory or time, or make a document whose links do not hold.
#include "controls/help/helpcontainer.h"
#include "controls/help/helpdocument.h"
#include "controls/help/helplayout.h"
#include "controls/help/helptokenizer.h"
#include "platform/base/streams.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

qv::TECFont BaseFont() {
    qv::TECFont font;
    font.Name = "Arial";
    font.Size = 9;
    return font;
}

void CheckDocument(const qv::THelpDocument& document) {
    for (size_t i = 0; i < document.Nodes.size(); ++i) {
        const auto& node = document.Nodes[i];
        Check(node.Parent < static_cast<int>(i), "a run's paragraph comes before it");
        Check(node.Level <= qv::HelpMaxDepth + 2, "levels stay within the depth limit");
        Check(node.Font.Size <= qv::HelpMaxFontSize, "font sizes stay within the limit");
    }
}

void LayOut(qv::THelpLayout& layout, const qv::THelpDocument& document) {
    for (int width : {40, 600}) {
        qv::THelpLayoutParams params;
        params.ClientWidth = width;
        params.ClientHeight = 200;
        params.ExpandTarget = document.Nodes.empty() ? -1 : 0;
        layout.Run(document, params);
        for (int i = 0; i < layout.ItemCount; ++i) {
            const auto& item = layout.Items[i];
            Check(item.Node >= 0 && item.Node < static_cast<int>(document.Nodes.size()), "items name nodes");
            const auto& text = qv::THelpLayout::ShownText(document.Nodes[item.Node]);
            Check(item.Length == 0 || item.Start + item.Length <= text.size(), "items lie in their text");
        }
        Check(layout.ContentHeight >= 0, "the content height is not negative");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!QGuiApplication::instance()) {
        if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "help_reader_fuzzer";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    static qv::THelpLayout layout;

    // The bytes as a container.
    qv::THelpContainer container;
    container.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    {
        qv::THelpDocument document;
        qv::THelpReader reader(document, BaseFont());
        reader.ReadContainer(container, {});
        CheckDocument(document);
        LayOut(layout, document);
    }
    std::vector<std::string> topics;
    for (const auto& page : container.Pages()) topics.push_back(page.Name);
    if (!topics.empty()) {
        qv::THelpDocument document;
        qv::THelpReader reader(document, BaseFont());
        reader.ReadContainer(container, topics);
        CheckDocument(document);
    }

    // The bytes as a page.
    {
        qv::THelpDocument document;
        qv::THelpReader reader(document, BaseFont());
        reader.ReadMarkup(data, size, 0);
        CheckDocument(document);
        LayOut(layout, document);
    }

    // The tokenizer over a stream, limit and start depth from the first bytes.
    if (size >= 3) {
        const int64_t maxBytes = static_cast<int64_t>(data[0]) * 64 - 128;
        const int startDepth = data[1] + (data[2] & 1) * 256 - 16;
        qv::TQVMemoryStream stream(std::vector<uint8_t>(data + 3, data + size));
        const qv::THelpTokens tokens = qv::TokenizeHelp(stream, maxBytes, startDepth);
        Check(stream.Position() <= static_cast<int64_t>(size - 3), "the stream is read within its end");
        for (const auto& token : tokens.Tokens) {
            Check(token.Depth <= qv::HelpMaxDepth, "token depths stay within the limit");
            Check(!token.Text.empty(), "no empty token");
            Check(static_cast<int>(token.Depth) <= tokens.MaxDepth, "the greatest depth is the greatest");
        }
    }
    return 0;
}
