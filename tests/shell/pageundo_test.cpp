// The page turned to landscape in the document properties on the real main
// form, undone and redone: the page number comes back with the page.
#include "tests/setup/execanswer.h"
#include "tests/shell/writingfixture.h"

#include "editor/setup/compositionproperties.h"
#include "model/page.h"
#include "model/text.h"

#include <QTimer>

namespace qvtest {
namespace {

// Creates a composition with the wizard of the real main form, turns its page to landscape in the
// properties dialog, then triggers undo, redo and undo again. After each step the right end of the
// page mark must lie on the right margin. The small lambdas read the live score, page and window,
// so each call measures the present state; the portrait values are copied into constants before
// anything changes.
class PageUndoTest : public MusicWritingTest {};

TEST_F(PageUndoTest, UndoAndRedoOfLandscapeKeepThePageNumberAtTheRightMargin) {
    TFProgramModule& form = MakeCommandForm();
    form.show();
    {
        TExecAnswer exec([](QDialog& dialog) {
            auto* wizard = dynamic_cast<TFNewComposition*>(&dialog);
            if (!wizard) return int(QDialog::Rejected);
            wizard->Finish();
            return wizard->result();
        });
        form.ANew->trigger();
    }
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_TRUE(editor && editor->QVScore && editor->QVWindow);
    TQVScore& score = *editor->QVScore;
    TQVWindow& window = *editor->QVWindow;
    const TQVItem* number = nullptr;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (score.GetItem(i)->ItemType() == itPageMark) number = score.GetItem(i);
    ASSERT_NE(number, nullptr);
    const TQVPage& page = *score.Page();
    auto rightEnd = [&] { return number->Data().I16(PageMarkRec::X) + number->Data().U16(PageMarkRec::Width); };
    // The page reports pixels while the page mark's record holds eighths of a pixel, hence the
    // factor 8: a margin at pixel 700 is 5600 in the record.
    auto margin = [&] { return (page.GetPixelWidth() - page.GetPixelRightMargin()) * 8; };
    auto placeWidth = [&] { return window.FPagePlaces.at(0).Right - window.FPagePlaces.at(0).Left; };
    ASSERT_EQ(rightEnd(), margin());
    const int portraitMargin = margin(), portraitWidth = placeWidth();

    // Queued before the action is triggered, because the modal dialog keeps trigger() from
    // returning; its own event loop runs this answer.
    QTimer::singleShot(0, [] {
        if (auto* dialog = dynamic_cast<TFCompositionProperties*>(QApplication::activeModalWidget())) {
            dialog->RBLandscape->click();
            dialog->BBOk->click();
        }
    });
    form.ACompositionProperties->trigger();
    ASSERT_EQ(page.Orientation(), TQVPrinterOrientation::poLandscape);
    const int landscapeMargin = margin();
    ASSERT_GT(landscapeMargin, portraitMargin);
    EXPECT_EQ(rightEnd(), landscapeMargin);

    struct TStep {
        QAction* Action;
        TQVPrinterOrientation Orientation;
        int Margin;
    };
    for (const TStep& step : {TStep{form.AUndo, TQVPrinterOrientation::poPortrait, portraitMargin},
                              TStep{form.ARedo, TQVPrinterOrientation::poLandscape, landscapeMargin},
                              TStep{form.AUndo, TQVPrinterOrientation::poPortrait, portraitMargin}}) {
        SCOPED_TRACE(step.Action == form.AUndo ? "undo" : "redo");
        step.Action->trigger();
        QApplication::processEvents();
        EXPECT_EQ(page.Orientation(), step.Orientation);
        EXPECT_EQ(rightEnd(), step.Margin);
    }
    // The last step was an undo, so the page's place in the window must have its portrait width
    // again.
    EXPECT_EQ(placeWidth(), portraitWidth);
}

} // namespace
} // namespace qvtest
