// The notes palette's head-style button shows the chosen head style with the
// painter the head-style chooser uses; a grab of the four faces, up and
// pressed, goes to the pages folder.
#include "tests/palettes/notesfixture.h"

#include "controls/buttons/charbutton.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

namespace qvtest {
namespace {

using HeadStyleFaceTest = TNotesTest;

// Counts the pixels that are both more than half opaque and dark (gray below 80), so a face that
// is transparent or only pale button colour gives 0 although the image has a size.
int Ink(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 80;
    return dark;
}

TEST_F(HeadStyleFaceTest, EachHeadStyleHasItsOwnFace) {
    qv::TFNotes& notes = MakeNotes();
    std::vector<QImage> up, pressed;
    for (int style = 1; style <= 4; ++style) {
        notes.HeadStyleChosen(style);
        ASSERT_EQ(notes.FHeadStyle, style);
        notes.CBHeadStyle->SetDown(false);
        up.push_back(notes.CBHeadStyle->RenderFace());
        notes.CBHeadStyle->SetDown(true);
        pressed.push_back(notes.CBHeadStyle->RenderFace());
    }
    // Index i holds style i + 1 in both lists. Each face must have ink in both states, but only
    // the up faces are compared with each other.
    for (size_t i = 0; i < up.size(); ++i) {
        EXPECT_GT(Ink(up[i]), 0) << "style " << i + 1;
        EXPECT_GT(Ink(pressed[i]), 0) << "style " << i + 1;
        for (size_t j = i + 1; j < up.size(); ++j) EXPECT_NE(up[i], up[j]) << "styles " << i + 1 << ", " << j + 1;
    }

    const QSize cell = up[0].size();
    // One white pixel runs around and between the cells: four columns need five gaps and two rows
    // need three.
    QImage sheet(cell.width() * 4 + 5, cell.height() * 2 + 3, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        // The inner block ends the painter before the sheet is saved.
        QPainter painter(&sheet);
        for (int i = 0; i < 4; ++i) {
            painter.drawImage(1 + i * (cell.width() + 1), 1, up[size_t(i)]);
            painter.drawImage(1 + i * (cell.width() + 1), 2 + cell.height(), pressed[size_t(i)]);
        }
    }
    QDir().mkpath(QV_PAGES_DIR "/palettes");
    EXPECT_TRUE(sheet.save(QV_PAGES_DIR "/palettes/notes-headstyle-faces.png"));
}

} // namespace
} // namespace qvtest
