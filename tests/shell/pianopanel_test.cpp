// The Piano tab on the real main form: the notes playing show on its
// keyboard while it shows, and never enter a note; the settings' note names
// reach its keys; the palette docked and floating.
#include "tests/shell/documentfixture.h"

#include "controls/musickeyboard/musickeyboard.h"
#include "controls/settings/programsettings.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/toolpanel.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "playback/transport/playbackmodule.h"

#include <QDir>

namespace qvtest {
namespace {

class PianoPanelTest : public DocumentFixture {
protected:
    qv::TQVPianoPanel& Panel() {
        auto* panel = dynamic_cast<qv::TQVPianoPanel*>(Form->ToolPanel(qv::tlPiano));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    // Every item of the first part's measures.
    int ItemCount(qv::TQVScore& score) {
        int count = 0;
        qv::TQVPart* part = score.GetPiece(0)->GetPart(0);
        for (int m = 0; m < part->GetMeasureCount(); ++m) count += part->GetMeasure(m)->GetItemCount();
        return count;
    }
    void Play(uint8_t status, uint8_t key) {
        Form->PlaybackModule()->ShowOnKeyboard(status, key);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(PianoPanelTest, PlayedNotesShowInRedAndInsertNothing) {
    MakeForm();
    ASSERT_TRUE(Form->OpenDocument(WriteScore("a.sfd")));
    qv::TFFileEditor* editor = Form->ActiveEditor();
    ASSERT_NE(editor, nullptr);
    const int items = ItemCount(*editor->QVScore);
    Form->PlaybackModule()->Settings.ShowPianoNote = true;
    qv::TECMusicKeyboard& keyboard = *Panel().Palette().MKKeyboard;

    // Notes is the active tool: the piano does not show.
    Play(0x90, 60);
    EXPECT_EQ(keyboard.WhiteKeyState(23), 0);

    Form->SetActiveTool(Form->ToolSheet(qv::tlPiano));
    ASSERT_TRUE(Panel().PianoShown());
    Play(0x90, 60);
    Play(0x90, 61);
    EXPECT_EQ(keyboard.WhiteKeyState(23), qv::TECMusicKeyboard::ksHighlighted);
    EXPECT_EQ(keyboard.BlackKeyState(23), qv::TECMusicKeyboard::ksHighlighted);
    Play(0x80, 60);
    EXPECT_EQ(keyboard.WhiteKeyState(23), 0);
    // The end of the track clears the rest.
    Play(0xFF, 0x2F);
    EXPECT_EQ(keyboard.BlackKeyState(23), 0);
    EXPECT_EQ(ItemCount(*editor->QVScore), items);
    EXPECT_FALSE(editor->QVScore->Modified());
}

TEST_F(PianoPanelTest, NoteNamesReachTheKeysAndKeysReachThePalette) {
    MakeForm();
    ASSERT_TRUE(Form->OpenDocument(WriteScore("a.sfd")));
    qv::TFPiano& piano = Panel().Palette();
    ASSERT_TRUE(Form->Settings().Hooks.ApplyNoteLettersToPiano);
    Form->Settings().Hooks.ApplyNoteLettersToPiano("CDE");
    EXPECT_EQ(piano.MKKeyboard->Keys(), "CDE");
    // The main form's keys go to the palette while it is the active tool.
    Form->SetActiveTool(Form->ToolSheet(qv::tlPiano));
    ASSERT_TRUE(Form->PaletteKeyDown);
    Form->PaletteKeyDown(Qt::Key_P, Qt::NoModifier);
    EXPECT_FALSE(piano.NoteMode());
}

TEST_F(PianoPanelTest, GrabsDockedAndFloating) {
    MakeForm();
    Form->resize(1280, 800);
    Form->show();
    Form->PCTools->SetActivePage(Form->ToolSheet(qv::tlPiano));
    Form->SetActiveTool(Form->ToolSheet(qv::tlPiano));
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    QDir().mkpath(dir);
    EXPECT_TRUE(Form->grab().save(dir + "/piano-in-main-form.png"));
    Form->SetToolAttached(qv::tlPiano, false);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(Form->IsToolAttached(qv::tlPiano));
    EXPECT_LE(Panel().width(), 800);
    // The palette fills the floating window.
    EXPECT_EQ(Panel().Palette().width(), Panel().PClient->width());
    EXPECT_GE(Panel().Palette().MKKeyboard->width(), Panel().width() - 40) << Panel().PClient->width() << " " << Panel().Palette().width() << " " << Panel().Palette().isVisible();
    EXPECT_TRUE(Panel().grab().save(dir + "/piano-floating-window.png"));
}

} // namespace qvtest
