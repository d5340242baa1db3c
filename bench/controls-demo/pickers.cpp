// The pickers page: typed editors of each style and type, and the time,
// date and calculator pickers they drop down; a line shows the last event.
#include "demopages.h"

#include "controls/pickers/calculator.h"
#include "controls/pickers/calendar.h"
#include "controls/pickers/editor.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QTime>

namespace {

// Columns 0 to 2 hold the captions and two looks of each editor, and column 3 the free-standing
// panels. All handlers end in the one label at the bottom.
QWidget* BuildPickersPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* grid = new QGridLayout(page);
    auto* log = new QLabel("Events appear here.", page);
    // The label pointer is captured by value, so copies of report stay usable in the handlers
    // after this function has returned. The label belongs to page, like the controls that write to
    // it.
    auto report = [log](const QString& text) { log->setText(text); };

    struct TRow {
        const char* caption;
        qv::TEditorType type;
        qv::TEditorStyle style;
    } rows[] = {
        {"Integer (calculator)", qv::etInteger, qv::esEdit},
        {"Real (calculator)", qv::etReal, qv::esEdit},
        {"Currency (calculator)", qv::etCurrency, qv::esEdit},
        {"Date (calendar)", qv::etDate, qv::esEdit},
        {"Time", qv::etTime, qv::esEdit},
        {"String", qv::etString, qv::esEdit},
        {"Drop-down list", qv::etString, qv::esDropDown},
        {"Read-only drop-down list", qv::etString, qv::esDropDownList},
        {"Ellipsis", qv::etString, qv::esEllipsis},
    };
    const QStringList instruments = {"Piano", "Violin", "Viola", "Cello", "Double bass", "Flute", "Oboe",
                                     "Clarinet", "Bassoon", "Horn", "Trumpet", "Trombone", "Tuba",
                                     "Timpani", "Harp", "Guitar", "Bass guitar", "Drums", "Organ",
                                     "Soprano", "Alto", "Tenor", "Baritone", "Bass", "Choir", "Celesta"};
    grid->addWidget(new QLabel("<b>Standard</b>", page), 0, 1);
    grid->addWidget(new QLabel("<b>Flat, black border</b>", page), 0, 2);
    // Row 0 holds the headings. The nine entries fill rows 1 to 9, which leaves r at 10 for the
    // event line.
    int r = 1;
    for (const TRow& row : rows) {
        grid->addWidget(new QLabel(row.caption, page), r, 0);
        // The counter serves both as the flag for the flat look and as the column offset: 0 goes
        // to column 1, 1 to column 2.
        for (int flat = 0; flat < 2; ++flat) {
            auto* e = new qv::TECEditor(page);
            e->SetEditType(row.type);
            e->SetEditStyle(row.style);
            e->SetFlat(flat == 1);
            e->SetBlackBorder(flat == 1);
            e->SetDropDownList(instruments);
            // The initial value is set before OnChangeData is assigned, so it cannot show up in
            // the event line through that handler.
            if (row.style == qv::esDropDown || row.style == qv::esDropDownList) e->SetValue(QString("Violin"));
            const QString name = row.caption;
            e->OnChangeData = [report, e, name] { report(name + ": OnChangeData \"" + e->text() + "\""); };
            if (row.style == qv::esEllipsis)
                e->OnEditButtonClick = [report, name] { report(name + ": OnEditButtonClick"); };
            grid->addWidget(e, r, 1 + flat);
        }
        ++r;
    }
    // The event line takes row 10 across columns 0 to 2, and r moves on to 11.
    grid->addWidget(log, r++, 0, 1, 3);

    // The calendar and the full calculator as panels of their own.
    auto* calendar = new qv::TECCalendar(page);
    calendar->setMinimumSize(220, 150);
    // The weekend is a mask with one bit for each day, so days are joined with a bitwise or.
    calendar->SetWeekends(qv::DayBit(qv::Sat) | qv::DayBit(qv::Sun));
    calendar->OnChange = [report, calendar] { report("Calendar: " + calendar->CalendarDate().toString()); };
    grid->addWidget(calendar, 1, 3, 5, 1);
    auto* calculator = new qv::TECCalculatorPanel(true, page);
    // The size the panel has after construction becomes its minimum, so the grid cannot squeeze
    // it.
    calculator->setMinimumSize(calculator->size());
    auto* display = new QLabel(calculator->DisplayText(), page);
    display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The label was created with the current DisplayText, so it already shows a value before the
    // calculator is given it here.
    calculator->DisplayControl = display;
    grid->addWidget(display, 6, 3);
    // Rows 7 to 10 are used here. Row 10 also holds the event line, but that ends at column 2, so
    // the two do not overlap.
    grid->addWidget(calculator, 7, 3, 4, 1);
    // r is now 11, an empty row below everything else, which takes up the spare height; the empty
    // column 4 does the same for the width.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(4, 1);
    return page;
}

qvdemo::TDemoPage page("Pickers", BuildPickersPage);

} // namespace
