// The document window reached through the main form: the sound list's
// drop-down, the property panel's choosers, the track list's moves and
// cells, the tempo lane's cursor.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"
#include "tests/document/wavfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/soundlist.h"
#include "model/score.h"
#include "model/sound.h"

#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <fstream>

namespace qvtest {
namespace {

using DocumentWindowTest = DocumentFixture;

// Windows > Editors > Sound editor, the drop-down arrow of "Sound list of
// document", "+": the file dialog takes the activation, so the drop-down
// closes and is deleted while it is open; the chosen file still becomes an
// entry of the score's list, and the program goes on.
TEST_F(DocumentWindowTest, SoundListAddSurvivesTheDropDownClosingForTheFileDialog) {
    auto& form = ShowMainForm(MakeForm());
    ASSERT_TRUE(form.OpenDocument(WriteScore("sounds.sfd"), false));
    qv::TFFileEditor* editor = form.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    qv::TECMenuItem* entry = form.MIEditors->Find("MISoundEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    qv::TECCharButton* list = editor->SoundControls.CBSoundList;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // The arrow is the button's right part.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
    QPointer<qv::TFChooseSound> chooser = qv::TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->Popup);

    const std::string wav = FilePath("Rain.wav").string();
    {
        const std::vector<uint8_t> bytes = WavBytes(1);
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The dialog: a window of its own that takes the activation, as the
    // real one does, while its loop runs the deferred deletes.
    editor->ChooseSoundFile = [&](const std::string&) {
        QWidget dialog;
        dialog.resize(300, 200);
        dialog.show();
        dialog.activateWindow();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(chooser.isNull()) << "the drop-down closes once the dialog is active";
        return wav;
    };
    editor->Modified = false;
    chooser->CBPlus->Click();
    ASSERT_EQ(editor->QVScore->Sounds().size(), 1u);
    EXPECT_EQ(editor->QVScore->Sounds()[0].Name, "Rain");
    EXPECT_TRUE(editor->Modified);
    // Opened again, the list shows the new entry.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
    chooser = qv::TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->LBSounds->count(), 1);
    EXPECT_EQ(chooser->LBSounds->item(0)->text(), "Rain");
}

} // namespace
} // namespace qvtest
