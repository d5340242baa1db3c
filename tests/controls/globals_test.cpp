/*
 * Checks process-wide helpers: the form skin hook, popup placement, folders taken from the program
 * path, and the MIDI name tables. The skin hook and the style switch are shared state, so the test
 * that sets them also resets them at its end.
 */
#include "controls/globals/globals.h"
#include "controls/globals/nametables.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace qv;

TEST(Globals, FormSkinsOnlyWithTheOwnStyleAndAKindOfZeroToFour) {
    QWidget form;
    std::vector<int> kinds;
    // The address serves as a recognisable pointer value and is not dereferenced here; the hook
    // has to hand back this very pointer.
    auto* designer = reinterpret_cast<TECFormDesigner*>(&kinds);
    SetFormSkinHook([&](QWidget*, int kind) {
        kinds.push_back(kind);
        return designer;
    });
    SetOwnInterfaceStyle(false);
    EXPECT_EQ(ApplyFormSkin(&form, 0), nullptr);
    SetOwnInterfaceStyle(true);
    for (int kind : {-1, 0, 4, 5})
        EXPECT_EQ(ApplyFormSkin(&form, kind), kind >= 0 && kind <= 4 ? designer : nullptr);
    EXPECT_EQ(kinds, (std::vector<int>{0, 4}));
    // The hook holds a reference to the local kinds, so it is removed before the test returns.
    SetFormSkinHook(nullptr);
    EXPECT_EQ(ApplyFormSkin(&form, 1), nullptr);
    SetOwnInterfaceStyle(false);
}

TEST(Globals, APopupStaysOnTheScreenOfItsControl) {
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 for the edge. In the
    // second case 30 - 20 = 10 pixels remain under the control, too few for 100, so the popup ends
    // at the control's top.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        QPoint control;
        QPoint expected;
    };
    // A 40 x 20 control, a 200 x 100 popup.
    const Case cases[] = {
        {"below", {screen.left() + 10, screen.top() + 10}, {screen.left() + 10, screen.top() + 30}},
        {"above: 10 pixels over the bottom",
         {screen.left() + 10, screen.bottom() + 1 - 30},
         {screen.left() + 10, screen.bottom() + 1 - 30 - 100}},
        {"moved left to end at the right edge",
         {screen.right() + 1 - 50, screen.top() + 10},
         {screen.right() + 1 - 200, screen.top() + 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget control;
        control.setGeometry(QRect(c.control, QSize(40, 20)));
        QWidget popup;
        popup.resize(200, 100);
        PlacePopupForm(&control, &popup);
        EXPECT_EQ(popup.pos(), c.expected);
    }
}

TEST(Globals, TheProgramsFoldersComeFromItsPath) {
    InitProgramPaths("/opt/quavertone/bin/Quavertone7.bin");
    EXPECT_EQ(ProgramFolder(), "/opt/quavertone/bin/");
    EXPECT_EQ(ProgramBasePath(), "/opt/quavertone/bin/Quavertone7");
    EXPECT_EQ(DocumentsFolder(), GetMyDocumentsPath());
    EXPECT_TRUE(DocumentsFolder().empty() || DocumentsFolder().back() != '/');
}

TEST(Globals, TheGeneralMidiTableEndsWithPercussion) {
    EXPECT_EQ(InstrumentNames().size(), 129u);
    EXPECT_EQ(InstrumentName(0), "Acoustic Grand Piano");
    EXPECT_EQ(InstrumentName(128), "Percussion");
    EXPECT_EQ(InstrumentName(129), "");
    EXPECT_EQ(InstrumentName(-1), "");
    EXPECT_STREQ(ControllerNames()[64], "Sustain Pedal, Hold1");
    // A controller without a name gives an empty string, not a null pointer.
    EXPECT_STREQ(ControllerNames()[3], "");
}
