// The grids: a track list as a property grid (each editor kind) and a bank
// list as a string grid with typed columns.
#include "demopages.h"

#include "controls/grids/propertyview.h"
#include "controls/grids/stringgrid.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QMessageBox>
#include <QTime>
#include <QVBoxLayout>
#include <QWidget>

using namespace qv;

namespace {

// Builds the demo tab with a property grid of three tracks above a string grid of banks. Both are
// filled with fixed sample data, and edits stay in the controls. Changes in the property grid are
// written to a status label, and two check boxes switch options of the grids while the page is
// open. The last line registers the builder, which main calls after the application has been made.
QWidget* BuildGrids(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* status = new QLabel("Change a value", page);

    auto* view = new TECPropertyView(page);
    // Both counts are set before the columns 0 to 2 are fetched below for their captions.
    view->SetColCount(3);
    view->SetColumnCount(3);
    view->SetDefaultRowHeight(18);
    view->Column(0)->SetCaption("Property");
    view->Column(1)->SetCaption("Value");
    view->Column(1)->SetHint("The value of the property");
    view->Column(2)->SetCaption("Solo");
    view->SetColWidth(0, 160);
    view->SetColWidth(1, 200);
    view->SetColWidth(2, 60);
    view->SetShowButtons(true);
    // Adds to the options the control already has; assigning the two flags alone would drop the
    // others.
    view->SetOptions(view->Options() | goEditing | goAlwaysShowEditor);
    // Adds one row and returns its node, so that a caller can set a drop-down list or use it as
    // the parent of further rows. A null parent is passed for the tracks themselves. The value
    // goes in at index 0.
    auto add = [&](TECPropertyNode* parent, const QString& caption, TPropEditStyle style, TPropEditType type,
                   const QVariant& value) {
        TECPropertyNode* node = view->AddNode(parent, caption, style, nullptr);
        node->SetEditType(type);
        node->SetValue(0, value);
        return node;
    };
    // Each track gets nine rows that between them use the different edit styles and value types:
    // three tracks make 3 * 10 = 30 nodes.
    for (int t = 1; t <= 3; ++t) {
        TECPropertyNode* track = add(nullptr, QString("Track %1").arg(t), esReadOnly, etString, "");
        add(track, "Name", esEdit, etString, QString("Violin %1").arg(t));
        add(track, "Instrument", esDropDown, etString, "Violin")
            ->SetDropDownList({"Piano", "Organ", "Violin", "Viola", "Cello", "Flute", "Oboe", "Clarinet"});
        TECPropertyNode* kind = add(track, "Kind", esDropDown, etString, "Melody");
        kind->SetDropDownList({"Melody", "Drums"});
        kind->SetChooseOnly(true);
        add(track, "Channel", esUpDown, etInteger, t);
        add(track, "Font", esEllipsis, etString, "Arial, 10");
        add(track, "Volume", esEditButton, etReal, 100);
        add(track, "Start", esEditButton, etDate, QDate(2026, 12, 15));
        add(track, "Length", esEditButton, etTime, QTime(0, 3, 20));
        // The one row that also gets a value at index 1, next to the one at index 0.
        add(track, "Mute", esEdit, etBoolean, false)->SetValue(1, false);
    }
    view->GetNode(0)->SetExpanded(true);
    // Set after the rows are filled, so that filling them cannot change the text of the status
    // label.
    view->OnChangeData = [status](TECPropertyNode& node) {
        status->setText(node.Caption() + " = " + PropValueText(node.GetValue(0)));
    };
    view->OnEditButtonClick = [page](TECPropertyView&) {
        QMessageBox::information(page, "Ellipsis", "The edit button was clicked.");
    };
    auto* accordion = new QCheckBox("AutoExpand", page);
    QObject::connect(accordion, &QCheckBox::toggled, page, [view](bool on) { view->SetAutoExpand(on); });

    auto* grid = new TECStringGrid(page);
    grid->SetColCount(4);
    grid->SetRowCount(8);
    grid->SetColumnCount(4);
    grid->SetDefaultRowHeight(20);
    grid->SetColWidth(0, 30);
    const char* captions[] = {"", "Bank", "File", "Kind"};
    for (int c = 0; c < 4; ++c)
        grid->Column(c)->SetCaption(captions[c]);
    grid->Column(1)->SetEditType(TGridEditType::etInteger);
    grid->Column(1)->SetEditStyle(TGridEditStyle::esUpDown);
    // The sample banks, r * 8 for rows 1 to 7, run from 8 to 56 and so stay below this maximum.
    grid->Column(1)->SetMax(128);
    grid->Column(2)->SetEditStyle(TGridEditStyle::esEllipsis);
    grid->Column(3)->SetEditStyle(TGridEditStyle::esDropDownList);
    grid->Column(3)->SetDropDownList({"Melody", "Drums"});
    grid->SetColWidth(2, 200);
    // Starts at row 1: row 0 gets no cells, as the columns carry their captions themselves.
    for (int r = 1; r < 8; ++r) {
        grid->SetCells(0, r, QString::number(r));
        grid->SetCells(1, r, QString::number(r * 8));
        grid->SetCells(2, r, QString("bank%1.sf2").arg(r));
        grid->SetCells(3, r, "Melody");
    }
    grid->SetOptions(grid->Options() | goEditing);
    auto* flat = new QCheckBox("Flat buttons with a border", page);
    QObject::connect(flat, &QCheckBox::toggled, page, [grid](bool on) {
        grid->SetFlat(on);
        grid->SetBlackBorder(on);
    });

    // The stretch factors share out the spare height 3 to 2 between the two grids; the check boxes
    // and the label have none.
    layout->addWidget(view, 3);
    layout->addWidget(accordion);
    layout->addWidget(status);
    layout->addWidget(grid, 2);
    layout->addWidget(flat);
    return page;
}

static qvdemo::TDemoPage page("Grids", BuildGrids);

} // namespace
