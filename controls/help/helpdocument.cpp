/*
 * Turns help markup into the flat node list of a document. The entry points choose where names are
 * looked up, a folder or a container, and Interpret tokenizes the bytes and passes element names
 * to Element and the text between them to Text. Element records what is open at a nesting level;
 * Text walks outward from its own level to the nearest element that can use it, then makes a run,
 * changes a font or link, loads a picture or reads an embedded page. Embedded pages pass through
 * Interpret again, sharing the levels and the budgets of the load.
 */
#include "controls/help/helpdocument.h"

#include "controls/help/helptokenizer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qv {

namespace {

// The element names, numbered as the markup knows them.
enum : int {
    // The values index ElementNames, so both lists must keep the same order; the search in
    // ElementNumber ends at eEmbed, which must stay last. Zero is also the Element of a cleared
    // level.
    eNone, eXml, eText, eUl, eLi, eColor, eMore, eName, eImage, eHref, eGref, eLref, eOpen, eClose,
    eFont, eSize, eUrl, eStyle, eLabel, eLine, eP, eBr, eEmbed
};

constexpr const char* ElementNames[] = {"",     "xml",   "text", "ul",   "li",    "color", "more",  "name",
                                        "image", "href", "gref", "lref", "open",  "close", "font",  "size",
                                        "url",  "style", "label", "line", "p",    "br",    "embed"};

int ElementNumber(const std::string& name)
{
    // Every name of the table has at most five letters.
    if (name.empty() || name.size() > 5)
        return eNone;
    char lower[6] = {};
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    const std::string_view wanted(lower, name.size());
    for (int i = 1; i <= eEmbed; ++i)
        if (wanted == ElementNames[i])
            return i;
    return eNone;
}

// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as blanks.
bool IsBlank(char c) { return static_cast<uint8_t>(c) <= ' '; }

std::string Trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

THelpLinkKind LinkKindOf(int element)
{
    switch (element) {
    case eHref: return THelpLinkKind::Reference;
    case eGref: return THelpLinkKind::Page;
    case eLref: return THelpLinkKind::Local;
    default: return THelpLinkKind::None;
    }
}

} // namespace

// Trims first, so quotes are recognised with blanks around them; blanks inside the quotes stay. A
// lone quote is shorter than two characters and is kept as it is.
std::string HelpValue(const std::string& text)
{
    std::string value = Trimmed(text);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Reads six digits at most and swaps the red and blue bytes: "#FF8000" gives rgb 0xFF8000 and
// returns 0x0080FF. Fewer digits fill the value from the low end, so "FF" is blue, 0xFF0000. A
// value without digits gives 0.
TQVColor HelpColor(const std::string& value)
{
    uint32_t rgb = 0;
    int digits = 0;
    for (char c : value) {
        const int digit = HexDigit(c);
        if (digit < 0)
            continue;
        if (digits == 6)
            break;
        rgb = rgb << 4 | static_cast<uint32_t>(digit);
        ++digits;
    }
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

THelpReader::THelpReader(THelpDocument& document, const TECFont& baseFont, TQVCodePage codePage)
    : FDocument(document), FBaseFont(baseFont), FCodePage(codePage),
      FLevels(static_cast<size_t>(HelpMaxDepth) + 3)
{
    FBaseFont.Defined = true;
    FLevels[0].Font = FBaseFont;
}

void THelpReader::ReadPageFile(const std::string& fileName)
{
    std::error_code error;
    // The canonical path matters twice: ResolveInFolder compares its folder as a prefix, and Embed
    // looks for the same spelling in FEmbedding to notice a page that embeds itself.
    const std::filesystem::path path = std::filesystem::canonical(fileName, error);
    if (error)
        return;
    FFolder = path.parent_path().string();
    std::vector<uint8_t> bytes;
    if (!ReadFile(path.string(), HelpMaxFileBytes, bytes))
        return;
    FEmbedding.push_back(path.string());
    Interpret(bytes.data(), bytes.size(), 0);
    FEmbedding.pop_back();
}

void THelpReader::ReadContainer(const THelpContainer& container, const std::vector<std::string>& topics)
{
    FContainer = &container;
    FFolder.clear();
    std::vector<int> pages;
    if (topics.empty()) {
        if (!container.Pages().empty())
            pages.push_back(0);
    } else {
        // Pages come in the order of the topics, so a topic given twice reads its page twice, and
        // one that matches no page adds nothing.
        for (const std::string& topic : topics)
            for (size_t i = 0; i < container.Pages().size(); ++i)
                if (HelpSameName(container.Pages()[i].Name, topic))
                    pages.push_back(static_cast<int>(i));
    }
    for (int page : pages) {
        std::string_view markup;
        if (container.PageMarkup(page, markup) != THelpContainer::TRecord::Ok)
            continue;
        // Embed builds the same key, "#3" for page 3, and so notices a page that embeds itself.
        FEmbedding.push_back("#" + std::to_string(page));
        Interpret(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), 0);
        FEmbedding.pop_back();
    }
}

void THelpReader::ReadMarkup(const uint8_t* data, size_t size, int startDepth)
{
    Interpret(data, size, startDepth);
}

void THelpReader::Interpret(const uint8_t* data, size_t size, int startDepth)
{
    // A page larger than what is left is dropped whole, before tokenizing. The budgets span the
    // load, so a page embedded ten times is charged ten times.
    if (static_cast<int64_t>(size) > FBytesLeft || FTokensLeft == 0) {
        FDocument.Truncated = true;
        return;
    }
    FBytesLeft -= static_cast<int64_t>(size);
    const THelpTokens tokens = TokenizeHelp(data, size, startDepth, FTokensLeft);
    FTokensLeft -= tokens.Tokens.size();
    if (tokens.Truncated)
        FDocument.Truncated = true;
    FDocument.MaxLevel = std::max(FDocument.MaxLevel, tokens.MaxDepth);
    // Room for the nodes ahead, grown by doubling: pages embedded one by
    // one must not each copy the list.
    const size_t wanted = FDocument.Nodes.size() + tokens.Tokens.size() / 2;
    if (wanted > FDocument.Nodes.capacity())
        FDocument.Nodes.reserve(std::max(wanted, 2 * FDocument.Nodes.capacity()));
    for (const THelpToken& token : tokens.Tokens) {
        if (token.Kind == THelpTokenKind::Text) {
            if (!Text(token.Text, token.Depth))
                return;
        } else {
            Element(token.Text, token.Depth);
        }
    }
}

// An element at a level closes whatever was open there and deeper, so those levels are wiped
// before it is recorded. Levels above FTopLevel hold nothing, which keeps the loop short. Level 0
// is reset field by field to leave its font in place.
void THelpReader::ClearFrom(int level)
{
    for (int l = level; l <= FTopLevel; ++l) {
        if (l == 0) {
            TLevel& base = FLevels[0];
            base.Element = eNone;
            base.Node = base.TextNode = -1;
            base.LinkKind = THelpLinkKind::None;
            base.LinkTarget.clear();
        } else {
            FLevels[l] = TLevel();
        }
    }
    FTopLevel = level;
}

const TECFont& THelpReader::FontBelow(int level) const
{
    for (int l = level - 1; l >= 0; --l)
        if (FLevels[l].Font.Defined)
            return FLevels[l].Font;
    return FBaseFont;
}

int THelpReader::FindBelow(int level, std::initializer_list<int> elements) const
{
    for (int l = level - 1; l >= 0; --l)
        if (std::find(elements.begin(), elements.end(), FLevels[l].Element) != elements.end())
            return l;
    return -1;
}

// Copies the link as it stands now, so a url element must come before the texts it is meant for.
// Without an enclosing link the node keeps its defaults.
void THelpReader::LinkBelow(int level, THelpNode& node) const
{
    const int link = FindBelow(level, {eHref, eGref, eLref});
    if (link < 0)
        return;
    node.LinkKind = FLevels[link].LinkKind;
    node.LinkTarget = FLevels[link].LinkTarget;
}

// Returns an index, not a reference, since adding the next node may move the list. The font is
// copied, so a later change to the level's font leaves this node alone.
int THelpReader::MakeNode(THelpNodeKind kind, int level, int parent)
{
    THelpNode& node = FDocument.Nodes.emplace_back();
    node.Kind = kind;
    node.Level = static_cast<uint16_t>(level);
    node.Parent = parent;
    node.Font = FontBelow(level);
    return static_cast<int>(FDocument.Nodes.size()) - 1;
}

int THelpReader::MakeRun(THelpNodeKind kind, const std::string& text, int level, int parent)
{
    const int index = MakeNode(kind, level, parent);
    THelpNode& node = FDocument.Nodes[index];
    node.Text = text;
    LinkBelow(level, node);
    return index;
}

void THelpReader::Element(const std::string& name, int level)
{
    const int number = ElementNumber(name);
    // Done even for unknown names: the new element still ends what stood at its level. The level
    // then has no element, and text inside it is handled by the elements further out.
    ClearFrom(level);
    TLevel& state = FLevels[level];
    switch (number) {
    case eNone:
        return;
    case eText:
    case eP:
        state.Node = MakeNode(THelpNodeKind::Text, level);
        FTopStarts = true;
        break;
    case eUl:
        state.Node = MakeNode(THelpNodeKind::List, level);
        FTopStarts = true;
        break;
    case eLi:
        // An item outside a list is treated like an unknown element: returning here leaves the
        // level without one, so its text goes outward. The checks below do the same for elements
        // that need a font, section or link around them.
        if (FindBelow(level, {eUl}) < 0)
            return;
        state.Node = MakeNode(THelpNodeKind::ListItem, level);
        FTopStarts = true;
        break;
    case eColor:
    case eName:
    case eSize:
    case eStyle:
        if (FindBelow(level, {eFont}) < 0)
            return;
        break;
    case eOpen:
    case eClose:
        if (FindBelow(level, {eMore}) < 0)
            return;
        break;
    case eUrl:
        if (FindBelow(level, {eHref, eGref, eLref}) < 0)
            return;
        break;
    case eMore:
        state.Node = MakeNode(THelpNodeKind::Section, level);
        break;
    case eImage:
        state.Node = MakeNode(THelpNodeKind::Picture, level);
        break;
    case eGref:
        state.Node = MakeNode(THelpNodeKind::PageLink, level);
        break;
    case eLref:
        state.Node = MakeNode(THelpNodeKind::LocalLink, level);
        break;
    case eLine:
        state.Node = MakeNode(THelpNodeKind::Rule, level);
        FTopStarts = true;
        break;
    case eBr:
        state.Node = MakeNode(THelpNodeKind::LineBreak, level);
        break;
    case eFont:
        // Starts from the font in force, so a font element that sets just a color keeps the outer
        // name, size and style.
        state.Font = FontBelow(level);
        state.Font.Defined = true;
        break;
    default:
        break;
    }
    state.Element = number;
    state.LinkKind = LinkKindOf(number);
}

bool THelpReader::Text(const std::string& text, int level)
{
    const std::string trimmed = Trimmed(text);
    // Inside the switch, return ends the search and break goes on to the next level outward.
    for (int l = level - 1; l >= 0; --l) {
        TLevel& state = FLevels[l];
        switch (state.Element) {
        // The element's own node holds no text; its texts become runs whose Parent is that node,
        // and the layout strings them together as one paragraph.
        case eText:
        case eLi:
            if (!trimmed.empty())
                MakeRun(state.Element == eLi ? THelpNodeKind::ListItem : THelpNodeKind::Text, trimmed, level,
                        state.Node);
            return true;
        case eP:
            if (state.TextNode >= 0) {
                if (!trimmed.empty())
                    MakeRun(THelpNodeKind::Text, trimmed, level, state.TextNode);
                return true;
            }
            // Blank text must not count as the first run, which carries the paragraph's indent as
            // four blanks. Setting TextNode below sends later runs through the branch above,
            // without the indent.
            if (trimmed.empty())
                break;
            MakeRun(THelpNodeKind::Text, "    " + trimmed, level, state.Node);
            state.TextNode = state.Node;
            return true;
        case eMore:
            if (state.TextNode >= 0) {
                if (!trimmed.empty())
                    MakeRun(THelpNodeKind::Text, trimmed, level, state.TextNode);
                return true;
            }
            if (trimmed.empty())
                break;
            {
                // A paragraph one level below the section, so that closing
                // the section hides it.
                const int paragraph = MakeRun(THelpNodeKind::Text, trimmed, level, -1);
                // For a section at level 2 the paragraph gets level 3 even when a font element
                // puts the text itself at level 4.
                FDocument.Nodes[paragraph].Level = static_cast<uint16_t>(l + 1);
                state.TextNode = paragraph;
            }
            return true;
        case eColor:
        case eName:
        case eSize:
        case eStyle: {
            const int fontLevel = FindBelow(l, {eFont});
            if (fontLevel < 0)
                return true;
            TECFont& font = FLevels[fontLevel].Font;
            const std::string value = HelpValue(text);
            if (state.Element == eColor) {
                font.Color = HelpColor(value);
            } else if (state.Element == eName) {
                font.Name = value;
            } else if (state.Element == eSize) {
                // The whole value has to be a number: "12" gives 12, "500" is clamped to 200 and
                // "0" to 1, while "12pt" and an empty value give 10.
                char* end = nullptr;
                const long size = value.empty() ? 0 : std::strtol(value.c_str(), &end, 10);
                const bool number = !value.empty() && end && *end == '\0';
                font.Size = static_cast<uint16_t>(
                    number ? std::clamp<long>(size, HelpMinFontSize, HelpMaxFontSize) : 10);
            } else {
                const std::string upper = UpperAscii(value);
                // NORMAL is tested first since it clears the bits that the other words add:
                // "Normal, Bold" ends as bold alone. Without it the words add to the inherited
                // style.
                if (upper.find("NORMAL") != std::string::npos)
                    font.Style = 0;
                if (upper.find("ITALIC") != std::string::npos)
                    font.Style |= hfsItalic;
                if (upper.find("BOLD") != std::string::npos)
                    font.Style |= hfsBold;
                if (upper.find("UNDERLINE") != std::string::npos)
                    font.Style |= hfsUnderline;
                if (upper.find("STRIKEOUT") != std::string::npos)
                    font.Style |= hfsStrikeOut;
            }
            return true;
        }
        case eUrl: {
            const int link = FindBelow(l, {eHref, eGref, eLref});
            if (link >= 0) {
                FLevels[link].LinkTarget = HelpValue(text);
                FLevels[link].LinkKind = LinkKindOf(FLevels[link].Element);
            }
            return true;
        }
        case eOpen:
        case eClose: {
            const int section = FindBelow(l, {eMore});
            if (section >= 0 && FLevels[section].Node >= 0) {
                THelpNode& node = FDocument.Nodes[FLevels[section].Node];
                (state.Element == eOpen ? node.Text : node.CloseText) = HelpValue(text);
            }
            return true;
        }
        case eImage:
            if (state.Node >= 0) {
                auto picture = LoadPicture(text);
                THelpNode& node = FDocument.Nodes[state.Node];
                node.Picture = std::move(picture);
                LinkBelow(l, node);
            }
            return true;
        case eEmbed:
            // The embedded markup is read at the level of the embed element, so its own elements
            // may overwrite this state; nothing here may use it afterwards.
            return Embed(text, l);
        default:
            break; // href, gref, lref and the rest: on outward
        }
    }
    if (trimmed.empty())
        return true;
    // Text that no element claims: the first one makes a paragraph node, and the following ones
    // become its runs until an element that sets FTopStarts comes between.
    if (FTopStarts || FTopParagraph < 0) {
        FTopParagraph = MakeRun(THelpNodeKind::Text, trimmed, level, -1);
        FTopStarts = false;
    } else {
        MakeRun(THelpNodeKind::Text, trimmed, level, FTopParagraph);
    }
    return true;
}

bool THelpReader::Embed(const std::string& name, int level)
{
    // The outermost page is one entry, so a page file allows 16 embeds inside one another; at a
    // size of 17 the embed is skipped.
    if (static_cast<int>(FEmbedding.size()) > HelpMaxEmbedDepth)
        return true;
    if (FContainer) {
        const int page = FContainer->FindPage(name);
        if (page < 0)
            return true;
        const std::string key = "#" + std::to_string(page);
        if (std::find(FEmbedding.begin(), FEmbedding.end(), key) != FEmbedding.end())
            return true; // the page is being read already: embedding it again never ends
        std::string_view markup;
        switch (FContainer->PageMarkup(page, markup)) {
        case THelpContainer::TRecord::NoMarker:
            // Interpret stops the page that holds this embed element but gives nothing back, so
            // pages further out read on.
            return false;
        case THelpContainer::TRecord::Bad:
            return true;
        case THelpContainer::TRecord::Ok:
            break;
        }
        FEmbedding.push_back(key);
        Interpret(reinterpret_cast<const uint8_t*>(markup.data()), markup.size(), level);
        FEmbedding.pop_back();
        return true;
    }
    // The resolved path is canonical, so two spellings of one file compare equal, and a circle of
    // files is cut at the first page that is still being read.
    const std::string path = ResolveInFolder(name);
    if (path.empty() || std::find(FEmbedding.begin(), FEmbedding.end(), path) != FEmbedding.end())
        return true;
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, std::min(HelpMaxFileBytes, FBytesLeft), bytes))
        return true;
    FEmbedding.push_back(path);
    Interpret(bytes.data(), bytes.size(), level);
    FEmbedding.pop_back();
    return true;
}

std::shared_ptr<const THelpPicture> THelpReader::LoadPicture(const std::string& name)
{
    std::string key;
    std::string_view bytes;
    std::vector<uint8_t> fileBytes;
    TQVGraphicKind kind = TQVGraphicKind::None;
    if (FContainer) {
        // The container compares names without regard to case, so the cache key must do so too.
        key = UpperAscii(name);
        if (const auto found = FPictures.find(key); found != FPictures.end())
            return found->second;
        // The entry is made empty before the attempt, so a picture that is missing or fails to
        // decode is tried once; later uses get the stored null.
        FPictures[key] = nullptr;
        if (!FContainer->PictureBytes(name, kind, bytes))
            return nullptr;
    } else {
        key = ResolveInFolder(name);
        if (key.empty())
            return nullptr;
        if (const auto found = FPictures.find(key); found != FPictures.end())
            return found->second;
        FPictures[key] = nullptr;
        if (!ReadFile(key, HelpMaxRecordBytes, fileBytes))
            return nullptr;
        kind = DetectGraphicKind(fileBytes);
        if (kind == TQVGraphicKind::Metafile)
            return nullptr; // metafiles are not shown
        bytes = std::string_view(reinterpret_cast<const char*>(fileBytes.data()), fileBytes.size());
    }
    if (kind == TQVGraphicKind::None || FPictureBytesLeft <= 0)
        return nullptr;
    TQVGraphic graphic(kind);
    try {
        graphic.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (...) {
        return nullptr;
    }
    if (graphic.Image().isNull())
        return nullptr;
    // Widened to 64 bits before multiplying, since an int may not hold the product: 30000 by 30000
    // pixels cost 3,600,000,000 bytes.
    const int64_t cost = static_cast<int64_t>(graphic.Image().width()) * graphic.Image().height() * 4;
    if (cost > FPictureBytesLeft) {
        FDocument.Truncated = true;
        return nullptr;
    }
    FPictureBytesLeft -= cost;
    graphic.Transparent = true;
    auto picture = std::make_shared<THelpPicture>();
    picture->Drawable = graphic.DrawableImage();
    if (picture->Drawable.isNull())
        return nullptr;
    FPictures[key] = picture;
    return picture;
}

std::string THelpReader::ResolveInFolder(const std::string& name) const
{
    if (FFolder.empty() || name.empty())
        return {};
    std::string relative = AnsiToUtf8(name, FCodePage);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.front() == '/' || relative.find(':') != std::string::npos)
        return {}; // absolute, or a drive or scheme
    const std::filesystem::path path(relative);
    // Compares whole parts: "..\a.png" is refused, while "a..b.png" passes.
    for (const auto& part : path)
        if (part == "..")
            return {};
    std::error_code error;
    const std::filesystem::path full = std::filesystem::canonical(std::filesystem::path(FFolder) / path, error);
    if (error || !std::filesystem::is_regular_file(full, error))
        return {};
    // A link inside the folder may still lead out of it.
    const std::string text = full.string();
    // A bare prefix is not enough: with the folder /help/a, the file /help/ab/x.png begins with
    // the same letters but has 'b', not '/', after them. A folder ending in a slash needs no such
    // test.
    if (text.size() <= FFolder.size() || text.compare(0, FFolder.size(), FFolder) != 0 ||
        (FFolder.back() != '/' && text[FFolder.size()] != '/'))
        return {};
    return text;
}

bool THelpReader::ReadFile(const std::string& path, int64_t maxBytes, std::vector<uint8_t>& bytes) const
{
    bytes.clear();
    std::error_code error;
    // Tested before opening, since opening a pipe could wait for a writer.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return false;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        // Checked before the block is added, so the limit holds for the bytes really read; a file
        // of exactly maxBytes passes.
        if (static_cast<int64_t>(bytes.size() + got) > maxBytes) {
            bytes.clear();
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    return true;
}

} // namespace qv
