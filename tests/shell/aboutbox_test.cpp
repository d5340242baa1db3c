// The about box: version text, picture and outline, closing, paging, links.
#include "controls/language/languageswitch.h"
#include "controls/scroll/scrolltext.h"
#include "editor/shell/aboutbox.h"
#include "editor/shell/splashoutline.h"
#include "tests/shell/shellfixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

using qv::TFAboutModule;

TEST(AboutBox, VersionInTheInterfaceLanguage) {
    EXPECT_EQ(qv::AboutVersionText("ENU"), "Version 7.853");
    EXPECT_EQ(qv::AboutVersionText("DEU"), "Version 7.853");
    EXPECT_EQ(qv::AboutVersionText("RUS"), "Версия 7.853");
    // The adjacent literals join into one word. The comparison is by bytes, so the Cyrillic letter
    // that looks the same would fail here.
    EXPECT_EQ(qv::AboutVersionText("UKR"), "Верс" "i" "я 7.853"); // a Latin "i"
}

TEST(AboutBox, WithoutThePictureShowsItsColourAndClosesOnClickOrKey) {
    // Each way of closing gets a fresh box, since the first one is already closed.
    for (int how = 0; how < 2; ++how) {
        TFAboutModule box("/nonexistent/About.bmp", "ENU");
        EXPECT_TRUE(box.Picture().isNull());
        EXPECT_EQ(box.size(), QSize(TFAboutModule::DesignWidth, TFAboutModule::DesignHeight));
        box.show();
        QApplication::processEvents();
        const QImage face = box.grab().toImage();
        EXPECT_EQ(face.pixelColor(300, 200), QColor(0xB3, 0xCA, 0xCE));
        if (how == 0) {
            // A press alone must close the box; no release is sent. The point lies on the bare
            // face, away from the page buttons, which keep the box open.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 150), box.mapToGlobal(QPointF(300, 150)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        } else {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(&box, &key);
        }
        EXPECT_FALSE(box.isVisible()) << how;
    }
}

TEST(AboutBox, TakesThePictureSizeAndTheSplashOutline) {
    const std::string picture = std::string(QV_PROGRAM_DIR) + "/About.bmp";
    TFAboutModule box(picture, "ENU");
    ASSERT_FALSE(box.Picture().isNull());
    EXPECT_EQ(box.size(), box.Picture().size());
    // The outline is computed for a given size, so it is asked for with the size the box took from
    // the picture.
    EXPECT_EQ(box.mask(), qv::SplashOutline(box.width(), box.height()));
    EXPECT_TRUE(box.mask().contains(QPoint(480, 5)));   // the figure's head
    EXPECT_FALSE(box.mask().contains(QPoint(100, 20))); // above the body, beside the figure
    box.show();
    QApplication::processEvents();
    QDir().mkpath(QString(QV_PAGES_DIR) + "/shell");
    EXPECT_TRUE(box.grab().save(QString(QV_PAGES_DIR) + "/shell/aboutbox.png"));
    // The page buttons page the credits and leave the box open.
    box.CBDevelopersDown->click();
    EXPECT_TRUE(box.isVisible());
    EXPECT_GT(box.STDevelopers->OffsetY(), 0);
}

TEST(AboutBox, PagesTheCreditsByWholeLines) {
    TFAboutModule box("/nonexistent/About.bmp", "ENU");
    qv::TECScrollText& list = *box.STDevelopers;
    const int step = box.PageStep();
    // Takes all lines as equally high and needs a list that is not empty. The checks below then
    // pin the step as the most whole lines that fit: with lines of 14 in a height of 100 it would
    // be 98, as 112 is too much.
    const int line = list.TextHeight() / static_cast<int>(list.Items().size());
    ASSERT_GT(line, 0);
    EXPECT_EQ(step % line, 0);
    EXPECT_LE(step, list.height());
    EXPECT_GT(step + line, list.height());
    box.PageUp(); // at the top: stays
    EXPECT_EQ(list.OffsetY(), 0);
    int pages = 0;
    // The limit ends the test if paging never comes to rest. The normal way out is a PageDown that
    // leaves the offset as it was; every other one must move by a full step, the last included.
    while (pages < 100) {
        const int before = list.OffsetY();
        box.PageDown();
        if (list.OffsetY() == before) break;
        EXPECT_EQ(list.OffsetY(), before + step);
        ++pages;
    }
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 100);
    // Less than one full view of text is left below the offset, so no line remains unseen.
    EXPECT_GT(list.OffsetY(), list.TextHeight() - list.height()); // the last page reached
    while (list.OffsetY() >= 12) box.PageUp();
    // The loop also ends at any offset under 12; this makes sure that paging up came back to
    // exactly 0.
    EXPECT_EQ(list.OffsetY(), 0);
}

TEST(AboutBox, OnlyAWebLinkOpensAndClosesTheBox) {
    TFAboutModule box("/nonexistent/About.bmp", "ENU");
    std::vector<std::string> opened;
    // Takes the place of the real opening, so the test starts no browser and can see which links
    // got through.
    box.OpenUrl = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    EXPECT_TRUE(box.LMail1->isHidden()); // this build has no address
    EXPECT_TRUE(box.LMail2->isHidden());
    box.SetWebAddress("https://example.org/");
    EXPECT_FALSE(box.LMail1->isHidden());
    box.show();
    emit box.LMail1->linkActivated(QStringLiteral("file:///etc/passwd"));
    EXPECT_TRUE(opened.empty());
    // Shown again so that the closing checked next can only come from the web link, whatever the
    // file link did to the box.
    box.show();
    emit box.LMail1->linkActivated(QStringLiteral("https://example.org/"));
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/"}));
}

class AboutCommandTest : public qvtest::ShellFixture {};

TEST_F(AboutCommandTest, UkrainianBoxFromTheHelpMenu) {
    ProgramDir = ProgramDirWithLanguages({"UKR"});
    qv::TFProgramModule& form = MakeForm();
    form.LanguageSwitch()->SetProgramLanguage("UKR");
    // These start values fail the checks at the end, so a menu action that never reaches the hook
    // is noticed.
    std::string version;
    bool hasPicture = false;
    // Stands in for running the box, which would otherwise wait for a user. What is needed is
    // copied out here, while the box is sure to exist.
    form.ExecAboutBox = [&](TFAboutModule& box) {
        version = box.LVersion->text().toStdString();
        hasPicture = !box.Picture().isNull();
    };
    form.AAbout->trigger();
    EXPECT_EQ(version, "Верс" "i" "я 7.853");
    EXPECT_TRUE(hasPicture);
}

} // namespace
