// The effect and dynamics popups: the tracks start from the held settings,
// every move writes its setting (held and stored) and shows its value, the
// Default buttons, the ranges the tracks keep, and the expressions page.
#include <gtest/gtest.h>

#include "controls/pages/pagecontrol.h"
#include "controls/settings/programsettings.h"
#include "controls/settings/settingsstore.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/tools/effects.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace qv;

// The program settings read from a new temporary file (every value its default).
class EffectSettings : public ::testing::Test {
protected:
    // The store must exist before the settings, which are built on it, and the values are there
    // only after Load. The path carries the running test's name, so tests of this fixture do not
    // share a file.
    void SetUp() override {
        FPath = qvtest::TestTempPath(std::string("effects-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
        // A file left behind by an interrupted run would supply its stored values in place of the
        // defaults.
        std::filesystem::remove(FPath);
        Store = std::make_unique<TQVSettingsStore>(FPath.string());
        Settings = std::make_unique<TQVProgramSettings>(*Store);
        Settings->Load();
    }
    // Reverse order of SetUp: the settings were given a reference to the store, so they go first,
    // and the file is removed once both are gone.
    void TearDown() override {
        Settings.reset();
        Store.reset();
        std::filesystem::remove(FPath);
    }
    const TQVSettingsValues& Values() const { return Settings->Values(); }
    // Renders the widget to a PNG under the pages directory; grab works on a hidden widget too, so
    // a popup can be pictured before it is shown. mkpath comes first because saving a pixmap does
    // not create missing directories.
    void SavePage(QWidget& form, const char* name) {
        const QString dir = QString(QV_PAGES_DIR) + "/tools";
        QDir().mkpath(dir);
        EXPECT_TRUE(form.grab().save(dir + "/" + name + ".png")) << name;
    }

    // Declared before Settings so that implicit destruction, which runs in reverse, also drops the
    // settings before their store.
    std::unique_ptr<TQVSettingsStore> Store;
    std::unique_ptr<TQVProgramSettings> Settings;

private:
    std::filesystem::path FPath;
};

TEST(EffectLabels, EveryPositionReadsAsItsLength) {
    struct Case {
        int Track;
        std::vector<std::string> Texts; // positions 0, 1, ...
    };
    const Case cases[] = {
        {0, {"-1/2", "-1/3", "-1/4", "-1/5", "-1/6"}},
        {1, {"+1/4", "+1/2", "+3/4", "+1", "+5/4"}},
        {2, {"+1/5", "+2/5", "+3/5", "+4/5", "+1"}},
        {3, {"/2", "/4", "/8", "/16"}},
        {4, {"/4", "/8", "/16", "/32"}},
    };
    for (const Case& c : cases) {
        // Ties the track's range to its texts: track 3 has four texts, so its High must be 3. A
        // range that grows without a new text fails here.
        EXPECT_EQ(TFEffects::Tracks()[c.Track].High, static_cast<int>(c.Texts.size()) - 1);
        for (size_t position = 0; position < c.Texts.size(); ++position)
            EXPECT_EQ(TFEffects::ValueText(c.Track, static_cast<int>(position)), c.Texts[position])
                << c.Track << " " << position;
    }
}

using EffectsPopup = EffectSettings;

TEST_F(EffectsPopup, TracksShowTheSettingsAndWriteEveryMove) {
    // Set before the popup is built, since the test expects the tracks to stand right from
    // construction on.
    Settings->SetFermata(3);
    Settings->SetArpeggio(4);
    // The popup deletes itself when closed; the QPointer then turns null, which the end of the
    // test relies on.
    QPointer<TFEffects> form = new TFEffects(*Settings);
    // Staccato 4 stands at 3.
    EXPECT_EQ(form->ITStaccato->Position(), 3);
    // Staccato counts from 1, so 4 stands at position 3, "-1/5". Fermata and Arpeggio count from
    // 0: 3 is the fourth text of track 1, 4 the fifth of track 2, and both read "+1".
    EXPECT_EQ(form->ValueLabel(0)->text(), "-1/5");
    EXPECT_EQ(form->ValueLabel(1)->text(), "+1");
    EXPECT_EQ(form->ValueLabel(2)->text(), "+1");
    SavePage(*form, "effects");

    form->ITStaccato->SetPosition(0);
    EXPECT_EQ(Values().Staccato, 1);
    // The fallback -1 is no valid setting, so an entry that was never written fails instead of
    // passing by chance.
    EXPECT_EQ(Store->ReadRegInteger("Effects", "Staccato", -1), 1);
    EXPECT_EQ(form->ValueLabel(0)->text(), "-1/2");
    form->ITTrill->SetPosition(9); // held at the end: /32
    EXPECT_EQ(Values().ETrill, 3);
    EXPECT_EQ(form->ValueLabel(4)->text(), "/32");

    // Default: Trill 1, the others as at the first start.
    form->BBDefaultClick();
    EXPECT_EQ(Values().Staccato, 4);
    EXPECT_EQ(Values().Fermata, 1);
    EXPECT_EQ(Values().Arpeggio, 0);
    EXPECT_EQ(Values().ETremolo, 0);
    EXPECT_EQ(Values().ETrill, 1);
    EXPECT_EQ(Store->ReadRegInteger("Effects", "ETrill", -1), 1);

    form->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is handled at once, but the deletion is only posted. With no event loop running, the
    // deferred deletes have to be sent by hand before the pointer can be checked.
    QApplication::sendEvent(form, &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

using DynamicsPopup = EffectSettings;

TEST_F(DynamicsPopup, VelocityTracksCountDownFromTheTopAndChangeTracksKeepTheirRanges) {
    QPointer<TFDynamics> form = new TFDynamics(*Settings);
    // At the start every track shows its setting.
    for (int i = 0; i < TFDynamics::TrackCount; ++i)
        EXPECT_EQ(form->ValueLabel(i)->text().toInt(), form->SettingOf(i)) << TFDynamics::Tracks()[i].Track;
    // Velocity tracks run from 127 at the top down to 0, so the position is 127 minus the setting:
    // the default 23 stands at 104.
    EXPECT_EQ(form->Track(0)->Position(), 127 - 23);
    EXPECT_TRUE(form->Track(4)->isHidden()); // fp

    struct Case {
        int Track;
        int Position;
        // A pointer to member lets each row name the setting its track must change.
        int32_t TQVSettingsValues::*Field;
        int Stored;
        const char* Name;
    };
    // Tracks 0 and 13 are inverted, so position 27 stores 127 - 27 = 100. Tracks 14, 15 and 18
    // store the position itself after holding it in range: 70 becomes 63, and 50 on Bracket
    // becomes 0. Bracket reaches -64, while Tremolo stops at -63.
    const Case cases[] = {
        {0, 0, &TQVSettingsValues::PianoPianissimo, 127, "PianoPianissimo"},   // top
        {0, 127, &TQVSettingsValues::PianoPianissimo, 0, "PianoPianissimo"},   // bottom
        {13, 27, &TQVSettingsValues::SForzandissimo, 100, "SForzandissimo"},
        {14, -90, &TQVSettingsValues::Tremolo, -63, "Tremolo"},                 // held at -63
        {15, 70, &TQVSettingsValues::Crechendo, 63, "Crechendo"},
        {18, 50, &TQVSettingsValues::Bracket, 0, "Bracket"},                    // never above 0
        {18, -64, &TQVSettingsValues::Bracket, -64, "Bracket"},
    };
    for (const Case& c : cases) {
        form->Track(c.Track)->SetPosition(c.Position);
        EXPECT_EQ(Values().*c.Field, c.Stored) << c.Name;
        // -999 lies outside the values stored here, so a missing entry cannot match.
        EXPECT_EQ(Store->ReadRegInteger("Dinamics", c.Name, -999), c.Stored) << c.Name;
        EXPECT_EQ(form->ValueLabel(c.Track)->text().toInt(), c.Stored) << c.Name;
    }
    EXPECT_EQ(form->Track(18)->Max(), 0);

    // Default: every setting back to its start default.
    form->BBDefaultClick();
    // The expected defaults come from a second settings object loaded from a file that does not
    // exist, so the test does not repeat their numbers. Its name differs from the fixture's own
    // file, which by now holds the moved values.
    const auto freshPath = qvtest::TestTempPath("effects-fresh.ini");
    std::filesystem::remove(freshPath);
    TQVSettingsStore freshStore(freshPath.string());
    TQVProgramSettings fresh(freshStore);
    fresh.Load();
    const TQVSettingsValues& start = fresh.Values();
    for (auto field : {&TQVSettingsValues::PianoPianissimo, &TQVSettingsValues::Pianissimo,
                       &TQVSettingsValues::MezzoPiano, &TQVSettingsValues::Piano, &TQVSettingsValues::FortePiano,
                       &TQVSettingsValues::Forte, &TQVSettingsValues::MezzoForte, &TQVSettingsValues::Fortissimo,
                       &TQVSettingsValues::ForteFortissimo, &TQVSettingsValues::Forzando,
                       &TQVSettingsValues::SForzato, &TQVSettingsValues::ExtraForzato,
                       &TQVSettingsValues::SForzando, &TQVSettingsValues::SForzandissimo,
                       &TQVSettingsValues::Tremolo, &TQVSettingsValues::Crechendo, &TQVSettingsValues::Diminuendo,
                       &TQVSettingsValues::Accentus, &TQVSettingsValues::Bracket})
        EXPECT_EQ(Values().*field, start.*field);
    // Nothing closes the popup in this test, so it is deleted here, before TearDown destroys the
    // settings it was built on.
    delete form;
    std::filesystem::remove(freshPath);
}

TEST_F(DynamicsPopup, ShowingAddsTheExpressionsPageBehindTheSymbols) {
    QPointer<TFDynamics> form = new TFDynamics(*Settings);
    // The expressions page is created by the first show, not by the constructor, so Terms is null
    // until then.
    EXPECT_EQ(form->Terms(), nullptr);
    form->show();
    ASSERT_NE(form->Terms(), nullptr);
    EXPECT_EQ(form->PCDynamics->GetPageCount(), 2);
    EXPECT_EQ(form->PCDynamics->ActivePage(), form->TSSymbols);
    EXPECT_EQ(form->Terms()->EmptyRow->text(), "----------");
    EXPECT_TRUE(form->Terms()->EmptyRow->isReadOnly());
    EXPECT_TRUE(form->Terms()->ITPattern->isHidden());
    // Hidden rather than closed: closing would delete the popup, and the second show needs the
    // same object.
    form->hide();
    form->show(); // shown again: still one expressions page
    EXPECT_EQ(form->PCDynamics->GetPageCount(), 2);
    SavePage(*form, "dynamics");
    form->PCDynamics->SetActivePage(form->PCDynamics->GetPage(1));
    SavePage(*form, "dynamics-expressions");

    // Esc on the page closes the popup.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the expressions page, not to the popup as in the effects test, so this also checks
    // that the key takes effect from inside the page.
    QApplication::sendEvent(form->Terms(), &escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

} // namespace
