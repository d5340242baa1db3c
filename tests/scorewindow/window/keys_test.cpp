// Keys pressed in the score window end to end: the cursor and page keys,
// what reaches OnKeyDown, undo and redo, the system's measure alignment, the
// chord notes picked in turn, and the protection of the score.
#include <gtest/gtest.h>

#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/movement.h"
#include "tests/scorewindow/window/windowfixture.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using namespace qvtest;

namespace {

// The layout engine is installed before any score of these tests is made.
const bool KeysLayoutInstalled = (InstallLayoutEngine(), true);

void Press(TQVWindow& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&w, &release);
}

std::vector<uint8_t> Saved(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToStream(stream);
    return stream.Data();
}

TEST(Keys, MoveTheCursorAndTurnPages) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    std::vector<int> reached;
    std::vector<int> released;
    w.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { reached.push_back(key); };
    w.OnKeyUp = [&](int& key, Qt::KeyboardModifiers) { released.push_back(key); };

    Press(w, Qt::Key_Tab);
    EXPECT_EQ(w.FCursorMeasure, 1);
    EXPECT_EQ(w.FCursorTick, 0);
    Press(w, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.FCursorMeasure, 0);
    EXPECT_EQ(w.FCursorTick, 384);
    // From the first measure: measure -1 is asked for and clamped.
    w.SetCursorMeasureTick(0, 0, 0, false);
    Press(w, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w.FCursorMeasure, 0);
    EXPECT_EQ(w.FCursorTick, 384);
    Press(w, Qt::Key_Right);
    EXPECT_EQ(w.FCursorMeasure, 1);
    Press(w, Qt::Key_Down);
    EXPECT_EQ(w.FCursorPart, 1);
    Press(w, Qt::Key_PageDown);
    EXPECT_EQ(w.FCursorPage, 1);
    Press(w, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(w.FCursorPage, 0);
    Press(w, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(w.FCursorPage, 1);
    Press(w, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.FCursorMeasure, 0);
    // Handled keys never reached OnKeyDown; the arrows' releases are swallowed
    // after OnKeyUp saw them.
    EXPECT_TRUE(reached.empty());
    EXPECT_NE(std::find(released.begin(), released.end(), int{Qt::Key_Right}), released.end());

    // Esc clears the selection and goes on; keys the map does not know go on.
    w.SelectItem(f.score.GetPiece(0)->ColumnLayouts()[0]->Items[4].get(), false);
    ASSERT_GT(w.FSelCount, 0);
    Press(w, Qt::Key_Escape);
    EXPECT_EQ(w.FSelCount, 0);
    Press(w, Qt::Key_F5);
    Press(w, Qt::Key_C); // a key of the map without its modifiers: swallowed
    EXPECT_EQ(reached, (std::vector<int>{Qt::Key_Escape, Qt::Key_F5}));

    // In a print preview the arrows scroll and never move the cursor.
    w.Style = TQVWindowStyle::wsPreview;
    const int measure = w.FCursorMeasure;
    Press(w, Qt::Key_Right);
    Press(w, Qt::Key_End);
    EXPECT_EQ(w.FCursorMeasure, measure);
}

TEST(Keys, UndoRedoAndTheMeasureAlignment) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    TQVPiece& piece = *f.score.GetPiece(0);
    const int columns = piece.GetColumnCount();
    Press(w, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(piece.GetColumnCount(), columns + 1);
    Press(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(piece.GetColumnCount(), columns);
    Press(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(piece.GetColumnCount(), columns + 1);

    // Alt with the pad minus on a system without alignment: v = -1 becomes 1.
    w.SetCursorMeasureTick(0, 2, 0, false);
    const int system = w.GetCursorSystemIndex();
    Press(w, Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(piece.SystemAlignment().GetByte(system), 51);
    // With Ctrl the pad plus does nothing.
    const TQVSystemAlignment kept = piece.SystemAlignment();
    Press(w, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_TRUE(piece.SystemAlignment() == kept);
}

TEST(Keys, PickTheNotesOfAChordInTurn) {
    WindowFixture f("notation");
    TQVWindow& w = *f.window;
    w.SetCursorMeasureTick(0, 0, 256, false);
    std::vector<TQVItem*> picked;
    for (int i = 0; i < 3; ++i) {
        w.SelectNoteAtCursor(0);
        ASSERT_NE(w.FLastSelected, nullptr);
        picked.push_back(w.FLastSelected->Item);
    }
    EXPECT_NE(picked[0], picked[1]);
    EXPECT_EQ(picked[0], picked[2]);
    // From the other end the other note comes first.
    w.ClearSelection(true);
    w.SelectNoteAtCursor(1);
    EXPECT_EQ(w.FLastSelected->Item, picked[1]);
}

TEST(Keys, AProtectedScoreStaysAsItIs) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    f.score.SetProtected(true);
    int told = 0;
    f.score.TellProtect = [&](TQVObject*) { ++told; };
    const std::vector<uint8_t> before = Saved(f.score);
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Key> keys = {
        {Qt::Key_Backspace, Qt::NoModifier},  {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Return, Qt::AltModifier},    {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_V, Qt::ControlModifier},      {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_Up, Qt::ShiftModifier},       {Qt::Key_Left, Qt::ControlModifier},
        {Qt::Key_Left, Qt::AltModifier},       {Qt::Key_Up, Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_Minus, Qt::AltModifier | Qt::KeypadModifier},
        {Qt::Key_Plus, Qt::KeypadModifier},
    };
    for (const Key& k : keys) Press(w, k.key, k.modifiers);
    EXPECT_EQ(Saved(f.score), before);
    // The keys the map guards asked the protection (9), and so did the
    // Ctrl+Left nudge, the Alt+Left resizing and the Alt+Shift+Up tilting,
    // which guard themselves.
    EXPECT_EQ(told, 12);
    // Navigation still works.
    Press(w, Qt::Key_Tab);
    EXPECT_EQ(w.FCursorMeasure, 1);
}

// A window that records what its text editing receives.
class TTextWindow : public TQVWindow {
public:
    using TQVWindow::TQVWindow;
    std::vector<std::string> Calls;
    std::u16string Typed;
    void TypeChar(char16_t ch, bool ctrl) override {
        Typed.push_back(ch);
        if (ctrl) Calls.push_back("ctrl char");
    }
    void TextLeft(bool shift, bool ctrl) override {
        Calls.push_back(std::string("left") + (shift ? "+shift" : "") + (ctrl ? "+ctrl" : ""));
    }
    void TextHome(bool shift) override { Calls.push_back(shift ? "home+shift" : "home"); }
    void TextBackspace() override { Calls.push_back("backspace"); }
    void TextEnter() override { Calls.push_back("enter"); }
    void TextDelete() override { Calls.push_back("delete"); }
};

TEST(Keys, WhileATextIsEditedTheTextTakesTheEditingKeys) {
    WindowFixture f;
    auto* w = new TTextWindow(f.host.get());
    w->setGeometry(0, 0, 800, 600);
    w->SetScore(&f.score);
    std::vector<int> reached;
    w->OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { reached.push_back(key); };
    auto text = std::make_unique<TQVItem>(nullptr);
    w->SetTextEditItem(text.get());

    Press(*w, Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    Press(*w, Qt::Key_Home, Qt::ShiftModifier);
    Press(*w, Qt::Key_Backspace);
    Press(*w, Qt::Key_Return);
    Press(*w, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    EXPECT_EQ(w->Calls, (std::vector<std::string>{"left+shift+ctrl", "home+shift", "backspace", "enter", "delete"}));
    EXPECT_EQ(w->FCursorMeasure, 0);
    // Tab and the page keys still move the cursor and the page.
    Press(*w, Qt::Key_Tab);
    EXPECT_EQ(w->FCursorMeasure, 1);
    Press(*w, Qt::Key_PageDown);
    EXPECT_EQ(w->FCursorPage, 1);

    // Typed text goes to the text one UTF-16 unit at a time; what the key
    // map types itself (Ctrl+minus) is not typed a second time.
    w->Calls.clear();
    w->Typed.clear();
    Press(*w, Qt::Key_A, Qt::NoModifier, "a");
    Press(*w, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf16(u"\U0001D11E"));
    Press(*w, Qt::Key_Minus, Qt::ControlModifier, "-");
    EXPECT_EQ(w->Typed, std::u16string(u"a\U0001D11E-"));
    EXPECT_EQ(w->Calls, (std::vector<std::string>{"ctrl char"}));
    // OnKeyPress may change or drop a character first.
    w->Typed.clear();
    w->OnKeyPress = [](char16_t& ch) { ch = ch == u'x' ? 0 : u'y'; };
    Press(*w, Qt::Key_X, Qt::NoModifier, "x");
    Press(*w, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(w->Typed, u"y");

    // Esc ends the editing and is not passed on; after it typing goes nowhere.
    Press(*w, Qt::Key_Escape);
    EXPECT_EQ(w->TextEditItem(), nullptr);
    w->Typed.clear();
    Press(*w, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_TRUE(w->Typed.empty());
    // Keys outside the map went on (X is the map's, for Ctrl+X, and is kept).
    EXPECT_EQ(reached, (std::vector<int>{Qt::Key_A, Qt::Key_unknown, Qt::Key_B, Qt::Key_B}));
}

TEST(Keys, WithoutAScoreEveryKeyIsDropped) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    std::vector<int> reached;
    w.OnKeyDown = [&](int& key, Qt::KeyboardModifiers) { reached.push_back(key); };
    w.SetScore(nullptr);
    for (const int key : {Qt::Key_Tab, Qt::Key_Escape, Qt::Key_F5, Qt::Key_Right}) Press(w, key);
    EXPECT_TRUE(reached.empty());
}

TEST(Keys, CtrlMSelectsAndDeselectsTheMeasureAreasOfTheCursorsColumn) {
    WindowFixture f;
    TQVWindow& w = *f.window;
    w.SetCursorMeasureTick(0, 1, 0, false);
    std::vector<TQVCalcItem*> areas;
    TQVColumnLayout& column = *f.score.GetPiece(0)->ColumnLayouts()[1];
    for (size_t i = 0; i < column.ItemCount; ++i)
        if (column.Items[i]->Kind == CalcKind::MeasureHandle) areas.push_back(column.Items[i].get());
    ASSERT_EQ(areas.size(), 2u); // one per part
    auto selected = [&] {
        return std::count_if(areas.begin(), areas.end(), [&](const TQVCalcItem* a) { return w.IsSelected(a); });
    };
    Press(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(selected(), 2);
    EXPECT_TRUE(w.FMeasuresSelected);
    EXPECT_EQ(w.FSelCount, 0); // measure areas are not counted
    Press(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(selected(), 0);
    // One of them selected is enough for the key to take both away.
    w.SelectItem(areas[1], false);
    Press(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(selected(), 0);
    // Protected: nothing.
    f.score.SetProtected(true);
    Press(w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(selected(), 0);
}

} // namespace
