// The Keyboard tab and the Record MIDI panel on the real main form: the
// main form's keys reach the active palette, the recording shows the panel
// and the documents' MIDI entry reads it, and the pictures of both docked
// and floating.
#include "tests/shell/shellfixture.h"

#include "controls/buttons/charbutton.h"
#include "editor/document/palette.h"
#include "editor/palettes/keyboardpalette.h"
#include "editor/palettes/recording.h"
#include "editor/shell/keyboardpanel.h"
#include "editor/shell/recordingpanel.h"
#include "model/item.h"
#include "model/measure.h"
#include "model/note.h"
#include "model/part.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QDir>

namespace qvtest {
namespace {

// Checks how the main form, its tool panels and the documents are wired together, by calling the
// form's and the playback module's callbacks directly instead of sending key events. Each test
// makes the form, fetches a panel and adds a document before it chooses a tool. Results are read
// back from the score window, the settings and the palettes. The pictures are output only: no test
// looks at the result of SavePicture.
bool SavePicture(QWidget& widget, const std::string& name) {
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    // QImage::save doesn't create folders, so the path is made first; an existing one is fine.
    QDir().mkpath(dir);
    return widget.grab().toImage().save(dir + "/" + QString::fromStdString(name) + ".png");
}

class EntryPanelsTest : public ShellFixture {};

TEST_F(EntryPanelsTest, TheMainFormsKeysEnterNotesThroughTheKeyboardTab) {
    auto& form = MakeForm();
    form.resize(1280, 800);
    auto* panel = dynamic_cast<qv::TQVKeyboardPanel*>(form.ToolPanel(qv::tlKeyboard));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->PaletteAccess(), nullptr);
    EXPECT_EQ(panel->PaletteAccess()->Kind(), qv::TQVPaletteKind::pkKeyboard);
    qv::TFFileEditor& editor = AddDocument("keys.sfd", false);
    editor.PClient->resize(1000, 600);
    form.SetActiveTool(form.ToolSheet(qv::tlKeyboard));
    // The tool is set by its sheet but read back as the palette on it, so this ties the two
    // together before keys are sent.
    ASSERT_EQ(form.GetActiveTool(), panel->PaletteAccess());
    qv::TQVWindow* window = editor.GetActiveWindow();
    ASSERT_NE(window, nullptr);
    // The later checks are relative to this tick: from 0, the cursor ends at 128 while the note
    // stays at 0.
    const int before = window->FCursorTick;
    // The callback has to be set before it is called.
    ASSERT_TRUE(form.PaletteKeyDown);
    form.PaletteKeyDown(Qt::Key_3, Qt::NoModifier);
    form.PaletteKeyDown(Qt::Key_G, Qt::NoModifier);
    EXPECT_EQ(window->FCursorTick, before + 128) << "a quarter G entered and passed";
    bool found = false;
    // The search uses the cursor's measure after the entry, so it relies on the quarter note
    // leaving the cursor in the same measure. The note must stand at the tick where the cursor was
    // before.
    for (qv::TQVItem* item : editor.QVScore->GetActivePart()->GetMeasure(window->FCursorMeasure)->Items())
        if (item->ItemType() == qv::itNote && item->Data().U8(qv::NoteRec::Pitch) == 0x54 &&
            item->Data().U16(qv::NoteRec::Position) == before)
            found = true;
    EXPECT_TRUE(found);
    // Another active tool gets the keys from then on.
    form.SetActiveTool(form.ToolSheet(qv::tlNotes));
    // The same key as above, now with the Notes tool active: the cursor stays at before + 128 and
    // doesn't go on to before + 256.
    form.PaletteKeyDown(Qt::Key_G, Qt::NoModifier);
    EXPECT_EQ(window->FCursorTick, before + 128);

    SavePicture(*form.ToolSheet(qv::tlKeyboard), "keyboard-tab-docked");
    form.SetToolAttached(qv::tlKeyboard, false);
    // isHidden looks at the panel's own state, whereas isVisible would also depend on its parents
    // being shown.
    EXPECT_FALSE(panel->isHidden());
    EXPECT_GE(panel->width(), panel->Palette().PreferredSize().width());
    SavePicture(*panel, "keyboard-window-floating");
    panel->CBRotate->Click();
    EXPECT_EQ(panel->Palette().ButtonAlign(), 1);
    // Width was checked before the turn; with the buttons turned, height is the side that must
    // hold them.
    EXPECT_GE(panel->height(), panel->Palette().PreferredSize().height());
    SavePicture(*panel, "keyboard-window-rotated");
    panel->CBAttach->Click();
    EXPECT_TRUE(form.IsToolAttached(qv::tlKeyboard));
}

TEST_F(EntryPanelsTest, ARecordingShowsThePanelWhichTheDocumentsMidiEntryReads) {
    auto& form = MakeForm();
    form.resize(1280, 800);
    auto* panel = dynamic_cast<qv::TQVRecordingPanel*>(form.ToolPanel(qv::tlRecording));
    ASSERT_NE(panel, nullptr);
    qv::TFFileEditor& editor = AddDocument("record.sfd", false);
    // A reference to the module's own hooks, so the calls below run what is installed there.
    qv::TQVPlaybackHooks& hooks = form.PlaybackModule()->Hooks;
    ASSERT_TRUE(hooks.ShowRecordingPanel);
    hooks.ShowRecordingPanel(true);
    EXPECT_TRUE(form.IsToolShown(qv::tlRecording));
    ASSERT_TRUE(editor.RecordingPanel);
    // The cast makes both sides pointers to the same base type, so the comparison is of one
    // object's identity.
    EXPECT_EQ(editor.RecordingPanel(), static_cast<qv::TQVPaletteAccess*>(&panel->Palette()));
    // The modulation wheel's duration keys and the panel's options.
    ASSERT_TRUE(hooks.RecordingKeyDown);
    // GetHotKey turns the name into the key that RecordingKeyDown takes. One key must change both
    // the stored quantize value and the pressed button.
    hooks.RecordingKeyDown(hooks.GetHotKey("NOTE4"));
    EXPECT_EQ(form.Settings().Values().RecordQuantize, 128);
    EXPECT_TRUE(panel->Palette().Down("CBNote4"));
    panel->Palette().Click("CBDrumNote");
    form.SetActiveTool(form.ToolSheet(qv::tlRecording));
    // Compared with the palette's current drum style, not a fixed number, so the test doesn't
    // depend on the default style.
    EXPECT_EQ(form.PlaybackModule()->GetDrumNote(), panel->Palette().DrumStyle());
    SavePicture(*panel, "recording-window-floating");
    form.SetToolAttached(qv::tlRecording, true);
    SavePicture(*form.ToolSheet(qv::tlRecording), "recording-tab-docked");
    hooks.ShowRecordingPanel(false);
    // The tool was shown floating and docked since; the hook must hide it in that state too.
    EXPECT_FALSE(form.IsToolShown(qv::tlRecording));
}

} // namespace
} // namespace qvtest
