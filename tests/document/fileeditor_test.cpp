// The document form's creation from the settings and the loading of files:
// native, imported from other formats, unreadable.
#include "tests/document/testhost.h"

#include "controls/buttons/charbutton.h"
#include "controls/buttons/hideshow.h"
#include "controls/language/language.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuwindow.h"
#include "platform/base/exception.h"
#include "platform/base/streams.h"

#include <QSplitter>

#include <fstream>

namespace qvtest {
namespace {

using namespace qv;

using FileEditorTest = TDocumentTest;

TEST_F(FileEditorTest, NewFormIsUntitledAndLoadsNothing) {
    TFFileEditor& editor = MakeEditor();
    // The placeholder name has an extension but stands for no file, which HasFileName tells apart.
    // The caption drops the extension.
    EXPECT_EQ(editor.FileName, "Untitled.sfd");
    EXPECT_EQ(editor.Caption(), "Untitled");
    EXPECT_FALSE(editor.HasFileName);
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_FALSE(editor.Modified);
    ASSERT_NE(editor.QVWindow, nullptr);
    EXPECT_EQ(editor.GetActiveWindow(), editor.QVWindow);
    EXPECT_EQ(editor.QVWindow->parentWidget(), editor.PEditor);
    EXPECT_EQ(editor.PEditor->parentWidget(), static_cast<QWidget*>(editor.SLeft));
    // The name the form already has loads nothing.
    editor.SetFileName("Untitled.sfd");
    EXPECT_EQ(editor.QVScore->GetPieceCount(), 0);
    // The whole-document, active-part and transpose buttons start hidden.
    for (QWidget* hidden : std::initializer_list<QWidget*>{editor.CBPiece, editor.CBPart, editor.CBTranspose})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
}

TEST_F(FileEditorTest, StoredValuesOutOfRangeTakeSafeValues) {
    // The form reads the stored values while it is created, so presets must be written before
    // MakeEditor().
    Preset("FFileEditor", "Editor", 7);
    Preset("Score", "ViewStyle", 3);
    Preset("FFileEditor", "PagePerHorz", 5);
    Preset("FFileEditor", "LeftWidth", -50);
    TFFileEditor& editor = MakeEditor();
    EXPECT_EQ(editor.RequestedLane, TQVLaneKind::lkNone);
    EXPECT_EQ(editor.QVWindow->DataStyle, TQVDataStyle::dsNormal);
    // Five pages in a row is a valid value and is kept. It has no button of its own, so the one
    // for many pages shows it.
    EXPECT_EQ(editor.QVWindow->PagePerHorz, 5);
    EXPECT_TRUE(editor.CBPagePerHorz1->isHidden());
    EXPECT_TRUE(editor.CBPagePerHorz2->isHidden());
    EXPECT_FALSE(editor.CBPagePerHorzN->isHidden());
    // A negative width is raised to 30 and not taken over.
    EXPECT_EQ(editor.LeftWidth, 30);
}

TEST_F(FileEditorTest, StoredViewSettingsReachTheWindow) {
    struct Case {
        int Editor, ViewStyle, PagePerHorz, EventStyle;
        bool NoteShow, SpecialShow, RuleShow;
        TQVLaneKind Lane;
        TQVDataStyle Style;
        int ExpectedPerRow;
    };
    // The page counts 0 and -3 both become 1, while 2 is kept. The stored editor numbers 20, 6 and
    // 1 stand for the split, tempo and velocity lanes, and each case has another view and event
    // style.
    const Case cases[] = {
        {20, 1, 2, 0, true, false, false, TQVLaneKind::lkSplit, TQVDataStyle::dsActiveVoice, 2},
        {6, 2, 0, 2, false, true, true, TQVLaneKind::lkTempo, TQVDataStyle::dsColorVoices, 1},
        {1, 0, -3, 1, false, true, true, TQVLaneKind::lkVelocity, TQVDataStyle::dsNormal, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Editor);
        // Each case needs a fresh start: the form goes before the host it works with, and the
        // settings file is deleted so that no value of the case before remains.
        Editor.reset();
        Host.reset();
        fs::remove(Ini);
        Preset("FFileEditor", "Editor", c.Editor);
        Preset("Score", "ViewStyle", c.ViewStyle);
        Preset("FFileEditor", "PagePerHorz", c.PagePerHorz);
        Preset("FFileEditor", "EventStyle", c.EventStyle);
        PresetBool("Score", "NoteShow", c.NoteShow);
        PresetBool("Score", "SpecialShow", c.SpecialShow);
        PresetBool("Score", "RuleShow", c.RuleShow);
        TFFileEditor& editor = MakeEditor();
        EXPECT_EQ(editor.RequestedLane, c.Lane);
        EXPECT_EQ(editor.QVWindow->DataStyle, c.Style);
        EXPECT_EQ(editor.QVWindow->PagePerHorz, c.ExpectedPerRow);
        EXPECT_EQ(editor.QVWindow->FNoteShow, c.NoteShow);
        EXPECT_EQ(editor.QVWindow->FSpecialShow, c.SpecialShow);
        EXPECT_EQ(editor.QVWindow->Rule().Visible(), c.RuleShow);
        // The buttons must agree with the window, as both are set from the same stored value.
        EXPECT_EQ(editor.CBRule->Down(), c.RuleShow);
        EXPECT_EQ(editor.CBNoteShow->Down(), c.NoteShow);
        EXPECT_EQ(editor.CBSpecialShow->Down(), c.SpecialShow);
        // Just one of the three event buttons is visible, chosen by the event style: 0 for all, 1
        // for score events, 2 for invisible ones.
        EXPECT_EQ(!editor.CBAllEvents->isHidden(), c.EventStyle == 0);
        EXPECT_EQ(!editor.CBScoreEvents->isHidden(), c.EventStyle == 1);
        EXPECT_EQ(!editor.CBInvisibleEvents->isHidden(), c.EventStyle == 2);
    }
}

TEST_F(FileEditorTest, ProgramSettingsAndPalettesReachTheScore) {
    // The host is made first so that its settings are in place when MakeEditor() builds the form
    // from them.
    TTestHost& host = MakeHost();
    host.Settings.SetCursorBlink(false);
    host.Settings.SetHideShow(true);
    host.Settings.SetAddState(1);
    host.WithPalettes = true;
    host.PaletteState.Exists = true;
    // The three options are tuplet bracket, format and number, in this order. The middle one
    // differs from the others, so a mix-up with either neighbour would show.
    host.PaletteState.Options = {false, true, false};
    TFFileEditor& editor = MakeEditor();
    EXPECT_FALSE(editor.QVWindow->FCursorBlink);
    EXPECT_TRUE(editor.QVWindow->FHideShow);
    EXPECT_EQ(editor.QVScore->AddState, TQVAddState::asInsert);
    EXPECT_FALSE(editor.QVScore->FTupletBracket);
    EXPECT_TRUE(editor.QVScore->FTupletFormat);
    EXPECT_FALSE(editor.QVScore->FTupletNumber);
    // The settings applied while the form was made laid nothing out.
    EXPECT_FALSE(editor.QVScore->FLayoutLocked);
}

TEST_F(FileEditorTest, ContextMenuHasFretsAndTheMainFormsActions) {
    TTestHost& host = MakeHost();
    QAction* cut = host.AddAction("ACut", "Cut");
    int cuts = 0;
    QObject::connect(cut, &QAction::triggered, [&] { ++cuts; });
    // A disabled action shows that the menu item takes over the state its action has at creation.
    host.AddAction("AAddPage", "Increase page count")->setEnabled(false);
    TFFileEditor& editor = MakeEditor();
    // The loop below indexes all 24 items, frets 0 to 23, so a wrong count must end the test here.
    ASSERT_EQ(editor.FretItems.size(), 24u);
    for (int fret = 0; fret < 24; ++fret) {
        EXPECT_EQ(editor.FretItems[fret]->Caption().toStdString(), std::to_string(fret));
        EXPECT_EQ(editor.FretItems[fret]->Kind(), TECItemKind::ikCheckBox);
        EXPECT_EQ(editor.FretItems[fret]->Data, fret);
        EXPECT_EQ(editor.FretItems[fret]->Parent(), editor.MIFret);
    }
    int visible = 0;
    for (const auto& [name, item] : editor.BoundItems) {
        // The object name swaps the action's leading letter for "MI": "ACut" gives "MICut".
        EXPECT_EQ(item->objectName().toStdString(), "MI" + name.substr(1));
        if (item->Visible()) ++visible;
        if (name == "ACut") {
            EXPECT_EQ(item->Action(), cut);
            EXPECT_EQ(item->Caption().toStdString(), "Cut");
            // Clicking the item must trigger the host's action, which raises the counter checked
            // after the loop.
            item->Click();
        }
        if (name == "AAddPage") EXPECT_FALSE(item->Enabled());
    }
    EXPECT_EQ(visible, 2); // the actions the host has; the others are hidden
    EXPECT_EQ(cuts, 1);
    // The items follow their actions' later changes.
    host.Actions["AAddPage"]->setEnabled(true);
    cut->setText("Cut out");
    for (const auto& [name, item] : editor.BoundItems) {
        if (name == "AAddPage") EXPECT_TRUE(item->Enabled());
        if (name == "ACut") EXPECT_EQ(item->Caption().toStdString(), "Cut out");
    }
}

// Every caption and hint of the form's language record reaches a control.
TEST_F(FileEditorTest, LanguageRecordReachesTheControls) {
    TFFileEditor& editor = MakeEditor();
    ASSERT_NE(editor.FLFileEditor, nullptr);
    const TECApplyReport report = editor.FLFileEditor->ApplyFormLanguage();
    EXPECT_TRUE(report.Found);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(report.Unset.empty()) << report.Unset.front();
    EXPECT_EQ(editor.CBPagePerHorzN->toolTip().toStdString(), "A lot of pages per line");
    EXPECT_EQ(editor.MIFret->Caption().toStdString(), "Fret");
    EXPECT_EQ(editor.Message(65), "Left offset of the staff");
}

TEST_F(FileEditorTest, OpensANativeScore) {
    // A fixed clock value set before opening makes the time of the last save predictable.
    MakeHost().Ticks = 4242;
    TFFileEditor& editor = OpenScore("song.sfd", 6);
    EXPECT_EQ(editor.FileName, (Folder / "song.sfd").string());
    EXPECT_EQ(editor.Caption(), "song");
    EXPECT_TRUE(editor.HasFileName);
    EXPECT_EQ(editor.DocumentKind, 0);
    EXPECT_FALSE(editor.Modified);
    EXPECT_FALSE(editor.QVScore->Modified());
    EXPECT_EQ(editor.LastSaveTick, 4242u);
    ASSERT_EQ(editor.QVScore->GetPieceCount(), 1);
    EXPECT_GE(editor.QVWindow->FPageCount, 1);
    // A change of the score marks the document and refreshes the actions.
    const int before = Host->UpdateActionsCount;
    editor.QVScore->Changed();
    EXPECT_TRUE(editor.Modified);
    EXPECT_GT(Host->UpdateActionsCount, before);
}

TEST_F(FileEditorTest, FileNamesCompareExactly) {
    TFFileEditor& editor = OpenScore("song.sfd");
    WriteTestScore(Folder / "Song.sfd", 9);
    // The same name loads nothing; another letter case is another file.
    editor.QVScore->Changed();
    editor.SetFileName((Folder / "song.sfd").string());
    EXPECT_TRUE(editor.Modified);
    editor.SetFileName((Folder / "Song.sfd").string());
    EXPECT_FALSE(editor.Modified);
    EXPECT_EQ(editor.Caption(), "Song");
    // Nine columns are the sign that the second file was read, not the first one again.
    EXPECT_EQ(editor.QVScore->GetPiece(0)->GetColumnCount(), 9);
}

// A score read from another format is named as a native document next to
// it, but has no file of its own: saving must ask where.
TEST_F(FileEditorTest, ImportedFilesBecomeUnsavedNativeDocuments) {
    // The MIDI and MusicXML files are written from a laid-out score.
    {
        TFFileEditor& source = OpenScore("source.sfd", 4);
        // The exports come from an opened score, so the import is tested on files this program
        // writes itself. The Guitar Pro file is copied from the test data instead.
        ReplaceFile((Folder / "song.mid").string(), [&](TQVStream& s) { source.QVScore->ExportMIDI(s); });
        ReplaceFile((Folder / "song.xml").string(), [&](TQVStream& s) { source.QVScore->SaveToMusicXML(s); });
        fs::copy_file(fs::path(QV_TEST_DATA_DIR) / "fuzz-guitarpro" / "every-block.gp4", Folder / "song.gp4");
    }
    for (const char* name : {"song.mid", "song.xml", "song.gp4"}) {
        SCOPED_TRACE(name);
        TFFileEditor& editor = OpenFile(Folder / name);
        // All three formats take the same native name, as only the extension is exchanged.
        EXPECT_EQ(editor.FileName, (Folder / "song.sfd").string());
        EXPECT_EQ(editor.Caption(), "song");
        EXPECT_FALSE(editor.Modified);
        EXPECT_EQ(editor.DocumentKind, 1);
        // This is what makes saving ask for a place, although FileName is already filled in.
        EXPECT_FALSE(editor.HasFileName);
        EXPECT_GE(editor.QVScore->GetPieceCount(), 1);
    }
    // Importing only names the native file and does not write it.
    EXPECT_FALSE(fs::exists(Folder / "song.sfd"));
}

TEST_F(FileEditorTest, UnreadableFileRaisesAndLeavesNoDocument) {
    std::ofstream(Folder / "broken.sfd") << "not a score";
    TFFileEditor& editor = MakeEditor();
    // A damaged and a missing file raise the same exception type. The form shows no message
    // itself, so telling the user is left to the caller.
    EXPECT_THROW(editor.SetFileName((Folder / "broken.sfd").string()), EQVError);
    EXPECT_THROW(editor.SetFileName((Folder / "missing.sfd").string()), EQVError);
    EXPECT_TRUE(Host->Messages.empty());
}

// The tab the client panel went into may free it first: the form then
// frees only its score.
TEST_F(FileEditorTest, ClientPanelFreedByItsTab) {
    TFFileEditor& editor = OpenScore();
    auto tab = std::make_unique<QWidget>();
    // With the new parent the panel belongs to the tab, and Qt deletes it when the tab is
    // destroyed in the next step.
    editor.PClient->setParent(tab.get());
    tab.reset();
    // The score window went with the panel and must have left the score's list, or the score would
    // keep a pointer to a deleted window.
    EXPECT_EQ(editor.QVScore->GetWindowCount(), 0);
    // Destroying the form now must not free the panel a second time.
    Editor.reset();
}

TEST_F(FileEditorTest, LessonsShowOnePieceAtATime) {
    TFFileEditor& editor = OpenScore();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsComposition);
    editor.SetLesson(true);
    EXPECT_TRUE(editor.GetLesson());
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsPiece);
    editor.SetLesson(false);
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsComposition);
    // A lesson book opened from a file comes up as lessons.
    TFFileEditor& lesson = MakeEditor();
    // Set on the still empty score so that loading finds it and switches the view, without a call
    // to SetLesson().
    lesson.QVScore->FLessonMode = 1;
    // The file must exist from the OpenScore() at the top, since a missing one raises.
    lesson.SetFileName((Folder / "song.sfd").string());
    EXPECT_EQ(lesson.QVScore->ViewStyle(), TQVViewStyle::vsPiece);
}

TEST_F(FileEditorTest, GrabOfATwoPageScore) {
    TFFileEditor& editor = OpenScore("two-pages.sfd", 90, 2);
    // The panel gets its size before the pages are arranged and the picture is taken.
    editor.PClient->resize(1280, 800);
    EXPECT_GE(editor.QVWindow->FPageCount, 2);
    // The handler is called directly with its own button, as a click would do. From one page in a
    // row it goes on to two.
    editor.CBPagePerHorz1->OnClick(*editor.CBPagePerHorz1);
    EXPECT_EQ(editor.QVWindow->PagePerHorz, 2);
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "document-two-pages"));
    EXPECT_TRUE(SaveDocumentGrab(*editor.PBottomHide, "document-view-buttons", 4));
}

} // namespace
} // namespace qvtest
