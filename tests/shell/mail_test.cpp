// Mail to: the recipient text, the mail program through a fake xdg-email
// first on PATH, the SMTP client against a local aiosmtpd (plain and
// STARTTLS with AUTH), the dialog and the main form's commands.
#include "tests/shell/netservers.h"
#include "tests/shell/shellfixture.h"

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/mail.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>

namespace qvtest {
namespace {

using qv::TQVMailAddress;
using qv::TQVMailRecipient;

TEST(MailRecipients, SplitsAtCommasThenSemicolonsKeepingTheTextAsTyped) {
    const struct {
        std::string Text;
        std::vector<TQVMailRecipient> Expected;
    } cases[] = {
        {"John Smith <js@x.org>, ann@y.org", {{"John Smith ", "js@x.org"}, {"", " ann@y.org"}}},
        {"a@x.org;b@y.org", {{"", "a@x.org"}, {"", "b@y.org"}}},
        {"Ann (ann@y.org);Bob <bob@z.org", {{"Ann ", "ann@y.org"}, {"Bob ", "bob@z.org"}}},
        {"a@x.org, b@y.org;c@z.org", {{"", "a@x.org"}, {"", " b@y.org"}, {"", "c@z.org"}}},
        {std::string(150, 'a') + "@x.org", {{"", std::string(100, 'a')}}},
    };
    for (const auto& c : cases) {
        const auto split = qv::SplitRecipients(c.Text);
        ASSERT_EQ(split.size(), c.Expected.size()) << c.Text;
        for (size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].Name, c.Expected[i].Name) << c.Text;
            EXPECT_EQ(split[i].Address, c.Expected[i].Address) << c.Text;
        }
    }
}

TEST(MailRecipients, RefusesWhatIsNoAddressOrCouldBeAnOptionOrAHeader) {
    const struct {
        std::string Text;
        bool Accepted;
        size_t Count;
    } cases[] = {
        {"Ann <ann@y.org>, bob@z.org", true, 2},
        {" , ann@y.org", true, 1},
        {"ann.y.org", false, 0},
        {"-oProxyCommand@x.org", false, 0},
        {"ann@y.org\r\nBcc: eve@evil.org", false, 0},
        {"Ann\nBcc: eve@evil.org <ann@y.org>", false, 0},
        {"ann @y.org", false, 0},
    };
    for (const auto& c : cases) {
        std::vector<TQVMailAddress> addresses;
        EXPECT_EQ(qv::MailAddresses(c.Text, addresses), c.Accepted) << c.Text;
        if (c.Accepted) {
            EXPECT_EQ(addresses.size(), c.Count) << c.Text;
        }
    }
}

// The mail dialog over a temporary folder with a fake xdg-email first on PATH.
class MailFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        fs::create_directories(Folder / "bin");
        const fs::path script = Folder / "bin" / "xdg-email";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
                                 "exit $(cat \"$(dirname \"$0\")/exit\")\n";
        fs::permissions(script, fs::perms::owner_all);
        SetMailProgramExit(0);
        OldPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString((Folder / "bin").string()) + ":" + OldPath);
        Attachment = FilePath("mail/Song.sfd");
        fs::create_directories(Attachment.parent_path());
        std::ofstream(Attachment, std::ios::binary) << std::string("SFD\0\x01\x02 bytes\xff", 14);
        Store = std::make_unique<qv::TQVSettingsStore>(IniFile().string());
    }
    void TearDown() override {
        qputenv("PATH", OldPath);
        qv::SetTransferCAFile("");
        Store.reset();
        ShellFixture::TearDown();
    }
    void SetMailProgramExit(int code) { std::ofstream(Folder / "bin" / "exit") << code << "\n"; }
    std::vector<std::string> MailProgramArguments() const {
        std::vector<std::string> lines;
        std::ifstream in(Folder / "bin" / "args.txt");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // A dialog filled in and Send clicked; its result and messages.
    int Send(const std::string& to, const std::string& copy, const std::string& subject) {
        qv::TFSendMail dialog(*Store, Mail);
        dialog.Attachment = Attachment.string();
        dialog.ETo->setText(QString::fromStdString(to));
        dialog.ECopy->setText(QString::fromStdString(copy));
        dialog.ESubject->setText(QString::fromStdString(subject));
        dialog.MBody->setPlainText("Here is the song.");
        dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return qv::mrOk;
        };
        dialog.BBSend->click();
        return dialog.result();
    }

    QByteArray OldPath;
    fs::path Attachment;
    std::unique_ptr<qv::TQVSettingsStore> Store;
    qv::TQVSettingsValues Mail;
    std::vector<std::string> Messages;
};

TEST_F(MailFixture, TheMailProgramGetsEveryRecipientSubjectTextAndFile) {
    EXPECT_EQ(Send("Ann <ann@y.org>", "bob@z.org", "Song"), QDialog::Accepted);
    EXPECT_TRUE(Messages.empty());
    const std::vector<std::string> expected{"--utf8",  "--subject", "Song", "--body", "Here is the song.",
                                            "--attach", Attachment.string(), "ann@y.org", "bob@z.org"};
    EXPECT_EQ(MailProgramArguments(), expected);
}

TEST_F(MailFixture, RefusedOrEmptyRecipientsSendNothing) {
    EXPECT_NE(Send("   ", "", "Song"), QDialog::Accepted);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Please enter the address of the recipient.");
    Messages.clear();
    EXPECT_NE(Send("-x@y.org", "", "Song"), QDialog::Accepted);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("could not be sent"), std::string::npos);
    EXPECT_FALSE(fs::exists(Folder / "bin" / "args.txt"));
}

TEST_F(MailFixture, AFailingMailProgramFallsBackToSmtpForToAndCopyWithACleanSubject) {
    TestServer server("smtp", Folder / "smtp");
    ASSERT_NE(server.Port, 0);
    SetMailProgramExit(1);
    Mail.SMTPServer = "127.0.0.1";
    Mail.Port = server.Port;
    Mail.Address = "me@here.org";
    Mail.MailName = "Me";
    EXPECT_EQ(Send("Ann <ann@y.org>", "bob@z.org", "Song\r\nBcc: eve@evil.org"), QDialog::Accepted)
        << (Messages.empty() ? "" : Messages[0]);
    EXPECT_FALSE(MailProgramArguments().empty()); // the mail program was asked first
    const QJsonObject mail = server.Record("mail-1.json");
    ASSERT_FALSE(mail.isEmpty());
    EXPECT_EQ(mail["from"].toString(), "me@here.org");
    QStringList to;
    for (const auto& value : mail["to"].toArray()) to << value.toString();
    EXPECT_EQ(to, QStringList({"ann@y.org", "bob@z.org"}));
    const QString content = mail["content"].toString();
    EXPECT_TRUE(content.contains("Subject: Song  Bcc: eve@evil.org\r\n")) << content.toStdString();
    EXPECT_FALSE(content.contains("\r\nBcc:"));
    EXPECT_TRUE(content.contains("Cc: <bob@z.org>"));
    EXPECT_TRUE(content.contains("filename=\"Song.sfd\""));
    // The attachment's bytes, base64 between the part's header and its end.
    const QByteArray encoded = QByteArray::fromStdString(std::string("SFD\0\x01\x02 bytes\xff", 14)).toBase64();
    EXPECT_TRUE(content.contains(QString::fromLatin1(encoded))) << content.toStdString();
}

TEST_F(MailFixture, ThePasswordGoesOnlyOverTls) {
    Mail.Authentication = true;
    Mail.UserId = "user";
    Mail.Password = "secret";
    Mail.Address = "me@here.org";
    Mail.SMTPServer = "127.0.0.1";
    {
        TestServer server("smtp", Folder / "plain", "plain");
        ASSERT_NE(server.Port, 0);
        Mail.Port = server.Port;
        std::string error;
        EXPECT_EQ(qv::SendBySmtp(Mail, "ann@y.org", "", "Song", "", Attachment.string(), &error), 255);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(Folder / "plain" / "mail-1.json"));
    }
    TestServer server("smtp", Folder / "tls", "starttls");
    ASSERT_NE(server.Port, 0);
    Mail.Port = server.Port;
    std::string error;
    // A certificate nobody vouches for is refused; the test's own CA is trusted.
    EXPECT_EQ(qv::SendBySmtp(Mail, "ann@y.org", "", "Song", "", Attachment.string(), &error), 255);
    EXPECT_FALSE(fs::exists(Folder / "tls" / "mail-1.json"));
    qv::SetTransferCAFile((Folder / "tls" / "cert.pem").string());
    EXPECT_EQ(qv::SendBySmtp(Mail, "ann@y.org", "", "Song", "", Attachment.string(), &error), 1) << error;
    const QJsonObject mail = server.Record("mail-1.json");
    EXPECT_TRUE(mail["tls"].toBool());
    EXPECT_TRUE(mail["login"].toBool());
}

TEST_F(MailFixture, NoServerMeansNotSentAndTheDialogStaysOpen) {
    SetMailProgramExit(3);
    Mail.SMTPServer = "";
    Mail.Address = "me@here.org";
    EXPECT_NE(Send("ann@y.org", "", "Song"), QDialog::Accepted);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("could not be sent"), std::string::npos);
    // A server but no sender: nothing is tried.
    TestServer server("smtp", Folder / "smtp");
    Mail.SMTPServer = "127.0.0.1";
    Mail.Port = server.Port;
    for (const char* sender : {"", "me", "a@b, c@d"}) {
        Mail.Address = sender;
        std::string error;
        EXPECT_EQ(qv::SendBySmtp(Mail, "ann@y.org", "", "Song", "", "", &error), 255) << sender;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(fs::exists(Folder / "smtp" / "mail-1.json"));
}

TEST_F(MailFixture, MailToAttachesTheSavedFileAndRefusesANeverSavedDocument) {
    auto& form = MakeForm();
    int shown = 0;
    std::string attachment, subject;
    form.ExecExportDialog = [&](QDialog& dialog) {
        ++shown;
        auto& mail = dynamic_cast<qv::TFSendMail&>(dialog);
        attachment = mail.Attachment;
        subject = mail.ESubject->text().toStdString();
        mail.resize(420, 300);
        SaveShellGrab(mail, "mail");
        return 0;
    };
    form.AMailTo->trigger(); // no document: nothing
    EXPECT_EQ(shown, 0);
    AddDocument("Song.sfd", false);
    form.AMailTo->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(attachment, FilePath("Song.sfd").string());
    EXPECT_EQ(subject, "Song");

    AddDocument("Untitled.sfd", true, false);
    form.PCFiles->SetActivePage(form.PCFiles->GetPage(1));
    AnswerBoxes({qv::mrOk, qv::mrOk});
    form.AMailTo->trigger();
    form.APublishQuavertone->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BoxTexts, (std::vector<std::string>{"Send by mail", "Publish in the web"}));
    EXPECT_FALSE(form.APublishQuavertone->isVisible());
}

// A server that never finishes: it answers the end of the mail's data with
// "250-" once a second, or never ends its greeting. Mail to from the
// main form: the dialog stays live while the mail goes out, its Cancel and
// its closing end the mail at once and say nothing, and left alone the mail
// ends at its time limit and says so.
TEST_F(MailFixture, AStalledServerLeavesTheDialogLiveUntilCancelOrItsTimeLimit) {
    TestServer stall("smtp", Folder / "stall", "stall");
    ASSERT_NE(stall.Port, 0);
    SetMailProgramExit(1);
    Store->WriteRegString("Mail", "SMTPServer", "127.0.0.1");
    Store->WriteRegInteger("Mail", "Port", stall.Port);
    Store->WriteRegString("Mail", "Address", "me@here.org");
    auto& form = MakeForm();
    AddDocument("Song.sfd", false);
    int shown = 0;
    form.ExecExportDialog = [&](QDialog& shownDialog) {
        ++shown;
        auto& dialog = dynamic_cast<qv::TFSendMail&>(shownDialog);
        dialog.show();
        dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
            Messages.push_back(text);
            return qv::mrOk;
        };
        dialog.ETo->setText("ann@y.org");
        dialog.MBody->setPlainText("Here is the song.");
        // Sends; `stop` (when given) is called once `ready` says so. The
        // states seen while the mail goes out: Send, Cancel, the bar; and
        // how long the send took after `stop`.
        auto send = [&](const std::function<bool()>& ready, const std::function<void()>& stop) {
            std::string states;
            QElapsedTimer sinceStop;
            QTimer watch;
            watch.setInterval(50);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!dialog.Sending()) return;
                if (states.empty())
                    states = std::string(dialog.BBSend->isEnabled() ? "send" : "-") +
                             (dialog.BBCancel->isEnabled() ? " cancel" : " -") +
                             (dialog.PBSend->isVisible() ? " bar" : " -");
                if (stop && !sinceStop.isValid() && ready()) {
                    sinceStop.start();
                    stop();
                }
            });
            watch.start();
            QElapsedTimer took;
            took.start();
            dialog.BBSend->click();
            EXPECT_FALSE(dialog.Sending());
            EXPECT_FALSE(dialog.PBSend->isVisible());
            EXPECT_TRUE(dialog.BBSend->isEnabled());
            EXPECT_TRUE(dialog.BBCancel->isEnabled());
            EXPECT_EQ(states, "- cancel bar");
            return sinceStop.isValid() ? sinceStop.elapsed() : took.elapsed();
        };
        const auto dataSent = [&] { return fs::exists(Folder / "stall" / "data.txt"); };

        // Cancel once the server holds the mail's data: the mail ends at
        // once, says nothing, and the dialog keeps what was typed.
        EXPECT_LT(send(dataSent, [&] { dialog.BBCancel->click(); }), 1000);
        EXPECT_TRUE(dataSent());
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.ETo->text(), "ann@y.org");

        // Closing the dialog meanwhile stops the mail, not the dialog.
        fs::remove(Folder / "stall" / "data.txt");
        int closed = 0;
        QObject::connect(&dialog, &QDialog::finished, [&] { ++closed; });
        EXPECT_LT(send(dataSent, [&] { dialog.close(); }), 1000);
        EXPECT_TRUE(Messages.empty()) << Messages.front();
        EXPECT_EQ(closed, 0);
        EXPECT_TRUE(dialog.isVisible());

        // Left alone it ends at its time limit, after the data as while the
        // greeting goes on, and says so.
        dialog.SendTimeLimit = 1;
        for (const bool endlessGreeting : {false, true}) {
            if (endlessGreeting) std::ofstream(Folder / "stall" / "greeting") << "\n";
            Messages.clear();
            EXPECT_LT(send({}, {}), 3000) << endlessGreeting;
            EXPECT_EQ(Messages.size(), 1u);
            const std::string said = Messages.empty() ? std::string() : Messages[0];
            EXPECT_NE(said.find("could not be sent"), std::string::npos) << said;
            EXPECT_NE(said.find("did not end within 1 second and was stopped"), std::string::npos) << said;
            EXPECT_EQ(dialog.result(), 0);
        }
        EXPECT_EQ(closed, 0);
        return 0;
    };
    form.AMailTo->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MailFixture, PublishingOnTheMakersSiteReportsThatItCannotSend) {
    auto& form = MakeForm();
    AddDocument("Song.sfd", false);
    fs::remove(Folder / "bin" / "args.txt");
    AnswerBoxes({qv::mrOk});
    form.APublishQuavertone->trigger();
    EXPECT_EQ(BoxTexts, (std::vector<std::string>{"Publish in the web"}));
    EXPECT_FALSE(fs::exists(Folder / "bin" / "args.txt"));
}

} // namespace
} // namespace qvtest
