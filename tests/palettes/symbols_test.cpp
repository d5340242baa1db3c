// The Symbols palette: each button's mark kind, code and window target;
// point, erase and the input modes; quick input into a real document form
// (undone again); placement offsets; the flag bytes; the expanders; stored
// values; the numbering dialogs; the arrangement and the faces.
#include "tests/palettes/symbolsfixture.h"
#include "tests/document/entryfakes.h"

#include "controls/settings/programsettings.h"
#include "editor/palettes/numberpopups.h"
#include "model/mark.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

namespace qvtest {
namespace {

using qv::TQVSymbolGroup;

// What choosing a button in multiple input arms the windows with.
struct ButtonCase {
    const char* Name;
    // The item kind, the same number CountItems and FirstItem take: 110 finds the dynamics in a
    // score.
    int Kind;
    int Code;    // data byte 0; -1: the factory's value
    int Target;  // the windows' tool target
};

// The buttons as the palette offers them: kind, code and target; the
// arpeggios numbered as insertion at the cursor numbers them (1 upward).
const ButtonCase Buttons[] = {
    {"CBBlockSeparator", 37, -1, 14},     {"CBMeasureLine", 7, -1, 5},
    {"CBMeasureNumber", 27, -1, 11},      {"CBRehearsal", 28, -1, 11},
    {"CBPartComposition", 171, -1, 13},   {"CBBeginComposition", 159, -1, 11},
    {"CBEndComposition", 158, -1, 12},    {"CBEndPartion", 157, -1, 12},
    {"CBBeginRepeat", 155, -1, 11},       {"CBEndRepeat", 156, -1, 12},
    {"CBBeginCoda", 151, -1, 11},         {"CBSegno", 150, -1, 11},
    {"CBDaCapo", 153, -1, 12},            {"CBDalSegno", 154, -1, 12},
    {"CBOttavaUp", 169, 0, 5},            {"CBOttavaDown", 169, 1, 5},
    {"CBQuindicesimaAlta", 169, 2, 5},    {"CBQuindicesimaBassa", 169, 3, 5},
    {"CBPiano", 110, 0, 5},               {"CBPianissimo", 110, 1, 5},
    {"CBPianississimo", 110, 2, 5},       {"CBMezzopiano", 110, 3, 5},
    {"CBFortepiano", 110, 4, 5},          {"CBMezzoForte", 110, 5, 5},
    {"CBForte", 110, 6, 5},               {"CBFortissimo", 110, 7, 5},
    {"CBFortississimo", 110, 8, 5},       {"CBSForzato", 110, 9, 5},
    {"CBExtraForzato", 110, 10, 5},       {"CBForzando", 110, 11, 5},
    {"CBSForzando", 110, 12, 5},          {"CBSForzandissimo", 110, 13, 5},
    {"CBCrechendo", 110, 50, 5},          {"CBDiminuendo", 110, 51, 5},
    {"CBArpeggio", 111, 0, 5},            {"CBArpeggioUp", 111, 1, 5},
    {"CBArpeggioDown", 111, 2, 5},        {"CBVibrato", 120, 0, 5},
    {"CBWideVibrato", 120, 1, 5},         {"CBVibratoBar", 120, 2, 5},
    {"CBBottomHang", 112, 0, 5},          {"CBTopHang", 112, 1, 5},
    {"CBTrill", 113, 1, 5},               {"CBTrillB", 113, 2, 5},
    {"CBTrillD", 113, 3, 5},              {"CBTrillBk", 113, 4, 5},
    {"CBMordent", 115, 0, 5},             {"CBStrikeMordent", 115, 1, 5},
    {"CBDoubleMordent", 115, 2, 5},       {"CBStrikeDoubleMordent", 115, 3, 5},
    {"CBGroup1", 114, 0, 5},              {"CBGroup2", 114, 1, 5},
    {"CBBracketUp", 118, 0, 5},           {"CBBracketDown", 118, 1, 5},
    {"CBFermataUp", 116, 0, 5},           {"CBFermataDown", 116, 1, 5},
    {"CBShortFermata1", 116, 5, 5},       {"CBShortFermata2", 116, 6, 5},
    {"CBLongFermata1", 116, 7, 5},        {"CBLongFermata2", 116, 8, 5},
    {"CBBreath", 125, 0, 5},              {"CBPedalDown", 121, 1, 5},
    {"CBPedalUp", 121, 0, 5},             {"CBZero", 122, 0, 5},
    {"CBOne", 122, 1, 5},                 {"CBTwo", 122, 2, 5},
    {"CBThree", 122, 3, 5},               {"CBFour", 122, 4, 5},
    {"CBFive", 122, 5, 5},                {"CBBowUp", 133, 0, 5},
    {"CBBowDown", 133, 1, 5},             {"CBBarreBracket", 173, -1, 5},
    {"CBFlajolet", 172, -1, 5},           {"CBContinueUntil", 130, 0, 5},
    {"CBPalmMute", 130, 1, 5},            {"CBMute", 130, 2, 5},
};

TEST_F(TSymbolsTest, EachButtonArmsTheWindowsWithItsKindCodeAndTarget) {
    // Regime 0 is multiple input, where a clicked button stays down and arms the windows. The
    // default, quick input, would go back to Point at once. The preset has to be stored before the
    // palette is made.
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    // Every button of the palette has a row, and no row names a stranger.
    EXPECT_EQ(std::size(Buttons) + 1, qv::SymbolButtons().size());  // + CBBarre, below
    for (const ButtonCase& c : Buttons) {
        SCOPED_TRACE(c.Name);
        // Emptied for each button, so that the two entries counted below come from this click
        // alone. The last one, from the refresh, is what the windows are left with.
        SymbolsHost().Armed.clear();
        Palette->Click(c.Name);
        EXPECT_EQ(Palette->DownSymbol(), c.Name);
        ASSERT_EQ(SymbolsHost().Armed.size(), 2u);  // the click, then the refresh
        const TSymbolsHost::TArmed& armed = SymbolsHost().Armed.back();
        EXPECT_EQ(armed.Kind, c.Kind);
        // Rows with -1 check only the kind and the target. For the others the code tells apart
        // buttons of one kind, such as CBPiano with 0 and CBForte with 6.
        if (c.Code >= 0) {
            EXPECT_EQ(armed.Code, c.Code);
        }
        EXPECT_EQ(Window()->FToolTarget, c.Target);
        EXPECT_FALSE(Window()->FNoteTool);
    }
    Palette->Click("CBPointSymbols");
    EXPECT_EQ(Window()->FToolTarget, 0);
    EXPECT_EQ(SymbolsHost().Cursors.back(), "");
}

TEST_F(TSymbolsTest, PrototypesTakeTheFlagBytesAndTheBarreSettings) {
    Preset("Symbols", "SymbolsRegime", 0);
    Preset("Symbols", "NumberStyle", 4);
    Preset("Symbols", "NumberBorder", 2);
    Preset("Symbols", "RehearsalMarkKind", 1);
    Preset("Symbols", "RehearsalMarkBorderKind", 2);
    OpenWithPalette();
    Palette->Click("CBMeasureNumber");
    // Style 4 with border 2, the same pair as the first case of the FlagBytes test.
    EXPECT_EQ(SymbolsHost().Armed.back().Flags, 0x60);
    Palette->Click("CBRehearsal");
    // The border width is not preset, so its default of 1 supplies the lowest bit: 0x40 for kind
    // 1, 0x08 for border kind 2 and 0x01 for the width.
    EXPECT_EQ(SymbolsHost().Armed.back().Flags, 0x49);
    // The barre reads its section each time a prototype is made.
    Palette->Click("CBBarre");
    // Nothing is stored for the barre yet, so these are its defaults: fret 1, style 19 and line
    // style 2. The fret travels as the code and the style as the flags.
    EXPECT_EQ(SymbolsHost().Armed.back().Code, 1);
    EXPECT_EQ(SymbolsHost().Armed.back().Flags, 19);
    EXPECT_EQ(SymbolsHost().Armed.back().LineStyle, 2);
    SymbolsHost().Store.WriteRegInteger("FBarreProperties", "Fret", 5);
    SymbolsHost().Store.WriteRegInteger("FBarreProperties", "Style", 33);
    SymbolsHost().Store.WriteRegInteger("FBarreProperties", "LineStyle", 300);  // no byte: the default
    // No button is clicked here: the refresh alone makes a new prototype and so picks up the
    // changed section. Fret 5 and style 33 come through, while 300 does not fit a byte and gives 2
    // again.
    Palette->RefreshTool();
    EXPECT_EQ(SymbolsHost().Armed.back().Code, 5);
    EXPECT_EQ(SymbolsHost().Armed.back().Flags, 33);
    EXPECT_EQ(SymbolsHost().Armed.back().LineStyle, 2);
}

TEST_F(TSymbolsTest, FlagBytes) {
    qv::TFSymbols& palette = MakePalette();
    struct Case {
        int Style, Border;
        bool Group;
        int Expected;
    };
    // The cases fit a byte put together from parts: style 2, border 1 and grouping give 0x02 +
    // 0x10 + 0x40 = 0x52, and style 3 alone gives 3. Style 4 does not appear as 4 in the low bits:
    // with border 2 the result is 0x60, which is 0x20 and the bit that grouping sets.
    for (const Case& c : {Case{4, 2, false, 0x60}, Case{2, 1, true, 0x52}, Case{0, 0, false, 0}, Case{3, 0, false, 3}}) {
        palette.FNumberStyle = c.Style;
        palette.FNumberBorder = c.Border;
        palette.FNumberGroup = c.Group;
        EXPECT_EQ(palette.MeasureNumberFlags(), c.Expected) << c.Style << "," << c.Border << "," << c.Group;
    }
    palette.FRehearsalMarkKind = 1;
    palette.FRehearsalMarkBorderKind = 2;
    palette.FRehearsalMarkBorderWidth = 1;
    EXPECT_EQ(palette.RehearsalMarkFlags(), 0x49);
    // Both methods must give the same byte for the same fields, so a change to one has to be
    // carried into the other.
    EXPECT_EQ(palette.RehearsalFlags(), 0x49);
}

TEST_F(TSymbolsTest, ClickingTheDownButtonAgainReturnsToPoint) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    MouseClick("CBForte");
    EXPECT_TRUE(Palette->IsDown("CBForte"));
    EXPECT_FALSE(Palette->IsDown("CBPointSymbols"));
    EXPECT_EQ(SymbolsHost().Activated.front(), Palette.get());
    // The second click does not leave the palette without a choice: releasing the down button
    // presses Point, which also takes the target from the windows.
    MouseClick("CBForte");
    EXPECT_FALSE(Palette->IsDown("CBForte"));
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    EXPECT_EQ(SymbolsHost().Cursors.back(), "");
    EXPECT_EQ(Window()->FToolTarget, 0);
    // Erase: the erase cursor, no target.
    MouseClick("CBEraseSymbols");
    EXPECT_TRUE(Palette->IsDown("CBEraseSymbols"));
    EXPECT_EQ(SymbolsHost().Cursors.back(), "ERASE");
    EXPECT_EQ(Window()->FToolTarget, 0);
}

TEST_F(TSymbolsTest, SeparatorAndSymbolsReleaseEachOther) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    MouseClick("CBForte");
    MouseClick("CBBlockSeparator");
    EXPECT_TRUE(Palette->IsDown("CBBlockSeparator"));
    EXPECT_FALSE(Palette->IsDown("CBForte"));
    // The separator counts as a choice of its own, so neither a symbol nor Point may stay down
    // beside it. Choosing a symbol releases it in turn.
    EXPECT_FALSE(Palette->IsDown("CBPointSymbols"));
    EXPECT_EQ(SymbolsHost().Armed.back().Kind, 37);
    MouseClick("CBTrill");
    EXPECT_FALSE(Palette->IsDown("CBBlockSeparator"));
    EXPECT_EQ(Palette->DownSymbol(), "CBTrill");
}

TEST_F(TSymbolsTest, InputModeButtonsSwitchAndStoreTheMode) {
    OpenWithPalette();
    // The default is quick input.
    EXPECT_TRUE(Palette->Quick());
    // The button clicked is the one of the mode being left: CBQuickSymbols ends quick input, and
    // CBMultiplySymbols below brings it back.
    MouseClick("CBQuickSymbols");
    EXPECT_FALSE(Palette->Quick());
    // The default of -1 is no valid mode, so the check fails if nothing was stored.
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "SymbolsRegime", -1), 0);
    MouseClick("CBForte");
    MouseClick("CBMultiplySymbols");
    EXPECT_TRUE(Palette->Quick());
    // Entering quick input drops the symbol chosen before, because in that mode a button acts at
    // once and does not stay down.
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    EXPECT_EQ(Palette->DownSymbol(), "");
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "SymbolsRegime", -1), 1);
    // The tutorial's reset: multiple input without writing it.
    Palette->ResetInputMode();
    EXPECT_FALSE(Palette->Quick());
    // The store still says quick input, so the reset lasts only for this palette and the next
    // start returns to the user's mode.
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "SymbolsRegime", -1), 1);
}

// The mouse tool and insertion at the cursor agree: the upward arpeggio is
// value 1 (drawn upward, played upward).
TEST_F(TSymbolsTest, UpwardArpeggioIsOneByMouseToolAndByQuickInput) {
    Preset("Symbols", "SymbolsRegime", 0);
    qv::TFFileEditor& editor = OpenWithPalette();
    MouseClick("CBArpeggioUp");
    EXPECT_EQ(SymbolsHost().Armed.back().Kind, 111);
    EXPECT_EQ(SymbolsHost().Armed.back().Code, 1);
    MouseClick("CBArpeggioDown");
    EXPECT_EQ(SymbolsHost().Armed.back().Code, 2);

    MouseClick("CBMultiplySymbols");
    ASSERT_TRUE(Palette->Quick());
    // Choosing the arpeggios in multiple input only armed the windows. The score must still be
    // without one here, or the count after the quick click would prove nothing.
    ASSERT_EQ(CountItems(*editor.QVScore, 111), 0);
    MouseClick("CBArpeggioUp");
    ASSERT_EQ(CountItems(*editor.QVScore, 111), 1);
    // Read from the mark's own record in the score, so it compares what insertion wrote with the
    // code the mouse tool was armed with above.
    EXPECT_EQ(FirstItem(*editor.QVScore, 111)->Data().U8(qv::MarkRec::Value), 1);
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    EXPECT_EQ(Palette->DownSymbol(), "");
}

TEST_F(TSymbolsTest, ClickInsertsTheChosenSymbolAndUndoRemovesIt) {
    Preset("Symbols", "SymbolsRegime", 0);
    qv::TFFileEditor& editor = OpenWithPalette();
    MouseClick("CBForte");
    // Two clicks in the score: the chosen symbol each time.
    editor.QVWindowScoreClick();
    // The cursor goes to another measure, so the second click places its mark away from the first.
    Window()->FCursorMeasure = 2;
    editor.QVWindowScoreClick();
    ASSERT_EQ(CountItems(*editor.QVScore, 110), 2);
    // 6 is the code of CBForte in the table of buttons.
    EXPECT_EQ(FirstItem(*editor.QVScore, 110)->Data().U8(qv::MarkRec::Value), 6);
    EXPECT_TRUE(Palette->IsDown("CBForte"));
    // Each click is an undo step of its own: the first undo leaves one mark and the second leaves
    // none.
    editor.QVScore->Undo(1);
    EXPECT_EQ(CountItems(*editor.QVScore, 110), 1);
    editor.QVScore->Undo(1);
    EXPECT_EQ(CountItems(*editor.QVScore, 110), 0);
}

TEST_F(TSymbolsTest, QuickInputInsertsAtTheCursorAndReturnsToPoint) {
    qv::TFFileEditor& editor = OpenWithPalette();
    ASSERT_TRUE(Palette->Quick());
    // With the coordination style off, the height comes from the window's insert level and not
    // from the settings. The -90 set next is no default, so finding it again as the staff row's Y
    // shows the path it took.
    SymbolsHost().Settings.SetUseCoordinationStyle(false);
    Window()->FInsertLevel = -90;
    MouseClick("CBTrill");
    ASSERT_EQ(CountItems(*editor.QVScore, 113), 1);
    EXPECT_EQ(FirstItem(*editor.QVScore, 113)->Data().U8(qv::MarkRec::Value), 1);
    // The window's offsets came from the palette: X 0, Y the level.
    EXPECT_EQ(Window()->FMouseStaffRowY, -90);
    EXPECT_EQ(Window()->FMouseOffsetX, 0);
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    // Quick input makes no tool of the windows.
    EXPECT_EQ(Window()->FToolTarget, 0);
    // One undo step takes the whole quick input back.
    editor.QVScore->Undo(1);
    EXPECT_EQ(CountItems(*editor.QVScore, 113), 0);
}

// With notes selected, quick input attaches what the notes take. The
// entry operations are recorded (and attaching answers as set): a fingering
// by mouse is attached only, even when that fails; by key it falls back to
// the cursor when attaching fails and not when it succeeds; a dynamic, which
// notes do not take, goes to the cursor.
TEST_F(TSymbolsTest, QuickInputWithNotesSelectedAttachesToThem) {
    qv::TFFileEditor& editor = OpenWithPalette();
    qv::TQVItem* note = FirstItem(*editor.QVScore, qv::itNote);
    // The layout item is checked too, because the selection is made through it and not through the
    // score's item.
    ASSERT_TRUE(note && note->LayoutItem);
    auto recording = std::make_unique<TRecordingEntry>(editor);
    // The reference is taken before the pointer is moved into the editor. The object itself stays
    // where it is, so the test can go on reading the calls and setting the answers.
    TRecordingEntry& entry = *recording;
    editor.SetEntryOperations(std::move(recording));
    entry.Forward = false;
    // Runs one action with the note selected and returns the names of the operations it called, in
    // their order. The note is selected anew each time, so no round depends on what the one before
    // left selected.
    auto calls = [&](const std::function<void()>& action) {
        entry.Calls.clear();
        Window()->SelectItem(note->LayoutItem, true);
        action();
        EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
        return entry.Names();
    };
    using Names = std::vector<std::string>;
    // ItemResult is not set yet, so attaching fails in this round and the next. The mouse click
    // stops there, while the key goes on to InsertMark.
    EXPECT_EQ(calls([&] { MouseClick("CBThree"); }), (Names{"ApplyElement"}));
    EXPECT_EQ(calls([&] { Palette->FormKeyDown('3', Qt::NoModifier); }), (Names{"ApplyElement", "InsertMark"}));
    // From here attaching succeeds, so the M key must not insert a second mark at the cursor.
    entry.ItemResult = note;
    EXPECT_EQ(calls([&] { Palette->FormKeyDown('M', Qt::NoModifier); }), (Names{"ApplyElement"}));
    // ApplyElement would succeed now as well, but it must not even be tried for a dynamic.
    EXPECT_EQ(calls([&] { MouseClick("CBForte"); }), (Names{"InsertMark"}));
}

TEST_F(TSymbolsTest, QuickInputWithoutADocumentOnlyReturnsToPoint) {
    qv::TFSymbols& palette = MakePalette();
    ASSERT_TRUE(palette.Quick());
    MouseClick("CBForte");
    EXPECT_TRUE(palette.IsDown("CBPointSymbols"));
    EXPECT_EQ(palette.DownSymbol(), "");
    // Without a document the palette returns to Point before any window is armed.
    EXPECT_TRUE(SymbolsHost().Armed.empty());
}

TEST_F(TSymbolsTest, PlacementOffsets) {
    OpenWithPalette();
    // -120 differs from the settings' -200 and 0, so each result below shows whether it came from
    // the level or from the settings.
    Window()->FInsertLevel = -120;
    qv::TQVProgramSettings& settings = SymbolsHost().Settings;
    settings.SetUseCoordinationStyle(false);
    // Pressed with SetDown and not with a click, because the palette is in quick input and a click
    // would insert the mark and return to Point. The offset depends only on which button is down.
    Palette->Button("CBForte")->SetDown(true);
    EXPECT_EQ(Palette->GetPlacementOffset(), (std::pair<float, float>{0, -120}));
    settings.SetUseCoordinationStyle(true);
    // The dynamics' pair of the settings (defaults X 0, Y -200).
    EXPECT_EQ(Palette->GetPlacementOffset(), (std::pair<float, float>{0, -200}));
    // The fingerings' Y defaults to 0.
    Palette->Button("CBThree")->SetDown(true);
    EXPECT_EQ(Palette->GetPlacementOffset(), (std::pair<float, float>{0, 0}));
    // Breath mark and arpeggio have no pair: the fallback.
    for (const char* name : {"CBBreath", "CBArpeggio", "CBBowUp"}) {
        Palette->Button(name)->SetDown(true);
        // The coordination style is still on here. These buttons fall back to the insert level
        // because the settings hold no pair for them, not because the style is off.
        EXPECT_EQ(Palette->GetPlacementOffset(), (std::pair<float, float>{0, -120})) << name;
    }
}

TEST_F(TSymbolsTest, ExpandersHideTheirGroupsAndKeepTheirState) {
    Preset("Symbols", "SymbolsRegime", 0);
    OpenWithPalette();
    EXPECT_TRUE(Palette->Expanded(TQVSymbolGroup::Dynamics));
    EXPECT_TRUE(Palette->Expanded(TQVSymbolGroup::Arpeggios));
    EXPECT_TRUE(Palette->Expanded(TQVSymbolGroup::Trills));
    EXPECT_FALSE(Palette->Expanded(TQVSymbolGroup::Fermatas));
    EXPECT_FALSE(Palette->Shown("CBShortFermata1"));
    EXPECT_FALSE(Palette->Shown("CBBarre"));
    // Expanding keeps the chosen symbol; collapsing with a member down
    // goes to Point.
    Palette->Click("CBTrillB");
    // Collapsing this group while CBTrillB is down goes to Point. Expanding it again below, with
    // CBTrillD down, leaves that choice alone.
    Palette->ExpanderClick(TQVSymbolGroup::Dynamics);
    EXPECT_FALSE(Palette->Shown("CBMezzoForte"));
    EXPECT_TRUE(Palette->IsDown("CBPointSymbols"));
    Palette->Click("CBTrillD");
    Palette->ExpanderClick(TQVSymbolGroup::Dynamics);
    EXPECT_TRUE(Palette->Shown("CBMezzoForte"));
    EXPECT_EQ(Palette->DownSymbol(), "CBTrillD");
    Palette->ExpanderClick(TQVSymbolGroup::Trills);
    EXPECT_FALSE(Palette->Shown("CBTrillD"));
    EXPECT_EQ(Palette->DownSymbol(), "");
    Palette->ExpanderClick(TQVSymbolGroup::Arpeggios);
    // This is the third click on the dynamics, which were collapsed, expanded and now collapsed
    // again. All three groups are closed at this point, yet only the dynamics may be closed in the
    // new palette.
    Palette->ExpanderClick(TQVSymbolGroup::Dynamics);
    // The next start: dynamics as left, arpeggios and trills expanded.
    MakePalette();
    EXPECT_FALSE(Palette->Expanded(TQVSymbolGroup::Dynamics));
    EXPECT_FALSE(Palette->Shown("CBFortissimo"));
    EXPECT_TRUE(Palette->Expanded(TQVSymbolGroup::Arpeggios));
    EXPECT_TRUE(Palette->Expanded(TQVSymbolGroup::Trills));
    EXPECT_FALSE(Palette->Expanded(TQVSymbolGroup::Fermatas));
}

TEST_F(TSymbolsTest, LevelIsStoredForTheNextStart) {
    qv::TFSymbols& palette = MakePalette();
    EXPECT_EQ(palette.Level(), -140);
    EXPECT_EQ(palette.InsertLevel(), -140);
    palette.SetLevel(-60);
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "Level", 0), -60);
    // A second palette on the same store has to begin with the level the first one wrote, not with
    // the default of -140.
    EXPECT_EQ(MakePalette().Level(), -60);
}

TEST_F(TSymbolsTest, StoredValuesOutsideTheirRangesReadAsDefaults) {
    Preset("Symbols", "RehearsalMarkBorderWidth", 5);
    Preset("Symbols", "NumberStyle", 7);
    Preset("Symbols", "NumberBorder", 3);
    Preset("Symbols", "RehearsalMarkKind", 2);
    Preset("Symbols", "RehearsalMarkBorderKind", -1);
    Preset("Symbols", "RehearsalMarkNumeration", 9);
    Preset("Symbols", "BracketStyle", 4);
    Preset("Symbols", "SymbolsRegime", 5);
    Preset("FSymbols", "ButtonAlign", 2);
    qv::TFSymbols& palette = MakePalette();
    // Defaults replace the bad values, and they are not all 0: the border width, the number style
    // and the border kind go back to 1. Moving a value to the nearest limit would not do, since a
    // number style of 7 must give 1.
    EXPECT_EQ(palette.FRehearsalMarkBorderWidth, 1);
    EXPECT_EQ(palette.FNumberStyle, 1);
    EXPECT_EQ(palette.FNumberBorder, 0);
    EXPECT_EQ(palette.FRehearsalMarkKind, 0);
    EXPECT_EQ(palette.FRehearsalMarkBorderKind, 1);
    EXPECT_EQ(palette.FRehearsalMarkNumeration, 0);
    // The field has another name than its stored value, which is BracketStyle.
    EXPECT_EQ(palette.FBracketHooks, 0);
    EXPECT_TRUE(palette.Quick());
    EXPECT_EQ(palette.ButtonAlign(), 0);
    // The rehearsal flags keep the border kind's bits.
    EXPECT_EQ(palette.RehearsalMarkFlags(), 0x05);
}

TEST_F(TSymbolsTest, DocumentFormsReadTheRehearsalFieldsAndTheHooks) {
    Preset("Symbols", "BracketStyle", 3);
    Preset("Symbols", "RehearsalMarkNumeration", 1);
    Preset("Symbols", "RehearsalMarkNumber", 7);
    qv::TFSymbols& palette = MakePalette();
    // The document forms know the palette only through this interface and ask for values by name,
    // so renaming one of these strings breaks them without a compiler error.
    qv::TQVPaletteAccess& access = palette;
    EXPECT_EQ(access.Kind(), qv::TQVPaletteKind::pkSymbols);
    EXPECT_EQ(access.Value("BracketStyle"), 3);
    EXPECT_EQ(access.Value("RehearsalMarkNumeration"), 1);
    EXPECT_EQ(access.Value("RehearsalMarkNumber"), 7);
    // Setting the number writes it to the store at once, so the count of rehearsal marks is not
    // lost with the palette.
    access.SetValue("RehearsalMarkNumber", 8);
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "RehearsalMarkNumber", 0), 8);
    EXPECT_EQ(access.Caption("CBDaCapo"), "D.C.");
}

TEST_F(TSymbolsTest, NumberingDialogsTakeAndStoreTheSettings) {
    qv::TFSymbols& palette = MakePalette();
    palette.DropClick("CBMeasureNumber");
    ASSERT_NE(palette.NumberDialog(), nullptr);
    qv::TFNumber& number = *palette.NumberDialog();
    // The dialog opens with the palette's present settings: placement 1 is the default number
    // style.
    EXPECT_EQ(number.GetPlacement(), 1);
    // The ids in the button group are the stored values themselves, so button 4 sets style 4. Each
    // click takes effect at once, before the dialog is closed.
    number.RGPlacement->button(4)->click();
    number.CBGroup->click();
    EXPECT_EQ(palette.FNumberStyle, 4);
    EXPECT_TRUE(palette.FNumberGroup);
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "NumberStyle", 0), 4);
    EXPECT_TRUE(SymbolsHost().Store.ReadRegBool("Symbols", "NumberGroup", false));
    number.close();

    palette.DropClick("CBRehearsal");
    ASSERT_NE(palette.RehearsalDialog(), nullptr);
    qv::TFRehearsalMark& mark = *palette.RehearsalDialog();
    EXPECT_EQ(mark.GetBorder(), 1);
    mark.RGKind->button(1)->click();
    EXPECT_EQ(palette.FRehearsalMarkKind, 1);
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "RehearsalMarkKind", 0), 1);
    // The test clicked only the kind, yet the border width is in the store as well. The default of
    // 0 in the read shows that the 1 was really written.
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("Symbols", "RehearsalMarkBorderWidth", 0), 1);
    mark.close();

    // Other drop parts go to the chooser hook, and nothing while it is unset.
    palette.DropClick("CBForte");
    std::vector<std::string> opened;
    palette.OnOpenChooser = [&](qv::TFSymbols&, const std::string& button) { opened.push_back(button); };
    palette.DropClick("CBForte");
    // One entry, from the second click: the first came before the hook was set and must pass
    // without effect.
    EXPECT_EQ(opened, std::vector<std::string>{"CBForte"});
}

TEST_F(TSymbolsTest, ArrangementFollowsThePlaceAndRotates) {
    qv::TFSymbols& palette = MakePalette();
    // Docked in a horizontal tool area: a row of two-button columns right
    // of Point and Erase.
    const QSize row = palette.PreferredSize();
    EXPECT_GT(row.width(), 600);
    // The palette is 64 across in both positions: this is its height in the row and its width when
    // upright.
    EXPECT_EQ(row.height(), 64);
    EXPECT_EQ(palette.SPSymbols->x(), 52);
    // Same x and a greater y: the two buttons stand one above the other in one column of the row.
    EXPECT_EQ(palette.Button("CBRehearsal")->x(), palette.Button("CBMeasureNumber")->x());
    EXPECT_GT(palette.Button("CBRehearsal")->y(), palette.Button("CBMeasureNumber")->y());
    // isVisibleTo asks whether the part would show if the palette did, so the test need not put
    // the palette on the screen.
    EXPECT_FALSE(palette.PRotate->isVisibleTo(&palette));
    // Rotate does nothing while docked.
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 0);
    // Floating: Attach and Rotate in the corner; Rotate turns it upright.
    SymbolsHost().Attached = false;
    // Changing the host's flag does not move anything by itself, so the buttons have to be
    // arranged again before the corner is checked.
    palette.ArrangeButtons(true);
    EXPECT_TRUE(palette.PRotate->isVisibleTo(&palette));
    EXPECT_EQ(palette.PRotate->size(), QSize(16, 32));
    palette.Rotate();
    EXPECT_EQ(palette.ButtonAlign(), 1);
    EXPECT_EQ(SymbolsHost().Store.ReadRegInteger("FSymbols", "ButtonAlign", 0), 1);
    const QSize column = palette.PreferredSize();
    EXPECT_EQ(column.width(), 64);
    EXPECT_GT(column.height(), 600);
    EXPECT_EQ(palette.Button("CBMeasureNumber")->y(), palette.Button("CBBeginComposition")->y());
    // The palette is given its new preferred size before the corner is measured. The rotate part
    // turns with the palette, from 16 x 32 in the row to 32 x 16 in the column.
    palette.resize(column);
    EXPECT_EQ(palette.PRotate->size(), QSize(32, 16));
    // Collapsing a group shortens the palette.
    palette.ExpanderClick(TQVSymbolGroup::Dynamics);
    EXPECT_LT(palette.PreferredSize().height(), column.height());
    palette.Button("CBAttach")->Click();
    // One click on CBAttach makes one request to the host, and it asks to attach.
    EXPECT_EQ(SymbolsHost().AttachCalls, std::vector<bool>{true});
}

// Pictures of the palette docked in a row and floating upright, with a
// symbol chosen (build/pages/palettes/symbols-*.png).
TEST_F(TSymbolsTest, Grabs) {
    Preset("Symbols", "SymbolsRegime", 0);
    qv::TFSymbols& palette = MakePalette();
    // Multiple input was preset above, so the button stays down and the pictures show a chosen
    // symbol.
    palette.Click("CBForte");
    palette.resize(palette.PreferredSize());
    palette.show();
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    // QImage::save creates no folders and would return false if this one were missing.
    QDir().mkpath(dir);
    EXPECT_TRUE(palette.grab().toImage().save(dir + "/symbols-docked.png"));
    SymbolsHost().Attached = false;
    palette.Rotate();
    // Only the width follows the preferred size. The height is fixed at 700, so the picture keeps
    // its size when groups or buttons change.
    palette.resize(palette.PreferredSize().width(), 700);
    EXPECT_TRUE(palette.grab().toImage().save(dir + "/symbols-floating.png"));
}

} // namespace
} // namespace qvtest
