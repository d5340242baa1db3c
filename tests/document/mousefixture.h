// What the mouse tests of the document form share: a form on the entry host
// with a score of four quarter notes a measure, the notes' places in the
// window, presses and releases as the window gets them, and the page
// objects the score laid out.
#pragma once

#include "tests/document/entryfakes.h"

#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "scorewindow/drawpage.h"

#include <QCoreApplication>

#include <string>
#include <vector>

namespace qvtest {

class TMouseTest : public TEntryTest {
protected:
    qv::TFFileEditor& Open(int measures = 4) {
        qv::TFFileEditor& editor = OpenEntryScore(measures);
        editor.PClient->show();
        return editor;
    }
    qv::TQVWindow& Window() { return *Editor->QVWindow; }
    qv::TQVScore& Score() { return *Editor->QVScore; }

    // The centre of the index-th note (0..3) of a measure.
    QPoint NotePoint(int measure, int index) {
        return Window().GetNotePoint(0, 0, 0, measure, index * 128, 0, 0);
    }
    // A press and a release at a client point, as the window gets them.
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, bool doubleClick = false) {
        Window().MouseDown(button, Qt::NoModifier, doubleClick, at.x(), at.y());
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Window().MouseUp(button, Qt::NoModifier, at.x(), at.y());
    }
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        Press(at, button);
        Release(at, button);
    }
    // Runs what the handlers left for the event loop.
    static void RunQueued() { QCoreApplication::processEvents(); }

    // The laid-out page objects of a type on the cursor's page.
    std::vector<qv::TQVCalcItem*> PageObjects(uint8_t type) {
        std::vector<qv::TQVCalcItem*> found;
        qv::TQVCalcPage* page = qv::LaidOutPage(Score(), Window().FCursorPage);
        if (!page) return found;
        for (size_t i = 0; i < page->ItemCount && i < page->Items.size(); ++i) {
            qv::TQVCalcItem* item = page->Items[i].get();
            if (item && item->Item && item->Item->ItemType() == type) found.push_back(item);
        }
        return found;
    }
    // The recorded calls of one operation.
    std::vector<TEntryCall> CallsOf(const std::string& name) const {
        std::vector<TEntryCall> calls;
        for (const TEntryCall& call : Entry->Calls)
            if (call.Name == name) calls.push_back(call);
        return calls;
    }
};

} // namespace qvtest
