// The plug-in list and entry dialogs: the list sorted by name; adding,
// editing and removing entries (an entry a device uses stays, a removed one's
// window goes first); the entry dialog's missing fields and bundle probe; the
// list as the device list's picker.
#include "vstformsfixture.h"

#include "platform/vst/lv2plugin.h"
#include "playback/devices/device.h"
#include "playback/plugins/vstlist.h"
#include "playback/plugins/vstpick.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <unistd.h>

namespace qv::test {
namespace {

using VSTList = TVSTFormsTest;

// Gives each row as "name/group" in display order, so one comparison covers sorting, names and
// groups. An entry without a group keeps the slash, as in "Bass/".
std::vector<std::string> VstListItems(const TFVSTList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.LVVST->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.LVVST->topLevelItem(i);
        items.push_back(item->text(0).toStdString() + "/" + item->text(1).toStdString());
    }
    return items;
}

// Matches the whole text of the name column and gives null when no row has it, so callers ask only
// for entries they have put in the catalog.
QTreeWidgetItem* ItemNamed(const TFVSTList& list, const std::string& name) {
    const auto found = list.LVVST->findItems(QString::fromStdString(name), Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.front();
}

// A plug-in device named `name` whose instrument plays `entry`.
TQVDevice* AddPlugInDevice(TQVDevices& devices, const std::string& name, TQVVSTDescription* entry) {
    TQVDevice* device = devices.Add();
    // Kind 1 makes it a plug-in device; BindPlugIns leaves devices of kind 0 alone.
    device->Kind = 1;
    device->SetName(name);
    TQVDeviceInstrument* instrument = device->AddInstrument();
    instrument->SetFileName(entry->Name());
    // Sets the link directly, where a device read from a file would get it from BindPlugIns. This
    // pointer is what ties the entry to the device.
    instrument->VST = entry;
    return device;
}

TEST_F(VSTList, ListsTheEntriesSortedByNameWithTheirGroups) {
    AddEntry("Strings", "Orchestra");
    AddEntry("Bass");
    AddEntry("organ", "Keys");
    TFVSTList list(Catalog);
    EXPECT_EQ(list.windowTitle(), "VST list");
    // The lower-case "organ" comes between "Bass" and "Strings", so the order ignores case; by
    // character codes it would come last, as "o" follows "S".
    EXPECT_EQ(VstListItems(list), (std::vector<std::string>{"Bass/", "organ/Keys", "Strings/Orchestra"}));
    EXPECT_TRUE(list.BBSelect->isHidden());
    // Nothing selected: only Add and Close work.
    EXPECT_FALSE(list.BBEdit->isEnabled());
    EXPECT_FALSE(list.BBDelete->isEnabled());
    ItemNamed(list, "Bass")->setSelected(true);
    EXPECT_TRUE(list.BBEdit->isEnabled());
    EXPECT_TRUE(list.BBDelete->isEnabled());
}

TEST_F(VSTList, RemovingTwoEntriesOneOfWhichADeviceUses) {
    TQVVSTDescription* used = AddEntry("Strings");
    TQVVSTDescription* free = AddEntry("Bass");
    TQVDevices devices;
    AddPlugInDevice(devices, "Orchestra", used);
    // The list finds out through this hook which entries are in use. It points at a local object,
    // and TearDown resets the hooks after the test body.
    VSTFormHooks().Devices = &devices;
    // The free entry's window exists: it and its plug-in go first.
    EXPECT_THROW(EnsureVSTEditor(free), EQVError);
    // Removing the entry destroys it, so its Editor can't be read afterwards; the QPointer is held
    // apart and turns null when the window goes.
    QPointer<TFVSTEditor> window = free->Editor;

    TFVSTList list(Catalog);
    list.LVVST->selectAll();
    list.BBDelete->click();

    // One question covers the whole selection and is answered by the fixture's default of Yes. The
    // second message is the warning for the used entry, which must not stop the removal of the
    // other one.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0].Text, "Remove the selected plug-ins from the list?");
    EXPECT_EQ(Messages[0].Icon, miQuestion);
    EXPECT_EQ(Messages[0].Buttons, mbYes | mbNo);
    EXPECT_EQ(Messages[1].Text, "The plug-in \"Strings\" is used by the device \"Orchestra\" and stays in the list.");
    EXPECT_EQ(Messages[1].Icon, miWarning);
    EXPECT_EQ(Messages[1].Buttons, mbOk);
    EXPECT_EQ(VstListItems(list), std::vector<std::string>{"Strings/"});
    ASSERT_EQ(Catalog.Count(), 1);
    EXPECT_EQ(Catalog.Get(0), used);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(PlugInHost().FindLoadedPlugIn(UnknownUri), nullptr);
}

TEST_F(VSTList, RemovingAsksFirst) {
    struct Case {
        int Answer;
        int Selected;
        std::string Question;
        int Left;
    };
    // Each round starts with two entries, so Yes with one selected leaves 2 - 1 = 1, and any other
    // answer, Cancel included, leaves both. The question names the entry only when a single one is
    // selected.
    const Case cases[] = {
        {mrYes, 1, "Remove the plug-in \"Bass\" from the list?", 1},
        {mrNo, 1, "Remove the plug-in \"Bass\" from the list?", 2},
        {mrNo, 2, "Remove the selected plug-ins from the list?", 2},
        {mrCancel, 2, "Remove the selected plug-ins from the list?", 2},
    };
    for (const Case& c : cases) {
        // The fixture lives through all rounds, so entries and messages of the previous one have
        // to go before the counts mean anything.
        Catalog.Clear();
        Messages.clear();
        AddEntry("Bass");
        AddEntry("Cello");
        Answer = c.Answer;
        TFVSTList list(Catalog);
        if (c.Selected == 1) ItemNamed(list, "Bass")->setSelected(true);
        else list.LVVST->selectAll();
        list.BBDeleteClick();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, c.Question);
        EXPECT_EQ(Catalog.Count(), c.Left);
        EXPECT_EQ(list.LVVST->topLevelItemCount(), c.Left);
    }
}

TEST_F(VSTList, AddingAndEditingAnEntryThroughItsDialog) {
    AddEntry("Bass", "Low");
    int changed = 0;
    VSTFormHooks().CatalogChanged = [&] { ++changed; };
    // Saved, the catalog is not modified.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-vstlist-" + std::to_string(getpid()));
    // AddEntry has already modified the catalog. Without this save, the single CatalogChanged call
    // expected at the end would prove nothing about the edits made through the dialogs. The folder
    // is unset again because it is deleted right after.
    Catalog.SetSaveFolder(folder.string());
    Catalog.Save();
    Catalog.SetSaveFolder({});
    std::filesystem::remove_all(folder);
    {
        // Lives in a block of its own because CatalogChanged is expected only once the list is
        // gone: the count is 0 at the end of the block and 1 after it.
        TFVSTList list(Catalog);
        std::vector<std::string> offeredGroups;
        // Called by the fixture's ExecDialog hook from inside the button's click, so the dialog is
        // filled in and finished before click() returns.
        RunDialog = [&](QDialog& dialog) {
            // A cast to a reference throws if another kind of dialog is opened, which fails the
            // test at once.
            auto& properties = dynamic_cast<TFVSTProperies&>(dialog);
            for (int i = 0; i < properties.CBGroup->count(); ++i)
                offeredGroups.push_back(properties.CBGroup->itemText(i).toStdString());
            properties.EName->setText("Alto");
            properties.CBGroup->setEditText("Low");
            properties.EFileName->setText("urn:example:alto");
            properties.BBSave->click();
            return dialog.result();
        };
        list.BBAdd->click();
        EXPECT_EQ(offeredGroups, std::vector<std::string>{"Low"});
        ASSERT_EQ(Catalog.Count(), 2);
        // The catalog keeps the order of adding, so the new entry is at 1 although the sorted list
        // shows "Alto" first.
        const TQVVSTDescription* added = Catalog.Get(1);
        EXPECT_EQ(added->Name(), "Alto");
        EXPECT_EQ(added->Group(), "Low");
        EXPECT_EQ(added->Path(), "urn:example:alto");
        EXPECT_EQ(VstListItems(list), (std::vector<std::string>{"Alto/Low", "Bass/Low"}));

        // Editing shows the entry's values and takes the new ones.
        std::string shown;
        RunDialog = [&](QDialog& dialog) {
            auto& properties = dynamic_cast<TFVSTProperies&>(dialog);
            shown = properties.Name() + "|" + properties.Group() + "|" + properties.FileName();
            properties.SetName("Contrabass");
            properties.SetGroup("");
            // Accepts without pressing Save, so the list itself must take the values from the
            // dialog after it returns. The emptied group gives the row "Contrabass/".
            return static_cast<int>(QDialog::Accepted);
        };
        list.SelectEntry(Catalog.Get(0));
        list.BBEdit->click();
        EXPECT_EQ(shown, "Bass|Low|" + UnknownUri);
        EXPECT_EQ(Catalog.Get(0)->Name(), "Contrabass");
        EXPECT_EQ(VstListItems(list), (std::vector<std::string>{"Alto/Low", "Contrabass/"}));

        // A cancelled dialog changes nothing.
        RunDialog = nullptr;
        list.BBAdd->click();
        EXPECT_EQ(Catalog.Count(), 2);
        EXPECT_EQ(changed, 0);
    }
    // The list closed with the catalog modified: the shell rebuilds its menu.
    EXPECT_EQ(changed, 1);
}

TEST_F(VSTList, SavingAnEntryNeedsANameAndAFileName) {
    struct Case {
        std::string Name, FileName;
        std::string Missing; // empty: saved
    };
    // A name of blanks counts as missing. The missing fields are joined by a comma without a space
    // and in the order of the fields, as in "Name,File name".
    const Case cases[] = {
        {"", "", "Name,File name"},
        {"  ", "urn:x", "Name"},
        {"Organ", "", "File name"},
        {"Organ", "urn:x", ""},
    };
    for (const Case& c : cases) {
        Messages.clear();
        TFVSTProperies properties(Catalog);
        EXPECT_EQ(properties.windowTitle(), "VST");
        properties.SetName(c.Name);
        properties.SetFileName(c.FileName);
        properties.BBSave->click();
        if (c.Missing.empty()) {
            EXPECT_EQ(properties.result(), QDialog::Accepted);
            EXPECT_TRUE(Messages.empty());
            continue;
        }
        // A refused save must leave the dialog open with its result unaccepted, and a single
        // message lists all missing fields together.
        EXPECT_NE(properties.result(), QDialog::Accepted) << c.Missing;
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Caption, VSTProperiesText(2));
        EXPECT_EQ(Messages[0].Text, "Please fill in: " + c.Missing);
        EXPECT_EQ(Messages[0].Icon, miWarning);
    }
}

TEST_F(VSTList, AFolderWithoutAPlugInIsReportedAndTheEditsStay) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-empty-" + std::to_string(getpid()) + ".lv2");
    // The folder has to exist but hold nothing, so that the probe itself fails. The process id in
    // its name keeps parallel runs apart.
    std::filesystem::create_directories(folder);
    ChosenFolder = folder.string();
    TFVSTProperies properties(Catalog);
    properties.SetName("Organ");
    properties.SetFileName("urn:example:organ");
    properties.SBBrowse->click();
    // Removed before the checks, as a failing ASSERT leaves the test at once and would leave the
    // folder behind.
    std::filesystem::remove_all(folder);

    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, VSTProperiesText(3));
    EXPECT_EQ(Messages[0].Text, FormatText(VSTProperiesText(4), {folder.string()}));
    // The comparison above builds its text from the same template, so it would also pass if the
    // template dropped the folder; this line makes sure the path is really shown.
    EXPECT_NE(Messages[0].Text.find(folder.string()), std::string::npos);
    EXPECT_EQ(properties.Name(), "Organ");
    EXPECT_EQ(properties.FileName(), "urn:example:organ");

    // A cancelled folder dialog does nothing.
    ChosenFolder.clear();
    properties.SBBrowse->click();
    EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(VSTList, ABundleGivesItsPlugInsUriAndName) {
    ASSERT_TRUE(LoadPlugInBundle(QV_TEST_LV2_BUNDLE));
    // Probing the bundle directly gives the expected values, so the test does not depend on which
    // of its plug-ins the probe picks, only on the dialog taking the same one.
    const std::optional<TQVPlugInInfo> expected = ProbePlugInBundle(QV_TEST_LV2_BUNDLE);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(expected->MidiInput);
    ChosenFolder = QV_TEST_LV2_BUNDLE;
    TFVSTProperies properties(Catalog);
    properties.SetName("old");
    properties.SBBrowse->click();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(properties.FileName(), expected->Uri);
    EXPECT_EQ(properties.Name(), expected->Name);
    // rfind with start 0 can match only at the beginning, so a result of 0 means that the URI
    // starts with this prefix.
    EXPECT_EQ(properties.FileName().rfind("urn:quavertone:test:", 0), 0u);
}

TEST_F(VSTList, ThePickerShowsSelectAndADoubleClickSelects) {
    // The picker works on the program's catalog.
    TQVVST& catalog = VSTCatalog();
    // This catalog is shared by the whole program and not reset by the fixture, so it is emptied
    // here and again at the end to keep the tests independent.
    catalog.Clear();
    TQVVSTDescription* bass = catalog.Add();
    bass->SetName("Bass");
    TQVVSTDescription* cello = catalog.Add();
    cello->SetName("Cello");

    bool selectShown = false, preselected = false;
    RunDialog = [&](QDialog& dialog) {
        auto& list = dynamic_cast<TFVSTList&>(dialog);
        selectShown = !list.BBSelect->isHidden() && list.BBSelect->isEnabled();
        preselected = list.SelectedEntry() == bass;
        QTreeWidgetItem* item = ItemNamed(list, "Cello");
        // The signal is emitted by hand and selects nothing by itself, so the selection is first
        // moved from the preselected "Bass" to "Cello"; the result then shows that the picker
        // returns the current selection.
        list.SelectEntry(cello);
        emit list.LVVST->itemDoubleClicked(item, 0);
        return dialog.result();
    };
    EXPECT_EQ(SelectVSTEntry(nullptr, bass), cello);
    EXPECT_TRUE(selectShown);
    EXPECT_TRUE(preselected);

    // Closed without a choice: none.
    RunDialog = [](QDialog& dialog) {
        // "Bass" is preselected again, yet closing this way must give null: a selection counts
        // only when it is confirmed.
        dynamic_cast<TFVSTList&>(dialog).BBOk->click();
        return dialog.result();
    };
    EXPECT_EQ(SelectVSTEntry(nullptr, bass), nullptr);
    catalog.Clear();
}

TEST_F(VSTList, WithoutSelectADoubleClickDoesNotClose) {
    AddEntry("Bass");
    TFVSTList list(Catalog);
    // Needed for the check below: a list that was never shown is invisible anyway, and staying
    // open could not be told from closing.
    list.show();
    QTreeWidgetItem* item = ItemNamed(list, "Bass");
    item->setSelected(true);
    emit list.LVVST->itemDoubleClicked(item, 0);
    EXPECT_TRUE(list.isVisible());
    EXPECT_NE(list.result(), QDialog::Accepted);
}

TEST_F(VSTList, TheListKeepsItsPlaceAndSizeTheEntryDialogItsPlace) {
    VSTFormSettings().VSTListBounds = "30,40,500,360";
    VSTFormSettings().VSTProperiesBounds = "50,60,470,300";
    {
        TFVSTList list(Catalog);
        EXPECT_EQ(list.pos(), QPoint(30, 40));
        EXPECT_EQ(list.size(), QSize(500, 360));
        TFVSTProperies properties(Catalog);
        EXPECT_EQ(properties.pos(), QPoint(50, 60));
        // The entry dialog takes only left and top from its four stored numbers; the width 470 and
        // height 300 must have no effect.
        EXPECT_NE(properties.size(), QSize(470, 300));
        list.move(35, 45);
    }
    // The list writes its place when it is destroyed at the end of the block. Only its position
    // was changed, so 35,45 is joined by the restored size 500,360.
    EXPECT_EQ(VSTFormSettings().VSTListBounds, "35,45,500,360");
}

} // namespace
} // namespace qv::test
