// The program's entry dialogs over a test host, for the name and picture
// dialogs' tests: each dialog they run is handed to the test's act (the
// user), message boxes are answered by the command fixture (first button).
#pragma once

#include "tests/document/testhost.h"
#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"

#include "editor/tools/elementdialog.h"
#include "editor/tools/tooldialogs.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <functional>
#include <memory>

namespace qvtest {

class EntryDialogsFixture : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        Host = std::make_unique<TTestHost>(FilePath("dialogs.ini"));
        Tools = std::make_unique<qv::TQVToolDialogs>(*Host);
        Tools->DialogStore = &Host->Store;
    }
    void TearDown() override {
        Tools.reset();
        Host.reset();
        CommandFixture::TearDown();
    }
    // The user's part for a dialog of the class TDialog; another class fails.
    template <class TDialog> void On(std::function<int(TDialog&)> act) {
        Act = [act](QDialog& dialog) {
            auto* typed = dynamic_cast<TDialog*>(&dialog);
            EXPECT_NE(typed, nullptr) << dialog.objectName().toStdString();
            return typed ? act(*typed) : int(QDialog::Rejected);
        };
    }
    // OK clicked: the dialog's result (-1 while it stays open).
    static int ClickOk(qv::TQVElementDialog& dialog) {
        dialog.setResult(-1);
        dialog.BBOk->click();
        return dialog.result();
    }
    // The dialog as the user sees it, in the tools' picture folder.
    static void SavePicture(QDialog& dialog, const char* name) {
        QDir().mkpath(QV_PAGES_DIR "/tools");
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(dialog.grab().save(QString(QV_PAGES_DIR "/tools/%1.png").arg(name))) << name;
        dialog.hide();
    }

    std::unique_ptr<TTestHost> Host;
    std::unique_ptr<qv::TQVToolDialogs> Tools;
    std::function<int(QDialog&)> Act;
    TExecAnswer Answer{[this](QDialog& dialog) { return Act ? Act(dialog) : int(QDialog::Rejected); }};
};

} // namespace qvtest
