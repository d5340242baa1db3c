// The print preview: paging by rows (and spreads in book mode), pages a row,
// the zoom entries and keys, and the settings it keeps.
#include "tests/shell/printfixture.h"

#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/printpreview.h"
#include "model/page.h"
#include "model/score.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

namespace qvtest {

namespace {

// The helpers drive the preview's actions and widgets directly instead of running the form
// modally. OpenPaged has to come first, since it makes the main form whose settings store the
// preview uses.
class PreviewTest : public PrintFixture {
protected:
    // A preview of the active document's score, shown (not modal).
    std::unique_ptr<qv::TFPreviewModule> ShowPreview(qv::TFFileEditor& editor) {
        // The preview writes its settings when it is destroyed, so it must go before the main form
        // that owns the store; a test's local pointer ends before the fixture's members do.
        auto form = std::make_unique<qv::TFPreviewModule>(Form->Store(), Form.get());
        form->SetScore(editor.QVScore.get(), false);
        form->show();
        QCoreApplication::processEvents();
        return form;
    }
    static void SetPagesPerRow(qv::TFPreviewModule& form, const QString& text) {
        form.EPagePerLine->setText(text);
        // Calling the handler directly makes the new text take effect whichever signal of the
        // field the form listens to.
        form.EPagePerLineChange();
    }
    // First, Previous, Next and Last enabled, in that order.
    static std::vector<bool> Navigation(const qv::TFPreviewModule& form) {
        return {form.AFirst->isEnabled(), form.APrev->isEnabled(), form.ANext->isEnabled(), form.ALast->isEnabled()};
    }
    static void KeypadKey(qv::TFPreviewModule& form, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier);
        // sendEvent delivers at once and to the preview window itself, so the key needs no focus
        // and its effect can be read on return.
        QCoreApplication::sendEvent(form.QVPreview, &press);
    }
};

TEST_F(PreviewTest, PagesGoByRowsAndBySpreadsInBookMode) {
    qv::TFFileEditor& editor = OpenPaged("ten.sfd", TenPages);
    ASSERT_EQ(qv::LaidOutPageCount(*editor.QVScore), 10);
    auto form = ShowPreview(editor);
    SetPagesPerRow(*form, "3");
    ASSERT_EQ(form->QVPreview->PagePerHorz, 3);
    EXPECT_EQ(Navigation(*form), (std::vector<bool>{false, false, true, true}));
    SaveShellGrab(*form, "preview");

    // Ten pages at three a row start rows at indexes 0, 3, 6 and 9, so Last lands on 9 and
    // Previous goes back to 6.
    form->ALastExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 9);
    EXPECT_EQ(Navigation(*form), (std::vector<bool>{true, true, false, false}));
    form->APrevExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 6);
    form->AFirstExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 0);
    form->ANextExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 3);
    // From 3 these steps reach 6, then 9; the third would be 12 and is held at 9.
    form->ANextExecute();
    form->ANextExecute();
    form->ANextExecute();
    // Past the last page the window stops at it.
    EXPECT_EQ(form->QVPreview->FCursorPage, 9);

    // Two-page spreads: a step is two rows.
    form->AFirstExecute();
    editor.QVScore->GetViewPage(0)->SetBook(true);
    // A step is now 2 rows of 3, six pages, so index 6 must exist; with fewer pages the stop at
    // the last page would hide the size of the step.
    ASSERT_GE(qv::LaidOutPageCount(*editor.QVScore), 7);
    form->ANextExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 6);
    form->APrevExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 0);
}

TEST_F(PreviewTest, OnePageOffersNoPaging) {
    qv::TFFileEditor& editor = OpenPaged("one.sfd", OnePage);
    ASSERT_EQ(qv::LaidOutPageCount(*editor.QVScore), 1);
    auto form = ShowPreview(editor);
    EXPECT_EQ(Navigation(*form), (std::vector<bool>{false, false, false, false}));
    // Called past its disabled action, the handler itself must still stay on the only page.
    form->ANextExecute();
    EXPECT_EQ(form->QVPreview->FCursorPage, 0);
}

TEST_F(PreviewTest, PagesPerRowTypedOrStepped) {
    qv::TFFileEditor& editor = OpenPaged("ten.sfd", TenPages);
    auto form = ShowPreview(editor);
    // Text that is no number and counts below 1 both give 1. "x" and "0" follow larger counts, so
    // their 1 cannot be a leftover.
    const std::pair<QString, int> typed[] = {{"4", 4}, {"x", 1}, {"2", 2}, {"0", 1}, {"-3", 1}};
    for (const auto& [text, count] : typed) {
        SetPagesPerRow(*form, text);
        EXPECT_EQ(form->QVPreview->PagePerHorz, count) << text.toStdString();
    }
    // An emptied field changes nothing until a number is typed.
    SetPagesPerRow(*form, "3");
    // Starting from 3 tells a kept count apart from the fallback to 1 that "x" gets.
    SetPagesPerRow(*form, "");
    EXPECT_EQ(form->QVPreview->PagePerHorz, 3);
    form->MIPagePerLineUp->click();
    EXPECT_EQ(form->QVPreview->PagePerHorz, 4);
    EXPECT_EQ(form->EPagePerLine->text(), "4");
    // Five clicks from 4 go 3, 2, 1 and then change nothing; the field has to follow the count.
    for (int i = 0; i < 5; ++i) form->MIPagePerLineDown->click();
    EXPECT_EQ(form->QVPreview->PagePerHorz, 1);
    EXPECT_EQ(form->EPagePerLine->text(), "1");
    SaveShellGrab(*form, "preview-one-a-row");
}

TEST_F(PreviewTest, ZoomEntriesAndKeys) {
    qv::TFFileEditor& editor = OpenPaged("one.sfd", OnePage);
    auto form = ShowPreview(editor);
    const std::pair<int, int> entries[] = {{2, 25}, {5, 100}, {6, 150}, {7, 200}};
    for (const auto& [index, zoom] : entries) {
        form->CBScale->setCurrentIndex(index);
        EXPECT_EQ(form->QVPreview->Zoom(), zoom) << index;
    }
    // By height: the page's height fills the window.
    form->CBScale->setCurrentIndex(1);
    const qv::TQVPage& page = *editor.QVScore->GetViewPage(0);
    // Zoom is a percentage and the division drops fractions, hence the tolerance of 10 pixels: on
    // a page 1000 pixels high, one percent is already that much.
    const int pageHeight = page.GetPixelHeight() * form->QVPreview->Zoom() / 100;
    EXPECT_NEAR(pageHeight, form->QVPreview->height() - form->QVPreview->HorzScrollBar()->height(), 10);

    struct TKey {
        int Start, Key, Zoom;
    };
    // A key moves the zoom by 25 and stops at 25 and 975, so 950 goes up to 975 and stays there on
    // the next plus.
    const TKey keys[] = {{950, Qt::Key_Plus, 975}, {975, Qt::Key_Plus, 975}, {100, Qt::Key_Minus, 75},
                         {25, Qt::Key_Minus, 25}};
    for (const TKey& k : keys) {
        form->QVPreview->SetZoom(k.Start);
        KeypadKey(*form, k.Key);
        EXPECT_EQ(form->QVPreview->Zoom(), k.Zoom) << k.Start;
    }
    // Escape comes last because it closes the form; the object lives on in the pointer, so its
    // result can still be read.
    KeypadKey(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

TEST_F(PreviewTest, SettingsAreReadSoundAndWrittenBack) {
    qv::TFFileEditor& editor = OpenPaged("one.sfd", OnePage);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    qv::TQVSettingsStore& store = Form->Store();
    // An empty Bounds or a -1 means the value is deleted from the store, which tests the defaults;
    // the other values are written as they stand, even those out of range.
    struct TCase {
        const char* Bounds;
        int Scale, PageCount;
        QRect Expected; // left, top, width, height
        int ExpectedScale, ExpectedCount;
    };
    // Scale 9 and -2 and counts 0 and -4 all fall back to 1, while 5 and 3 are kept.
    const TCase cases[] = {
        {"", -1, -1, QRect(0, 0, Form->width(), Form->height()), 1, 1},
        {"40,30,500,400", 5, 3, QRect(40, 30, 500, 400), 5, 3},
        // Wholly off the screen: back at 0; too large: the screen's size.
        {"-600,-5000,500,400", 9, 0, QRect(0, 0, 500, 400), 1, 1},
        {"10,20,90000,90000", -2, -4, QRect(10, 20, screen.width(), screen.height()), 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Bounds);
        // The preview of the round before left its own Bounds in the store.
        store.DeleteRegValue("FPreviewModule", "Bounds");
        if (*c.Bounds) store.WriteRegString("FPreviewModule", "Bounds", c.Bounds);
        // Without a stored state the form would open maximised and the sizes below would not be
        // the stored ones.
        store.WriteRegString("FPreviewModule", "WindowState", "wsNormal");
        if (c.Scale == -1) store.DeleteRegValue("FPreviewModule", "Scale");
        else store.WriteRegInteger("FPreviewModule", "Scale", c.Scale);
        if (c.PageCount == -1) store.DeleteRegValue("FPreviewModule", "PageCount");
        else store.WriteRegInteger("FPreviewModule", "PageCount", c.PageCount);
        {
            // The block ends the form's life, and that is what writes the settings read after it.
            qv::TFPreviewModule form(store, Form.get());
            form.SetScore(editor.QVScore.get(), false);
            if (*c.Bounds) EXPECT_EQ(form.pos(), c.Expected.topLeft());
            EXPECT_EQ(form.size(), c.Expected.size());
            EXPECT_EQ(form.CBScale->currentIndex(), c.ExpectedScale);
            EXPECT_EQ(form.QVPreview->PagePerHorz, c.ExpectedCount);
            EXPECT_EQ(form.EPagePerLine->text().toInt(), c.ExpectedCount);
            // Scale 4 and count 2 differ from what every case starts with, so finding them in the
            // store proves that the form wrote them.
            form.CBScale->setCurrentIndex(4);
            SetPagesPerRow(form, "2");
        }
        EXPECT_EQ(store.ReadRegInteger("FPreviewModule", "Scale", -1), 4);
        EXPECT_EQ(store.ReadRegInteger("FPreviewModule", "PageCount", -1), 2);
        EXPECT_EQ(store.ReadRegString("FPreviewModule", "WindowState", ""), "wsNormal");
        EXPECT_FALSE(store.ReadRegString("FPreviewModule", "Bounds", "").empty());
    }
    // Without a stored state the preview opens maximised.
    store.DeleteRegValue("FPreviewModule", "WindowState");
    qv::TFPreviewModule form(store, Form.get());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    // Every text of the form's record in the language file finds its control.
    const qv::TECApplyReport report = form.FLPreviewModule->ApplyFormLanguage();
    EXPECT_TRUE(report.Found);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(report.Unset.empty()) << report.Unset.front();
    // The stored Scale is an index into this list, so applying the language must keep the number
    // of entries.
    EXPECT_EQ(form.CBScale->count(), qv::TFPreviewModule::ScaleCount);
}

} // namespace

} // namespace qvtest
