// The document form's lanes: toggles, docked heights and the stored lane,
// floating lanes side by side, loading and following, the lane buttons and
// their auto-repeat, the split view.
#include "tests/document/lanehostfixture.h"
#include "tests/document/lanefixture.h"

#include "controls/buttons/charbutton.h"
#include "model/undo.h"

#include <QScrollBar>
#include <QTimer>

namespace qvtest {
namespace {

using namespace qv;

class LaneHostingTest : public TLaneHostTest {};

// Docked: one lane at a time under the score, its height stored when it
// closes, the stored choice following the open lane.
TEST_F(LaneHostingTest, DockedLanesReplaceEachOtherAndKeepTheirHeights) {
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    auto* velocity = LaneOf<TQVVelocityEditor>(editor, TQVLaneKind::lkVelocity);
    ASSERT_NE(velocity, nullptr);
    EXPECT_EQ(Stored("Editor"), 1);
    EXPECT_EQ(velocity->parentWidget(), editor.PEditor);
    EXPECT_EQ(velocity->height(), 164);
    EXPECT_EQ(velocity->ScrollTop(), TFFileEditor::DockedLaneTop);
    EXPECT_EQ(velocity->geometry().bottom(), editor.PEditor->height() - 1);
    EXPECT_EQ(editor.SEditor->geometry().bottom() + 1, velocity->y());
    EXPECT_EQ(editor.QVWindow->geometry().bottom() + 1, editor.SEditor->y());
    EXPECT_TRUE(editor.PVelocity->isVisible());
    EXPECT_TRUE(editor.PEdit->isVisible());
    // PEdit lies over the lane's top right corner.
    EXPECT_EQ(editor.PEdit->y(), velocity->y());
    EXPECT_EQ(editor.PEdit->geometry().right(), editor.PEditor->geometry().right());
    // The splitter gives the lane another height.
    editor.SetDockedHeight(180);
    EXPECT_EQ(velocity->height(), 180);

    // Opening the tempo lane stores the velocity lane's height first.
    QPointer<QWidget> gone = velocity;
    editor.ToggleTempoLane();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(Stored("VelocityHeight"), 180);
    EXPECT_EQ(Kinds(editor), std::vector{TQVLaneKind::lkTempo});
    auto* tempo = LaneOf<TQVTempoEditor>(editor, TQVLaneKind::lkTempo);
    EXPECT_EQ(tempo->height(), 164);
    EXPECT_EQ(Stored("Editor"), 6);
    EXPECT_FALSE(editor.PVelocity->isVisible());
    EXPECT_TRUE(editor.PTempo->isVisible());

    // The velocity lane comes back at its stored height; the piano roll
    // at 200 the first time.
    editor.ToggleVelocityLane();
    EXPECT_EQ(LaneOf<TQVVelocityEditor>(editor, TQVLaneKind::lkVelocity)->height(), 180);
    editor.TogglePlaybackLane();
    EXPECT_EQ(LaneOf<TQVPlaybackEditor>(editor, TQVLaneKind::lkPlayback)->height(), 200);
    EXPECT_EQ(editor.OpenLanes.size(), 1u);

    // Toggled again, it closes: no lane, nothing under the score.
    editor.TogglePlaybackLane();
    EXPECT_TRUE(editor.OpenLanes.empty());
    EXPECT_EQ(Stored("Editor"), 0);
    EXPECT_FALSE(editor.SEditor->isVisible());
    EXPECT_FALSE(editor.PEdit->isVisible());
    EXPECT_FALSE(editor.PPlayback->isVisible());
    EXPECT_EQ(editor.QVWindow->height(), editor.PEditor->height());
}

// "Close editor" closes the docked lane and the score takes the room back;
// a stored height the editor area cannot hold leaves the window some room.
TEST_F(LaneHostingTest, CloseEditorAndOversizedHeights) {
    Preset("FFileEditor", "TempoHeight", 5000);
    TFFileEditor& editor = Shown();
    editor.ToggleTempoLane();
    QWidget* tempo = editor.DockedLane();
    ASSERT_NE(tempo, nullptr);
    EXPECT_GT(editor.QVWindow->height(), 0);
    EXPECT_EQ(editor.QVWindow->height() + editor.SEditor->height() + tempo->height(), editor.PEditor->height());
    editor.FFocusedLane = tempo;
    editor.CBCloseEdit->Click();
    EXPECT_TRUE(editor.OpenLanes.empty());
    EXPECT_TRUE(editor.FFocusedLane.isNull());
    EXPECT_EQ(Stored("Editor"), 0);
    EXPECT_EQ(editor.QVWindow->height(), editor.PEditor->height());
    // Nothing open: the button does nothing.
    editor.CBCloseEdit->Click();
    EXPECT_TRUE(editor.OpenLanes.empty());
}

// The stored lane opens with the next form; the kinds without a lane open
// nothing.
TEST_F(LaneHostingTest, TheStoredLaneReopens) {
    const std::pair<int, TQVLaneKind> cases[] = {
        {1, TQVLaneKind::lkVelocity}, {2, TQVLaneKind::lkPlayback}, {6, TQVLaneKind::lkTempo},
        {20, TQVLaneKind::lkSplit},   {3, TQVLaneKind::lkEvents},   {4, TQVLaneKind::lkLyrics},
        {5, TQVLaneKind::lkSounds},   {7, TQVLaneKind::lkNone},
    };
    for (const auto& [stored, kind] : cases) {
        Editor.reset();
        Host.reset();
        Preset("FFileEditor", "Editor", stored);
        TFFileEditor& editor = Shown();
        if (kind == TQVLaneKind::lkNone) {
            EXPECT_TRUE(editor.OpenLanes.empty()) << stored;
            continue;
        }
        ASSERT_EQ(Kinds(editor), std::vector{kind}) << stored;
        EXPECT_EQ(editor.DockedLane(), editor.OpenLanes[0]);
    }
}

// Floating: one window per kind; the split view closes when another lane
// opens, the others stay; a tab switch closes them all.
TEST_F(LaneHostingTest, FloatingLanesLiveSideBySide) {
    PresetBool("FFileEditor", "AttachedEditors", false);
    TFFileEditor& editor = Shown();
    editor.ToggleVelocityLane();
    editor.ToggleTempoLane();
    EXPECT_EQ(Kinds(editor), (std::vector{TQVLaneKind::lkVelocity, TQVLaneKind::lkTempo}));
    for (QObject* lane : editor.OpenLanes) {
        TQVLaneHostForm* host = HostOf(editor, lane);
        ASSERT_NE(host, nullptr);
        EXPECT_TRUE(host->isVisible());
        EXPECT_EQ(static_cast<QWidget*>(lane)->parentWidget(), host);
        EXPECT_EQ(static_cast<TQVLane*>(lane)->ScrollTop(), 0);
    }
    EXPECT_FALSE(editor.SEditor->isVisible());
    EXPECT_FALSE(editor.PVelocity->isVisible());
    EXPECT_FALSE(editor.PEdit->isVisible());
    EXPECT_EQ(HostOf(editor, editor.OpenLanes[0])->windowTitle(), "Velocity editor");
    EXPECT_EQ(HostOf(editor, editor.OpenLanes[1])->windowTitle(), "Tempo editor");

    // The split view joins them; another lane closes it.
    editor.ToggleSplitWindow();
    EXPECT_EQ(editor.OpenLanes.size(), 3u);
    EXPECT_EQ(HostOf(editor, editor.FirstLane(TQVLaneKind::lkSplit))->windowTitle(), "Second window");
    EXPECT_EQ(editor.QVScore->GetWindowCount(), 2);
    editor.TogglePlaybackLane();
    EXPECT_EQ(Kinds(editor),
              (std::vector{TQVLaneKind::lkVelocity, TQVLaneKind::lkTempo, TQVLaneKind::lkPlayback}));
    EXPECT_EQ(editor.QVScore->GetWindowCount(), 1);
    // Toggling an open kind closes that lane only.
    editor.ToggleVelocityLane();
    EXPECT_EQ(Kinds(editor), (std::vector{TQVLaneKind::lkTempo, TQVLaneKind::lkPlayback}));
    editor.ToggleVelocityLane();

    // A tab switch closes every floating lane and its window.
    std::vector<QPointer<QWidget>> hosts;
    for (QObject* lane : editor.OpenLanes) hosts.emplace_back(editor.LaneHost(lane));
    editor.FFocusedLane = static_cast<QWidget*>(editor.OpenLanes.back());
    editor.CloseFloatingLanes();
    EXPECT_TRUE(editor.OpenLanes.empty());
    EXPECT_TRUE(editor.FFocusedLane.isNull());
    for (const QPointer<QWidget>& host : hosts) EXPECT_TRUE(host.isNull());
    EXPECT_EQ(Stored("Editor"), 0);
}

TEST_F(LaneHostingTest, DockedLanesStayOnATabSwitch) {
    TFFileEditor& editor = Shown();
    editor.ToggleTempoLane();
    editor.CloseFloatingLanes();
    EXPECT_EQ(editor.OpenLanes.size(), 1u);
}

// The split view: a second window onto the score under the first, with the
// first one's colours; closing it makes the main window active again.
TEST_F(LaneHostingTest, TheSplitViewIsASecondWindowOntoTheScore) {
    TFFileEditor& editor = Shown();
    editor.QVWindow->SetCursorColor(0x0000FF);
    editor.ToggleSplitWindow();
    auto* split = LaneOf<TQVSplitWindow>(editor, TQVLaneKind::lkSplit);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->Score(), editor.QVScore.get());
    EXPECT_EQ(split->height(), 200);
    EXPECT_EQ(split->VertOffset, TFFileEditor::DockedLaneTop);
    EXPECT_EQ(split->CursorColor, 0x0000FFu);
    EXPECT_TRUE(editor.PSplit->isVisible());
    EXPECT_EQ(Stored("Editor"), 20);
    // Its events reach the form as the main window's do.
    editor.QVScore->SetActiveWindow(split);
    const int updates = Host->UpdateActionsCount;
    split->OnSelectedChanged();
    EXPECT_GT(Host->UpdateActionsCount, updates);
    // Its zoom buttons step it.
    const int zoom = split->Zoom();
    editor.ZoomIn(5);
    EXPECT_EQ(split->Zoom(), zoom + 25);
    editor.ToggleSplitWindow();
    EXPECT_EQ(editor.QVScore->GetWindowCount(), 1);
    EXPECT_EQ(editor.GetActiveWindow(), editor.QVWindow);
    EXPECT_EQ(Stored("SplitHeight"), 200);
}

// The lanes load the cursor's voice after every layout and when the cursor
// moves to another part or piece, and follow the cursor.
TEST_F(LaneHostingTest, LanesLoadAndFollowTheCursor) {
    TFFileEditor& editor = Shown(3);
    editor.ToggleVelocityLane();
    auto* velocity = LaneOf<TQVVelocityEditor>(editor, TQVLaneKind::lkVelocity);
    EXPECT_EQ(velocity->Entries().size(), 12u);
    EXPECT_EQ(velocity->Measures().size(), 3u);
    // A new note and a layout: the lane is loaded again.
    AddChordNote(*editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(1), 0, 0x40);
    editor.QVScore->Relayout(0, -1, -1);
    EXPECT_EQ(velocity->Entries().size(), 13u);
    // The cursor's move: the active entry follows.
    editor.QVWindow->MoveCursorTo(2, 256, false);
    ASSERT_GE(velocity->ActiveIndex(), 0);
    const TQVLaneEntry& active = velocity->Entries()[velocity->ActiveIndex()];
    EXPECT_EQ(active.Item->Item->GetMeasure()->Index(), 2);
    EXPECT_EQ(LaneEntryPosition(active), 256);
    // The window's selection marks the lane's entries.
    TQVNote* note = static_cast<TQVNote*>(editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->GetItem(1));
    editor.QVWindow->SelectItem(note->LayoutItem, true);
    editor.QVWindowSelectedChanged();
    EXPECT_TRUE(velocity->Entries()[0].Selected);
    // Nothing open: nothing to load or follow.
    editor.ToggleVelocityLane();
    editor.FillAllLanes();
    editor.LanesFollowCursor();
}

// The lane buttons act on the first lane of their kind, nothing without
// one; a held velocity button repeats from its second tick and clicks once
// more on release.
TEST_F(LaneHostingTest, LaneButtonsAndTheirAutoRepeat) {
    TFFileEditor& editor = Shown();
    // Without lanes every button does nothing.
    for (auto click : {&TFFileEditor::SBIncVelocityClick, &TFFileEditor::SBDecVelocityClick,
                       &TFFileEditor::SBAlignVelocityClick, &TFFileEditor::SBIncTempoClick,
                       &TFFileEditor::SBDecTempoClick, &TFFileEditor::SBIncSizeClick, &TFFileEditor::SBDecSizeClick,
                       &TFFileEditor::SBShiftRightClick, &TFFileEditor::SBShiftLeftClick,
                       &TFFileEditor::CBShiftUpClick, &TFFileEditor::CBShiftDownClick,
                       &TFFileEditor::CBAddEffectClick, &TFFileEditor::CBDeleteEffectClick})
        (editor.*click)();
    EXPECT_EQ(editor.QVScore->GetUndoCount(), 0);

    editor.ToggleVelocityLane();
    auto* velocity = LaneOf<TQVVelocityEditor>(editor, TQVLaneKind::lkVelocity);
    ASSERT_EQ(velocity->ActiveIndex(), 0);
    TQVNote* first = static_cast<TQVNote*>(velocity->Entries()[0].Item->Item);
    const int before = first->GetVelocity();
    auto* button = editor.PVelocity->findChild<TECCharButton*>("SBIncVelocity");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Increment velocity");
    const QPoint centre(8, 8);
    Press(button, centre);
    EXPECT_TRUE(editor.TClick->isActive());
    EXPECT_EQ(editor.TClick->interval(), 100);
    // Held 550 ms: ticks at 100 .. 500 ms, the first only arms.
    for (int tick = 0; tick < 5; ++tick) editor.TClickTimer();
    EXPECT_EQ(first->GetVelocity(), before + 4);
    Release(button, centre);
    EXPECT_FALSE(editor.TClick->isActive());
    EXPECT_EQ(first->GetVelocity(), before + 5);
    EXPECT_EQ(editor.RepeatClick(), nullptr);
    editor.TClickTimer();
    EXPECT_EQ(first->GetVelocity(), before + 5);
    EXPECT_EQ(editor.QVScore->GetUndoRecord(editor.QVScore->GetUndoCount() - 1)->Kind, UndoKind::VelocityLane);
    // Zoom buttons step the lane.
    editor.PVelocity->findChild<TECCharButton*>("CBZoomIn")->Click();
    EXPECT_EQ(velocity->Zoom(), 125);
    editor.PVelocity->findChild<TECCharButton*>("CBZoomOut")->Click();
    EXPECT_EQ(velocity->Zoom(), 100);
}

// The piano roll's buttons: one undo step each, undone to the same bytes;
// the effect's deletion has its own undo kind; the note names reach it.
TEST_F(LaneHostingTest, PianoRollButtonsEditTheScore) {
    TFFileEditor& editor = Shown();
    editor.TogglePlaybackLane();
    auto* roll = LaneOf<TQVPlaybackEditor>(editor, TQVLaneKind::lkPlayback);
    ASSERT_NE(roll, nullptr);
    ASSERT_EQ(roll->ActiveIndex(), 0);
    const fs::path file = Folder / "before.sfd";
    editor.QVScore->SaveToFile(file.string());
    const std::string before = ReadBytes(file);
    TQVNote* first = static_cast<TQVNote*>(roll->Entries()[0].Item->Item);
    editor.SBIncSizeClick();
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), 129);
    editor.CBAddEffectClick();
    const int undo = editor.QVScore->GetUndoCount();
    ASSERT_EQ(undo, 2);
    // The effect is active after its insertion: the Delete button removes it.
    ASSERT_GE(roll->ActiveIndex(), 0);
    ASSERT_NE(roll->Entries()[roll->ActiveIndex()].Effect, nullptr);
    editor.CBDeleteEffectClick();
    ASSERT_EQ(editor.QVScore->GetUndoCount(), undo + 1);
    EXPECT_EQ(editor.QVScore->GetUndoRecord(undo)->Kind, UndoKind::DeleteEffect);
    EXPECT_EQ(TFFileEditor::UndoKindText(UndoKind::DeleteEffect), 7);
    editor.QVScore->Undo(3);
    editor.QVScore->SaveToFile(file.string());
    EXPECT_EQ(ReadBytes(file), before);

    editor.SetNoteNames("CDEFGAH");
    EXPECT_EQ(editor.QVScore->NoteNames, "CDEFGAH");
}

// A lane's own edit lays the score out; the form's loading after that layout
// leaves the lane in its edit alone, so the edit finishes on what it chose
// and the next command finds the same active entry.
TEST_F(LaneHostingTest, ALanesEditIsNotReloadedUnderIt) {
    TFFileEditor& editor = Shown();
    editor.TogglePlaybackLane();
    auto* roll = LaneOf<TQVPlaybackEditor>(editor, TQVLaneKind::lkPlayback);
    ASSERT_EQ(roll->ActiveIndex(), 0);
    TQVNote* first = static_cast<TQVNote*>(roll->Entries()[0].Item->Item);
    editor.SBIncSizeClick();
    editor.SBIncSizeClick();
    EXPECT_EQ(first->Data().U16(NoteRec::PlayLength), 130);
    // Another note marked and the effect active: the pitch step moves both
    // in one step.
    editor.CBAddEffectClick();
    const int undo = editor.QVScore->GetUndoCount();
    ASSERT_GE(roll->ActiveIndex(), 0);
    TQVEffect* effect = roll->Entries()[roll->ActiveIndex()].Effect;
    ASSERT_NE(effect, nullptr);
    const int effectKey = effect->Data().U8(EffectRec::Key);
    int secondEntry = 0;
    while (roll->Entries()[secondEntry].Effect || roll->Entries()[secondEntry].Item->Item == first) ++secondEntry;
    TQVNote* second = static_cast<TQVNote*>(roll->Entries()[secondEntry].Item->Item);
    const int firstKey = first->PlayKey, secondKey = second->PlayKey;
    editor.QVWindow->SelectItem(second->LayoutItem, true);
    editor.QVWindowSelectedChanged();
    ASSERT_TRUE(roll->Entries()[secondEntry].Selected);
    ASSERT_EQ(roll->Entries()[roll->ActiveIndex()].Effect, effect);
    editor.CBShiftUpClick();
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo + 1);
    EXPECT_EQ(second->PlayKey, secondKey + 1);
    EXPECT_EQ(first->PlayKey, firstKey);
    EXPECT_EQ(effect->Data().U8(EffectRec::Key), effectKey + 1);

    editor.ToggleTempoLane();
    auto* tempo = LaneOf<TQVTempoEditor>(editor, TQVLaneKind::lkTempo);
    ASSERT_EQ(tempo->ActiveIndex(), 0);
    const int before = editor.QVScore->GetPiece(0)->Tempo();
    editor.SBIncTempoClick();
    editor.SBIncTempoClick();
    EXPECT_EQ(editor.QVScore->GetPiece(0)->Tempo(), before + 2);
    EXPECT_EQ(tempo->ActiveIndex(), 0);
}

// A velocity changed with the mouse in the docked lane, zoomed so that it
// scrolls both ways: the lane stays where the user scrolled it, and the top
// of the bar just raised stays in sight (a drag and an Alt-click).
TEST_F(LaneHostingTest, AVelocityChangedByMouseKeepsTheLanesScrollPosition) {
    TFFileEditor& editor = Shown(40);
    editor.ToggleVelocityLane();
    auto* lane = LaneOf<TQVVelocityEditor>(editor, TQVLaneKind::lkVelocity);
    ASSERT_NE(lane, nullptr);
    lane->SetZoom(200);
    QApplication::processEvents();
    ASSERT_GT(lane->VertBar()->maximum(), 0);
    ASSERT_GT(lane->HorzBar()->maximum(), 0);
    for (const bool drag : {true, false}) {
        SCOPED_TRACE(drag ? "drag" : "alt-click");
        // Scrolled by the user to the top and into the middle of the piece.
        lane->VertBar()->setValue(0);
        lane->HorzBar()->setValue(lane->HorzBar()->maximum() / 2);
        const int h = lane->HorzBar()->value();
        // An entry of the default velocity fully in sight, not the active one.
        const int left = lane->Scaled(lane->PanelWidth());
        const int right = lane->width() - TQVLane::BarSize;
        int index = -1;
        for (int i = 0; i < static_cast<int>(lane->Entries().size()) && index < 0; ++i) {
            const TQVVelocityEntry& e = lane->Entries()[i];
            const QRect column = lane->LaneToClient(e.Bar);
            if (i != lane->ActiveIndex() && !e.Effect && column.left() >= left && column.right() < right &&
                TQVVelocityEditor::EffectiveVelocity(e) < 100)
                index = i;
        }
        ASSERT_GE(index, 0);
        const TQVVelocityEntry& e = lane->Entries()[index];
        TQVNote* note = static_cast<TQVNote*>(e.Item->Item);
        const QRect before = lane->LaneToClient({e.Bar.Left, e.VelocityTop, e.Bar.Right, e.Bar.Bottom});
        const int x = before.left() + 1;
        ASSERT_LT(before.top(), lane->LaneArea().bottom()) << "the bar's top in sight";
        // Raised to about 120.
        const int target = lane->LaneToClient({0, TQVVelocityEditor::Baseline - 120, 1, 0}).top();
        ASSERT_GT(target, 0);
        if (drag) {
            Press(lane, QPoint(x, before.top()));
            ASSERT_TRUE(lane->Dragging());
            Move(lane, QPoint(x, target));
            Release(lane, QPoint(x, target));
        } else {
            LaneClick(lane, QPoint(x, target), Qt::AltModifier);
        }
        QApplication::processEvents();
        EXPECT_GE(note->GetVelocity(), 118);
        EXPECT_EQ(lane->VertBar()->value(), 0);
        EXPECT_EQ(lane->HorzBar()->value(), h);
        ASSERT_GE(lane->ActiveIndex(), 0);
        const TQVVelocityEntry& after = lane->Entries()[lane->ActiveIndex()];
        EXPECT_EQ(after.Item->Item, note);
        EXPECT_GE(lane->LaneToClient({after.Bar.Left, after.VelocityTop, after.Bar.Right, after.Bar.Bottom}).top(), 0)
            << "the raised top in sight";
    }
}

// Each lane docked in the form, and the split view.
TEST_F(LaneHostingTest, Grabs) {
    TFFileEditor& editor = Shown();
    const std::pair<TQVLaneKind, const char*> lanes[] = {
        {TQVLaneKind::lkVelocity, "lanes-docked-velocity"},
        {TQVLaneKind::lkPlayback, "lanes-docked-pianoroll"},
        {TQVLaneKind::lkTempo, "lanes-docked-tempo"},
        {TQVLaneKind::lkSplit, "lanes-docked-split"},
    };
    for (const auto& [kind, name] : lanes) {
        editor.ToggleLane(kind);
        editor.QVWindow->RenderPending();
        QApplication::processEvents();
        EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, name)) << name;
    }
}

} // namespace
} // namespace qvtest
