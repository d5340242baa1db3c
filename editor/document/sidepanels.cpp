// The left column of the document form: the splitters between the track
// tree, the property panel and the score area, and the tabs that fold them.
#include "editor/document/fileeditor.h"

#include "controls/language/language.h"

#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace qv {

void TFFileEditor::CreateSidePanels() {
    SLeft = Named(new QSplitter(Qt::Horizontal, PClient), "SLeft");
    SLeft->setChildrenCollapsible(false);
    SLeft->addWidget(PLeft);
    SLeft->addWidget(PEditor);
    SLeft->setStretchFactor(0, 0);
    SLeft->setStretchFactor(1, 1);
    SLeftTop = Named(new QSplitter(Qt::Vertical, PLeft), "SLeftTop");
    SLeftTop->setChildrenCollapsible(false);
    PTracks = Named(new QWidget(SLeftTop), "PTracks");
    PLeftBottom = Named(new QWidget(SLeftTop), "PLeftBottom");
    SLeftTop->addWidget(PTracks);
    SLeftTop->addWidget(PLeftBottom);
    SLeftTop->setStretchFactor(0, 1);
    SLeftTop->setStretchFactor(1, 0);
    PLeft->show();
    SLeft->lower();
}

void TFFileEditor::ArrangeSidePanels(int width, int height) {
    SLeft->setGeometry(0, 0, width, height);
    const int left = PLeft->isHidden() ? 0 : std::min(PLeft->width(), std::max(0, width - SLeft->handleWidth()));
    SLeft->setSizes({left, std::max(0, width - left - SLeft->handleWidth())});
    SLeftTop->setGeometry(0, 0, PLeft->width(), PLeft->height());
}

} // namespace qv
