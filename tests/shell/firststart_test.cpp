// The first-start wizard: shown once, its two ways, the choices that apply
// at once and those of the final "Ok", the examples document.
#include "tests/shell/settingsfixture.h"

#include "controls/help/xmlhelp.h"
#include "editor/shell/firststart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>

namespace qvtest {
namespace {

using qv::TFStartModule;

// Runs the first-start wizard through ShowStartModule and checks what it leaves in the form, the
// settings store and the name tables. Run passes a callback that receives the dialog, lets the
// test work its controls and returns the dialog's result. SetUp places the documents folder inside
// the test's folder, so the path of the examples document is known beforehand. TearDown puts the
// pitch and key names back, because they live outside the form and the tests change them. The last
// test needs no wizard and works the link table alone.
class FirstStartTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The documents folder lies in the test's folder.
        fs::create_directories(Folder / "documents");
        // Qt takes the documents location from this file, so it must be written before the
        // examples document is looked for. The config folder is not created here and has to exist
        // after the base SetUp. The temporary stream closes at the end of the statement, so the
        // entry is on disk from then on.
        std::ofstream(Folder / "config" / "user-dirs.dirs")
            << "XDG_DOCUMENTS_DIR=\"" << (Folder / "documents").string() << "\"\n";
    }
    void TearDown() override {
        // The pitch names are the program's: back to the English ones.
        qv::TakePitchNames(qv::PitchNameVariant(2));
        qv::RebuildNoteLetters();
        qv::TakeKeyNames(qv::KeyNameVariant(2));
        SettingsFixture::TearDown();
    }
    // The path ExamplesDocument has to return for "ENU" once MakeUserExamples has written the
    // file.
    fs::path UserExamples() const { return Folder / "documents" / "Quavertone Calvero 7.x" / "DemoFiles" / "examples.sfd"; }
    void MakeUserExamples() {
        fs::create_directories(UserExamples().parent_path());
        WriteTestScore(UserExamples(), 2);
    }
    // Runs the wizard; `act` works the form, which then closes (reject
    // unless act closed it).
    bool Run(bool showExamples, const std::function<void(TFStartModule&)>& act, const std::string& language = "ENU") {
        // Stays false when ShowStartModule does not call back, which is how a test sees that the
        // wizard was skipped.
        bool shown = false;
        qv::ShowStartModule(*Form, showExamples, [&](QDialog& dialog) {
            shown = true;
            auto& form = static_cast<TFStartModule&>(dialog);
            if (act) act(form);
            // A result of 0 means either untouched or rejected, so visibility tells them apart. A
            // form that act showed and left open is rejected here. One that act never showed is
            // not rejected but still returns 0, the value of QDialog::Rejected.
            if (form.result() == 0 && form.isVisible()) form.reject();
            return form.result();
        }, language);
        return shown;
    }
    // A missing entry reads as true, so false proves that the wizard really stored it.
    bool StoredStartModule() { return Form->Store().ReadRegBool("Tools", "StartModule", true); }
};

TEST_F(FirstStartTest, ShownOnceAndTheCloseBoxStillOpensTheExamples) {
    MakeUserExamples();
    MakeSettingsForm();
    EXPECT_EQ(qv::ExamplesDocument(Form->ProgramFolder(), "ENU"), UserExamples().string());
    bool offered = false;
    // Taken while no score is open, as the baseline for the comparison after the examples have
    // opened.
    const std::vector<std::string> keysWithoutScore = Form->HHelper->Topics();
    EXPECT_TRUE(Run(true, [&](TFStartModule& form) {
        // The form is not shown yet, so isVisible would be false for its children whatever their
        // state; isHidden tells only whether the box itself was hidden.
        offered = !form.CBShowExamples->isHidden() && form.CBShowExamples->isChecked();
        // Without this the check after Esc would pass trivially, because a form that was never
        // shown is not visible either.
        form.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &escape); // Esc: like the close box
        EXPECT_FALSE(form.isVisible());
    }));
    EXPECT_TRUE(offered);
    ASSERT_EQ(Form->FEditors.size(), 1u);
    EXPECT_TRUE(qv::TFProgramModule::SameFile(Form->FEditors[0]->FileName, UserExamples().string()));
    // The keys panel shows the keys for a score now.
    EXPECT_NE(Form->HHelper->Topics(), keysWithoutScore);
    // Leaving by Esc counts as a completed first start: false is stored just as after the final
    // Ok.
    EXPECT_FALSE(StoredStartModule());
    // The next start skips it and opens nothing.
    EXPECT_FALSE(Run(true, nullptr));
    EXPECT_EQ(Form->FEditors.size(), 1u);
}

// Started with a file of the user's, the examples open behind it.
TEST_F(FirstStartTest, TheExamplesOpenBehindAFileTheProgramWasStartedWith) {
    MakeUserExamples();
    const fs::path mine = Folder / "documents" / "mine.sfd";
    WriteTestScore(mine, 2);
    MakeForm({mine.string()});
    ASSERT_EQ(Form->FEditors.size(), 1u);
    // The form is neither shown nor confirmed, so the ticked box alone makes the examples open.
    EXPECT_TRUE(Run(true, [&](TFStartModule& form) { form.CBShowExamples->setChecked(true); }));
    ASSERT_EQ(Form->FEditors.size(), 2u);
    ASSERT_NE(Form->ActiveEditor(), nullptr);
    // The examples are opened later than the user's file, yet the user's file has to remain the
    // active editor.
    EXPECT_TRUE(qv::TFProgramModule::SameFile(Form->ActiveEditor()->FileName, mine.string()));
}

TEST_F(FirstStartTest, WithoutAnExamplesDocumentTheBoxIsHidden) {
    // No DemoFiles in the program folder and no call of MakeUserExamples: neither place offers a
    // document, so the lookup gives an empty path.
    ProgramDir = ProgramDirWithout({"DemoFiles"});
    MakeSettingsForm();
    EXPECT_EQ(qv::ExamplesDocument(Form->ProgramFolder(), "ENU"), "");
    bool hidden = false;
    EXPECT_TRUE(Run(true, [&](TFStartModule& form) { hidden = form.CBShowExamples->isHidden(); }));
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(Form->FEditors.empty());
    // The examples were asked for with true, but their absence is passed over without a message,
    // and the first start still counts as done.
    EXPECT_TRUE(BoxTexts.empty());
    EXPECT_FALSE(StoredStartModule());
}

TEST_F(FirstStartTest, WizardPagesEnableOkOnlyOnTheLastAndGrabEach) {
    MakeSettingsForm();
    std::vector<std::tuple<bool, bool, bool>> states; // prev, next, ok per page
    // Not one of the modes checked here, so it would reveal that the hook was not called.
    int mode = -1;
    Form->SetNotesInputModeHook = [&](int m) { mode = m; };
    Run(false, [&](TFStartModule& form) {
        form.show();
        EXPECT_TRUE(form.FirstScreen());
        EXPECT_TRUE(form.BBClose->isEnabled());
        EXPECT_TRUE(form.BBNext->isHidden());
        SaveShellGrab(form, "wizard-first");
        // On the first screen this button does not close the form but goes on to the chosen way.
        // No style is picked here, so the default one leads to the pages.
        form.BBClose->click();
        EXPECT_FALSE(form.FirstScreen());
        for (int page = 0; page < 6; ++page) {
            EXPECT_EQ(form.PCWizard->currentIndex(), page);
            QApplication::processEvents();
            SaveShellGrab(form, "wizard-page" + std::to_string(page + 1));
            states.emplace_back(form.BBPrev->isEnabled(), form.BBNext->isEnabled(), form.BBClose->isEnabled());
            // Every page says something, the last one too when no web link is offered.
            bool said = false;
            for (QLabel* label : form.PCWizard->widget(page)->findChildren<QLabel*>())
                said = said || (label->isVisible() && !label->text().trimmed().isEmpty());
            EXPECT_TRUE(said) << "page " << page + 1;
            // Five clicks for six pages, so the loop ends on index 5 with the last page showing.
            if (page < 5) form.BBNext->click();
        }
        form.BBPrev->click();
        EXPECT_EQ(form.PCWizard->currentIndex(), 4);
        // Back to the last page, since Ok is enabled only there and click() does nothing on a
        // disabled button.
        form.BBNext->click();
        form.RBQuick->setChecked(true);
        form.BBClose->click();
    });
    // Must stop the test on a wrong count, because the loop below indexes states without a check.
    ASSERT_EQ(states.size(), 6u);
    for (int page = 0; page < 6; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(std::get<0>(states[page]), page > 0);
        EXPECT_EQ(std::get<1>(states[page]), page < 5);
        EXPECT_EQ(std::get<2>(states[page]), page == 5);
    }
    EXPECT_EQ(mode, 0);
}

TEST_F(FirstStartTest, OneScreenOkAppliesMultipleInputAndAnEmptyPicture) {
    MakeSettingsForm();
    // Gives Ok something to overwrite: the wizard's picture is left empty, and that empty choice
    // has to replace this path.
    Form->Settings().SetPictureFile("/nowhere/old.png");
    int mode = -1;
    Form->SetNotesInputModeHook = [&](int m) { mode = m; };
    Run(false, [&](TFStartModule& form) {
        form.show();
        form.LStyle2->setChecked(true);
        form.BBClose->click();
        EXPECT_FALSE(form.POne->isHidden());
        EXPECT_TRUE(form.PCWizard->isHidden());
        QApplication::processEvents();
        SaveShellGrab(form, "wizard-onescreen");
        // A chosen MIDI input is kept for the next start.
        form.CBInput->setCurrentIndex(1);
        form.CBInputChange(1);
        form.ET[0]->setText("Do major");
        EXPECT_TRUE(form.BBClose->isEnabled());
        form.BBClose->click();
    });
    // No input mode is picked in this test, so 1 is what the form offers by itself, where RBQuick
    // gives 0.
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(Form->Settings().Values().PictureFile, "");
    EXPECT_EQ(qv::MajorKeyNames()[0], "Do major");
    // The chosen index 1 is expected in the store and also on the MIDI input already in use. The
    // default of -1 would show a missing entry.
    EXPECT_EQ(Form->Store().ReadRegInteger("Devices", "InputDevice", -1), 1);
    EXPECT_EQ(Form->PlaybackModule()->MidiInput().DeviceID, 1);
}

TEST_F(FirstStartTest, ARussianInterfaceStoresTheBAndHNamesBeforeShowing) {
    MakeSettingsForm();
    std::string n12;
    bool russian = false;
    Run(false, [&](TFStartModule& form) {
        // Read before any control is touched, so the value can only come from the preparation for
        // "RUS". Stored names count from 1: N12 is PitchNames()[11].
        n12 = Form->Store().ReadRegString("Notes", "N12", "");
        russian = form.RBLanguage[5]->isChecked();
        EXPECT_TRUE(form.SBVariant1->isChecked());
        // Variant 2 applies once, after writing every field.
        form.SBVariant2->click();
        EXPECT_EQ(qv::PitchNames()[11], "B");
        // An edited name applies at once, without Ok, and loses its surrounding spaces.
        form.EN[11]->setText(" H ");
        EXPECT_EQ(qv::PitchNames()[11], "H");
    }, "RUS");
    EXPECT_TRUE(russian);
    EXPECT_EQ(n12, "H");
    EXPECT_EQ(Form->Store().ReadRegString("Notes", "N11", ""), "Bb");
    // Close box: the key names are not taken.
    EXPECT_EQ(qv::MajorKeyNames()[0], "C major");
}

TEST_F(FirstStartTest, LinksOpenOnlyWebPages) {
    MakeSettingsForm();
    std::vector<std::string> opened;
    Run(false, [&](TFStartModule& form) {
        // Records the addresses instead of opening them, so no browser starts during the test.
        form.OpenUrl = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
        form.LinkClick("https://example.org/a");
        form.LinkClick("file:///etc/passwd");
        form.LinkClick("javascript:alert(1)");
    });
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"}));
}

// The maker's addresses are one table; this build's is empty, and a link
// without a web address is hidden on the last page.
TEST_F(FirstStartTest, LinksWithoutAWebAddressAreHidden) {
    qv::TQVWebLinks links;
    for (const qv::TQVWebLinkInfo& info : qv::TQVWebLinks::Infos()) {
        EXPECT_TRUE(links.Address(info.Link).empty()) << info.Name;
        EXPECT_FALSE(links.Offered(info.Link)) << info.Name;
    }
    MakeSettingsForm();
    Run(false, [&](TFStartModule& form) {
        for (QLabel* link : form.Links) EXPECT_TRUE(link->isHidden()) << link->objectName().toStdString();
        // The page's own label goes with the links: hidden while none is offered, shown again
        // below as soon as one is.
        EXPECT_TRUE(form.findChild<QLabel*>("LDPage6")->isHidden());
        // With addresses: a web address shows its link, anything else not.
        form.WebLinks.SetAddress(qv::wlHomePage, "https://maker.example/");
        form.WebLinks.SetAddress(qv::wlForum, "ftp://maker.example/forum");
        // Has the right scheme but no host, so it does not count as a web address.
        form.WebLinks.SetAddress(qv::wlOnlineHelp, "https:relative");
        // The addresses were set after the form was built, so the labels have to be brought up to
        // date. Links[0] to Links[2] match the three addresses in the order they are set above.
        form.ShowLinks();
        EXPECT_FALSE(form.Links[0]->isHidden());
        EXPECT_FALSE(form.findChild<QLabel*>("LDPage6")->isHidden());
        EXPECT_TRUE(form.Links[0]->text().contains("https://maker.example/"));
        EXPECT_TRUE(form.Links[1]->isHidden());
        EXPECT_TRUE(form.Links[2]->isHidden());
    });
}

TEST_F(FirstStartTest, OnlyWebAddressesAreHandedToTheDesktop) {
    qv::TQVWebLinks links;
    std::vector<std::string> opened;
    links.OpenUrl = [&](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
    const std::pair<const char*, bool> cases[] = {
        {"https://maker.example/forum/", true}, {"HTTP://maker.example/", true},
        {"", false},                            {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},         {"mailto:someone@maker.example", false},
        {"http://", false},                     {"maker.example/forum", false},
        {"https://maker.example/a b", false},
    };
    for (const auto& [address, opens] : cases) {
        EXPECT_EQ(links.OpenAddress(address), opens) << address;
        // The same address goes through the table as well, so that a link is offered exactly when
        // opening it would work.
        links.SetAddress(qv::wlScan, address);
        EXPECT_EQ(links.Offered(qv::wlScan), opens) << address;
        EXPECT_EQ(links.Open(qv::wlScan), opens) << address;
    }
    // Two of the addresses pass, and each is opened twice, by OpenAddress and by Open: 2 * 2 = 4.
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_EQ(qv::TQVWebLinks::MusicSoftwareFor("UKR"), qv::wlMusicSoftwareRussian);
    EXPECT_EQ(qv::TQVWebLinks::MusicSoftwareFor("DEU"), qv::wlMusicSoftware);
}

} // namespace
} // namespace qvtest
