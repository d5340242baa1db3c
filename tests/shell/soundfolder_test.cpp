// The sound list's "+" on the real main form: its file dialog opens in the
// user's music folder, then in the folder the last sound came from, and in
// the documents folder when there is no music folder; never in the program's
// working folder.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "tests/document/wavfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/soundlist.h"
#include "model/score.h"

#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace qvtest {
namespace {

using SoundFolderTest = DocumentFixture;

TEST_F(SoundFolderTest, TheSoundListsDialogOpensInTheMusicOrTheLastFolder) {
    // The user's folders, as the desktop names them.
    const fs::path music = Folder / "My Music";
    const fs::path documents = Folder / "My Documents";
    const fs::path clips = Folder / "clips";
    for (const fs::path& folder : {music, documents, clips}) fs::create_directories(folder);
    std::ofstream(Folder / "config" / "user-dirs.dirs")
        << "XDG_MUSIC_DIR=\"" << music.string() << "\"\nXDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    const fs::path rain = clips / "Rain.wav";
    const std::vector<uint8_t> wav = WavBytes(1);
    std::ofstream(rain, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
    ASSERT_NE(fs::current_path(), music);

    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("sounds.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TECMenuItem* entry = form.MIEditors->Find("MISoundEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    qv::TECCharButton* list = editor.SoundControls.CBSoundList;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());

    // "+" of the sound list opened from the button's drop part; the file
    // dialog's folder, and the file chosen there (none: cancelled).
    const auto plus = [&](const fs::path& choose) {
        QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
        QApplication::processEvents();
        qv::TFChooseSound* chooser = qv::TFChooseSound::Instance();
        EXPECT_NE(chooser, nullptr);
        if (!chooser) return std::string();
        std::string shown = "(no dialog)";
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            answer.stop();
            shown = QDir(dialog->directory()).absolutePath().toStdString();
            if (choose.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(choose.string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        answer.start();
        QTest::mouseClick(chooser->CBPlus, Qt::LeftButton);
        answer.stop();
        QApplication::processEvents();
        if (qv::TFChooseSound* open = qv::TFChooseSound::Instance()) open->close();
        QApplication::processEvents();
        return shown;
    };

    EXPECT_EQ(plus(rain), music.string()) << "the first sound is looked for in the music folder";
    ASSERT_EQ(editor.QVScore->Sounds().size(), 1u);
    EXPECT_EQ(editor.QVScore->Sounds()[0].Name, "Rain");
    EXPECT_EQ(plus({}), clips.string()) << "the next one where the last came from";
    // Neither that folder nor a music folder: the documents folder.
    fs::remove_all(clips);
    fs::remove_all(music);
    EXPECT_EQ(plus({}), documents.string());
}

} // namespace
} // namespace qvtest
