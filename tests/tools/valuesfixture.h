// What the value dialogs' tests share: message boxes answered by a button
// while the test runs (their captions and texts kept), modal runs answered
// by a step of the test, pictures of the dialogs, temporary settings.
#pragma once

#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "playback/dialogs/dialogservices.h"
#include "tests/support/tempdir.h"
#include "tests/tools/toolsgrab.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// Answers every message box with one button ("BOk", "BYes", "BNo") and
// records its text; restores nothing else.
class BoxAnswers {
public:
    explicit BoxAnswers(const char* button = "BOk") : FButton(button) {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
            if (!box) return;
            std::string text;
            for (const std::string& line : box->Lines()) text += (text.empty() ? "" : " ") + line;
            Texts.push_back(text);
            if (auto* answer = box->findChild<QPushButton*>(FButton)) answer->click();
            else box->done(qv::mrCancel);
        });
        FTimer.start();
    }
    std::vector<std::string> Texts;

private:
    const char* FButton;
    QTimer FTimer;
};

// Modal runs answered by `answer` (the dialog's result) while it lives.
class ExecAnswers {
public:
    explicit ExecAnswers(std::function<int(QDialog&)> answer) : FSaved(qv::DialogServices().Exec) {
        qv::DialogServices().Exec = std::move(answer);
    }
    ~ExecAnswers() { qv::DialogServices().Exec = FSaved; }

private:
    std::function<int(QDialog&)> FSaved;
};

// A settings file of the test's own, removed when done.
struct TempSettings {
    std::filesystem::path Path;
    std::unique_ptr<qv::TQVSettingsStore> Store;
    explicit TempSettings(const std::string& name) : Path(TestTempPath(name)) {
        std::filesystem::remove(Path);
        Store = std::make_unique<qv::TQVSettingsStore>(Path.string());
    }
    ~TempSettings() {
        Store.reset();
        std::filesystem::remove(Path);
    }
};

// Chooses a list entry by its text as the user does.
inline void ChooseEntry(QComboBox* list, const QString& text) {
    const int index = list->findText(text);
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace qvtest
