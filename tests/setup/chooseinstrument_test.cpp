// The instrument popup: its size and frame, the catalog by group in a
// language, a click on an instrument or a group, Escape and focus loss.
#include "editor/setup/chooseinstrument.h"

#include "tests/setup/pickerfixture.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

namespace qvtest {
namespace {

using namespace qv;

// Runs the popup over a small catalog owned by the fixture. Show opens a popup and collects what
// it reports, Click presses a row by its text, and Gone tells whether the popup has deleted itself
// after closing.
class ChooseInstrumentTest : public SetupTest {
protected:
    TQVInstruments Catalog;
    // Turns null when the popup is deleted, so Gone and the destructor can test it without
    // touching a dead object.
    QPointer<TFChooseInstrument> Popup;
    std::vector<const TQVInstrumentDescription*> Reported;

    ChooseInstrumentTest() { FillSmallCatalog(Catalog); }
    // Closes a popup the test left open and delivers its deletion here, while Catalog and
    // Reported, which it refers to, still exist.
    ~ChooseInstrumentTest() override {
        if (Popup) Popup->close();
        Flush();
    }

    // WA_DeleteOnClose deletes through a posted event. No event loop runs between the steps of a
    // test, so that event has to be sent by hand.
    static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Overwrites Popup, so an earlier popup must be closed before the next call. The tree is
    // expanded to give every instrument a visible row to click.
    TFChooseInstrument& Show(TQVInstruments* catalog) {
        Popup = new TFChooseInstrument(catalog);
        Popup->OnInstrumentSelected = [this](TFChooseInstrument& sender) { Reported.push_back(sender.GetSelected()); };
        Popup->TVInstruments->expandAll();
        Popup->show();
        Popup->activateWindow();
        Popup->TVInstruments->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Popup.data()));
        return *Popup;
    }
    void Click(const std::string& text) {
        QTreeWidget& tree = *Popup->TVInstruments;
        QTreeWidgetItem* node = FindNode(tree, text);
        ASSERT_NE(node, nullptr) << text;
        // Scrolling comes first because visualItemRect is in viewport coordinates. The click goes
        // to the viewport, which receives the mouse events of an item view.
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    }
    bool Gone() {
        Flush();
        return Popup.isNull();
    }
};

TEST_F(ChooseInstrumentTest, FramelessPopupOfFixedSize) {
    TFChooseInstrument& popup = Show(&Catalog);
    EXPECT_EQ(popup.size(), QSize(232, 258));
    EXPECT_EQ(popup.windowType(), Qt::Popup);
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup.testAttribute(Qt::WA_DeleteOnClose));
    // The tree leaves a border of 2 pixels on each side: 2 + 228 + 2 = 232 and 2 + 254 + 2 = 258.
    EXPECT_EQ(popup.TVInstruments->geometry(), QRect(2, 2, 228, 254));
}

TEST_F(ChooseInstrumentTest, FillsTheCatalogByGroupInALanguage) {
    struct TCase {
        std::string Language, Tree;
    } cases[] = {
        {"", "Strings(Violin,Viola) Woodwinds(Flute) WOODWINDS(Oboe) Keyboards(Piano)"},
        {"deu", "Streicher(Violine,Bratsche) Holzbläser(Flöte) WOODWINDS(Oboe) Tasteninstrumente(Klavier)"},
        {"FRA", "Cordes(Violon,Alto) Woodwinds(Flute) WOODWINDS(Oboe) Keyboards(Piano)"},
        {"XYZ", "Strings(Violin,Viola) Woodwinds(Flute) WOODWINDS(Oboe) Keyboards(Piano)"},
    };
    Show(&Catalog);
    EXPECT_EQ(Dump(*Popup->TVInstruments), cases[0].Tree); // filled on creation
    // One popup is refilled for each case, so Fill must replace the old rows. Lower-case "deu"
    // finds the German names, and names without a translation keep their default, as Woodwinds
    // does in "FRA".
    for (const TCase& c : cases) {
        Popup->Fill(c.Language);
        EXPECT_EQ(Dump(*Popup->TVInstruments), c.Tree) << c.Language;
    }
    TQVInstruments empty;
    // The cast gives both list elements the same type, which the deduction of the loop's list
    // needs.
    for (TQVInstruments* catalog : {static_cast<TQVInstruments*>(nullptr), &empty}) {
        Popup->close();
        Show(catalog);
        Popup->Fill("DEU");
        EXPECT_EQ(Popup->TVInstruments->topLevelItemCount(), 0);
        EXPECT_EQ(Popup->GetSelected(), nullptr);
    }
}

TEST_F(ChooseInstrumentTest, InstrumentClickReportsAndCloses) {
    Show(&Catalog);
    Popup->Fill("DEU");
    Popup->TVInstruments->expandAll();
    // A group row is no instrument: clicking it selects nothing and keeps the popup open.
    Click("Tasteninstrumente");
    EXPECT_TRUE(Reported.empty());
    EXPECT_FALSE(Gone());
    EXPECT_TRUE(Popup->isVisible());
    EXPECT_EQ(Popup->GetSelected(), nullptr);
    Click("Bratsche");
    ASSERT_EQ(Reported.size(), 1u);
    // Compares addresses: the popup hands out the catalog's own description.
    EXPECT_EQ(Reported[0], Catalog.Get(2));
    EXPECT_TRUE(Gone());
}

TEST_F(ChooseInstrumentTest, EscapeAndFocusLossClose) {
    struct TCase {
        const char* What;
        std::function<void(TFChooseInstrument&)> Act;
    } cases[] = {
        {"escape in the tree", [](TFChooseInstrument& p) { QTest::keyClick(p.TVInstruments, Qt::Key_Escape); }},
        {"escape on the form", [](TFChooseInstrument& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"focus elsewhere",
         [](TFChooseInstrument& p) {
             // Sent directly, so the case does not depend on the window system moving the focus.
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(p.TVInstruments, &out);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        Show(&Catalog);
        c.Act(*Popup);
        EXPECT_TRUE(Reported.empty());
        EXPECT_TRUE(Gone());
    }
}

TEST_F(ChooseInstrumentTest, PictureOfThePopup) {
    Show(&Host.Catalog);
    Popup->TVInstruments->collapseAll();
    QTreeWidgetItem* strings = FindNode(*Popup->TVInstruments, "Strings");
    ASSERT_NE(strings, nullptr);
    strings->setExpanded(true);
    Popup->TVInstruments->setCurrentItem(strings->child(1));
    // Saving a pixmap does not create missing folders.
    QDir().mkpath(QV_PAGES_DIR "/setup");
    EXPECT_TRUE(Popup->grab().save(QV_PAGES_DIR "/setup/chooseinstrument.png"));
}

} // namespace
} // namespace qvtest
