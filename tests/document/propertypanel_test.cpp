// The property panel's rows: the properties all selected items share, in
// the first item's order, grouped where two or more share a group; the item
// chooser over them.
#include "tests/document/panelfixture.h"

#include "controls/grids/propeditor.h"
#include "model/rest.h"

#include <QMouseEvent>

namespace qvtest {
namespace {

using namespace qv;

class PropertyPanelTest : public TPanelTest {};

TEST_F(PropertyPanelTest, RowsAreTheSharedPropertiesOfTheSelection) {
    TFFileEditor& editor = OpenPanel();
    ASSERT_GT(editor.PProperties->height(), 0);
    TQVItem* note = Items(editor, 0)[0];
    struct Case {
        const char* Name;
        std::vector<TQVItem*> Selection;
        std::string Rows;
    };
    TQVItem* text = Loose(itText);
    TQVItem* slur = Loose(itLiga);
    TQVItem* line = Loose(itLine);
    TQVItem* rest = Loose(itRest);
    const Case cases[] = {
        {"note", {note},
         "Note Octave Music font Note head{Colour,Hidden,Other side,Style} Stem{Colour,Stem length,Upwards,Centre,"
         "Hidden} Playback{Start shift,Duration} Bracket Size (%)"},
        // 7 alone in its group stays a plain row.
        {"note and rest", {note, rest}, "Music font Bracket Size (%)"},
        {"text", {text},
         "Position{X,Y} Text{Font name,Font size,Bold,Italic,Underline,Strikeout,Smooth edges} "
         "Options{Alignment,Horizontal} Colour On every page"},
        // The slur's order; the line's ids it lacks are gone.
        {"slur and line", {slur, line}, "Position{X1,Y1,X2,Y2} Line{Style,Width}"},
        // The first two share nothing: the third cannot add back.
        {"nothing shared", {Loose(itGraceGroup), Loose(itImage), text}, ""},
        {"nothing selected", {}, ""},
    };
    for (const Case& c : cases) {
        editor.QVWindow->ClearSelection(false);
        editor.CBItems->setCurrentIndex(-1);
        if (c.Selection.size() == 1 && c.Selection[0] == note) {
            Select(editor, {note});
        } else {
            editor.QVWindow->ClearSelection(false);
            for (TQVItem* item : c.Selection) {
                auto& entry = Entries.emplace_back(std::make_unique<TQVCalcItem>());
                entry->Item = item;
                editor.QVWindow->FSelObjects.push_back(entry.get());
            }
            editor.CBItems->setCurrentIndex(-1);
            editor.UpdatePropertyPanel();
        }
        EXPECT_EQ(Rows(editor), c.Rows) << c.Name;
        editor.QVWindow->FSelObjects.clear();
    }
}

TEST_F(PropertyPanelTest, ValuesComeFromTheFirstItemInTheRowsKind) {
    TFFileEditor& editor = OpenPanel();
    TQVItem* note = Items(editor, 0)[0];
    note->SetPropertyValue(TQVViewStyle::vsAll, piStep, 3);
    note->SetPropertyValue(TQVViewStyle::vsAll, piStemUp, false);
    note->SetPropertyValue(TQVViewStyle::vsAll, piSize, 120);
    note->SetPropertyValue(TQVViewStyle::vsAll, piHeadColor, 0x0000FF);
    Select(editor, {note});
    EXPECT_EQ(PropValueText(RowOf(editor, piStep)->GetValue(0)).toStdString(), "F");
    EXPECT_EQ(RowOf(editor, piStep)->DropDownList().join("").toStdString(), "CDEFGAB");
    EXPECT_EQ(PropValueText(RowOf(editor, piStemUp)->GetValue(0)).toStdString(), "No");
    EXPECT_EQ(RowOf(editor, piSize)->GetValue(0).toInt(), 120);
    EXPECT_EQ(RowOf(editor, piHeadColor)->GetValue(0).toLongLong(), 0x0000FF);
    EXPECT_EQ(PropValueText(RowOf(editor, piSymbolSet)->GetValue(0)).toStdString(), "Classic");
    // Group rows are bold and read-only; property rows keep their id.
    EXPECT_TRUE(editor.PVProperties->GetNode(3)->Font().Bold);
    EXPECT_EQ(editor.PVProperties->GetNode(3)->EditStyle(), esReadOnly);

    // A text's empty font name shows "(none)"; its lengths are in the page
    // unit; its alignment list shows the entry of the value.
    TQVItem* text = Loose(itText);
    text->SetPropertyValue(TQVViewStyle::vsAll, piText, std::string());
    text->SetPropertyValue(TQVViewStyle::vsAll, piOffsetX, 800.0);
    SelectLoose(editor, {text});
    EXPECT_EQ(PropValueText(RowOf(editor, piText)->GetValue(0)).toStdString(), "(none)");
    EXPECT_EQ(PropValueText(RowOf(editor, piOffsetX)->GetValue(0)).toStdString(), "26.5mm");
}

TEST_F(PropertyPanelTest, ReusedRowsShowNoStaleListValue) {
    TFFileEditor& editor = OpenPanel();
    // Two time signatures' layout rows (list 81, three entries): an index
    // past the entries shows an empty cell, also in a row reused in place.
    TQVItem* first = Loose(itTimeSignature);
    TQVItem* second = Loose(itTimeSignature);
    first->SetPropertyValue(TQVViewStyle::vsAll, piTimeViewStyle, 1);
    SelectLoose(editor, {first});
    TECPropertyNode* row = RowOf(editor, piTimeViewStyle);
    ASSERT_TRUE(row);
    EXPECT_EQ(PropValueText(row->GetValue(0)).toStdString(), "Symbol");
    second->SetPropertyValue(TQVViewStyle::vsAll, piTimeViewStyle, 3);
    SelectLoose(editor, {second});
    EXPECT_EQ(RowOf(editor, piTimeViewStyle), row) << "reused in place";
    EXPECT_EQ(PropValueText(row->GetValue(0)).toStdString(), "");
}

TEST_F(PropertyPanelTest, ChooserListsTheCursorsMeasureWithAttachedItems) {
    TFFileEditor& editor = OpenPanel();
    TQVMeasure* measure = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0);
    TQVItem* note = Items(editor, 0)[1];
    TQVItem* tie = CreateItem(itLiga, note);
    editor.QVScore->Relayout(0, -1, -1);
    editor.QVWindow->FCursorMeasure = 0;
    Select(editor, {note});
    QStringList entries;
    for (int i = 0; i < editor.CBItems->count(); ++i) entries << editor.CBItems->itemText(i);
    // The column's time signature, then the measure: clef, notes, and the
    // second note's slur with its blank.
    EXPECT_EQ(entries.join("|").toStdString(), "Time signature|Clef|Note|Note| Slur|Note|Note");
    EXPECT_EQ(editor.CBItems->currentIndex(), 3);
    EXPECT_EQ(editor.ChooserItems()[4], tie);
    (void)measure;

    // A page object the chooser does not list: no entry chosen, rows from
    // the selection.
    SelectLoose(editor, {Loose(itText)});
    EXPECT_EQ(editor.CBItems->currentIndex(), -1);
    EXPECT_NE(Rows(editor), "");

    // Nothing selected: the chosen entry stands for the selection.
    editor.QVWindow->FSelObjects.clear();
    editor.CBItems->setCurrentIndex(2);
    editor.UpdatePropertyPanel();
    EXPECT_EQ(editor.CBItems->currentIndex(), 2);
    EXPECT_EQ(Rows(editor).substr(0, 11), "Note Octave");

    // Choosing an entry selects its item in the window.
    editor.CBItems->setCurrentIndex(5);
    editor.CBItemsChange();
    ASSERT_FALSE(editor.QVWindow->FSelPieces.empty());
    std::vector<const TQVItem*> selected;
    editor.QVWindow->ForEachSelectedMeasureItem([&](const TQVCalcItem& entry) { selected.push_back(entry.Item); });
    EXPECT_EQ(selected, std::vector<const TQVItem*>{Items(editor, 0)[2]});
    EXPECT_EQ(editor.CBItems->currentIndex(), 5);
}

TEST_F(PropertyPanelTest, GraceGroupChosenKeepsTheSelectionEmpty) {
    TFFileEditor& editor = OpenPanel();
    TQVMeasure* measure = editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0);
    TQVItem* group = CreateItem(itGraceGroup, measure);
    editor.QVScore->Relayout(0, -1, -1);
    editor.QVWindow->FCursorMeasure = 0;
    Select(editor, {Items(editor, 0)[0]});
    int index = -1;
    for (int i = 0; i < static_cast<int>(editor.ChooserItems().size()); ++i)
        if (editor.ChooserItems()[static_cast<size_t>(i)] == group) index = i;
    ASSERT_GE(index, 0);
    editor.CBItems->setCurrentIndex(index);
    editor.CBItemsChange();
    bool any = false;
    editor.QVWindow->ForEachSelectedMeasureItem([&](const TQVCalcItem&) { any = true; });
    EXPECT_FALSE(any);
    EXPECT_EQ(Rows(editor), "Options{Placement,Grace kind,Slashed stem}");
}

TEST_F(PropertyPanelTest, CollapsedPanelWaitsUntilShownAgain) {
    TFFileEditor& editor = OpenPanel();
    TQVItem* note = Items(editor, 0)[0];
    const int height = editor.PLeftBottom->height();
    const std::string before = Rows(editor);
    editor.PLeftBottom->resize(editor.PLeftBottom->width(), 0);
    editor.QVWindow->SelectItem(note->LayoutItem, false);
    editor.QVWindow->SetItemsSelected(true);
    editor.QVWindowSelectedChanged();
    EXPECT_EQ(Rows(editor), before);
    editor.PLeftBottom->resize(editor.PLeftBottom->width(), std::max(height, 100));
    editor.UpdatePropertyPanel();
    EXPECT_EQ(Rows(editor).substr(0, 11), "Note Octave");
}

// A left click as the mouse gives it, pressed and released at a point of
// a widget.
void PanelClickAt(QWidget* widget, QPoint at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    QApplication::processEvents();
}

// At the panel's default width, one click on a chooser row, on its value
// or on its name, shows that row's ellipsis button, and the button lies
// inside the panel, where a click reaches it.
TEST_F(PropertyPanelTest, OneClickShowsEachChooserButtonInsideThePanel) {
    TFFileEditor& editor = OpenPanel();
    ASSERT_EQ(editor.LeftWidth, 180);
    Select(editor, {Items(editor, 0)[0]});
    TECPropertyView& grid = *editor.PVProperties;
    std::vector<TECPropertyNode*> rows;
    for (int i = 0; i < grid.GetNodeCount(); ++i) {
        TECPropertyNode* node = grid.GetNode(i);
        if (node->GetCount() == 0) rows.push_back(node);
        for (int k = 0; k < node->GetCount(); ++k) rows.push_back(node->GetItem(k));
    }
    int choosers = 0;
    for (TECPropertyNode* node : rows) {
        if (node->EditStyle() != esEllipsis) continue;
        ++choosers;
        for (const int col : {1, 0}) {
            SCOPED_TRACE(node->Caption().toStdString() + (col ? " value" : " name"));
            if (node->Parent()) node->Parent()->SetExpanded(true);
            // No editor open and the keyboard in the score: a first click.
            grid.HideEditor();
            editor.QVWindow->setFocus();
            QApplication::processEvents();
            const int gridRow = node->RowIndex() + grid.FixedRows();
            if (!grid.viewport()->rect().contains(grid.CellRect(1, gridRow))) grid.SetTopRow(gridRow);
            PanelClickAt(grid.viewport(), grid.CellRect(col, gridRow).center());
            TPropInplaceEditor* cell = grid.Editor();
            ASSERT_TRUE(cell && cell->isVisible());
            EXPECT_EQ(grid.GetCurrentNode(), node);
            EXPECT_EQ(cell->PropButtonKind(), pbEllipsis);
            // The button is the editor's right end.
            EXPECT_LT(cell->geometry().right(), grid.viewport()->width());
            EXPECT_LT(cell->mapTo(editor.PProperties, QPoint(cell->width() - 1, 0)).x(), editor.PProperties->width());
        }
    }
    EXPECT_GE(choosers, 4) << "music font, head and stem colours, head style, bracket";

    // The music font's button, clicked where it is drawn, opens the menu.
    TECPropertyNode* font = RowOf(editor, piSymbolSet);
    ASSERT_NE(font, nullptr);
    int opened = 0;
    grid.OnEditButtonClick = [&opened](TECPropertyView&) { ++opened; };
    PanelClickAt(grid.viewport(), grid.CellRect(1, font->RowIndex() + grid.FixedRows()).center());
    TPropInplaceEditor* cell = grid.Editor();
    ASSERT_TRUE(cell && cell->isVisible());
    const QPoint button(cell->width() - 3, cell->height() / 2);
    ASSERT_TRUE(grid.viewport()->rect().contains(cell->mapTo(grid.viewport(), button)));
    PanelClickAt(cell, button);
    EXPECT_EQ(opened, 1);
}

TEST_F(PropertyPanelTest, PanelGrabs) {
    TFFileEditor& editor = OpenPanel();
    editor.PLeft->resize(260, 700);
    editor.PLeftBottom->resize(260, 420);
    TQVItem* note = Items(editor, 1)[0];
    note->SetPropertyValue(TQVViewStyle::vsAll, piHeadColor, 0x0000C0);
    note->SetPropertyValue(TQVViewStyle::vsAll, piStemColor, 0x008000);
    note->SetPropertyValue(TQVViewStyle::vsAll, piHeadStyle, 3);
    note->SetPropertyValue(TQVViewStyle::vsAll, piBrackets, 2);
    Select(editor, {note});
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PProperties, "propertypanel-note"));

    TQVItem* slur = Loose(itLiga);
    slur->SetPropertyValue(TQVViewStyle::vsAll, piLineStyle, 1);
    slur->SetPropertyValue(TQVViewStyle::vsAll, piColor, 0xC00000);
    SelectLoose(editor, {slur});
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PProperties, "propertypanel-slur"));

    TQVItem* rectangle = Loose(itRectangle);
    rectangle->SetPropertyValue(TQVViewStyle::vsAll, piBrushStyle, 6);
    rectangle->SetPropertyValue(TQVViewStyle::vsAll, piFillColor, 0x00C0C0);
    rectangle->SetPropertyValue(TQVViewStyle::vsAll, piLineStyle, 2);
    SelectLoose(editor, {rectangle});
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PProperties, "propertypanel-rectangle"));

    TQVItem* text = Loose(itText);
    text->SetPropertyValue(TQVViewStyle::vsAll, piText, std::string("Arial"));
    SelectLoose(editor, {text});
    QApplication::processEvents();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PProperties, "propertypanel-text"));
}

} // namespace
} // namespace qvtest
