// What a user does on the main form itself: a right click in a document or
// on the tab row, the score window's insert/overwrite button, the zoom
// commands, box and presets, the View menu's switches, the transport bar
// with its Repeat and volume, the Devices command and the Service menu's
// languages.
#include "tests/shell/commandfixture.h"
#include "tests/shell/shownform.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/document/fileeditor.h"
#include "model/score.h"
#include "playback/dialogs/devicelist.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace qvtest {
namespace {

using namespace qv;
using MainFormInputTest = CommandFixture;

// A right click as Qt delivers it: the context menu event goes to the
// widget under the mouse and on to its parents while they leave it.
void RightClick(QWidget* widget, QPoint local) {
    // The global point is mapped from the same local one, so a handler that reads either
    // coordinate sees the same spot.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, widget->mapToGlobal(local));
    QApplication::sendEvent(widget, &event);
}

// qobject_cast gives null for a null CMFiles as well as for one that is no QMenu, so both count as
// not shown.
bool TabMenuShown(TFProgramModule& form) {
    auto* menu = qobject_cast<QMenu*>(form.CMFiles);
    return menu && menu->isVisible();
}

// The order matters: the two clicks that must open nothing come first, while no menu is up. The
// tab row's click comes last, because a menu left open by it would make the other two checks fail.
TEST_F(MainFormInputTest, ARightClickInADocumentOpensNoTabMenuOnTheTabRowItDoes) {
    TFProgramModule& form = ShowMainForm(MakeCommandForm(), 1200, 800);
    TFFileEditor& editor = AddDocument();
    QApplication::processEvents();
    // Clicks on a hidden score window would prove nothing about the menu, so the test stops here
    // if it is not shown.
    ASSERT_TRUE(editor.QVWindow->isVisible());
    RightClick(editor.QVWindow, QPoint(100, 100));
    EXPECT_FALSE(TabMenuShown(form)) << "the score's right click";
    RightClick(editor.PVTracks, QPoint(5, 5));
    EXPECT_FALSE(TabMenuShown(form)) << "the track list's right click";
    RightClick(form.PCFiles, form.PCFiles->GetStripRect(true).center());
    EXPECT_TRUE(TabMenuShown(form)) << "a right click on the tab row";
    qobject_cast<QMenu*>(form.CMFiles)->hide();
}

TEST_F(MainFormInputTest, TheScoreWindowsInsertButtonSwitchesEveryScoreAndIsKept) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& first = AddDocument("one.sfd");
    TFFileEditor& second = AddDocument("two.sfd");
    // The starting state is remembered, not assumed, so the test holds whether the form begins in
    // insert or overwrite.
    const TQVAddState before = first.QVScore->AddState;
    ASSERT_TRUE(first.QVWindow->OnAddState);
    first.QVWindow->OnAddState();
    EXPECT_NE(first.QVScore->AddState, before);
    // Only the first window's callback was run; the second score must have followed it.
    EXPECT_EQ(second.QVScore->AddState, first.QVScore->AddState);
    // Insert is stored as 1 and the other state as 0. The fallback of -1 is neither, so a value
    // that was never written fails.
    EXPECT_EQ(form.Store().ReadRegInteger("Tools", "AddState", -1),
              first.QVScore->AddState == TQVAddState::asInsert ? 1 : 0);
    first.QVWindow->OnAddState();
    EXPECT_EQ(first.QVScore->AddState, before);
}

TEST_F(MainFormInputTest, ZoomCommandsTheBoxAndItsPresetsActOnTheDocumentAndAreKeptForTheNext) {
    TFProgramModule& form = ShowMainForm(MakeCommandForm(), 1200, 800);
    TFFileEditor& editor = AddDocument("one.sfd");
    editor.QVWindow->setFocus();
    // The first step is measured from whatever zoom the document opened with; from AActualScale on
    // the numbers are fixed: 100, then 100 - 25 = 75.
    const int start = editor.QVWindow->Zoom();
    form.AZoomIn->trigger();
    EXPECT_EQ(editor.QVWindow->Zoom(), start + 25);
    EXPECT_EQ(form.EZoom->text(), QString::number(start + 25)) << "the box shows the zoom";
    form.AActualScale->trigger();
    EXPECT_EQ(editor.QVWindow->Zoom(), 100);
    form.AZoomOut->trigger();
    EXPECT_EQ(editor.QVWindow->Zoom(), 75);
    // Typed into the box.
    form.EZoom->selectAll();
    // The digits arrive one key at a time. The selection made before lets the first replace the
    // old text; otherwise they would join what the box already held. No Enter follows, so typing
    // alone must set the zoom.
    QTest::keyClicks(form.EZoom, "150");
    EXPECT_EQ(editor.QVWindow->Zoom(), 150);
    // A preset of the box's menu ("200 %", the item after "175 %").
    form.MIZoomDropDownClick();
    ASSERT_TRUE(form.CMZoom->Active());
    TECMenuItem* preset = form.CMZoom->Item()->Find("200 %");
    ASSERT_NE(preset, nullptr);
    preset->Click();
    EXPECT_EQ(editor.QVWindow->Zoom(), 200);
    // The fallback of 0 cannot pass for the expected value, and neither can the 150 typed earlier:
    // the last change has to be the stored one.
    EXPECT_EQ(form.Store().ReadRegInteger("FProgramModule", "Zoom", 0), 200);
    // The next document opens with it.
    TFFileEditor& next = AddDocument("two.sfd");
    EXPECT_EQ(next.QVWindow->Zoom(), 200);
    // Without a document the box is off.
    form.ACloseAllExecute();
    EXPECT_FALSE(form.EZoom->isEnabled());
}

// The actions' checks are read after a call of MIViewMenuShow, here and after each group of
// changes, as when the user opens the menu. Keep that call before any new check of isChecked or
// isEnabled.
TEST_F(MainFormInputTest, TheViewMenusSwitchesShowAndChangeTheDocumentsDisplay) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVWindow& window = *editor.QVWindow;
    form.MIViewMenuShow();
    // Each isChecked adds 0 or 1, so a sum of 1 rules out both no style and two styles checked at
    // once.
    const int checked = form.ANormalState->isChecked() + form.AActiveVoice->isChecked() + form.AColorVoices->isChecked();
    EXPECT_EQ(checked, 1) << "one data style is checked";
    form.AColorVoices->trigger();
    EXPECT_EQ(window.DataStyle, TQVDataStyle::dsColorVoices);
    form.MIViewMenuShow();
    EXPECT_TRUE(form.AColorVoices->isChecked());
    EXPECT_FALSE(form.ANormalState->isChecked());
    // Both switches are compared with their earlier value, so the test does not depend on which
    // way they start.
    const bool names = window.FNoteShow;
    form.ANoteNames->trigger();
    EXPECT_NE(window.FNoteShow, names);
    const bool special = window.FSpecialShow;
    form.ASpecialShow->trigger();
    EXPECT_NE(window.FSpecialShow, special);
    form.MIViewMenuShow();
    EXPECT_EQ(form.ANoteNames->isChecked(), window.FNoteShow);
    EXPECT_EQ(form.ASpecialShow->isChecked(), window.FSpecialShow);
    // Without a document they are off.
    form.ACloseAllExecute();
    form.MIViewMenuShow();
    EXPECT_FALSE(form.ANoteNames->isEnabled());
}

TEST_F(MainFormInputTest, TheTransportBarHoldsTheTransportItsRepeatAndTheVolumeAreKept) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument();
    TECMenuItem* bar = form.MTTools->Item();
    // Each button's name comes from its action's: the leading letter is dropped and "MIT" put in
    // front, so "AReverce" gives "MITReverce". Renaming an action without its button breaks the
    // lookup.
    for (QAction* action : {form.AGotoBegin, form.APlay, form.APlayChord, form.APause, form.AStop, form.AGotoEnd,
                            form.AReverce, form.ARecord}) {
        TECMenuItem* item = bar->Find("MIT" + action->objectName().mid(1));
        ASSERT_NE(item, nullptr) << action->objectName().toStdString();
        EXPECT_EQ(item->Action(), action);
        EXPECT_FALSE(item->Hint().isEmpty());
    }
    EXPECT_EQ(form.ARecord->text(), "Record MIDI");
    // A document is open and nothing plays, so Play is offered and Stop is not.
    EXPECT_TRUE(form.APlay->isEnabled());
    EXPECT_FALSE(form.AStop->isEnabled());
    // Repeat by its button: the check goes to the playback and is kept.
    bar->Find("MITReverce")->Click();
    EXPECT_TRUE(form.AReverce->isChecked());
    EXPECT_TRUE(form.PlaybackModule()->Settings.Reverce);
    // The fallback is false, so true can only come from a stored value.
    EXPECT_TRUE(form.Store().ReadRegBool("Tools", "Reverce", false));
    // The volume bar.
    form.TBVolume->SetPosition(30000);
    EXPECT_EQ(form.PlaybackModule()->VolumePosition(), 30000);
    EXPECT_EQ(form.Store().ReadRegInteger("Play", "Volume", 0), 30000);
    form.SettingsApplied();
    // The volume was moved by the bar, not in the settings; this fails if SettingsApplied puts an
    // older value back.
    EXPECT_EQ(form.PlaybackModule()->Settings.Volume, 30000) << "the settings' OK keeps it";
}

// Two hooks stand in for the outside world: ExecDeviceList answers at once in place of a user, and
// FillOutputDevicesHook only counts. The list is reached once through the menu item and once
// through the action.
TEST_F(MainFormInputTest, DevicesRunsTheDeviceListFromTheServiceMenuAfterSettings) {
    TFProgramModule& form = MakeCommandForm();
    TECMenuItem* service = form.MMProgramModule->Item()->Find("MIService");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetItem(0)->objectName(), "MISettings");
    EXPECT_EQ(service->GetItem(1)->objectName(), "MIBassList");
    EXPECT_EQ(service->GetItem(1)->Caption(), "Devices");
    int shown = 0, filled = 0;
    form.FillOutputDevicesHook = [&] { ++filled; };
    form.ExecDeviceList = [&](QDialog& dialog) {
        ++shown;
        // The hook receives a plain QDialog, so the cast is what proves that the device list was
        // opened.
        EXPECT_NE(dynamic_cast<TFDeviceList*>(&dialog), nullptr);
        return int(QDialog::Accepted);
    };
    service->GetItem(1)->Click();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(filled, 1) << "the playback panel's outputs follow the list";
    form.ExecDeviceList = [&](QDialog&) { return int(QDialog::Rejected); };
    form.ABassList->trigger();
    // The counter is not reset between the runs: it stays at 1 from the accepted one.
    EXPECT_EQ(filled, 1) << "closed without OK: nothing follows";
}

TEST_F(MainFormInputTest, TheLanguageCommandsHaveCaptionsAndMarkTheCurrentLanguage) {
    TFProgramModule& form = MakeCommandForm();
    TECMenuItem* service = form.MMProgramModule->Item()->Find("MIService");
    // The order counts: the captions are gathered in menu order and compared as a whole list, so a
    // missing, doubled or moved language fails.
    const QStringList expected = {"English", "German", "French", "Italian", "Russian", "Ukrainian",
                                  "Polish", "Spanish", "Danish"};
    QStringList captions;
    int marked = 0;
    for (int i = 0; i < service->GetCount(); ++i) {
        TECMenuItem* item = service->GetItem(i);
        // Other entries of the Service menu are passed over. A language with a wrong caption is
        // passed over too, and then shows up as missing in the comparison after the loop.
        if (!item->objectName().startsWith("MI") || !expected.contains(item->Caption())) continue;
        captions << item->Caption();
        // The underline has to agree with the check mark on each language, and the count catches a
        // menu with no mark or with several.
        if (item->Checked()) {
            ++marked;
            EXPECT_EQ(item->Caption(), "English");
            EXPECT_TRUE(item->Font().Underline);
        } else {
            EXPECT_FALSE(item->Font().Underline) << item->Caption().toStdString();
        }
    }
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(marked, 1);
    // The separator stands between Settings, Devices and Fonts and the
    // languages, with no blank entry.
    for (int i = 0; i < service->GetCount(); ++i)
        if (service->GetItem(i)->Kind() != TECItemKind::ikSeparator && service->GetItem(i)->Visible())
            EXPECT_FALSE(service->GetItem(i)->Caption().isEmpty()) << i;
}

} // namespace
} // namespace qvtest
