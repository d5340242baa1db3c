/*
 * Checks how the pitch and key name tables are loaded, stored, recognised as a known variant and
 * changed through the settings. The tables are reached through free functions such as PitchNames()
 * and outlive a test, so the fixture puts variant 2 in before and after each one. A test then
 * edits a table or calls the settings, and reads the outcome from the tables, the note letters
 * derived from them, the text of the settings file or the open documents. Table entries count from
 * 0 and stored keys from 1, so pitch entry 11 is N12.
 */
#include "settings_fixture.h"

#include "controls/globals/nametables.h"

using namespace qv;
using qvtest::TDocument;
using qvtest::TSettingsFile;
using qvtest::TTargets;

namespace {

// The tables are the program's: each test starts from the English names.
struct Names : ::testing::Test {
    // Members are built in this order: the store needs the file's path and the settings need the
    // store.
    TSettingsFile file;
    TQVSettingsStore store{file.path};
    TQVProgramSettings settings{store};
    TTargets targets;

    Names() {
        TakePitchNames(PitchNameVariant(2));
        TakeKeyNames(KeyNameVariant(2));
        settings.SetTargets(&targets);
    }
    ~Names() override {
        TakePitchNames(PitchNameVariant(2));
        TakeKeyNames(KeyNameVariant(2));
    }
    // Gives back the options the settings already hold, so a call that passes them on can change
    // names only. The braces fill TQVMusicOptions by position, so the order here must follow its
    // fields.
    TQVMusicOptions HeldOptions() const {
        const TQVSettingsValues& v = settings.Values();
        return {v.FlazholetName,
                static_cast<uint8_t>(v.StemStyle),
                static_cast<uint8_t>(v.FrameOrientation),
                v.FrameNumber,
                static_cast<uint8_t>(v.TabulatureStyle),
                v.TabulatureRests};
    }
};

} // namespace

TEST_F(Names, NoteLettersComeFromTheTrimmedPitchNames) {
    file.Write("[Notes]\nN1=\" Do\"\nN10=La\nN12=\" H\"\nN3=\"   \"\n");
    TQVSettingsStore stored(file.path);
    LoadNoteNames(stored);
    // Trimming applies to the letters only: the loaded name keeps its leading space, and N2,
    // absent from the file, stays C#.
    EXPECT_EQ(PitchNames()[0], " Do");
    EXPECT_EQ(PitchNames()[1], "C#");
    // The blank N3 yields a zero byte in place of D. The explicit length 7 keeps the literal from
    // ending at that byte.
    EXPECT_EQ(NoteLetterString(), std::string("D\0EFGLH", 7));
    EXPECT_EQ(NoteLetterTable()[6], "H");
    // A name that starts with a letter of more than one byte gives it whole.
    TQVPitchNames names = PitchNameVariant(2);
    names[0] = "Ré";
    TakePitchNames(names);
    EXPECT_EQ(NoteLetterTable()[0], "R");
    names[0] = "Éé";
    TakePitchNames(names);
    EXPECT_EQ(NoteLetterTable()[0], "É");
}

TEST_F(Names, KeyNamesAreStoredWithoutTheirEmptyEntries) {
    MinorKeyNames()[12] = "";
    SaveKeyNames(store);
    for (int row : {1, 2})
        for (int entry : {9, 10, 11})
            EXPECT_FALSE(file.Holds("T" + std::to_string(row) + "-" + std::to_string(entry) + "="));
    EXPECT_TRUE(file.Holds("T1-1=C major\n")) << file.Text();
    EXPECT_TRUE(file.Holds("T2-18=Ab minor\n"));
    EXPECT_FALSE(file.Holds("T2-13="));
    // A missing entry keeps the name in the table.
    MinorKeyNames()[12] = "sol mineur";
    LoadKeyNames(TQVSettingsStore(file.path));
    EXPECT_EQ(MinorKeyNames()[12], "sol mineur");
    EXPECT_EQ(MajorKeyNames()[0], "C major");
}

TEST_F(Names, TheVariantsAreRecognisedExactly) {
    EXPECT_EQ(RecognisePitchNameVariant(PitchNames()), 2);
    EXPECT_EQ(RecogniseKeyNameVariant(KeyNameFields()), 2);
    EXPECT_EQ(RecogniseKeyNameVariant(KeyNameVariant(2)), 2);
    EXPECT_EQ(KeyNameVariant(2)[20], "G# minor");
    EXPECT_EQ(RecogniseKeyNameVariant(KeyNameVariant(1)), 1);
    EXPECT_EQ(KeyNameVariant(1)[5], "H-dur");
    TQVPitchNames fields = PitchNames();
    fields[10] = "Ais";
    // 0 stands for no match: one differing name is enough, and so is a leading space.
    EXPECT_EQ(RecognisePitchNameVariant(fields), 0);
    fields = PitchNameVariant(1);
    EXPECT_EQ(RecognisePitchNameVariant(fields), 1);
    fields[0] = " C";
    EXPECT_EQ(RecognisePitchNameVariant(fields), 0);
    TQVKeyNameFields keys = KeyNameVariant(2);
    keys[29] = "ab minor";
    EXPECT_EQ(RecogniseKeyNameVariant(keys), 0);
}

TEST_F(Names, TheDialogsOkTakesTrimmedPitchNamesAndKeepsTheLetters) {
    TQVPitchNames fields = PitchNames();
    // Unchanged names and options give false and write nothing, so the file does not even exist
    // yet.
    EXPECT_FALSE(settings.ApplyDialogPitchNames(fields, HeldOptions()));
    EXPECT_FALSE(std::filesystem::exists(file.path));
    fields[10] = "Ais";
    fields[11] = " H ";
    EXPECT_TRUE(settings.ApplyDialogPitchNames(fields, HeldOptions()));
    EXPECT_EQ(PitchNames()[10], "Ais");
    EXPECT_EQ(PitchNames()[11], "H");
    // Entry 10 supplies no note letter, so Ais leaves the string alone; entry 11 turns its last
    // letter into H.
    EXPECT_EQ(NoteLetterString(), "CDEFGAH");
    EXPECT_TRUE(file.Holds("N11=Ais\nN12=H\n")) << file.Text();
}

TEST_F(Names, AnEmptyPitchNameGivesTheLetterZeroAndIsStoredEmpty) {
    TQVPitchNames fields = PitchNames();
    fields[11] = "";
    settings.ApplyDialogPitchNames(fields, HeldOptions());
    EXPECT_EQ(NoteLetterTable()[6], std::string(1, '\0'));
    EXPECT_TRUE(file.Holds("N12=\n")) << file.Text();
}

TEST_F(Names, AChangedMusicOptionAloneSpreadsTheNamesAndOptionsToEveryDocument) {
    TDocument& first = targets.Open(1);
    TDocument& second = targets.Open(1);
    std::vector<std::string> piano;
    settings.Hooks.ApplyNoteLettersToPiano = [&](const std::string& letters) { piano.push_back(letters); };
    TQVMusicOptions options = HeldOptions();
    options.FrameOrientation = 1;
    // Equal names still lead to a store here because one option differs, and N1 is written along
    // with it.
    EXPECT_TRUE(settings.ApplyDialogPitchNames(PitchNames(), options));
    EXPECT_EQ(settings.Values().FrameOrientation, 1);
    EXPECT_TRUE(file.Holds("N1=C\n"));
    EXPECT_TRUE(file.Holds("FrameOrientation=1\n"));
    EXPECT_EQ(piano, (std::vector<std::string>{"CDEFGAB"}));
    for (TDocument* document : {&first, &second}) {
        EXPECT_EQ(document->score.FrameOrientation, TQVFrameOrientation::foLeft);
        EXPECT_EQ(document->score.FlazholetName, "Fl.");
        EXPECT_EQ(document->score.NoteNames, "CDEFGAB");
    }
}

TEST_F(Names, TheWizardInAGermanInterfaceStoresVariantOne) {
    EXPECT_TRUE(settings.ApplyWizardPitchNames(PitchNameVariant(1)));
    EXPECT_FALSE(settings.ApplyWizardPitchNames(PitchNameVariant(1)));
    TQVSettingsStore stored(file.path);
    EXPECT_EQ(stored.ReadRegString("Notes", "N11", ""), "B");
    EXPECT_EQ(stored.ReadRegString("Notes", "N12", ""), "H");
    EXPECT_EQ(NoteLetterString(), "CDEFGAH");
}

TEST_F(Names, AnEmptyKeyFieldLeavesItsStoredValueButEmptiesTheTable) {
    settings.StoreKeyNames(KeyNameVariant(1));
    TQVKeyNameFields fields = KeyNameVariant(1);
    fields[1] = "";
    settings.StoreKeyNames(fields);
    EXPECT_EQ(MajorKeyNames()[1], "");
    EXPECT_EQ(MinorKeyNames()[0], "a-moll");
    // The first call wrote G-dur; the second passed over the empty field, so the file still has
    // the name while the table has lost it.
    EXPECT_EQ(TQVSettingsStore(file.path).ReadRegString("Tones", "T1-2", ""), "G-dur");
}
