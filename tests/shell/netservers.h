// Local servers for the mail and upload tests (tests/shell/data/testservers.py):
// SMTP (aiosmtpd), FTP (pyftpdlib) and an HTTP POST receiver on 127.0.0.1
// at a free port, recording what they get in a folder. The proxy variables
// are cleared so that nothing leaves the machine.
#pragma once

#include <gtest/gtest.h>

#include "editor/shell/upload.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <string>

namespace qvtest {

inline void ClearProxyVariables() {
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "FTP_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
}

class TestServer {
public:
    // Starts the server of `kind` ("smtp", "ftp", "http") recording into
    // `folder`; Port is 0 when it did not start.
    TestServer(const std::string& kind, const std::filesystem::path& folder, const std::string& option = "")
        : Folder(folder) {
        ClearProxyVariables();
        std::filesystem::create_directories(folder);
        QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
        if (python.isEmpty()) python = "python3";
        QStringList arguments{QString(QV_SOURCE_DIR) + "/tests/shell/data/testservers.py", QString::fromStdString(kind),
                              QString::fromStdString(folder.string())};
        if (!option.empty()) arguments << QString::fromStdString(option);
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(python, arguments);
        QByteArray line;
        while (!line.contains('\n') && Process.waitForReadyRead(20000)) line += Process.readAll();
        if (line.startsWith("PORT ")) Port = line.mid(5).trimmed().toInt();
    }
    ~TestServer() {
        Process.closeWriteChannel();
        if (!Process.waitForFinished(5000)) {
            Process.kill();
            Process.waitForFinished(2000);
        }
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // A JSON record the server wrote ("mail-1.json"); empty when none.
    QJsonObject Record(const std::string& name) const {
        QFile file(QString::fromStdString((Folder / name).string()));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QByteArray Bytes(const std::string& name) const {
        QFile file(QString::fromStdString((Folder / name).string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::filesystem::path Folder;
    int Port = 0;
    QProcess Process;
};

} // namespace qvtest
