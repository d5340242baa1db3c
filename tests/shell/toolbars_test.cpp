// The tool bars: their widths from their items, the bands' minimum widths,
// and the places written at the end that the next start does not read.
#include "tests/shell/shellfixture.h"
#include "tests/shell/shownform.h"

#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "editor/shell/stylebar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace qvtest {
namespace {

class ToolBarsTest : public ShellFixture {
protected:
    qv::TFProgramModule& ShownForm() { return ShowMainForm(MakeForm()); }
    static QToolBar* Band(qv::TFProgramModule& form, const char* name) {
        for (QToolBar* band : form.FCoolBands)
            if (band->objectName() == name) return band;
        return nullptr;
    }
    std::string Stored(const char* name) const {
        return qv::TQVSettingsStore(IniFile().string()).ReadRegString("FProgramModule", name, "");
    }
    static std::string Place(const QWidget* widget) {
        return std::to_string(widget->x()) + "," + std::to_string(widget->y());
    }
};

TEST_F(ToolBarsTest, ABarIsAsWideAsItsItemsAndItsBandAtLeastThat) {
    auto& form = MakeForm();
    qv::TECMenuItem* bar = form.MTFile->Item();
    const int button = bar->ButtonWidth();
    // Each shown item: its own size when above 0, else the button width and
    // a drop-down's arrow.
    const auto expected = [&] {
        int width = 0;
        for (int i = 0; i < bar->GetCount(); ++i) {
            const qv::TECMenuItem* item = bar->GetItem(i);
            if (!item->Visible()) continue;
            const int arrow = item->Kind() == qv::TECItemKind::ikDropDown ? 12 : 0;
            width += item->Height() > 0 ? item->Height() : button + arrow;
        }
        return width;
    };
    ASSERT_GE(bar->GetCount(), 2);
    EXPECT_EQ(form.MTFile->width(), expected());
    // An item with a size of its own counts with it; 0 or less with the
    // bar's button width.
    const int before = form.MTFile->width();
    bar->GetItem(0)->SetHeight(30);
    bar->GetItem(1)->SetHeight(-4);
    form.UpdateToolMenuItems();
    EXPECT_EQ(form.MTFile->width(), expected());
    EXPECT_EQ(form.MTFile->width(), before - button + 30);
    ASSERT_NE(Band(form, "TBFile"), nullptr);
    EXPECT_EQ(Band(form, "TBFile")->minimumWidth(), form.MTFile->width());
    // The editors bar counts the buttons it shows (the closed tools'), each
    // as wide as its caption.
    const int editors = form.MTEditors->width();
    form.ToolSheet(0)->SetVisible(false);
    form.UpdateToolMenuItems();
    EXPECT_EQ(form.MTEditors->width(), editors + form.FToolBarItems[0]->Height());
}

TEST_F(ToolBarsTest, MovedBarsAreWrittenAndShownAtTheirDesignPlaceAgain) {
    std::string design;
    {
        auto& form = ShownForm();
        QToolBar* edit = Band(form, "TBEdit");
        ASSERT_NE(edit, nullptr);
        design = Place(edit);
        // The Edit bar goes to a row of its own.
        form.insertToolBarBreak(edit);
        QApplication::processEvents();
        const std::string moved = Place(edit);
        ASSERT_NE(moved, design);
        form.SaveToolPanelState();
        EXPECT_EQ(Stored("ToolBarEdit"), moved);
        EXPECT_EQ(Stored("ToolBarFile"), Place(Band(form, "TBFile")));
        EXPECT_EQ(Stored("ToolBarMenu"), Place(Band(form, "TBMenu")));
        // The menu area's height: the lowest edge of its bands.
        int bottom = 0;
        for (QToolBar* band : form.FCoolBands)
            if (!band->isHidden()) bottom = std::max(bottom, band->geometry().bottom() + 1);
        EXPECT_GT(bottom, edit->geometry().top());
        EXPECT_EQ(Stored("ToolBar"), std::to_string(bottom));
        Form.reset();
    }
    auto& form = ShownForm();
    EXPECT_EQ(Place(Band(form, "TBEdit")), design);
}

// The style bar is a band of the menu area at its items' width in the
// normal window: every field and button lies inside the window, its band
// hides and shows with the menu area, and its place is written.
TEST_F(ToolBarsTest, TheStyleBarShowsAtItsWidthAndIsStoredWithTheOthers) {
    auto& form = ShownForm();
    qv::TQVStyleBar& styleBar = *form.StyleBar();
    QToolBar* band = Band(form, "TBSettings");
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(band->isHidden());
    int items = 0;
    for (int i = 0; i < styleBar.MTSettings->Item()->GetCount(); ++i) {
        const qv::TECMenuItem* item = styleBar.MTSettings->Item()->GetItem(i);
        items += item->Control() ? item->Control()->width() : styleBar.MTSettings->Item()->ButtonWidth();
    }
    EXPECT_GE(styleBar.MTSettings->width(), items);
    EXPECT_GE(band->width(), styleBar.MTSettings->width());
    EXPECT_EQ(band->minimumWidth(), styleBar.MTSettings->width());
    const QRect window = form.rect();
    for (QWidget* field : std::initializer_list<QWidget*>{styleBar.ENoteStyle, styleBar.EFontName,
                                                          styleBar.EFontSize, styleBar.EFontScale}) {
        ASSERT_TRUE(field->isVisible()) << field->objectName().toStdString();
        const QRect place(field->mapTo(&form, QPoint(0, 0)), field->size());
        EXPECT_TRUE(window.contains(place)) << field->objectName().toStdString();
        EXPECT_GT(field->visibleRegion().boundingRect().width(), field->width() / 2) << field->objectName().toStdString();
    }
    form.HSMenuClick();
    EXPECT_TRUE(band->isHidden());
    form.HSMenuClick();
    EXPECT_FALSE(band->isHidden());
    QApplication::processEvents();
    form.SaveToolPanelState();
    EXPECT_EQ(Stored("ToolBarSettings"), Place(band));
}

// A right click on a tool bar, the menu bar's row or the tool tabs' strip
// outside a tab opens no menu (the toolkit's own list of bars, without
// captions, whose first entry hid the menu bar, opened there).
TEST_F(ToolBarsTest, ARightClickOnTheBarsOpensNoMenu) {
    auto& form = ShownForm();
    std::vector<QWidget*> places(form.FCoolBands.begin(), form.FCoolBands.end());
    places.push_back(form.PCTools);
    places.push_back(form.PToolsClient);
    int menus = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            ++menus;
            popup->close();
        }
    });
    closer.start(20);
    for (QWidget* place : places) {
        const QPoint at(place->width() - 3, place->height() - 3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, place->mapToGlobal(at));
        QApplication::sendEvent(place, &event);
        QApplication::processEvents();
    }
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(form.createPopupMenu(), nullptr);
}

} // namespace
} // namespace qvtest
