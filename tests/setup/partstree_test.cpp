// The parts tree panel of the setup dialogs over a live preview score and
// window: the tree follows the score's events, a row moves the window's
// cursor, and the buttons, keys and editors change the preview as a user
// would through them.
#include "tests/setup/setupfixture.h"

#include "editing/editing.h"
#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/partstree.h"
#include "editor/setup/scorebuild.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <map>

namespace qvtest {
namespace {

using namespace qv;

// The setup host with program names for the timbre field.
class TTreeHost : public TSetupHost {
public:
    using TSetupHost::TSetupHost;
    // The number is kept in the name so captions can be predicted: program 73 reads "GM73", and a
    // part named Flute with it shows as "Flute(GM73)".
    std::string GetInstrumentName(int program) override { return "GM" + std::to_string(program); }
};

// The texts of the owner's language record the panel asks for.
std::string TreeMessage(int number) {
    static const std::map<int, std::string> texts = {
        {0, "Add a part"},    {1, "Delete the part"}, {2, "Add a staff"},  {3, "Delete the staff"},
        {4, "Add a voice"},   {5, "Delete the voice"}, {9, "None"},        {11, "Staff "},
        {12, "Voice "},       {13, "(the part's)"},     {15, "Not more than %s parts in a piece"},
    };
    const auto it = texts.find(number);
    // A number that is not in the map yields a visible marker, such as "?7" for 7, so an
    // unexpected request shows up in the compared text instead of throwing.
    return it == texts.end() ? "?" + std::to_string(number) : it->second;
}

// A preview score with one default piece shown in a window, the way the
// setup dialogs hold theirs.
struct TPreview {
    // Members are destroyed in reverse order, so the score goes before Frame. Window is created
    // with Frame as its parent and is not deleted here; it outlives the score. Keep Frame declared
    // ahead of Score to preserve this order.
    QWidget Frame;
    TQVScore Score;
    TQVWindow* Window = nullptr;

    // The window is joined to the score and made active before the default piece is added, so the
    // piece arrives in a score that already has its window and cursor.
    TPreview() {
        Frame.resize(900, 700);
        Window = new TQVWindow(&Frame);
        Window->resize(900, 700);
        Window->SetScore(&Score);
        Score.SetActiveWindow(Window);
        EditingOf(Score).AddDefaultPiece();
    }
    // Piece and Part dereference without a check, so the piece and the part index must exist. They
    // look the object up on each call, which keeps them right after a test replaces the piece.
    TQVPiece& Piece() { return *Score.GetPiece(0); }
    TQVPart& Part(int index) { return *Piece().GetPart(index); }
};

// The fixture relies on member order: Host is built from Temp.Path, and the panel is built on Host
// and bound to Preview. Panel is declared last, so it would go first even without TearDown.
class PartsTreeTest : public ::testing::Test {
protected:
    TSetupFolder Temp;
    TTreeHost Host{Temp.Path};
    std::unique_ptr<TPreview> Preview = std::make_unique<TPreview>();
    std::unique_ptr<TQVPartsTreePanel> Panel;

    void SetUp() override {
        // The eight-part test expects this text, without its ampersand, as the caption of the
        // refusal message.
        Host.AddAction("AAddPart", "Add &part");
        Panel = MakePanel({});
    }
    void TearDown() override { Panel.reset(); }

    // Message and Section are overwritten here, so callers set just the remaining options. The
    // panel is bound to the Preview of this moment; a test that replaces Preview has to make a new
    // panel as well. Section is also the store section in which the brace test looks for the last
    // chosen kind.
    std::unique_ptr<TQVPartsTreePanel> MakePanel(TQVPartsTreeOptions options) {
        options.Message = TreeMessage;
        options.Section = "FNewComposition";
        auto panel = std::make_unique<TQVPartsTreePanel>(Host, options);
        panel->resize(260, 520);
        panel->Bind(Preview->Score, *Preview->Window);
        return panel;
    }
    TQVPiece& Piece() { return Preview->Piece(); }
    TQVWindow& Window() { return *Preview->Window; }
    QTreeWidget& Tree() { return *Panel->TVParts; }

    // A voice spread over two staves has two nodes, and second asks for the one under its other
    // staff. An object without a node gives null, which the tests use to check that a node is
    // gone.
    QTreeWidgetItem* Node(const TQVObject* object, bool second = false) { return Panel->NodeOf(object, second); }
    // A fatal assertion leaves just this helper, not the calling test: after a missing node the
    // test goes on with the previous selection and has already been marked as failed.
    void Select(const TQVObject* object, bool second = false) {
        QTreeWidgetItem* node = Node(object, second);
        ASSERT_NE(node, nullptr);
        Panel->SelectNode(node);
    }
    // A node's captions, depth first ("-" marks a level).
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        // The lambda calls itself by name, so it needs a std::function variable captured by
        // reference; an auto lambda could not refer to itself this way. A voice at level 2 comes
        // out as "--Voice 1".
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* node, int level) {
            out.push_back(std::string(static_cast<size_t>(level), '-') + node->text(0).toStdString());
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), level + 1);
        };
        for (int i = 0; i < Tree().topLevelItemCount(); ++i) walk(Tree().topLevelItem(i), 0);
        return out;
    }
    // Parts added through the panel up to Count.
    void AddPartsUpTo(int count) {
        // AddNode adds an object of the selected node's kind, so a part has to be selected before
        // each call. The assertion also ends the loop when a part is refused: asking for 9 would
        // stop at 8 instead of repeating without end.
        while (Piece().GetPartCount() < count) {
            Select(Piece().GetPart(Piece().GetPartCount() - 1));
            const int before = Piece().GetPartCount();
            Panel->AddNode();
            ASSERT_EQ(Piece().GetPartCount(), before + 1);
        }
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&Tree(), static_cast<Qt::Key>(key), modifiers);
    }
};

// --- the tree and the score ------------------------------------------------------------------

TEST_F(PartsTreeTest, TreeShowsThePiecesPartsStavesAndVoices) {
    Piece().GetPart(0)->SetName("Flute");
    Piece().GetPart(0)->SetTimbre(73);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Flute(GM73)", "-Staff 1", "--Voice 1"}));
    QTreeWidgetItem* part = Tree().topLevelItem(0);
    EXPECT_FALSE(part->icon(0).isNull());
    EXPECT_FALSE(part->child(0)->icon(0).isNull());
    EXPECT_EQ(Tree().headerItem()->text(0), "Parts, staves and voices");
    // Nothing has been selected yet, so this is the node the panel picks by itself after Bind: the
    // first part.
    EXPECT_EQ(Tree().currentItem(), part);
}

TEST_F(PartsTreeTest, TreeFollowsTheScoresAddDeleteAndMove) {
    // Added by the editing operations, not through the panel.
    TQVEditing& editing = EditingOf(Preview->Score);
    TQVPart* second = editing.InsertPart();
    ASSERT_NE(second, nullptr);
    second->SetName("B");
    Piece().GetPart(0)->SetName("A");
    // A new part comes collapsed; an open one stays open as staves come.
    EXPECT_FALSE(Node(second)->isExpanded());
    Node(second)->setExpanded(true);
    // InsertPart has left the cursor in the new part, so both operations act on B: it gets a
    // second staff, and then that staff gets a second voice. This is why the list below shows
    // "--Voice 2" under B's Staff 2 and leaves A unchanged.
    editing.AddStaff();
    editing.AddVoice();
    EXPECT_TRUE(Node(second)->isExpanded());
    EXPECT_TRUE(Node(second->GetStaff(1))->isExpanded());
    EXPECT_EQ(Captions(), (std::vector<std::string>{"A(GM0)", "-Staff 1", "--Voice 1", "B(GM0)", "-Staff 1",
                                                    "--Voice 1", "-Staff 2", "--Voice 1", "--Voice 2"}));
    // Moved: part B goes first.
    editing.MovePart(-1);
    EXPECT_EQ(Tree().topLevelItem(0), Node(second));
    EXPECT_TRUE(Node(second)->isExpanded());
    EXPECT_TRUE(Node(second->GetStaff(1))->isExpanded());
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "B(GM0)");
    // A staff moved up renumbers the captions.
    Window().SetCursorPosition(0, 0, 0, 0, 1, 0, 0, 0);
    // The staff is remembered by pointer because index 1 names the other staff once MoveStaff has
    // swapped them. The node must follow the object, while its caption follows the position.
    TQVStaff* staff2 = second->GetStaff(1);
    editing.MoveStaff(-1);
    EXPECT_EQ(Node(second)->child(0), Node(staff2));
    EXPECT_EQ(Node(staff2)->text(0), "Staff 1");
    EXPECT_EQ(Node(second->GetStaff(1))->text(0), "Staff 2");
    // Deleted: its nodes go.
    Window().SetCursorPosition(0, 0, 0, 0, 0, 0, 0, 0);
    editing.DeletePart();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"A(GM0)", "-Staff 1", "--Voice 1"}));
    EXPECT_EQ(Node(second), nullptr);
    // A changed part renames its node.
    Piece().GetPart(0)->SetTimbre(40);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "A(GM40)");
}

TEST_F(PartsTreeTest, RebuildOfThePieceReloadsTheTreeOnce) {
    std::vector<const TQVInstrumentDescription*> chosen;
    for (int i : {40, 41, 0}) chosen.push_back(Host.Catalog.Get(i));
    // The panel reports Busy from here until EndRebuild. The piece and its parts are replaced in
    // between, so the tree is compared with the score only after the closing call.
    Panel->BeginRebuild();
    TQVPiece* piece = BuildSkeleton(Host, Preview->Score, TQVSkeleton{});
    ASSERT_NE(piece, nullptr);
    BuildPartsFromInstruments(Host, Preview->Score, *piece, chosen, TQVInstrumentBuild{});
    EXPECT_TRUE(Panel->Busy());
    Panel->EndRebuild();
    EXPECT_FALSE(Panel->Busy());
    ASSERT_EQ(Tree().topLevelItemCount(), piece->GetPartCount());
    for (int p = 0; p < piece->GetPartCount(); ++p) {
        TQVPart* part = piece->GetPart(p);
        ASSERT_EQ(Tree().topLevelItem(p), Node(part));
        EXPECT_EQ(Node(part)->childCount(), part->GetStaffCount());
    }
    // The old selection belonged to the replaced piece. The reload must choose a new current node,
    // and the visible name editor shows that this node is a part.
    EXPECT_NE(Tree().currentItem(), nullptr);
    EXPECT_FALSE(Panel->EName->isHidden());
}

TEST_F(PartsTreeTest, SelectedRowMovesTheWindowCursorAndTheCursorSelectsTheVoice) {
    AddPartsUpTo(2);
    TQVPart& second = Preview->Part(1);
    Select(second.GetStaff(0));
    // The new staff comes with one voice of its own, so the next selection can take voice 0 and
    // add another after it. The second part ends with one voice on staff 0 and two on staff 1.
    Panel->AddNode(); // a second staff
    Select(second.GetStaff(1)->GetVoice(0));
    Panel->AddNode(); // a second voice there
    struct TCase {
        std::function<TQVObject*()> Object;
        int Part, Staff, Voice;
    };
    // The order of the rows matters, since the cursor carries over. Choosing a staff goes to its
    // first voice, but choosing a part that already holds the cursor leaves it in place: the
    // fourth row keeps staff 1 and voice 1 from the third. The last row then leaves staff 0
    // current, so the check after the loop sees a real change.
    const TCase cases[] = {
        {[&] { return Piece().GetPart(0); }, 0, 0, 0},
        {[&] { return second.GetStaff(1); }, 1, 1, 0},
        {[&] { return second.GetStaff(1)->GetVoice(1); }, 1, 1, 1},
        {[&] { return &second; }, 1, 1, 1},
        {[&] { return second.GetStaff(0)->GetVoice(0); }, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        Select(c.Object());
        EXPECT_EQ(Window().FCursorPart, c.Part);
        EXPECT_EQ(Window().FCursorStaff, c.Staff);
        EXPECT_EQ(Window().FCursorVoice, c.Voice);
    }
    // The window's cursor moved elsewhere: its voice's node becomes current.
    Window().SetCursorPosition(0, 0, 1, 0, 1, 1, 0, 0);
    // The notification is sent by hand, with the voice now under the cursor, because the test
    // plays the window's role here; the panel answers it by changing its current node.
    Window().DoActiveChanged(second.GetStaff(1)->GetVoice(1));
    EXPECT_EQ(Tree().currentItem(), Node(second.GetStaff(1)->GetVoice(1)));
}

// --- add, delete, move -----------------------------------------------------------------------

TEST_F(PartsTreeTest, EightPartsRefuseAPartButTakeStavesAndVoices) {
    AddPartsUpTo(8);
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_EQ(Tree().topLevelItemCount(), 8);
    struct TCase {
        const char* Kind;
        int Parts, Staves, Voices;
        size_t Messages;
    };
    // The rows build on each other. The part is refused, so the count stays 8 and one message
    // appears; the staff and then the voice are accepted, each adding one to its count while the
    // number of messages stays at 1.
    const TCase cases[] = {{"part", 8, 1, 1, 1}, {"staff", 8, 2, 1, 1}, {"voice", 8, 2, 2, 1}};
    TQVPart& last = Preview->Part(7);
    for (const TCase& c : cases) {
        const std::string kind = c.Kind;
        if (kind == "part") Select(&last);
        if (kind == "staff") Select(last.GetStaff(0));
        if (kind == "voice") Select(last.GetStaff(0)->GetVoice(0));
        Panel->AddNode();
        EXPECT_EQ(Piece().GetPartCount(), c.Parts) << kind;
        EXPECT_EQ(last.GetStaffCount(), c.Staves) << kind;
        EXPECT_EQ(last.GetStaff(0)->GetVoiceCount(), c.Voices) << kind;
        // This has to be a fatal assertion, because the first message is read after the loop.
        ASSERT_EQ(Host.Messages.size(), c.Messages) << kind;
    }
    EXPECT_EQ(Host.Messages[0].Caption, "Add part");
    // The limit replaces the %s in text 15 of TreeMessage.
    EXPECT_EQ(Host.Messages[0].Text, "Not more than 8 parts in a piece");
    EXPECT_EQ(Host.Messages[0].Flags, mbOk);
}

TEST_F(PartsTreeTest, AddedPartBecomesCurrentWithTheColumnKeyAndGroups) {
    AddPartsUpTo(3);
    Select(Piece().GetPart(0));
    Panel->AddNode();
    ASSERT_EQ(Piece().GetPartCount(), 4);
    // Inserted after the cursor's part; the last part is current.
    EXPECT_EQ(Tree().currentItem(), Node(Piece().GetPart(3)));
    // With three parts and the cursor in part 0, the new part takes index 1 and the old parts 1
    // and 2 become 2 and 3. No brace joins the parts here, so every part forms a group of its own,
    // numbered from 1: part 0 has group 1 and part 3 has group 4.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(Tree().topLevelItem(p), Node(Piece().GetPart(p)));
        EXPECT_EQ(Piece().GetPart(p)->GetStaff(0)->Group(), p + 1);
    }
}

// The key of a part's first measure (-1 without one).
int PartsTreePartKey(TQVPart& part) {
    // The search stops at the first key signature of the measure. The cast is valid just because
    // ItemType has been checked. A result of 0 means a key signature with the value 0, which
    // differs from having none.
    TQVMeasure* first = part.GetMeasure(0);
    if (!first) return -1;
    for (TQVItem* item : first->Items())
        if (item->ItemType() == itKeySignature) return static_cast<TQVMark*>(item)->Value();
    return -1;
}

TEST_F(PartsTreeTest, AddedPartsAndStavesTakeTheColumnKey) {
    struct TCase {
        bool KeyStep;
        // The test sets the part's key to 0 by hand, so 0 means that it was left alone and 2 that
        // the column's key was written again.
        int KeyAfterStaff;
    };
    for (const TCase& c : {TCase{false, 0}, TCase{true, 2}}) {
        // The old panel is still bound to the old score when that score is destroyed here; the
        // panel has to bear this order, which the last but one test checks by itself. A fresh
        // score per case keeps the key and staves of the first case out of the second.
        Preview = std::make_unique<TPreview>();
        TQVPartsTreeOptions options;
        options.KeyStepOnAddStaff = c.KeyStep;
        Panel = MakePanel(options);
        // The key is put in the column before the second part exists. Both parts are then expected
        // to have it, so adding a part also brings the key to the part that was already there.
        ASSERT_NE(AddKeySignatureMark(Host, *Piece().GetColumn(0), 2, 0), nullptr);
        AddPartsUpTo(2);
        EXPECT_EQ(PartsTreePartKey(Preview->Part(0)), 2) << c.KeyStep;
        EXPECT_EQ(PartsTreePartKey(Preview->Part(1)), 2) << c.KeyStep;
        // A part key changed by hand comes back with a staff only with the key step.
        TQVPart& part = Preview->Part(1);
        for (TQVItem* item : part.GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) static_cast<TQVMark*>(item)->SetValue(0);
        Select(part.GetStaff(0));
        Panel->AddNode();
        ASSERT_EQ(part.GetStaffCount(), 2);
        EXPECT_EQ(PartsTreePartKey(part), c.KeyAfterStaff) << c.KeyStep;
    }
}

TEST_F(PartsTreeTest, SecondStaffBringsABraceAndItsDeleteTakesItAway) {
    TQVPart& part = Preview->Part(0);
    ASSERT_EQ(FirstBrace(part), nullptr);
    Select(part.GetStaff(0));
    Panel->AddNode();
    ASSERT_EQ(part.GetStaffCount(), 2);
    ASSERT_NE(FirstBrace(part), nullptr);
    EXPECT_EQ(FirstBrace(part)->Value(), 0);
    // The new staff becomes current, so the next AddNode adds a third staff without a further
    // Select.
    EXPECT_EQ(Tree().currentItem(), Node(part.GetStaff(1)));
    ASSERT_NE(StaffClef(part, 1), nullptr);
    // A third staff keeps the one brace.
    Panel->AddNode();
    // The first and last brace being the same object means that there is exactly one, as the first
    // is known to exist from the check above.
    EXPECT_EQ(FirstBrace(part), LastBrace(part));
    // The third staff is current and goes first. Two staves remain, which still need the brace; it
    // disappears when the next deletion brings the part down to one staff.
    Panel->DeleteNode();
    EXPECT_NE(FirstBrace(part), nullptr);
    Select(part.GetStaff(1));
    Panel->DeleteNode();
    EXPECT_EQ(part.GetStaffCount(), 1);
    EXPECT_EQ(FirstBrace(part), nullptr);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"(GM0)", "-Staff 1", "--Voice 1"}));
}

TEST_F(PartsTreeTest, DeleteIsDisabledForTheLastOfItsKind) {
    TQVPart& part = Preview->Part(0);
    struct TCase {
        const char* Kind;
        std::function<TQVObject*()> Object;
    };
    const TCase cases[] = {
        {"part", [&]() -> TQVObject* { return &part; }},
        {"staff", [&]() -> TQVObject* { return part.GetStaff(0); }},
        {"voice", [&]() -> TQVObject* { return part.GetStaff(0)->GetVoice(0); }},
    };
    for (const TCase& c : cases) {
        Select(c.Object());
        EXPECT_FALSE(Panel->SBDelete->isEnabled()) << c.Kind;
        // DeleteNode and the Delete key do not pass through the disabled button, so the refusal
        // must hold on those paths too. The counts below show that neither of them removed the
        // last object.
        Panel->DeleteNode();
        Key(Qt::Key_Delete);
        EXPECT_EQ(Piece().GetPartCount(), 1) << c.Kind;
        EXPECT_EQ(part.GetStaffCount(), 1) << c.Kind;
        EXPECT_EQ(part.GetStaff(0)->GetVoiceCount(), 1) << c.Kind;
    }
    // With a second of each, Delete is enabled again.
    AddPartsUpTo(2);
    Select(&part);
    EXPECT_TRUE(Panel->SBDelete->isEnabled());
    Select(part.GetStaff(0)->GetVoice(0));
    Panel->AddNode();
    EXPECT_TRUE(Panel->SBDelete->isEnabled());
}

TEST_F(PartsTreeTest, DeletedCurrentNodeHandsOverToItsNeighbour) {
    TQVStaff& staff = *Preview->Part(0).GetStaff(0);
    Select(staff.GetVoice(0));
    Panel->AddNode();
    Panel->AddNode();
    ASSERT_EQ(staff.GetVoiceCount(), 3);
    struct TCase {
        int Deleted;   // voice index made current and deleted
        int Current;   // voice index current afterwards
    };
    // The middle one hands over to the one before, the first to the next.
    for (const TCase& c : {TCase{1, 0}, TCase{0, 0}}) {
        // The expected neighbour is fetched before the deletion because the indices shift
        // afterwards. With three voices, deleting 1 leaves voice 0 current; with the two that
        // remain, deleting 0 makes the old voice 1 current, now at index 0. Hence both rows expect
        // 0.
        TQVVoice* next = staff.GetVoice(c.Deleted == 0 ? 1 : c.Deleted - 1);
        Select(staff.GetVoice(c.Deleted));
        Panel->SBDelete->click();
        EXPECT_EQ(Tree().currentItem(), Node(next)) << c.Deleted;
        EXPECT_EQ(staff.IndexOfVoice(next), c.Current) << c.Deleted;
        EXPECT_EQ(Window().FCursorVoice, c.Current) << c.Deleted;
        EXPECT_EQ(Node(next)->text(0).toStdString(), "Voice " + std::to_string(c.Current + 1));
    }
    EXPECT_EQ(staff.GetVoiceCount(), 1);
    EXPECT_FALSE(Panel->SBDelete->isEnabled());
}

TEST_F(PartsTreeTest, KeysOfTheTreeAddDeleteAndMove) {
    TQVPart& first = Preview->Part(0);
    first.SetName("A");
    Select(&first);
    Key(Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(Piece().GetPartCount(), 2);
    TQVPart* second = Piece().GetPart(1);
    second->SetName("B");
    // The part added by the keypad plus is now current, so Insert adds another part and not a
    // staff or voice.
    Key(Qt::Key_Insert);
    ASSERT_EQ(Piece().GetPartCount(), 3);
    // The current node (the last part) goes up.
    TQVPart* third = Piece().GetPart(2);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Piece().IndexOfPart(third), 1);
    EXPECT_EQ(Tree().topLevelItem(1), Node(third));
    EXPECT_EQ(Tree().currentItem(), Node(third));
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Piece().IndexOfPart(third), 2);
    // The moved part is still current after going from index 2 to 1 and back, so this deletes the
    // third part and leaves A and B.
    Key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(Piece().GetPartCount(), 2);
    EXPECT_EQ(Node(third), nullptr);
    // Voices move within their staff through the buttons.
    Select(first.GetStaff(0)->GetVoice(0));
    Panel->AddNode();
    TQVVoice* added = first.GetStaff(0)->GetVoice(1);
    EXPECT_EQ(Tree().currentItem(), Node(added));
    // The added voice is current at index 1. Moving it up gives it index 0, and its caption
    // changes from "Voice 2" to "Voice 1" while its node stays the same object's.
    Panel->CBMoveUp->click();
    EXPECT_EQ(first.GetStaff(0)->IndexOfVoice(added), 0);
    EXPECT_EQ(Node(first.GetStaff(0))->child(0), Node(added));
    EXPECT_EQ(Node(added)->text(0), "Voice 1");
}

// --- braces ----------------------------------------------------------------------------------

TEST_F(PartsTreeTest, BraceSpanStaysWithinTheFollowingParts) {
    AddPartsUpTo(3);
    struct TCase {
        int Part;
        int Delta, Times;
        int Span;
    };
    // The rows run in order on the same three braces. A span counts the parts below that the brace
    // takes in, so its limit is 2 for part 0, 1 for part 1 and 0 for part 2. Part 0 rises to 2 and
    // falls to 1; part 1 rises to 1 and falls to 0. The final spans 1, 0, 0 give the groups
    // checked at the end: 1, 1 and 2.
    const TCase cases[] = {
        {2, 1, 3, 0}, // the last part has no part to take in
        {0, 1, 5, 2}, // the first of three reaches 2
        {0, -1, 1, 1},
        {1, 1, 4, 1},
        {1, -1, 3, 0}, // a span of 0 does not shrink
    };
    for (int p = 0; p < 3; ++p) {
        Select(Piece().GetPart(p));
        Panel->CBAccolade->click();
        ASSERT_NE(FirstBrace(*Piece().GetPart(p)), nullptr);
    }
    for (const TCase& c : cases) {
        Select(Piece().GetPart(c.Part));
        for (int i = 0; i < c.Times; ++i) (c.Delta > 0 ? Panel->CBIncAccolade : Panel->CBDecAccolade)->click();
        // ValueWord carries the span; the kind of brace is read through Value, as in the chooser
        // test.
        EXPECT_EQ(FirstBrace(*Piece().GetPart(c.Part))->ValueWord(), c.Span) << c.Part << " " << c.Delta;
    }
    // Span 1 of the first part: parts 0 and 1 share a group.
    EXPECT_EQ(Piece().GetPart(0)->GetStaff(0)->Group(), 1);
    EXPECT_EQ(Piece().GetPart(1)->GetStaff(0)->Group(), 1);
    EXPECT_EQ(Piece().GetPart(2)->GetStaff(0)->Group(), 2);
}

TEST_F(PartsTreeTest, BraceChooserSetsFreesAndStoresTheKind) {
    TQVPart& part = Preview->Part(0);
    Select(&part);
    Panel->CBChooseAccolade->click();
    TFChooseAccolade* chooser = nullptr;
    // The panel hands out no pointer to its chooser, so it is found among the top-level windows.
    // The visibility check passes over a chooser that has been closed but may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<TFChooseAccolade*>(w); c && c->isVisible()) chooser = c;
    ASSERT_NE(chooser, nullptr);
    EXPECT_FALSE(chooser->CBAccolade0->isHidden());
    EXPECT_EQ(chooser->GetAccolade(), 255);
    chooser->Braces[2]->Click();
    // Pending events are handled first, so that anything the click has queued is done before the
    // score and the store are read.
    QApplication::processEvents();
    ASSERT_NE(FirstBrace(part), nullptr);
    EXPECT_EQ(FirstBrace(part)->Value(), 2);
    EXPECT_EQ(Panel->CurrentBraceKind(), 2);
    EXPECT_EQ(Host.Store.ReadRegInteger("FNewComposition", "Accolade", -1), 2);
    struct TCase {
        int Kind;
        int Value; // 255: no brace
    };
    // The rows follow one another on the same part: kind 3 replaces the 2 chosen above, 255
    // removes the brace, 0 brings one back, and 7 is outside the known kinds and becomes 0. The
    // store must hold the kind in effect, so it reads 0 and not 7 after the last row.
    for (const TCase& c : {TCase{3, 3}, TCase{255, 255}, TCase{0, 0}, TCase{7, 0}}) {
        Panel->SetBraceKind(c.Kind);
        // A missing brace is mapped to 255, so that a removed brace and the stored number can be
        // compared with the same expected value.
        const TQVMark* brace = FirstBrace(part);
        EXPECT_EQ(brace ? brace->Value() : 255, c.Value) << c.Kind;
        EXPECT_EQ(Host.Store.ReadRegInteger("FNewComposition", "Accolade", -1), c.Value) << c.Kind;
    }
    // A click adds one more of the first brace's kind.
    Panel->SetBraceKind(1);
    Panel->CBAccolade->click();
    EXPECT_NE(FirstBrace(part), LastBrace(part));
    EXPECT_EQ(LastBrace(part)->Value(), 1);
}

// --- staves ----------------------------------------------------------------------------------

TEST_F(PartsTreeTest, LineCountListAndTablature) {
    TQVStaff& staff = *Preview->Part(0).GetStaff(0);
    Select(&staff);
    EXPECT_EQ(Panel->CBLineCount->currentText(), "5");
    QStringList items;
    for (int i = 0; i < Panel->CBLineCount->count(); ++i) items << Panel->CBLineCount->itemText(i);
    EXPECT_EQ(items.join(","), "0,1,2,3,4,5,6,7,12");
    struct TCase {
        int Lines;
        QString Shown; // "" no entry
    };
    for (const TCase& c : {TCase{12, "12"}, TCase{8, ""}, TCase{0, "0"}, TCase{11, ""}}) {
        // The staff is changed behind the panel's back, so the test selects the voice and then the
        // staff again to make the editor read the count anew. The counts 8 and 11 have no row in
        // the list and must show as empty text, not as a neighbouring number.
        staff.SetLineCount(static_cast<uint8_t>(c.Lines));
        Select(Preview->Part(0).GetStaff(0)->GetVoice(0));
        Select(&staff);
        EXPECT_EQ(Panel->CBLineCount->currentText(), c.Shown) << c.Lines;
    }
    // The argument is a row, not a line count: rows 0 to 7 hold the counts 0 to 7, and row 8 holds
    // 12. Qt sends activated for a user's choice and not for setCurrentIndex, so the signal is
    // emitted directly.
    emit Panel->CBLineCount->activated(8);
    EXPECT_EQ(staff.LineCount(), 12);

    // Tablature on: 6 lines, the tuning, clef 13; off: 5 lines and treble.
    Panel->CBTab->click();
    EXPECT_TRUE(staff.Tablature());
    EXPECT_EQ(staff.LineCount(), 6);
    EXPECT_EQ(Panel->CBLineCount->currentText(), "6");
    for (int s = 0; s < 6; ++s) EXPECT_EQ(staff.GetStringTuning(s), SetupTabTuning[s]) << s;
    EXPECT_EQ(Panel->CurrentClef(), 13);
    // Switching tablature off does not bring back the 12 lines the staff had before it was
    // switched on; the staff goes to the ordinary 5.
    Panel->CBTab->click();
    EXPECT_FALSE(staff.Tablature());
    EXPECT_EQ(staff.LineCount(), 5);
    EXPECT_EQ(Panel->CBLineCount->currentText(), "5");
    EXPECT_EQ(Panel->CurrentClef(), 1);
}

TEST_F(PartsTreeTest, ClefChoiceAndPercussionRouting) {
    TQVPart& part = Preview->Part(0);
    Select(part.GetStaff(0));
    Panel->CBChooseClef->click();
    TFChooseClef* chooser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = dynamic_cast<TFChooseClef*>(w); c && c->isVisible()) chooser = c;
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->CBRepeat->isHidden());
    EXPECT_EQ(chooser->GetClef(), 1);
    // The chooser is closed and its events are handled before the clef is set directly, so the
    // rest of the test works on the panel alone.
    chooser->close();
    QApplication::processEvents();

    Panel->SetClef(2);
    EXPECT_EQ(StaffClef(part, 0)->Value(), 2);
    // One staff: the part goes to the drum channel.
    Panel->SetClef(14);
    // Channels count from 0, so 9 is the tenth MIDI channel, which General MIDI reserves for
    // percussion.
    EXPECT_EQ(part.Channel(), 9);
    // Two staves: the staff's voices take program 0 on the drum channel.
    part.SetChannel(0);
    // Staff 0 is still selected, so this adds a staff to the same part.
    Panel->AddNode();
    TQVStaff& drums = *part.GetStaff(1);
    Select(&drums);
    Panel->SetClef(15);
    EXPECT_EQ(StaffClef(part, 1)->Value(), 15);
    // The part's channel was put back to 0 before the second staff came. That it is still 0 shows
    // that the drum clef was applied to the voices of its staff and not to the whole part.
    EXPECT_EQ(part.Channel(), 0);
    EXPECT_EQ(drums.GetVoice(0)->Timbre(), 0);
    EXPECT_EQ(drums.GetVoice(0)->Channel(), 9);
    // A staff without a clef mark keeps none.
    delete StaffClef(part, 1);
    Panel->SetClef(3);
    EXPECT_EQ(StaffClef(part, 1), nullptr);
}

// --- voices ----------------------------------------------------------------------------------

TEST_F(PartsTreeTest, VoiceOnTwoStavesShowsUnderBoth) {
    TQVPart& part = Preview->Part(0);
    Select(part.GetStaff(0));
    Panel->AddNode();
    TQVVoice* voice = part.GetStaff(0)->GetVoice(0);
    Select(voice);
    EXPECT_TRUE(Panel->CBTwoStaves->isEnabled());
    EXPECT_FALSE(Panel->CBTwoStaves->isChecked());
    Panel->CBTwoStaves->click();
    ASSERT_EQ(voice->SecondStaff(), part.GetStaff(1));
    ASSERT_NE(Node(voice, true), nullptr);
    // Under the lower staff as its first voice.
    EXPECT_EQ(Node(part.GetStaff(1))->child(0), Node(voice, true));
    // The spread voice stands first under Staff 2, so that staff's own voice is shown as "Voice 2"
    // there, although it is still the first voice the staff owns.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"(GM0)", "-Staff 1", "--Voice 1", "-Staff 2", "--Voice 1",
                                                    "--Voice 2"}));
    // Its second node moves the cursor to the lower staff.
    Select(voice, true);
    EXPECT_EQ(Window().FCursorStaff, 1);
    EXPECT_TRUE(Panel->CBTwoStaves->isChecked());
    // The box is cleared while the voice's second node is current, so the panel has to remove the
    // very node that is selected. The lower staff is left with its own single voice.
    Panel->CBTwoStaves->click();
    EXPECT_EQ(voice->SecondStaff(), nullptr);
    EXPECT_EQ(Node(voice, true), nullptr);
    EXPECT_EQ(Node(part.GetStaff(1))->childCount(), 1);
}

TEST_F(PartsTreeTest, TimbreChooserForPartAndVoice) {
    // The dialog services are shared state, so a copy is kept and put back on the last line. The
    // replacement Exec holds references to pick and withNone; a return before that line would
    // leave it installed after they are gone.
    TQVDialogServices saved = DialogServices();
    int pick = 0;
    bool withNone = false;
    // This stands in for the user: no window opens, the chooser is filled in code, and Accepted
    // reports it as confirmed. Because pick is captured by reference, a new value set before a
    // click decides what the next dialog returns.
    DialogServices().Exec = [&](QDialog& dialog) {
        auto& chooser = dynamic_cast<TFChooseTembr&>(dialog);
        // A number outside the programs selects the first row: the none row when there is one.
        chooser.SetTembr(255);
        withNone = chooser.GetTembr() == -1;
        chooser.SetTembr(pick);
        chooser.SetBank(0x8581);
        return int(QDialog::Accepted);
    };
    TQVPart& part = Preview->Part(0);
    int names = 0;
    Panel->OnPartNamesChanged = [&] { ++names; };
    Select(&part);
    pick = 40;
    Panel->SBInstrument->click();
    EXPECT_FALSE(withNone);
    EXPECT_EQ(part.Timbre(), 40);
    EXPECT_EQ(part.InstrumentId(), 0x8581); // the chosen bank word
    EXPECT_EQ(part.Name(), "GM40"); // the empty name takes the program's
    EXPECT_EQ(Panel->EInstrument->text(), "GM40");
    // The counter rises with the first choice because that choice also filled in the empty name.
    EXPECT_EQ(names, 1);
    pick = 41;
    Panel->SBInstrument->click();
    EXPECT_EQ(part.Name(), "GM40"); // a name stays
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "GM40(GM41)");

    TQVVoice& voice = *part.GetStaff(0)->GetVoice(0);
    Select(&voice);
    EXPECT_EQ(Panel->EInstrument->text(), "(the part's)");
    pick = 12;
    Panel->SBInstrument->click();
    EXPECT_TRUE(withNone);
    EXPECT_EQ(voice.Timbre(), 12);
    EXPECT_EQ(Panel->EInstrument->text(), "GM12");
    // The none row, which the chooser has for a voice but not for a part, gives -1. The voice
    // stores it as OwnTimbreNone, and the field again says that the part's timbre applies.
    pick = -1;
    Panel->SBInstrument->click();
    EXPECT_EQ(voice.Timbre(), OwnTimbreNone);
    EXPECT_EQ(Panel->EInstrument->text(), "(the part's)");
    DialogServices() = saved;
}

// --- part fields -----------------------------------------------------------------------------

TEST_F(PartsTreeTest, NamesTranspositionAndSynchronization) {
    TQVPart& part = Preview->Part(0);
    int names = 0;
    Panel->OnPartNamesChanged = [&] { ++names; };
    Select(&part);
    QTest::keyClicks(Panel->EName, "Oboe");
    QTest::keyClicks(Panel->EBrief, "Ob.");
    EXPECT_EQ(part.Name(), "Oboe");
    EXPECT_EQ(part.Abbreviation(), "Ob.");
    // The callback comes with each typed character and for both editors: "Oboe" gives 4 calls and
    // "Ob." gives 3, together 7.
    EXPECT_EQ(names, 7);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "Oboe(GM0)");

    // Row 0 is none, then the catalog's entries.
    ASSERT_EQ(Panel->CBTransport->count(), Host.Transpositions.GetCount() + 1);
    EXPECT_EQ(Panel->CBTransport->itemText(0), "None");
    EXPECT_EQ(Panel->CBTransport->itemText(1), QString::fromStdString(Host.Transpositions.Get(0)->Name));
    // Row 0 is taken by "None", so the last row equals the catalog's count and its entry has the
    // index row - 1.
    const int row = Host.Transpositions.GetCount();
    emit Panel->CBTransport->activated(row);
    EXPECT_EQ(part.Transposition(), CatalogTransposition(Host.Transpositions.Get(row - 1)->Values));
    Select(part.GetStaff(0));
    // The list is put on a wrong row while the staff is selected. setCurrentIndex does not send
    // activated, so the part keeps its transposition, and selecting the part again has to bring
    // its row back from the score.
    Panel->CBTransport->setCurrentIndex(0);
    Select(&part);
    EXPECT_EQ(Panel->CBTransport->currentIndex(), row);
    emit Panel->CBTransport->activated(0);
    EXPECT_TRUE(part.Transposition().empty());

    Panel->CBSynchronization->click();
    EXPECT_TRUE(part.IsSynchronized());
    // Synchronization is also visible as bit 0x10 of the part's staff flags, so the two must
    // agree.
    EXPECT_EQ(part.StaffFlags() & 0x10, 0x10);
    Panel->CBSynchronization->click();
    EXPECT_FALSE(part.IsSynchronized());
}

TEST_F(PartsTreeTest, EditorsShownByNodeKind) {
    TQVPart& part = Preview->Part(0);
    struct TCase {
        const char* Kind;
        TQVObject* Object;
        bool Part, Staff, Timbre, TwoStaves;
        const char* AddHint;
    };
    const TCase cases[] = {
        {"part", &part, true, false, true, false, "Add a part"},
        {"staff", part.GetStaff(0), false, true, false, false, "Add a staff"},
        {"voice", part.GetStaff(0)->GetVoice(0), false, false, true, true, "Add a voice"},
    };
    for (const TCase& c : cases) {
        Select(c.Object);
        // The panel is never shown in this test, so isVisible would be false for all its editors.
        // isHidden tells whether an editor itself has been hidden, whatever the state of its
        // parent.
        for (QWidget* w : std::initializer_list<QWidget*>{Panel->EName, Panel->EBrief, Panel->CBTransport,
                                                           Panel->CBAccolade, Panel->CBIncAccolade,
                                                           Panel->CBDecAccolade, Panel->CBSynchronization})
            EXPECT_EQ(!w->isHidden(), c.Part) << c.Kind << " " << w->objectName().toStdString();
        for (QWidget* w : std::initializer_list<QWidget*>{Panel->CBClef, Panel->CBLineCount, Panel->CBTab})
            EXPECT_EQ(!w->isHidden(), c.Staff) << c.Kind << " " << w->objectName().toStdString();
        EXPECT_EQ(!Panel->EInstrument->isHidden(), c.Timbre) << c.Kind;
        EXPECT_EQ(!Panel->CBTwoStaves->isHidden(), c.TwoStaves) << c.Kind;
        EXPECT_EQ(Panel->SBAdd->toolTip().toStdString(), c.AddHint);
    }
    // One staff: the voice cannot spread.
    EXPECT_FALSE(Panel->CBTwoStaves->isEnabled());
}

// --- the new part dialog's staff tree ----------------------------------------------------------

TEST_F(PartsTreeTest, StaffOnlyTreeHasStavesAtTheTop) {
    TQVPartsTreeOptions options;
    options.StaffOnly = true;
    Panel = MakePanel(options);
    TQVPart& part = Preview->Part(0);
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().topLevelItem(0), Node(part.GetStaff(0)));
    EXPECT_EQ(Node(&part), nullptr);
    Select(part.GetStaff(0));
    EXPECT_TRUE(Panel->EName->isHidden());
    EXPECT_FALSE(Panel->CBClef->isHidden());
    Panel->AddNode();
    ASSERT_EQ(part.GetStaffCount(), 2);
    EXPECT_NE(FirstBrace(part), nullptr);
    // The lower staff's first voice spread upwards: the last child above.
    TQVStaff& lower = *part.GetStaff(1);
    Select(lower.GetVoice(0));
    Panel->AddNode();
    // The added voice went in after the first one and became current, so index 0 still names the
    // original voice, and it has to be selected again before it can be spread.
    TQVVoice* up = lower.GetVoice(0);
    Select(up);
    EXPECT_TRUE(Panel->CBTwoStaves->isEnabled());
    EXPECT_TRUE(Panel->EName->isHidden());
    EXPECT_FALSE(Panel->EInstrument->isHidden());
    Panel->CBTwoStaves->click();
    // A voice of the lower staff spreads to the staff above, the opposite direction to the test
    // with a full tree. Its second node therefore comes last under the upper staff, not first.
    ASSERT_EQ(up->SecondStaff(), part.GetStaff(0));
    QTreeWidgetItem* upper = Node(part.GetStaff(0));
    EXPECT_EQ(upper->child(upper->childCount() - 1), Node(up, true));
    // With no part nodes, staves stand at level 0 and voices have one dash. "Voice 2" under Staff
    // 1 is the spread voice's second node, while Staff 2 lists its own two voices.
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Staff 1", "-Voice 1", "-Voice 2", "Staff 2", "-Voice 1",
                                                    "-Voice 2"}));
    // Another part of the piece stays out of the tree.
    EditingOf(Preview->Score).InsertPart();
    // The two top nodes are the staves of the first part; a node for the inserted part or its
    // staff would make three.
    EXPECT_EQ(Tree().topLevelItemCount(), 2);
}

TEST_F(PartsTreeTest, ScoreAndPanelMayGoInEitherOrder) {
    // The panel first: the score's events reach no panel afterwards.
    Panel.reset();
    // These operations send the same kind of events that the panel followed while it lived. A
    // subscription left behind by its destructor would be called on a destroyed object here.
    TQVEditing& editing = EditingOf(Preview->Score);
    editing.InsertPart();
    editing.DeletePart();
    Window().DoActiveChanged(Preview->Score.GetActiveVoice());
    // The score first: the panel lets it go without touching it.
    Panel = MakePanel({});
    Preview.reset();
    Panel.reset();
    // There is no value to compare: the test passes by reaching this line. TearDown then resets an
    // already empty pointer, which does nothing.
    SUCCEED();
}

// --- pictures --------------------------------------------------------------------------------

TEST_F(PartsTreeTest, GrabsOfAPartAStaffAndAVoice) {
    AddPartsUpTo(2);
    TQVPart& part = Preview->Part(0);
    part.SetName("Piano");
    Select(part.GetStaff(0));
    Panel->AddNode();
    Select(&part);
    // The brace that came with the second staff is extended over the second part, so the pictures
    // also show a brace with a span of 1.
    Panel->CBIncAccolade->click();
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    // mkpath creates missing parent folders and also succeeds when the folder exists. Pictures of
    // an earlier run are replaced under the same names.
    QDir().mkpath(dir);
    struct TCase {
        const char* Name;
        TQVObject* Object;
    };
    const TCase cases[] = {{"partstree-part", &part},
                           {"partstree-staff", part.GetStaff(1)},
                           {"partstree-voice", part.GetStaff(0)->GetVoice(0)}};
    for (const TCase& c : cases) {
        Select(c.Object);
        Panel->show();
        // Showing the panel queues layout and paint events; handling them first lets the picture
        // show the editors of the node just selected. A save that fails returns false and fails
        // the test under the picture's name.
        QApplication::processEvents();
        EXPECT_TRUE(Panel->grab().toImage().save(dir + "/" + c.Name + ".png")) << c.Name;
    }
}

} // namespace
} // namespace qvtest
