/*
 * Checks the program settings from the stored file to the open documents. The fixture's Load()
 * builds a store on the file and a settings object on the store, then reads each value by the
 * settings table. Setters are tested for what they accept, what they write to the file and what
 * they hand on to scores, windows, devices and hooks. Many tests call Load() again after a change,
 * which makes new objects, so that a value can only come back from the file or the secret store.
 * The mail password takes a path of its own through the secret store.
 */
#include "settings_fixture.h"

#include "controls/globals/globals.h"

#include <cmath>
#include <set>

using namespace qv;
using qvtest::TDocument;
using qvtest::TSecrets;
using qvtest::TSettingsFile;
using qvtest::TTargets;

namespace {

// The settings object works on store and secrets, so it is declared after them and destroyed
// before them.
struct ProgramSettings : ::testing::Test {
    TSettingsFile file;
    std::unique_ptr<TQVSettingsStore> store;
    TSecrets secrets;
    std::unique_ptr<TQVProgramSettings> settings;
    TTargets targets;
    std::vector<std::string> reports;

    // Opens the file (as written so far) and reads every value.
    void Load() {
        // The old settings go before the store they were built on is replaced.
        settings.reset();
        store = std::make_unique<TQVSettingsStore>(file.path);
        // Set before anything is read, so reports made during loading are caught as well.
        store->OnReport = [this](const std::string& message) { reports.push_back(message); };
        settings = std::make_unique<TQVProgramSettings>(*store, &secrets);
        settings->SetTargets(&targets);
        settings->Load();
    }
    const TQVSettingsValues& V() const { return settings->Values(); }
};

// Throws when there is no such row, so a mistyped name fails the test with its name in the
// message.
const TQVSettingRow& FindRow(const std::string& section, const std::string& name) {
    for (const TQVSettingRow& row : SettingsTable())
        if (section == row.Section && name == row.Name) return row;
    throw std::runtime_error("no row " + section + "\\" + name);
}

} // namespace

TEST_F(ProgramSettings, AnEmptyFileGivesEveryDefault) {
    Load();
    TQVSettingsValues values = V();
    // Going through the table itself covers a row added later without a change here; the trace
    // names the row that failed.
    for (const TQVSettingRow& row : SettingsTable()) {
        SCOPED_TRACE(std::string(row.Section) + "\\" + row.Name);
        switch (row.Kind) {
        case TQVSettingKind::skBoolean:
            EXPECT_EQ(values.*row.BoolField, row.BoolDefault);
            break;
        case TQVSettingKind::skInteger:
            EXPECT_EQ(values.*row.IntField, row.IntDefault);
            break;
        case TQVSettingKind::skFloat:
            EXPECT_EQ(row.FloatOf(values), row.FloatDefault);
            break;
        case TQVSettingKind::skText:
            // Some text defaults are paths relative to the program folder and are compared with
            // the folder put in front.
            EXPECT_EQ(values.*row.TextField,
                      row.InProgramFolder ? ProgramFolder() + row.TextDefault : row.TextDefault);
            break;
        case TQVSettingKind::skSecret:
            EXPECT_EQ(values.*row.TextField, "");
            break;
        }
    }
    // A few defaults as the program's documentation gives them.
    EXPECT_FALSE(values.OwnInterface);
    EXPECT_EQ(values.WindowState, "wsMaximized");
    EXPECT_EQ(values.Port, 25);
    EXPECT_EQ(values.MezzoPiano, 43);
    EXPECT_EQ(values.Bracket, -20);
    EXPECT_EQ(values.OffsetY[32], 270);  // Lyric
    EXPECT_EQ(values.OffsetY[33], 125);  // Pause
    EXPECT_EQ(values.OffsetY[13], -200); // Number
    EXPECT_EQ(values.OffsetY[34], 0);    // Arpeggio
    EXPECT_EQ(values.FontSize, 10.0);
    EXPECT_EQ(values.FlazholetName, "Fl.");
    EXPECT_EQ(values.BassSampleRate, 44100);
    EXPECT_EQ(values.TestFile, ProgramFolder() + "Templates/test.mid");
    EXPECT_EQ(settings->GetHotKey("NOTE"), 49);
    // Each value has one row; the table's names are unique.
    std::set<std::string> names;
    // insert().second is false for a name that is already in the set, so a row entered twice fails
    // here.
    for (const TQVSettingRow& row : SettingsTable())
        EXPECT_TRUE(names.insert(std::string(row.Section) + "\\" + row.Name).second) << row.Name;
    EXPECT_EQ(names.count("FProgramModule\\IsAttachedEditors"), 0u);
}

TEST_F(ProgramSettings, StoredValuesOfTheirKindAndRangeAreTakenOthersReadAsTheDefault) {
    // Good and bad values are mixed in one file, so a bad one must not disturb its neighbours.
    // Values that contain commas are quoted.
    file.Write("[Effects]\nCursorStyle=7\nPlayDuration=70000\nHideShow=5\nColorPlayback=-2147483648\n"
               "[Record]\nFirstChannel=16\nOtherChannel=15\nDefaultVelocity=-2\nRecordSplitPoint=31\n"
               "[Tools]\nLanguage=XYZ\nStyle=\"Jazz, big band\"\n"
               "[FProgramModule]\nWindowState=wsBig\nBounds=10,20,800\n"
               "[Music]\nFontSize=inf\nFlazholetName=\"Fl\\tx\"\nTextColor=x\n"
               "[Positions]\nOffsetLyricY=12.5\nOffsetLyricX=nan\n"
               "[Dinamics]\nPiano=60\nBracket=5\n");
    Load();
    // A value out of range gives the default and is not moved to the nearest limit.
    EXPECT_EQ(V().CursorStyle, 0);
    EXPECT_EQ(V().PlayDuration, 64);
    EXPECT_TRUE(V().HideShow);
    EXPECT_EQ(V().ColorPlayback, INT32_MIN);
    // Channel 16 is refused and gives the default 9, while 15, the last one allowed, is taken for
    // the other channel.
    EXPECT_EQ(V().FirstChannel, 9);
    EXPECT_EQ(V().OtherChannel, 15);
    EXPECT_EQ(V().DefaultVelocity, -1);
    EXPECT_EQ(V().RecordSplitPoint, 31);
    EXPECT_EQ(V().Language, "");
    EXPECT_EQ(V().Style, "Jazz, big band");
    EXPECT_EQ(V().WindowState, "wsMaximized");
    // Bounds need four numbers; with three the whole text is dropped.
    EXPECT_EQ(V().Bounds, "");
    // Infinity and NaN parse as floating-point numbers but are refused, here and for OffsetLyricX
    // below.
    EXPECT_EQ(V().FontSize, 10.0);
    EXPECT_EQ(V().FlazholetName, "Fl.");
    EXPECT_EQ(V().TextColor, 0);
    EXPECT_EQ(V().OffsetY[32], 12.5);
    EXPECT_EQ(V().OffsetX[32], 0);
    // The dynamics are not checked against each other: Piano may be stored as 60 while MezzoPiano
    // stays at its default of 43.
    EXPECT_EQ(V().MezzoPiano, 43);
    EXPECT_EQ(V().Piano, 60);
    EXPECT_EQ(V().Bracket, -20);
}

TEST_F(ProgramSettings, ALanguageCodeInOtherLettersAndFourBoundsAreTaken) {
    file.Write(
        "[Tools]\nLanguage=deu\n[FProgramModule]\nWindowState=wsNormal\nBounds=\"-5000,10,800,600\"\n");
    Load();
    // The code is matched without regard to case but kept as it was written.
    EXPECT_EQ(V().Language, "deu");
    EXPECT_EQ(V().WindowState, "wsNormal");
    // A negative left edge is valid, as on a screen to the left of the main one.
    EXPECT_EQ(V().Bounds, "-5000,10,800,600");
}

TEST_F(ProgramSettings, TheDevicesKeepTheirHeldIndexWhenNoneIsStored) {
    Load();
    settings->SetOutputDevice(2);
    // Removes the stored index behind the settings object's back, so that only the object still
    // holds the 2.
    store->DeleteRegValue("Devices", "OutputDevice");
    store->WriteRegString("Devices", "InputDevice", "x");
    // Called on the same object and not through the fixture's Load(), which would make a new one
    // and lose the held index.
    settings->Load();
    EXPECT_EQ(V().OutputDevice, 2);
    EXPECT_EQ(V().InputDevice, 0);
}

TEST_F(ProgramSettings, ASetterWritesAChangeAtOnceAndNothingForAnEqualOrRefusedValue) {
    Load();
    // The first call repeats the default; the others are refused for range, for an unknown
    // language and for a line break in the text.
    settings->SetCursorStyle(0);
    settings->SetCursorStyle(7);
    settings->SetFirstChannel(16);
    settings->SetLanguage("XYZ");
    settings->SetFlazholetName("Fl.\n");
    // Not even an empty file may appear, because no setter had anything to write.
    EXPECT_FALSE(std::filesystem::exists(file.path));
    EXPECT_EQ(V().CursorStyle, 0);
    EXPECT_EQ(V().FirstChannel, 9);

    settings->SetCursorStyle(2);
    // 0 is a real value here and must not be taken for a missing one; after the reload it is still
    // 0 and not the default 64.
    settings->SetPlayDuration(0);
    // A colour with the top bit set is held as a negative int32_t, so the check below casts it
    // back to unsigned.
    settings->SetColorPlayback(0x80000005u);
    settings->SetMailUserId("Ann");
    EXPECT_TRUE(file.Holds("CursorStyle=2\n")) << file.Text();
    EXPECT_TRUE(file.Holds("PlayDuration=0\n"));
    EXPECT_TRUE(file.Holds("UserId=Ann\n"));
    Load();
    EXPECT_EQ(V().CursorStyle, 2);
    EXPECT_EQ(V().PlayDuration, 0);
    EXPECT_EQ(static_cast<uint32_t>(V().ColorPlayback), 0x80000005u);
    EXPECT_EQ(V().UserId, "Ann");
}

TEST_F(ProgramSettings, AFileThatCannotBeWrittenKeepsTheSettersValuesAndReportsOnce) {
    file.Write("not a folder");
    // The path now leads through an ordinary file, so the folder for the settings cannot be made
    // and each write fails.
    file.path += "/Quavertone7.ini";
    Load();
    settings->SetCursorStyle(1);
    settings->SetHideShow(true);
    EXPECT_EQ(V().CursorStyle, 1);
    EXPECT_TRUE(V().HideShow);
    // Two setters failed to write, but the user hears of it once.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ProgramSettings, WindowOptionsReachEveryWindowOfEveryDocument) {
    Load();
    TDocument& first = targets.Open(2);
    TDocument& second = targets.Open(1);
    // The documents were opened after Load(), so what their windows hold below was brought there
    // by these setters.
    settings->SetCursorStyle(2);
    settings->SetHideShow(true);
    settings->SetSpecialShow(false);
    settings->SetCursorBlink(false);
    for (TDocument* document : {&first, &second})
        for (TQVWindow* window : document->windows) {
            EXPECT_EQ(window->FCursorStyle, 2);
            EXPECT_TRUE(window->FHideShow);
            EXPECT_FALSE(window->FSpecialShow);
            EXPECT_FALSE(window->FCursorBlink);
        }
    // The add state belongs to the score and not to the window; 1 stands for asInsert.
    settings->SetAddState(1);
    EXPECT_EQ(first.score.AddState, TQVAddState::asInsert);
    EXPECT_EQ(second.score.AddState, TQVAddState::asInsert);
}

TEST_F(ProgramSettings, RecordAndPlayOptionsReachTheActiveDocument) {
    Load();
    TDocument& other = targets.Open(1);
    // Opened last, this document is the active one, and its first window is the active window.
    TDocument& active = targets.Open(2);
    settings->SetDefaultPaste(false);
    settings->SetRecordQuantize(64);
    settings->SetTwoHands(false);
    settings->SetRecordSplitPoint(31);
    settings->SetRecordRealTime(true);
    settings->SetPlayMetronome(true);
    TQVWindow& window = *active.windows.front();
    EXPECT_FALSE(window.FDefaultPaste);
    EXPECT_EQ(active.score.FRecordQuantize, 64);
    EXPECT_FALSE(active.score.FTwoHands);
    EXPECT_EQ(window.FRecordSplitPoint, 31);
    EXPECT_TRUE(window.FRecordRealTime);
    EXPECT_TRUE(window.FPlayMetronome);
    // The document in the background keeps its 32 while the active score has 64.
    EXPECT_EQ(other.score.FRecordQuantize, 32);
    // Neither of these windows is the active one, so they are compared with each other, without
    // naming the value a window starts with.
    EXPECT_EQ(other.windows.front()->FRecordSplitPoint, active.windows[1]->FRecordSplitPoint);
}

TEST_F(ProgramSettings, TheAutomaticOptionsAreWrittenAlsoWithNoDocumentOpen) {
    Load();
    settings->SetAutoStem(false);
    settings->SetAutoFillMeasure(2);
    EXPECT_TRUE(file.Holds("AutoStem=false\n")) << file.Text();
    // Reading the file anew shows that the options were stored although no score was there to take
    // them.
    Load();
    EXPECT_FALSE(V().AutoStem);
    EXPECT_EQ(V().AutoFillMeasure, 2);

    TDocument& document = targets.Open(1);
    // Set by hand to the opposite, so the true found below must come from the setter.
    document.score.AutoStemLength = false;
    settings->SetAutoStem(true);
    settings->SetAutoPage(false);
    settings->SetAutoEffect(true);
    settings->SetAutoFillMeasure(0);
    EXPECT_TRUE(document.score.AutoStemLength);
    EXPECT_FALSE(document.score.AutoPages);
    EXPECT_EQ(document.score.AutoFillMeasure, TQVAutoFillMeasure::fmNone);
    EXPECT_TRUE(file.Holds("AutoPage=false\n"));
}

TEST_F(ProgramSettings, AnOutputDeviceAtOrPastTheCountSelectsTheLast) {
    Load();
    targets.outputs = 3;
    settings->SetOutputDevice(3);
    // With three devices, 3 and 9 both become 2, the last index. The second call is then no change
    // and selects nothing, and -4 becomes 0, which leaves {2, 0}.
    settings->SetOutputDevice(9);
    settings->SetOutputDevice(-4);
    EXPECT_EQ(targets.selected, (std::vector<int>{2, 0}));
    EXPECT_EQ(V().OutputDevice, 0);
    EXPECT_TRUE(file.Holds("OutputDevice=0\n"));
}

TEST_F(ProgramSettings, HooksRunOnAChangeOnly) {
    Load();
    std::vector<std::string> calls;
    // The hooks refer to a local vector while settings belongs to the fixture, so no setter may
    // run once the test body has ended.
    settings->Hooks.SetProgramLanguage = [&](const std::string& code) {
        calls.push_back("language " + code);
    };
    settings->Hooks.RefreshActiveTool = [&] { calls.push_back("tool"); };
    settings->Hooks.NoteDurationChanged = [&] { calls.push_back("keys"); };
    settings->Hooks.ApplyInterfaceStyle = [&] { calls.push_back("style"); };
    settings->SetLanguage("deu");
    // Differs from the held code only in case, which counts as no change.
    settings->SetLanguage("DEU");
    // The option is on by default, so this call is silent and only the next one refreshes the
    // tool.
    settings->SetShowNoteHint(true);
    settings->SetShowNoteHint(false);
    settings->SetOwnInterface(true);
    EXPECT_TRUE(OwnInterfaceStyle());
    settings->SetNoteDurationOption(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"language deu", "tool", "style", "keys"}));
    // The option picks another set of hot keys: the same name gave 49 under the defaults.
    EXPECT_EQ(settings->GetHotKey("NOTE"), 56);
    EXPECT_EQ(settings->GetHotKeyAlt("NOTE128"), 97);
    // OwnInterfaceStyle() is shared by the whole program, so it is put back for the tests that run
    // after this one.
    settings->SetOwnInterface(false);
    EXPECT_FALSE(OwnInterfaceStyle());
}

TEST_F(ProgramSettings, TheMailPasswordNeverGoesIntoTheFile) {
    Load();
    settings->SetMailPassword("s3cret");
    EXPECT_EQ(V().Password, "s3cret");
    // The section and name of the row, joined by a slash, form the key in the secret store.
    EXPECT_EQ(secrets.kept["Mail/Password"], "s3cret");
    EXPECT_FALSE(file.Holds("s3cret"));
    EXPECT_TRUE(reports.empty());
    // The new settings object can get the password only from the secret store, as the file does
    // not hold it.
    Load();
    EXPECT_EQ(V().Password, "s3cret");

    // Without the secret service: for the session only, reported once.
    secrets.available = false;
    settings->SetMailPassword("other");
    settings->SetMailPassword("third");
    EXPECT_EQ(V().Password, "third");
    // Two passwords could not be kept, but the report comes once per settings object; "third" is
    // still there for the session.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_FALSE(file.Holds("third"));
}

TEST_F(ProgramSettings, APasswordAnOlderFileKeptInPlainTextLeavesTheFileAtOnce) {
    for (const bool available : {false, true}) {
        SCOPED_TRACE(available ? "service there" : "no service");
        // Written anew in each round, because loading takes the password out of the file.
        file.Write("[Mail]\nPassword=old\nPort=26\n");
        secrets.kept.clear();
        secrets.available = available;
        reports.clear();
        Load();
        EXPECT_EQ(V().Password, "old");
        // Out of the file either way: in the service, or for this session.
        EXPECT_FALSE(file.Holds("old"));
        // Only the password is taken out; the other value of the section stays.
        EXPECT_TRUE(file.Holds("Port=26"));
        EXPECT_EQ(secrets.kept.count("Mail/Password"), available ? 1u : 0u);
        EXPECT_EQ(reports.size(), available ? 0u : 1u);
    }
    // A program built without a secret service.
    file.Write("[Mail]\nPassword=older\n");
    reports.clear();
    settings.reset();
    store = std::make_unique<TQVSettingsStore>(file.path);
    store->OnReport = [this](const std::string& message) { reports.push_back(message); };
    // Built by hand because Load() always passes a secret store. No targets are set either, and
    // loading must work without them.
    settings = std::make_unique<TQVProgramSettings>(*store, nullptr);
    settings->Load();
    EXPECT_EQ(V().Password, "older");
    EXPECT_FALSE(file.Holds("older"));
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ProgramSettings, TheBackgroundPictureFollowsItsFile) {
    const std::string picture = file.dir.filePath("paper.png").toStdString();
    std::ofstream(picture, std::ios::binary) << "PNG bytes";
    Load();
    TDocument& document = targets.Open(1);
    settings->SetPictureFile(picture);
    // The bytes reach the score just as they are in the file; they need not form a real picture.
    EXPECT_EQ(document.score.BackgroundPicture(),
              std::vector<uint8_t>({'P', 'N', 'G', ' ', 'b', 'y', 't', 'e', 's'}));
    settings->SetPictureFile(picture + ".missing");
    EXPECT_TRUE(document.score.BackgroundPicture().empty());
    // The name is kept even though its file cannot be read; only the picture in the score is
    // cleared.
    EXPECT_EQ(V().PictureFile, picture + ".missing");
}

TEST_F(ProgramSettings, TheSettingsDialogsOkIsOneCommit) {
    Load();
    store->BeginBatch();
    settings->SetCursorStyle(1);
    // Within a batch the setters change the values but leave the file alone until EndBatch()
    // writes them together.
    settings->SetMailPort(587);
    settings->SetBassBuffer(200);
    EXPECT_FALSE(std::filesystem::exists(file.path));
    store->EndBatch();
    EXPECT_TRUE(file.Holds("Port=587\n"));
    EXPECT_TRUE(file.Holds("BassBuffer=200\n"));
    // The limit is read from the table: the 200 stored above lies below the maximum of 5000.
    EXPECT_EQ(FindRow("Bass", "BassBuffer").Max, 5000);
}
