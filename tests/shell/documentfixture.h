// What the document tests of the main form share: score files to open, a
// small MIDI file, and the answers to the message boxes the commands show
// (each box answered by a click on its button).
#pragma once

#include "tests/shell/shellfixture.h"

#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace qvtest {

// Clicks the buttons of the modal message boxes shown while it lives, in
// the order given ("BYes", "BNo", "BCancel", "BOk"), and keeps the texts of
// the boxes. A box with no answer left gets Cancel (or Ok).
class TBoxAnswers {
public:
    explicit TBoxAnswers(std::vector<std::string> buttons = {}) : FButtons(buttons.begin(), buttons.end()) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
        FTimer.start(5);
    }
    // The caption and text lines of each box, "caption: text".
    std::vector<std::string> Texts;

private:
    void Poll() {
        auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget());
        if (!box || box == FLast) return;
        FLast = box;
        std::string text = box->windowTitle().toStdString() + ":";
        for (const std::string& line : box->Lines()) text += " " + line;
        Texts.push_back(text);
        std::string wanted = FButtons.empty() ? "BCancel" : FButtons.front();
        if (!FButtons.empty()) FButtons.pop_front();
        QPushButton* fallback = nullptr;
        for (QPushButton* button : box->Buttons()) {
            if (button->objectName().toStdString() == wanted) {
                button->click();
                return;
            }
            if (button->objectName() == "BCancel" || button->objectName() == "BOk") fallback = button;
        }
        if (fallback) fallback->click();
    }
    std::deque<std::string> FButtons;
    QTimer FTimer;
    QPointer<QWidget> FLast;
};

class DocumentFixture : public ShellFixture {
protected:
    // Writes a native score file of one 4/4 piece (one part, staff and
    // voice; `pieces` pieces) and answers its path.
    std::string WriteScore(const std::string& name, int pieces = 1) {
        qv::TQVDocumentHost host;
        qv::TFFileEditor editor(host);
        for (int i = 0; i < pieces; ++i) qv::EditingOf(*editor.QVScore).AddDefaultPiece();
        const std::string path = FilePath(name).string();
        editor.QVScore->SaveToFile(path);
        return path;
    }
    // Writes a file of these bytes.
    std::string WriteBytes(const std::string& name, const std::string& bytes) {
        const std::string path = FilePath(name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A format 0 MIDI file: one quarter note C4 at 96 ticks a quarter.
    std::string WriteMidi(const std::string& name) {
        const std::string track = std::string("\x00\x90\x3C\x40\x60\x80\x3C\x00\x00\xFF\x2F\x00", 12);
        std::string bytes = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
        bytes += std::string("MTrk\x00\x00\x00", 7) + char(track.size()) + track;
        return WriteBytes(name, bytes);
    }

    // The captions of the tabs, first first.
    std::vector<std::string> TabCaptions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < Form->PCFiles->GetPageCount(); ++i)
            captions.push_back(Form->PCFiles->GetPage(i)->Caption().toStdString());
        return captions;
    }
    // The index of the active tab, -1 without one.
    int ActiveTab() const {
        return Form->PCFiles->ActivePage() ? Form->PCFiles->IndexOfPage(Form->PCFiles->ActivePage()) : -1;
    }
};

} // namespace qvtest
