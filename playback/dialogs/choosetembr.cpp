#include "playback/dialogs/choosetembr.h"

#include "controls/globals/nametables.h"
#include "controls/language/language.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TFChooseTembr::TFChooseTembr(bool withNone, QWidget* parent) : QDialog(parent), FWithNone(withNone) {
    setObjectName("FChooseTembr");
    setWindowTitle("MIDI instruments");
    LBTembr = new QListWidget(this);
    LBTembr->setObjectName("LBTembr");
    if (withNone) LBTembr->addItem("-");
    for (int program = 0; program < 128; ++program)
        LBTembr->addItem(QString("%1 %2").arg(program).arg(QString::fromStdString(InstrumentName(program))));
    BBOk = new QPushButton("&Ok", this);
    BBOk->setObjectName("BBOk");
    BBOk->setDefault(true);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    connect(BBOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LBTembr, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBOk);
    buttons->addWidget(BBCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LBTembr);
    layout->addLayout(buttons);
    resize(280, 360);
    CreateFormLanguage(this, "FChooseTembr")->Loaded();
}

void TFChooseTembr::SetProgram(int program) {
    const int row = program + (FWithNone ? 1 : 0);
    if (program < -1 || (program == -1 && !FWithNone) || row >= LBTembr->count()) {
        LBTembr->setCurrentRow(-1);
        return;
    }
    LBTembr->setCurrentRow(row);
}

int TFChooseTembr::Program() const {
    const int row = LBTembr->currentRow();
    if (row < 0) return -1;
    return row - (FWithNone ? 1 : 0);
}

} // namespace qv
