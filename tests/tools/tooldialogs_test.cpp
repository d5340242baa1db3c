// The element dialogs' frame: every row of the table names a dialog with
// its caption, and a dialog keeps its place in the settings when it closes;
// the stored rectangle, placement, skin and keys as each row says.
#include <gtest/gtest.h>

#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/tools/elementdialog.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <set>
#include <string>

namespace {

TEST(ElementFrame, TableRowsAreUniqueAndKnown) {
    std::set<std::string> names;
    for (const qv::TQVElementFrame& frame : qv::ElementFrames()) {
        EXPECT_TRUE(names.insert(frame.FormClass).second) << frame.FormClass;
        EXPECT_TRUE(frame.BoundsParts == 0 || frame.BoundsParts == 2 || frame.BoundsParts == 4);
    }
    EXPECT_STREQ(qv::ElementFrame("TFSizeProperties").Section, "SizeProperties");
    EXPECT_THROW(qv::ElementFrame("TFNothing"), std::out_of_range);
}

TEST(ElementFrame, BoundsWrittenWhenCancelledAndReadBack) {
    const auto path = qvtest::TestTempPath("element-frame.ini");
    std::filesystem::remove(path);
    qv::TQVSettingsStore store(path.string());
    {
        qv::TQVElementDialog dialog("TFClefProperties", &store);
        dialog.resize(200, 100);
        dialog.move(40, 50);
        dialog.reject();
    }
    const std::string bounds = store.ReadRegString("FClefProperties", "Bounds", "");
    EXPECT_FALSE(bounds.empty());
    std::filesystem::remove(path);
}

} // namespace

// --- the frame: the stored rectangle, placement, skin, keys, settings ---------------------------

namespace {

// A stored rectangle as each kind of row takes it back, on a 1000 x 800
// screen, the form at (50, 60) and 200 x 100 before.
TEST(ElementFrame, StoredRectangleTakenBackAsTheRowSays) {
    const qv::TQVElementFrame& reset = qv::ElementFrame("TFPauseCount");    // left, top; reset
    const qv::TQVElementFrame& noReset = qv::ElementFrame("TFBendProperties"); // left, top
    const qv::TQVElementFrame& allFour = qv::ElementFrame("TFImageProperties"); // all four
    ASSERT_TRUE(reset.OffscreenReset);
    ASSERT_FALSE(noReset.OffscreenReset);
    ASSERT_EQ(allFour.BoundsParts, 4);
    const struct {
        const qv::TQVElementFrame& Frame;
        const char* Value;
        QRect Expected;
    } cases[] = {
        {reset, "-5000,-5000,200,100", {0, 0, 200, 100}},
        {noReset, "-5000,-5000,200,100", {-20, 0, 200, 100}},
        {reset, "-150,-90,200,100", {-20, 0, 200, 100}},   // partly off: held, not reset
        {reset, "-201,-101,300,300", {0, 0, 200, 100}},    // the form's own size decides
        {reset, "-200,-100,200,100", {-20, 0, 200, 100}},  // at minus the size: held only
        {noReset, "5000,10,200,100", {980, 10, 200, 100}},
        {noReset, "10,5000,200,100", {10, 780, 200, 100}},
        {noReset, "30,x,200,100", {30, 60, 200, 100}},     // a bad item keeps its coordinate
        {noReset, "30", {30, 60, 200, 100}},
        {noReset, ",70", {50, 70, 200, 100}},
        {noReset, "40,50,300,200", {40, 50, 200, 100}},    // left and top only
        {allFour, "40,50,300,200", {40, 50, 300, 200}},
        {allFour, "40,50,0,200", {40, 50, 200, 100}},      // no size of 0
        {allFour, "40,50,x,y", {40, 50, 200, 100}},
        {reset, "2147483647,-2147483648,200,100", {980, 0, 200, 100}},
        {noReset, "junk", {50, 60, 200, 100}},
    };
    for (const auto& c : cases) {
        QWidget form;
        form.resize(200, 100);
        form.move(50, 60);
        qv::RestoreElementBounds(form, c.Value, c.Frame, QSize(1000, 800));
        EXPECT_EQ(QRect(form.pos(), form.size()), c.Expected) << c.Frame.FormClass << " " << c.Value;
    }
}

class ElementFrameDialog : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(Path); }
    void TearDown() override { std::filesystem::remove(Path); }
    const std::filesystem::path Path = qvtest::TestTempPath("element-frame-dialog.ini");
    qv::TQVSettingsStore Store{Path.string()};
};

// The frame as the dialogs are made: the stored rectangle read back, the
// skin of the row's kind, stay-on-top, the centred forms placed when they
// show; the page-number dialog keeps nothing.
TEST_F(ElementFrameDialog, MadeAsTheRowSays) {
    std::vector<int> skins;
    qv::SetFormSkinHook([&](QWidget*, int kind) {
        skins.push_back(kind);
        return nullptr;
    });
    qv::SetOwnInterfaceStyle(true);
    Store.WriteRegString("FTreoleProperties", "Bounds", "-5000,-5000,10,10");
    Store.WriteRegString("FClefProperties", "Bounds", "30,40,10,10");
    {
        qv::TQVElementDialog dialog("TFPageNumberProperties", &Store);
        EXPECT_EQ(dialog.windowTitle(), "Number properties");
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        dialog.reject();
    }
    EXPECT_EQ(skins, std::vector<int>({2}));
    {
        qv::TQVElementDialog dialog("TFTempoProperties", &Store);
        EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    }
    qv::SetFormSkinHook(nullptr);
    qv::SetOwnInterfaceStyle(false);
    EXPECT_EQ(skins, std::vector<int>({2, 0}));

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    struct TFrameUnderTest : qv::TQVElementDialog {
        using qv::TQVElementDialog::TQVElementDialog;
        void Restore() {
            resize(120, 80);
            RestoreFrame();
        }
    };
    TFrameUnderTest treole("TFTreoleProperties", &Store);
    treole.Restore();
    EXPECT_EQ(treole.pos(), QPoint(0, 0)) << "wholly off screen: back to 0";
    treole.show();
    EXPECT_EQ(treole.pos(), QPoint(0, 0)) << "keeps its place";
    treole.reject();
    TFrameUnderTest clef("TFClefProperties", &Store);
    clef.Restore();
    EXPECT_EQ(clef.pos(), QPoint(30, 40));
    EXPECT_EQ(clef.objectName(), "FClefProperties");
    ASSERT_NE(clef.Language(), nullptr) << "its language record applied";
    clef.show();
    EXPECT_EQ(clef.pos(), QPoint(screen.width() / 2 - 60, screen.height() / 2 - 40)) << "centred";
    clef.reject();

    EXPECT_TRUE(Store.ReadRegString("FPageNumberProperties", "Bounds", "").empty());
    EXPECT_TRUE(Store.ReadRegString("PageNumberProperties", "Bounds", "").empty());
    EXPECT_FALSE(Store.ReadRegString("TempoProperties", "Bounds", "").empty()) << "written when freed unshown";
}

// Esc cancels; F1 opens the row's help topic, where it has one.
TEST_F(ElementFrameDialog, EscCancelsAndF1OpensTheHelpTopic) {
    std::vector<std::string> topics;
    qv::SetShowHelpTopicHook([&](const std::string& topic) { topics.push_back(topic); });
    for (const char* name : {"TFNameProperties", "TFVorschlagProperties", "TFClefProperties"}) {
        qv::TQVElementDialog dialog(name, &Store);
        dialog.setResult(-1);
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &f1);
        EXPECT_EQ(dialog.result(), -1) << name << ": F1 leaves it open";
        dialog.show();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &esc);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << name;
        EXPECT_FALSE(dialog.isVisible()) << name;
    }
    qv::SetShowHelpTopicHook(nullptr);
    EXPECT_EQ(topics, std::vector<std::string>({"TextProp", "GraceNoteProp"}));
}

// OK refused: the program's message box, the dialog stays open; OK
// allowed: the dialog is accepted.
TEST_F(ElementFrameDialog, RefusedOkShowsTheMessageAndStaysOpen) {
    struct TChecked : qv::TQVElementDialog {
        TChecked(qv::TQVSettingsStore* store) : qv::TQVElementDialog("TFSizeProperties", store) {
            MakeOkCancel(new QVBoxLayout(this));
            RestoreFrame();
        }
        bool Allow = false;
        bool CanAccept() override {
            if (!Allow) Refuse(0, 1);
            return Allow;
        }
    } dialog(&Store);
    EXPECT_EQ(dialog.BBOk->text(), "&Ok");
    EXPECT_TRUE(dialog.BBOk->isDefault());
    std::vector<std::string> boxes;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = dynamic_cast<qv::TFMessageBlock*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->windowTitle().toStdString());
            box->Buttons().front()->click();
        }
    });
    answer.start();
    dialog.show();
    dialog.setResult(-1);
    dialog.BBOk->click();
    EXPECT_EQ(boxes, std::vector<std::string>({"Time Signature"}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), -1);
    dialog.Allow = true;
    dialog.BBOk->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace
