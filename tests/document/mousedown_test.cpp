// A press in the score window: the context menu made ready on the right
// button, the dot on the middle one, the drag tools of the symbols and
// design palettes on the left one, the editor of the selection on a double
// click.
#include "tests/document/mousefixture.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "editing/editing.h"
#include "model/movement.h"

namespace qvtest {
namespace {

using namespace qv;

class MouseDownTest : public TMouseTest {
protected:
    // A right press on the paper of measure 1 (it selects nothing).
    void RightClick() { Click(NotePoint(1, 2) + QPoint(0, 60), Qt::RightButton); }
    void CloseMenu() {
        Editor->CMWindow->Item()->CloseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<std::string> ShownEditItems() {
        std::vector<std::string> shown;
        for (const auto& [name, item] : Editor->EditItems)
            if (item->Visible()) shown.push_back(name);
        return shown;
    }
    // The first layout item of a score item in the columns of the first piece.
    TQVCalcItem* LayoutOf(const TQVItem* item) {
        TQVPiece* piece = Score().GetPiece(0);
        for (int c = 0; c < piece->GetColumnCount(); ++c) {
            TQVColumnLayout* column = piece->GetColumnLayout(c);
            if (!column) continue;
            if (TQVCalcItem* found = Window().FindItemLayout(column, item)) return found;
        }
        return nullptr;
    }
    std::vector<std::string> EditsRun;
    void RecordEdits() {
        Editor->OnEditAction = [this](const std::string& name) { EditsRun.push_back(name); };
    }
};

TEST_F(MouseDownTest, ARightClickWithNothingSelectedShowsOnlyTheFormsOwnEntries) {
    TFFileEditor& editor = Open();
    RightClick();
    EXPECT_TRUE(editor.CMWindow->Active()) << "the menu opened";
    EXPECT_TRUE(ShownEditItems().empty());
    EXPECT_FALSE(editor.MIEditOleObject->Visible());
    EXPECT_FALSE(editor.MIWindowSeparator0->Visible());
    // The Point tool is down and no value is the tool.
    EXPECT_FALSE(editor.MIPoint->Visible());
    EXPECT_FALSE(editor.MIDuration->Visible());
    EXPECT_FALSE(editor.MIFret->Visible());
    EXPECT_FALSE(editor.MIWindowSeparator3->Visible());
    EXPECT_TRUE(editor.MIGotoBookmark->Visible());
    CloseMenu();

    // A value as the tool: Point, the values with the tool's ticked, the
    // frets with the cursor's; the bookmarks set are ticked in both lists.
    EntryHost().PointToolDown = false;
    EntryHost().NoteDuration = 64;
    Window().SetCursorFret(5);
    Score().ToggleBookmark(3);
    // An entry a stale menu left in the object submenu goes.
    editor.MIEditOleObject->AddNew(QStringLiteral("Edit"));
    RightClick();
    EXPECT_TRUE(editor.MIPoint->Visible());
    EXPECT_TRUE(editor.MIDuration->Visible());
    for (size_t i = 0; i < editor.MINoteItems.size(); ++i) EXPECT_EQ(editor.MINoteItems[i]->Checked(), i == 3);
    EXPECT_TRUE(editor.MIFret->Visible());
    for (size_t i = 0; i < editor.FretItems.size(); ++i) EXPECT_EQ(editor.FretItems[i]->Checked(), i == 5);
    EXPECT_TRUE(editor.MIWindowSeparator3->Visible());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(editor.MIToggleBookmarkItems[i]->Checked(), i == 3);
        EXPECT_EQ(editor.MIGotoBookmarkItems[i]->Checked(), i == 3);
    }
    EXPECT_EQ(editor.MIEditOleObject->GetCount(), 2);
    EXPECT_FALSE(editor.MIEditOleObject->Visible());
    CloseMenu();
}

// The edit entries follow the selection; a double click runs the editor of
// the first kind found in the double click's order, never on the status
// strip.
TEST_F(MouseDownTest, TheSelectionDecidesTheEditEntriesAndTheDoubleClicksEditor) {
    TFFileEditor& editor = Open();
    RecordEdits();
    // A tempo mark in measure 1 and a text on the page, both selected.
    Window().SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    TQVPresentation plain;
    TQVMark* tempo = EditingOf(Score()).InsertMark(plain, itTempo, 0, 120, 0, "", 0);
    ASSERT_NE(tempo, nullptr);
    EditingOf(Score()).InsertTextObject(plain, 0, {"Allegro"}, 0, 0);
    Window().RenderPending();
    Window().SelectAllObjects(false);
    TQVCalcItem* tempoLayout = LayoutOf(tempo);
    ASSERT_NE(tempoLayout, nullptr);
    Window().SelectItem(tempoLayout, true);
    ASSERT_TRUE(Window().SelectionHasType(itText, 0));
    ASSERT_TRUE(Window().SelectionHasType(itTempo, 0));

    editor.PrepareContextMenu();
    EXPECT_EQ(ShownEditItems(), (std::vector<std::string>{"AEditText", "AEditTempo", "AEditLink"}));
    EXPECT_TRUE(editor.MIWindowSeparator0->Visible());

    // The text comes before the tempo.
    editor.QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, true, 200, 200);
    EXPECT_EQ(EditsRun, std::vector<std::string>{"AEditText"});
    // Nothing on the status strip, nothing for a single press.
    editor.QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, true, 200, Window().height() - 20);
    editor.QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, false, 200, 200);
    EXPECT_EQ(EditsRun.size(), 1u);
    // The window tells the form of a double click on the paper.
    Window().MouseDown(Qt::LeftButton, Qt::NoModifier, true, 200, 200);
    Release(QPoint(200, 200));
    EXPECT_EQ(EditsRun.size(), 2u);

    // The entry of an edit action runs it.
    editor.EditItems[0].second->OnClick(editor.EditItems[0].second);
    EXPECT_EQ(EditsRun.back(), "AEditClef");
}

TEST_F(MouseDownTest, AMiddleClickFlipsTheDotOfTheNotesPaletteOnly) {
    Open();
    Palette().Sheet = TQVPaletteKind::pkNotes;
    Click(NotePoint(1, 1), Qt::MiddleButton);
    EXPECT_EQ(Palette().SetValues, (std::vector<std::pair<std::string, int>>{{"UDDot", 0}}));
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBDot"});

    // Down already: the click releases it, the count stays.
    Palette().SetValues.clear();
    Palette().Clicks.clear();
    Palette().DownButtons = {"CBDot"};
    Click(NotePoint(1, 1), Qt::MiddleButton);
    EXPECT_TRUE(Palette().SetValues.empty());
    EXPECT_EQ(Palette().Clicks, std::vector<std::string>{"CBDot"});

    Palette().Clicks.clear();
    Palette().Sheet = TQVPaletteKind::pkSymbols;
    Click(NotePoint(1, 1), Qt::MiddleButton);
    EXPECT_TRUE(Palette().Clicks.empty());
}

TEST_F(MouseDownTest, TheSymbolsPaletteArmsItsDragToolsAtThePress) {
    TFFileEditor& editor = Open();
    Palette().Sheet = TQVPaletteKind::pkSymbols;
    struct TCase {
        std::vector<std::string> Down;
        uint8_t Kind;
        int Variant;
    } cases[] = {
        {{"CBCrechendo"}, 110, 50},        {{"CBDiminuendo"}, 110, 51},  {{"CBOttavaDown"}, 169, 1},
        {{"CBQuindicesimaBassa"}, 169, 3}, {{"CBBracketDown"}, 118, 1}, {{"CBContinueUntil"}, 130, 0},
        {{"CBTrill"}, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Down.front());
        Palette().DownButtons = {c.Down.begin(), c.Down.end()};
        Window().FToolKind = 0;
        Window().FToolValue = 0;
        editor.QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, false, 300, 210);
        EXPECT_EQ(Window().FToolKind, c.Kind);
        EXPECT_EQ(Window().FToolValue, c.Variant);
        if (c.Kind) EXPECT_EQ(Window().FDragOrigin, QPoint(300, 210));
    }
    Window().FToolKind = 0;
}

// The design palette's pen and brush go into the window's tool with the
// drawing tool; text tools set the text kind and variant; single input
// returns to Point after the drawing tools.
TEST_F(MouseDownTest, TheDesignPaletteArmsItsDrawingAndTextTools) {
    PresetBool("Effects", "SingleInput", true);
    TFFileEditor& editor = Open();
    Palette().Sheet = TQVPaletteKind::pkDesign;
    Palette().Values = {{"LineColor", 0xFF0000}, {"LineStyle", 2},      {"LineWidth", 3},
                        {"PointStyle", 5},       {"BrushColor", 0x00FF00}, {"BrushStyle", 4}};
    struct TCase {
        std::vector<std::string> Down;
        uint8_t Kind;
        int Variant;
        int LineEnds, FillStyle; // -1: left as it was
        bool PointAfter;
    } cases[] = {
        {{"CBLine"}, 202, 0, 0, -1, true},
        {{"CBPointLine"}, 202, 0, 5, -1, true},
        {{"CBRectangle"}, 203, 0, -1, 1, true},
        {{"CBFillEllipse"}, 204, 0, -1, 4, true},
        {{"CBArc"}, 205, 0, -1, 1, true},
        {{"CBFillSegment"}, 207, 0, -1, 4, true},
        {{"CBPolyline"}, 208, 0, -1, 1, false},
        {{"CBCurve"}, 209, 0, -1, 1, false},
        {{"CBTitle"}, 200, 1, -1, -1, false},
        {{"CBComposer"}, 200, 3, -1, -1, false},
        {{"CBPoet"}, 200, 4, -1, -1, false},
        // A plain text takes variant 0, whatever the tool before left.
        {{"CBText"}, 200, 0, -1, -1, false},
        {{"CBText", "CBOLEObject"}, 0, 7, -1, -1, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Down.front());
        Palette().DownButtons = {c.Down.begin(), c.Down.end()};
        Palette().Clicks.clear();
        Window().FToolKind = 0;
        Window().FToolValue = 7;
        Window().FDrawLineEnds = -1;
        Window().FDrawFillStyle = 99;
        Window().FDrawPenColor = 0;
        editor.QVWindowMouseDown(Qt::LeftButton, Qt::NoModifier, false, 300, 210);
        EXPECT_EQ(Window().FToolKind, c.Kind);
        EXPECT_EQ(Window().FToolValue, c.Variant);
        const bool drawing = c.Kind >= 202;
        EXPECT_EQ(Window().FDrawPenColor, drawing ? 0xFF0000u : 0u);
        if (drawing) {
            EXPECT_EQ(Window().FDrawPenStyle, 2);
            EXPECT_FLOAT_EQ(Window().FDrawPenWidth, 3);
        }
        EXPECT_EQ(Window().FDrawLineEnds, c.LineEnds);
        EXPECT_EQ(Window().FDrawFillStyle, c.FillStyle < 0 ? 99 : c.FillStyle);
        if (c.FillStyle >= 0) EXPECT_EQ(Window().FDrawFillColor, 0x00FF00u);
        EXPECT_EQ(Palette().Clicks,
                  c.PointAfter ? std::vector<std::string>{"CBPointDesign"} : std::vector<std::string>{});
    }
    Window().FToolKind = 0;
}

} // namespace
} // namespace qvtest
