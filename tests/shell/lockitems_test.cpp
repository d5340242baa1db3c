// The edit lock's password dialog as the user meets it, the lock in the
// saved file, and the items tree: its nodes, selecting, deleting as one
// undo step, the refusals, and the tree of a closed document.
#include "tests/shell/commandfixture.h"

#include "editor/setup/items.h"
#include "editor/setup/protect.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <deque>
#include <optional>

namespace qvtest {
namespace {

using namespace qv;

// The tests compare these with the whole text of a message box, so a change of wording in the
// application has to be repeated here.
const char* const ProtectedText = "The document is protected against changes.";
const char* const WrongPassword = "The password is wrong. The document stays protected.";

// Grabs the widget as it is painted now and writes it as a PNG under the setup folder of
// QV_PAGES_DIR. The result of mkpath is not looked at: a folder that could not be made shows as a
// failed save, and the caller gets false.
bool SaveSetupGrab(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

// What the password dialog looked like when it came up.
struct TProtectSeen {
    std::string Caption, Field;
    QLineEdit::EchoMode Echo = QLineEdit::Normal;
    QRect Frame;
    QSize Size;
    // Filled from whether the minimum and maximum size differ; a widget of fixed size has both
    // equal, which gives false.
    bool Sizeable = true;
};

// Types into each password dialog in turn (nullopt: Cancel) and notes what
// it showed.
class TProtectTyping : public QObject {
public:
    // Triggering the action does not return while the modal dialog is open, so the answers have to
    // come from inside the dialog's own event loop. A timer of interval 0 fires there whenever the
    // loop has nothing else to do. The object must therefore exist before the action is triggered.
    explicit TProtectTyping(std::deque<std::optional<std::string>> typed) : FTyped(std::move(typed)) {
        FTimer.setInterval(0);
        connect(&FTimer, &QTimer::timeout, this, [this] { Answer(); });
        FTimer.start();
    }
    // One entry for each dialog answered, in the order they came up. Still empty after the action
    // means that no password dialog was met.
    std::vector<TProtectSeen> Seen;
    // Optional. Runs after the dialog has been noted and before the queued answer is typed, so
    // text it puts in the field is replaced by that answer.
    std::function<void(TFProtect&)> WhileShown;

private:
    void Answer() {
        auto* dialog = dynamic_cast<TFProtect*>(QApplication::activeModalWidget());
        // Most ticks find no password dialog, or one not yet shown, and must pass without using up
        // an answer. Once the queue is empty a further dialog is left open, so a test has to
        // supply an answer for each dialog it expects.
        if (!dialog || !dialog->isVisible() || FTyped.empty()) return;
        // Noted before anything is typed, so Field is the text the dialog came up with.
        Seen.push_back({dialog->windowTitle().toStdString(), dialog->EPassword->text().toStdString(),
                        dialog->EPassword->echoMode(), dialog->frameGeometry(), dialog->size(),
                        dialog->minimumSize() != dialog->maximumSize()});
        if (WhileShown) WhileShown(*dialog);
        // The answer is copied and leaves the queue before a button is clicked: click() runs the
        // button's handlers at once, and a dialog that follows must find the next answer, not this
        // one again.
        const std::optional<std::string> text = FTyped.front();
        FTyped.pop_front();
        if (!text) {
            dialog->BBCancel->click();
            return;
        }
        dialog->EPassword->setText(QString::fromStdString(*text));
        dialog->BBOk->click();
    }
    // The answers still to give. An empty string is a password of no letters confirmed with OK,
    // which is not the same as nullopt.
    std::deque<std::optional<std::string>> FTyped;
    QTimer FTimer;
};

class LockItemsTest : public CommandFixture {
protected:
    // Looks the window up by its object name among the form's children; null without a form or as
    // long as no such child exists.
    TFItems* Items() { return Form ? Form->findChild<TFItems*>("FItems") : nullptr; }
    // The captions of a node and its sub-nodes: "Caption[Child,Child[...]]".
    static std::string Outline(const QTreeWidgetItem* node) {
        std::string text = node->text(0).toStdString();
        if (node->childCount() == 0) return text;
        text += "[";
        for (int i = 0; i < node->childCount(); ++i) text += (i ? "," : "") + Outline(node->child(i));
        return text + "]";
    }
    // Lets a path be written in braces at the call; the search itself is in the overload below.
    static QTreeWidgetItem* Find(QTreeWidget* tree, std::initializer_list<const char*> path) {
        return Find(tree, std::vector<const char*>(path));
    }
    // Goes down one level per caption and takes the first child that matches, so {"Section",
    // "Part2", "Measure1", "Note"} gives the first of that measure's four notes. Null when a
    // caption is not found, and also for an empty path.
    static QTreeWidgetItem* Find(QTreeWidget* tree, const std::vector<const char*>& path) {
        QTreeWidgetItem* node = nullptr;
        for (const char* caption : path) {
            QTreeWidgetItem* next = nullptr;
            const int count = node ? node->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < count && !next; ++i) {
                QTreeWidgetItem* child = node ? node->child(i) : tree->topLevelItem(i);
                if (child->text(0) == QLatin1String(caption)) next = child;
            }
            if (!next) return nullptr;
            node = next;
        }
        return node;
    }
    // sendEvent delivers the key straight to the tree, whatever has the focus, and returns only
    // when it has been handled. The callers can check the score on the next line, and the event
    // may live on the stack.
    static void PressDelete(QTreeWidget* tree) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
    }
    // The score's bytes as saved.
    std::string ScoreBytes(TQVScore& score) {
        // A file name of its own keeps the test's documents from being overwritten; each call
        // replaces the bytes of the last. Comparing two results relies on an unchanged score being
        // saved the same way each time.
        const fs::path file = FilePath("bytes.sfd");
        score.SaveToFile(file.string());
        return ReadBytes(file);
    }
};

// The dialog masks what is typed, starts empty, is centred and fixed in
// size, takes its stored size; Set, Reset in another letter case, a wrong
// current password at Set over a lock.
TEST_F(LockItemsTest, ThePasswordDialogLocksAndUnlocks) {
    TFProgramModule& form = MakeCommandForm();
    // Has to be stored before the dialog first comes up. Only the third number is checked below,
    // as the width 420; the dialog is expected in the middle of the screen whatever position is
    // stored.
    form.Store().WriteRegString("FProtect", "Bounds", "3,4,420,130");
    TFFileEditor& editor = AddDocument();
    TQVScore& score = *editor.QVScore;
    form.UpdateActions();
    EXPECT_TRUE(form.ASetProtect->isEnabled());

    struct TStep {
        const char* Name;
        QAction* Action;
        std::deque<std::optional<std::string>> Typed;
        bool ProtectedAfter;
        // The one message box expected after the step; null means that there must be none.
        const char* Message;
    };
    // The order matters, as each step starts from the lock the last one left: "secret" locks,
    // "secrets" fails, "SECRET" unlocks, the empty password locks, "x" fails as the current
    // password, the empty one unlocks, and Cancel leaves the score unlocked. Whether the second
    // answer "new" is ever asked for is not checked.
    const TStep steps[] = {
        {"set", form.ASetProtect, {std::string("secret")}, true, nullptr},
        {"wrong", form.AResetProtect, {std::string("secrets")}, true, WrongPassword},
        {"other case", form.AResetProtect, {std::string("SECRET")}, false, nullptr},
        {"empty password", form.ASetProtect, {std::string()}, true, nullptr},
        {"wrong current at set", form.ASetProtect, {std::string("x"), std::string("new")}, true, WrongPassword},
        {"the empty one still opens", form.AResetProtect, {std::string()}, false, nullptr},
        {"cancel", form.ASetProtect, {std::nullopt}, false, nullptr},
    };
    for (const TStep& step : steps) {
        score.SetModified(false);
        // Made anew for each step, so that Seen holds this step's dialogs alone and no timer of an
        // earlier step is left to answer them.
        TProtectTyping typing(step.Typed);
        step.Action->trigger();
        EXPECT_EQ(score.Protected(), step.ProtectedAfter) << step.Name;
        if (step.Message)
            EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{step.Message}) << step.Name;
        else
            EXPECT_TRUE(TakeBoxTexts().empty()) << step.Name;
        // Without this the loop below would pass with nothing checked when no dialog came up.
        ASSERT_FALSE(typing.Seen.empty()) << step.Name;
        for (const TProtectSeen& seen : typing.Seen) {
            EXPECT_EQ(seen.Caption, "Protect");
            EXPECT_EQ(seen.Field, "") << "the field never shows a password";
            EXPECT_EQ(seen.Echo, QLineEdit::Password);
            EXPECT_FALSE(seen.Sizeable);
            EXPECT_EQ(seen.Size.width(), 420) << "the stored width";
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // The distance is the horizontal plus the vertical offset, which leaves room for
            // rounding: 2 and 2 pixels off still pass, 3 and 2 do not.
            EXPECT_LE((seen.Frame.center() - screen.center()).manhattanLength(), 4) << "centred";
        }
    }
    // Speaks for the last step only, since the flag is cleared at the start of each one.
    EXPECT_FALSE(score.Modified()) << "Cancel leaves the document unmodified";
    // A picture of the dialog with something typed.
    TProtectTyping typing({std::string("abc")});
    // The field is filled here because the picture is taken before the queued answer is typed;
    // otherwise it would show an empty field.
    typing.WhileShown = [](TFProtect& dialog) {
        dialog.EPassword->setText("abc");
        EXPECT_TRUE(SaveSetupGrab(dialog, "protect"));
    };
    form.ASetProtect->trigger();
    EXPECT_TRUE(score.Protected());
}

// The saved file holds a hash of the password, never the password; the
// reopened score is locked and opens with it in any letter case.
TEST_F(LockItemsTest, TheSavedFileHoldsTheHashOnly) {
    TFProgramModule& form = MakeCommandForm();
    std::deque<std::string> typed;
    // Answers in place of the dialog. The queue is captured by reference, so assigning to typed
    // later in the test supplies the next password; with an empty queue the answer is false.
    form.Dialogs.Protect = [&](std::string& password) {
        if (typed.empty()) return false;
        password = typed.front();
        typed.pop_front();
        return true;
    };
    TFFileEditor& editor = AddDocument("locked.sfd");
    typed = {"Mellow Sax"};
    form.ASetProtect->trigger();
    ASSERT_TRUE(editor.QVScore->Protected());
    form.ASave->trigger();
    const std::string bytes = ReadBytes(FilePath("locked.sfd"));
    ASSERT_FALSE(bytes.empty());
    // Where char is signed the byte 252 reads as -4, so it is cast before it is compared.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 252);
    // Letter case does not count when unlocking, so the password could also have been written in
    // all small or all capital letters; each form is searched for.
    for (const char* plain : {"Mellow Sax", "mellow sax", "MELLOW SAX"})
        EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;
    // Shows that a lock was written at all; without it the searches above would also pass for a
    // file with no lock in it.
    EXPECT_NE(bytes.find("$qvlock$"), std::string::npos);

    // With the first editor gone, the lock found below has to come from the file and not from a
    // score still in memory.
    form.AClose->trigger();
    ASSERT_EQ(form.ActiveEditor(), nullptr);
    TFFileEditor& reopened = AddDocument("locked.sfd");
    EXPECT_TRUE(reopened.QVScore->Protected());
    EXPECT_TRUE(form.IsDocumentProtected(false));
    typed = {"MELLOW sax"};
    form.AResetProtect->trigger();
    EXPECT_FALSE(reopened.QVScore->Protected());
    EXPECT_TRUE(TakeBoxTexts().empty());
}

// For an nkItem the number is the item's type, for the other kinds it is the number shown. A name
// replaces the caption: part 1 named "Flute" is "Flute", while part 2 without a name is "Part2". A
// piece without a name is plain "Section", with no number. A type without a caption, 0 included,
// shows its number, as in "Item (221)".
TEST_F(LockItemsTest, NodeCaptions) {
    using K = TFItems::TNodeKind;
    const struct {
        K Kind;
        int Number;
        const char* Name;
        const char* Caption;
    } cases[] = {
        {K::nkPiece, 1, "", "Section"},         {K::nkPiece, 2, "Allegro", "Allegro"},
        {K::nkPart, 2, "", "Part2"},            {K::nkPart, 1, "Flute", "Flute"},
        {K::nkStaff, 1, "", "Staff1"},          {K::nkVoice, 3, "", "Voice3"},
        {K::nkMeasure, 12, "", "Measure12"},    {K::nkItem, itClef, "", "Clef"},
        {K::nkItem, itKeySignature, "", "Key Signature"}, {K::nkItem, itTimeSignature, "", "Time Signature"},
        {K::nkItem, 6, "", "Tempo"},            {K::nkItem, itNote, "", "Note"},
        {K::nkItem, itRest, "", "Pause"},       {K::nkItem, 31, "", "Chord"},
        {K::nkItem, 32, "", "Vorschlag"},       {K::nkItem, itLyric, "", "Lyric"},
        {K::nkItem, 34, "", "Inscription"},     {K::nkItem, itPartName, "", "Instrument name"},
        {K::nkItem, itDynamic, "", "Dynamic"},  {K::nkItem, 221, "", "Item (221)"},
        {K::nkItem, 0, "", "Item (0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFItems::NodeCaption(c.Kind, c.Number, c.Name), c.Caption) << c.Caption;
}

// Without a document the tree is empty; with one it lists the score; the
// same window comes back; selecting a note selects it in the window and
// leaves the document unmodified, a staff node does nothing.
TEST_F(LockItemsTest, TheTreeListsAndSelects) {
    TFProgramModule& form = MakeCommandForm();
    form.AItems->trigger();
    TFItems* items = Items();
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isVisible());
    EXPECT_FALSE(items->isModal());
    EXPECT_EQ(items->TVItems->topLevelItemCount(), 0);

    TFFileEditor& editor = AddDocument("two.sfd", 2, 2);
    TQVScore& score = *editor.QVScore;
    form.AItems->trigger();
    EXPECT_EQ(Items(), items) << "made once";
    ASSERT_EQ(items->TVItems->topLevelItemCount(), 1);
    const std::string measure = "[Clef,Note,Note,Note,Note]";
    // The voice's number is read from the first part instead of being fixed here, and the same
    // text is expected for both parts. Only the first measure lists a clef.
    const std::string part = "[Staff1[Voice" + std::to_string(score.GetPiece(0)->GetPart(0)->GetStaff(0)->GetVoice(0)->VoiceNumber()) +
                             "],Measure1" + measure + ",Measure2[Note,Note,Note,Note]]";
    EXPECT_EQ(Outline(items->TVItems->topLevelItem(0)), "Section[Part1" + part + ",Part2" + part + "]");

    score.SetModified(false);
    editor.Modified = false;
    TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    QTreeWidgetItem* note = Find(items->TVItems, {"Section", "Part2", "Measure1", "Note"});
    ASSERT_NE(note, nullptr);
    auto* model = dynamic_cast<TQVItem*>(TFItems::ObjectOf(note));
    ASSERT_NE(model, nullptr);
    // The window selects layout items, not the model's items, so the note's counterpart is needed:
    // the one it refers to, or else the one the score finds for it.
    TQVCalcItem* shown = model->LayoutItem ? model->LayoutItem : score.FindCalcItem(model, -1);
    ASSERT_NE(shown, nullptr);
    // Makes sure that the selection seen after the next line was made by choosing the node.
    EXPECT_FALSE(window->IsSelected(shown));
    items->TVItems->setCurrentItem(note);
    EXPECT_TRUE(window->IsSelected(shown));
    EXPECT_FALSE(score.Modified());
    EXPECT_FALSE(editor.Modified);
    items->TVItems->setCurrentItem(Find(items->TVItems, {"Section", "Part1", "Staff1"}));
    EXPECT_TRUE(window->IsSelected(shown)) << "a staff node changes nothing";
    EXPECT_EQ(score.GetUndoCount(), 0);
    items->resize(360, 420);
    items->TVItems->expandAll();
    // Lets the new size and the opened nodes take effect before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(SaveSetupGrab(*items, "items"));
}

// Delete: a part and a note as one undo step each, undo gives the bytes
// back; the tree follows.
TEST_F(LockItemsTest, DeleteIsOneUndoStep) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("two.sfd", 2, 2);
    TQVScore& score = *editor.QVScore;
    form.AItems->trigger();
    TFItems* items = Items();
    ASSERT_NE(items, nullptr);
    const struct {
        const char* Name;
        std::initializer_list<const char*> Path;
    } cases[] = {
        {"part", {"Section", "Part2"}},
        {"note", {"Section", "Part1", "Measure2", "Note"}},
        {"clef", {"Section", "Part2", "Measure1", "Clef"}},
    };
    // Each round undoes its own deletion, so all three start from the same score; that is why the
    // clef can be looked for in the Part2 that the first round deleted.
    for (const auto& c : cases) {
        const std::string before = ScoreBytes(score);
        const std::string outline = Outline(items->TVItems->topLevelItem(0));
        const int steps = score.GetUndoCount();
        QTreeWidgetItem* node = Find(items->TVItems, c.Path);
        ASSERT_NE(node, nullptr) << c.Name;
        items->TVItems->setCurrentItem(node);
        PressDelete(items->TVItems);
        EXPECT_EQ(score.GetUndoCount(), steps + 1) << c.Name;
        EXPECT_NE(ScoreBytes(score), before) << c.Name;
        EXPECT_NE(Outline(items->TVItems->topLevelItem(0)), outline) << c.Name << ": rebuilt";
        EXPECT_TRUE(Boxes.empty()) << c.Name;
        form.AUndo->trigger();
        EXPECT_EQ(ScoreBytes(score), before) << c.Name << ": undo gives the bytes back";
        // Asks for the tree again after the undo, before its outline is compared with the one from
        // the start of the round.
        form.AItems->trigger();
        EXPECT_EQ(Outline(items->TVItems->topLevelItem(0)), outline) << c.Name;
    }
}

// Refused: a measure, the last voice, staff, part and piece of their owner
// (silently), anything of a locked score (message 38).
TEST_F(LockItemsTest, RefusedDeletes) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("two.sfd", 2, 2);
    TQVScore& score = *editor.QVScore;
    form.AItems->trigger();
    TFItems* items = Items();
    ASSERT_NE(items, nullptr);
    const struct {
        const char* Name;
        bool Locked;
        // A closing null stands for a node whose caption the table cannot spell out: the voice's
        // caption contains a number that is known only from the score.
        std::initializer_list<const char*> Path;
        const char* Message;
    } cases[] = {
        {"measure", false, {"Section", "Part1", "Measure1"}, nullptr},
        {"last voice", false, {"Section", "Part1", "Staff1", nullptr}, nullptr},
        {"last staff", false, {"Section", "Part1", "Staff1"}, nullptr},
        {"last piece", false, {"Section"}, nullptr},
        {"locked part", true, {"Section", "Part2"}, ProtectedText},
        {"locked note", true, {"Section", "Part1", "Measure1", "Note"}, ProtectedText},
    };
    for (const auto& c : cases) {
        score.SetProtected(c.Locked);
        score.SetModified(false);
        // Taken after the lock has been set or lifted, so that a difference could only come from
        // the Delete.
        const std::string before = ScoreBytes(score);
        // A nil caption: the first sub-node.
        QTreeWidgetItem* node = nullptr;
        if (*(c.Path.end() - 1) == nullptr) {
            // Drops the null and finds the owner: {"Section", "Part1", "Staff1", nullptr} leads to
            // Staff1, and the node wanted is its child 0, the voice.
            QTreeWidgetItem* parent = Find(items->TVItems, std::vector<const char*>(c.Path.begin(), c.Path.end() - 1));
            node = parent && parent->childCount() > 0 ? parent->child(0) : nullptr;
        } else {
            node = Find(items->TVItems, c.Path);
        }
        ASSERT_NE(node, nullptr) << c.Name;
        items->TVItems->setCurrentItem(node);
        PressDelete(items->TVItems);
        EXPECT_EQ(ScoreBytes(score), before) << c.Name;
        // Compared with 0 and not with an earlier count, as none of the cases may leave an undo
        // step behind.
        EXPECT_EQ(score.GetUndoCount(), 0) << c.Name;
        EXPECT_FALSE(score.Modified()) << c.Name;
        if (c.Message)
            EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{c.Message}) << c.Name;
        else
            EXPECT_TRUE(TakeBoxTexts().empty()) << c.Name;
        EXPECT_NE(items->TVItems->topLevelItemCount(), 0) << c.Name;
    }
}

// Nodes of objects the score lost since the tree was built (a part deleted
// by its command) select nothing and delete nothing; Delete builds the tree
// again.
TEST_F(LockItemsTest, NodesOfGoneObjectsAreLeftAlone) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("two.sfd", 2, 2);
    TQVScore& score = *editor.QVScore;
    form.AItems->trigger();
    TFItems* items = Items();
    ASSERT_NE(items, nullptr);
    // Both nodes are taken before the part is deleted, so that they outlast their objects. They
    // may be used only until the Delete key below, which builds the tree again; after that the
    // nodes are looked up anew.
    QTreeWidgetItem* note = Find(items->TVItems, {"Section", "Part1", "Measure1", "Note"});
    QTreeWidgetItem* part = Find(items->TVItems, {"Section", "Part1"});
    ASSERT_TRUE(note && part);
    EXPECT_TRUE(items->StillInScore(note));
    TQVPart* first = score.GetPiece(0)->GetPart(0);
    ASSERT_EQ(TFItems::ObjectOf(part), first);
    form.ADeletePart->trigger(); // the cursor's part, the first
    ASSERT_EQ(score.GetPiece(0)->GetPartCount(), 1);
    // Counted after the part was deleted, so that the step of that command is not taken for one
    // made by the Delete key.
    const int steps = score.GetUndoCount();
    EXPECT_FALSE(items->StillInScore(note));
    EXPECT_FALSE(items->StillInScore(part));
    // The tree has not been rebuilt yet, so the remaining part is still found under its old
    // caption, though it is now the score's first.
    EXPECT_TRUE(items->StillInScore(Find(items->TVItems, {"Section", "Part2", "Measure1"})));
    items->TVItems->setCurrentItem(note); // nothing to select, nothing read
    const std::string before = ScoreBytes(score);
    items->TVItems->setCurrentItem(part);
    PressDelete(items->TVItems);
    EXPECT_EQ(score.GetUndoCount(), steps);
    EXPECT_EQ(ScoreBytes(score), before);
    // rfind from position 0 tests only the beginning of the text. The part that was Part2 is now
    // listed as Part1, and the next check ties that node to the part left in the score.
    EXPECT_EQ(Outline(items->TVItems->topLevelItem(0)).rfind("Section[Part1[Staff1", 0), 0u) << "built again";
    EXPECT_EQ(TFItems::ObjectOf(Find(items->TVItems, {"Section", "Part1"})), score.GetPiece(0)->GetPart(0));
}

// The tree of a document that is closed empties; a Delete then does nothing.
TEST_F(LockItemsTest, AClosedDocumentEmptiesTheTree) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument("two.sfd", 2, 2);
    form.AItems->trigger();
    TFItems* items = Items();
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->TVItems->topLevelItemCount(), 1);
    // Leaves a node of the document current while it is closed, the state in which a stale node
    // could matter.
    items->TVItems->setCurrentItem(Find(items->TVItems, {"Section", "Part2"}));
    form.AClose->trigger();
    // Gives work that closing has put in the event queue its turn before the tree is checked.
    QApplication::processEvents();
    ASSERT_EQ(form.ActiveEditor(), nullptr);
    EXPECT_EQ(items->TVItems->topLevelItemCount(), 0);
    EXPECT_EQ(items->Document(), nullptr);
    PressDelete(items->TVItems);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
} // namespace qvtest
