// Page controls: the four orientations with the spiral binding, double sheets,
// and the tab styles (flat, bevelled with bends, round, XP with hot tracking).
#include "demopages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/pages/pagecontrol.h"

namespace {

using namespace qv;

// Builds one control holding count sheets, with the settings shared by the whole demo. No call
// adds a sheet to the control: handing it over as the parent is all that is done, and Build then
// reaches the sheets through GetPage.
TECPageControl* MakePages(QWidget* parent, TECPageOrientation orientation, int count) {
    auto* control = new TECPageControl(parent);
    control->setMinimumSize(200, 150);
    control->PageSetting().SetOrientation(orientation);
    control->SetBeveled(true);
    control->SetShowHint(true);
    const char* captions[] = {"Score", "Parts", "Layout", "Sound", "Lyrics", "Print", "Chords", "Drums"};
    for (int i = 0; i < count; ++i) {
        auto* sheet = new TECTabSheet(control);
        // The index wraps at 8, so a count above the eight captions repeats them instead of
        // reading past the array: sheet 8 would be "Score" again.
        sheet->SetCaption(captions[i % 8]);
        sheet->SetHint(QString("The %1 page").arg(captions[i % 8]));
        sheet->SetBrush({0xFFFFFF, TQVBrushStyle::Solid});
        sheet->SetTabBrush({i % 2 ? 0xE8D8C8u : 0xD8E8F0u, TQVBrushStyle::Solid});
        auto* layout = new QVBoxLayout(sheet);
        layout->addWidget(new QLabel(QString("Page \"%1\"").arg(captions[i % 8])));
        layout->addWidget(new QLineEdit);
        layout->addStretch();
    }
    return control;
}

// Row 0 of the grid shows the orientations, row 1 two double-sheet books that each span two
// columns, and row 2 the tab styles.
QWidget* Build(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    int column = 0;
    for (auto o : {TECPageOrientation::poBottom, TECPageOrientation::poTop, TECPageOrientation::poRight,
                   TECPageOrientation::poLeft}) {
        TECPageControl* control = MakePages(page, o, 5);
        control->SetSpiralVisible(true);
        grid->addWidget(control, 0, column++);
    }
    TECPageControl* book = MakePages(page, TECPageOrientation::poBottom, 7);
    book->PageSetting().SetDoubleSheet(true);
    book->SetSpiralVisible(true);
    // The index must stay below the 7 sheets asked for just above.
    book->SetActivePage(book->GetPage(3));
    grid->addWidget(book, 1, 0, 1, 2);
    TECPageControl* sideBook = MakePages(page, TECPageOrientation::poLeft, 7);
    sideBook->PageSetting().SetDoubleSheet(true);
    sideBook->SetActivePage(sideBook->GetPage(1));
    grid->addWidget(sideBook, 1, 2, 1, 2);
    struct TStyle {
        TECTabStyle Style;
        bool Beveled;
        int Bend;
    };
    // The counter ended at 4 after the first row, so it goes back to 0 for the style row.
    column = 0;
    for (const TStyle s : {TStyle{TECTabStyle::tsNormal, false, 0}, TStyle{TECTabStyle::tsNormal, true, 6},
                           TStyle{TECTabStyle::tsRound, true, 0}, TStyle{TECTabStyle::tsXP, true, 4}}) {
        TECPageControl* control = MakePages(page, TECPageOrientation::poBottom, 8);
        // This has to follow MakePages, which switches the bevel on; the first style turns it off
        // again.
        control->SetBeveled(s.Beveled);
        control->TabSetting().SetStyle(s.Style);
        control->TabSetting().SetLeftBend(s.Bend);
        control->TabSetting().SetRightBend(s.Bend);
        grid->addWidget(control, 2, column++);
    }
    return page;
}

// The object is constructed during static initialisation, when a QApplication does not normally
// exist yet, so it is given the function Build and not a finished widget.
qvdemo::TDemoPage page("Pages", Build);

} // namespace
