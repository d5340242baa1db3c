// The left column of the document form: the splitters between the track
// tree, the property panel and the score area, the tabs that fold them, and
// their sizes and states in the settings store (section "FFileEditor").
#include "editor/document/fileeditor.h"

#include "controls/buttons/hideshow.h"
#include "controls/language/language.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// What stays of the score area and of the track tree whatever the stored
// sizes say.
constexpr int MinScoreWidth = 200;
constexpr int MinTreeHeight = 60;
constexpr int MinLeftWidth = 30;
constexpr int MinPropertiesHeight = 20;
// The tabs' sizes: the column's stands on its right edge, the panel's on
// the tree's lower edge.
constexpr int TabBreadth = 12;
constexpr int TabLength = 40;

// The images of the main form's hide/show list: arrows left, right, down
// and up, each followed by its highlighted face.
enum THideShowImage { hiLeft = 0, hiRight = 2, hiDown = 4, hiUp = 6 };

void SetTabImages(TECHideShow& tab, int image, const std::string& hint) {
    tab.SetImage(image);
    tab.SetOverImage(image + 1);
    tab.SetPressImage(image);
    tab.setToolTip(QString::fromStdString(hint));
}

// The size of the screen the form can show on (the offscreen platform's
// too); an empty size when there is none.
QSize ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

} // namespace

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

    HSInstruments->SetOrientation(TECHideShowOrientation::hoLeft);
    HSInstruments->resize(TabBreadth, TabLength);
    HSProperties->SetOrientation(TECHideShowOrientation::hoBottom);
    HSProperties->resize(TabLength, TabBreadth);
    HSInstruments->OnClick = [this](TECHideShow&) { Guarded([this] { HSInstrumentsClick(); }); };
    HSProperties->OnClick = [this](TECHideShow&) { Guarded([this] { HSPropertiesClick(); }); };
    QObject::connect(SLeftTop, &QSplitter::splitterMoved, this,
                     [this](int, int) { Guarded([this] { SLeftTopMoved(); }); });
    QObject::connect(SLeft, &QSplitter::splitterMoved, this,
                     [this](int, int) { Guarded([this] { SLeftMoved(); }); });
}

void TFFileEditor::ReadSidePanelSettings() {
    FPropertiesShown = ReadBool("FFileEditor", "PropertiesHide", true);
    FLeftShown = ReadBool("FFileEditor", "InstrumentsHide", true);
    PropertiesHeight = ReadInteger("FFileEditor", "PropertiesHeight", PropertiesHeight);
    LeftWidth = ReadInteger("FFileEditor", "LeftWidth", LeftWidth);
    // Stored sizes are cut to what a screen can show beside the score area
    // and below the tree.
    const QSize screen = ScreenSize();
    const int widest = std::max(MinLeftWidth, (screen.isEmpty() ? 4096 : screen.width()) - MinScoreWidth);
    const int highest =
        std::max(MinPropertiesHeight, (screen.isEmpty() ? 4096 : screen.height()) - MinTreeHeight);
    LeftWidth = std::clamp(LeftWidth, MinLeftWidth, widest);
    PropertiesHeight = std::clamp(PropertiesHeight, MinPropertiesHeight, highest);
    FLeftWidthWritten = LeftWidth;
    // The sizes just read stand; the widgets' own are not taken over.
    FSidePanelsArranged = false;
    ApplyPropertiesPanel();
    ApplyLeftColumn();
    FSidePanelsArranged = true;
}

std::string TFFileEditor::SidePanelHint(int number, const char* english) const {
    const std::string text = Message(number);
    return text.empty() ? english : text;
}

void TFFileEditor::HSPropertiesClick() {
    FPropertiesShown = !FPropertiesShown;
    ApplyPropertiesPanel();
    WriteBool("FFileEditor", "PropertiesHide", FPropertiesShown);
    WriteInteger("FFileEditor", "PropertiesHeight", PropertiesHeight);
}

void TFFileEditor::ApplyPropertiesPanel() {
    if (FPropertiesShown) {
        PLeftBottom->show();
        SetTabImages(*HSProperties, hiDown, SidePanelHint(216, "Hide properties"));
        // The panel shows what is selected now (it did not follow while
        // folded).
        if (RebuildPropertyPanel) RebuildPropertyPanel();
    } else {
        if (!PLeftBottom->isHidden() && PLeftBottom->height() > 0 && FSidePanelsArranged)
            PropertiesHeight = PLeftBottom->height();
        PLeftBottom->hide();
        SetTabImages(*HSProperties, hiUp, SidePanelHint(217, "Show properties"));
    }
    ArrangePanels();
}

void TFFileEditor::HSInstrumentsClick() {
    FLeftShown = !FLeftShown;
    ApplyLeftColumn();
    WriteBool("FFileEditor", "InstrumentsHide", FLeftShown);
    WriteInteger("FFileEditor", "LeftWidth", LeftWidth);
}

void TFFileEditor::ApplyLeftColumn() {
    if (FLeftShown) {
        LeftWidth = std::max(MinLeftWidth, LeftWidth);
        PLeft->show();
        SetTabImages(*HSInstruments, hiLeft, SidePanelHint(218, "Hide project tree"));
    } else {
        if (!PLeft->isHidden() && FSidePanelsArranged) {
            LeftWidth = std::max(MinLeftWidth, PLeft->width());
            if (LeftWidth != FLeftWidthWritten) {
                WriteInteger("FFileEditor", "LeftWidth", LeftWidth);
                FLeftWidthWritten = LeftWidth;
            }
        }
        PLeft->hide();
        SetTabImages(*HSInstruments, hiRight, SidePanelHint(219, "Show project tree"));
    }
    ArrangePanels();
}

void TFFileEditor::SLeftTopMoved() {
    if (PLeftBottom->isHidden()) return;
    PropertiesHeight = PLeftBottom->height();
    WriteInteger("FFileEditor", "PropertiesHeight", PropertiesHeight);
    ArrangePanels();
}

void TFFileEditor::SLeftMoved() {
    if (PLeft->isHidden()) return;
    SetLeftWidth(PLeft->width());
    FLeftWidthWritten = LeftWidth;
    ArrangePanels();
}

void TFFileEditor::ArrangeSidePanels(int width, int height) {
    SLeft->setGeometry(0, 0, width, height);
    // The handles of folded panels go at once, not with the next layout
    // request.
    SLeft->refresh();
    SLeftTop->refresh();
    const int handle = SLeft->handleWidth();
    // The score area keeps its least width; the column never shows wider.
    const int left = FLeftShown ? std::clamp(LeftWidth, 0, std::max(0, width - handle - MinScoreWidth)) : 0;
    SLeft->setSizes({left, std::max(0, width - left - (FLeftShown ? handle : 0))});
    SLeftTop->setGeometry(0, 0, left, height);
    if (FPropertiesShown) {
        const int topHandle = SLeftTop->handleWidth();
        const int bottom = std::clamp(PropertiesHeight, 0, std::max(0, height - topHandle - MinTreeHeight));
        SLeftTop->setSizes({std::max(0, height - bottom - topHandle), bottom});
    } else {
        SLeftTop->setSizes({height, 0});
    }
    // The column's tab stands on its right edge, half way down; the panel's
    // on the tree's lower edge, in the column's middle.
    HSInstruments->move(FLeftShown ? PEditor->x() : 0, std::max(0, (height - HSInstruments->height()) / 2));
    HSInstruments->show();
    HSInstruments->raise();
    HSProperties->setVisible(FLeftShown);
    if (FLeftShown) {
        const int treeBottom = PTracks->geometry().bottom() + 1;
        HSProperties->move(std::max(0, (left - HSProperties->width()) / 2),
                           std::max(0, treeBottom - HSProperties->height()));
        HSProperties->raise();
    }
}

} // namespace qv
