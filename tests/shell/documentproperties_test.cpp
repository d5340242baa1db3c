// "Document properties" from the main form: the factory is filled at start,
// the command runs the real dialog over the active document (also a locked
// one) and its Ok is one undo step.
#include "tests/shell/commandfixture.h"

#include "editor/setup/compositionproperties.h"
#include "model/page.h"
#include "model/score.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;
using DocumentPropertiesTest = CommandFixture;

template <class T> void AnswerNext(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) answer(*dialog);
    });
}

TEST_F(DocumentPropertiesTest, TheCommandEditsTheActiveDocumentInOneStep) {
    TFProgramModule& form = MakeCommandForm();
    ASSERT_TRUE(form.Dialogs.CompositionProperties);
    TFFileEditor& editor = AddDocument("properties.sfd");
    TQVScore& score = *editor.QVScore;
    form.DisableMissingDialogCommands();
    form.UpdateActions();
    EXPECT_TRUE(form.ACompositionProperties->isEnabled());
    // Not refused on a locked score.
    score.SetProtected(true);
    std::string shown;
    AnswerNext<TFCompositionProperties>([&](TFCompositionProperties& dialog) {
        shown = dialog.EFileName->text().toStdString();
        dialog.ELeftMargin->setText("31");
        dialog.BBOk->click();
    });
    form.ACompositionProperties->trigger();
    EXPECT_EQ(shown, editor.FileName);
    EXPECT_EQ(score.GetUndoCount(), 1);
    EXPECT_NEAR(score.Page()->TenthsMM(PageDim::LeftMargin), MetricToTenthsMM(score.Page()->Metrix(), 31), 1e-6);
    // Cancel writes nothing.
    AnswerNext<TFCompositionProperties>([](TFCompositionProperties& dialog) {
        dialog.ELeftMargin->setText("40");
        dialog.BBCancel->click();
    });
    form.ACompositionProperties->trigger();
    EXPECT_EQ(score.GetUndoCount(), 1);
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
} // namespace qvtest
