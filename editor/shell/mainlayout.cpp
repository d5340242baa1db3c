// The main window layout: the menu and tool bar area at the top, the
// document area, the tool area at the bottom or at the right (sized,
// hidden, rotated), the hide/show handles on the areas' edges, full
// screen, the Panels menu and the reopen panel's thumbnails.
#include "editor/shell/programmodule.h"

#include "controls/buttons/hideshow.h"
#include "controls/common/toolwindows.h"
#include "controls/globals/globals.h"
#include "controls/common/imagelist.h"
#include "controls/language/language.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/messageblock.h"
#include "controls/pages/pagecontrol.h"
#include "controls/skin/skins.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/entry.h"
#include "editor/shell/toolpanel.h"
#include "interchange/interchange.h"
#include "layout/layoutengine.h"
#include "model/score.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace qv {

namespace {

constexpr const char* Section = "FProgramModule";
constexpr int SplitterThickness = 3;
constexpr int DefaultToolsHeight = 110;
// Room left at the right of the buttons over the window's corner: the
// document's close button stands there.
constexpr int TopButtonsMargin = 24;

std::string HintText(int number, const char* english) {
    const std::string text = LanguageString("FProgramModule", number);
    return text.empty() ? english : text;
}

// The hide/show handles' pictures: arrows left, right, down and up, each
// plain and highlighted (the mouse over it).
TECImageList* MakeHideShowImages(QObject* owner) {
    auto* images = new TECImageList(12, 12, owner);
    const QPolygonF arrows[4] = {
        QPolygonF({QPointF(3, 6), QPointF(8, 2), QPointF(8, 10)}),    // left
        QPolygonF({QPointF(9, 6), QPointF(4, 2), QPointF(4, 10)}),    // right
        QPolygonF({QPointF(6, 9), QPointF(2, 4), QPointF(10, 4)}),    // down
        QPolygonF({QPointF(6, 3), QPointF(2, 8), QPointF(10, 8)}),    // up
    };
    for (const QPolygonF& arrow : arrows)
        for (const QColor color : {QColor(64, 64, 64), QColor(0, 84, 190)}) {
            QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(arrow);
            painter.end();
            images->Add(image);
        }
    return images;
}

void SetHandleImages(TECHideShow* handle, int normal, int over, const std::string& hint) {
    if (!handle) return;
    handle->SetImage(normal);
    handle->SetOverImage(over);
    handle->SetPressImage(normal);
    handle->setToolTip(QString::fromStdString(hint));
}

} // namespace

// The client area below the menu area: it lays out the document area, the
// splitter and the tool area whenever its size changes.
class TQVToolsClient : public QWidget {
public:
    TQVToolsClient(TFProgramModule& form, QWidget* parent) : QWidget(parent), FForm(form) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        try {
            FForm.LayoutWindow();
        } catch (...) {
        }
    }

private:
    TFProgramModule& FForm;
};

// The splitter between the document area and the tool area: dragging it
// sets the tool area's thickness.
class TQVToolSplitter : public QWidget {
public:
    TQVToolSplitter(TFProgramModule& form, QWidget* parent) : QWidget(parent), FForm(form) {
        setObjectName("SBottom");
        setAutoFillBackground(true);
    }
    void UpdateCursor() { setCursor(FForm.IsToolsVertical() ? Qt::SplitHCursor : Qt::SplitVCursor); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        FPress = event->globalPosition().toPoint();
        FStart = FForm.FToolsExtent;
        FDragging = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!FDragging) return;
        const QPoint delta = event->globalPosition().toPoint() - FPress;
        const int change = FForm.IsToolsVertical() ? -delta.x() : -delta.y();
        const QWidget* client = parentWidget();
        const int limit = (FForm.IsToolsVertical() ? client->width() : client->height()) - SplitterThickness;
        FForm.FToolsExtent = std::clamp(FStart + change, 0, std::max(0, limit));
        FForm.LayoutWindow();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !FDragging) return;
        FDragging = false;
        try {
            FForm.SBottomMoved();
        } catch (const std::exception& error) {
            ShowMessageBlock(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
        }
    }

private:
    TFProgramModule& FForm;
    QPoint FPress;
    int FStart = 0;
    bool FDragging = false;
};

// Reads the reopen thumbnails' scores only once the panel has been painted:
// the window shows first, the scores come one by one afterwards.
class TQVReopenWatch : public QObject {
public:
    explicit TQVReopenWatch(TFProgramModule& form) : QObject(&form), FForm(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FForm.PReopen) return ThumbnailEvent(watched, event);
        if (event->type() == QEvent::Paint && !FForm.FReopenPainted) {
            FForm.FReopenPainted = true;
            QTimer::singleShot(0, &FForm, [form = &FForm] {
                try {
                    form->PReopenResize();
                } catch (...) {
                }
            });
        } else if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            try {
                FForm.PReopenResize();
            } catch (...) {
            }
        }
        return false;
    }

private:
    // A left-button release on a thumbnail (or on a part of it) opens its
    // file once the event is over.
    bool ThumbnailEvent(QObject* watched, QEvent* event) {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        for (auto* widget = qobject_cast<QWidget*>(watched); widget; widget = widget->parentWidget()) {
            if (widget->parentWidget() != FForm.PReopen) continue;
            QTimer::singleShot(0, &FForm, [form = &FForm, thumbnail = QPointer<QWidget>(widget)] {
                try {
                    if (thumbnail) form->ReopenThumbnailMouseUp(thumbnail);
                } catch (const std::exception& error) {
                    ShowMessageBlock(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
                }
            });
            break;
        }
        return false;
    }

    TFProgramModule& FForm;
};

// --- creation ----------------------------------------------------------------------------------

void TFProgramModule::CreateWindowLayout() {
    ILHideShow = MakeHideShowImages(this);
    // The menu area: the menu bar and the tool bars in rows of bands.
    const auto band = [this](const char* name, QWidget* content) {
        auto* toolBar = new QToolBar(this);
        toolBar->setObjectName(QString::fromLatin1(name));
        toolBar->setFloatable(false);
        toolBar->setMovable(true);
        toolBar->setContentsMargins(0, 0, 0, 0);
        toolBar->addWidget(content);
        addToolBar(Qt::TopToolBarArea, toolBar);
        FCoolBands.push_back(toolBar);
        return toolBar;
    };
    MTEditors = new TECMenu(this);
    MTEditors->setObjectName("MTEditors");
    MTEditors->setFixedHeight(26);
    MTEditors->Item()->SetMenuStyle(TECMenuStyle::msToolbar);
    MTEditors->Item()->SetButtonHeight(24);
    MTEditors->Item()->SetButtonWidth(64);
    // The full-screen and menu-area buttons beside the menu bar.
    auto* topHide = new QWidget(this);
    topHide->setObjectName("PTopHide");
    PTopHide = topHide;
    auto* topLayout = new QHBoxLayout(topHide);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    const auto button = [&](const char* name, const char* text, void (TFProgramModule::*handler)()) {
        auto* b = new QToolButton(topHide);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(QString::fromLatin1(text));
        b->setAutoRaise(true);
        topLayout->addWidget(b);
        QObject::connect(b, &QToolButton::clicked, this, Guarded([this, handler] { (this->*handler)(); }));
        return b;
    };
    CBFullScreen = button("CBFullScreen", "Full screen", &TFProgramModule::CBFullScreenClick);
    CBNormalScreen = button("CBNormalScreen", "Normal screen", &TFProgramModule::CBNormalScreenClick);
    SBHideTools = button("SBHideTools", "Hide tools panel", &TFProgramModule::SBHideToolsClick);
    SBShowTools = button("SBShowTools", "Show tools panel", &TFProgramModule::SBShowToolsClick);
    CBNormalScreen->hide();
    SBShowTools->hide();
    auto* menuRow = new QWidget(this);
    FMenuRow = menuRow;
    auto* menuLayout = new QHBoxLayout(menuRow);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    menuLayout->addWidget(MMProgramModule, 1);
    menuLayout->addWidget(topHide);
    band("TBMenu", menuRow)->setMovable(false);
    addToolBarBreak(Qt::TopToolBarArea);
    band("TBFile", MTFile);
    band("TBEdit", MTEdit);
    band("TBEditors", MTEditors);

    // The client area: documents, reopen panel, splitter, tools.
    auto* client = new TQVToolsClient(*this, this);
    client->setObjectName("PClient");
    PToolsClient = client;
    PCFiles->setParent(client);
    PReopen->setParent(client);
    PCTools = new TECPageControl(client);
    PCTools->setObjectName("PCTools");
    PCTools->OnPageChange = [run = Guarded([this] { PCToolsPageChange(); })](TECPageControl&) { run(); };
    InstallToolDrag();
    // Floating tool windows open beside the score, clear of the menu area.
    SetToolWindowAreaHook([self = QPointer<TFProgramModule>(this)](TQVToolWindowArea& area) {
        return self && self->ToolWindowArea(area);
    });
    SBottom = new TQVToolSplitter(*this, client);
    // Close and Window beside the tool tabs, Rotate below them.
    PTools = new QWidget(client);
    PTools->setObjectName("PTools");
    PTools->setFixedSize(16, 32);
    PRotate = new QWidget(client);
    PRotate->setObjectName("PRotate");
    PRotate->setFixedSize(16, 16);
    const auto small = [this](QWidget* parent, const char* name, const char* hint, QRect rect,
                              void (TFProgramModule::*handler)()) {
        auto* b = new QToolButton(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(hint));
        b->setText(QString::fromLatin1(hint).left(1));
        b->setAutoRaise(true);
        b->setGeometry(rect);
        QObject::connect(b, &QToolButton::clicked, this, Guarded([this, handler] { (this->*handler)(); }));
    };
    small(PTools, "SBCloseTool", "Close", QRect(0, 0, 16, 16), &TFProgramModule::SBCloseToolClick);
    small(PTools, "SBUnttachTool", "Window", QRect(0, 16, 16, 16), &TFProgramModule::SBUnttachToolClick);
    small(PRotate, "CBRotate", "Rotate", QRect(0, 0, 16, 16), &TFProgramModule::CBRotateClick);
    PBottom = new QWidget(this);
    PBottom->setObjectName("PBottom");
    PBottom->hide();

    // The hide/show handles.
    const auto handle = [this](QWidget* parent, const char* name, TECHideShowOrientation orientation, QSize size,
                               void (TFProgramModule::*handler)()) {
        auto* h = new TECHideShow(parent);
        h->setObjectName(QString::fromLatin1(name));
        h->SetOrientation(orientation);
        h->SetImages(ILHideShow);
        h->resize(size);
        if (handler) h->OnClick = [run = Guarded([this, handler] { (this->*handler)(); })](TECHideShow&) { run(); };
        return h;
    };
    HSTools = handle(client, "HSTools", TECHideShowOrientation::hoBottom, QSize(40, 12), &TFProgramModule::HSToolsClick);
    HSTools1 = handle(client, "HSTools1", TECHideShowOrientation::hoRight, QSize(12, 40), &TFProgramModule::HSToolsClick);
    HSNames = handle(client, "HSNames", TECHideShowOrientation::hoLeft, QSize(12, 40), &TFProgramModule::HSNamesClick);
    HSMenu = handle(this, "HSMenu", TECHideShowOrientation::hoTop, QSize(40, 12), &TFProgramModule::HSMenuClick);
    HSHelper = handle(this, "HSHelper", TECHideShowOrientation::hoBottom, QSize(40, 12), nullptr);
    // Shown with the help panel (helppanel.cpp).
    HSHelper->hide();
    SetHandleImages(HSMenu, 6, 7, "");
    SetHandleImages(HSHelper, 6, 7, "");
    setCentralWidget(client);

    // The Panels menu (View).
    if (TECMenuItem* view = MMProgramModule->Item()->Find("View")) {
        MIPanels = view->AddNew("Panels");
        MIPanels->setObjectName("MIPanels");
        const std::pair<const char*, void (TFProgramModule::*)()> items[] = {
            {"Tools", &TFProgramModule::HSToolsClick},
            {"Names", &TFProgramModule::HSNamesClick},
            {"Shortcuts", &TFProgramModule::HSHelperClick},
            {"Project", &TFProgramModule::MIPInstrumentsClick},
            {"Properties", &TFProgramModule::MIPropertiesClick},
        };
        for (const auto& [caption, handler] : items) {
            TECMenuItem* item = MIPanels->AddNew(QString::fromLatin1(caption));
            item->setObjectName(QStringLiteral("MIP") + QString::fromLatin1(caption));
            item->SetKind(TECItemKind::ikCheckBox);
            item->OnClick = [run = Guarded([this, handler = handler] { (this->*handler)(); })](TECMenuItem*) { run(); };
        }
        MIPanels->OnMenuShow = [this](TECMenuItem*) {
            try {
                MIPanelsMenuShow();
            } catch (...) {
            }
        };
    }
    ReopenResizeHook = [this] { PReopenResize(); };
    PositionHideShowButtonsHook = [this] { PositionHideShowButtons(); };
    FReopenWatch = new TQVReopenWatch(*this);
    PReopen->installEventFilter(FReopenWatch);
}

void TFProgramModule::ReadWindowLayout() {
    const int rotate = FStore.ReadRegInteger(Section, "ToolsRotate", 1);
    PCTools->PageSetting().SetOrientation(rotate >= 0 && rotate <= 3 ? static_cast<TECPageOrientation>(rotate)
                                                                     : TECPageOrientation::poTop);
    FToolsHeight = std::max(0, FStore.ReadRegInteger(Section, "ToolsHeight", DefaultToolsHeight));
    FToolsExtent = FToolsHeight;
    SBottom->setVisible(FStore.ReadRegBool(Section, "ToolsVisible", true));
    FMenuVisible = FStore.ReadRegBool(Section, "MenuVisible", true);
    for (QToolBar* toolBar : FCoolBands) toolBar->setVisible(FMenuVisible);
    PCFiles->TabSetting().SetVisible(FStore.ReadRegBool(Section, "TabSetting", true));
    ApplyToolsOrientation();
    ApplyToolsVisible();
    ApplyMenuVisible();
    ApplyNamesVisible();
}

// --- the tool area -----------------------------------------------------------------------------

bool TFProgramModule::IsToolsVertical() const {
    // The area lies at the right exactly for poLeft (tabs on its right
    // edge); every other orientation lies at the bottom.
    return PCTools && PCTools->PageSetting().Orientation() == TECPageOrientation::poLeft;
}

int TFProgramModule::GetPaletteMargin() const { return FSettings.Values().OwnInterface ? 2 : 16; }

bool TFProgramModule::IsToolsShown() const { return SBottom && !SBottom->isHidden(); }

void TFProgramModule::SetToolsHeight(int value) {
    if (value != FToolsHeight) {
        FToolsHeight = value;
        FStore.WriteRegInteger(Section, "ToolsHeight", value);
    }
    LayoutWindow();
}

void TFProgramModule::LayoutWindow() {
    if (!PToolsClient || !PCTools) return;
    const int w = PToolsClient->width();
    const int h = PToolsClient->height();
    const bool vertical = IsToolsVertical();
    const bool shown = IsToolsShown();
    const int extent = std::clamp(FToolsExtent, 0, std::max(0, (vertical ? w : h) - (shown ? SplitterThickness : 0)));
    const int splitter = shown ? SplitterThickness : 0;
    QRect documents;
    if (vertical) {
        PCTools->setGeometry(w - extent, 0, extent, h);
        SBottom->setGeometry(w - extent - splitter, 0, splitter, h);
        documents = QRect(0, 0, w - extent - splitter, h);
    } else {
        // The Close, Window and Rotate buttons stand right of the tools, in a
        // column of their own: no palette's buttons lie under them.
        const int column = PTools && extent > 16 ? PTools->width() + 1 : 0;
        PCTools->setGeometry(0, h - extent, std::max(0, w - column), extent);
        SBottom->setGeometry(0, h - extent - splitter, w, splitter);
        documents = QRect(0, 0, w, h - extent - splitter);
    }
    PCTools->setVisible(extent > 0);
    PCFiles->setGeometry(documents);
    PReopen->setGeometry(documents);
    PCToolsResize();
}

void TFProgramModule::ApplyToolsOrientation() {
    if (!PCTools) return;
    if (auto* splitter = dynamic_cast<TQVToolSplitter*>(SBottom)) splitter->UpdateCursor();
    FToolsExtent = IsToolsShown() ? (FToolsHeight > 0 ? FToolsHeight : DefaultToolsHeight) : 0;
    LayoutWindow();
    // Every tool lays itself out for the new orientation.
    for (int tool : {tlNotes, tlSymbols, tlChords, tlDesign, tlPiano, tlKeyboard, tlModify, tlRecording, tlNavigator,
                     tlPlaying, tlExportWave})
        if (TQVToolPanel* panel = ToolPanel(tool)) panel->ArrangeButtons(tool == tlNotes || tool == tlSymbols);
    PositionHideShowButtons();
}

void TFProgramModule::CBRotateClick() {
    const bool toRight = PCTools->PageSetting().Orientation() == TECPageOrientation::poTop;
    PCTools->PageSetting().SetOrientation(toRight ? TECPageOrientation::poLeft : TECPageOrientation::poTop);
    ApplyToolsOrientation();
    FStore.WriteRegInteger(Section, "ToolsRotate", toRight ? 0 : 1);
}

void TFProgramModule::SBottomMoved() { SetToolsHeight(FToolsExtent); }

void TFProgramModule::HSToolsClick() {
    SBottom->setVisible(!IsToolsShown());
    ApplyToolsVisible();
    FStore.WriteRegBool(Section, "ToolsVisible", IsToolsShown());
}

void TFProgramModule::ApplyToolsVisible() {
    const bool vertical = IsToolsVertical();
    TECHideShow* handle = vertical ? HSTools1 : HSTools;
    if (IsToolsShown()) {
        FToolsExtent = FToolsHeight > 0 ? FToolsHeight : DefaultToolsHeight;
        SetHandleImages(handle, vertical ? 2 : 4, vertical ? 3 : 5, HintText(43, "Hide tools"));
    } else {
        // The thickness is remembered; an area hidden already (full screen
        // after Hide tools) keeps the one it had.
        if (FToolsExtent > 0) SetToolsHeight(FToolsExtent);
        FToolsExtent = 0;
        SetHandleImages(handle, vertical ? 0 : 6, vertical ? 1 : 7, HintText(42, "Show tools"));
    }
    LayoutWindow();
    PositionHideShowButtons();
}

void TFProgramModule::PCToolsResize() {
    if (!PCTools || !PTools || !PRotate) return;
    const int w = PToolsClient->width();
    const QRect tools = PCTools->geometry();
    if (IsToolsVertical()) {
        const int strip = PCTools->TabSetting().Height() > 0 ? PCTools->TabSetting().Height() : 20;
        PTools->move(w - PTools->width() - strip - 1, tools.top() + 1);
        PRotate->setVisible(PCTools->isVisibleTo(PToolsClient) && tools.width() > 16);
    } else {
        PTools->move(w - PTools->width() - 1, tools.top());
        PRotate->setVisible(PCTools->isVisibleTo(PToolsClient) && tools.height() > 16);
    }
    PRotate->move(PTools->x(), PTools->y() + PTools->height());
    PTools->setVisible(!PRotate->isHidden());
    PTools->raise();
    PRotate->raise();
    PositionHideShowButtons();
}

// --- names and menu area -----------------------------------------------------------------------

void TFProgramModule::HSNamesClick() {
    PCFiles->TabSetting().SetVisible(!PCFiles->TabSetting().Visible());
    ApplyNamesVisible();
    FStore.WriteRegBool(Section, "TabSetting", PCFiles->TabSetting().Visible());
}

void TFProgramModule::ApplyNamesVisible() {
    if (PCFiles->TabSetting().Visible())
        SetHandleImages(HSNames, 0, 1, HintText(47, "Hide"));
    else
        SetHandleImages(HSNames, 2, 3, HintText(46, "Show"));
    PositionHideShowButtons();
}

bool TFProgramModule::IsMenuVisible() const { return FMenuVisible; }

void TFProgramModule::HSMenuClick() {
    FMenuVisible = !FMenuVisible;
    for (QToolBar* toolBar : FCoolBands) toolBar->setVisible(FMenuVisible);
    ApplyMenuVisible();
    FStore.WriteRegBool(Section, "MenuVisible", FMenuVisible);
}

void TFProgramModule::ApplyMenuVisible() {
    SBHideTools->setVisible(FMenuVisible);
    SBShowTools->setVisible(!FMenuVisible);
    SetHandleImages(HSMenu, FMenuVisible ? 6 : 4, FMenuVisible ? 7 : 5, "");
    PositionHideShowButtons();
}

void TFProgramModule::PlaceTopButtons() {
    if (!PTopHide || !FMenuRow) return;
    // With the menu area shown the full-screen and menu-area buttons stand
    // at the right of the menu bar; while it is hidden (in full screen
    // too) they stand over the top right corner of the window, so that
    // "Normal screen" and "Show tools panel" stay in sight.
    auto* row = qobject_cast<QBoxLayout*>(FMenuRow->layout());
    const bool inRow = PTopHide->parentWidget() == FMenuRow;
    if (FMenuVisible && !inRow && row) {
        PTopHide->setParent(FMenuRow);
        PTopHide->setAutoFillBackground(false);
        row->addWidget(PTopHide);
        PTopHide->show();
    } else if (!FMenuVisible && inRow) {
        if (row) row->removeWidget(PTopHide);
        PTopHide->setParent(this);
        PTopHide->setAutoFillBackground(true);
        PTopHide->show();
    }
    if (FMenuVisible) return;
    PTopHide->adjustSize();
    // Left of the document's own close button in the corner.
    PTopHide->move(width() - PTopHide->width() - TopButtonsMargin, 0);
    PTopHide->raise();
}

void TFProgramModule::SBHideToolsClick() { HSMenuClick(); }

void TFProgramModule::SBShowToolsClick() {
    // Showing the help panel's handle and splitter is the help panel's.
    HSMenuClick();
}

void TFProgramModule::CBFullScreenClick() { SetFullScreen(true); }

void TFProgramModule::CBNormalScreenClick() { SetFullScreen(false); }

void TFProgramModule::SetFullScreen(bool full) {
    // Every area goes; leaving the full screen gives each area (and the
    // window its state) back as it was before. Nothing of it is written.
    // The documents' project trees are their own parts'.
    if (full == FFullScreen) return;
    if (full)
        FBeforeFullScreen = {FMenuVisible, IsToolsShown(), PCFiles->TabSetting().Visible(),
                             PBottom && !PBottom->isHidden(),
                             windowState() & ~(Qt::WindowFullScreen | Qt::WindowActive)};
    const TQVScreenAreas& before = FBeforeFullScreen;
    CBNormalScreen->setVisible(full);
    CBFullScreen->setVisible(!full);
    FMenuVisible = !full && before.Menu;
    for (QToolBar* toolBar : FCoolBands) toolBar->setVisible(FMenuVisible);
    ApplyMenuVisible();
    SBottom->setVisible(!full && before.Tools);
    ApplyToolsVisible();
    PCFiles->TabSetting().SetVisible(!full && before.Names);
    ApplyNamesVisible();
    if (PBottom) {
        PBottom->setVisible(!full && before.Keys);
        if (!full && before.Keys) SetHelpPanelHeight(FHelpPanelHeight > 0 ? FHelpPanelHeight : HelperMinHeight());
        UpdateHelpPanelButton();
    }
    FFullScreen = full;
    if (full)
        setWindowState(windowState() | Qt::WindowFullScreen);
    else
        setWindowState((windowState() & ~Qt::WindowFullScreen) | (before.WindowState & Qt::WindowMaximized));
    LayoutWindow();
}

bool TFProgramModule::ToolWindowArea(TQVToolWindowArea& area) const {
    if (!isVisible() || (windowState() & Qt::WindowMinimized) || !PToolsClient) return false;
    // The active document's page (without the tab strip), else the reopen
    // panel, else the whole client area.
    const QWidget* documents = PCFiles && !PCFiles->isHidden() ? static_cast<QWidget*>(PCFiles->ActivePage()) : PReopen;
    if (!documents || !documents->isVisible()) documents = PToolsClient;
    area.Free = QRect(documents->mapToGlobal(QPoint(0, 0)), documents->size());
    area.Bars = QRect();
    for (const QToolBar* band : FCoolBands)
        if (band->isVisible()) area.Bars |= QRect(band->mapToGlobal(QPoint(0, 0)), band->size());
    return true;
}

// --- the hide/show handles ---------------------------------------------------------------------

void TFProgramModule::PositionHideShowButtons() {
    if (!PToolsClient || !HSTools) return;
    const int w = PToolsClient->width();
    const int h = PToolsClient->height();
    const bool vertical = IsToolsVertical();
    const bool shown = IsToolsShown();
    HSTools->setVisible(!vertical);
    HSTools1->setVisible(vertical);
    if (vertical) {
        const int edge = shown ? PCTools->x() : w;
        HSTools1->move(edge - HSTools1->width(), (h - HSTools1->height()) / 2);
        HSTools1->raise();
    } else {
        const int edge = shown ? PCTools->y() : h;
        HSTools->move((w - HSTools->width()) / 2, edge - HSTools->height());
        HSTools->raise();
    }
    const bool strip = PCFiles->TabSetting().Visible() && PCFiles->GetVisibleCount() > 0;
    const int thickness = strip ? (PCFiles->TabSetting().Height() > 0 ? PCFiles->TabSetting().Height() : 20) : 0;
    // Tabs on the right edge of the document area: the handle sits on the
    // strip's inner edge, at the foot of the area.
    const QRect documents = PCFiles->geometry();
    HSNames->move(documents.right() + 1 - thickness - HSNames->width(),
                  documents.top() + documents.height() - HSNames->height());
    HSNames->setVisible(PCFiles->isVisibleTo(PToolsClient));
    HSNames->raise();
    const int clientWidth = width();
    // The menu area's handle in the middle of its lower edge, clear of the
    // tool area's buttons at the right.
    HSMenu->move((clientWidth - HSMenu->width()) / 2, FMenuVisible ? PToolsClient->y() : 0);
    HSMenu->raise();
    const int bottom = height() - (PBottom->isHidden() ? 0 : PBottom->height());
    HSHelper->move(clientWidth - HSMenu->width() - 16 - HSHelper->width(), bottom - HSHelper->height());
    HSHelper->raise();
    PlaceTopButtons();
}

// --- the Panels menu ---------------------------------------------------------------------------

void TFProgramModule::MIPanelsMenuShow() {
    if (!MIPanels) return;
    TFFileEditor* editor = ActiveEditor();
    for (int i = 0; i < MIPanels->GetCount(); ++i) {
        TECMenuItem* item = MIPanels->GetItem(i);
        const QString name = item->objectName();
        if (name == "MIPShortcuts")
            item->SetChecked(!PBottom->isHidden() && PBottom->height() > 0);
        else if (name == "MIPNames")
            item->SetChecked(PCFiles->TabSetting().Visible());
        else if (name == "MIPTools")
            item->SetChecked(IsToolsShown());
        else if (name == "MIPProject")
            item->SetChecked(editor && editor->HSInstruments && editor->HSInstruments->isVisible());
        else if (name == "MIPProperties")
            item->SetChecked(editor && editor->HSProperties && editor->HSProperties->isVisible());
    }
}

void TFProgramModule::MIPInstrumentsClick() {
    // The project tree's own hide/show belongs to the document form.
    TFFileEditor* editor = ActiveEditor();
    if (editor && editor->HSInstruments && editor->HSInstruments->OnClick) editor->HSInstruments->OnClick(*editor->HSInstruments);
}

void TFProgramModule::MIPropertiesClick() {
    TFFileEditor* editor = ActiveEditor();
    if (editor && editor->HSProperties && editor->HSProperties->OnClick) editor->HSProperties->OnClick(*editor->HSProperties);
}

// --- the reopen thumbnails ---------------------------------------------------------------------

namespace {

constexpr const char* ReopenSection = "Reopen";
// The files whose reading failed or took too long, by key, newest first.
constexpr const char* UnreadValue = "UnreadThumbnails";
constexpr size_t UnreadLimit = 40;
// Readers running at once.
constexpr int ReadersAtOnce = 2;
// The picture's size when the window has none yet.
constexpr int DefaultPictureWidth = 300;
constexpr int DefaultPictureHeight = 400;

// A file as its thumbnail knows it: its path, size and time of its last
// change (a changed file gets a new key); empty when the file cannot be
// looked at.
QString ReopenFileKey(const std::string& fileName) {
    std::error_code error;
    const auto size = std::filesystem::file_size(fileName, error);
    if (error) return {};
    const auto changed = std::filesystem::last_write_time(fileName, error);
    if (error) return {};
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    if (error) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::fromStdString(path.string()));
    hash.addData(QByteArray::number(static_cast<qulonglong>(size)));
    hash.addData(QByteArray::number(static_cast<qlonglong>(changed.time_since_epoch().count())));
    return QString::fromLatin1(hash.result().toHex());
}

// The picture of a file's thumbnail in the user's cache folder, named by
// its key; empty without a cache folder.
QString ReopenPicturePath(const QString& key) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || key.isEmpty()) return {};
    return cache + "/Quavertone/thumbnails/" + key + ".png";
}

constexpr const char* ReopenPictureName = "ReopenPicture";

// Shows a thumbnail's picture over its window, as large as the window.
void ShowReopenPicture(QWidget* window, const QImage& picture) {
    if (!window) return;
    auto* label = new QLabel(window);
    label->setObjectName(ReopenPictureName);
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(picture));
    label->setGeometry(window->rect());
    label->show();
}

} // namespace

void TFProgramModule::TQVReopenThumbnail::StopReader() {
    QProcess* reader = Reader.data();
    if (!reader) return;
    Reader = nullptr;
    // Nothing of it is reported any more.
    reader->disconnect();
    reader->kill();
    reader->waitForFinished(1000);
    delete reader;
}

std::vector<std::string> TFProgramModule::FailedReopenReads() const {
    std::vector<std::string> keys;
    const QString stored = QString::fromStdString(FStore.ReadRegString(ReopenSection, UnreadValue, std::string()));
    for (const QString& key : stored.split(',', Qt::SkipEmptyParts)) keys.push_back(key.toStdString());
    return keys;
}

bool TFProgramModule::StartReopenReads() {
    bool done = false;
    int running = 0;
    for (const TQVReopenThumbnail& thumbnail : FReopenThumbnails) running += thumbnail.Reader ? 1 : 0;
    std::vector<std::string> failed;
    bool failedRead = false;
    for (TQVReopenThumbnail& thumbnail : FReopenThumbnails) {
        if (thumbnail.Read || thumbnail.Reader) continue;
        const QString key = ReopenFileKey(thumbnail.FileName);
        const QString cached = ReopenPicturePath(key);
        // A file read once shows the picture kept of it, unread.
        if (!cached.isEmpty() && QFileInfo::exists(cached)) {
            const QImage picture(cached);
            if (!picture.isNull()) {
                ShowReopenPicture(thumbnail.Window.data(), picture);
                thumbnail.Pictured = thumbnail.Read = true;
                done = true;
                continue;
            }
        }
        if (!failedRead) {
            failed = FailedReopenReads();
            failedRead = true;
        }
        // A file that cannot be looked at, is no file, is too large, or
        // failed or took too long before (unchanged since) leaves an empty
        // thumbnail, unread.
        std::error_code error;
        const bool regular = !key.isEmpty() && std::filesystem::is_regular_file(thumbnail.FileName, error);
        const auto size = regular ? std::filesystem::file_size(thumbnail.FileName, error) : 0;
        const bool readable = regular && !error && size <= static_cast<uintmax_t>(std::max<int64_t>(0, ReopenReadBytes)) &&
                              std::find(failed.begin(), failed.end(), key.toStdString()) == failed.end();
        if (!readable) {
            thumbnail.Read = true;
            done = true;
            continue;
        }
        if (running >= ReadersAtOnce) continue;
        ++running;

        // The picture goes where it is kept (without a cache folder, to a
        // temporary file read back at once).
        QString picture = cached;
        if (picture.isEmpty())
            picture = QDir::temp().filePath(QString("quavertone-thumbnail-%1-%2.png")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(key));
        QDir().mkpath(QFileInfo(picture).absolutePath());
        QWidget* window = thumbnail.Window.data();
        const bool sized = window && window->width() >= 32 && window->height() >= 32;
        const int width = sized ? window->width() : DefaultPictureWidth;
        const int height = sized ? window->height() : DefaultPictureHeight;

        auto* reader = new QProcess(this);
        thumbnail.Reader = reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        reader->setProcessEnvironment(environment);
        reader->setStandardOutputFile(QProcess::nullDevice());
        reader->setStandardErrorFile(QProcess::nullDevice());
        const rlim_t memory = static_cast<rlim_t>(std::max<int64_t>(ReopenReadMemory, 64 * 1024 * 1024));
        reader->setChildProcessModifier([memory] {
            // Its memory is bounded, it gives the window's process the
            // processor first, and it ends with the program.
            const rlimit limit{memory, memory};
            setrlimit(RLIMIT_AS, &limit);
            setpriority(PRIO_PROCESS, 0, 10);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        const std::string fileName = thumbnail.FileName;
        const auto ended = [this, fileName, key, picture](bool ran) {
            try {
                ReopenReadEnded(fileName, key, picture, ran);
            } catch (...) {
            }
        };
        connect(reader, &QProcess::finished, this, [ended, reader](int code, QProcess::ExitStatus status) {
            ended(status == QProcess::NormalExit && code == 0 && !reader->property("qvTooLong").toBool());
        });
        connect(reader, &QProcess::errorOccurred, this, [this, fileName, reader](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;
            // No reader here: not the file's fault, so nothing is remembered.
            qWarning("Quavertone7: the thumbnail reader could not be started: %s",
                     qPrintable(reader->errorString()));
            for (TQVReopenThumbnail& t : FReopenThumbnails)
                if (t.Reader == reader) {
                    t.Reader = nullptr;
                    t.Read = true;
                }
            reader->disconnect(this);
            reader->deleteLater();
            QTimer::singleShot(0, this, [this] {
                try {
                    PReopenResize();
                } catch (...) {
                }
            });
        });
        // One that takes too long is stopped: it failed (once it has ended).
        auto* limit = new QTimer(reader);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, reader, [reader] {
            reader->setProperty("qvTooLong", true);
            reader->kill();
        });
        limit->start(std::max(1, ReopenReadMilliseconds));
        const std::string program = ReopenReaderProgram.empty() ? FProgramFolder + "Quavertone7" : ReopenReaderProgram;
        reader->start(QString::fromStdString(program),
                      {QString::fromLatin1(kReopenThumbnailSwitch.data(), kReopenThumbnailSwitch.size()),
                       QString::fromStdString(fileName), picture, QString::number(width), QString::number(height)});
    }
    return done;
}

void TFProgramModule::ReopenReadEnded(const std::string& fileName, const QString& key, const QString& picture,
                                      bool ran) {
    auto found = std::find_if(FReopenThumbnails.begin(), FReopenThumbnails.end(),
                              [&](const TQVReopenThumbnail& t) { return t.FileName == fileName && t.Reader; });
    if (found == FReopenThumbnails.end()) return;
    TQVReopenThumbnail& thumbnail = *found;
    QProcess* reader = thumbnail.Reader.data();
    thumbnail.Reader = nullptr;
    thumbnail.Read = true;
    // The process object goes once its end has been handled.
    reader->disconnect(this);
    reader->deleteLater();
    QImage image;
    if (ran) image.load(picture);
    if (ReopenPicturePath(key) != picture) QFile::remove(picture);
    if (!image.isNull()) {
        ShowReopenPicture(thumbnail.Window.data(), image);
        thumbnail.Pictured = true;
    } else {
        QFile::remove(picture);
        // Not read again at the next start while the file stays as it is.
        std::vector<std::string> keys = FailedReopenReads();
        std::erase(keys, key.toStdString());
        keys.insert(keys.begin(), key.toStdString());
        if (keys.size() > UnreadLimit) keys.resize(UnreadLimit);
        std::string stored;
        for (const std::string& k : keys) stored += (stored.empty() ? "" : ",") + k;
        FStore.WriteRegString(ReopenSection, UnreadValue, stored);
    }
    PReopenResize();
}

int RunReopenThumbnailReader(int argc, char** argv) {
    if (argc < 6) return 2;
    const std::string fileName = argv[2];
    const QString pictureName = QString::fromLocal8Bit(argv[3]);
    const int width = std::clamp(std::atoi(argv[4]), 16, 4096);
    const int height = std::clamp(std::atoi(argv[5]), 16, 4096);
    // No window is shown: the page is drawn off the screen. The toolkit
    // gets the program's name alone (a file name is no option of its).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int applicationArgc = 1;
    char* applicationArgv[] = {argv[0], nullptr};
    QApplication application(applicationArgc, applicationArgv);
    try {
        InitProgramPaths(QCoreApplication::applicationFilePath().toStdString());
        RegisterMusicFonts(ProgramFolder());
        InstallFormSkins();
        InstallLayoutEngine();
        InstallEditing();
        InstallInterchange();
        TQVScore score;
        score.LoadFromFile(fileName);
        // As the reopen panel shows a thumbnail: a window on a panel, the
        // first page as wide as the window, no rulers, no scroll bars.
        QWidget panel;
        panel.resize(width, height);
        TQVWindow window(&panel);
        window.Style = TQVWindowStyle::wsPreview;
        window.Rule().SetVisible(false);
        window.SetScrollVisible(false);
        window.SetScore(&score);
        window.setGeometry(0, 0, width, height);
        panel.show();
        QApplication::processEvents();
        window.ZoomToPageWidth();
        QApplication::processEvents();
        const QImage picture = window.grab().toImage();
        window.SetScore(nullptr);
        if (picture.isNull()) return 3;
        // Written beside its place, then put there: a half-written picture
        // never stands where it is looked for.
        QSaveFile file(pictureName);
        if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG")) return 3;
        return file.commit() ? 0 : 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (...) {
        return 1;
    }
}

void TFProgramModule::PReopenResize() {
    if (FReopenThumbnails.empty() || !PReopen || !PReopen->isVisible()) return;
    const TQVSettingsValues& values = FSettings.Values();
    const int horz = std::max(1, values.ReopenHorz);
    const int vert = std::max(1, values.ReopenVert);
    const double cellWidth = std::max(1.0, (PReopen->width() - 48) / static_cast<double>(horz));
    const double cellHeight = std::max(1.0, (PReopen->height() - 48) / static_cast<double>(vert));
    int column = 0;
    int row = 0;
    for (TQVReopenThumbnail& thumbnail : FReopenThumbnails) {
        if (auto* window = dynamic_cast<TQVWindow*>(thumbnail.Window.data())) {
            window->setGeometry(static_cast<int>(std::lround(column * cellWidth)) + 16 * column + 8,
                                static_cast<int>(std::lround(row * cellHeight)) + 16 * row + 8,
                                static_cast<int>(std::lround(cellWidth)), static_cast<int>(std::lround(cellHeight)));
            if (QWidget* picture = window->findChild<QWidget*>(ReopenPictureName)) picture->setGeometry(window->rect());
            if (thumbnail.Read) {
                window->show();
                window->ZoomToPageWidth();
            }
            // Its clicks open its file.
            window->installEventFilter(FReopenWatch);
            for (QWidget* part : window->findChildren<QWidget*>()) part->installEventFilter(FReopenWatch);
        }
        if (++column >= horz) {
            column = 0;
            ++row;
        }
    }
    // After the first paint the pictures are made by readers of their own,
    // the window live meanwhile; each shows when it is ready.
    if (FReopenPainted && StartReopenReads())
        QTimer::singleShot(0, this, [this] {
            try {
                PReopenResize();
            } catch (...) {
            }
        });
}

void TFProgramModule::ReopenThumbnailMouseUp(QWidget* thumbnail) {
    if (!thumbnail) return;
    const std::string fileName = thumbnail->windowTitle().toStdString();
    std::error_code error;
    if (fileName.empty() || !std::filesystem::exists(fileName, error)) return;
    StopPlayback();
    OpenDocument(fileName, false);
    FollowOpenedDocuments();
}

} // namespace qv

namespace qv {

std::function<void()> TFProgramModule::Guarded(std::function<void()> run) {
    return [this, run = std::move(run)] {
        try {
            run();
        } catch (const std::exception& error) {
            ShowMessage(LanguageString("FProgramModule", 13), error.what(), 0, mbOk);
        }
    };
}

} // namespace qv
