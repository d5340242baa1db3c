// The help containers packed from authored pages, the help viewer and the
// help hooks.
#include "apps/helppack/helppack.h"
#include "controls/help/helpcontainer.h"
#include "platform/base/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace qv;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string PageText(const THelpContainer& container, std::string_view name) {
    std::string_view markup;
    const int index = container.FindPage(name);
    if (index < 0 || container.PageMarkup(index, markup) != THelpContainer::TRecord::Ok)
        return "<missing>";
    return std::string(markup);
}

TEST(HelpPack, ReaderReadsWhatThePackerWrote) {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "pages";
    WriteText(folder / "Zeta.xml", "<text>last</text>");
    WriteText(folder / "alpha.xml", "<text>Caf\xC3\xA9 \xE2\x82\xAC</text>"); // UTF-8 é and the euro sign
    WriteText(folder / "Staff.bmp", std::string("BM\x01\x02\x00\xFF", 6));
    WriteText(folder / "Logo.GIF", "GIF89a");
    WriteText(folder / ".hidden", "editor backup");

    const fs::path output = fs::path(dir.path().toStdString()) / "out" / "Help.ENU.xcf";
    WriteHelpContainer(output, PackHelpFolder(folder, TQVCodePage::Windows1252));
    EXPECT_FALSE(fs::exists(output.string() + ".tmp"));

    THelpContainer container;
    ASSERT_TRUE(container.LoadFromFile(output.string()));
    ASSERT_EQ(container.Pages().size(), 2u);
    EXPECT_EQ(container.Pages()[0].Name, "alpha.xml"); // the default page: first without regard to case
    EXPECT_EQ(PageText(container, "ALPHA.XML"), "<text>Caf\xE9 \x80</text>"); // stored in Windows-1252
    EXPECT_EQ(PageText(container, "Zeta.xml"), "<text>last</text>");

    TQVGraphicKind kind;
    std::string_view bytes;
    ASSERT_TRUE(container.PictureBytes("staff.bmp", kind, bytes));
    EXPECT_EQ(kind, TQVGraphicKind::Bitmap);
    EXPECT_EQ(bytes, std::string_view("BM\x01\x02\x00\xFF", 6));
    ASSERT_TRUE(container.PictureBytes("Logo.gif", kind, bytes));
    EXPECT_EQ(kind, TQVGraphicKind::Gif);
    EXPECT_EQ(container.Pictures().size(), 2u);
}

TEST(HelpPack, RefusedFoldersWriteNothing) {
    struct TCase { const char* What; std::string File; std::string Text; };
    const TCase cases[] = {
        {"a file of another kind", "notes.txt", "x"},
        {"a character the code page lacks", "Page.xml", "<text>\xD0\x96</text>"},
        {"text that is not UTF-8", "Page.xml", "<text>\xE9</text>"},
        {"two names differing only by case", "PAGE.xml", "<text>b</text>"},
        {"a subfolder", "sub/Page.xml", "<text>c</text>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QTemporaryDir dir;
        const fs::path folder = fs::path(dir.path().toStdString()) / "pages";
        WriteText(folder / "page.xml", "<text>a</text>");
        WriteText(folder / c.File, c.Text);
        EXPECT_THROW(PackHelpFolder(folder, TQVCodePage::Windows1252), EQVError);
    }
    EXPECT_THROW(PackHelpFolder("/nonexistent/help/folder", TQVCodePage::Windows1252), EQVError);
}

TEST(HelpPack, FailedWriteKeepsTheOldContainer) {
    QTemporaryDir dir;
    const fs::path output = fs::path(dir.path().toStdString()) / "Help.xcf";
    WriteText(output, "old");
    fs::create_directories(output.string() + ".tmp"); // the temporary cannot be written
    EXPECT_THROW(WriteHelpContainer(output, {0xF0, 0, 0}), EQVError);
    std::ifstream in(output, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(HelpPack, ProgramFolderHoldsThePackedContainers) {
    for (const char* name : {"Quavertone7.ENU.xcf", "HotKeys.ENU.xcf"}) {
        SCOPED_TRACE(name);
        THelpContainer container;
        ASSERT_TRUE(container.LoadFromFile(std::string(QV_PROGRAM_DIR) + "/" + name));
        ASSERT_FALSE(container.Pages().empty());
        for (int i = 0; i < static_cast<int>(container.Pages().size()); ++i) {
            std::string_view markup;
            EXPECT_EQ(container.PageMarkup(i, markup), THelpContainer::TRecord::Ok) << container.Pages()[i].Name;
            EXPECT_FALSE(markup.empty());
        }
    }
}

} // namespace
