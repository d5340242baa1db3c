// The stand-in notes palette in the program: its hot keys enter notes at
// the cursor line of the active document, Escape returns to Point, the
// entry undoes and saves like any edit.
#include "tests/shell/documentfixture.h"

#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/basicnotes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QKeyEvent>

#include <iostream>

namespace qvtest {
namespace {

using BasicNotesTest = DocumentFixture;

void PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// The pitch bytes of the notes of the active part, measure by measure.
std::vector<int> NotePitches(qv::TQVScore& score) {
    std::vector<int> pitches;
    qv::TQVPart* part = score.GetPiece(0) ? score.GetPiece(0)->GetPart(0) : nullptr;
    for (int m = 0; part && m < part->GetMeasureCount(); ++m) {
        qv::TQVMeasure* measure = part->GetMeasure(m);
        for (int i = 0; i < measure->GetItemCount(); ++i)
            if (measure->GetItem(i)->ItemType() == qv::itNote)
                pitches.push_back(measure->GetItem(i)->Data().U8(qv::NoteRec::Pitch));
    }
    return pitches;
}

TEST_F(BasicNotesTest, ButtonsAndPointState) {
    qv::TQVSettingsStore store(IniFile().string());
    qv::TQVProgramSettings settings(store);
    qv::TQVBasicNotes notes(settings);
    EXPECT_TRUE(notes.PointDown());
    EXPECT_TRUE(notes.Down("CBPointNotes"));
    EXPECT_EQ(notes.Kind(), qv::TQVPaletteKind::pkNotes);
    EXPECT_FALSE(notes.Quick());
    const qv::TQVTupletOptions tuplets = notes.TupletOptions();
    EXPECT_TRUE(tuplets.Bracket);
    EXPECT_FALSE(tuplets.Format);
    EXPECT_TRUE(tuplets.Number);
    notes.Click("CBNote8");
    EXPECT_TRUE(notes.Down("CBNote8"));
    EXPECT_FALSE(notes.Down("CBPointNotes"));
    EXPECT_EQ(notes.NoteDuration(), 64);
    // Entry's release keeps the duration down.
    notes.ReleaseButtons(std::string(), 7);
    EXPECT_TRUE(notes.Down("CBNote8"));
    notes.Click("CBPointNotes");
    EXPECT_TRUE(notes.PointDown());
    EXPECT_EQ(notes.NoteDuration(), 0);
}

TEST_F(BasicNotesTest, HotKeysEnterAtTheCursorLineAndEscapeReturnsToPoint) {
    const std::string path = WriteScore("song.sfd");
    auto& form = MakeForm();
    form.MainTimer->stop();
    form.show();
    ASSERT_TRUE(form.OpenDocument(path, false));
    qv::TFFileEditor* editor = form.FActiveEditor;
    ASSERT_NE(editor, nullptr);
    qv::TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    window->setFocus();
    QApplication::processEvents();
    qv::TQVScore& score = *editor->QVScore;

    // "3": a quarter at the cursor line; the cursor moves on.
    PressKey(form, Qt::Key_3);
    ASSERT_EQ(NotePitches(score).size(), 1u);
    EXPECT_EQ(form.Notes().DownButton(), "CBNote4");
    EXPECT_FALSE(form.IsPointToolDown());
    EXPECT_EQ(form.GetNoteDuration(), 128);
    EXPECT_EQ(window->FToolTarget, 1);
    EXPECT_EQ(window->FCursorTick, 128);
    // Ctrl+Alt+Up raises the cursor line; "3" enters the next note a step
    // higher.
    PressKey(form, Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    PressKey(form, Qt::Key_3);
    std::vector<int> pitches = NotePitches(score);
    ASSERT_EQ(pitches.size(), 2u);
    EXPECT_NE(pitches[0], pitches[1]);
    EXPECT_EQ(window->FCursorTick, 256);
    EXPECT_TRUE(editor->Modified);
    // A click on the staff's middle line at the third beat: a B there (the
    // button down armed the window with its note).
    const QPoint at = window->GetNotePoint(0, 0, 0, 0, 256, 4, -1);
    ASSERT_NE(at, QPoint(0, 0));
    window->MouseMove(Qt::NoModifier, at.x(), at.y());
    window->MouseDown(Qt::LeftButton, Qt::NoModifier, false, at.x(), at.y());
    window->MouseUp(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
    pitches = NotePitches(score);
    ASSERT_EQ(pitches.size(), 3u);
    EXPECT_EQ(pitches[2] & 0x0F, 6);
    EXPECT_EQ(pitches[2] >> 4, 5);
    SaveShellGrab(form, "basicnotes-entry");

    // Escape: Point, the windows disarmed.
    PressKey(form, Qt::Key_Escape);
    EXPECT_TRUE(form.IsPointToolDown());
    EXPECT_EQ(window->FToolTarget, 0);

    // In Point mode a click selects the first note; Delete takes it out and
    // Ctrl+Z brings it back.
    const QPoint first = window->GetNotePoint(0, 0, 0, 0, 0, 0, 0);
    window->MouseDown(Qt::LeftButton, Qt::NoModifier, false, first.x(), first.y());
    window->MouseUp(Qt::LeftButton, Qt::NoModifier, first.x(), first.y());
    form.ADelete->trigger();
    EXPECT_EQ(NotePitches(score).size(), 2u);
    form.AUndo->trigger();
    EXPECT_EQ(NotePitches(score), pitches);

    // Space plays, Space again stops.
    PressKey(form, Qt::Key_Space);
    EXPECT_TRUE(form.PlaybackModule()->Playing());
    PressKey(form, Qt::Key_Space);
    EXPECT_FALSE(form.PlaybackModule()->Playing());

    // Ctrl+Z takes the clicked note back.
    form.AUndo->trigger();
    EXPECT_EQ(NotePitches(score).size(), 2u);

    // Saved and opened again: the same notes; the backup beside it.
    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(fs::exists(FilePath("song.v1.sfb")));
    qv::TQVScore reopened;
    reopened.LoadFromFile(path);
    EXPECT_EQ(NotePitches(reopened), NotePitches(score));

    // One more note; closing asks, Yes saves it.
    window->setFocus();
    PressKey(form, Qt::Key_3);
    const std::vector<int> last = NotePitches(score);
    EXPECT_EQ(last.size(), 3u);
    {
        TBoxAnswers answers({"BYes"});
        form.AClose->trigger();
        QApplication::processEvents();
        EXPECT_EQ(answers.Texts.size(), 1u);
    }
    EXPECT_TRUE(form.FEditors.empty());
    qv::TQVScore closed;
    closed.LoadFromFile(path);
    EXPECT_EQ(NotePitches(closed), last);
}

} // namespace
} // namespace qvtest

namespace qvtest {
namespace {

// Imported files take keyed notes too; their first save asks for a name.
TEST_F(BasicNotesTest, ImportedFilesTakeKeyedNotesAndAskANameToSave) {
    std::string musicXml;
    {
        qv::TQVDocumentHost host;
        qv::TFFileEditor writer(host);
        qv::EditingOf(*writer.QVScore).AddDefaultPiece();
        musicXml = FilePath("tune.musicxml").string();
        writer.SaveToFile(musicXml, qv::TFFileEditor::sfMusicXML);
    }
    std::vector<std::string> files = {WriteMidi("tune.mid"), musicXml};
    // A Guitar Pro 4 file of the public test files, copied beside the others.
    const fs::path tab = fs::path(QV_SOURCE_DIR) / ".." / "shared" / "guitarpro-testfiles" / "guitarpro4" /
                         "accentuations.gp4";
    if (fs::exists(tab)) {
        fs::copy_file(tab, FilePath("tab.gp4"));
        files.push_back(FilePath("tab.gp4").string());
    } else {
        std::cout << "[ SKIPPED  ] the Guitar Pro case: " << tab.string() << " is absent\n";
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(fs::exists(path));
        if (!Form) {
            MakeForm();
            Form->MainTimer->stop();
            Form->show();
        }
        auto& form = *Form;
        ASSERT_TRUE(form.OpenDocument(path, false));
        qv::TFFileEditor* editor = form.FActiveEditor;
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->DocumentKind, 1);
        editor->GetActiveWindow()->setFocus();
        QApplication::processEvents();
        const size_t before = NotePitches(*editor->QVScore).size();
        PressKey(form, Qt::Key_3);
        EXPECT_EQ(NotePitches(*editor->QVScore).size(), before + 1);

        int asked = 0;
        const std::string target = path + ".sfd";
        editor->SaveServices.ChooseFile = [&](qv::TFFileEditor::TSaveRequest& request) {
            ++asked;
            request.FileName = target;
            request.FilterIndex = 1;
            return true;
        };
        EXPECT_TRUE(editor->Save());
        EXPECT_EQ(asked, 1);
        qv::TQVScore saved;
        saved.LoadFromFile(target);
        EXPECT_EQ(NotePitches(saved), NotePitches(*editor->QVScore));
    }
}

} // namespace
} // namespace qvtest
