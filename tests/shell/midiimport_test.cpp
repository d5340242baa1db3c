// The MIDI import options: what the dialog offers at first and after stored
// values it cannot show, the choices it keeps as they change, the split
// point, and the open routine reading a MIDI file with the choices.
#include "tests/shell/documentfixture.h"

#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/midiimport.h"
#include "model/score.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QToolButton>

namespace qvtest {

namespace {

// Gives the tests a settings store and a way to answer a modal dialog. Store() hands out the main
// form's own store, so values a test writes there are the ones the form reads when it opens a MIDI
// file. AnswerImport sets up a reply in advance, because opening the file does not return until
// the dialog has closed.
class MidiImportTest : public DocumentFixture {
protected:
    // The store belongs to the main form, so the first call makes the form. A test that goes on to
    // use Form directly has to call this first or build the form itself.
    qv::TQVSettingsStore& Store() {
        if (!Form) MakeForm();
        return Form->Store();
    }
    // Clicks a button of the modal import dialog when it shows.
    void AnswerImport(std::function<void(qv::TFImportMIDI& dialog)> answer) {
        Answer = std::move(answer);
        // Each call adds one more handler to Poll. After a second call two handlers run on a tick,
        // but the one that finds the dialog empties Answer and the other returns, so Shown still
        // rises by one a dialog.
        QObject::connect(&Poll, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<qv::TFImportMIDI*>(QApplication::activeModalWidget());
            if (!dialog || !Answer) return;
            ++Shown;
            auto answer = std::move(Answer);
            // Cleared before the answer runs, so a later tick while the dialog is still up cannot
            // answer it twice.
            Answer = nullptr;
            answer(*dialog);
        });
        // Has to run before the file is opened: the ticks are then delivered by the dialog's own
        // event loop.
        Poll.start(5);
    }
    std::function<void(qv::TFImportMIDI&)> Answer;
    QTimer Poll;
    // Counts over the whole test and is not reset by AnswerImport, so a second dialog makes it 2.
    int Shown = 0;
};

// Compares field by field; an option added to the record goes unchecked by these tests until it is
// added here too.
bool SameOptions(const qv::TQVMidiImportOptions& a, const qv::TQVMidiImportOptions& b) {
    return a.MIDIQuantize == b.MIDIQuantize && a.MIDIOneStaff == b.MIDIOneStaff &&
           a.MIDITrackNames == b.MIDITrackNames && a.MIDITriplet == b.MIDITriplet &&
           a.MIDIAutoClefs == b.MIDIAutoClefs && a.MIDIHideEmpty == b.MIDIHideEmpty &&
           a.MIDISplitKey == b.MIDISplitKey && a.MIDIVoiceCount == b.MIDIVoiceCount &&
           a.MIDISmoothing == b.MIDISmoothing;
}

TEST_F(MidiImportTest, FirstUseOffersTheReadersDefaults) {
    qv::TFImportMIDI dialog(Store());
    EXPECT_TRUE(dialog.CBNote16->isChecked());
    // The quantum is in ticks with a quarter at 128, so a sixteenth is 32.
    EXPECT_EQ(dialog.GetQuantize(), 32);
    EXPECT_EQ(dialog.GetSplitPoint(), 60);
    EXPECT_EQ(dialog.CBSplitPointNote->count(), 12);
    EXPECT_EQ(dialog.CBSplitPointOctave->count(), 9);
    EXPECT_TRUE(dialog.CBSplitPointNote->isEnabled());
    qv::TQVMidiImportOptions chosen;
    // Spoils the default first, so the comparison below holds only if GetOptions really writes the
    // quantum.
    chosen.MIDIQuantize = 0;
    dialog.GetOptions(chosen);
    EXPECT_TRUE(SameOptions(chosen, qv::TQVMidiImportOptions{}));
    EXPECT_TRUE(SameOptions(qv::StoredImportOptions(Store()), qv::TQVMidiImportOptions{}));
    SaveShellGrab(dialog, "import-midi");
    // Every text of the dialog's record in the language file finds its control.
    const qv::TECApplyReport report = dialog.FLImportMIDI->ApplyFormLanguage();
    EXPECT_TRUE(report.Found);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(report.Unset.empty()) << report.Unset.front();
}

TEST_F(MidiImportTest, StoredValuesTheDialogCannotShowTakeDefaultsOrBounds) {
    struct TCase {
        const char* Name;
        int Quantize, Note, Octave, Voices;
        int Button; // the note button down: 0 quarter ... 4 sixty-fourth
        int Split, VoicesShown, QuantizeStoredAtClose;
    };
    // The button follows from the quantum: 128 is button 0, and each halving is one further, down
    // to 8 at button 4. 24 matches none, so the sixteenth is down and 32 is stored at close. Note
    // 12 and octave 9 lie just past lists of 12 and 9 entries, giving split point 60. Voices are
    // held to 1 to 3, so 7 shows 3 and 0 shows 1.
    const TCase cases[] = {
        {"all shown", 8, 7, 1, 3, 4, 31, 3, 8},
        {"quantize 24", 24, 0, 4, 2, 2, 60, 2, 32},
        {"lists out of range", 128, 12, 9, 1, 0, 60, 1, 128},
        {"negative indexes, voices 7", 64, -1, -1, 7, 1, 60, 3, 64},
        {"voices 0", 16, 11, 8, 0, 3, 119, 1, 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The same store serves all cases, so each one writes all four values and inherits none
        // from the case before.
        qv::TQVSettingsStore& store = Store();
        store.WriteRegInteger("FImportMIDI", "Quantize", c.Quantize);
        store.WriteRegInteger("FImportMIDI", "SplitPointNote", c.Note);
        store.WriteRegInteger("FImportMIDI", "SplitPointOctave", c.Octave);
        store.WriteRegInteger("FImportMIDI", "VoiceCount", c.Voices);
        {
            // The inner block destroys the dialog before the last check, since the quantum is
            // stored only then.
            qv::TFImportMIDI dialog(store);
            qv::TQVMidiImportOptions options;
            dialog.GetOptions(options);
            EXPECT_TRUE(dialog.Quantize->button(c.Button)->isChecked());
            EXPECT_EQ(dialog.GetSplitPoint(), c.Split);
            EXPECT_EQ(options.MIDISplitKey, c.Split);
            EXPECT_EQ(options.MIDIVoiceCount, c.VoicesShown);
            // The store still holds the raw values here, such as quantum 24, so
            // StoredImportOptions has to arrive at the dialog's corrections by itself.
            EXPECT_TRUE(SameOptions(options, qv::StoredImportOptions(store)));
        }
        EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "Quantize", 0), c.QuantizeStoredAtClose);
    }
}

TEST_F(MidiImportTest, ChoicesAreStoredAsTheyChange) {
    qv::TQVSettingsStore& store = Store();
    {
        qv::TFImportMIDI dialog(store);
        dialog.CBOneStaff->click();
        // One staff a track: the split point is kept and still handed on.
        EXPECT_FALSE(dialog.CBSplitPointNote->isEnabled());
        EXPECT_FALSE(dialog.CBSplitPointOctave->isEnabled());
        EXPECT_TRUE(store.ReadRegBool("FImportMIDI", "OneStaff", false));
        dialog.CBSplitPointNote->setCurrentIndex(7);   // G
        dialog.CBSplitPointOctave->setCurrentIndex(1); // "2"
        EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "SplitPointNote", -1), 7);
        EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "SplitPointOctave", -1), 1);
        qv::TQVMidiImportOptions options;
        dialog.GetOptions(options);
        EXPECT_TRUE(options.MIDIOneStaff);
        // Split point is note index plus 12 times octave index plus one: 7 + 12 * 2 = 31.
        EXPECT_EQ(options.MIDISplitKey, 31);

        const std::pair<QCheckBox*, const char*> boxes[] = {
            {dialog.CBTrackNames, "TrackNames"}, {dialog.CBTriplet, "Triplet"},
            {dialog.CBAutoClefs, "AutoClefs"},   {dialog.CBHideEmptyStaffs, "HideEmpty"},
            {dialog.CBSmoothing, "Smoothing"},
        };
        for (const auto& [box, value] : boxes) {
            const bool before = box->isChecked();
            box->click();
            // The old state is the read's fallback, so a value that was not stored fails the
            // check.
            EXPECT_EQ(store.ReadRegBool("FImportMIDI", value, before), !before) << value;
        }
        dialog.EVoiceCount->setValue(3);
        EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "VoiceCount", 0), 3);
        dialog.CBNote8->click();
        // The quantum is written when the dialog goes.
        EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "Quantize", 0), 0);
        dialog.move(30, 40);
    }
    EXPECT_EQ(store.ReadRegInteger("FImportMIDI", "Quantize", 0), 64);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the size after it is left open.
    EXPECT_EQ(store.ReadRegString("FImportMIDI", "Bounds", "").rfind("30,40,", 0), 0u);
    // The next dialog offers the same choices.
    qv::TFImportMIDI again(store);
    EXPECT_TRUE(again.CBOneStaff->isChecked());
    EXPECT_TRUE(again.CBTrackNames->isChecked());
    EXPECT_FALSE(again.CBTriplet->isChecked());
    EXPECT_EQ(again.GetSplitPoint(), 31);
    EXPECT_EQ(again.GetQuantize(), 64);
    EXPECT_EQ(again.pos(), QPoint(30, 40));
}

TEST_F(MidiImportTest, OpeningAMidiFileAsksForTheChoices) {
    qv::TQVShellStart start;
    start.SettingsFile = IniFile().string();
    start.ProgramFolder = std::string(QV_PROGRAM_DIR) + "/";
    // Turns the dialog on for this form; the last test opens a MIDI file without it.
    start.AskImportOptions = true;
    Form = std::make_unique<qv::TFProgramModule>(start);
    const std::string midi = WriteMidi("tune.mid");

    // Cancel opens nothing but keeps what was chosen.
    AnswerImport([](qv::TFImportMIDI& dialog) {
        // Stored at the click, which is why it outlives Cancel.
        dialog.CBTrackNames->click();
        dialog.BBCancel->click();
    });
    EXPECT_FALSE(Form->OpenDocument(midi, false));
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(Form->FEditors.empty());
    EXPECT_TRUE(Form->Store().ReadRegBool("FImportMIDI", "TrackNames", false));

    // OK: the new score reads the file with the choices.
    AnswerImport([](qv::TFImportMIDI& dialog) {
        dialog.CBNote4->click();
        dialog.CBOneStaff->click();
        dialog.EVoiceCount->setValue(1);
        dialog.BBOk->click();
    });
    ASSERT_TRUE(Form->OpenDocument(midi, false));
    EXPECT_EQ(Shown, 2);
    ASSERT_EQ(Form->FEditors.size(), 1u);
    const qv::TQVMidiImportOptions& used = Form->FEditors[0]->QVScore->MidiImport;
    EXPECT_EQ(used.MIDIQuantize, 128);
    EXPECT_TRUE(used.MIDIOneStaff);
    // Not clicked in this second dialog: it comes from the choice stored before the cancel.
    EXPECT_TRUE(used.MIDITrackNames);
    EXPECT_EQ(used.MIDIVoiceCount, 1);
    // One staff a track does not clear the split key; the default is still handed on.
    EXPECT_EQ(used.MIDISplitKey, 60);

    // A native score is opened without the dialog.
    EXPECT_TRUE(Form->OpenDocument(WriteScore("plain.sfd"), false));
    EXPECT_EQ(Shown, 2);
}

TEST_F(MidiImportTest, WithoutAskingTheStoredChoicesAreUsed) {
    // This call to Store() also makes the form that the lines below open the file with.
    Store().WriteRegInteger("FImportMIDI", "VoiceCount", 3);
    Store().WriteRegBool("FImportMIDI", "OneStaff", true);
    ASSERT_TRUE(Form->OpenDocument(WriteMidi("tune.mid"), false));
    ASSERT_EQ(Form->FEditors.size(), 1u);
    const qv::TQVMidiImportOptions& used = Form->FEditors[0]->QVScore->MidiImport;
    EXPECT_EQ(used.MIDIVoiceCount, 3);
    EXPECT_TRUE(used.MIDIOneStaff);
    // No quantum was stored, so the default sixteenth applies.
    EXPECT_EQ(used.MIDIQuantize, 32);
}

} // namespace

} // namespace qvtest
