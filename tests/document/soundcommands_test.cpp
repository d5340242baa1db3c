// The sound commands on an open document: adding a clip file at the lane's
// tick (".WMA" too), replacing (".wma" refused), deleting after the
// question, the buttons and volume track that follow the lane, a double
// click; the sound list window (adding Rain.MP3, clicks as a drop-down and
// after a drag, Esc, removing with renumbering, an entry in use kept, the
// window going with its document); the split button; the lane hosted
// docked and floating in "Sound editor".
#include "editor/document/lanes/soundlane.h"

#include "tests/document/lanefixture.h"
#include "tests/document/wavfixture.h"
#include "tests/document/lanehostfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/document/soundlist.h"
#include "model/column.h"
#include "model/sound.h"
#include "platform/base/streams.h"

#include <QListWidget>

#include <fstream>

using namespace qv;

namespace qvtest {
namespace {

// Fixture for the sound commands, run against a shown document. A test calls Open first, sets
// Answer to the file the next dialog shall return, runs a command, and then compares the score,
// the saved bytes or the messages collected by Host.
class SoundCommandsTest : public TLaneHostTest {
protected:
    // Sets Lane, which the other helpers use, so it has to run before CursorAt or ClickSound. The
    // lane is looked up after the toggle, and the lookup gives null when no sound lane is open.
    TFFileEditor& Open(int measures = 3) {
        TFFileEditor& editor = Shown(measures);
        // Stands in for the file dialog. Answer is read when the command asks, not when the
        // callback is installed, so a test can change it between two commands.
        editor.ChooseSoundFile = [this](const std::string& filter) {
            Filters.push_back(filter);
            return Answer;
        };
        editor.ToggleSoundLane();
        Lane = LaneOf<TQVSoundEditor>(editor, TQVLaneKind::lkSounds);
        return editor;
    }
    // A file in the test folder.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Binary mode keeps the bytes from being altered by newline translation. The stream is a
        // temporary, closed at the end of the statement, so the file is complete before its path
        // is handed out.
        const fs::path path = Folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    // Collects the sounds in the order the column holds them. A column that does not exist gives
    // an empty list, because the loop condition tests the pointer first. The pointers belong to
    // the score and last only as long as their items.
    std::vector<TQVSound*> Sounds(TQVScore& score, int column) {
        std::vector<TQVSound*> sounds;
        TQVColumn* c = score.GetPiece(0)->GetColumn(column);
        for (int i = 0; c && i < c->GetItemCount(); ++i)
            if (auto* s = dynamic_cast<TQVSound*>(c->GetItem(i))) sounds.push_back(s);
        return sounds;
    }
    // Returns the whole saved file, so comparing two results shows whether a command changed
    // anything that is stored, not only the fields a test happens to look at.
    std::string Saved(TFFileEditor& editor, const std::string& name) {
        const fs::path file = Folder / (name + ".sfd");
        editor.QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
    // Loads a second, independent score. Its sounds are other objects than the editor's, so
    // compare values and not pointers. Each call overwrites the same file.
    std::unique_ptr<TQVScore> Reopened(TFFileEditor& editor) {
        const fs::path file = Folder / "reopened.sfd";
        editor.QVScore->SaveToFile(file.string());
        auto copy = std::make_unique<TQVScore>();
        copy->LoadFromFile(file.string());
        return copy;
    }
    // The window's cursor moves first and the lane then takes its place from it; in the other
    // order the lane would keep the old tick and a sound would be added there.
    void CursorAt(TFFileEditor& editor, int measure, int tick) {
        editor.QVWindow->MoveCursorTo(measure, tick, false);
        Lane->SyncToCursor();
    }
    // A click on a sound's bar (double: a double click).
    void ClickSound(TQVSound* sound, bool twice = false) {
        // The assertion leaves only this helper when the sound has no bar; the calling test goes
        // on. The point lies just inside the top left corner, so even a very short bar is hit.
        const auto* row = Lane->Row(Lane->RowOfItem(sound));
        ASSERT_NE(row, nullptr);
        const QPoint p = Lane->LaneToClient(row->Rect).topLeft() + QPoint(1, 3);
        LaneClick(Lane, p);
        if (!twice) return;
        // Follows the order in which Qt reports a double click: press and release, then the double
        // click event in place of a second press, then the last release.
        LaneSendMouse(Lane, QEvent::MouseButtonDblClick, p);
        Release(Lane, p);
    }
    // Appends an entry to the score's sound list.
    static void AddEntry(TFFileEditor& editor, const std::string& name, uint8_t format = 0) {
        // Puts the entry straight into the list, without the list window or a dialog. The format
        // is set after loading, so the value passed in is the one that stays, whatever the clip
        // bytes are.
        auto data = std::make_unique<TQVSoundData>();
        TQVMemoryStream bytes(WavBytes(1));
        data->LoadFromFile(bytes);
        data->SetFormat(format);
        editor.QVScore->Sounds().push_back({name, std::move(data)});
    }
    // The path the next dialog returns; empty stands for a cancelled dialog.
    std::string Answer;
    // One filter per dialog opened, so the size also tells how often a command asked for a file.
    std::vector<std::string> Filters;
    // Not owned, and not reset when the lane is toggled off again; after that it must not be used.
    TQVSoundEditor* Lane = nullptr;
};

TEST_F(SoundCommandsTest, AddPutsTheFileAtTheLaneTickAndReplaceRefusesWma) {
    TFFileEditor& editor = Open();
    ASSERT_NE(Lane, nullptr);
    // Taken before the first command, as the state the undo at the end has to reach byte for byte.
    const std::string before = Saved(editor, "before");
    CursorAt(editor, 1, 128);
    Answer = File("Song.WMA", std::vector<uint8_t>(100, 0x30));
    editor.CBAddSoundClick();
    auto sounds = Sounds(*editor.QVScore, 1);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->SoundKind(), 1) << "the extension's case does not count";
    EXPECT_EQ(sounds[0]->Data().I16(SoundItemRec::Position), 128);
    // -1 means the sound carries its own clip; 0 and above would be an index into the score's
    // sound list.
    EXPECT_EQ(sounds[0]->SoundNumber(), -1);
    ASSERT_EQ(Filters.size(), 1u);
    EXPECT_NE(Filters[0].find("*.wma"), std::string::npos);
    EXPECT_EQ(Lane->CurrentSound(), sounds[0]) << "the new sound is at the lane cursor";
    EXPECT_TRUE(editor.Modified);

    // Replacing with a WMA file, or any other file, changes nothing.
    const std::string added = Saved(editor, "added");
    // The files hold the same WAV bytes that are accepted elsewhere under a .wav name, so only the
    // extension can be the reason for the refusal.
    for (const char* name : {"Other.wma", "Other.au", "Other.txt"}) {
        Answer = File(name, WavBytes(1));
        editor.CBEditSoundClick();
        EXPECT_EQ(Saved(editor, "refused"), added) << name;
    }
    Answer = File("Bell.wav", WavBytes(2));
    editor.CBEditSoundClick();
    EXPECT_EQ(sounds[0]->SoundKind(), 0);
    EXPECT_EQ(sounds[0]->Clip()->size(), WavBytes(2).size());
    {
        auto copy = Reopened(editor);
        ASSERT_EQ(Sounds(*copy, 1).size(), 1u);
        EXPECT_EQ(Sounds(*copy, 1)[0]->Clip()->size(), WavBytes(2).size());
    }
    // A text file is no sound; a cancelled dialog neither.
    for (const std::string& answer : {File("notes.txt", WavBytes(1)), std::string()}) {
        // In both rounds the count must stay at 1: the text file holds valid WAV bytes and is
        // turned down by its name, and the empty string is the cancelled dialog.
        Answer = answer;
        editor.CBAddSoundClick();
        EXPECT_EQ(Sounds(*editor.QVScore, 1).size(), 1u);
    }
    // A file that cannot be read is reported; nothing is inserted.
    Answer = (Folder / "missing.wav").string();
    editor.SoundControls.CBAddSound->Click();
    EXPECT_EQ(Sounds(*editor.QVScore, 1).size(), 1u);
    ASSERT_FALSE(Host->Messages.empty());
    EXPECT_NE(Host->Messages.back().Text.find("missing.wav"), std::string::npos) << Host->Messages.back().Text;
    // Two steps lead back to the start: the added sound and its replacement by Bell.wav. A
    // refused, cancelled or failed command that left a step of its own would make this end short
    // of the first state.
    editor.QVScore->Undo(2);
    EXPECT_EQ(Saved(editor, "undone"), before);
}

TEST_F(SoundCommandsTest, ButtonsAndVolumeFollowTheChosenSound) {
    TFFileEditor& editor = Open();
    CursorAt(editor, 0, 0);
    Answer = File("a.wav", WavBytes(1));
    editor.CBAddSoundClick();
    TQVSound* sound = Sounds(*editor.QVScore, 0).at(0);
    auto& controls = editor.SoundControls;
    ASSERT_NE(controls.ITSoundVolume, nullptr);
    // Adding chooses the new sound, which is what enables the button and shows the track. A new
    // sound starts at volume 100.
    EXPECT_TRUE(controls.CBEditSound->isEnabled());
    EXPECT_TRUE(controls.ITSoundVolume->isVisibleTo(editor.PSound));
    EXPECT_EQ(controls.ITSoundVolume->Position(), 100);

    // The track sets the volume: one step, kept on reopening.
    const int undo = editor.QVScore->GetUndoCount();
    controls.ITSoundVolume->SetPosition(30);
    EXPECT_EQ(sound->Volume(), 30);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo + 1);
    // The temporary score lives until the end of the full expression, so the sound may be read
    // here; a pointer kept for a later line would dangle.
    EXPECT_EQ(Sounds(*Reopened(editor), 0).at(0)->Volume(), 30);

    // A click beside the bars clears the choice: the track hides.
    LaneClick(Lane, QPoint(Lane->LaneToClient(Lane->Columns()[1].Rect).left() + 40, 100));
    EXPECT_FALSE(Lane->HasSelection());
    EXPECT_FALSE(controls.CBEditSound->isEnabled());
    EXPECT_FALSE(controls.CBDeleteSound->isEnabled());
    EXPECT_FALSE(controls.ITSoundVolume->isVisibleTo(editor.PSound));
    ClickSound(sound);
    EXPECT_TRUE(controls.ITSoundVolume->isVisibleTo(editor.PSound));
    // 30 and not the initial 100: the track takes its position from the sound chosen again.
    EXPECT_EQ(controls.ITSoundVolume->Position(), 30);

    // A double click asks for the new clip with the replace dialog.
    Filters.clear();
    // With an empty answer the dialog counts as cancelled, so the double click is seen to ask and
    // the clip stays. The filters are cleared because adding the sound already recorded one.
    Answer.clear();
    ClickSound(sound, true);
    ASSERT_EQ(Filters.size(), 1u);
    EXPECT_NE(Filters[0].find("*.au"), std::string::npos) << "the replace dialog's filter";
}

TEST_F(SoundCommandsTest, DeleteAsksFirst) {
    TFFileEditor& editor = Open();
    CursorAt(editor, 0, 0);
    Answer = File("a.wav", WavBytes(1));
    editor.CBAddSoundClick();
    ASSERT_TRUE(Lane->HasSelection());
    // Only one answer is queued. The button's question uses it up, and the question of the Delete
    // key further down gets the host's default, Yes.
    Host->Answers = {mrNo};
    editor.CBDeleteSoundClick();
    EXPECT_EQ(Sounds(*editor.QVScore, 0).size(), 1u);
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_NE(Host->Messages[0].Text.find("song.sfd"), std::string::npos);
    Key(Lane, Qt::Key_Delete);
    EXPECT_TRUE(Sounds(*editor.QVScore, 0).empty()) << "the Delete key asks the same, answered Yes";
    EXPECT_FALSE(editor.SoundControls.CBDeleteSound->isEnabled());
}

TEST_F(SoundCommandsTest, TheSplitButtonInsertsTheChosenEntry) {
    TFFileEditor& editor = Open();
    CursorAt(editor, 2, 256);
    const std::string before = Saved(editor, "before");
    editor.CBSoundListClick();
    EXPECT_EQ(Saved(editor, "nothing"), before) << "an empty list inserts nothing";
    // Index 0 is out of range while the list is empty; the choice has to be accepted without a
    // caption and without reading an entry.
    editor.SoundChosen(0);
    EXPECT_EQ(editor.SoundControls.CBSoundList->Caption(), "") << "no entry: no caption";

    AddEntry(editor, "Rain", 1);
    editor.SoundChosen(0);
    EXPECT_EQ(editor.SoundControls.CBSoundList->Caption(), "Rain");
    // The main part of the button inserts the entry chosen before, at the lane's cursor in measure
    // 2, without opening a dialog.
    editor.SoundControls.CBSoundList->Click();
    auto sounds = Sounds(*editor.QVScore, 2);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0]->SoundNumber(), 0);
    EXPECT_EQ(sounds[0]->SoundKind(), 1) << "the entry's format";
    // The sound refers to the list by number and holds no clip of its own, so entry 0 must be
    // saved with the score for the sound to play.
    EXPECT_FALSE(sounds[0]->HasClip());
    EXPECT_EQ(Sounds(*Reopened(editor), 2).at(0)->SoundNumber(), 0);
}

TEST_F(SoundCommandsTest, SoundListWindowAddsChoosesAndCloses) {
    TFFileEditor& editor = Open();
    editor.CBSoundListButtonClick();
    // The window is deleted while the test still refers to it. QPointer turns null at that moment,
    // which lets the test see the deletion instead of following a dangling pointer.
    QPointer<TFChooseSound> chooser = TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->Popup);
    EXPECT_EQ(chooser->LBSounds->count(), 0);
    EXPECT_TRUE(SaveDocumentGrab(*chooser, "soundlist-empty"));

    // Cleared so that the check below proves that adding a list entry marks the document as
    // changed.
    editor.Modified = false;
    Answer = File("Rain.MP3", WavBytes(1));
    chooser->CBPlus->Click();
    ASSERT_EQ(editor.QVScore->Sounds().size(), 1u);
    EXPECT_EQ(editor.QVScore->Sounds()[0].Name, "Rain");
    // The bytes are WAV data, so format 1 comes from the extension, whose case does not count.
    EXPECT_EQ(editor.QVScore->Sounds()[0].Data->Format(), 1);
    ASSERT_EQ(chooser->LBSounds->count(), 1);
    EXPECT_EQ(chooser->LBSounds->item(0)->text(), "Rain");
    EXPECT_TRUE(editor.Modified);
    Answer = File("Wind.wav", WavBytes(1));
    chooser->CBPlus->Click();
    EXPECT_TRUE(SaveDocumentGrab(*chooser, "soundlist"));

    // A click while it is a drop-down: reported, and the window closes.
    const QRect second = chooser->LBSounds->visualItemRect(chooser->LBSounds->item(1));
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // list widget around it.
    LaneClick(chooser->LBSounds->viewport(), second.center());
    EXPECT_EQ(editor.FSoundIndex, 1);
    EXPECT_EQ(editor.SoundControls.CBSoundList->Caption(), "Wind");
    QApplication::processEvents();
    // processEvents does not carry out a deleteLater requested at this level, so the deferred
    // deletions are flushed by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());
    EXPECT_EQ(TFChooseSound::Instance(), nullptr);

    // Esc closes without a report.
    editor.CBSoundListButtonClick();
    chooser = TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->SelectedIndex(), 1) << "the chosen entry selected";
    Key(chooser, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());
    EXPECT_EQ(editor.FSoundIndex, 1);

    // Deactivated while a drop-down: closed.
    editor.CBSoundListButtonClick();
    chooser = TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    // Sent directly, so the test does not depend on the window system moving the focus. sendEvent
    // does not take ownership, which is why the same event can be used again further down.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(chooser, &deactivate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());

    // Dragged away it stays open after a click and a deactivation.
    editor.CBSoundListButtonClick();
    chooser = TFChooseSound::Instance();
    const QPoint grip(10, 100);
    // Dragging by the left panel clears Popup; from then on a click still reports the entry but no
    // longer closes the window.
    Press(chooser->PLeft, grip);
    Move(chooser->PLeft, grip + QPoint(30, 20));
    Release(chooser->PLeft, grip + QPoint(30, 20));
    EXPECT_FALSE(chooser->Popup);
    const QRect first = chooser->LBSounds->visualItemRect(chooser->LBSounds->item(0));
    LaneClick(chooser->LBSounds->viewport(), first.center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(chooser.isNull());
    EXPECT_EQ(editor.FSoundIndex, 0);
    EXPECT_EQ(editor.SoundControls.CBSoundList->Caption(), "Rain");
    QApplication::sendEvent(chooser, &deactivate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chooser.isNull());

    // The window goes with its document.
    Editor.reset();
    EXPECT_TRUE(chooser.isNull());
    EXPECT_EQ(TFChooseSound::Instance(), nullptr);
}

TEST_F(SoundCommandsTest, RemovingRenumbersTheLaterSoundsAndKeepsUsedEntries) {
    TFFileEditor& editor = Open();
    // The entries get the indices 0 to 3. The loop below places sounds for 1 (B) and 3 (D), which
    // leaves A and C unused.
    for (const char* name : {"A", "B", "C", "D"}) AddEntry(editor, name);
    CursorAt(editor, 0, 0);
    for (int entry : {1, 3}) {
        editor.SoundChosen(entry);
        editor.CBSoundListClick();
    }
    auto sounds = Sounds(*editor.QVScore, 0);
    ASSERT_EQ(sounds.size(), 2u);
    editor.CBSoundListButtonClick();
    TFChooseSound* chooser = TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->LBSounds->count(), 4);

    // Entry 1 plays in the score: kept, with a message.
    chooser->SelectIndex(1);
    // Even a Yes does not remove an entry in use. The two messages expected below are the question
    // and the notice that follows it.
    Host->Answers = {mrYes};
    chooser->CBMinus->Click();
    EXPECT_EQ(editor.QVScore->Sounds().size(), 4u);
    EXPECT_EQ(chooser->LBSounds->count(), 4);
    ASSERT_EQ(Host->Messages.size(), 2u);
    EXPECT_EQ(Host->Messages[0].Text, "Remove the sound B from the score?");

    // Entry 2 goes: C's place is taken by D, and the sound of D follows.
    editor.Modified = false;
    // Removing index 2 moves each later entry down by one: D goes from 3 to 2, while B at 1 lies
    // before the gap and keeps its number.
    chooser->SelectIndex(2);
    Host->Answers = {mrNo};
    chooser->CBMinus->Click();
    EXPECT_EQ(editor.QVScore->Sounds().size(), 4u) << "No keeps it";
    chooser->SelectIndex(2);
    Host->Answers = {mrYes};
    chooser->CBMinus->Click();
    std::vector<std::string> names;
    for (const auto& entry : editor.QVScore->Sounds()) names.push_back(entry.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "D"}));
    ASSERT_EQ(chooser->LBSounds->count(), 3);
    EXPECT_EQ(chooser->LBSounds->item(2)->text(), "D");
    EXPECT_EQ(sounds[0]->SoundNumber(), 1);
    EXPECT_EQ(sounds[1]->SoundNumber(), 2);
    // The loop chose entry 3 last, so the editor's index has to go down with D; left at 3 it would
    // point past the end of the three remaining entries.
    EXPECT_EQ(editor.FSoundIndex, 2) << "the chosen entry D follows";
    EXPECT_TRUE(editor.Modified);
    auto copy = Reopened(editor);
    EXPECT_EQ(copy->Sounds().size(), 3u);
    EXPECT_EQ(Sounds(*copy, 0).at(1)->SoundNumber(), 2);

    // Nothing selected: nothing removed.
    chooser->SelectIndex(-1);
    chooser->CBMinus->Click();
    EXPECT_EQ(editor.QVScore->Sounds().size(), 3u);
}

TEST_F(SoundCommandsTest, TheLaneDocksAndFloatsInTheSoundEditor) {
    TFFileEditor& editor = Open(4);
    ASSERT_NE(Lane, nullptr);
    // The stored value is 5 while the sound lane is open and 0 once it has been toggled off, as
    // checked at the end.
    EXPECT_EQ(Stored("Editor"), 5);
    EXPECT_EQ(editor.DockedLane(), Lane);
    EXPECT_TRUE(editor.PSound->isVisible());
    EXPECT_TRUE(editor.SoundControls.CBAddSound->isVisible());
    EXPECT_TRUE(editor.SoundControls.CBSoundList->isVisible());
    ASSERT_NE(editor.PSound->findChild<TECCharButton*>("CBZoomIn"), nullptr);
    editor.PSound->findChild<TECCharButton*>("CBZoomIn")->Click();
    EXPECT_EQ(Lane->Zoom(), 125);

    Lane->SyncToCursor();
    Answer = File("docked.wav", WavBytes(3));
    editor.CBAddSoundClick();
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "soundlane-docked"));
    // Takes the docked sound away again, so that the count of 1 further down can only come from
    // the floating window's button.
    editor.QVScore->Undo(1);

    // The lane object itself moves into a window of its own, so Lane stays valid. That window has
    // a second set of controls, reached through host->Controls and not editor.SoundControls.
    editor.SetAttachedEditors(false);
    auto* host = dynamic_cast<TFSound*>(HostOf(editor, Lane));
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->windowTitle(), "Sound editor");
    EXPECT_EQ(host->size(), QSize(721, 149)) << "the design size";
    ASSERT_NE(host->Controls.CBAddSound, nullptr);
    EXPECT_EQ(host->Controls.CBAddSound->parentWidget()->objectName(), "PSound");

    // The window's buttons act on the lane; its track follows it.
    Lane->SyncToCursor();
    Answer = File("a.wav", WavBytes(1));
    host->Controls.CBAddSound->Click();
    ASSERT_EQ(Sounds(*editor.QVScore, 0).size(), 1u);
    EXPECT_TRUE(host->Controls.CBEditSound->isEnabled());
    EXPECT_TRUE(host->Controls.ITSoundVolume->isVisibleTo(host));
    host->Controls.ITSoundVolume->SetPosition(70);
    EXPECT_EQ(Sounds(*editor.QVScore, 0)[0]->Volume(), 70);
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*host, "soundlane-floating"));

    // The same toggle also ends a floating lane; the lookup then finds none.
    editor.ToggleSoundLane();
    EXPECT_EQ(LaneOf<TQVSoundEditor>(editor, TQVLaneKind::lkSounds), nullptr);
    EXPECT_EQ(Stored("Editor"), 0);
}

} // namespace
} // namespace qvtest
