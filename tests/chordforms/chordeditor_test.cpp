// The chord-name editor control (layout, keys, typing, the mouse, anchors
// that follow insertions and removals) and the choosers of a chord's parts.
#include "controls/buttons/charbutton.h"
#include "editor/chords/forms/chordeditor.h"
#include "editor/chords/forms/chordpartpopups.h"
#include "model/noteletters.h"
#include "platform/base/codepage.h"
#include "tests/chordforms/formsupport.h"

#include <QPointer>
#include <QTabBar>

namespace qvtest {
namespace {

using namespace qv;

// Drives a TECChordEditor and the chord-part popups with synthetic key presses, clicks and window
// events, and checks the state they end in. The editor tests load items through Fill, send keys,
// then read back texts, anchors, levels, the active index and the caret. A later item's anchor is
// the index of the earlier item at whose right edge it starts, and a smaller level stands higher,
// so many checks are about indexes staying right while items come and go. The chooser tests create
// popups on the heap, record the result in a callback, and flush deferred deletes to see a closed
// popup destroyed.
TECChordItem Item(const char* text, int anchor, int level, uint8_t size = 0) {
    TECChordItem item;
    item.Text = QString::fromUtf8(text);
    item.Anchor = static_cast<uint8_t>(anchor);
    item.Level = static_cast<int16_t>(level);
    item.Size = size;
    return item;
}

// Googletest builds a new fixture for each test, so a step or fixed count set in one test does not
// reach the next. Within one test such settings outlast a second Fill.
class ChordEditorTest : public ::testing::Test {
protected:
    ChordEditorTest() {
        Editor.resize(240, 80);
        Editor.OnActiveChanged = [this] { ++ActiveChanges; };
    }
    // Fills the control; active index and caret as given.
    void Fill(std::vector<TECChordItem> items, int active = 0, int caret = 0) {
        Editor.ClearItems();
        // The vector is replaced directly, with no key handling involved. The index and caret are
        // set afterwards so that they refer to the new items, and the layout is then asked for
        // before a test reads any position.
        Editor.Items() = std::move(items);
        Editor.SetActiveIndex(active);
        Editor.SetCaretIndex(caret);
        Editor.Relayout();
        // Reset last, so that a test counts only the changes its own input causes and not those
        // from filling.
        ActiveChanges = 0;
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString()) {
        PressKey(&Editor, key, modifiers, text);
    }
    // Sends one press per UTF-16 unit with key code 0, so the editor has only the event's text to
    // go by and no key code can trigger a command.
    void Type(const QString& text) {
        for (QChar c : text) Key(0, Qt::NoModifier, QString(c));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TECChordItem& item : Editor.Items()) texts.push_back(item.Text.toStdString());
        return texts;
    }
    std::vector<int> Anchors() const {
        std::vector<int> anchors;
        for (const TECChordItem& item : Editor.Items()) anchors.push_back(item.Anchor);
        return anchors;
    }
    // The reference points into the editor's own vector. It shows later changes to the item, but
    // must not be kept across a key that inserts or removes items.
    const TECChordItem& At(int i) const { return Editor.Items()[static_cast<size_t>(i)]; }

    TECChordEditor Editor;
    int ActiveChanges = 0;
};

TEST_F(ChordEditorTest, TheHighestItemTouchesTheTopAndAnchoredItemsStartTogether) {
    Fill({Item("C", 0, 0), Item("m", 0, 1), Item("7", 0, -2)});
    EXPECT_EQ(At(2).Top, 0);
    EXPECT_EQ(At(1).Left, At(0).Right);
    EXPECT_EQ(At(2).Left, At(0).Right);
    // The default step is 3 pixels a level: levels 0 and -2 are 2 x 3 = 6 apart, levels 0 and 1
    // are 3 apart.
    EXPECT_EQ(At(0).Top - At(2).Top, 6);
    EXPECT_EQ(At(1).Top - At(0).Top, 3);
    // A larger step spreads the levels.
    Editor.SetStepY(5);
    // Two levels at a step of 5 give 10. The test calls no Relayout in between, so SetStepY has to
    // update the positions itself.
    EXPECT_EQ(At(0).Top - At(2).Top, 10);
    Editor.show();
    Editor.setFocus();
    EXPECT_TRUE(SaveChordGrab(Editor, "chord-name-editor", 2));
}

TEST_F(ChordEditorTest, BackspaceAndDeleteRemoveCharactersAndEmptyItems) {
    // Backspace at the start of an empty second item: the item goes and the
    // first item loses its last character.
    Fill({Item("Cm", 0, 0), Item("", 0, 0)}, 1, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C"}));
    EXPECT_EQ(Editor.ActiveIndex(), 0);
    EXPECT_EQ(Editor.CaretIndex(), 1);
    // Inside a text: the character before / after the caret.
    Fill({Item("maj7", 0, 0)}, 0, 2);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"m7"}));
    // Delete at the end takes the next item's first character, or the next
    // item when it is empty.
    Fill({Item("C", 0, 0), Item("m7", 0, 1), Item("", 1, 1)}, 0, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "7", ""}));
    Fill({Item("C", 0, 0), Item("", 0, 1), Item("9", 1, 1)}, 0, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "9"}));
}

TEST_F(ChordEditorTest, FixedItemsTakeNoEditsButStillMove) {
    // Set once for both fills in this test, so the fixed count has to survive ClearItems. With a
    // count of 1 only item 0 is fixed.
    Editor.SetFixCount(1);
    Fill({Item("X", 0, 0), Item("m", 0, 0)}, 0, 1);
    Type("z");
    Key(Qt::Key_Backspace);
    // The caret stands at the end of "X", where Delete would normally take the "m" of the next
    // item. From a fixed item even that free neighbour is left alone.
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"X", "m"}));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    Key(Qt::Key_Up, Qt::ShiftModifier);
    // Moving is no text edit, so it is allowed: two steps up from level 0 give -2.
    EXPECT_EQ(At(0).Level, -2);
    // Backspace at the start of the first free item keeps the fixed text.
    Fill({Item("X", 0, 0), Item("", 0, 0)}, 1, 0);
    Key(Qt::Key_Backspace);
    // The empty free item is still removed. Only the second half of the usual Backspace,
    // shortening the item before it, is held back.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"X"}));
}

TEST_F(ChordEditorTest, NewItemsGoRightAfterTheActiveOneAndLaterAnchorsFollow) {
    // "C" "m" "7" with "9" anchored on "7": a new item after "m".
    Fill({Item("C", 0, 0), Item("m", 0, 1), Item("7", 1, 1), Item("9", 2, -2)}, 1, 1);
    const int nineLeft = At(3).Left;
    Key(Qt::Key_Insert);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "m", "", "7", "9"}));
    EXPECT_EQ(Editor.ActiveIndex(), 2);
    EXPECT_EQ(At(2).Anchor, 1);
    EXPECT_EQ(At(2).Level, 1);
    EXPECT_EQ(At(4).Anchor, 3); // still on "7"
    // The new item has no text and "9" still hangs on "7", so nothing on screen may shift.
    EXPECT_EQ(At(4).Left, nineLeft);
    EXPECT_EQ(ActiveChanges, 1);

    // Ctrl+Up / Ctrl+Down: a new item one level higher / lower, after the
    // active one, with the control's font size.
    Fill({Item("C", 0, 0), Item("7", 0, 1), Item("b9", 1, 1)}, 1, 1);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "7", "", "b9"}));
    // The active "7" is on level 1, and one level higher is 1 - 1 = 0.
    EXPECT_EQ(At(2).Level, 0);
    // The new item hangs on the active item itself, while the plain Insert above copied the active
    // item's level.
    EXPECT_EQ(At(2).Anchor, 1);
    EXPECT_EQ(At(2).Size, Editor.font().pointSize());
    EXPECT_EQ(At(3).Anchor, 1); // "b9" stays anchored to "7"
    Fill({Item("C", 0, 0), Item("7", 0, 1)}, 0, 1);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(At(1).Level, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "", "7"}));
    // "7" moves from index 1 to 2 but keeps anchor 0, because "C" did not move.
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ChordEditorTest, RemovingAnItemKeepsTheAnchorsOfLaterItems) {
    // "C" "7" "(" "b9" stacked on "(" ... removing the empty item between
    // keeps "b9" on "(".
    Fill({Item("C", 0, 0), Item("7", 0, 1), Item("", 1, 1), Item("(", 1, -2), Item("b9", 3, -1)}, 2, 0);
    const int stackLeft = At(4).Left;
    Key(Qt::Key_Left); // an empty item is removed when left
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "7", "(", "b9"}));
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(At(3).Left, stackLeft);
    // Items anchored on the removed one start where it started.
    Fill({Item("C", 0, 0), Item("", 0, 1), Item("9", 1, 1)}, 1, 0);
    Key(Qt::Key_Backspace);
    // "9" was anchored on the removed item 1, which itself was anchored on 0, so "9" inherits the
    // 0.
    EXPECT_EQ(Anchors(), (std::vector<int>{0, 0}));
    EXPECT_EQ(At(1).Left, At(0).Right);
}

TEST_F(ChordEditorTest, AnIndexPastTheEndReachesNoItem) {
    // SetActiveIndex accepts 7 with only two items. ActiveItem answers -1 for such an index, and
    // the style, level and anchor calls below must then do nothing instead of reaching outside the
    // vector.
    Fill({Item("C", 0, 0), Item("m", 0, 1)}, 7, 3);
    EXPECT_EQ(Editor.ActiveItem(), -1);
    Editor.SetActiveItemStyle(1);
    Editor.ItemUp();
    Editor.ItemLeft();
    EXPECT_EQ(At(1).Style, 0);
    EXPECT_EQ(At(1).Level, 1);
    // End takes it back to the last item.
    Key(Qt::Key_End);
    EXPECT_EQ(Editor.ActiveIndex(), 1);
    EXPECT_EQ(Editor.CaretIndex(), 1);
    // Backspace and Delete work on the last item, typing appends one.
    Fill({Item("C", 0, 0), Item("m7", 0, 1)}, 9, 0);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "m"}));
    // Delete also acts from the end of the last item, and as no item follows, the text stays
    // whole.
    Fill({Item("C", 0, 0), Item("m7", 0, 1)}, 9, 0);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "m7"}));
    // Typing differs from Backspace: it does not extend "C" but adds an item of its own and makes
    // that one active.
    Fill({Item("C", 0, 0)}, 5, 4);
    Type("9");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"C", "9"}));
    EXPECT_EQ(Editor.ActiveIndex(), 1);
    // With no item at all nothing is reached.
    Fill({}, 0, 0);
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                    Qt::Key_Insert})
        Key(key);
    EXPECT_TRUE(Editor.Items().empty());
}

TEST_F(ChordEditorTest, TypingTakesOnlyWhatTheCodePageHolds) {
    // The code page is shared by the whole process, so it is put back before the test ends. The
    // checks in between are non-fatal EXPECTs, so a failing one does not skip the restoring.
    const TQVCodePage saved = AnsiCodePage();
    SetAnsiCodePage(TQVCodePage::Windows1252);
    Fill({Item("C", 0, 0), Item("", 0, 1)}, 1, 0);
    Type(QString::fromUtf8("m\u00F8\u0416\u266F\u20AC"));
    // Windows-1252 has the o with stroke and the euro sign, but neither the Cyrillic letter nor
    // the music sharp, so three of the five characters get in.
    EXPECT_EQ(Texts()[1], "m\u00F8\u20AC");
    SetAnsiCodePage(TQVCodePage::Windows1251);
    Type(QString::fromUtf8("\u0416\u00F8"));
    // Under Windows-1251 the Cyrillic letter is accepted and the o with stroke refused. The one
    // typed earlier stays, because only new input is checked against the page.
    EXPECT_EQ(Texts()[1], "m\u00F8\u20AC\u0416");
    SetAnsiCodePage(saved);
    // Control characters never enter.
    Type(QString(QChar(9)));
    EXPECT_EQ(Texts()[1], "m\u00F8\u20AC\u0416");
}

TEST_F(ChordEditorTest, ArrowsStepThroughTextAndItems) {
    Fill({Item("C", 0, 0), Item("maj", 0, 1), Item("7", 1, 1)}, 1, 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    EXPECT_EQ(Editor.CaretIndex(), 2);
    Key(Qt::Key_End);
    Key(Qt::Key_Right); // at the end: the next item, caret 0
    EXPECT_EQ(Editor.ActiveIndex(), 2);
    EXPECT_EQ(Editor.CaretIndex(), 0);
    Key(Qt::Key_Left); // at 0: the previous item, caret at its end
    EXPECT_EQ(Editor.ActiveIndex(), 1);
    EXPECT_EQ(Editor.CaretIndex(), 3);
    Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Editor.ActiveIndex(), 0);
    EXPECT_EQ(Editor.CaretIndex(), 0);
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Editor.ActiveIndex(), 2);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Editor.ActiveIndex(), 0);
    Key(Qt::Key_Up); // the next item, caret at its end
    EXPECT_EQ(Editor.ActiveIndex(), 1);
    EXPECT_EQ(Editor.CaretIndex(), 3);
    Key(Qt::Key_Down); // the previous item, caret 0
    EXPECT_EQ(Editor.ActiveIndex(), 0);
    // Shift moves the active item: anchor left and right within its
    // predecessors, level up and down.
    Fill({Item("C", 0, 0), Item("m", 0, 1), Item("7", 1, 1)}, 2, 0);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(At(2).Anchor, 0);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(At(2).Anchor, 0);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(At(2).Anchor, 1);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(At(2).Level, 2);
}

TEST_F(ChordEditorTest, APressSelectsTheItemAndPlacesTheCaret) {
    Fill({Item("C", 0, 0), Item("maj", 0, 1), Item("7", 1, 1)});
    Editor.show();
    const TECChordItem& maj = At(1);
    // A point just right of the middle of the three letters, so the caret must land between
    // letters, at 1 or 2, whatever the font's widths are.
    const QPoint inside((maj.Left + maj.Right) / 2 + 1, (maj.Top + maj.Bottom) / 2);
    ClickAt(&Editor, inside);
    EXPECT_EQ(Editor.ActiveIndex(), 1);
    EXPECT_GT(Editor.CaretIndex(), 0);
    EXPECT_LT(Editor.CaretIndex(), 3);
    // One change from item 0 to item 1; this is read before the second click.
    EXPECT_EQ(ActiveChanges, 1);
    ClickAt(&Editor, QPoint(maj.Right - 1, (maj.Top + maj.Bottom) / 2));
    // The last pixel belongs to "j", the letter at index 2, and the caret goes before the letter
    // hit, not after it.
    EXPECT_EQ(Editor.CaretIndex(), 2);
}

TEST_F(ChordEditorTest, ItemsGoInAndOutAsChordTokens) {
    TQVChordTokenList tokens(2);
    tokens[0].Text = "D";
    // The values land in Size 12, Style 3 and Level -4, with a 0 between style and level. The
    // round trip below must bring them back unchanged.
    tokens[1] = {12, 3, 0, -4, "sus4"};
    Editor.SetChordItems(tokens);
    EXPECT_EQ(Editor.ActiveItem(), 0);
    Editor.SetActiveIndex(1);
    EXPECT_EQ(Editor.ActiveItemStyle(), 3);
    const TQVChordTokenList back = Editor.ChordItems();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].Size, 12);
    EXPECT_EQ(back[1].Style, 3);
    EXPECT_EQ(back[1].Level, -4);
    EXPECT_EQ(back[1].Text, "sus4");
}

// --- the choosers ------------------------------------------------------------------------------

class ChordChooserTest : public ::testing::Test {
protected:
    ChordChooserTest() { Caller.resize(200, 100); }
    // Closed popups wait for a deferred delete, which no event loop runs here. It is flushed while
    // Caller still exists, since fixture members are destroyed after TearDown.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    QWidget Caller;
};

TEST_F(ChordChooserTest, GettersAnswerTheButtonDownOrTheLastValue) {
    auto* minor = new TFChooseChordMinor(&Caller);
    EXPECT_EQ(minor->GetVariant(), 2);
    minor->SetVariant(1);
    EXPECT_EQ(minor->GetVariant(), 1);
    minor->SetVariant(7); // not a value: nothing changes
    EXPECT_EQ(minor->GetVariant(), 1);
    // A click on the button that is down releases it: the popup then
    // reports the value of nothing pressed.
    int reported = -1;
    minor->OnSelect = [&](TQVChordPopup&) { reported = minor->GetVariant(); };
    minor->show();
    ClickAt(minor->Button(1));
    // Button 1 was down, so the click leaves none down and the getter falls back to 2. The
    // callback reads it while the popup still exists.
    EXPECT_EQ(reported, 2);
    struct TCase {
        TQVChordChooser* Chooser;
        int NothingDown;
        int Width;
    };
    // Each row gives the chooser, the value it reports with nothing pressed, and its width. For
    // the note chooser that value, 6, is also the index of a real button.
    const TCase cases[] = {{new TFChooseChordNote(&Caller), 6, 44},
                           {new TFChooseChordBase(&Caller), 5, 44},
                           {new TFChooseChordMajor(&Caller), 1, 46},
                           {new TFChooseChordOmit(&Caller), 3, 56}};
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Chooser->Value(), c.NothingDown) << c.Chooser->objectName().toStdString();
        EXPECT_EQ(c.Chooser->width(), c.Width);
        for (TECCharButton* button : c.Chooser->Buttons()) EXPECT_EQ(button->toolTip(), "5 staff");
        c.Chooser->close();
    }
}

TEST_F(ChordChooserTest, TheLetterChooserShowsTheNoteLettersAndKeepsOneDown) {
    const TQVNoteLetters saved = NoteLetters();
    NoteLetters()[6] = "H";
    auto* note = new TFChooseChordNote(&Caller);
    // The letters are shared, so they are restored at once. The caption still reads "H"
    // afterwards, which shows that the chooser takes its letters when it is built.
    NoteLetters() = saved;
    EXPECT_EQ(note->Button(6)->Caption(), "H");
    EXPECT_EQ(note->Button(0)->Caption(), "C");
    note->SetNote(3);
    note->show();
    EXPECT_TRUE(SaveChordGrab(*note, "chooser-note", 2));
    int reported = -1;
    note->OnSelect = [&](TQVChordPopup&) { reported = note->GetNote(); };
    // Unlike the minor chooser, where such a click releases the button, the note chooser must go
    // on reporting 3.
    ClickAt(note->Button(3)); // stays down
    EXPECT_EQ(reported, 3);
}

TEST_F(ChordChooserTest, AChoiceIsReportedAndClosesThePopup) {
    QPointer<TFChooseChordBase> base = new TFChooseChordBase(&Caller);
    int reported = -1;
    base->OnSelect = [&](TQVChordPopup& sender) { reported = static_cast<TFChooseChordBase&>(sender).GetExtension(); };
    base->ShowBelow(&Caller);
    EXPECT_TRUE(SaveChordGrab(*base, "chooser-extension", 2));
    ClickAt(base->Button(2));
    EXPECT_EQ(reported, 2);
    // Closing only schedules the deletion. The QPointer turns null once the deferred delete has
    // run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(base.isNull());
}

TEST_F(ChordChooserTest, EscapeAndDeactivationCloseUnlessBusy) {
    QPointer<TFChooseChordOmit> omit = new TFChooseChordOmit(&Caller);
    omit->show();
    // While Busy is set, losing the activation must not close the popup. The same event is sent
    // again after clearing it, so the flag is the only difference.
    omit->Busy = true;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(omit, &deactivate);
    EXPECT_TRUE(omit->isVisible());
    omit->Busy = false;
    QApplication::sendEvent(omit, &deactivate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(omit.isNull());
    QPointer<TFChooseChordMajor> major = new TFChooseChordMajor(&Caller);
    major->show();
    PressKey(major, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(major.isNull());
}

TEST_F(ChordChooserTest, TheAlterationChooserCaptionsFollowPageAndDegree) {
    auto* add = new TFChooseChordAdd(&Caller);
    int notationChanges = 0;
    add->OnNotationChange = [&](TFChooseChordAdd&) { ++notationChanges; };
    add->SetDegree(9);
    add->SetNotation(2);
    EXPECT_EQ(add->CBAdd->Caption(), "9");
    EXPECT_EQ(add->CBDiesis->Caption(), "#9");
    EXPECT_EQ(add->CBBemol->Caption(), "b9");
    // Setting the degree raises no notification; the single one comes from SetNotation.
    EXPECT_EQ(notationChanges, 1);
    // Pairs of page and raised and lowered captions for degree 5. Pages 3 and 4 share theirs, and
    // the unknown page 9 shows those of page 0.
    const std::pair<int, std::pair<const char*, const char*>> pages[] = {
        {0, {"5+", "5-"}}, {1, {"+5", "-5"}}, {3, {"aug5", "dim5"}}, {4, {"aug5", "dim5"}}, {9, {"5+", "5-"}}};
    add->SetDegree(5);
    for (const auto& [page, captions] : pages) {
        add->SetNotation(page);
        EXPECT_EQ(add->CBDiesis->Caption(), captions.first) << page;
        EXPECT_EQ(add->CBBemol->Caption(), captions.second) << page;
    }
    EXPECT_EQ(add->CBDiesis->toolTip(), "Low 5 staff");
    // Alteration: 1 and 2 press their buttons, anything else the plain degree.
    EXPECT_EQ(add->GetAlteration(), 0);
    add->SetAlteration(2);
    EXPECT_EQ(add->GetAlteration(), 2);
    add->SetAlteration(7);
    EXPECT_TRUE(add->CBAdd->Down());
    EXPECT_EQ(add->GetAlteration(), 0);
    // A click on the raised button releases the plain one.
    bool plainDown = true;
    // The state is read inside the callback, because the popup closes after a choice.
    add->OnSelect = [&](TQVChordPopup&) { plainDown = add->CBAdd->Down(); };
    add->show();
    ClickAt(add->CBDiesis);
    EXPECT_FALSE(plainDown);
    // This destroys the popup behind add, so the pointer must not be used below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only the first notation: the other pages are hidden.
    auto* diagram = new TFChooseChordAdd(&Caller);
    diagram->SetNotation(255);
    // The value 255 selects page 0 and hides other tabs instead of being kept as a page number.
    EXPECT_EQ(diagram->GetNotation(), 0);
    EXPECT_FALSE(diagram->TCNotation->isTabVisible(1));
    EXPECT_FALSE(diagram->TCNotation->isTabVisible(3));
    diagram->SetNotation(2);
    diagram->show();
    EXPECT_TRUE(SaveChordGrab(*diagram, "chooser-alteration", 2));
    diagram->close();
}

TEST_F(ChordChooserTest, ThePopupsLookRight) {
    TQVChordChooser* popups[] = {new TFChooseChordMinor(&Caller), new TFChooseChordMajor(&Caller),
                                 new TFChooseChordOmit(&Caller)};
    // The names run parallel to the popups above, and the loop's count of 3 must match both
    // arrays.
    const char* names[] = {"chooser-minor", "chooser-major", "chooser-omit"};
    for (int i = 0; i < 3; ++i) {
        popups[i]->SetValue(1);
        popups[i]->show();
        EXPECT_TRUE(SaveChordGrab(*popups[i], names[i], 2));
        popups[i]->close();
    }
}

} // namespace
} // namespace qvtest
