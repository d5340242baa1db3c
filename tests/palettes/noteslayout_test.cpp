// The notes palette's arrangements, docking rules and painted faces; the
// grabs of both arrangements go to the pages folder.
#include "tests/palettes/notesfixture.h"

#include "controls/scroll/scrollpanel.h"
#include "editor/palettes/paletteupdown.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace qvtest {
namespace {

using NotesLayoutTest = TNotesTest;

// Shown widgets of the scrolling area whose rectangles overlap.
std::vector<std::string> Overlaps(const qv::TFNotes& notes) {
    // Only direct children are looked at. They share the panel's coordinates, so their geometries
    // compare directly. A child without an object name is left out, since the result identifies
    // widgets by name.
    std::vector<const QWidget*> shown;
    for (const QObject* child : notes.SPNotes->children())
        if (const auto* w = qobject_cast<const QWidget*>(child);
            w && qv::TFNotes::Shown(w) && !w->objectName().isEmpty())
            shown.push_back(w);
    std::vector<std::string> overlaps;
    // The inner index starts past the outer one, so a pair is reported once and a widget is not
    // compared with itself. Rectangles that merely touch do not intersect in Qt.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                overlaps.push_back(shown[i]->objectName().toStdString() + "/" + shown[j]->objectName().toStdString());
    return overlaps;
}

void Grab(QWidget& widget, const std::string& name) {
    // mkpath also succeeds when the folder is already there, so repeated grabs need no check.
    QDir().mkpath(QV_PAGES_DIR "/palettes");
    widget.grab().toImage().save(QString::fromStdString(std::string(QV_PAGES_DIR "/palettes/") + name + ".png"));
}

TEST_F(NotesLayoutTest, RowsAndColumnsPlaceEveryShownButtonApart) {
    qv::TFNotes& notes = MakeNotes();
    notes.resize(1400, 60);
    notes.Arrange(true);
    EXPECT_FALSE(notes.ColumnLayout());
    EXPECT_EQ(Overlaps(notes), std::vector<std::string>{});
    // The first row starts at 2 and one pixel separates it from the second. A button 22 high puts
    // the second row at 2 + 22 + 1 = 25, the height plus 3.
    EXPECT_EQ(notes.CBNote->y(), 2);
    EXPECT_EQ(notes.CBPause->y(), notes.CBNote->height() + 3);
    EXPECT_EQ(notes.CBNote2->x(), notes.CBNote->x() + notes.CBNote->width() + 1);
    // The content width is the right edge of CBStopped, moved into the palette's coordinates by
    // the panel's own x, plus a margin of 9.
    EXPECT_EQ(notes.FContentWidth, notes.CBStopped->x() + notes.CBStopped->width() + notes.SPNotes->x() + 9);
    EXPECT_EQ(notes.CBMultiplyNotes->pos(), notes.CBQuickNotes->pos());
    // Expanded, the seven pairs of further articulations come in as columns.
    const int collapsed = notes.FContentWidth;
    notes.SetAcceptsExpanded(true);
    // Seven columns of 25 pixels make the palette 175 wider, and collapsing must give back exactly
    // the old width.
    EXPECT_EQ(notes.FContentWidth, collapsed + 7 * 25);
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBWedgePressurePercussive2));
    EXPECT_EQ(Overlaps(notes), std::vector<std::string>{});
    notes.SetAcceptsExpanded(false);
    EXPECT_EQ(notes.FContentWidth, collapsed);

    // Setting the field moves no widget by itself; the Arrange after it places them.
    notes.FButtonAlign = 1;
    notes.resize(120, 1200);
    notes.Arrange(true);
    EXPECT_TRUE(notes.ColumnLayout());
    EXPECT_EQ(Overlaps(notes), std::vector<std::string>{});
    EXPECT_EQ(notes.CBClef->x(), notes.CBAccolade->x() + notes.CBAccolade->width() + 1);
    EXPECT_EQ(notes.FContentHeight, notes.CBStopped->y() + notes.CBStopped->height() + notes.SPNotes->y() + 26);
    EXPECT_GE(notes.FContentWidth, notes.CBDrumName->width());
    // The up-down beside the repeated measure changes their number.
    EXPECT_EQ(notes.UDRepeatBar->x(), notes.CBRepeatBar->x() + notes.CBRepeatBar->width() + 1);
    EXPECT_EQ(notes.UDRepeatBar->y(), notes.CBRepeatBar->y());
    // One step takes the stored number to 1, while the hint counts from one and so reads (2).
    notes.UDRepeatBar->Step(1);
    EXPECT_EQ(notes.GetRepeatBar(), 1);
    EXPECT_EQ(notes.CBRepeatBar->toolTip().toStdString(), "Repeat measure (2)");
}

// While docked, the host's ToolsVertical decides between rows and columns; while floating,
// FButtonAlign does.
TEST_F(NotesLayoutTest, DockedPlaceAndAlignChooseTheArrangement) {
    TNotesHost& host = MakeNotesHost();
    qv::TFNotes& notes = MakeNotes();
    // Docked beside vertical tool tabs: columns whatever the stored alignment.
    notes.FAttached = true;
    host.ToolsVertical = true;
    notes.Arrange(false);
    EXPECT_TRUE(notes.ColumnLayout());
    EXPECT_FALSE(qv::TFNotes::Shown(notes.CBAttach));
    // Rotate while docked does nothing.
    notes.Rotate();
    EXPECT_EQ(notes.FButtonAlign, 0);
    host.ToolsVertical = false;
    // No Arrange comes between: ColumnLayout works out its answer from the host's present state
    // when it is asked.
    EXPECT_FALSE(notes.ColumnLayout());
    // Floating: the stored alignment, flipped and stored by Rotate.
    notes.FAttached = false;
    notes.Rotate();
    EXPECT_EQ(notes.FButtonAlign, 1);
    EXPECT_TRUE(notes.ColumnLayout());
    EXPECT_EQ(host.Store.ReadRegInteger("FNotes", "ButtonAlign", 0), 1);
    EXPECT_TRUE(qv::TFNotes::Shown(notes.CBAttach));
    notes.CBAttachClick(*notes.CBAttach);
    EXPECT_EQ(host.AttachCalls, std::vector<bool>{true});
}

TEST_F(NotesLayoutTest, ADragEndingNearItsStartChangesNothing) {
    TNotesHost& host = MakeNotesHost();
    qv::TFNotes& notes = MakeNotes();
    notes.resize(300, 80);
    host.DragStart = QPoint(500, 400);
    // The drag began at (500, 400), so this end is off by exactly 40 both ways and still counts as
    // no move. In the next call 41 in one direction is enough to undock.
    notes.FormEndDock(540, 360);
    EXPECT_TRUE(host.AttachCalls.empty());
    notes.FormEndDock(541, 400);
    EXPECT_EQ(host.AttachCalls, std::vector<bool>{false});
    // QRect::bottomLeft lies on the last pixel row inside the rectangle, hence the added 1. With a
    // height of 80 the top goes to 320 and the lower edge meets the drop point at 400.
    EXPECT_EQ(notes.geometry().bottomLeft() + QPoint(0, 1), QPoint(541, 400));
}

TEST_F(NotesLayoutTest, PaintedFacesShowTheChoicesAndThePressedShadow) {
    qv::TFNotes& notes = MakeNotes();
    notes.resize(1300, 56);
    notes.Arrange(true);
    // Every painted face draws something, and pressed differently.
    for (qv::TECCharButton* button : {notes.CBTempo, notes.CBVorschlag, notes.CBTreole, notes.CBTremolo,
                                      notes.CBRepeatBar, notes.CBRepeatNote, notes.CBDot, notes.CBSlide,
                                      notes.CBGlissando, notes.CBMeasurePause, notes.CBHeadStyle, notes.CBClef,
                                      notes.CBTone, notes.CBSize, notes.CBAccolade, notes.CBPointNotes}) {
        button->SetDown(false);
        const QImage up = button->RenderFace();
        button->SetDown(true);
        const QImage down = button->RenderFace();
        EXPECT_NE(up, down) << button->objectName().toStdString();
        // A flat picture in the colour of one pixel near the top edge stands for a face with
        // nothing drawn on it; a real face must differ from it.
        QImage blank(up.size(), up.format());
        blank.fill(up.pixel(up.width() / 2, 1));
        EXPECT_NE(up, blank) << button->objectName().toStdString();
    }
    // More strokes, more ink.
    const auto ink = [](const QImage& image) {
        // Ink is a pixel more than half opaque and darker than grey 80, so pale shading and
        // transparent ground do not count.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) dark += qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 80;
        return dark;
    };
    // The loop above left the button pressed, and a pressed face differs from a released one. Both
    // counts must come from the released state.
    notes.CBTremolo->SetDown(false);
    const int one = ink(notes.CBTremolo->RenderFace());
    notes.UDTremolo->Step(1);
    notes.UDTremolo->Step(1);
    EXPECT_GT(ink(notes.CBTremolo->RenderFace()), one);
}

TEST_F(NotesLayoutTest, GrabsOfBothArrangementsFloatingAndDocked) {
    TNotesHost& host = MakeNotesHost();
    qv::TFNotes& notes = MakeNotes();
    notes.UDDot->Step(1);
    notes.UDTremolo->Step(1);
    notes.CBNote4->SetDown(true);
    notes.CBStaccato->SetDown(true);
    notes.CBLigaUp->SetDown(true);
    notes.TreoleChosen(5, 4, true, false, true);
    notes.ClefChosen(2, true);
    notes.CBNote8->SetDown(true);
    notes.CBDot->SetDown(true);
    notes.show();
    notes.Arrange(true);
    // The width is known only after Arrange has worked out FContentWidth, so the resize follows
    // it.
    notes.resize(notes.FContentWidth, 56);
    Grab(notes, "notes-floating-row");
    notes.Rotate();
    notes.resize(notes.FContentWidth + 20, 900);
    Grab(notes, "notes-floating-column");
    // Docked: the client panel in a strip of the main window.
    notes.FAttached = true;
    host.ToolsVertical = false;
    notes.Arrange(true);
    notes.resize(900, 56);
    Grab(notes, "notes-docked-horizontal");
    host.ToolsVertical = true;
    notes.Arrange(true);
    notes.resize(110, 700);
    Grab(notes, "notes-docked-vertical");
    // Nothing is compared here: the test passes once the four pictures have been grabbed.
    SUCCEED();
}

} // namespace
} // namespace qvtest
