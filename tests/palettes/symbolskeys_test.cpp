// The Symbols palette's keys: the cycles, Shift, the keys of hidden
// buttons, the groups' visibility, quick input and the modifiers.
#include "tests/palettes/symbolsfixture.h"

#include "model/mark.h"

namespace qvtest {
namespace {

using qv::TQVSymbolGroup;

// Drives the palette's key handler directly with key codes and modifiers, then reads back the
// button left down, the prototypes the host recorded and the tool fields of the active window.
// Each test opens the score and palette first, because Key dereferences Palette. Settings are
// preset before that, since the palette reads them when it is built. The palette keeps its state
// between presses, so what a key does can depend on the symbol that an earlier key left down.
class TSymbolsKeysTest : public TSymbolsTest {
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { Palette->FormKeyDown(key, modifiers); }
    // The symbols a key chooses when pressed again and again ("" Point).
    std::vector<std::string> Presses(int key, int count) {
        // Nothing is reset first, so the list starts from whatever is down at the call, and the
        // last symbol stays down afterwards.
        std::vector<std::string> down;
        for (int i = 0; i < count; ++i) {
            Key(key);
            down.push_back(Palette->DownSymbol());
        }
        return down;
    }
};

using Steps = std::vector<std::string>;

TEST_F(TSymbolsKeysTest, KeysStepThroughTheirGroupsInMultipleInput) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    struct Case {
        int Key;
        Steps Expected;
    };
    // The length of Expected sets the number of presses, and the closing "" returns to Point, so
    // the next row starts with no symbol down. The P row relies on this: with CBForte still down,
    // its first press would give CBFortepiano instead of CBPiano.
    const Case cases[] = {
        {'J', {"CBDaCapo", "CBDalSegno", ""}},
        {'I', {"CBRehearsal", ""}},
        {'A', {"CBArpeggio", "CBArpeggioUp", "CBArpeggioDown", ""}},
        {'T', {"CBTrill", "CBTrillB", "CBTrillD", "CBTrillBk", ""}},
        {'N', {"CBBeginComposition", "CBEndComposition", "CBMeasureLine", "CBEndPartion", ""}},
        {'O', {"CBOttavaUp", "CBOttavaDown", "CBQuindicesimaAlta", "CBQuindicesimaBassa", ""}},
        {'F', {"CBForte", "CBMezzoForte", "CBFortissimo", "CBFortississimo", ""}},
        {'P', {"CBPiano", "CBMezzopiano", "CBPianissimo", "CBPianississimo", ""}},
        {'S', {"CBSForzando", "CBSForzandissimo", ""}},
        {'Z', {"CBForzando", "CBSForzato", "CBExtraForzato", ""}},
        {'M', {"CBMordent", "CBStrikeMordent", "CBDoubleMordent", "CBStrikeDoubleMordent", ""}},
        // Hidden buttons are reached all the same.
        {'R', {"CBFermataUp", "CBFermataDown", "CBShortFermata1", "CBShortFermata2", "CBLongFermata1",
               "CBLongFermata2", ""}},
        {'U', {"CBBowDown", "CBBowUp", ""}},
        {'3', {"CBThree", ""}},
        {0xBC, {"CBBreath", ""}},
        {0xDB, {"CBBarre", ""}},
        {0xDD, {"CBBarreBracket", ""}},
        {0xDC, {"CBContinueUntil", ""}},
        {0xBA, {"CBFlajolet", ""}},
        {0xBE, {"CBPalmMute", ""}},
        {0xBF, {"CBMute", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(Presses(c.Key, static_cast<int>(c.Expected.size())), c.Expected);
        EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    }
    // A key chooses the tool as a click does.
    Key('K');
    // The rows above have armed prototypes too, so only the last record belongs to K.
    EXPECT_EQ(SymbolsHost().Armed.back().Kind, 151);
    EXPECT_EQ(Window()->FToolTarget, 11);
}

TEST_F(TSymbolsKeysTest, CollapsedGroupsShortenTheCycles) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    Palette->ExpanderClick(TQVSymbolGroup::Trills);
    // Four presses go round the shortened cycle twice, which shows that it wraps after CBTrill
    // instead of stopping at the hidden buttons.
    EXPECT_EQ(Presses('T', 4), (Steps{"CBTrill", "", "CBTrill", ""}));
    // The mordent after a hidden member is not reached.
    EXPECT_EQ(Presses('M', 2), (Steps{"CBMordent", ""}));
    Palette->ExpanderClick(TQVSymbolGroup::Dynamics);
    // S and Z do nothing while the dynamics are collapsed, whatever is down.
    Key('F');
    Key('S');
    Key('Z');
    EXPECT_EQ(Palette->DownSymbol(), "CBForte");
    // With CBForte still down, one press goes straight to Point, so P then starts with nothing
    // down.
    EXPECT_EQ(Presses('F', 1), (Steps{""}));
    EXPECT_EQ(Presses('P', 2), (Steps{"CBPiano", ""}));
}

TEST_F(TSymbolsKeysTest, PAfterForteSelectsFortepiano) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    Key('F');
    Key('P');
    EXPECT_EQ(Palette->DownSymbol(), "CBFortepiano");
    // From CBFortepiano the next P enters the key's own cycle at its first member.
    Key('P');
    EXPECT_EQ(Palette->DownSymbol(), "CBPiano");
}

TEST_F(TSymbolsKeysTest, ShiftOnlySetsTheFirstButtonDown) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    Key('N', Qt::ShiftModifier);
    // The button Shift picks need not be where the plain cycle starts: CBEndPartion is the last
    // symbol of N's cycle, so the plain N below steps to Point.
    EXPECT_EQ(Palette->DownSymbol(), "CBEndPartion");
    // Checked before any plain key, as those choose the tool and would add records.
    EXPECT_TRUE(SymbolsHost().Armed.empty());
    EXPECT_EQ(Window()->FToolTarget, 0);
    Key('N');
    EXPECT_EQ(Palette->DownSymbol(), "");
    Key('R', Qt::ShiftModifier);
    EXPECT_EQ(Palette->DownSymbol(), "CBFermataUp");
    // The comma ignores Shift.
    Key(0xBC, Qt::ShiftModifier);
    EXPECT_EQ(Palette->DownSymbol(), "CBBreath");
    EXPECT_FALSE(SymbolsHost().Armed.empty());
}

TEST_F(TSymbolsKeysTest, ModeEraseAndPointKeysAndModifiers) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    Key('E', Qt::ControlModifier);
    Key('Q', Qt::AltModifier);
    Key('F', Qt::ControlModifier);
    // Control and Alt keep a letter from acting, while Shift+E below still switches to erasing.
    EXPECT_FALSE(Palette->IsDown("CBEraseSymbols"));
    EXPECT_EQ(Palette->DownSymbol(), "");
    Key('E', Qt::ShiftModifier);
    EXPECT_TRUE(Palette->IsDown("CBEraseSymbols"));
    Key('Q');
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    // Puts a symbol down so that Escape (0x1B) has something to release.
    Key('F');
    Key(0x1B);
    EXPECT_EQ(Palette->DownSymbol(), "");
    EXPECT_FALSE(Palette->FormKeyDown('9', Qt::NoModifier));
    Key('W');
    EXPECT_TRUE(Palette->Quick());
    Key('W', Qt::ShiftModifier);
    EXPECT_FALSE(Palette->Quick());
}

TEST_F(TSymbolsKeysTest, QuickInputInsertsTheFirstMemberEveryTime) {
    qv::TFFileEditor& editor = OpenWithPalette();
    ASSERT_TRUE(Palette->Quick());
    Key('A');
    Window()->FCursorMeasure = 2;
    Key('A');
    // Quick input does not step the cycle: two presses of A give two items of type 111, where
    // multiple input would have moved on to CBArpeggioUp. The assertion also ends the test before
    // a null from FirstItem could be dereferenced.
    ASSERT_EQ(CountItems(*editor.QVScore, 111), 2);
    EXPECT_EQ(FirstItem(*editor.QVScore, 111)->Data().U8(qv::MarkRec::Value), 0);
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    // A fermata by key is placed with its group's offsets (as the measure
    // number family is), by mouse with zero offsets.
    SymbolsHost().Settings.SetUseCoordinationStyle(true);
    // -77 equals neither row expected below, so -200 and 0 cannot be this level carried over.
    Window()->FInsertLevel = -77;
    Key('B');
    EXPECT_EQ(Window()->FMouseStaffRowY, -200);
    MouseClick("CBFermataUp");
    EXPECT_EQ(Window()->FMouseStaffRowY, 0);
    EXPECT_EQ(CountItems(*editor.QVScore, 116), 1);
    // One undo step is enough to bring the count from 1 back to 0.
    editor.QVScore->Undo(1);
    EXPECT_EQ(CountItems(*editor.QVScore, 116), 0);
}

} // namespace
} // namespace qvtest
