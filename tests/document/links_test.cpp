// Link texts: their description for the item's hint, and following a link
// that leads out of the score.
#include "tests/document/testhost.h"

#include <fstream>

namespace qvtest {
namespace {

using namespace qv;

class LinksTest : public TDocumentTest {
protected:
    void TearDown() override {
        TFFileEditor::SetUrlOpener(nullptr);
        TDocumentTest::TearDown();
    }
    // The desktop's opener, replaced: what it was given.
    std::vector<std::string> Handed;
    void CatchUrls() {
        TFFileEditor::SetUrlOpener([this](const std::string& url) {
            Handed.push_back(url);
            return true;
        });
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
};

TEST_F(LinksTest, DescribesLinksByTheirScheme) {
    TFFileEditor& editor = OpenScore();
    auto m = [&](int number) { return editor.Message(number); };
    for (int number = 89; number <= 95; ++number) ASSERT_FALSE(m(number).empty()) << number;
    const std::pair<const char*, std::string> cases[] = {
        // Scheme and names in any letter case.
        {"DOC://Page:3", m(94) + " " + m(91) + " 3"},
        {"doc://section:2,measure:5", m(94) + " " + m(90) + " 2 " + m(89) + " 5"},
        // A measure without a section is no place of the grammar.
        {"doc://measure:5", m(94)},
        {"doc://", m(94)},
        {"mailto:", m(95)},
        {"mailto:someone@example.org", m(95) + " someone@example.org"},
        {"http://example.org/a", m(93) + " example.org/a"},
        {"HTTPS://example.org", m(93) + " example.org"},
        {"file://song.sfd", m(92) + " song.sfd"},
        // No scheme: the text itself.
        {"song.sfd", "song.sfd"},
        {"page:3", "page:3"},
        // Nothing to describe.
        {"", ""},
        {"   ", ""},
        {"a/b", ""},
    };
    for (const auto& [link, expected] : cases) EXPECT_EQ(editor.QVScoreParceLink(nullptr, link), expected) << link;
    // The score asks through its event.
    ASSERT_TRUE(editor.QVScore->OnParceLink);
    EXPECT_EQ(editor.QVScore->OnParceLink(editor.QVScore.get(), "doc://page:7"), m(94) + " " + m(91) + " 7");
}

// Web and mail links go to the desktop; a file link opens a score file
// through the host when it exists, named absolutely or relative to the
// document's folder; nothing else is followed.
TEST_F(LinksTest, FollowsWebMailAndScoreFileLinks) {
    TFFileEditor& editor = OpenScore();
    CatchUrls();
    fs::create_directories(Folder / "sub");
    fs::create_directories(Folder / "folder.sfd");
    Touch(Folder / "other.sfd");
    Touch(Folder / "sub" / "tune.MID");
    Touch(Folder / "x.sh");
    Touch(Folder / "notes.txt");
    const std::string absolute = (Folder / "sub" / "tune.MID").string();
    struct TCase {
        std::string Link;
        std::string Handed;
        std::string Opened;
    };
    const TCase cases[] = {
        {"http://example.org", "http://example.org", ""},
        {"https://example.org/p?q=1", "https://example.org/p?q=1", ""},
        {"mailto:someone@example.org", "mailto:someone@example.org", ""},
        {"file://other.sfd", "", (Folder / "other.sfd").string()},
        {"FILE://sub/tune.MID", "", absolute},
        {"file://" + absolute, "", absolute},
        // Not followed: other schemes, links without an address, files that
        // are missing, no score, or no file at all.
        {"javascript:alert(1)", "", ""},
        {"ftp://example.org/a", "", ""},
        {"smb://server/share", "", ""},
        {"http://", "", ""},
        {"mailto:", "", ""},
        {"notes.sfd", "", ""},
        {"file://missing.sfd", "", ""},
        {"file://x.sh", "", ""},
        {"file://notes.txt", "", ""},
        {"file://folder.sfd", "", ""},
        {"file://", "", ""},
    };
    for (const TCase& c : cases) {
        Handed.clear();
        Host->Opened.clear();
        editor.QVWindowGotoLink(c.Link);
        EXPECT_EQ(Handed, c.Handed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Handed})
            << c.Link;
        EXPECT_EQ(Host->Opened, c.Opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Opened})
            << c.Link;
    }
    // The window's event comes here.
    Host->Opened.clear();
    ASSERT_TRUE(editor.QVWindow->OnGotoLink);
    editor.QVWindow->OnGotoLink("file://other.sfd");
    EXPECT_EQ(Host->Opened, std::vector<std::string>{(Folder / "other.sfd").string()});
}

// A document that was never in a folder has nothing a relative link could
// be relative to: the process's working folder is not looked at.
TEST_F(LinksTest, UntitledDocumentFollowsNoRelativeFileLink) {
    Touch(Folder / "other.sfd");
    const fs::path old = fs::current_path();
    fs::current_path(Folder);
    TFFileEditor& editor = MakeEditor();
    editor.QVWindowGotoLink("file://other.sfd");
    fs::current_path(old);
    EXPECT_TRUE(Host->Opened.empty());
    editor.QVWindowGotoLink("file://" + (Folder / "other.sfd").string());
    EXPECT_EQ(Host->Opened.size(), 1u);
}

} // namespace
} // namespace qvtest
