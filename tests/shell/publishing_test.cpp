// Web publishing: the generated pages against golden files, the address
// histories, the upload address dialog, saving the page, and uploads to
// local FTP and HTTP servers with and without TLS: a login never goes over
// a plain connection.
#include "tests/shell/netservers.h"
#include "tests/shell/shellfixture.h"

#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/publishing.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <fstream>
#include <sstream>

namespace qvtest {
namespace {

// The publishing dialog is driven through its own widgets, with message box, file chooser and
// address dialog replaced by callbacks, and the results are compared as whole files or exact
// texts. The path under test runs from the fields to the generated page, from there to a saved
// file, and then to a server on this machine that records what it received. Uploading saves an
// unsaved page first, so the tests that click Upload must supply a file name. The CA file for
// transfers is set outside the dialog and has to be cleared after use.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A golden file that cannot be read gives an empty string. The comparison then fails, because the
// page text it is held against has at least its final line break.
std::string Golden(const std::string& name) {
    return ReadAll(fs::path(QV_SOURCE_DIR) / "tests/shell/data" / name);
}

// The callbacks read Answer and Chosen at the moment they are called, so a test can change them
// between two clicks without making the dialog again.
class PublishFixture : public ShellFixture {
protected:
    // The form comes first because the dialog is built on it. The document's name, Song.sfd, is
    // where the proposed Song.html and the music address ending in Song.sfd come from.
    qv::TFPublishProperties& MakeDialog() {
        auto& form = MakeForm();
        AddDocument("Song.sfd", false);
        Dialog = std::make_unique<qv::TFPublishProperties>(form);
        Dialog->Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return Answer;
        };
        Dialog->ChooseSaveFile = [this](const std::string& proposed) {
            Proposed = proposed;
            return Chosen;
        };
        return *Dialog;
    }
    // The dialog is built on the form, so it goes before the base fixture takes its turn. The CA
    // file belongs to neither of them and would otherwise stay set for the next test.
    void TearDown() override {
        Dialog.reset();
        qv::SetTransferCAFile("");
        ShellFixture::TearDown();
    }
    // The page of the music kind with the golden file's texts.
    void FillMusicPage(qv::TFPublishProperties& dialog) {
        dialog.RBMusic->click();
        dialog.MTitle->setPlainText("Sonata\nOp. 2");
        dialog.MDescription->setPlainText("First line\nSecond");
        dialog.ECopyright->setText("(c) Ann");
        dialog.CBPlayer->setEditText("http://player.example");
        dialog.CBMusic->setEditText("http://music.example/scores/");
    }
    // The golden files end in a line break that the text field does not hold, so it is added here.
    std::string PageText(qv::TFPublishProperties& dialog) {
        return dialog.MFile->toPlainText().toStdString() + "\n";
    }

    std::unique_ptr<qv::TFPublishProperties> Dialog;
    std::vector<std::string> Messages;
    int Answer = qv::mrYes;
    // An empty Chosen plays the cancelled file dialog. Proposed keeps the path the dialog last
    // suggested.
    std::string Chosen, Proposed;
};

TEST_F(PublishFixture, GeneratesTheMusicAndTheImagePage) {
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    // There is nothing to save or upload until OK has made a page.
    EXPECT_FALSE(dialog.BBSave->isEnabled());
    EXPECT_FALSE(dialog.BBUpload->isEnabled());
    dialog.BBOk->click();
    EXPECT_EQ(PageText(dialog), Golden("publish-music.html"));
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(dialog.BBSave->isEnabled());
    EXPECT_TRUE(dialog.BBUpload->isEnabled());
    // The address was typed without a path, and making the page completes it with the final slash.
    EXPECT_EQ(dialog.CBPlayer->currentText(), "http://player.example/");
    dialog.show();
    SaveShellGrab(dialog, "publishing");

    // The picture page: no title, blanks for the copyright, no description.
    dialog.RBImage->click();
    EXPECT_FALSE(dialog.CBPlayer->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.RGImageKind->isVisibleTo(&dialog));
    // The id of the button is also the stored image kind, read back as 2 below.
    dialog.ImageKinds->button(2)->click();
    dialog.MTitle->clear();
    dialog.MDescription->clear();
    dialog.ECopyright->setText("   ");
    dialog.BBOk->click();
    EXPECT_EQ(PageText(dialog), Golden("publish-image.html"));
    qv::TQVSettingsStore& store = Form->Store();
    // The default passed here is the opposite of what is expected, so the check passes only if the
    // choice was really stored.
    EXPECT_FALSE(store.ReadRegBool("FPublishProperties", "FileKind", true));
    EXPECT_EQ(store.ReadRegInteger("FPublishProperties", "ImageKind", 0), 2);
    // The folder and only the last extension are dropped, so Song.v2.sfd keeps its inner dot and
    // becomes Song.v2.wmf for kind 3.
    EXPECT_EQ(qv::PublishPictureName("/a/Song.v2.sfd", 3), "Song.v2.wmf");
    EXPECT_EQ(qv::PublishPictureName("/a/Song.sfd", 0), "Song.bmp");
}

TEST_F(PublishFixture, BadAddressesAskBeforeTheyReplaceThePage) {
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    dialog.BBOk->click();
    const std::string page = PageText(dialog);
    dialog.CBPlayer->setEditText("ftp://player.example");
    dialog.CBMusic->setEditText("http://");
    Answer = qv::mrNo;
    dialog.BBOk->click();
    ASSERT_EQ(Messages.size(), 1u);
    // Both faults are gathered into one question, so the user answers once.
    EXPECT_EQ(Messages[0], "the player's address does not start with http:// or https://, the music's address does "
                           "not start with http:// or https://, make the page anyway?");
    // After No the earlier page must still stand in the field, character for character.
    EXPECT_EQ(PageText(dialog), page);
    Answer = qv::mrYes;
    dialog.BBOk->click();
    EXPECT_NE(PageText(dialog), page);

    // https:// addresses are web addresses too.
    Messages.clear();
    // Capitals show that the scheme is compared without regard to case.
    dialog.CBPlayer->setEditText("HTTPS://player.example");
    dialog.CBMusic->setEditText("https://music.example/scores/");
    dialog.BBOk->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_NE(PageText(dialog).find("src=\"https://music.example/scores/Song.sfd\""), std::string::npos);
}

TEST_F(PublishFixture, AddressesGoIntoTheirHistoryOnceAndHistoriesHoldFifty) {
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    dialog.BBOk->click();
    // The second click brings the same two addresses again, and the counts below must stay at one.
    dialog.BBOk->click();
    qv::TQVSettingsStore& store = Form->Store();
    EXPECT_EQ(store.ReadRegInteger("FPublishProperties", "PlayerCount", 0), 1);
    EXPECT_EQ(store.ReadRegString("FPublishProperties", "Music0", ""), "http://music.example/scores/");
    EXPECT_EQ(dialog.CBPlayer->count(), 1);

    store.BeginBatch();
    store.WriteRegInteger("FUrlName", "UrlCount", 70);
    for (int i = 0; i < 70; ++i) store.WriteRegString("FUrlName", "Url" + std::to_string(i), "ftp://h/" + std::to_string(i));
    store.EndBatch();
    EXPECT_EQ(qv::ReadHistory(store, "FUrlName", "Url").size(), 50u);
    EXPECT_TRUE(qv::AddToHistory(store, "FUrlName", "Url", "ftp://new/"));
    EXPECT_FALSE(qv::AddToHistory(store, "FUrlName", "Url", "ftp://h/3"));
    EXPECT_EQ(store.ReadRegInteger("FUrlName", "UrlCount", 0), 50);
    const auto history = qv::ReadHistory(store, "FUrlName", "Url");
    EXPECT_EQ(history.front(), "ftp://new/");
    EXPECT_EQ(history.back(), "ftp://h/48");
}

TEST_F(PublishFixture, TheUploadAddressFollowsItsProtocol) {
    const struct {
        const char* Address;
        bool Ftp;
        const char* Expected;
    } cases[] = {
        {"www.x.org/up/", true, "ftp://www.x.org/up/"}, {"http://x.org/a", true, "ftp://x.org/a"},
        {"ftp://x.org", false, "http://x.org"},         {"", false, "http://"},
        {"sftp://x.org//b", false, "http://x.org//b"},  {"https://x.org/up/", false, "https://x.org/up/"},
        {"HTTPS://x.org", true, "ftp://x.org"},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::NormaliseUploadAddress(c.Address, c.Ftp), c.Expected) << c.Address;

    MakeForm();
    qv::TFUrlName dialog(Form->Store());
    EXPECT_TRUE(dialog.RBHTTP->isChecked());
    EXPECT_EQ(dialog.CBUrl->currentText(), "http://");
    // The link works both ways: typing a scheme moves the radio button, and clicking a button
    // rewrites the scheme.
    dialog.CBUrl->setEditText("FTP://host/site/");
    EXPECT_TRUE(dialog.RBFTP->isChecked());
    dialog.RBHTTP->click();
    EXPECT_EQ(dialog.CBUrl->currentText(), "http://host/site/");
    // HTTP is stored as 0. The default of -1 tells that apart from nothing stored.
    EXPECT_EQ(Form->Store().ReadRegInteger("FUrlName", "Protocol", -1), 0);
    dialog.CBUrl->setEditText("https://host/site/");
    EXPECT_TRUE(dialog.RBHTTP->isChecked());
    dialog.RBHTTP->click();
    EXPECT_EQ(dialog.CBUrl->currentText(), "https://host/site/");

    // Without a port the scheme decides: 80 for http, 443 for https. The path comes back without
    // its leading slash and an IPv6 host without its brackets. A port above 65535, a missing host
    // and a scheme other than the three make the parse fail.
    const struct {
        const char* Address;
        bool Parsed, Ftp;
        const char* Host;
        int Port;
        const char* Path;
        bool Tls = false;
    } targets[] = {
        {"http://host/up/", true, false, "host", 80, "up/"},
        {"https://host/up/", true, false, "host", 443, "up/", true},
        {"Https://host:8443", true, false, "host", 8443, "", true},
        {"ftp://host:2121/site/pages", true, true, "host", 2121, "site/pages"},
        {"HTTP://host", true, false, "host", 80, ""},
        {"http://[::1]:8080/x", true, false, "::1", 8080, "x"},
        {"http://host:99999/", false, false, "", 0, ""},
        {"file:///etc/passwd", false, false, "", 0, ""},
        {"http:///x", false, false, "", 0, ""},
    };
    for (const auto& t : targets) {
        qv::TQVUploadAddress target;
        ASSERT_EQ(qv::ParseUploadAddress(t.Address, target), t.Parsed) << t.Address;
        // The parts are compared only after a successful parse; a refused address promises nothing
        // about them.
        if (!t.Parsed) continue;
        EXPECT_EQ(target.Ftp, t.Ftp) << t.Address;
        EXPECT_EQ(target.Host, t.Host) << t.Address;
        EXPECT_EQ(target.Port, t.Port) << t.Address;
        EXPECT_EQ(target.Path, t.Path) << t.Address;
        EXPECT_EQ(target.Tls, t.Tls) << t.Address;
    }
}

TEST_F(PublishFixture, SavingForcesHtmlAndAsksBeforeReplacing) {
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    dialog.BBOk->click();
    // The extension is .htm on purpose, as the saved file must end in .html whatever was chosen.
    Chosen = FilePath("page.htm").string();
    EXPECT_TRUE(dialog.BBSaveClick());
    EXPECT_EQ(Proposed, FilePath("Song.html").string());
    EXPECT_EQ(dialog.SavedFile, FilePath("page.html").string());
    std::string expected = Golden("publish-music.html");
    // The saved page has CR LF line ends, so the golden text is converted to match. The search
    // goes on two characters further, behind the pair just written. Going on from the same place
    // would find the same line feed again and never end.
    for (size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2))
        expected.replace(at, 1, "\r\n");
    EXPECT_EQ(ReadAll(FilePath("page.html")), expected);
    // With the page on disk there is nothing left to save until OK makes it anew.
    EXPECT_FALSE(dialog.BBSave->isEnabled());

    // An existing file is replaced only after Yes.
    dialog.BBOk->click();
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the save looks for the file.
    std::ofstream(FilePath("page.html")) << "old";
    Answer = qv::mrNo;
    EXPECT_FALSE(dialog.BBSaveClick());
    EXPECT_EQ(ReadAll(FilePath("page.html")), "old");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "The file " + FilePath("page.html").string() + " already exists. Do you want to replace it?");
    // Refusing the replacement must leave the page marked as unsaved, or it could be lost without
    // a question.
    EXPECT_TRUE(dialog.PageUnsaved);
}

TEST_F(PublishFixture, UploadAfterACancelledSaveSendsNothing) {
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    dialog.BBOk->click();
    int asked = 0;
    dialog.ExecUrlName = [&](qv::TFUrlName&) {
        ++asked;
        return int(QDialog::Accepted);
    };
    // No file name means the save that comes before the upload is cancelled. The address must then
    // not even be asked for.
    Chosen.clear();
    dialog.BBUpload->click();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(Messages.empty());
}

// A successful upload is told in the program's box with the information
// icon, not the warning one.
TEST_F(PublishFixture, ASuccessfulUploadIsToldWithTheInformationIcon) {
    TestServer server("http", Folder / "http");
    ASSERT_NE(server.Port, 0);
    auto& dialog = MakeDialog();
    // Without the callback the dialog shows its real message box, whose icons are what this test
    // looks at.
    dialog.Message = nullptr;
    FillMusicPage(dialog);
    dialog.BBOk->click();
    Chosen = FilePath("Song.html").string();
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port) + "/up/";
    dialog.ExecUrlName = [&](qv::TFUrlName& urlName) {
        urlName.CBUrl->setEditText(QString::fromStdString(address));
        urlName.BBOk->click();
        return urlName.result();
    };
    struct TSeen {
        bool Warning = false, Information = false;
    };
    std::vector<TSeen> seen;
    // The box is modal and holds up the click on Upload until it is closed. Only a timer running
    // inside its event loop can look at it and accept it.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // There may be no modal window yet, or a different one; the cast gives null for both, and
        // the next tick tries again.
        auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.push_back({!box->IWarning->isHidden(), !box->IInformation->isHidden()});
        box->accept();
    });
    watch.start(20);
    dialog.BBUpload->click();
    watch.stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].Warning);
    EXPECT_TRUE(seen[0].Information);
}

TEST_F(PublishFixture, UploadsByFtpIntoTheFolderOfTheAddressWithTheLoginOverTls) {
    TestServer server("ftp", Folder / "ftps", "tls");
    ASSERT_NE(server.Port, 0);
    // The server's own certificate is named as the CA file, so that its check succeeds.
    qv::SetTransferCAFile((Folder / "ftps" / "cert.pem").string());
    auto& dialog = MakeDialog();
    FillMusicPage(dialog);
    dialog.BBOk->click();
    dialog.CBAutorization->click();
    EXPECT_TRUE(dialog.ELogin->isEnabled());
    dialog.ELogin->setText("user");
    dialog.EPassword->setText("secret");
    Chosen = FilePath("Song.html").string();
    const std::string address = "ftp://127.0.0.1:" + std::to_string(server.Port) + "/site/pages";
    dialog.ExecUrlName = [&](qv::TFUrlName& urlName) {
        EXPECT_EQ(urlName.EFileName->text(), "Song.html");
        urlName.CBUrl->setEditText(QString::fromStdString(address));
        // The name on the server may differ from the local one: Song.html is saved here and
        // arrives as page.html.
        urlName.EFileName->setText("page.html");
        urlName.BBOk->click();
        return urlName.result();
    };
    dialog.BBUpload->click();
    EXPECT_EQ(ReadAll(Folder / "ftps/root/site/pages/page.html"), ReadAll(FilePath("Song.html")));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "The page was uploaded to " + address + "page.html.");
    EXPECT_FALSE(dialog.PBUpload->isVisible());
    EXPECT_EQ(Form->Store().ReadRegString("FUrlName", "Url0", ""), address);
    // TLS came before the login.
    const std::string commands = ReadAll(Folder / "ftps/commands.txt");
    // Searching backwards from position 0 finds the text only at the very start, so AUTH TLS has
    // to be the first command the server got.
    EXPECT_EQ(commands.rfind("AUTH TLS\n", 0), 0u) << commands;

    // A folder the server does not have: its error, false.
    Messages.clear();
    const std::vector<char> data{'x'};
    EXPECT_FALSE(dialog.UploadFile("ftp://127.0.0.1:" + std::to_string(server.Port) + "/none", "a.html", data));
    EXPECT_EQ(Messages.size(), 1u);

    // A certificate nobody vouches for: the login is not sent.
    qv::SetTransferCAFile("");
    Messages.clear();
    // The record still holds the login of the successful upload. It is removed so that the search
    // for PASS below sees the last attempt alone.
    fs::remove(Folder / "ftps/commands.txt");
    // The server is the same as before. Without its CA file the certificate check fails, and the
    // upload must end ahead of the password.
    EXPECT_FALSE(dialog.UploadFile(address, "b.html", data));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("the login was not sent"), std::string::npos) << Messages[0];
    EXPECT_EQ(ReadAll(Folder / "ftps/commands.txt").find("PASS"), std::string::npos);
}

TEST_F(PublishFixture, AnFtpServerWithoutTlsGetsNoPassword) {
    TestServer server("ftp", Folder / "ftp");
    ASSERT_NE(server.Port, 0);
    auto& dialog = MakeDialog();
    const std::string address = "ftp://127.0.0.1:" + std::to_string(server.Port) + "/site";
    const std::vector<char> data{'p', 'a', 'g', 'e'};
    dialog.CBAutorization->click();
    dialog.ELogin->setText("user");
    dialog.EPassword->setText("secret");
    EXPECT_FALSE(dialog.UploadFile(address, "page.html", data));
    EXPECT_EQ(Messages, std::vector<std::string>{"The server offers no encrypted connection (TLS), so the login was "
                                                 "not sent and nothing was uploaded."});
    // What the server got: the requests for TLS, no user, no password.
    const std::string commands = ReadAll(Folder / "ftp/commands.txt");
    EXPECT_NE(commands.find("AUTH TLS"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("USER"), std::string::npos) << commands;
    EXPECT_EQ(commands.find("PASS"), std::string::npos) << commands;
    EXPECT_FALSE(fs::exists(Folder / "ftp/root/site/page.html"));

    // Without a login the upload is anonymous and goes through.
    Messages.clear();
    // The second click switches the login off again. The fields keep their text, so the last check
    // also shows that a filled but unused password stays here.
    dialog.CBAutorization->click();
    EXPECT_TRUE(dialog.UploadFile(address, "page.html", data));
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(ReadAll(Folder / "ftp/root/site/page.html"), "page");
    EXPECT_EQ(ReadAll(Folder / "ftp/commands.txt").find("secret"), std::string::npos);
}

TEST_F(PublishFixture, PostsToTheHostAndPathTypedAndNeedsA2xxStatus) {
    auto& dialog = MakeDialog();
    std::vector<char> data(5000);
    // Since 7 is odd, each run of 256 bytes holds every byte value once, zero and line ends
    // included. A transfer that treated the page as text would be noticed.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    {
        TestServer server("http", Folder / "http");
        ASSERT_NE(server.Port, 0);
        const std::string address = "http://127.0.0.1:" + std::to_string(server.Port) + "/up/";
        EXPECT_TRUE(dialog.UploadFile(address, "page.html", data));
        // The first message is read only if the check fails, and then there is one.
        EXPECT_TRUE(Messages.empty()) << Messages[0];
        const QJsonObject post = server.Record("post-1.json");
        EXPECT_EQ(post["path"].toString(), "/up/page.html");
        EXPECT_EQ(post["version"].toString(), "HTTP/1.0");
        EXPECT_EQ(post["authorization"].toString(), "");
        EXPECT_EQ(server.Bytes("post-1.bin"), QByteArray(data.data(), int(data.size())));

        // A login over plain http: refused before anything is sent.
        dialog.CBAutorization->click();
        dialog.ELogin->setText("user");
        dialog.EPassword->setText("secret");
        // Taken before the refused upload. If the record is the same afterwards, the server was
        // not even connected to.
        const QByteArray connections = server.Bytes("connections.txt");
        EXPECT_FALSE(dialog.UploadFile(address, "p.html", data));
        EXPECT_EQ(Messages, std::vector<std::string>{"A login is sent over an encrypted connection only: the address "
                                                     "must start with https://. Nothing was sent."});
        EXPECT_EQ(server.Bytes("connections.txt"), connections);
        EXPECT_FALSE(fs::exists(Folder / "http/post-2.json"));
        // The login is switched off again, or the next upload over plain http would be refused
        // before it could meet the failing server.
        dialog.CBAutorization->click();
    }
    Messages.clear();
    TestServer failing("http", Folder / "http500", "500");
    ASSERT_NE(failing.Port, 0);
    // The server is reached and answers, but with status 500, which must count as a failure and be
    // named in the message.
    EXPECT_FALSE(dialog.UploadFile("http://127.0.0.1:" + std::to_string(failing.Port) + "/", "page.html", data));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("500"), std::string::npos) << Messages[0];

    Messages.clear();
    EXPECT_FALSE(dialog.UploadFile("mailto:ann@y.org", "page.html", data));
    EXPECT_EQ(Messages,
              std::vector<std::string>{"Only addresses that start with http://, https:// or ftp:// can be uploaded to."});
}

TEST_F(PublishFixture, PostsTheLoginOverHttpsWithTheCertificateChecked) {
    TestServer server("https", Folder / "https");
    ASSERT_NE(server.Port, 0);
    auto& dialog = MakeDialog();
    dialog.CBAutorization->click();
    dialog.ELogin->setText("user");
    dialog.EPassword->setText("secret");
    const std::vector<char> data{'p', 'a', 'g', 'e'};
    const std::string address = "https://127.0.0.1:" + std::to_string(server.Port) + "/up/";

    // A certificate nobody vouches for: no request, the login not sent.
    EXPECT_FALSE(dialog.UploadFile(address, "page.html", data));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("the login was not sent"), std::string::npos) << Messages[0];
    // The refused attempt left no request behind, so the upload that succeeds further down is the
    // one recorded as number 1.
    EXPECT_FALSE(fs::exists(Folder / "https/post-1.json"));

    Messages.clear();
    qv::SetTransferCAFile((Folder / "https" / "cert.pem").string());
    EXPECT_TRUE(dialog.UploadFile(address, "page.html", data));
    qv::SetTransferCAFile("");
    EXPECT_TRUE(Messages.empty()) << Messages[0];
    const QJsonObject post = server.Record("post-1.json");
    EXPECT_TRUE(post["tls"].toBool());
    EXPECT_EQ(post["path"].toString(), "/up/page.html");
    EXPECT_EQ(post["authorization"].toString(), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(server.Bytes("post-1.bin"), "page");
}

TEST_F(PublishFixture, AnUploadToASlowServerLeavesTheDialogLiveUntilCancelOrItsTimeLimit) {
    // The server takes the page and answers at 2 bytes a second.
    TestServer server("http", Folder / "slow", "slow");
    ASSERT_NE(server.Port, 0);
    auto& form = MakeForm();
    AddDocument("Song.sfd", false);
    const std::string address = "http://127.0.0.1:" + std::to_string(server.Port) + "/up/";
    int shown = 0;
    // All the checks run inside this callback, which takes the place of running the dialog,
    // because the action makes the dialog and the test can reach it only here.
    form.ExecExportDialog = [&](QDialog& shownDialog) {
        ++shown;
        auto& dialog = dynamic_cast<qv::TFPublishProperties&>(shownDialog);
        // The dialog has to be on screen, because the checks of the bar and the Cancel button ask
        // for real visibility.
        dialog.show();
        dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return qv::mrOk;
        };
        dialog.ChooseSaveFile = [this](const std::string&) { return FilePath("Song.html").string(); };
        dialog.ExecUrlName = [&](qv::TFUrlName& urlName) {
            urlName.CBUrl->setEditText(QString::fromStdString(address));
            urlName.BBOk->click();
            return urlName.result();
        };
        FillMusicPage(dialog);
        dialog.BBOk->click();
        // While it runs the dialog's events go on (a timer ticks), the bar
        // and Cancel show, the other buttons wait; then `stop` ends it.
        auto upload = [&](const std::function<void()>& stop) {
            int ticks = 0;
            std::string states;
            QTimer watch;
            watch.setInterval(50);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                // Ticks count only while an upload runs, so the time spent on saving and on the
                // address dialog is left out.
                if (!dialog.Uploading()) return;
                // The first tick writes E for an enabled and a dash for a disabled button, in the
                // order OK, Save, Upload, Close, Cancel. A running upload therefore reads "----E",
                // followed by the words for the bar and the Cancel button.
                if (++ticks == 1)
                    for (QWidget* widget : std::initializer_list<QWidget*>{dialog.BBOk, dialog.BBSave, dialog.BBUpload,
                                                                           dialog.BBClose, dialog.BBCancelUpload})
                        states += widget->isEnabled() ? 'E' : '-';
                if (ticks == 1)
                    states += std::string(" ") + (dialog.PBUpload->isVisible() ? "bar" : "-") +
                              (dialog.BBCancelUpload->isVisible() ? " cancel" : " -");
                // Ten ticks of 50 ms make about half a second of upload. An empty stop lets it run
                // on to its time limit.
                if (ticks == 10 && stop) stop();
            });
            watch.start();
            // The click returns only when the upload has ended, so the timer must already be
            // running.
            dialog.BBUpload->click();
            EXPECT_FALSE(dialog.Uploading());
            EXPECT_FALSE(dialog.PBUpload->isVisible());
            EXPECT_FALSE(dialog.BBCancelUpload->isVisible());
            EXPECT_TRUE(dialog.BBUpload->isEnabled());
            EXPECT_TRUE(dialog.BBClose->isEnabled());
            EXPECT_EQ(states, "----E bar cancel");
            return ticks;
        };

        // Cancel, half a second into the answer: the upload ends at once and
        // says nothing; the server had the page.
        EXPECT_GE(upload([&] { dialog.BBCancelUpload->click(); }), 10);
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        EXPECT_EQ(server.Record("post-1.json")["path"].toString(), "/up/Song.html");
        EXPECT_EQ(server.Bytes("post-1.bin"), QByteArray::fromStdString(ReadAll(FilePath("Song.html"))));

        // Closing the dialog meanwhile stops the upload, not the dialog.
        int closed = 0;
        // Counts how often the dialog really closes. It must stay at zero when reject comes during
        // an upload.
        QObject::connect(&dialog, &QDialog::finished, [&] { ++closed; });
        EXPECT_GE(upload([&] { dialog.reject(); }), 10);
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        EXPECT_EQ(closed, 0);
        // The second request did reach the server, so closing interrupted an upload that was under
        // way.
        EXPECT_TRUE(server.Record("post-2.json").contains("path"));

        // Left alone it ends at its time limit, and says so.
        dialog.UploadTimeLimit = 1;
        upload({});
        EXPECT_EQ(Messages, std::vector<std::string>{"The upload did not end within 1 second and was stopped."});
        return 0;
    };
    form.APublishSite->trigger();
    // If the callback were never called, none of the checks inside it would run and the test would
    // pass for nothing.
    EXPECT_EQ(shown, 1);
}

TEST_F(PublishFixture, TheUploadPasswordNeverReachesTheSettingsFile) {
    auto& dialog = MakeDialog();
    // Puts a password into the settings by hand. The dialog made further down must find the entry
    // and leave it deleted.
    Form->Store().WriteRegString("FPublishProperties", "Password", "plain");
    dialog.ELogin->setText("ann");
    dialog.EPassword->setText("pass-word-1");
    // Destroying the dialog hands the password to the form, which keeps it in memory. The settings
    // file is read right after that and must not contain it.
    Dialog.reset();
    const std::string ini = ReadAll(IniFile());
    EXPECT_EQ(ini.find("pass-word-1"), std::string::npos);
    EXPECT_EQ(Form->FPublishPassword, "pass-word-1");
    // A second dialog on the same form gets the login and password back, though the password was
    // not written to the file.
    qv::TFPublishProperties again(*Form);
    EXPECT_FALSE(Form->Store().ValueExists("FPublishProperties", "Password"));
    EXPECT_EQ(again.ELogin->text(), "ann");
    EXPECT_EQ(again.EPassword->text(), "pass-word-1");
    // The password is filled in, but its field stays disabled while the login option is off.
    EXPECT_FALSE(again.EPassword->isEnabled());
}

} // namespace
} // namespace qvtest
