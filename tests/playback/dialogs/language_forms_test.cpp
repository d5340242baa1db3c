// The playback forms and messages with the English language file: every
// form's record sets all it names, every numbered text the code asks for has
// a wording, and a grabbed device list shows its texts. (The export forms:
// export/language_export_test.cpp.)
#include <gtest/gtest.h>

#include "controls/language/language.h"
#include "controls/language/languageswitch.h"
#include "playback/dialogs/choosedevice.h"
#include "playback/dialogs/devicelist.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstforms.h"
#include "playback/plugins/vstlist.h"
#include "playback/plugins/vstmenu.h"
#include "playback/transport/transporttexts.h"
#include "tests/playback/dialogs/dialogfixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace qv;
using namespace qvtest::dialogs;

namespace {

struct LanguageForms : ::testing::Test, DialogFixture {
    // Applies the form's record again and expects every path of it set.
    static void ExpectStrictApply(const char* name, QWidget& form) {
        TECFormLanguage* language = FormLanguageOf(&form);
        ASSERT_NE(language, nullptr) << name;
        EXPECT_EQ(language->GetFormKey(), name);
        const TECApplyReport report = language->ApplyFormLanguage();
        EXPECT_TRUE(report.Found) << name;
        EXPECT_EQ(report.End, TECWalkEnd::Complete) << name;
        for (const std::string& path : report.Unset)
            ADD_FAILURE() << name << ": " << path << " sets nothing";
    }
    TQVVST Catalog;
};

// The pixels in which a button's picture differs from that of the same
// button without a text: its drawn text.
int TextPixels(QPushButton& button) {
    QPushButton blank(button.parentWidget());
    blank.setGeometry(button.geometry());
    blank.setEnabled(button.isEnabled());
    blank.setDefault(button.isDefault());
    const QImage drawn = button.grab().toImage(), empty = blank.grab().toImage();
    int differ = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differ += drawn.pixel(x, y) != empty.pixel(x, y);
    return differ;
}

} // namespace

TEST_F(LanguageForms, EveryFormsRecordSetsAllItNames) {
    {
        TFDeviceList form(*module, UserTemplates());
        ExpectStrictApply("FDeviceList", form);
        EXPECT_EQ(form.windowTitle().toStdString(), "Device list");
        EXPECT_EQ(form.SBAddDevice->text().toStdString(), "Add device");
    }
    {
        TFDeviceProperties form;
        ExpectStrictApply("FDeviceProperties", form);
        EXPECT_EQ(form.CBKind->count(), 2);
        EXPECT_EQ(form.CBKind->currentText().toStdString(), "Sound fonts");
    }
    {
        TFChooseDevice form(*module);
        ExpectStrictApply("FChooseDevice", form);
        EXPECT_EQ(form.CBChannel[3]->toolTip().toStdString(), ChooseDeviceText(0));
    }
    {
        TFVSTList form(Catalog);
        ExpectStrictApply("FVSTList", form);
        TFVSTProperies entry(Catalog);
        ExpectStrictApply("FVSTProperies", entry);
        TFVSTEditor editor;
        ExpectStrictApply("FVSTEditor", editor);
        EXPECT_EQ(editor.windowTitle().toStdString(), "VST");
    }
    {
        // The main form's commands that playback makes: the nine languages
        // and the plug-in list (the whole record is checked on the real main
        // form, tests/shell/languages_test.cpp).
        QWidget mainForm;
        CreateFormLanguage(&mainForm, "FProgramModule");
        TQVLanguageSwitch languageSwitch(*LanguageInstance(), &mainForm, QV_PROGRAM_DIR);
        auto* menu = new QMenu(&mainForm);
        RebuildVSTMenu(menu, Catalog);
        const TECApplyReport report = FormLanguageOf(&mainForm)->ApplyFormLanguage();
        EXPECT_TRUE(report.Found);
        std::vector<std::string> made = {"AVSTList.Caption"};
        for (const TQVInterfaceLanguage& language : InterfaceLanguages)
            made.push_back(std::string(language.Action) + ".Caption");
        for (const std::string& path : made)
            EXPECT_EQ(std::count(report.Unset.begin(), report.Unset.end(), path), 0) << path << " sets nothing";
        EXPECT_EQ(languageSwitch.Action("FRA")->text().toStdString(), "French");
        EXPECT_EQ(menu->actions().front()->text().toStdString(), "VST list");
    }
}

TEST(LanguageTexts, EveryNumberedTextTheCodeAsksForHasAWording) {
    struct Source {
        const char* form;
        std::function<std::string(int)> text;
        std::vector<int> numbers;
    };
    const Source sources[] = {
        {"FProgramModule",
         MainFormText,
         {mtMissingFonts, mtWarningCaption, mtQuestionCaption, mtRecordCaption, mtCaption, mtSaveRecording,
          mtNoFontLoaded, mtOutputOpenFailed, mtInputOpenFailed, mtPlugInOutputCaption, mtPlugInOutputFailed,
          mtVolume}},
        {"FDeviceList",
         DeviceListText,
         {dlDeleteCaption, dlDeleteDevice, dlDeleteInstrument, dlBank, dlTembr, dlFile, dlNameExists,
          dlFontsAddress, dlAddCaption, dlEditCaption}},
        {"FChooseDevice", ChooseDeviceText, {0}},
        {"FVSTList", VSTListText, {0, 1, 2, 5}},
        {"FVSTProperies", VSTProperiesText, {1, 2, 3, 4, 6}},
    };
    for (const Source& source : sources)
        for (int number : source.numbers)
            EXPECT_FALSE(source.text(number).empty()) << source.form << " #" << number;
    // Texts with a file or a name in them say where it goes.
    for (const std::string& text :
         {MainFormText(mtMissingFonts), MainFormText(mtSaveRecording), DeviceListText(dlDeleteDevice),
          DeviceListText(dlNameExists), VSTListText(1), VSTProperiesText(4)})
        EXPECT_NE(text.find("%s"), std::string::npos) << text;
    EXPECT_EQ(MainFormText(mtCaption), "Quavertone");
}

TEST_F(LanguageForms, TheDeviceListShowsItsTexts) {
    AddDevice("Piano", {{"piano.sf2", 0, 0}, {"strings.sf2", 48, 0}});
    TFDeviceList form(*module, UserTemplates());
    form.resize(720, 420);
    form.show();
    // The picture is kept to be looked at: build/pages/language/device-list.png.
    const std::filesystem::path folder =
        std::filesystem::path(QV_PROGRAM_DIR).parent_path() / "pages" / "language";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(form.grab().save(QString::fromStdString((folder / "device-list.png").string())));
    // Every shown button carries its text, and draws it.
    int buttons = 0;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        ++buttons;
        EXPECT_FALSE(button->text().isEmpty()) << button->objectName().toStdString();
        EXPECT_GT(TextPixels(*button), 20) << button->objectName().toStdString();
    }
    EXPECT_EQ(buttons, 11);
    EXPECT_TRUE(form.LFonts->isVisible());
    EXPECT_EQ(form.LFonts->text().toStdString(), "Sound fonts");
    EXPECT_EQ(form.LVDevices->topLevelItem(0)->text(1).toStdString(), "Sound fonts");
    EXPECT_EQ(form.SGInstruments->horizontalHeaderItem(1)->text().toStdString(), "Tembr");
}
