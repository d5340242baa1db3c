// The Design palette: the tools it installs in the score windows (cursor,
// target, prototype), the keys, quick input with and without the edit
// lock, the style buttons on the selection and their popups, the stored
// values and their ranges, the level and the reset.
#include "tests/tools/designfixture.h"

#include "editing/editing.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/graphics.h"

#include <QTest>

namespace qvtest {
namespace {

// Keys, clicks and popup picks go into a palette running on a recording host. Their effects are
// read from the palette's state, from what the host recorded (cursors, messages, style requests,
// stored settings) and from the score and its windows. Starting values are preset before the
// palette is made, because it keeps its own copy: a later write to the store does not change the
// level it holds. Host records pile up over a test, so checks compare with a count taken just
// before, read the last entry, or clear the list first.
constexpr int Esc = 0x1B;

TEST_F(TDesignTest, KeysCycleTheToolsOnEveryWindow) {
    Preset("Design", "DesignRegime", 0);
    qv::TFFileEditor& editor = OpenWithPalette();
    editor.ToggleSplitWindow();
    ASSERT_EQ(Windows().size(), 2u);
    // Point has an empty name in both Down and Cursor. Erase also has an empty Down, and only its
    // cursor name tells it from Point.
    struct Step {
        char Key;
        const char* Down;   // "" for Point
        const char* Cursor;
    };
    // The steps form one chain, each starting from the tool the step before left, so rows cannot
    // be reordered alone. L three times gives CBLine, CBPointLine, then Point; E takes over
    // straight from CBCurve, and Q and Esc go back to Point from a tool that is down.
    for (const Step& s : {Step{'L', "CBLine", "LINE"}, Step{'L', "CBPointLine", "POINT"}, Step{'L', "", ""},
                          Step{'R', "CBRectangle", "RECTANGLE"}, Step{'R', "CBFillRectangle", "FILLRECTANGLE"},
                          Step{'R', "", ""}, Step{'A', "CBArc", "ARC"}, Step{'A', "", ""},
                          Step{'U', "CBPolyline", "POLYLINE"}, Step{'U', "CBCurve", "CURVE"}, Step{'E', "", "ERASE"},
                          Step{'T', "CBText", "TEXT"}, Step{'Q', "", ""}, Step{'S', "CBSegment", "SEGMENT"},
                          Step{Esc, "", ""}}) {
        SCOPED_TRACE(std::string(1, s.Key) + " -> " + s.Down);
        EXPECT_TRUE(Key(s.Key));
        EXPECT_EQ(Palette->DownTool(), s.Down);
        EXPECT_EQ(DesignHost().Cursors.back(), s.Cursor);
        // DownTool gives "" for Erase too, so the cursor name is needed here to expect the Point
        // button up in that one step.
        EXPECT_EQ(Palette->IsDown("CBPointDesign"), std::string(s.Down).empty() && std::string(s.Cursor) != "ERASE");
    }
    // Ctrl and Alt keys and unknown letters are not the palette's.
    EXPECT_FALSE(Palette->FormKeyDown('L', Qt::ControlModifier));
    EXPECT_FALSE(Key('Z'));
    // The chain ended on Point, so an empty name here shows that neither refused key armed
    // anything; an accepted L would have left CBLine down.
    EXPECT_EQ(Palette->DownTool(), "");
}

// The same button can give different targets in the two attach modes: CBRectangle gives 0 attached
// to the page and 17 to the staff, CBText 18 and 17. Each target must reach both windows of the
// split document.
TEST_F(TDesignTest, ToolTargetsFollowTheAttachMode) {
    Preset("Design", "DesignRegime", 0);
    qv::TFFileEditor& editor = OpenWithPalette();
    editor.ToggleSplitWindow();
    struct Case {
        const char* Button;
        bool ToPage;
        int Target;
    };
    const Case cases[] = {
        {"CBRectangle", true, 0},   {"CBRectangle", false, 17}, {"CBText", true, 18},     {"CBText", false, 17},
        {"CBCopyright", false, 18}, {"CBPageNumber", false, 0}, {"CBPageDate", true, 0},  {"CBLyric", true, 5},
        {"CBExpression", false, 5}, {"CBInstrumentName", true, 9}, {"CBPolyline", false, 0}, {"CBImage", false, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + (c.ToPage ? " to page" : " to staff"));
        // The button to click is that of the mode being left: CBToStaff turns page attachment on,
        // CBToPage turns it off. When the mode already fits, as for CBCopyright after CBText,
        // nothing is clicked.
        if (Palette->GetAttachToPage() != c.ToPage) Palette->Click(c.ToPage ? "CBToStaff" : "CBToPage");
        ASSERT_EQ(Palette->GetAttachToPage(), c.ToPage);
        Palette->Click(c.Button);
        for (qv::TQVWindow* window : Windows()) EXPECT_EQ(window->FToolTarget, c.Target);
        // Going back to Point clears the target in each window, so no case passes on a leftover.
        // It also matters for CBRectangle and CBText, which come twice in a row: clicking a tool
        // that is down releases it.
        Palette->Click("CBPointDesign");
        for (qv::TQVWindow* window : Windows()) EXPECT_EQ(window->FToolTarget, 0);
    }
    // The attach mode is stored.
    EXPECT_FALSE(DesignHost().Store.ReadRegBool("Design", "ToPage", true));
    // Both reads pass a default opposite to the expected value, so a mode that was never stored
    // would fail instead of matching the default.
    Palette->Click("CBToStaff");
    EXPECT_TRUE(DesignHost().Store.ReadRegBool("Design", "ToPage", false));
}

// The host answers each style entry with a font of its own, so the prototype shows which entry was
// asked for: entry 4 gives "Style4" and size 5. The font name is expected in the prototype's Text.
TEST_F(TDesignTest, TextToolsGiveTheWindowsPrototypesFromTheirStyleEntries) {
    Preset("Design", "DesignRegime", 0);
    qv::TFFileEditor& editor = OpenWithPalette();
    editor.ToggleSplitWindow();
    struct Case {
        const char* Button;
        int Type;
        int Style;  // -1: the item is left as made
        const char* Cursor;
    };
    const Case cases[] = {
        {"CBLyric", 33, 4, "LYRIC"},           {"CBExpression", 34, 5, "DEXPRESSION"},
        {"CBInscription", 34, 5, "INSCRIPTION"}, {"CBInstrumentName", 35, 10, "INSTRUMENTNAME"},
        {"CBText", 200, -1, "TEXT"},           {"CBChar", 200, -1, "CHAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // Emptied for each case, since front() would otherwise still return the first request of
        // an earlier tool.
        DesignHost().PresentationStyles.clear();
        Palette->Click(c.Button);
        EXPECT_EQ(DesignHost().Cursors.back(), c.Cursor);
        for (qv::TQVWindow* window : Windows()) {
            ASSERT_TRUE(window->FToolItem);
            EXPECT_EQ(window->FToolItem->ItemType(), c.Type);
            // Items of type 200 are made without asking the host for a style, so there is no font
            // to compare; the check after the loop confirms that no request came.
            if (c.Style < 0) continue;
            auto* lyric = dynamic_cast<qv::TQVLyric*>(window->FToolItem.get());
            ASSERT_NE(lyric, nullptr);
            EXPECT_EQ(lyric->Text, "Style" + std::to_string(c.Style));
            EXPECT_FLOAT_EQ(lyric->FontSize(), c.Style + 1.0f);
            // The 2 is the FontStyle the host puts into each of its answers.
            EXPECT_EQ(lyric->Data().U8(qv::LyricRec::FontStyle), 2);
        }
        // Only the first request is compared, which keeps the check independent of how many
        // requests two windows cause.
        if (c.Style < 0)
            EXPECT_TRUE(DesignHost().PresentationStyles.empty());
        else
            EXPECT_EQ(DesignHost().PresentationStyles.front(), c.Style);
    }
    // A drawing tool clears the prototype.
    Palette->Click("CBLine");
    for (qv::TQVWindow* window : Windows()) EXPECT_FALSE(window->FToolItem);
}

// The text tools' keys hold back no letter of the text typed later: the
// key's own character came with the key press the palette took.
TEST_F(TDesignTest, TextToolKeysHoldBackNoLetterOfTheTextTypedLater) {
    Preset("Design", "DesignRegime", 0);
    OpenWithPalette();
    const std::pair<char, const char*> tools[] = {
        {'K', "CBLyric"}, {'N', "CBInscription"}, {'B', "CBExpression"}, {'T', "CBText"}};
    for (const auto& [key, tool] : tools) {
        SCOPED_TRACE(tool);
        Key(key);
        EXPECT_TRUE(Palette->Button(tool)->Down());
        // Checked after arming and again after releasing, since either key press could leave the
        // flag set.
        EXPECT_FALSE(Window()->FSkipNextChar);
        Key(key);  // back to Point
        EXPECT_FALSE(Window()->FSkipNextChar);
    }
}

// Point, Erase and the tools exclude each other: pressing one releases the one that was down, and
// releasing a tool or Erase brings Point back. The clicks go to the button widgets themselves.
TEST_F(TDesignTest, ToolButtonsToggleAndReleaseEachOther) {
    Preset("Design", "DesignRegime", 0);
    OpenWithPalette();
    qv::TECCharButton* line = Palette->Button("CBLine");
    ClickWidget(line);
    EXPECT_TRUE(Palette->IsDown("CBLine"));
    EXPECT_FALSE(Palette->IsDown("CBPointDesign"));
    ClickWidget(Palette->Button("CBEllipse"));
    EXPECT_EQ(Palette->DownTool(), "CBEllipse");
    ClickWidget(Palette->Button("CBEllipse"));
    EXPECT_EQ(Palette->DownTool(), "");
    EXPECT_TRUE(Palette->IsDown("CBPointDesign"));
    // Point clicked while down stays down; Erase clicked again is Point.
    ClickWidget(Palette->Button("CBPointDesign"));
    EXPECT_TRUE(Palette->IsDown("CBPointDesign"));
    ClickWidget(Palette->Button("CBEraseDesign"));
    EXPECT_TRUE(Palette->IsDown("CBEraseDesign"));
    EXPECT_FALSE(Palette->IsDown("CBPointDesign"));
    EXPECT_EQ(DesignHost().Cursors.back(), "ERASE");
    ClickWidget(Palette->Button("CBEraseDesign"));
    EXPECT_TRUE(Palette->IsDown("CBPointDesign"));
    EXPECT_EQ(DesignHost().Cursors.back(), "");
    // Switching the input mode returns to Point.
    Palette->Click("CBRectangle");
    // This button stands for multiple input, and clicking it switches to quick input, stored as 1.
    // CBRectangle was armed just before so that the return to Point can be seen.
    Palette->Click("CBMultiplyDesign");
    EXPECT_TRUE(Palette->Quick());
    EXPECT_EQ(Palette->DownTool(), "");
    // The default of -1 tells a missing setting from a stored mode.
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "DesignRegime", -1), 1);
}

TEST_F(TDesignTest, QuickTitleInsertsAtTheCursorUnlessTheDocumentIsLocked) {
    Preset("Design", "DesignRegime", 1);
    qv::TFFileEditor& editor = OpenWithPalette();
    // 200 is the item type that CBText gives its prototype, so this counts text items wherever the
    // title may be put.
    auto texts = [&] { return CountAllItems(*editor.QVScore, 200); };
    ASSERT_TRUE(Palette->Quick());
    const int before = texts();
    // Both counts are taken before the lock, so they serve as the baseline for the refused click
    // and for the accepted one.
    const int undo = editor.QVScore->GetUndoCount();

    // The host answers the palette's lock question from the score's own protection flag, so
    // setting it here is enough to have the click refused.
    editor.QVScore->SetProtected(true);
    ClickWidget(Palette->Button("CBTitle"));
    // Stops the test if no message came, because the next line reads the first entry.
    ASSERT_EQ(DesignHost().Messages.size(), 1u);
    EXPECT_EQ(DesignHost().Messages[0].Text, "The document is protected against changes.");
    EXPECT_FALSE(Palette->IsDown("CBTitle"));
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), undo);

    editor.QVScore->SetProtected(false);
    ClickWidget(Palette->Button("CBTitle"));
    // Still the one message from the refused click: the accepted one adds none.
    EXPECT_EQ(DesignHost().Messages.size(), 1u);
    EXPECT_FALSE(Palette->IsDown("CBTitle"));
    EXPECT_EQ(texts(), before + 1);
    EXPECT_EQ(Palette->DownTool(), "");
}

TEST_F(TDesignTest, StyleClicksApplyToTheSelectionOneStepEachAfterTheLock) {
    qv::TFFileEditor& editor = OpenWithPalette();
    qv::TQVScore& score = *editor.QVScore;
    qv::TQVWindow& window = *Window();
    // Draw a line and a rectangle with the palette's tools.
    Palette->Click("CBMultiplyDesign");
    // Drawing needs multiple input, since in quick input a button such as CBTitle inserts at once.
    // The click before switches to quick input, and this one switches back.
    if (Palette->Quick()) Palette->Click("CBQuickDesign");
    Palette->Click("CBToStaff");  // attach to page
    // Arms the tool, then draws with a press, a move to the midpoint, a move to the end and a
    // release; the line passes through (260, 175). Pending events are processed before returning,
    // so the score is up to date when its items are counted.
    auto drag = [&](const char* tool, QPoint from, QPoint to) {
        Palette->Click(tool);
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&window, (from + to) / 2);
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, to);
        QCoreApplication::processEvents();
    };
    drag("CBLine", {200, 150}, {320, 200});
    drag("CBRectangle", {360, 150}, {460, 220});
    std::vector<qv::TQVItem*> drawn;
    // 202 is the line and 203 the rectangle, as their records are read below. Only the score's own
    // items are searched, where objects attached to the page are found.
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (score.GetItem(i)->ItemType() == 202 || score.GetItem(i)->ItemType() == 203) drawn.push_back(score.GetItem(i));
    ASSERT_EQ(drawn.size(), 2u);

    struct Case {
        const char* Button;
        const char* Setting;
        int Value;
    };
    const Case cases[] = {
        {"CBLineColor", "LineColor", 0x0000FF}, {"CBBrushColor", "BrushColor", 0x00FF00},
        {"CBLineStyle", "LineStyle", 2},        {"CBBrushStyle", "BrushStyle", 4},
        {"CBLineWidth", "LineWidth", 3},        {"CBPointStyles", "PointStyle", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        // Selected anew in each pass, so the click does not depend on what the previous case left
        // selected.
        window.SelectAllObjects(true);
        const int steps = score.GetUndoCount();
        // The value goes straight into the palette's style, without a popup, so the click that
        // follows has only to apply the current value to the selection. Exactly one of the six
        // conditions holds in each case.
        if (std::string(c.Setting) == "LineColor") Palette->FStyle.LineColor = c.Value;
        if (std::string(c.Setting) == "BrushColor") Palette->FStyle.BrushColor = c.Value;
        if (std::string(c.Setting) == "LineStyle") Palette->FStyle.LineStyle = c.Value;
        if (std::string(c.Setting) == "BrushStyle") Palette->FStyle.BrushStyle = c.Value;
        if (std::string(c.Setting) == "LineWidth") Palette->FStyle.LineWidth = c.Value;
        if (std::string(c.Setting) == "PointStyle") Palette->FStyle.PointStyle = c.Value;
        ClickWidget(Palette->Button(c.Button));
        // One click must make one undo step, even with both the line and the rectangle selected.
        EXPECT_EQ(score.GetUndoCount(), steps + 1);
        // Locked, a click shows the message and changes nothing.
        score.SetProtected(true);
        const size_t messages = DesignHost().Messages.size();
        Palette->Click(c.Button);
        EXPECT_EQ(DesignHost().Messages.size(), messages + 1);
        EXPECT_EQ(score.GetUndoCount(), steps + 1);
        // Unlocked again so that the next case can change the score.
        score.SetProtected(false);
    }
    // The drawn objects hold the styles.
    drawn.clear();
    // Fetched again from the score, so the checks below do not rely on the items found before the
    // style edits still being the same objects.
    for (int i = 0; i < score.GetItemCount(); ++i) drawn.push_back(score.GetItem(i));
    auto find = [&](int type) -> qv::TQVItem* {
        for (qv::TQVItem* item : drawn)
            if (item->ItemType() == type) return item;
        return nullptr;
    };
    ASSERT_NE(find(202), nullptr);
    ASSERT_NE(find(203), nullptr);
    // The point style from the last case, 35, ends up in the line's Caps byte, while the brush
    // colour and brush style are read from the rectangle.
    EXPECT_EQ(find(202)->Data().U8(qv::LineRec::Caps), 35);
    EXPECT_EQ(find(203)->Data().U32(qv::RectRec::FillColor), 0x00FF00u);
    EXPECT_EQ(find(203)->Data().U8(qv::RectRec::BrushStyle), 4);
}

TEST_F(TDesignTest, PopupChoicesSetStoreAndApply) {
    qv::TFFileEditor& editor = OpenWithPalette();
    qv::TQVScore& score = *editor.QVScore;
    // The colour popup of the line colour sets the line colour only.
    Palette->DropClick("CBLineColor");
    auto* colors = dynamic_cast<qv::TFColors*>(Palette->Popup());
    ASSERT_NE(colors, nullptr);
    ASSERT_NE(colors->ColorButton(6), nullptr);
    colors->ColorButton(6)->Click();  // red
    EXPECT_EQ(Palette->FStyle.LineColor, 0x0000FFu);
    EXPECT_EQ(Palette->FStyle.BrushColor, 0u);
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "LineColor", 0), 0x0000FF);
    // Not even a default may be written for the other colour. This has to be checked before the
    // table, whose first row stores BrushColor.
    EXPECT_FALSE(DesignHost().Store.ValueExists("Design", "BrushColor"));

    struct Case {
        const char* Button;
        int Value;
        const char* Setting;
        int Stored;   // what the setting holds afterwards
    };
    // The order of the rows matters: a refused value must leave what an earlier row stored.
    // LineWidth is set to 5, then 9 is refused and 5 remains.
    const Case cases[] = {
        {"CBBrushColor", 0x808000, "BrushColor", 0x808000}, {"CBBrushStyle", 6, "BrushStyle", 6},
        {"CBLineStyle", 3, "LineStyle", 3},                 {"CBLineWidth", 5, "LineWidth", 5},
        {"CBPointStyles", 51, "PointStyle", 51},            {"CBPageDate", 7, "PageDate", 7},
        // Values no popup offers are not taken.
        {"CBLineWidth", 9, "LineWidth", 5},                 {"CBPointStyles", 20, "PointStyle", 51},
        {"CBBrushStyle", 8, "BrushStyle", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Button) + " " + std::to_string(c.Value));
        Palette->DropClick(c.Button);
        ASSERT_NE(Palette->Popup(), nullptr);
        // Calling the handler directly goes round the popup's buttons, which makes it possible to
        // pass a value that none of them offers.
        Palette->Popup()->OnSelect(Palette->Popup(), c.Value);
        // The palette's own value and the stored one are both compared, so they cannot drift apart
        // unnoticed.
        EXPECT_EQ(Palette->Value(c.Setting), c.Stored);
        EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", c.Setting, -1), c.Stored);
    }
    // A click on a popup's own button: the line style's dots.
    Palette->DropClick("CBLineStyle");
    Palette->Popup()->findChild<qv::TECCharButton*>("CBDot")->Click();
    EXPECT_EQ(Palette->FStyle.LineStyle, 2);
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "LineStyle", -1), 2);
    // The date popup's choice selects the date tool.
    EXPECT_EQ(Palette->DownTool(), "CBPageDate");
    // A page-number style selects the page-number tool, whatever was down.
    Palette->Click("CBLine");
    Palette->DropClick("CBPageNumber");
    Palette->Popup()->OnSelect(Palette->Popup(), 2);
    EXPECT_EQ(Palette->DownTool(), "CBPageNumber");
    EXPECT_EQ(Palette->Value("PageNumberFormat"), 2);
    // Locked, the choice is kept but the score is not changed.
    score.SetProtected(true);
    const int steps = score.GetUndoCount();
    Palette->DropClick("CBLineStyle");
    Palette->Popup()->OnSelect(Palette->Popup(), 1);
    EXPECT_EQ(Palette->FStyle.LineStyle, 1);
    EXPECT_EQ(score.GetUndoCount(), steps);
    EXPECT_FALSE(DesignHost().Messages.empty());
    score.SetProtected(false);

    // One popup at a time; a report that comes after the palette is gone
    // is dropped.
    Palette->DropClick("CBLineWidth");
    // A QPointer turns null when its object is deleted, so the check below can accept a popup that
    // is either gone or only hidden.
    QPointer<qv::TQVStylePopup> first = Palette->Popup();
    Palette->DropClick("CBBrushStyle");
    // Qt holds back deferred deletions until the event loop runs; this carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    // Copied out, because the popup may go together with the palette. Called afterwards with 3,
    // the copy must leave the stored BrushStyle at the 6 picked in the table.
    const auto report = Palette->Popup()->OnSelect;
    Palette.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    report(nullptr, 3);
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "BrushStyle", -1), 6);
}

// A value out of range is not moved to the nearest limit: LineWidth 6 reads as 1, not 5, and
// TextRotate 360 as 0. PointStyle 20 (0x14) reads as 16 (0x10), keeping its upper half, while 48
// (0x30) passes unchanged.
TEST_F(TDesignTest, StoredValuesAreHeldToTheirRanges) {
    struct Case {
        const char* Setting;
        int Stored;
        int Read;
    };
    const Case cases[] = {
        {"BrushStyle", 8, 0},   {"BrushStyle", 7, 7},   {"LineStyle", 6, 0},   {"LineStyle", 5, 5},
        {"LineWidth", 0, 1},    {"LineWidth", 6, 1},    {"LineWidth", 4, 4},   {"PointStyle", 20, 16},
        {"PointStyle", 48, 48}, {"TextRotate", 360, 0}, {"TextRotate", -1, 0}, {"TextRotate", 359, 359},
        {"PageNumber", 5, 0},   {"PageNumber", 4, 4},   {"PageState", 16, 0},  {"PageState", 15, 15},
        {"PageDate", 10, 0},    {"PageDate", 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Setting) + "=" + std::to_string(c.Stored));
        // Each case has a settings file of its own, such as LineWidth6.ini, so no value carries
        // over from another case.
        qv::TQVSettingsStore store((Folder / (std::string(c.Setting) + std::to_string(c.Stored) + ".ini")).string());
        store.WriteRegInteger("Design", c.Setting, c.Stored);
        qv::TQVDesignStyle style = qv::ReadDesignStyle(store);
        // The last branch takes any name not matched above as PageDate, so a new setting in the
        // table needs a branch here too.
        const int read = std::string(c.Setting) == "BrushStyle"   ? style.BrushStyle
                         : std::string(c.Setting) == "LineStyle"  ? style.LineStyle
                         : std::string(c.Setting) == "LineWidth"  ? style.LineWidth
                         : std::string(c.Setting) == "PointStyle" ? style.PointStyle
                         : std::string(c.Setting) == "TextRotate" ? style.TextRotate
                         : std::string(c.Setting) == "PageNumber" ? style.PageNumberStyle
                         : std::string(c.Setting) == "PageState"  ? style.PageState
                                                                  : style.PageDate;
        EXPECT_EQ(read, c.Read);
    }
}

TEST_F(TDesignTest, LevelModesAndReset) {
    Preset("Design", "Level", 100000);
    Preset("Design", "DesignRegime", 7);
    // No document is opened, so the host has no active editor and the palette works from the
    // stored settings alone.
    qv::TFDesign& palette = MakePalette();
    // A level beyond 16 bits is held; a value outside the modes is multiple input.
    EXPECT_EQ(palette.Level(), 32767);
    EXPECT_EQ(palette.InsertLevel(), 32767);
    EXPECT_FALSE(palette.Quick());
    EXPECT_TRUE(palette.Shown("CBMultiplyDesign"));
    palette.SetLevel(-40);
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "Level", 0), -40);
    // Changes the store behind the palette's back to make a write visible: if SetLevel stored the
    // unchanged level again, the 5 would turn back into -40.
    DesignHost().Store.WriteRegInteger("Design", "Level", 5);
    palette.SetLevel(-40);  // unchanged: nothing written
    EXPECT_EQ(DesignHost().Store.ReadRegInteger("Design", "Level", 0), 5);
    // The hidden buttons.
    for (const char* hidden : {"CBPolyline", "CBCurve", "CBTextRotate", "CBOLEObject", "CBGuitarFrame", "CBAlignFull"})
        EXPECT_FALSE(palette.Shown(hidden)) << hidden;
    // The key O arms no hidden tool: it says that embedded objects are not
    // available here.
    const size_t messages = DesignHost().Messages.size();
    // The key counts as taken although it arms no tool; its only visible result is the message.
    EXPECT_TRUE(palette.FormKeyDown('O', Qt::NoModifier));
    EXPECT_EQ(palette.DownTool(), "");
    ASSERT_EQ(DesignHost().Messages.size(), messages + 1);
    EXPECT_EQ(DesignHost().Messages.back().Text, qv::NoEmbeddedObjectsText);
    // The tutorial's reset: multiple input, Point, default styles, attach to staff.
    palette.Click("CBToStaff");
    // Set away from the defaults so that the reset has something to undo: the width goes from 4
    // and the point style from 51 back to 1, and page attachment is turned off again.
    palette.FStyle.LineWidth = 4;
    palette.FStyle.PointStyle = 51;
    palette.ResetTools();
    EXPECT_TRUE(palette.Shown("CBMultiplyDesign"));
    EXPECT_EQ(palette.DownTool(), "");
    EXPECT_EQ(palette.FStyle.LineWidth, 1);
    EXPECT_EQ(palette.FStyle.PointStyle, 1);
    EXPECT_FALSE(palette.GetAttachToPage());
    // The guitar chooser is the shell's.
    int chooser = 0;
    // The palette only calls this handler when the button's drop-down is clicked; the count shows
    // that one click calls it once.
    palette.OnChooseGuitar = [&](qv::TFDesign&) { ++chooser; };
    palette.DropClick("CBGuitarFrame");
    EXPECT_EQ(chooser, 1);
}

} // namespace
} // namespace qvtest
