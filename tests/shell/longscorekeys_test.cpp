// The piece's start and end keys in a score of many pages on the real main
// form: the caret's page and the view follow the caret.
#include "tests/shell/writingfixture.h"

#include <QScrollBar>

namespace qvtest {
namespace {

class LongScoreKeysTest : public MusicWritingTest {
protected:
    // Whether the window shows part of the page the caret is on.
    static bool LongScoreShowsCursorPage(const TQVWindow& window) {
        if (window.FCursorPage < 0 || window.FCursorPage >= static_cast<int>(window.FPagePlaces.size())) return false;
        const TQVPagePlace& place = window.FPagePlaces[static_cast<size_t>(window.FCursorPage)];
        const int top = window.VertScrollBar()->value() - window.FPagesTop;
        return place.Top < top + window.height() && place.Bottom > top;
    }
};

TEST_F(LongScoreKeysTest, CtrlHomeAndCtrlEndTakeTheViewToTheCaret) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("long.sfd", 400);
    form.show();
    QApplication::setActiveWindow(&form);
    TQVWindow& window = *editor.QVWindow;
    window.setFocus();
    QApplication::processEvents();
    ASSERT_GE(window.FPagePlaces.size(), 4u);
    const int lastPage = static_cast<int>(window.FPagePlaces.size()) - 1;
    ASSERT_EQ(window.FCursorPage, 0);
    ASSERT_TRUE(LongScoreShowsCursorPage(window));

    struct TStep {
        int Key;
        int Page;     // the caret's page after the key
        bool Last;    // the caret in the piece's last measure, else the first
    };
    for (const TStep& step : {TStep{Qt::Key_End, lastPage, true}, TStep{Qt::Key_Home, 0, false},
                              TStep{Qt::Key_End, lastPage, true}}) {
        SCOPED_TRACE(step.Key == Qt::Key_End ? "Ctrl+End" : "Ctrl+Home");
        Press(step.Key, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(window.FCursorMeasure, step.Last ? editor.QVScore->GetPiece(0)->GetColumnCount() - 1 : 0);
        EXPECT_EQ(window.FCursorPage, step.Page);
        EXPECT_TRUE(LongScoreShowsCursorPage(window));
    }

    // The caret already at the start and the view alone scrolled to the
    // last page: Ctrl+Home brings the caret's page back into the view.
    Press(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(window.FCursorMeasure, 0);
    window.VertScrollBar()->setValue(window.VertScrollBar()->maximum());
    QApplication::processEvents();
    ASSERT_FALSE(LongScoreShowsCursorPage(window));
    Press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(window.FCursorMeasure, 0);
    EXPECT_EQ(window.FCursorPage, 0);
    EXPECT_TRUE(LongScoreShowsCursorPage(window));
}

} // namespace
} // namespace qvtest
