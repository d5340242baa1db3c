// Saving a document: backups, Save and Save as with their exports, failed
// saves, the piece and part saves and the close question.
#include "tests/document/testhost.h"

#include "model/movement.h"
#include "model/part.h"
#include "platform/base/exception.h"
#include "playback/transport/playbackmodule.h"

#include "platform/base/inifile.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qvtest {
namespace {

using namespace qv;

// The unnamed stream is destroyed at the end of the statement, which flushes and closes it, so a
// caller may read the file straight away. An existing file is cut to nothing first. The folder
// must already exist, as the stream reports a failed open only through its own state.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The names of the entries of a folder ending in `suffix`.
std::set<std::string> Names(const fs::path& folder, const std::string& suffix) {
    // A set makes the comparison independent of the order in which the directory is walked, which
    // the standard leaves open. Subfolders count as entries too.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The length is tested first because the subtraction would wrap round for a name shorter
        // than the suffix. An empty suffix matches every entry, which the full disk test uses to
        // see a whole folder.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.insert(name);
    }
    return names;
}

// Replaces the form's file dialog with a scripted one. A test queues its answers in Choices, calls
// a save method, then reads Requests for what the form proposed and the host's Messages for what
// it asked or reported.
class SavingTest : public TDocumentTest {
protected:
    // The save dialogs the form showed, and the answers it gets: a name
    // (relative names are in the folder) and a filter index; none cancels.
    struct TAnswer {
        std::string Name;
        int Filter = 1;
    };
    // Cancelled dialogs are recorded as well, so a test can check a proposed name without letting
    // anything be written.
    std::vector<TFFileEditor::TSaveRequest> Requests;
    std::deque<TAnswer> Choices;

    // The hook captures the fixture, so its queues are read when the dialog opens and not when the
    // hook is set. Choices pushed after this call therefore still count.
    void AnswerDialogs(TFFileEditor& editor) {
        editor.SaveServices.ChooseFile = [this](TFFileEditor::TSaveRequest& request) {
            // Copied before the answer is filled in below, so Requests holds the name and filter
            // the form proposed and not those the test chose.
            Requests.push_back(request);
            if (Choices.empty()) return false;
            const TAnswer answer = Choices.front();
            Choices.pop_front();
            request.FileName = fs::path(answer.Name).is_absolute() ? answer.Name : (Folder / answer.Name).string();
            request.FilterIndex = answer.Filter;
            return true;
        };
    }
    TFFileEditor& OpenAnswering(const std::string& name = "song.sfd", int measures = 4, int parts = 1) {
        TFFileEditor& editor = OpenScore(name, measures, parts);
        AnswerDialogs(editor);
        return editor;
    }
    // Called before as well as after the editor is made. The tests that change the values later
    // count on the next backup using the new ones.
    void SetBackups(bool save, bool limit, int count) {
        TTestHost& host = MakeHost();
        host.Settings.SetSaveBackUp(save);
        host.Settings.SetLimitBackUp(limit);
        host.Settings.SetCountBackUp(count);
    }
};

// Runs the whole circle of edit, save and reopen. The score is compared as streamed bytes, so any
// difference in its content shows, not just a change in the number of measures.
TEST_F(SavingTest, AnEditedScoreSavesAndReopensEqual) {
    TFFileEditor& editor = OpenAnswering("song.sfd", 4);
    // Read before the save replaces the file, since these are the bytes the backup copy must hold.
    const std::string before = ReadBytes(Folder / "song.sfd");
    auto stream = [](TQVScore& score) {
        TQVMemoryStream memory;
        score.SaveToStream(memory);
        return memory.Data();
    };
    const std::vector<uint8_t> original = stream(*editor.QVScore);
    editor.QVWindow->SetCursorPosition(0, 0, 0, 0, 0, 0, 0, 60);
    editor.QVWindow->DeleteAtCursor(false);
    ASSERT_TRUE(editor.Modified);
    const std::vector<uint8_t> edited = stream(*editor.QVScore);
    // Guards the last check: if the delete had hit nothing, the reopened score would equal the
    // original and the test would prove nothing about saving an edit.
    ASSERT_TRUE(edited != original);
    ASSERT_TRUE(editor.Save());
    EXPECT_FALSE(editor.Modified);
    EXPECT_EQ(ReadBytes(Folder / "song.v1.sfb"), before);

    // The edited bytes were copied out beforehand, so the comparison needs nothing from the first
    // editor.
    TFFileEditor& reopened = OpenFile(Folder / "song.sfd");
    EXPECT_TRUE(stream(*reopened.QVScore) == edited);
}

// A new copy takes the highest existing number plus one, and gaps are not filled. With copies 1, 2
// and 5 the next is 6; with a limit of three, the lowest number then goes and 2, 5 and 6 stay.
TEST_F(SavingTest, BackupCopiesAreNumberedAndPruned) {
    struct TCase {
        const char* Label;
        std::string Folder, Document;
        std::vector<std::string> Existing;
        bool Save, Limit;
        int Count;
        std::set<std::string> Expected;
    };
    // A copy whose number counts as 0 neither raises the next number nor is pruned. With
    // Song.vx.sfb and Song.v1.sfb and a limit of one, the new copy is v2, v1 is removed and vx
    // stays. A document that is itself named like a copy gets none, while ".v" in a folder name or
    // before letters has no such effect.
    const std::vector<TCase> cases = {
        {"newest three kept", "", "Song.sfd", {"Song.v1.sfb", "Song.v2.sfb", "Song.v5.sfb"}, true, true, 3,
         {"Song.v2.sfb", "Song.v5.sfb", "Song.v6.sfb"}},
        {"one kept", "", "Song.sfd", {"Song.v1.sfb", "Song.v2.sfb", "Song.v3.sfb", "Song.v4.sfb"}, true, true, 1,
         {"Song.v5.sfb"}},
        {"no limit", "", "Song.sfd", {"Song.v1.sfb", "Song.v2.sfb"}, true, false, 1,
         {"Song.v1.sfb", "Song.v2.sfb", "Song.v3.sfb"}},
        {"backups off", "", "Song.sfd", {"Song.v1.sfb"}, false, true, 1, {"Song.v1.sfb"}},
        {"the document is a copy", "", "Song.v3.sfd", {}, true, true, 3, {}},
        {"a name holding .v", "", "my.vocal.sfd", {}, true, true, 3, {"my.vocal.v1.sfb"}},
        {"a folder holding .v", "x.v2", "Song.sfd", {}, true, true, 3, {"Song.v1.sfb"}},
        {"lettered copy counts 0", "", "Song.sfd", {"Song.vx.sfb", "Song.v1.sfb"}, true, true, 1,
         {"Song.vx.sfb", "Song.v2.sfb"}},
        {"number past an int counts 0", "", "Song.sfd", {"Song.v99999999999.sfb"}, true, true, 3,
         {"Song.v99999999999.sfb", "Song.v1.sfb"}},
        {"another document's copies stay", "", "Song.sfd", {"Other.v1.sfb"}, true, true, 1,
         {"Other.v1.sfb", "Song.v1.sfb"}},
    };
    TFFileEditor& editor = MakeEditor();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The label doubles as a folder name, so each label must be unique and valid as a file
        // name; otherwise the copies of one case would be counted in another.
        const fs::path folder = Folder / "cases" / c.Label / c.Folder;
        fs::create_directories(folder);
        for (const std::string& name : c.Existing) WriteBytes(folder / name, "old copy " + name);
        WriteBytes(folder / c.Document, "the document");
        SetBackups(c.Save, c.Limit, c.Count);
        editor.MakeBackup((folder / c.Document).string());
        // Comparing the whole set catches a copy that is lacking, one pruned too many and one left
        // over, all at once.
        EXPECT_EQ(Names(folder, ".sfb"), c.Expected);
        // The new copy holds the file as it was on the disk.
        for (const std::string& name : c.Expected)
            if (std::find(c.Existing.begin(), c.Existing.end(), name) == c.Existing.end())
                EXPECT_EQ(ReadBytes(folder / name), "the document") << name;
    }
    // A document never written has nothing to copy: no copy, no error.
    const fs::path empty = Folder / "cases" / "never written";
    fs::create_directories(empty);
    editor.MakeBackup((empty / "New.sfd").string());
    EXPECT_TRUE(Names(empty, ".sfb").empty());
}

// Zero stands for every text that is no usable number, so such a copy ranks below the real ones.
// 2147483647 is the largest value a 32-bit int holds; one more gives 0 and does not wrap to a
// negative number. A backup name, given without its extension, must end in ".v" and at least one
// digit with nothing after it, which is why "my.vocal", "Song.v" and "Song.v3x" fail.
TEST_F(SavingTest, BackupNamesAndNumbers) {
    EXPECT_EQ(TFFileEditor::BackupNumber("12"), 12);
    EXPECT_EQ(TFFileEditor::BackupNumber("x"), 0);
    EXPECT_EQ(TFFileEditor::BackupNumber(""), 0);
    EXPECT_EQ(TFFileEditor::BackupNumber("-3"), 0);
    EXPECT_EQ(TFFileEditor::BackupNumber("2147483647"), 2147483647);
    EXPECT_EQ(TFFileEditor::BackupNumber("2147483648"), 0);
    EXPECT_TRUE(TFFileEditor::IsBackupCopyName("Song.v3"));
    EXPECT_FALSE(TFFileEditor::IsBackupCopyName("my.vocal"));
    EXPECT_FALSE(TFFileEditor::IsBackupCopyName("Song.v"));
    EXPECT_FALSE(TFFileEditor::IsBackupCopyName("Song.v3x"));
}

// A known extension that disagrees with the filter is replaced, one that agrees is kept in the
// case it was typed, and an unknown one is taken as part of the name. So a.xml saved as native
// becomes a.sfd, but song.txt becomes song.txt.sfd.
TEST_F(SavingTest, SaveAsNamesFollowTheFilter) {
    struct TCase {
        std::string Chosen;
        int Filter;
        std::string Expected;
    };
    // Only the end of the last path component counts: the folder x.mid and the middle of
    // my.mid.notes are not taken for extensions. A filter outside the known ones, here 9, falls
    // back to the native format.
    const std::vector<TCase> cases = {
        {"/d/A.MID", TFFileEditor::sfMidi, "/d/A.MID"},
        {"/d/a.xml", TFFileEditor::sfNative, "/d/a.sfd"},
        {"/d/x.mid/song", TFFileEditor::sfMidi, "/d/x.mid/song.mid"},
        {"/d/song", TFFileEditor::sfNative, "/d/song.sfd"},
        {"/d/song.Sfd", TFFileEditor::sfNative, "/d/song.Sfd"},
        {"/d/song.mid", TFFileEditor::sfKaraoke, "/d/song.kar"},
        {"/d/song.sfd", TFFileEditor::sfMusicXML, "/d/song.xml"},
        {"/d/song.txt", TFFileEditor::sfNative, "/d/song.txt.sfd"},
        {"/d/my.mid.notes", TFFileEditor::sfMidi, "/d/my.mid.notes.mid"},
        {"/d/song.xml", 9, "/d/song.sfd"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TFFileEditor::SaveAsFileName(c.Chosen, c.Filter), c.Expected) << c.Chosen << " " << c.Filter;
}

TEST_F(SavingTest, SaveAsNativeRenamesTheDocument) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    editor.Modified = true;
    // Set away from 0 so that the check after the save shows a native save resetting it.
    editor.DocumentKind = 1;
    // The host's clock is under the test's control, so the save time can be compared exactly.
    Host->Ticks = 777;
    Choices.push_back({"a", TFFileEditor::sfNative});
    ASSERT_TRUE(editor.SaveAs(false));
    const fs::path written = Folder / "a.sfd";
    EXPECT_EQ(editor.FileName, written.string());
    EXPECT_EQ(editor.Caption(), "a");
    // Exactly one notice for this editor is expected; a second one or none would both fail.
    EXPECT_EQ(Host->Renamed, std::vector<TFFileEditor*>{&editor}); // the tab follows
    EXPECT_FALSE(editor.Modified);
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_EQ(editor.LastSaveTick, 777u);
    EXPECT_FALSE(fs::exists(Folder / "a.xml"));
    // The proposed name was the document's, with the native format first.
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, (Folder / "song.sfd").string());
    EXPECT_EQ(Requests[0].FilterIndex, TFFileEditor::sfNative);

    // The written file reopens equal: the same pieces, parts and measures.
    TQVScore reread;
    // Read by a score of its own and not through the editor, so nothing held in memory can hide a
    // bad file.
    reread.LoadFromFile(written.string());
    // An assertion that ends the test, because the next lines use piece 0.
    ASSERT_EQ(reread.GetPieceCount(), 1);
    EXPECT_EQ(reread.GetPiece(0)->GetPartCount(), editor.QVScore->GetPiece(0)->GetPartCount());
    EXPECT_EQ(reread.GetPiece(0)->GetColumnCount(), editor.QVScore->GetPiece(0)->GetColumnCount());
    EXPECT_TRUE(Host->Messages.empty());
}

// Save as returns true only when the document itself was saved, so an export that worked still
// gives false. A caller must not read that result as a failure, nor take the document as saved
// after an export.
TEST_F(SavingTest, ExportsLeaveTheDocumentAsItIs) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    editor.Modified = true;
    const std::string name = editor.FileName;
    bool asked = false;
    // The hook has two ways to answer: its return value says whether to go on, and the reference
    // carries the option, which ends up in the score's ExportSkipMuted.
    editor.SaveServices.MidiOptions = [&](bool& skipMuted) {
        asked = true;
        skipMuted = true;
        return true;
    };
    Choices.push_back({"A.MID", TFFileEditor::sfMidi});
    EXPECT_FALSE(editor.SaveAs(false));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(editor.QVScore->ExportSkipMuted);
    // "MThd" is the tag that opens a standard MIDI file, so the content is really MIDI and not
    // just named so. The file is found under A.MID because the typed case is kept.
    EXPECT_EQ(ReadBytes(Folder / "A.MID").substr(0, 4), "MThd");
    // The folder carries the extension while the file has none, so ".mid" has to be added to song
    // and not taken as present.
    Choices.push_back({"x.mid/song", TFFileEditor::sfMidi});
    fs::create_directories(Folder / "x.mid");
    EXPECT_FALSE(editor.SaveAs(false));
    EXPECT_EQ(ReadBytes(Folder / "x.mid" / "song.mid").substr(0, 4), "MThd");
    Choices.push_back({"song.xml", TFFileEditor::sfMusicXML});
    EXPECT_FALSE(editor.SaveAs(false));
    EXPECT_NE(ReadBytes(Folder / "song.xml").find("<score-partwise"), std::string::npos);
    EXPECT_EQ(editor.FileName, name);
    EXPECT_EQ(editor.Caption(), "song");
    EXPECT_TRUE(Host->Renamed.empty());
    // An export leaves the edits unsaved in the native format, so closing must still ask about
    // them.
    EXPECT_TRUE(editor.Modified);
    EXPECT_TRUE(Host->Messages.empty());

    // Cancelled export options write nothing.
    editor.SaveServices.MidiOptions = [](bool&) { return false; };
    // The name has been chosen by the time the options are asked, so this covers leaving at the
    // second step.
    Choices.push_back({"cancelled.mid", TFFileEditor::sfMidi});
    EXPECT_FALSE(editor.SaveAs(false));
    EXPECT_FALSE(fs::exists(Folder / "cancelled.mid"));

    // A failing export names its reason and changes nothing.
    editor.SaveServices.MidiOptions = nullptr;
    // With no options hook the export goes ahead without asking. The folder does not exist, so it
    // is the opening of the file that fails.
    Choices.push_back({"missing/folder/out.mid", TFFileEditor::sfMidi});
    EXPECT_FALSE(editor.SaveAs(false));
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Flags, mbOk);
    EXPECT_NE(Host->Messages[0].Text.find("Error"), std::string::npos);
    EXPECT_EQ(editor.FileName, name);
    EXPECT_TRUE(editor.Modified);
}

// The dialog comes first, then the question about replacing. No at the question ends the save with
// nothing changed, just as a cancelled dialog does.
TEST_F(SavingTest, ReplacingAnExistingFileIsAsked) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    WriteBytes(Folder / "other.sfd", "other bytes");
    editor.Modified = true;
    Choices.push_back({"other.sfd", TFFileEditor::sfNative});
    Host->Answers.push_back(mrNo);
    EXPECT_FALSE(editor.SaveAs(false));
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Flags, mbYes | mbNo);
    // The question gives the full path, so the user can tell apart files of the same name in
    // different folders.
    EXPECT_NE(Host->Messages[0].Text.find((Folder / "other.sfd").string()), std::string::npos);
    EXPECT_EQ(ReadBytes(Folder / "other.sfd"), "other bytes");
    EXPECT_TRUE(editor.Modified);

    Choices.push_back({"other.sfd", TFFileEditor::sfNative});
    Host->Answers.push_back(mrYes);
    EXPECT_TRUE(editor.SaveAs(false));
    EXPECT_NE(ReadBytes(Folder / "other.sfd"), "other bytes");
    // Cancelling the dialog saves nothing.
    editor.Modified = true;
    // No choice is queued here, which the scripted dialog takes as a cancel.
    EXPECT_FALSE(editor.SaveAs(false));
    EXPECT_TRUE(editor.Modified);
}

TEST_F(SavingTest, AnImportedDocumentSavesThroughSaveAs) {
    // song.mid beside an existing song.sfd: Save must not overwrite it unasked.
    {
        // The block ends the life of the score, the view and the stream before the editor opens
        // the file, so all that passes to the editor is what is on the disk.
        TQVScore score;
        BuildTestScore(score, 4);
        TQVScoreView view;
        view.SetScore(&score);
        // The score is laid out through a view before it is exported. The driver can be null,
        // hence the test.
        if (TQVLayoutDriver* driver = score.LayoutDriver()) driver->RunLayout(0, -1, -1);
        TQVMemoryStream midi;
        score.ExportMIDI(midi);
        midi.SaveToFile((Folder / "song.mid").string());
    }
    WriteBytes(Folder / "song.sfd", "the older native file");
    TFFileEditor& editor = OpenFile(Folder / "song.mid");
    AnswerDialogs(editor);
    // These two are what sends Save through the dialog; if the import set them otherwise, the rest
    // of the test would cover a plain save.
    ASSERT_EQ(editor.DocumentKind, 1);
    ASSERT_FALSE(editor.HasFileName);
    editor.Modified = true;

    Choices.push_back({"song.sfd", TFFileEditor::sfNative});
    Host->Answers.push_back(mrNo);
    // Save is called and not SaveAs. The document has no native name yet, so it opens the dialog
    // by itself and proposes the imported name with the native extension.
    EXPECT_FALSE(editor.Save());
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, (Folder / "song.sfd").string());
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Flags, mbYes | mbNo);
    EXPECT_EQ(ReadBytes(Folder / "song.sfd"), "the older native file");
    // After a refusal the document is still an import without a name, so the next Save asks again
    // and does not write to song.sfd.
    EXPECT_EQ(editor.DocumentKind, 1);
    EXPECT_FALSE(editor.HasFileName);

    Choices.push_back({"song.sfd", TFFileEditor::sfNative});
    Host->Answers.push_back(mrYes);
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_TRUE(editor.HasFileName);
    EXPECT_FALSE(editor.Modified);
    EXPECT_NE(ReadBytes(Folder / "song.sfd"), "the older native file");
    // The old file was kept as a backup copy.
    EXPECT_EQ(ReadBytes(Folder / "song.v1.sfb"), "the older native file");
}

// The write is made to fail after the backup has been taken. Save has to catch the exception, show
// its text and leave the kind, the modified flag and the save time as they were.
TEST_F(SavingTest, AFailedWriteKeepsTheOldFileAndTheDocumentState) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    const std::string before = ReadBytes(Folder / "song.sfd");
    editor.Modified = true;
    editor.DocumentKind = 1;
    editor.LastSaveTick = 5;
    Host->Ticks = 900;
    // Takes the place of the real writing, so song.sfd is never touched here and the error has a
    // known text to look for.
    editor.SaveServices.WriteScore = [](TQVScore&, const std::string&) { throw EQVError("The disk is full"); };
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(ReadBytes(Folder / "song.sfd"), before);
    // The copy is made before the write, so it exists even though the save failed.
    EXPECT_EQ(ReadBytes(Folder / "song.v1.sfb"), before);
    EXPECT_TRUE(editor.Modified);
    EXPECT_EQ(editor.DocumentKind, 1);
    // The host's clock stands at 900, so a 5 here shows that the time was not taken.
    EXPECT_EQ(editor.LastSaveTick, 5u);
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Icon, 0);
    EXPECT_EQ(Host->Messages[0].Flags, mbOk);
    EXPECT_NE(Host->Messages[0].Text.find("The disk is full"), std::string::npos);

    // Closing with Yes tries again, fails again and keeps the document open.
    Host->Messages.clear();
    Host->Answers.push_back(mrYes);
    // Yes means close only once saved. The save fails, so the answer is false and the edits are
    // not lost with the window. The two messages are the close question and then the error, in
    // that order.
    EXPECT_FALSE(editor.QueryClose());
    ASSERT_EQ(Host->Messages.size(), 2u);
    EXPECT_EQ(Host->Messages[0].Flags, mbYes | mbNo | mbCancel);
    EXPECT_EQ(Host->Messages[1].Flags, mbOk);
}

TEST_F(SavingTest, ABackupCopyThatCannotBeWrittenWholeIsRemovedAndReported) {
    // A disk that takes only 2,000 bytes more per file: the copy of a larger
    // document fails half-way (the file size limit stands in for a full disk).
    TFFileEditor& editor = MakeEditor();
    SetBackups(true, true, 1);
    const fs::path folder = Folder / "full";
    fs::create_directories(folder);
    WriteBytes(folder / "Song.v1.sfb", "the older copy");
    // Written before the limit is set, since the limit would cut this file short as well.
    WriteBytes(folder / "Song.sfd", std::string(10000, 'd'));
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A write past the size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored the write just fails with an error, as it would on a full disk.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards without special rights.
    limit.rlim_cur = 2000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit holds for the whole process, so it spans this one call and is lifted before any
    // check may write output. MakeBackup returns its failure as text, and an empty text means
    // success.
    const std::string failure = editor.MakeBackup((folder / "Song.sfd").string());
    // The limit goes back before the signal handler. The other way round, a large write in between
    // could end the process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    // No part copy, no temporary file, the older copy kept; said so (for
    // the save to tell), under the copy's name.
    EXPECT_EQ(Names(folder, ""), (std::set<std::string>{"Song.sfd", "Song.v1.sfb"}));
    EXPECT_EQ(ReadBytes(folder / "Song.v1.sfb"), "the older copy");
    const std::string copy = (folder / "Song.v2.sfb").string();
    // A search that may only match at position 0 works as a test for the start of the text. What
    // follows is the system's own reason, whose wording varies, so it is not compared.
    EXPECT_EQ(failure.rfind("The backup copy " + copy + " could not be made (Error writing file \"" + copy + "\": ", 0),
              0u)
        << failure;
    EXPECT_TRUE(Host->Messages.empty());

    // With room the copy is made and the older one pruned.
    EXPECT_EQ(editor.MakeBackup((folder / "Song.sfd").string()), "");
    EXPECT_EQ(Names(folder, ""), (std::set<std::string>{"Song.sfd", "Song.v2.sfb"}));
    EXPECT_EQ(ReadBytes(folder / "Song.v2.sfb"), std::string(10000, 'd'));
    EXPECT_TRUE(Host->Messages.empty());
}

// A save clears away the temporary files carrying its own document's prefix and leaves all the
// others, whether or not anyone still uses them.
TEST_F(SavingTest, TheNextSaveRemovesWhatAKilledSaveLeft) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    SetBackups(true, true, 3);
    // What a save killed after writing its temporary file leaves, for this
    // document and for its backup copy; a save of another document now
    // running (its file locked); another program's file.
    const std::string ours = TemporaryFilePrefix("song.sfd");
    const std::string other = TemporaryFilePrefix("other.sfd");
    for (const std::string& name :
         std::vector<std::string>{ours + "a1b2c3.tmp", ours + "zzzzzz.tmp", other + "q1w2e3.tmp", "md123456.tmp"})
        WriteBytes(Folder / name, ReadBytes(Folder / "song.sfd"));
    const std::string running = other + "r1u2n3.tmp";
    WriteBytes(Folder / running, "half");
    // A flock lock belongs to the open file, so the descriptor must stay open until the check
    // after the save; closing it earlier would drop the lock.
    const int held = ::open((Folder / running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The non-blocking form makes the test fail at once, and not hang, should the lock be taken
    // already.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    editor.Modified = true;
    ASSERT_TRUE(editor.Save());
    // Of the five files present, just the two with the prefix of song.sfd are gone. The save's own
    // temporary file would show up here too if it stayed behind.
    EXPECT_EQ(Names(Folder, ".tmp"), (std::set<std::string>{other + "q1w2e3.tmp", running, "md123456.tmp"}));
    ::close(held);
    EXPECT_TRUE(Host->Messages.empty());
}

TEST_F(SavingTest, ReadOnlyFilesAndOldVersionsAreAsked) {
    TFFileEditor& editor = OpenAnswering("song.sfd");
    const std::string before = ReadBytes(Folder / "song.sfd");
    // The name is compared with the editor's at the moment of asking. It makes song.sfd read-only
    // at first, but after Save as has renamed the document it would refuse copy.sfd as well, so
    // the hook is taken out before the second half.
    editor.SaveServices.FileWritable = [&](const std::string& name) { return name != editor.FileName; };
    editor.Modified = true;

    // Cancel: nothing is written and no dialog opens.
    Host->Answers.push_back(mrCancel);
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(Host->Messages.back().Flags, mbOk | mbCancel);
    EXPECT_TRUE(Requests.empty());
    // OK opens Save as; its result is the result of the save.
    Host->Answers.push_back(mrOk);
    // OK is answered but no choice is queued, so the dialog opens and is cancelled, and that
    // cancel becomes the result of Save.
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(Requests.size(), 1u);
    Host->Answers.push_back(mrOk);
    Choices.push_back({"copy.sfd", TFFileEditor::sfNative});
    EXPECT_TRUE(editor.Save());
    EXPECT_EQ(editor.FileName, (Folder / "copy.sfd").string());
    EXPECT_EQ(ReadBytes(Folder / "song.sfd"), before);
    // The write went to another name, so song.sfd was not replaced and needs no copy.
    EXPECT_FALSE(fs::exists(Folder / "song.v1.sfb"));

    // A score read from an old format version is asked about; No writes nothing.
    editor.SaveServices.FileWritable = nullptr;
    // Set by hand to a version older than the current one, which spares the test a stored old
    // file.
    editor.QVScore->SetFileVersion(768);
    editor.Modified = true;
    const std::string copy = ReadBytes(Folder / "copy.sfd");
    Host->Messages.clear();
    Host->Answers.push_back(mrNo);
    EXPECT_FALSE(editor.Save());
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Flags, mbYes | mbNo);
    EXPECT_EQ(ReadBytes(Folder / "copy.sfd"), copy);
    // The question comes before the backup, so a No leaves no copy behind either.
    EXPECT_FALSE(fs::exists(Folder / "copy.v1.sfb"));
    EXPECT_TRUE(editor.Modified);
    Host->Answers.push_back(mrYes);
    EXPECT_TRUE(editor.Save());
    // Saving brings the score to the current version, so the question would not come up again at
    // the next save.
    EXPECT_EQ(editor.QVScore->FileVersion(), QVFileVersion);
}

// No choice is ever queued, so each dialog is cancelled and only its proposal is looked at. A
// part's name is its index plus one in two digits, then the document's name, then the part's:
// index 2 of Song gives "03 Song Flute".
TEST_F(SavingTest, PieceAndPartNamesAreProposed) {
    TFFileEditor& editor = OpenAnswering("Song.sfd", 2, 12);
    TQVPiece* piece = editor.QVScore->GetPiece(0);
    ASSERT_EQ(piece->GetPartCount(), 12);
    piece->GetPart(2)->SetName("Flute");
    // Index 9 has no name of its own here and sits on the drum channel, so it is proposed as
    // Percussion. Part 0, also unnamed, gets its instrument's name.
    piece->GetPart(9)->SetChannel(9);
    piece->GetPart(11)->SetName("Oboe");
    struct TCase {
        int Part;
        std::string Expected;
    };
    const std::vector<TCase> cases = {
        {2, "03 Song Flute.sfd"},
        {9, "10 Song Percussion.sfd"},
        {11, "12 Song Oboe.sfd"},
        {0, "01 Song Acoustic Grand Piano.sfd"},
    };
    for (const TCase& c : cases) {
        editor.QVWindow->FCursorPart = c.Part;
        Requests.clear();
        EXPECT_FALSE(editor.SavePart());
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].FileName, (Folder / c.Expected).string());
    }
    // A slash would turn the name into a folder and a file, and a tab is a control character; both
    // become underscores, while the blank stays.
    piece->GetPart(11)->SetName("Oboe/English horn\t2");
    editor.QVWindow->FCursorPart = 11;
    Requests.clear();
    editor.SavePart();
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, (Folder / "12 Song Oboe_English horn_2.sfd").string());

    // Pieces: the title (made safe) or a numbered name.
    Requests.clear();
    editor.SavePiece();
    piece->SetName("a/b");
    editor.SavePiece();
    ASSERT_EQ(Requests.size(), 2u);
    // Checked by its start and its end only, so the word between the document's name and the
    // number may change without breaking the test.
    const std::string numbered = Requests[0].FileName;
    EXPECT_EQ(numbered.rfind((Folder / "Song ").string(), 0), 0u) << numbered;
    EXPECT_EQ(numbered.substr(numbered.size() - 5), "1.sfd") << numbered;
    EXPECT_EQ(Requests[1].FileName, (Folder / "Song a_b.sfd").string());
}

TEST_F(SavingTest, PieceAndPartSavesWriteAFileOfTheirOwn) {
    TFFileEditor& editor = OpenAnswering("Song.sfd", 2, 3);
    editor.Modified = true;
    editor.QVWindow->FCursorPart = 1;
    Choices.push_back({"part.txt", TFFileEditor::sfNative});
    // Unlike an export through Save as, a part save that worked returns true, though the document
    // itself has not been saved.
    EXPECT_TRUE(editor.SavePart());
    TQVScore part;
    part.LoadFromFile((Folder / "part.txt.sfd").string());
    ASSERT_EQ(part.GetPieceCount(), 1);
    // The document has three parts, so a single one shows that the file holds the chosen part and
    // not the whole score.
    EXPECT_EQ(part.GetPiece(0)->GetPartCount(), 1);
    Choices.push_back({"piece.SFD", TFFileEditor::sfNative});
    EXPECT_TRUE(editor.SavePiece());
    // The extension comes out in lower case even though SFD was typed, whereas Save as keeps the
    // typed case.
    EXPECT_TRUE(fs::exists(Folder / "piece.sfd"));
    // The document keeps its name and state.
    EXPECT_EQ(editor.FileName, (Folder / "Song.sfd").string());
    EXPECT_TRUE(editor.Modified);

    // An existing file is asked about; a failing write is reported.
    Choices.push_back({"piece.sfd", TFFileEditor::sfNative});
    Host->Answers.push_back(mrNo);
    EXPECT_FALSE(editor.SavePiece());
    // The target does not exist, so no question comes up. The failure is thus the second message,
    // after the question about piece.sfd.
    Choices.push_back({"missing/piece.sfd", TFFileEditor::sfNative});
    EXPECT_FALSE(editor.SavePiece());
    ASSERT_EQ(Host->Messages.size(), 2u);
    EXPECT_EQ(Host->Messages[1].Flags, mbOk);
    EXPECT_NE(Host->Messages[1].Text.find("Error"), std::string::npos);
}

// A host with the program's playback, so that closing stops it.
class TPlayingHost : public TTestHost {
public:
    using TTestHost::TTestHost;
    // Held by value, so it lives exactly as long as the host and the pointer handed out is never
    // null.
    TQVPlaybackModule Module;
    TQVPlaybackModule* PlaybackModule() override { return &Module; }
};

TEST_F(SavingTest, QueryCloseAsksForModifiedDocuments) {
    struct TCase {
        const char* Label;
        bool Modified;
        // mrNone means that no question is expected, so no answer is queued for it.
        int Answer;
        bool Expected;
        bool Saved;
    };
    const std::vector<TCase> cases = {
        {"cancel", true, mrCancel, false, false},
        {"no", true, mrNo, true, false},
        {"yes", true, mrYes, true, true},
        {"unchanged", false, mrNone, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        // The editor goes before the host, because it works with the host and its playback for as
        // long as it exists. Each case starts with a new pair, so no message or answer is carried
        // over.
        Editor.reset();
        Host.reset();
        Host = std::make_unique<TPlayingHost>(Ini);
        const fs::path file = Folder / (std::string(c.Label) + ".sfd");
        WriteTestScore(file, 2);
        TFFileEditor& editor = OpenFile(file);
        const std::string before = ReadBytes(file);
        editor.Modified = c.Modified;
        // Started in each case, so the last check can tell a close that stopped the playing from
        // one that left it running.
        editor.QVWindow->StartPlay();
        if (c.Answer != mrNone) Host->Answers.push_back(c.Answer);
        EXPECT_EQ(editor.QueryClose(), c.Expected);
        EXPECT_EQ(Host->Messages.size(), c.Modified ? 1u : 0u);
        // No closes without saving and leaves the flag set; only a save that worked clears it.
        EXPECT_EQ(editor.Modified, c.Modified && !c.Saved);
        // A save makes a backup first, so the copy shows whether one ran at all.
        EXPECT_EQ(fs::exists(Folder / (std::string(c.Label) + ".v1.sfb")), c.Saved);
        if (!c.Saved) EXPECT_EQ(ReadBytes(file), before);
        // Only a cancelled close goes on playing.
        EXPECT_EQ(editor.QVWindow->FPlaying.load(), c.Answer == mrCancel);
    }
}

} // namespace
} // namespace qvtest
