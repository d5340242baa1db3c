// The note-entry palettes under a window manager, with real clicks and keys:
// the choosers their arrows open, the keyboard after a palette click, and
// the tools that act on the note under the pointer.
#include "tests/shell/windowed/windowedfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/grids/propertyview.h"
#include "editor/document/tracklist.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/piano.h"
#include "editor/palettes/recording.h"
#include "editor/palettes/symbols.h"
#include "editor/setup/newcomposition.h"
#include "editor/shell/keyboardpanel.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/recordingpanel.h"
#include "editor/shell/symbolspanel.h"
#include "editor/shell/toolpanel.h"
#include "model/liga.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"
#include "tests/setup/execanswer.h"

#include <QApplication>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;

class PaletteInput : public WindowedShell {
protected:
    // A new score made with the wizard as it opens (one treble staff, 4/4)
    // in the shown main form, its score window with the keyboard focus.
    TFFileEditor& NewScore() {
        TFProgramModule& form = ShowForm();
        {
            TExecAnswer exec([](QDialog& dialog) {
                return dynamic_cast<TFNewComposition*>(&dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            form.ANew->trigger();
        }
        TFFileEditor* editor = form.ActiveEditor();
        EXPECT_NE(editor, nullptr);
        if (!editor || !editor->QVWindow) throw std::runtime_error("no new document");
        xinput::Settle(200);
        xinput::Click(*editor->QVWindow, editor->QVWindow->rect().center());
        xinput::WaitFor([editor] { return editor->QVWindow->hasFocus(); });
        // The caret to the start of the score.
        xinput::Key("ctrl+Home");
        EXPECT_EQ(editor->QVWindow->FCursorMeasure, 0);
        return *editor;
    }
    void Tab(int tool) {
        // Record MIDI has its tab only once its command showed it.
        if (!Form->IsToolShown(tool)) Form->ToolActionExecute(tool);
        Form->PCTools->SetActivePage(Form->ToolSheet(tool));
        xinput::Settle(100);
    }
    static TQVMeasure* Measure(TQVScore& score, int index) { return score.GetPiece(0)->GetPart(0)->GetMeasure(index); }
    static std::vector<TQVItem*> ItemsOfType(TQVMeasure* measure, uint8_t type) {
        std::vector<TQVItem*> items;
        if (measure)
            for (TQVItem* item : measure->Items())
                if (item->ItemType() == type) items.push_back(item);
        return items;
    }
    // The Notes tab in quick or multiple input, by a click on its mode
    // button (the one shown says the mode it is in).
    void NotesInput(bool quick) {
        TFNotes& notes = *Form->NotesPalette();
        if (notes.QuickInput() != quick) xinput::Click(quick ? *notes.CBMultiplyNotes : *notes.CBQuickNotes);
        ASSERT_EQ(notes.QuickInput(), quick);
    }
    // A real click on the drop part (the arrow at the right) of a button.
    static void ClickArrow(TECCharButton& button) {
        xinput::Click(button, QPoint(button.width() - 3, button.height() / 2));
    }
    template <typename Chooser>
    static Chooser* Shown() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* chooser = dynamic_cast<Chooser*>(widget); chooser && chooser->isVisible()) return chooser;
        return nullptr;
    }
};

// The tuplet button's arrow opens its chooser on every palette that has
// one; Return there arms the tuplet (the button goes down), and Escape in
// the chooser opened again, a key the window system gives to the window
// with the focus, closes it and releases the button. In the Notes tab's
// quick input the next quarter is then a plain quarter.
TEST_F(PaletteInput, EscapeInTheTupletChooserReleasesTheTupletButton) {
    struct TCase {
        const char* Name;
        int Tool;
        std::function<TECCharButton*()> Button;
        bool Quick; // the Notes tab's quick input
    };
    const std::vector<TCase> cases = {
        {"Notes, quick input", tlNotes, [this] { return Form->NotesPalette()->CBTreole; }, true},
        {"Notes, multiple input", tlNotes, [this] { return Form->NotesPalette()->CBTreole; }, false},
        {"Keyboard", tlKeyboard,
         [this] { return dynamic_cast<TQVKeyboardPanel&>(*Form->ToolPanel(tlKeyboard)).Palette().Button("CBTreole"); },
         false},
        {"Piano", tlPiano, [this] { return dynamic_cast<TQVPianoPanel&>(*Form->ToolPanel(tlPiano)).Palette().CBTreole; },
         false},
        {"Record MIDI", tlRecording,
         [this] {
             return dynamic_cast<TQVRecordingPanel&>(*Form->ToolPanel(tlRecording)).Palette().Button("CBTreole");
         },
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        Tab(c.Tool);
        if (c.Tool == tlNotes) NotesInput(c.Quick);
        TECCharButton& tuplet = *c.Button();
        ASSERT_TRUE(tuplet.isVisible());
        ASSERT_FALSE(tuplet.Down());
        for (const char* key : {"Return", "Escape"}) {
            SCOPED_TRACE(key);
            ClickArrow(tuplet);
            ASSERT_TRUE(xinput::WaitFor([] { return Shown<TFChooseTreole>() != nullptr; }))
                << "the tuplet chooser did not open";
            xinput::Key(key);
            EXPECT_TRUE(xinput::WaitFor([] { return Shown<TFChooseTreole>() == nullptr; })) << "the chooser stayed open";
            EXPECT_EQ(tuplet.Down(), std::string(key) == "Return");
        }
        if (c.Quick) {
            xinput::Click(*Form->NotesPalette()->CBNote4);
            const auto entered = ItemsOfType(Measure(score, 0), itNote);
            ASSERT_EQ(entered.size(), 1u);
            EXPECT_EQ(static_cast<TQVNote*>(entered[0])->Length(), 128) << "a plain quarter";
            EXPECT_TRUE(ItemsOfType(Measure(score, 0), itTuplet).empty());
        }
        Form.reset();
    }
}

// Multiple input: a click on a palette button arms its tool and leaves the
// keyboard with the score, as quick input does: Right moves the caret on,
// the tool tabs stay as they are, and the next key is still the palette's.
TEST_F(PaletteInput, RightAfterAPaletteClickMovesTheCaretInMultipleInput) {
    struct TCase {
        const char* Name;
        int Tool;
        std::function<void()> MultipleInput;
        std::function<TECCharButton*()> Clicked;
        const char* Key;                      // a key of the palette's
        std::function<TECCharButton*()> Keyed; // the button it presses
    };
    const auto symbols = [this]() -> TFSymbols& {
        return dynamic_cast<TQVSymbolsPanel&>(*Form->ToolPanel(tlSymbols)).Palette();
    };
    const std::vector<TCase> cases = {
        {"Symbols", tlSymbols,
         [&] {
             if (symbols().Quick()) xinput::Click(*symbols().Button("CBQuickSymbols"));
             ASSERT_FALSE(symbols().Quick());
         },
         [&] { return symbols().Button("CBPiano"); }, "c", [&] { return symbols().Button("CBCrechendo"); }},
        {"Notes", tlNotes, [&] { NotesInput(false); },
         [&] { return Form->NotesPalette()->CBNote4; }, "5", [&] { return Form->NotesPalette()->CBNote16; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVWindow& window = *editor.QVWindow;
        // Four quarters from the Keyboard tab, the caret back at the start.
        Tab(tlKeyboard);
        xinput::Type("3asdf");
        ASSERT_EQ(ItemsOfType(Measure(*editor.QVScore, 0), itNote).size(), 4u);
        xinput::Key("ctrl+Home");
        Tab(c.Tool);
        c.MultipleInput();
        ASSERT_EQ(window.FCursorMeasure, 0);
        ASSERT_EQ(window.FCursorTick, 0);
        TECCharButton& clicked = *c.Clicked();
        xinput::Click(clicked);
        ASSERT_TRUE(clicked.Down()) << "the tool is armed";
        TECTabSheet* sheet = Form->PCTools->ActivePage();
        xinput::Key("Right");
        EXPECT_EQ(Form->PCTools->ActivePage(), sheet) << "the tool tab stays";
        EXPECT_EQ(Form->ToolOfSheet(Form->GetActiveToolSheet()), c.Tool);
        EXPECT_EQ(window.FCursorMeasure, 0);
        EXPECT_EQ(window.FCursorTick, 128) << "Right moves the caret on";
        xinput::Key(c.Key);
        EXPECT_TRUE(c.Keyed()->Down()) << "the key went to the palette";
        Form.reset();
    }
}

// The Notes tab's slur, pressed on a note of the first voice and dragged to
// a later one, joins the two notes whatever voice was last chosen in the
// track list (a real click on its row), also with the quarter-note button
// still down from entering notes: the drag makes the slur and enters no
// note.
TEST_F(PaletteInput, TheSlurToolJoinsTheNotesUnderPressAndReleaseWhateverVoiceIsChosen) {
    struct TCase {
        const char* Name;
        int Chosen;       // the voice clicked in the track list
        bool QuarterDown; // the quarter-note button pressed before the slur
    };
    const TCase cases[] = {
        {"voice 2 chosen", 1, false},
        {"voice 2 chosen, the quarter down", 1, true},
        {"voice 1 chosen, the quarter down", 0, true},
        {"voice 1 chosen", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFFileEditor& editor = NewScore();
        TQVScore& score = *editor.QVScore;
        TQVWindow& window = *editor.QVWindow;
        // Four quarters in the first voice, and a second voice.
        Tab(tlKeyboard);
        xinput::Type("3asdf");
        ASSERT_EQ(ItemsOfType(Measure(score, 0), itNote).size(), 4u);
        Form->AAddVoice->trigger();
        xinput::Settle(100);
        TQVStaff* staff = score.GetPiece(0)->GetPart(0)->GetStaff(0);
        ASSERT_EQ(staff->GetVoiceCount(), 2);
        TECPropertyView& grid = *editor.PVTracks;
        TECPropertyNode* row = editor.TrackRow(staff->GetVoice(c.Chosen));
        ASSERT_NE(row, nullptr);
        for (TECPropertyNode* parent = row->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
        xinput::Settle(100);
        ASSERT_TRUE(grid.isVisible()) << "the track list is shown";
        const int gridRow = row->RowIndex() + grid.FixedRows();
        if (!grid.viewport()->rect().contains(grid.CellRect(TrackColumn::Name, gridRow))) grid.SetTopRow(gridRow);
        xinput::Click(*grid.viewport(), grid.CellRect(TrackColumn::Name, gridRow).center());
        ASSERT_EQ(grid.GetCurrentNode(), row);
        ASSERT_EQ(window.FCursorVoice, c.Chosen);
        // Notes > Slur in multiple input, then a drag from the first note
        // to the third.
        Tab(tlNotes);
        NotesInput(false);
        TFNotes& notes = *Form->NotesPalette();
        if (c.QuarterDown) {
            xinput::Click(*notes.CBNote4);
            ASSERT_TRUE(notes.CBNote4->Down());
        }
        xinput::Click(*notes.LigaDownButton());
        ASSERT_TRUE(notes.LigaDownButton()->Down());
        ASSERT_EQ(notes.CBNote4->Down(), c.QuarterDown);
        std::vector<TQVItem*> entered = ItemsOfType(Measure(score, 0), itNote);
        const auto centre = [&window](TQVItem* note) {
            const TQVCalcItem& item = *static_cast<TQVNote*>(note)->LayoutItem;
            const TQVPixelRect r = window.CalcItemClientRect(item, item.Rect, window.FCursorPage);
            return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        };
        const int undo = score.GetUndoCount();
        xinput::Drag(window, centre(entered[0]), centre(entered[2]));
        xinput::Settle(200);
        entered = ItemsOfType(Measure(score, 0), itNote);
        ASSERT_EQ(entered.size(), 4u) << "no note was entered";
        for (TQVItem* note : entered) EXPECT_EQ(static_cast<TQVNote*>(note)->VoiceCode() & 15, 0);
        EXPECT_EQ(score.GetUndoCount(), undo + 1) << "one step, the slur";
        std::vector<const TQVLiga*> curves;
        TQVNote& first = *static_cast<TQVNote*>(entered[0]);
        for (int i = 0; i < first.GetChildCount(); ++i)
            if (auto* liga = dynamic_cast<const TQVLiga*>(first.GetChild(i)); liga && liga->ItemType() == itLiga)
                curves.push_back(liga);
        ASSERT_EQ(curves.size(), 1u) << "a slur from the first note";
        EXPECT_FALSE(curves[0]->Data().U8(LigaRec::Flags) & 16) << "a slur, not a tie";
        EXPECT_EQ(curves[0]->Data().U16(LigaRec::Span), 256) << "to the third";
        EXPECT_EQ(curves[0]->Data().U8(LigaRec::EndVoice), 0) << "on the first staff";
        Form.reset();
    }
}

} // namespace
} // namespace qvtest
