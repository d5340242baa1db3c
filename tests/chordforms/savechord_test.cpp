// "Save chord" and "Save chord as" on the main form: the chord selected in
// the score becomes a library chord voiced on C, named from its notes, with
// its button on the palette and its file kept across a restart; without a
// chord the commands are off and do nothing.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editing/editing.h"
#include "editor/chords/chordlibrary.h"
#include "editor/chords/forms/chordproperties.h"
#include "editor/chords/forms/selectedchord.h"
#include "editor/shell/chordspanel.h"
#include "editor/shell/savechord.h"
#include "model/columnlayout.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "scorewindow/window.h"
#include "tests/chordforms/chordsfixture.h"

#include <QLineEdit>

namespace qvtest {
namespace {

using namespace qv;

// A chord tone to enter: letter 1 (C) .. 7 (B), octave, entry code (50 flat,
// 52 sharp, 0 none).
struct TTone {
    uint8_t Step;
    int16_t Octave;
    uint8_t Code;
};

// "pitch:marks" of the description's notes, e.g. "50 52:0 54".
std::string NotesText(const TQVChordDescription& d) {
    std::string text;
    for (const auto& note : d.Notes) {
        char pitch[4];
        std::snprintf(pitch, sizeof pitch, "%02X", note->Data().U8(NoteRec::Pitch));
        text += (text.empty() ? "" : " ") + std::string(pitch);
        for (int i = 0; i < note->GetChildCount(); ++i)
            if (const auto* mark = dynamic_cast<const TQVMark*>(note->GetChild(i)))
                text += ":" + std::to_string(mark->Value());
    }
    return text;
}

class SaveChordTest : public ShellFixture {
protected:
    void TearDown() override {
        SaveChordDialogRunner() = nullptr;
        ShellFixture::TearDown();
    }
    TQVChordsPanel& Panel() {
        auto* panel = dynamic_cast<TQVChordsPanel*>(Form->ToolPanel(tlChords));
        EXPECT_TRUE(panel);
        return *panel;
    }
    TQVChordLibrary& Library() { return Panel().Palette().Library(); }
    TQVMeasure& FirstMeasure(TFFileEditor& editor) { return *editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0); }

    // The notes of the first measure at tick 0.
    std::vector<TQVItem*> FirstChord(TFFileEditor& editor) {
        std::vector<TQVItem*> notes;
        for (TQVItem* item : FirstMeasure(editor).Items())
            if (item->ItemType() == itNote && item->Data().U16(NoteRec::Position) == 0) notes.push_back(item);
        return notes;
    }
    // Enters the tones as one chord at the cursor (the first tick).
    void EnterChord(TFFileEditor& editor, const std::vector<TTone>& tones) {
        std::vector<TQVEditing::TChordNote> notes;
        for (const TTone& t : tones) {
            TQVEditing::TChordNote& n = notes.emplace_back();
            n.Step = t.Step;
            n.Octave = t.Octave;
            n.Code = t.Code;
        }
        EditingOf(*editor.QVScore).InsertChordNotes(static_cast<int>(notes.size()), notes, 64, nullptr, 0, false);
    }
    // Selects exactly these items through their layout records.
    void SelectOnly(TFFileEditor& editor, const std::vector<TQVItem*>& items) {
        TQVWindow& window = *editor.GetActiveWindow();
        window.RenderPending();
        window.ClearSelection(true);
        TQVPiece* piece = editor.QVScore->GetPiece(0);
        for (const TQVItem* item : items)
            for (int c = 0; c < piece->GetColumnCount(); ++c)
                if (TQVColumnLayout* column = piece->GetColumnLayout(c))
                    if (TQVCalcItem* layout = window.FindItemLayout(column, item)) {
                        window.SelectItem(layout, false);
                        break;
                    }
    }
    // Answers the chord properties with this file name and Save (or
    // Cancel); counts the dialogs shown.
    void AnswerDialog(const std::string& fileName, bool save = true, const std::string& grab = "") {
        SaveChordDialogRunner() = [this, fileName, save, grab](TFChordProperties& dialog) {
            ++Dialogs;
            if (!grab.empty()) {
                dialog.show();
                EXPECT_TRUE(SaveChordsGrab(dialog, grab));
            }
            ShownNames.push_back(dialog.Description() ? dialog.Description()->ChordDisplayName() : "");
            dialog.OnMessage = [this](const std::string&, const std::string& text, uint8_t, uint16_t) {
                Messages.push_back(text);
                return int(mrOk);
            };
            dialog.EFileName->setText(QString::fromStdString(fileName));
            if (!save) return int(QDialog::Rejected);
            dialog.BBSaveClick();
            return dialog.result();
        };
    }
    // Opens the Templates menu's refresh as the menu bar does.
    void ShowTemplatesMenu() {
        TECMenuItem* templates = Form->MMProgramModule->Item()->Find("MITemplates");
        ASSERT_TRUE(templates && templates->OnMenuShow);
        templates->OnMenuShow(templates);
    }

    int Dialogs = 0;
    std::vector<std::string> ShownNames;
    std::vector<std::string> Messages;
};

TEST_F(SaveChordTest, TheSelectedChordGoesIntoTheLibraryVoicedOnC) {
    MakeForm();
    TFFileEditor& editor = AddDocument("song.sfd", false);
    EnterChord(editor, {{1, 5, 0}, {3, 5, 0}, {5, 5, 0}});
    SelectOnly(editor, FirstChord(editor));
    ASSERT_EQ(editor.SelectedChordNotes().size(), 3u);
    ShowTemplatesMenu();
    EXPECT_TRUE(Form->ASaveChord->isEnabled());
    EXPECT_TRUE(Form->ASaveChordAs->isEnabled());

    AnswerDialog("major");
    Form->ASaveChord->trigger();
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(Messages.empty());
    ASSERT_EQ(Library().Count(), 1u);
    const TQVChordDescription& saved = *Library().Entries().front();
    EXPECT_EQ(saved.FileName, "major");
    EXPECT_EQ(NotesText(saved), "50 52 54");
    EXPECT_EQ(saved.ChordDisplayName(), "X");
    EXPECT_TRUE(fs::exists(ChordFilePath(Library().Folders().UserTemplates, "major")));
    // The palette shows it at once and after a restart.
    EXPECT_EQ(Panel().Palette().LibraryButtons().size(), 1u);
    Form.reset();
    MakeForm();
    ASSERT_EQ(Library().Count(), 1u);
    EXPECT_EQ(NotesText(*Library().Entries().front()), "50 52 54");
    EXPECT_EQ(Panel().Palette().LibraryButtons().size(), 1u);
}

// Each chord keeps its intervals and spelling on C, an accidental mark where
// the moved note is not natural, and is named as "Calculate chords" names it.
TEST_F(SaveChordTest, ChordsOnOtherRootsAreMovedOntoCWithTheirNames) {
    struct TCase {
        std::vector<TTone> Tones;
        const char* Notes;
        const char* Name;
    };
    const TCase cases[] = {
        // D F# A: C E G
        {{{2, 5, 0}, {4, 5, 52}, {6, 5, 0}}, "50 52 54", "X"},
        // D F A C: C Eb G Bb, the seventh above the octave line
        {{{2, 5, 0}, {4, 5, 0}, {6, 5, 0}, {1, 6, 0}}, "50 52:0 54 56:0", "Xm7"},
        // Bb D F (root in another octave than its third): C E G from C5
        {{{7, 4, 50}, {2, 5, 0}, {4, 5, 0}}, "40 42 44", "X"},
        // G# E C entered top down (the root found by pitch): C E G#
        {{{5, 5, 52}, {3, 5, 0}, {1, 5, 0}}, "50 52 54:2", "Xaug"},
        // E G# C: the C is a sixth above E, kept as Ab above C (named by
        // its sound)
        {{{3, 5, 0}, {5, 5, 52}, {1, 6, 0}}, "50 52 55:0", "Xaug"},
        // F# A C (diminished): C Eb Gb
        {{{4, 5, 52}, {6, 5, 0}, {1, 6, 0}}, "50 52:0 54:0", "Xdim"},
    };
    MakeForm();
    TFFileEditor& editor = AddDocument("song.sfd", false);
    for (const TCase& c : cases) {
        EnterChord(editor, c.Tones);
        const auto description = ChordDescriptionFromNotes(FirstChord(editor));
        ASSERT_TRUE(description);
        EXPECT_EQ(NotesText(*description), c.Notes) << c.Name;
        EXPECT_EQ(description->ChordDisplayName(), c.Name);
        EXPECT_FALSE(description->Loaded);
    }
    // One note is no chord.
    EXPECT_FALSE(ChordDescriptionFromNotes({FirstChord(editor).front()}));
    EXPECT_FALSE(ChordDescriptionFromNotes({}));
}

// Notes that take their sharp or flat from the key signature sound with it.
TEST_F(SaveChordTest, TheKeySignatureAltersTheNotesItCovers) {
    struct TCase {
        uint8_t Key; // sharps, or 10 + flats
        std::vector<TTone> Tones;
        const char* Notes;
        const char* Name;
    };
    const TCase cases[] = {
        // D major: D F A sounds D F# A
        {2, {{2, 5, 0}, {4, 5, 0}, {6, 5, 0}}, "50 52 54", "X"},
        // B flat major: B D F sounds Bb D F
        {12, {{7, 4, 0}, {2, 5, 0}, {4, 5, 0}}, "40 42 44", "X"},
        // D major, F flat written: its own flat wins over the key (C Ebb G,
        // which sounds C D G)
        {2, {{2, 5, 0}, {4, 5, 50}, {6, 5, 0}}, "50 52:1 54", "Xsus2"},
    };
    MakeForm();
    for (const TCase& c : cases) {
        TFFileEditor& editor = AddDocument("key" + std::to_string(c.Key) + ".sfd", false);
        ASSERT_TRUE(EditingOf(*editor.QVScore).InsertKeySignature(c.Key, nullptr, 0));
        EnterChord(editor, c.Tones);
        editor.GetActiveWindow()->RenderPending();
        const auto description = ChordDescriptionFromNotes(FirstChord(editor));
        ASSERT_TRUE(description);
        EXPECT_EQ(NotesText(*description), c.Notes) << int(c.Key);
        EXPECT_EQ(description->ChordDisplayName(), c.Name) << int(c.Key);
    }
}

TEST_F(SaveChordTest, SaveAsWritesTheChosenFileAndLeavesTheLibrary) {
    MakeForm();
    TFFileEditor& editor = AddDocument("song.sfd", false);
    EnterChord(editor, {{2, 5, 0}, {4, 5, 0}, {6, 5, 0}, {1, 6, 0}});
    SelectOnly(editor, FirstChord(editor));
    const fs::path target = FilePath("export/dm7");
    fs::create_directories(target.parent_path());
    AnswerDialog(target.string(), true, "save-chord-as");
    ShowTemplatesMenu();
    Form->ASaveChordAs->trigger();
    EXPECT_EQ(Dialogs, 1);
    EXPECT_EQ(ShownNames, (std::vector<std::string>{"Xm7"}));
    EXPECT_EQ(Library().Count(), 0u);
    TQVChordDescription written;
    ASSERT_TRUE(written.LoadFromFile(FilePath("export/dm7.chd").string()));
    EXPECT_EQ(NotesText(written), "50 52:0 54 56:0");
    EXPECT_EQ(written.ChordDisplayName(), "Xm7");
    // Cancel in library mode adds nothing and writes nothing.
    AnswerDialog("minor7", false);
    Form->ASaveChord->trigger();
    EXPECT_EQ(Dialogs, 2);
    EXPECT_EQ(Library().Count(), 0u);
    EXPECT_FALSE(fs::exists(ChordFilePath(Library().Folders().UserTemplates, "minor7")));
}

TEST_F(SaveChordTest, WithoutAChordTheCommandsAreOffAndDoNothing) {
    MakeForm();
    AnswerDialog("none");
    // No document.
    ShowTemplatesMenu();
    EXPECT_FALSE(Form->ASaveChord->isEnabled());
    EXPECT_FALSE(Form->ASaveChordAs->isEnabled());
    TECMenuItem* chords = Form->MMProgramModule->Item()->Find("MITemplates")->Find("MITmpChords");
    ASSERT_TRUE(chords);
    EXPECT_FALSE(chords->Visible());
    emit Form->ASaveChord->triggered(false);

    // Nothing selected, then a single note: still off; run anyway, no dialog.
    TFFileEditor& editor = AddDocument("song.sfd", false);
    editor.GetActiveWindow()->ClearSelection(true);
    ShowTemplatesMenu();
    EXPECT_FALSE(Form->ASaveChord->isEnabled());
    EXPECT_FALSE(CanSaveSelectedChord(&editor));
    EXPECT_FALSE(SaveSelectedChord(&editor, Library(), nullptr, false, nullptr, SaveChordDialogRunner()));
    EnterChord(editor, {{1, 5, 0}, {3, 5, 0}});
    SelectOnly(editor, {FirstChord(editor).front()});
    ShowTemplatesMenu();
    EXPECT_FALSE(Form->ASaveChordAs->isEnabled());
    emit Form->ASaveChordAs->triggered(false);
    EXPECT_FALSE(SaveSelectedChord(&editor, Library(), nullptr, true, nullptr, SaveChordDialogRunner()));
    EXPECT_EQ(Dialogs, 0);
    EXPECT_EQ(Library().Count(), 0u);
}

} // namespace
} // namespace qvtest
