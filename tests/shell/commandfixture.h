// The main form with documents put into it directly (each a document form
// loading a score file the test writes), and the program's message boxes
// answered by a click on their first button while the test runs.
#pragma once

#include "tests/document/testhost.h"
#include "tests/shell/shellfixture.h"

#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// A message box the program showed.
struct TBoxShown {
    std::string Caption, Text;
};

class CommandFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Answers every box with its first (right-most) button.
        FAnswer.setInterval(0);
        QObject::connect(&FAnswer, &QTimer::timeout, [this] {
            auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
            if (!box || box->Buttons().empty()) return;
            std::string text;
            for (const std::string& line : box->Lines()) text += (text.empty() ? "" : " ") + line;
            Boxes.push_back({box->windowTitle().toStdString(), text});
            box->Buttons().front()->click();
        });
        FAnswer.start();
    }
    void TearDown() override {
        FAnswer.stop();
        if (Form) Form->FActiveEditor = nullptr;
        Documents.clear();
        ShellFixture::TearDown();
    }

    // The form with its commands bound (and the missing dialogs disabled).
    qv::TFProgramModule& MakeCommandForm() {
        qv::TFProgramModule& form = MakeForm();
        form.ConnectCommandActions();
        return form;
    }
    // A document of a score file (written when missing) that becomes the
    // active one.
    qv::TFFileEditor& AddDocument(const std::string& name = "song.sfd", int measures = 4, int parts = 1) {
        const fs::path file = FilePath(name);
        if (!fs::exists(file)) WriteTestScore(file, measures, parts);
        auto editor = std::make_unique<qv::TFFileEditor>(*Form);
        editor->PClient->resize(1280, 800);
        editor->SetHasFileName(true);
        editor->SetFileName(file.string());
        Documents.push_back(std::move(editor));
        Form->FActiveEditor = Documents.back().get();
        return *Documents.back();
    }
    // The texts of the boxes shown so far, and the list emptied.
    std::vector<std::string> TakeBoxTexts() {
        std::vector<std::string> texts;
        for (const TBoxShown& box : Boxes) texts.push_back(box.Text);
        Boxes.clear();
        return texts;
    }

    std::vector<std::unique_ptr<qv::TFFileEditor>> Documents;
    std::vector<TBoxShown> Boxes;

private:
    QTimer FAnswer;
};

} // namespace qvtest
