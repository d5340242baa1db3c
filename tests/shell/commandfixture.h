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
#include <stdexcept>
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
        ShellFixture::TearDown();
    }

    // The form with its commands bound (and the missing dialogs disabled).
    qv::TFProgramModule& MakeCommandForm() {
        qv::TFProgramModule& form = MakeForm();
        form.ConnectCommandActions();
        return form;
    }
    // A score file (written when missing) opened as the program opens it:
    // its tab becomes the active one.
    qv::TFFileEditor& AddDocument(const std::string& name = "song.sfd", int measures = 4, int parts = 1) {
        const fs::path file = FilePath(name);
        if (!fs::exists(file)) WriteTestScore(file, measures, parts);
        Form->resize(1280, 800);
        EXPECT_TRUE(Form->OpenDocument(file.string(), false)) << name;
        qv::TFFileEditor* editor = Form->ActiveEditor();
        if (!editor) throw std::runtime_error("the document did not open: " + name);
        return *editor;
    }
    // The document's tab becomes the active one.
    void Activate(qv::TFFileEditor& editor) { Form->OpenDocument(editor.FileName, false); }
    // The texts of the boxes shown so far, and the list emptied.
    std::vector<std::string> TakeBoxTexts() {
        std::vector<std::string> texts;
        for (const TBoxShown& box : Boxes) texts.push_back(box.Text);
        Boxes.clear();
        return texts;
    }

    std::vector<TBoxShown> Boxes;

private:
    QTimer FAnswer;
};

} // namespace qvtest
