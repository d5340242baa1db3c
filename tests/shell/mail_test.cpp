// Mail to: the recipient text, the mail program through a fake xdg-email
// first on PATH, the SMTP client against a local aiosmtpd (plain and
// STARTTLS with AUTH), the dialog and the main form's commands.
#include "tests/shell/netservers.h"
#include "tests/shell/shellfixture.h"

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/mail.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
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
                                 "[ -f \"$(dirname \"$0\")/delay\" ] && sleep \"$(cat \"$(dirname \"$0\")/delay\")\"\n"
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
        WaitWhileSending(dialog);
        return dialog.result();
    }
    // The mail goes out while the events run; waits for its end.
    static void WaitWhileSending(const qv::TFSendMail& dialog, int limitMs = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (dialog.Sending() && waited.elapsed() < limitMs) QTest::qWait(20);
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
            WaitWhileSending(dialog);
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

// Cancel from the main form's Mail to, in the dialog's own modal loop: while
// the desktop's mail program has not answered yet (SMTP is then not tried),
// and while the server holds back its answer to DATA (the server never gets
// the mail's data nor its end). Each Cancel takes effect at once; the
// dialog answers meanwhile. Left alone, the held-back mail ends at its
// limit with the program's own message.
TEST_F(MailFixture, CancelBeforeTheEndOfTheDataSendsNothing) {
    TestServer server("smtp", Folder / "slow", "slowdata");
    ASSERT_NE(server.Port, 0);
    Store->WriteRegString("Mail", "SMTPServer", "127.0.0.1");
    Store->WriteRegInteger("Mail", "Port", server.Port);
    Store->WriteRegString("Mail", "Address", "me@here.org");
    auto& form = MakeForm();
    AddDocument("Song.sfd", false);
    const auto received = [&](const char* name) { return fs::exists(Folder / "slow" / name); };
    struct TCase {
        const char* Name;
        int MailProgramSeconds; // how long the mail program takes to refuse
        bool CancelAtDataCommand;  // else at 300 ms after Send
        long Limit;
    };
    const TCase cases[] = {
        {"mail program", 2, false, 120},
        {"DATA held back", 0, true, 120},
        {"limit", 0, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetMailProgramExit(1);
        std::ofstream(Folder / "bin" / "delay") << c.MailProgramSeconds << "\n";
        fs::remove(Folder / "bin" / "args.txt");
        fs::remove(Folder / "slow" / "data-command");
        Messages.clear();
        qint64 cancelledAt = -1, endedAt = -1, lateTick = 0;
        form.ExecExportDialog = [&](QDialog& shown) {
            auto& dialog = dynamic_cast<qv::TFSendMail&>(shown);
            dialog.Message = [this](const std::string&, const std::string& text, uint16_t) {
                Messages.push_back(text);
                return qv::mrOk;
            };
            dialog.SendTimeLimit = c.Limit;
            dialog.ETo->setText("ann@y.org");
            dialog.MBody->setPlainText("Here is the song.");
            QElapsedTimer sinceSend;
            QTimer watch;
            watch.setInterval(20);
            qint64 lastTick = -1;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!sinceSend.isValid()) {
                    sinceSend.start();
                    dialog.BBSend->click();
                    return;
                }
                const qint64 now = sinceSend.elapsed();
                // The events run while the mail goes out.
                if (lastTick >= 0) lateTick = std::max(lateTick, now - lastTick);
                lastTick = now;
                const bool due = c.CancelAtDataCommand ? received("data-command") : now >= 300;
                if (c.Limit > 1 && cancelledAt < 0 && due) {
                    EXPECT_TRUE(dialog.Sending());
                    cancelledAt = now;
                    dialog.BBCancel->click();
                }
                if (!dialog.Sending() && endedAt < 0) {
                    endedAt = now;
                    dialog.done(QDialog::Rejected);
                } else if (now > 15000) {
                    dialog.done(QDialog::Rejected);
                }
            });
            watch.start();
            return dialog.exec();
        };
        form.AMailTo->trigger();
        EXPECT_FALSE(MailProgramArguments().empty()); // the mail program was asked first
        EXPECT_LT(lateTick, 500);
        if (c.Limit > 1) {
            EXPECT_GE(cancelledAt, 0);
            EXPECT_LT(cancelledAt, 2000);
            EXPECT_LT(endedAt - cancelledAt, 1000);
            EXPECT_TRUE(Messages.empty()) << Messages.front();
        } else {
            EXPECT_GE(endedAt, 900);
            EXPECT_LT(endedAt, 3000);
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find("did not end within 1 second and was stopped"), std::string::npos)
                << Messages[0];
        }
        // Cancelled while the mail program ran: SMTP is not tried, later either.
        if (c.MailProgramSeconds > 0) {
            QTest::qWait(c.MailProgramSeconds * 1000 + 500);
            EXPECT_FALSE(received("data-command"));
        } else {
            EXPECT_TRUE(received("data-command"));
        }
    }
    // The server now takes DATA: whatever was left open sends it nothing.
    std::ofstream(Folder / "slow" / "accept") << "\n";
    QTest::qWait(700);
    EXPECT_FALSE(received("body.txt"));
    EXPECT_FALSE(received("data.txt"));
    // A mail sent with nothing in the way reaches the server.
    std::ofstream(Folder / "bin" / "delay") << 0 << "\n";
    form.ExecExportDialog = [&](QDialog& shown) {
        auto& dialog = dynamic_cast<qv::TFSendMail&>(shown);
        dialog.ETo->setText("ann@y.org");
        QTimer::singleShot(0, &dialog, [&] { dialog.BBSend->click(); });
        return dialog.exec();
    };
    form.AMailTo->trigger();
    EXPECT_TRUE(received("data.txt"));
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
