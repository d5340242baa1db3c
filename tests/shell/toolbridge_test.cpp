// The tool bridge: cursors and prototypes in the active document's windows,
// the active tool, and the tool queries of the document forms.
#include "tests/shell/toolfakes.h"

#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"
#include "editor/palettes/notes.h"
#include "editor/shell/stylebar.h"
#include "model/score.h"
#include "scorewindow/insertcursor.h"

#include <QMouseEvent>

#include <stdexcept>

namespace {

using namespace qv;
using namespace qvtest;

using ToolBridge = ToolFixture;

TEST_F(ToolBridge, SetInsertItemMakesPrototypesAndCopiesTheStyle)
{
    MakeToolForm();
    TFFileEditor& other = AddTwoWindowDocument("other.sfd");
    TFFileEditor& active = AddTwoWindowDocument("active.sfd");
    FeedbackWindow& second = *SecondWindows[1];
    Form->StyleBar()->SetTextColor(0x2040C0);
    Form->StyleBar()->SetFontScale(120);

    // A kind with an initialiser: every window of the active document gets
    // a prototype of it, set up by the initialiser.
    std::vector<TQVItem*> initialised;
    const auto record = [&](TFProgramModule&, TQVItem* item) { initialised.push_back(item); };
    Form->SetInsertItem(200, record, false);
    ASSERT_EQ(initialised.size(), 2u);
    EXPECT_TRUE(initialised[0] && initialised[1]);
    EXPECT_EQ(active.QVWindow->FToolItem.get(), initialised[0]);
    EXPECT_EQ(second.FToolItem.get(), initialised[1]);
    EXPECT_FALSE(other.QVWindow->FToolItem);
    EXPECT_EQ(second.Feedback, (std::vector<bool>{false, true}));
    EXPECT_EQ(active.QVScore->NewItemColor, 0x2040C0u);
    EXPECT_EQ(active.QVScore->FontScale(), 120);
    EXPECT_EQ(other.QVScore->NewItemColor, 0u);

    // A kind without an initialiser clears the prototypes and still copies
    // the style.
    Form->StyleBar()->SetTextColor(0x112233);
    Form->SetInsertItem(200, nullptr, false);
    EXPECT_FALSE(active.QVWindow->FToolItem);
    EXPECT_FALSE(second.FToolItem);
    EXPECT_EQ(active.QVScore->NewItemColor, 0x112233u);

    // Kind 0 with an initialiser: called with no element, nothing copied.
    initialised.clear();
    Form->StyleBar()->SetTextColor(0x445566);
    Form->SetInsertItem(0, record, false);
    EXPECT_EQ(initialised, (std::vector<TQVItem*>{nullptr, nullptr}));
    EXPECT_EQ(active.QVScore->NewItemColor, 0x112233u);

    // An initialiser that raises on the second window: that window's
    // feedback is shown again and the exception passes on.
    second.Feedback.clear();
    int calls = 0;
    const auto raising = [&](TFProgramModule&, TQVItem*) {
        if (++calls == 2) throw std::runtime_error("palette");
    };
    EXPECT_THROW(Form->SetInsertItem(200, raising, false), std::runtime_error);
    EXPECT_EQ(second.Feedback, (std::vector<bool>{false, true}));

    // ResetCursor ends with the arrow.
    active.QVWindow->SetPageCursor(5);
    Form->SetInsertItem(200, nullptr, true);
    EXPECT_EQ(active.QVWindow->FPageCursor, 0);
}

TEST_F(ToolBridge, SetInsertCursorLoadsThePictureOrGivesTheArrow)
{
    MakeToolForm();
    // No document: nothing happens.
    Form->SetInsertCursor("ERASE");
    TFFileEditor& active = AddTwoWindowDocument("a.sfd");
    FeedbackWindow& second = *SecondWindows[0];

    Form->SetInsertCursor("ERASE");
    EXPECT_EQ(active.QVWindow->FPageCursor, InsertCursorSlot);
    EXPECT_EQ(second.FPageCursor, InsertCursorSlot);
    const QCursor erase = PageCursorOf(InsertCursorSlot);
    EXPECT_EQ(erase.shape(), Qt::BitmapCursor);
    EXPECT_EQ(erase.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(erase.hotSpot(), QPoint(3, 28));

    // A name without a picture: the slot holds the arrow.
    Form->SetInsertCursor("NOSUCHCURSOR");
    EXPECT_EQ(second.FPageCursor, InsertCursorSlot);
    EXPECT_EQ(PageCursorOf(InsertCursorSlot).shape(), Qt::ArrowCursor);

    Form->SetInsertCursor("ERASE");
    Form->SetInsertCursor("");
    EXPECT_EQ(active.QVWindow->FPageCursor, 0);
    EXPECT_EQ(second.FPageCursor, 0);
    EXPECT_EQ(PageCursorOf(InsertCursorSlot).shape(), Qt::ArrowCursor);
    // Other page cursors are Qt's shapes.
    EXPECT_EQ(PageCursorOf(Qt::PointingHandCursor).shape(), Qt::PointingHandCursor);
}

TEST_F(ToolBridge, ActiveToolFollowsTheClickedPaletteNotTheTab)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    FeedbackWindow& second = *SecondWindows[0];
    Form->PCTools->SetActivePage(Form->ToolSheet(tlNotes));
    // Unset: the active page answers.
    EXPECT_EQ(Form->GetActiveToolSheet(), Form->ToolSheet(tlNotes));
    EXPECT_EQ(Form->GetActiveTool(), Panel(tlNotes).PaletteAccess());

    // A floating palette's button makes its sheet the active tool.
    ClearCalls();
    Form->SetActiveTool(Form->ToolSheet(tlDesign));
    EXPECT_EQ(Form->GetActiveToolSheet(), Form->ToolSheet(tlDesign));
    EXPECT_EQ(Form->PCTools->ActivePage(), Form->ToolSheet(tlNotes));
    EXPECT_EQ(Panel(tlDesign).Calls, std::vector<std::string>{"ApplyTool"});
    EXPECT_EQ(Panel(tlModify).Calls, std::vector<std::string>{"UpdateButtons"});
    EXPECT_EQ(Panel(tlNavigator).Calls, std::vector<std::string>{"UpdateButtons"});
    // The same sheet again: nothing.
    ClearCalls();
    Form->SetActiveTool(Form->ToolSheet(tlDesign));
    EXPECT_TRUE(Panel(tlDesign).Calls.empty());

    // Notes and Chords also follow the cursor; the panel-less tools do nothing.
    Form->SetActiveTool(Form->ToolSheet(tlNotes));
    EXPECT_EQ(Panel(tlNotes).Calls, (std::vector<std::string>{"ApplyTool", "RefreshCursor"}));
    ClearCalls();
    Form->SetActiveTool(Form->ToolSheet(tlGuitar));
    for (FakePanel* panel : Panels)
        if (panel)
            for (const auto& call : panel->Calls) EXPECT_EQ(call, "UpdateButtons");

    // Modify: the active window only gets the arrow and no target.
    for (TQVWindow* window : {static_cast<TQVWindow*>(editor.QVWindow), static_cast<TQVWindow*>(&second)}) {
        window->SetPageCursor(5);
        window->SetToolTarget(3);
    }
    Form->SetActiveTool(Form->ToolSheet(tlModify));
    EXPECT_EQ(editor.QVWindow->FPageCursor, 0);
    EXPECT_EQ(editor.QVWindow->FToolTarget, 0);
    EXPECT_EQ(second.FPageCursor, 5);
    EXPECT_EQ(second.FToolTarget, 3);

    // While the tools load, the refresh does nothing.
    ClearCalls();
    Form->FToolsLoading = true;
    Form->SetActiveTool(Form->ToolSheet(tlSymbols));
    Form->RefreshActiveTool();
    Form->FToolsLoading = false;
    EXPECT_TRUE(Panel(tlSymbols).Calls.empty());
    EXPECT_EQ(Form->GetActiveToolSheet(), Form->ToolSheet(tlSymbols));
}

TEST_F(ToolBridge, PointToolNoteValueAndInputModeByTool)
{
    MakeToolForm();
    struct Case {
        int Tool;
        bool HasPoint;
        bool HasDuration;
    };
    const Case cases[] = {
        {tlNotes, true, true}, {tlSymbols, true, false}, {tlDesign, true, false},
        {tlChords, false, false}, {tlModify, false, false},
    };
    for (const Case& c : cases) {
        Form->SetActiveTool(Form->ToolSheet(c.Tool));
        Panel(c.Tool).PointDown = true;
        Panel(c.Tool).Duration = 128;
        ClearCalls();
        EXPECT_EQ(Form->IsPointToolDown(), c.HasPoint) << c.Tool;
        Panel(c.Tool).PointDown = false;
        EXPECT_FALSE(Form->IsPointToolDown()) << c.Tool;
        Form->SelectPointTool();
        EXPECT_EQ(Panel(c.Tool).Calls, c.HasPoint ? std::vector<std::string>{"PointClick"}
                                                  : std::vector<std::string>{}) << c.Tool;
        EXPECT_EQ(Form->GetNoteDuration(), c.HasDuration ? 128 : 0) << c.Tool;
        Panel(c.Tool).Calls.clear();
        Form->SetNoteDuration(64);
        EXPECT_EQ(Panel(c.Tool).Calls, c.HasDuration ? std::vector<std::string>{"SetNoteDuration 64"}
                                                     : std::vector<std::string>{}) << c.Tool;
    }
    // Only the values of whole note to 1/128 count.
    Form->SetActiveTool(Form->ToolSheet(tlNotes));
    Panel(tlNotes).Calls.clear();
    for (int duration : {1024, 3, 0, -128}) Form->SetNoteDuration(duration);
    EXPECT_TRUE(Panel(tlNotes).Calls.empty());
    Panel(tlNotes).Duration = 1024;
    EXPECT_EQ(Form->GetNoteDuration(), 0);

    Form->SetNotesInputMode(1);
    Form->SetNotesInputMode(0);
    Form->SetNotesInputMode(7);
    EXPECT_EQ(Panel(tlNotes).Palette.Clicks, (std::vector<std::string>{"CBQuickNotes", "CBMultiplyNotes"}));
}

TEST_F(ToolBridge, InsertLevelGoesToEveryDocumentsActiveWindowAndBack)
{
    MakeToolForm();
    TFFileEditor& first = AddTwoWindowDocument("1.sfd");
    TFFileEditor& secondDoc = AddTwoWindowDocument("2.sfd");
    TFFileEditor& third = AddTwoWindowDocument("3.sfd");
    // The second document's active window is its second one.
    secondDoc.QVScore->SetActiveWindow(SecondWindows[1]);
    Panel(tlSymbols).Level = -120;
    Panel(tlDesign).Level = 30;
    Panel(tlChords).Level = 60;
    struct Case {
        int Tool;
        int Level;
    };
    for (const Case& c : {Case{tlNotes, -120}, Case{tlDesign, 30}, Case{tlChords, 60}, Case{tlPiano, -120}}) {
        Form->SetActiveTool(Form->ToolSheet(c.Tool));
        Form->ApplyInsertLevel();
        EXPECT_EQ(first.QVWindow->FInsertLevel, c.Level) << c.Tool;
        EXPECT_EQ(SecondWindows[1]->FInsertLevel, c.Level) << c.Tool;
        EXPECT_EQ(third.QVWindow->FInsertLevel, c.Level) << c.Tool;
        EXPECT_EQ(secondDoc.QVWindow->FInsertLevel, -140) << c.Tool;
        ClearCalls();
        Form->ChangeInsertLevel(-80);
        const int owner = c.Tool == tlDesign || c.Tool == tlChords ? c.Tool : int(tlSymbols);
        EXPECT_EQ(Panel(owner).Calls, std::vector<std::string>{"SetLevel -80"}) << c.Tool;
    }
    // A document whose score shows no window is passed over.
    third.QVWindow->SetScore(nullptr);
    SecondWindows[2]->SetScore(nullptr);
    ASSERT_EQ(third.GetActiveWindow(), nullptr);
    Panel(tlSymbols).Level = -100;
    Form->SetActiveTool(Form->ToolSheet(tlNotes));
    Form->ApplyInsertLevel();
    EXPECT_EQ(first.QVWindow->FInsertLevel, -100);
    EXPECT_EQ(third.QVWindow->FInsertLevel, -120);
}

TEST_F(ToolBridge, WindowShowsTheInsertionCursorOverItsPages)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    TQVWindow& window = *editor.QVWindow;
    window.resize(600, 400);
    Form->SetInsertCursor("ERASE");
    const TQVPixelRect view = window.GetViewRect();
    const QPointF inside((view.Left + view.Right) / 2.0, (view.Top + view.Bottom) / 2.0);
    QMouseEvent move(QEvent::MouseMove, inside, window.mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(window.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(window.cursor().hotSpot(), QPoint(3, 28));
    Form->SetInsertCursor("");
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

} // namespace

namespace {

using namespace qv;
using namespace qvtest;

// The Notes tool answers through the notes palette.
TEST_F(ToolBridge, NotesToolAnswersThroughItsPalette)
{
    MakeForm();
    AddTwoWindowDocument("a.sfd");
    Form->SetActiveTool(Form->ToolSheet(tlNotes));
    EXPECT_EQ(Form->GetActiveTool(), Form->NotesPalette());
    EXPECT_TRUE(Form->IsPointToolDown());
    // No note button down: the eighth rest.
    Form->SetNoteDuration(64);
    EXPECT_EQ(Form->GetNoteDuration(), 64);
    EXPECT_FALSE(Form->IsPointToolDown());
    EXPECT_EQ(SecondWindows[0]->FToolTarget, 5);
    Form->SelectPointTool();
    EXPECT_TRUE(Form->IsPointToolDown());
    EXPECT_EQ(Form->GetNoteDuration(), 0);
    EXPECT_EQ(SecondWindows[0]->FToolTarget, 0);
    // Another tool: no palette, no Point, no note value.
    Form->SetActiveTool(Form->ToolSheet(tlModify));
    EXPECT_EQ(Form->GetActiveTool(), nullptr);
    EXPECT_FALSE(Form->IsPointToolDown());
}

} // namespace
