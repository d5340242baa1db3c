// The left column of the document form: folding the property panel and the
// whole column, dragging their splitters, and the sizes and states kept in
// the settings store from one form to the next.
#include "tests/document/testhost.h"

#include "controls/buttons/hideshow.h"
#include "controls/common/imagelist.h"

#include <QPainter>
#include <QSplitter>
#include <QSplitterHandle>

namespace qvtest {
namespace {

using namespace qv;

class SidePanelsTest : public TDocumentTest {
protected:
    // A form shown at the size of a main form's tab.
    TFFileEditor& ShownForm() {
        TFFileEditor& editor = OpenScore();
        editor.PClient->resize(1000, 700);
        editor.PClient->show();
        QApplication::processEvents();
        return editor;
    }
    // A new form on the same settings, as after closing and reopening the
    // program.
    TFFileEditor& Reopen() {
        Editor.reset();
        Host.reset();
        return ShownForm();
    }
    // Drags a splitter's handle by that many pixels (down or right).
    static void DragHandle(QSplitter& splitter, int by) {
        QSplitterHandle* handle = splitter.handle(1);
        const QPointF from(handle->width() / 2.0, handle->height() / 2.0);
        const QPointF to = splitter.orientation() == Qt::Vertical ? from + QPointF(0, by) : from + QPointF(by, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        QApplication::processEvents();
    }
    int StoredInt(const char* name) { return Host->Store.ReadRegInteger("FFileEditor", name, -1); }
    bool StoredBool(const char* name) { return Host->Store.ReadRegBool("FFileEditor", name, false); }
};

TEST_F(SidePanelsTest, NewFormShowsTreeAbovePanelBesideTheScore) {
    TFFileEditor& editor = ShownForm();
    EXPECT_TRUE(editor.FLeftShown);
    EXPECT_TRUE(editor.FPropertiesShown);
    EXPECT_EQ(editor.PLeft->width(), editor.LeftWidth);
    EXPECT_EQ(editor.PLeftBottom->height(), editor.PropertiesHeight);
    EXPECT_EQ(editor.PTracks->geometry().bottom() < editor.PLeftBottom->y(), true);
    EXPECT_EQ(editor.PEditor->geometry().right(), 999);
    EXPECT_GT(editor.PEditor->x(), editor.PLeft->geometry().right());
    // The column's tab on its right edge, the panel's on the tree's lower
    // edge; both show the arrows that fold.
    EXPECT_EQ(editor.HSInstruments->x(), editor.PEditor->x());
    EXPECT_EQ(editor.HSProperties->geometry().bottom(), editor.PTracks->geometry().bottom());
    EXPECT_FALSE(editor.HSProperties->isHidden());
    EXPECT_EQ(editor.HSInstruments->Image(), 0);
    EXPECT_EQ(editor.HSInstruments->OverImage(), 1);
    EXPECT_EQ(editor.HSProperties->Image(), 4);
    EXPECT_EQ(editor.HSProperties->OverImage(), 5);
    EXPECT_EQ(editor.HSProperties->toolTip().toStdString(), editor.Message(216));
    EXPECT_EQ(editor.HSInstruments->toolTip().toStdString(), editor.Message(218));
}

TEST_F(SidePanelsTest, FoldedPanelKeepsItsHeightAcrossReopening) {
    TFFileEditor& editor = ShownForm();
    int rebuilds = 0;
    editor.RebuildPropertyPanel = [&] { ++rebuilds; };
    // The user made the panel 180 high, then folds it.
    editor.PropertiesHeight = 180;
    editor.ArrangePanels();
    ASSERT_EQ(editor.PLeftBottom->height(), 180);
    ClickWidget(editor.HSProperties);
    EXPECT_FALSE(editor.FPropertiesShown);
    EXPECT_TRUE(editor.PLeftBottom->isHidden());
    EXPECT_EQ(editor.PTracks->height(), editor.PLeft->height());
    EXPECT_EQ(editor.HSProperties->Image(), 6);
    EXPECT_EQ(editor.HSProperties->toolTip().toStdString(), editor.Message(217));
    EXPECT_EQ(editor.HSProperties->geometry().bottom(), editor.PLeft->height() - 1);
    EXPECT_FALSE(StoredBool("PropertiesHide"));
    EXPECT_EQ(StoredInt("PropertiesHeight"), 180);
    EXPECT_EQ(rebuilds, 0);

    // The next start shows it folded; unfolding brings 180 back and the
    // panel is built for what is selected now.
    TFFileEditor& again = Reopen();
    again.RebuildPropertyPanel = [&] { ++rebuilds; };
    EXPECT_FALSE(again.FPropertiesShown);
    EXPECT_TRUE(again.PLeftBottom->isHidden());
    ClickWidget(again.HSProperties);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(again.PLeftBottom->height(), 180);
    EXPECT_TRUE(StoredBool("PropertiesHide"));
}

TEST_F(SidePanelsTest, DraggedSplittersWriteTheirSizesAtOnce) {
    TFFileEditor& editor = ShownForm();
    const int before = editor.PLeftBottom->height();
    DragHandle(*editor.SLeftTop, before - 250);
    EXPECT_EQ(editor.PLeftBottom->height(), 250);
    EXPECT_EQ(editor.PropertiesHeight, 250);
    EXPECT_EQ(StoredInt("PropertiesHeight"), 250);
    EXPECT_EQ(editor.HSProperties->geometry().bottom(), editor.PTracks->geometry().bottom());

    const int width = editor.PLeft->width();
    DragHandle(*editor.SLeft, 40);
    EXPECT_EQ(editor.PLeft->width(), width + 40);
    EXPECT_EQ(StoredInt("LeftWidth"), width + 40);
    EXPECT_EQ(editor.HSInstruments->x(), editor.PEditor->x());
}

TEST_F(SidePanelsTest, FoldedColumnGivesTheScoreTheWholeWidth) {
    TFFileEditor& editor = ShownForm();
    DragHandle(*editor.SLeft, 30);
    const int width = editor.PLeft->width();
    ClickWidget(editor.HSInstruments);
    EXPECT_FALSE(editor.FLeftShown);
    EXPECT_TRUE(editor.PLeft->isHidden());
    EXPECT_EQ(editor.PEditor->geometry(), QRect(0, 0, 1000, 700));
    EXPECT_EQ(editor.QVWindow->width(), 1000);
    EXPECT_EQ(editor.HSInstruments->x(), 0);
    EXPECT_EQ(editor.HSInstruments->Image(), 2);
    EXPECT_EQ(editor.HSInstruments->toolTip().toStdString(), editor.Message(219));
    EXPECT_TRUE(editor.HSProperties->isHidden());
    EXPECT_FALSE(StoredBool("InstrumentsHide"));
    EXPECT_EQ(StoredInt("LeftWidth"), width);

    TFFileEditor& again = Reopen();
    EXPECT_TRUE(again.PLeft->isHidden());
    EXPECT_EQ(again.PEditor->width(), 1000);
    ClickWidget(again.HSInstruments);
    EXPECT_EQ(again.PLeft->width(), width);
    EXPECT_EQ(again.PEditor->geometry().right(), 999);
    EXPECT_TRUE(StoredBool("InstrumentsHide"));
}

// Stored sizes the form cannot show: the column is at least 30 wide, and
// the score area and the tree always keep room.
TEST_F(SidePanelsTest, StoredSizesAreCutToWhatTheFormShows) {
    struct TCase {
        int LeftWidth, PropertiesHeight;
    };
    for (const TCase& c : {TCase{10, -40}, TCase{100000, 100000}, TCase{-7, 0}}) {
        Editor.reset();
        Host.reset();
        Preset("FFileEditor", "LeftWidth", c.LeftWidth);
        Preset("FFileEditor", "PropertiesHeight", c.PropertiesHeight);
        TFFileEditor& editor = ShownForm();
        SCOPED_TRACE(c.LeftWidth);
        EXPECT_GE(editor.PLeft->width(), 30);
        EXPECT_GE(editor.PEditor->width(), 200);
        EXPECT_GE(editor.PTracks->height(), 60);
        EXPECT_GT(editor.PLeftBottom->height(), 0);
        EXPECT_LT(editor.LeftWidth, 100000);
        EXPECT_LT(editor.PropertiesHeight, 100000);
    }
    // A folded column of 10 comes back 30 wide.
    Editor.reset();
    Host.reset();
    Preset("FFileEditor", "LeftWidth", 10);
    PresetBool("FFileEditor", "InstrumentsHide", false);
    TFFileEditor& editor = ShownForm();
    ClickWidget(editor.HSInstruments);
    EXPECT_EQ(editor.PLeft->width(), 30);
}

// Pictures of the form with its column shown and folded (the tabs drawn
// with the main form's arrows).
TEST_F(SidePanelsTest, GrabsOfTheFormFoldedAndUnfolded) {
    TFFileEditor& editor = ShownForm();
    TECImageList images(12, 12);
    for (int arrow = 0; arrow < 8; ++arrow) {
        QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setBrush(arrow % 2 ? QColor(0, 84, 190) : QColor(64, 64, 64));
        painter.setPen(Qt::NoPen);
        const QPolygonF shapes[4] = {QPolygonF({QPointF(3, 6), QPointF(8, 2), QPointF(8, 10)}),
                                     QPolygonF({QPointF(9, 6), QPointF(4, 2), QPointF(4, 10)}),
                                     QPolygonF({QPointF(6, 9), QPointF(2, 4), QPointF(10, 4)}),
                                     QPolygonF({QPointF(6, 3), QPointF(2, 8), QPointF(10, 8)})};
        painter.drawPolygon(shapes[arrow / 2]);
        painter.end();
        images.Add(image);
    }
    editor.HSInstruments->SetImages(&images);
    editor.HSProperties->SetImages(&images);
    editor.PTracks->setAutoFillBackground(true);
    editor.PTracks->setPalette(QPalette(QColor(230, 240, 250)));
    editor.PLeftBottom->setAutoFillBackground(true);
    editor.PLeftBottom->setPalette(QPalette(QColor(250, 245, 225)));
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "sidepanels-unfolded"));
    editor.HSPropertiesClick();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "sidepanels-properties-folded"));
    editor.HSInstrumentsClick();
    EXPECT_TRUE(SaveDocumentGrab(*editor.PClient, "sidepanels-column-folded"));
    editor.HSInstruments->SetImages(nullptr);
    editor.HSProperties->SetImages(nullptr);
}

} // namespace
} // namespace qvtest
