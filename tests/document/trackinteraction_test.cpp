// What the user does with the track rows: the mute column's title, All and
// Solo, the drag rules, a drag answered No and Yes (undone, saved and
// reopened), Move up and down, and the menu of a right click.
#include "tests/document/trackfixture.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "tests/document/lanefixture.h"

#include <QAction>

namespace qvtest {
namespace {

class TrackInteractionTest : public TTrackTest {
protected:
    QWidget* Viewport() { return Editor->PVTracks->viewport(); }
    // Shows a row (its parents open) and makes it current.
    void Show(const TQVObject* object) { Editor->PVTracks->SelectNode(Row(object)); }
    QPoint CellCentre(int col, const TQVObject* object) {
        TECPropertyView& view = *Editor->PVTracks;
        return view.CellRect(col, Row(object)->RowIndex() + view.FixedRows()).center();
    }
    // A drag of one row onto another with the mouse. The target is
    // current: a press on the current row would fold the other pieces'
    // rows (the tree's accordion).
    void Drag(const TQVObject* from, const TQVObject* to) {
        Show(from);
        Show(to);
        const QPoint start = CellCentre(TrackColumn::Name, from);
        const QPoint end = CellCentre(TrackColumn::Name, to);
        Press(Viewport(), start);
        LaneSendMouse(Viewport(), QEvent::MouseMove, start + QPoint(0, 2));
        LaneSendMouse(Viewport(), QEvent::MouseMove, end);
        Release(Viewport(), end);
    }
    std::vector<bool> Mutes() {
        std::vector<bool> mutes;
        TQVPart* part = Part(0, 0);
        mutes = {part->Mute(), Part(0, 1)->Mute(), Part(1, 0)->Mute(), Staff(0)->Mute(), Staff(1)->Mute(),
                 Voice(0, 0)->Mute(), Voice(0, 1)->Mute(), Voice(1, 0)->Mute()};
        return mutes;
    }
};

TEST_F(TrackInteractionTest, MuteTitleAllAndSolo) {
    TFFileEditor& editor = Open();
    Part(0, 1)->SetMute(true);
    Voice(0, 0)->SetMute(true);
    const QPoint title = editor.PVTracks->CellRect(TrackColumn::Mute, 0).center();
    // The first click on the mute column's title unmutes everything, the
    // second mutes everything.
    Press(Viewport(), title);
    EXPECT_EQ(Mutes(), std::vector<bool>(8, false));
    Press(Viewport(), title);
    EXPECT_EQ(Mutes(), std::vector<bool>(8, true));
    EXPECT_TRUE(Row(Staff(1))->GetValue(TrackColumn::Mute - 1).toBool());
    // All unmutes and starts the title's cycle again.
    editor.MIAllClick();
    EXPECT_EQ(Mutes(), std::vector<bool>(8, false));
    EXPECT_FALSE(editor.FMuteAllState);

    // Solo on a voice: only the active part, staff and voice sound.
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 1, 0, window.FCursorLine);
    editor.ASoloExecute();
    EXPECT_EQ(Mutes(), (std::vector<bool>{false, true, true, false, true, true, false, true}));
    EXPECT_FALSE(Row(Part(0, 0))->GetValue(TrackColumn::Mute - 1).toBool());
    EXPECT_TRUE(Row(Part(0, 1))->GetValue(TrackColumn::Mute - 1).toBool());
}

TEST_F(TrackInteractionTest, DropRules) {
    TFFileEditor& editor = Open();
    new TQVVoice(Staff(1));
    struct TCase {
        const TQVObject* From;
        const TQVObject* To;
        bool Allowed;
        const char* What;
    };
    TQVStaff* drumStaff = Part(0, 1)->GetStaff(0);
    const TCase cases[] = {
        {Part(0, 1), Piece(1), true, "part of a piece of two onto a piece"},
        {Part(0, 1), Part(0, 0), true, "part onto a part"},
        {Part(1, 0), Piece(0), false, "the only part of its piece"},
        {Part(0, 0), Staff(0), false, "part onto a staff"},
        {Staff(1), Staff(0), true, "staff onto a staff of its part"},
        {Staff(1), Part(1, 0), true, "staff onto another part"},
        {drumStaff, Staff(0), false, "the only staff of its part"},
        {Voice(0, 1), Staff(1), true, "voice onto a staff"},
        {Voice(0, 1), Voice(0, 0), true, "voice onto a voice"},
        {Voice(0, 0), Part(0, 0), false, "voice onto a part"},
        {drumStaff->GetVoice(0), Voice(0, 0), false, "the only voice of its staff"},
        {Piece(0), Piece(1), false, "a piece"},
        {Staff(0), Staff(0), false, "onto itself"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(editor.PVTracksDragOver(Row(c.From), Row(c.To)), c.Allowed) << c.What;
    EXPECT_FALSE(editor.PVTracksDragOver(Row(Staff(0)), nullptr));

    // A refused drop asks nothing and moves nothing.
    const std::string before = Bytes("before");
    Drag(drumStaff, Staff(0));
    EXPECT_TRUE(Host->Messages.empty()) << (Host->Messages.empty() ? "" : Host->Messages[0].Text);
    EXPECT_TRUE(Bytes("after") == before);
}

TEST_F(TrackInteractionTest, DraggedStaffMovesOnYesOnly) {
    TFFileEditor& editor = Open();
    const std::string before = Bytes("before");
    TQVStaff* first = Staff(0);
    TQVStaff* second = Staff(1);
    EntryHost().Answers.push_back(mrNo);
    Drag(second, first);
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Caption, "Move");
    EXPECT_EQ(Host->Messages[0].Text, "Move the staff to staff 1?");
    EXPECT_EQ(Host->Messages[0].Icon, 1);
    EXPECT_EQ(Staff(0), first) << "No leaves the score";
    EXPECT_TRUE(Bytes("no") == before);

    EntryHost().Answers.push_back(mrYes);
    Drag(second, first);
    ASSERT_EQ(Host->Messages.size(), 2u);
    EXPECT_EQ(Staff(0), second);
    EXPECT_EQ(Row(second)->GetIndex(), 0);
    EXPECT_EQ(Row(first)->Caption(), "Staff 2");
    auto copy = Reopened();
    EXPECT_EQ(copy->GetPiece(0)->GetPart(0)->GetStaff(0)->GetVoiceCount(), 1) << "kept";

    // Undone: the score as it was, and the rows follow it.
    editor.QVScore->Undo(1);
    EXPECT_TRUE(Bytes("undone") == before);
    ASSERT_NE(Row(Staff(0)), nullptr);
    EXPECT_EQ(Row(Staff(0))->GetIndex(), 0);
    EXPECT_EQ(Row(Staff(0))->GetCount(), 2);
    EXPECT_EQ(Row(Staff(1))->Caption(), "Staff 2");
}

TEST_F(TrackInteractionTest, DraggedPartAndVoiceMove) {
    TFFileEditor& editor = Open();
    // The percussion part onto the other piece's only part: it goes there.
    TQVPart* drums = Part(0, 1);
    const std::string target = Row(Part(1, 0))->Caption().toStdString();
    EntryHost().Answers.push_back(mrYes);
    Drag(drums, Part(1, 0));
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Text, "Move the part to " + target + "?");
    EXPECT_EQ(Piece(0)->GetPartCount(), 1);
    ASSERT_EQ(Piece(1)->GetPartCount(), 2);
    EXPECT_EQ(Piece(1)->GetPart(0), drums);
    EXPECT_EQ(Row(drums)->Parent(), Row(Piece(1)));
    EXPECT_EQ(Row(drums)->GetIndex(), 0);

    // The second voice onto the first: they change places.
    TQVVoice* second = Voice(0, 1);
    EntryHost().Answers.push_back(mrYes);
    Drag(second, Voice(0, 0));
    ASSERT_EQ(Host->Messages.size(), 2u);
    EXPECT_EQ(Host->Messages[1].Text, "Move voice 2 here?");
    EXPECT_EQ(Voice(0, 0), second);
    EXPECT_EQ(Row(second)->GetIndex(), 0);
    EXPECT_EQ(Row(second)->Caption(), "Voice 1");
    EXPECT_TRUE(editor.Modified);
}

TEST_F(TrackInteractionTest, MoveUpAndDownAndTheMenu) {
    TFFileEditor& editor = Open();
    TECPropertyView& view = *editor.PVTracks;
    TQVPiece* first = Piece(0);
    view.SelectNode(Row(first));
    editor.AMoveDownExecute();
    EXPECT_EQ(Piece(1), first);
    EXPECT_EQ(view.GetNode(1), Row(first));
    EXPECT_EQ(Row(first)->Caption(), "Piece 2") << "numbered by place";
    view.SelectNode(Row(first));
    editor.AMoveUpExecute();
    EXPECT_EQ(Piece(0), first);
    EXPECT_EQ(view.GetNode(0)->Caption(), "Piece 1");

    // A right click on a row: the voice actions and the view checks.
    QAction* two = EntryHost().AddAction("AVoiceTwoStaves", "Place in two staves");
    QAction* one = EntryHost().AddAction("AVoiceOneStaff", "Place in one staff");
    editor.QVScore->SetViewStyle(TQVViewStyle::vsPart);
    Show(Voice(0, 0));
    const QPoint at = CellCentre(TrackColumn::Name, Voice(0, 0));
    LaneSendMouse(Viewport(), QEvent::MouseButtonPress, at, {}, Qt::RightButton);
    EXPECT_EQ(two->isEnabled(), Voice(0, 0)->CanAddSecondStaff());
    EXPECT_FALSE(one->isEnabled());
    EXPECT_TRUE(editor.MIActivePartOnly->Checked());
    EXPECT_FALSE(editor.MIEntireDocument->Checked());
    EXPECT_TRUE(editor.CMTracks->Active()) << "the menu opened";
    editor.CMTracks->Item()->CloseAll();
    // Each entry does what its caption says.
    editor.MIEntireDocument->Click();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsComposition);
    editor.MIActivePartOnly->Click();
    EXPECT_EQ(editor.QVScore->ViewStyle(), TQVViewStyle::vsPart);
}

} // namespace
} // namespace qvtest
