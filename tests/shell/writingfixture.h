// A new score on the real main form, written as a musician writes it: the
// wizard's score in the shown form, keys typed to the widget with the focus,
// the tool tabs, and lookups of the notes, rests and marks entered.
#pragma once

#include "tests/setup/execanswer.h"
#include "tests/shell/commandfixture.h"

#include "editor/palettes/notes.h"
#include "editor/setup/newcomposition.h"
#include "editor/shell/toolpanel.h"
#include "model/column.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <initializer_list>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qvtest {

using namespace qv;

class MusicWritingTest : public CommandFixture {
protected:
    // A new score made with the wizard as it opens (one treble staff, 4/4),
    // in the shown main form, its score window with the keyboard focus;
    // fill, when given, first fills in the wizard's fields.
    TFFileEditor& NewScore(const std::function<void(TFNewComposition&)>& fill = {}) {
        TFProgramModule& form = MakeCommandForm();
        form.resize(1280, 800);
        form.show();
        {
            TExecAnswer exec([&](QDialog& dialog) {
                auto* wizard = dynamic_cast<TFNewComposition*>(&dialog);
                if (!wizard) return int(QDialog::Rejected);
                if (fill) fill(*wizard);
                return int(QDialog::Accepted);
            });
            form.ANew->trigger();
        }
        TFFileEditor* editor = form.ActiveEditor();
        if (!editor || !editor->QVWindow) throw std::runtime_error("no new document");
        QApplication::setActiveWindow(&form);
        editor->QVWindow->setFocus();
        QApplication::processEvents();
        return *editor;
    }
    // A key typed as the user types it: to the widget with the focus,
    // through the main form's key preview.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &press);
    }
    void Type(std::initializer_list<int> keys) {
        for (int key : keys) Press(key);
    }
    // A left click in the middle of a button, press and release.
    static void ClickMiddle(QWidget& button) {
        const QPointF at(button.width() / 2.0, button.height() / 2.0);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, button.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&button, &click);
        }
    }
    void Tab(int tool) { Form->PCTools->SetActivePage(Form->ToolSheet(tool)); }
    // The Notes tab in quick input, where its keys act on the score at once.
    void QuickNotes() {
        Tab(tlNotes);
        TFNotes* notes = Form->NotesPalette();
        ASSERT_NE(notes, nullptr);
        if (!notes->QuickInput()) notes->CBMultiplyNotesClick(*notes->CBMultiplyNotes);
        ASSERT_TRUE(notes->QuickInput());
    }
    static TQVMeasure* Measure(TQVScore& score, int index, int part = 0) {
        return score.GetPiece(0)->GetPart(part)->GetMeasure(index);
    }
    // The notes of a measure in item order.
    static std::vector<TQVNote*> Notes(TQVMeasure* measure) {
        std::vector<TQVNote*> notes;
        if (measure)
            for (TQVItem* item : measure->Items())
                if (auto* note = dynamic_cast<TQVNote*>(item); note && note->ItemType() == itNote) notes.push_back(note);
        return notes;
    }
    static int Children(const TQVNote& note, uint8_t type) {
        int count = 0;
        for (int i = 0; i < note.GetChildCount(); ++i)
            if (note.GetChild(i)->ItemType() == type) ++count;
        return count;
    }
    static int Rests(TQVMeasure* measure) {
        int count = 0;
        if (measure)
            for (TQVItem* item : measure->Items())
                if (item->ItemType() == itRest) ++count;
        return count;
    }
    // The first mark of a type in the piece's first column or the part's
    // first measure.
    static TQVMark* FindMark(TQVScore& score, uint8_t type) {
        TQVPiece* piece = score.GetPiece(0);
        for (int c = 0; c < piece->GetColumnCount(); ++c)
            for (TQVItem* item : piece->GetColumn(c)->Items())
                if (item->ItemType() == type) return dynamic_cast<TQVMark*>(item);
        for (int m = 0; m < piece->GetPart(0)->GetMeasureCount(); ++m)
            for (TQVItem* item : Measure(score, m)->Items())
                if (item->ItemType() == type) return dynamic_cast<TQVMark*>(item);
        return nullptr;
    }
};

} // namespace qvtest
