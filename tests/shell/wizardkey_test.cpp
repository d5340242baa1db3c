// File > New with a key chosen in the wizard's key chooser: the wizard's
// stored choices and a score template saved from it give that key back, and
// the new score drawn from the template has its flats.
#include "tests/shell/writingfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/getname.h"
#include "editor/setup/scorebuild.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace qvtest {
namespace {

constexpr int BFlatMajor = 12; // two flats

class WizardKeyTest : public MusicWritingTest {
protected:
    // File > New; Work has the wizard as it opened and ends it with a
    // click on a button of its own. The name dialog of "Save" takes Name.
    TFFileEditor* RunWizard(const std::function<void(TFNewComposition&)>& work, const std::string& name = "") {
        TFProgramModule& form = Form ? *Form : MakeCommandForm();
        form.resize(1280, 800);
        form.show();
        TFFileEditor* before = form.ActiveEditor();
        {
            TExecAnswer exec([&](QDialog& dialog) {
                if (auto* ask = dynamic_cast<TFGetName*>(&dialog)) {
                    ask->EName->setText(QString::fromStdString(name));
                    QTest::mouseClick(ask->BBOk, Qt::LeftButton);
                    return ask->result();
                }
                auto* wizard = dynamic_cast<TFNewComposition*>(&dialog);
                if (!wizard) return int(QDialog::Rejected);
                wizard->show();
                QApplication::processEvents();
                work(*wizard);
                return wizard->result();
            });
            form.ANew->trigger();
        }
        QApplication::processEvents();
        return form.ActiveEditor() != before ? form.ActiveEditor() : nullptr;
    }
    // The key of the wizard's preview (its first column's key mark).
    static int PreviewKey(TFNewComposition& wizard) {
        TQVScore& preview = wizard.Preview();
        if (preview.GetPieceCount() == 0) return -1;
        const TQVMark* key = ColumnMark(*preview.GetPiece(0), 0, itKeySignature);
        return key ? key->Value() : 0;
    }
    // B flat major from the key chooser the Key Signature button opens.
    static void ChooseBFlat(TFNewComposition& wizard) {
        QTest::mouseClick(wizard.CBTone, Qt::LeftButton);
        TFChooseTone* chooser = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<TFChooseTone*>(widget); found && found->isVisible()) chooser = found;
        ASSERT_NE(chooser, nullptr) << "the key chooser did not open";
        ASSERT_GT(chooser->Keys.size(), 9u);
        QPointer<TFChooseTone> open(chooser);
        QTest::mouseClick(chooser->Keys[9], Qt::LeftButton); // C, G, .. C sharp, F, B flat
        QApplication::processEvents();
        if (open && open->isVisible()) open->close();
    }
    // The key a new score's first measure draws: its value and the room it
    // takes on the page.
    static void ExpectDrawnKey(TQVScore& score, int key) {
        TQVPiece* piece = score.GetPiece(0);
        const TQVMark* mark = nullptr;
        for (const TQVItem* item : piece->GetPart(0)->GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) mark = static_cast<const TQVMark*>(item);
        ASSERT_NE(mark, nullptr) << "no key signature in the first measure";
        EXPECT_EQ(mark->Value(), key);
        const TQVColumnLayout* column = piece->GetColumnLayout(0);
        ASSERT_NE(column, nullptr);
        EXPECT_GT(column->KeyWidth, 0) << "the flats are drawn";
    }
};

// B flat major chosen and finished; the wizard opens again in B flat, and a
// template saved there and loaded again gives B flat to its preview, to the
// score it makes, and to the wizard after that.
TEST_F(WizardKeyTest, TheWizardAndItsTemplatesKeepTheKeyTheyWereMadeWith) {
    TFFileEditor* editor = RunWizard([](TFNewComposition& wizard) {
        ChooseBFlat(wizard);
        EXPECT_EQ(PreviewKey(wizard), BFlatMajor);
        QTest::mouseClick(wizard.BBOk, Qt::LeftButton);
    });
    ASSERT_NE(editor, nullptr);
    ExpectDrawnKey(*editor->QVScore, BFlatMajor);

    int reopened = -1, loaded = -1;
    editor = RunWizard(
        [&](TFNewComposition& wizard) {
            reopened = PreviewKey(wizard);
            QTest::mouseClick(wizard.BBSave, Qt::LeftButton);
            const int row = wizard.CBTemplates->findText("B flat");
            ASSERT_GT(row, 0) << "the template is not listed";
            // Chosen with the arrow keys in the list, from another template
            // first, so that the preview is built anew.
            QComboBox& list = *wizard.CBTemplates;
            list.setFocus();
            const int other = row == 1 ? 2 : 1;
            while (list.currentIndex() != other)
                QTest::keyClick(&list, list.currentIndex() < other ? Qt::Key_Down : Qt::Key_Up);
            loaded = PreviewKey(wizard);
            EXPECT_EQ(loaded, 0) << "the other template is in C major";
            while (list.currentIndex() != row)
                QTest::keyClick(&list, list.currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
            loaded = PreviewKey(wizard);
            QTest::mouseClick(wizard.BBOk, Qt::LeftButton);
        },
        "B flat");
    EXPECT_EQ(reopened, BFlatMajor) << "the wizard opened in another key";
    EXPECT_EQ(loaded, BFlatMajor) << "the template loaded in another key";
    ASSERT_NE(editor, nullptr);
    ExpectDrawnKey(*editor->QVScore, BFlatMajor);
    SaveShellGrab(*editor->QVWindow, "wizard-template-key");

    reopened = -1;
    RunWizard([&](TFNewComposition& wizard) {
        reopened = PreviewKey(wizard);
        QTest::mouseClick(wizard.BBCancel, Qt::LeftButton);
    });
    EXPECT_EQ(reopened, BFlatMajor) << "after the template the wizard opened in another key";
}

} // namespace
} // namespace qvtest
