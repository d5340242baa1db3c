// The MIDI event dialog: the message string read into the controls of its
// kind and written back from them, what OK accepts, the controller and
// pitch choosers, and the program's entry dialogs running it.
#include <gtest/gtest.h>

#include "controls/buttons/charbutton.h"
#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/eventlane.h"
#include "editor/setup/expressionspage.h"
#include "editor/setup/keynames.h"
#include "editor/setup/partproperties.h"
#include "editor/setup/staffproperties.h"
#include "editor/tools/eventdialog.h"
#include "editor/tools/popups/choosecontrol.h"
#include "editor/tools/popups/choosepitch.h"
#include "editor/tools/tooldialogs.h"
#include "model/column.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/score.h"
#include "editor/shell/programmodule.h"
#include "model/termdata.h"
#include "playback/dialogs/choosetembr.h"
#include "tests/setup/execanswer.h"
#include "tests/setup/setupfixture.h"
#include "tests/shell/commandfixture.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using qv::TFEventProperties;

// The English texts the build wrote beside the programs (the forms' numbered
// texts: kind names, slider labels, octave names).
std::unique_ptr<qv::TECLanguage> English() {
    // A failed load is recorded by EXPECT_TRUE but does not stop the test, so the object comes
    // back either way. Callers hold the pointer for the whole test, because the dialogs are built
    // and used while the language is applied.
    auto language = std::make_unique<qv::TECLanguage>(nullptr, QV_PROGRAM_DIR "/Quavertone7");
    language->ApplyLanguage("ENU");
    EXPECT_TRUE(language->DataLoaded());
    return language;
}

// The row doubles as the message kind in these tests, for example 2 for note on and 8 for meta.
// With no current item the index is -1, which matches no expected row.
int Row(const TFEventProperties& dialog) {
    return dialog.LVEvents->indexOfTopLevelItem(dialog.LVEvents->currentItem());
}

class EventDialog : public ::testing::Test {
protected:
    // The drum entries go in before the dialog is built on the score. Their numbers are decimal:
    // 36 is 24 hex and 38 is 26 hex, the note bytes the drum test uses. The dialog is shown
    // because isVisible() on a child stays false while its window is hidden.
    void SetUp() override {
        Score.SetDrumMapEntry(36, "Bass Drum 1", true, 60, 0);
        Score.SetDrumMapEntry(38, "Acoustic Snare", true, 64, 0);
        Dialog = std::make_unique<TFEventProperties>(nullptr, &Score);
        Dialog->show();
    }
    // Members are built top down and destroyed bottom up, so the texts and the score exist before
    // the dialog and outlive it. Keep this order when adding members.
    std::unique_ptr<qv::TECLanguage> Language = English();
    qv::TQVScore Score;
    std::unique_ptr<TFEventProperties> Dialog;
};

// --- the string into the controls ---------------------------------------------------

TEST_F(EventDialog, StringSelectsKindChannelAndFields) {
    struct Case {
        const char* text;
        int row;
        int channel;        // CBChannel index
        const char* field;  // ENote / EProgram / EControl / EText, by kind
        int velocity;       // TBVelocity (-1: not checked)
        int value;          // TBValue (-1: not checked)
    };
    // Traced for 903C64: 9 is the kind and 0 the channel index, 3C is 60 = 5 * 12 + 0 and reads "5
    // C", 64 is 100. Pitch bend puts the low seven bits first: 00 40 gives 0 + 64 * 128 = 8192,
    // and 7F 7F gives 127 + 127 * 128 = 16383.
    const Case cases[] = {
        {"903C64", 2, 0, "5 C", 100, -1},
        {"8F3000", 1, 15, "4 C", 0, -1},
        {"A1407F", 3, 1, "5 E", 127, -1},
        {"C50A", 5, 5, "10.Music Box", -1, -1},
        {"B3075A", 4, 3, "7.Main Volume", 90, -1},
        {"D240", 6, 2, nullptr, 64, -1},
        {"E00040", 7, 0, nullptr, -1, 8192},
        {"E37F7F", 7, 3, nullptr, -1, 16383},
        {"E210", 7, 2, nullptr, -1, 16}, // the low part alone
        {"FF054C6100", 8, -2, "La", -1, -1},
        {"FF06C9E900", 8, -2, "\u00C9\u00E9", -1, -1}, // Windows-1252
        {"FF03809900", 8, -2, "\u20AC\u2122", -1, -1},
    };
    // One dialog serves the whole table, so every case also starts from the controls the previous
    // one left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Dialog->SetEvent(c.text);
        EXPECT_EQ(Dialog->Event(), c.text) << "reading does not rewrite the string";
        EXPECT_EQ(Row(*Dialog), c.row);
        // Meta messages carry -2 here: their second digit F is part of the status FF and not a
        // channel, so the check is skipped.
        if (c.channel >= 0) EXPECT_EQ(Dialog->CBChannel->currentIndex(), c.channel);
        if (c.field) {
            const QString expected = QString::fromUtf8(c.field);
            // Pressure and pitch bend (rows 6 and 7) have no text field to compare; the slider
            // checks below cover them.
            switch (c.row) {
            case 1: case 2: case 3: EXPECT_EQ(Dialog->ENote->currentText(), expected); break;
            case 4: EXPECT_EQ(Dialog->EControl->text(), expected); break;
            case 5: EXPECT_EQ(Dialog->EProgram->text(), expected); break;
            case 8: EXPECT_EQ(Dialog->EText->text(), expected); break;
            default: break;
            }
        }
        if (c.velocity >= 0) EXPECT_EQ(Dialog->TBVelocity->value(), c.velocity);
        if (c.value >= 0) EXPECT_EQ(Dialog->TBValue->value(), c.value);
    }
}

TEST_F(EventDialog, ShortOrOutOfRangeFieldsKeepTheControls) {
    // A complete message first, so that the values kept later are known: velocity 100 and note 60.
    Dialog->SetEvent("903C64");
    // Half a velocity: the slider keeps 100, the string stays as typed.
    Dialog->SetEvent("903C6");
    EXPECT_EQ(Dialog->TBVelocity->value(), 100);
    EXPECT_EQ(Dialog->ENote->currentText(), "5 C");
    EXPECT_EQ(Dialog->Event(), "903C6");
    // A note of 128 or more: the note field empties, the note stays in the string.
    Dialog->SetEvent("90C864");
    // C8 is 200, beyond the 128 notes of the list.
    EXPECT_TRUE(Dialog->ENote->currentText().isEmpty());
    // Moving the slider makes the dialog write the string again, which shows that C8 was kept even
    // though the note field is empty.
    Dialog->TBVelocity->setValue(1);
    EXPECT_EQ(Dialog->Event(), "90C801");
    // Program: C5 leaves it, C5 + 200 empties it and writes FF back.
    Dialog->SetEvent("C50A");
    Dialog->SetEvent("C5");
    EXPECT_EQ(Dialog->CurrentProgram(), 10);
    EXPECT_EQ(Dialog->EProgram->text(), "10.Music Box");
    Dialog->SetEvent("C5C8");
    EXPECT_TRUE(Dialog->EProgram->text().isEmpty());
    // The channel change is what triggers the rewrite: status C5 becomes C0, and the emptied
    // program is written as FF.
    Dialog->CBChannel->setCurrentIndex(0);
    EXPECT_EQ(Dialog->Event(), "C0FF");
    // A controller of 128 or more stays the current one.
    Dialog->SetEvent("B0075A");
    // 99 hex is 153, so controller 7 from the message before stays.
    Dialog->SetEvent("B0995A");
    EXPECT_EQ(Dialog->CurrentControl(), 7);
    // A meta type outside 1..9 selects the first entry.
    Dialog->SetEvent("FF51");
    EXPECT_EQ(Dialog->CBType->currentIndex(), 0);
}

TEST_F(EventDialog, DrumChannelShowsTheDrumList) {
    // Status 99 is note on with channel index 9, which is MIDI channel 10, and 26 hex is 38, the
    // snare entered in SetUp.
    Dialog->SetEvent("992640");
    EXPECT_EQ(Dialog->CBDrum->currentText(), "Acoustic Snare");
    EXPECT_TRUE(Dialog->CBDrum->isVisible());
    EXPECT_FALSE(Dialog->ENote->isVisible());
    Dialog->CBDrum->setCurrentIndex(Dialog->CBDrum->findText("Bass Drum 1"));
    // Choosing 36 writes 24 hex; the channel and the velocity 40 stay as they were.
    EXPECT_EQ(Dialog->Event(), "992440");
    // Away from channel 10 the note field returns.
    Dialog->CBChannel->setCurrentIndex(0);
    EXPECT_TRUE(Dialog->ENote->isVisible());
    EXPECT_FALSE(Dialog->CBDrum->isVisible());
}

// --- the controls into the string -------------------------------------------------------

TEST_F(EventDialog, ControlsRewriteTheString) {
    Dialog->SetEvent("903C64");
    Dialog->TBVelocity->setValue(127);
    EXPECT_EQ(Dialog->Event(), "903C7F");
    EXPECT_EQ(Dialog->LVelocity->text(), "Velocity = 127");
    // The list index is the note number itself: 61 is 3D hex.
    Dialog->ENote->setCurrentIndex(61);
    EXPECT_EQ(Dialog->Event(), "903D7F");
    // A note text that names no entry keeps the note.
    Dialog->ENote->setEditText("zz");
    EXPECT_EQ(Dialog->Event(), "903D7F");

    Dialog->SetEvent("E00040");
    // 16383 is fourteen set bits, split into two bytes of seven: 7F and 7F.
    Dialog->TBValue->setValue(16383);
    EXPECT_EQ(Dialog->Event(), "E07F7F");
    EXPECT_EQ(Dialog->LValue->text(), "Value = 16383");

    // Channel pressure uses the velocity slider too, but its caption goes to LValue and reads
    // "Value" instead of "Velocity".
    Dialog->SetEvent("D040");
    Dialog->TBVelocity->setValue(5);
    EXPECT_EQ(Dialog->Event(), "D005");
    EXPECT_EQ(Dialog->LValue->text(), "Value = 5");

    // Choosing a kind writes it with the current values.
    Dialog->LVEvents->setCurrentItem(Dialog->LVEvents->topLevelItem(0));
    EXPECT_EQ(Dialog->Event(), "");
    // B00005 comes from what the controls still hold: channel index 0, controller 0, as none was
    // chosen in this test, and the 5 left on the slider by the pressure message. Passing through
    // the empty kind did not reset them.
    Dialog->LVEvents->setCurrentItem(Dialog->LVEvents->topLevelItem(4));
    EXPECT_EQ(Dialog->Event(), "B00005");
}

TEST_F(EventDialog, MetaTextIsTwoDigitsACharacterInWindows1252) {
    Dialog->SetEvent("FF054C6100");
    // The type byte is the list index plus one, so index 5 writes 06. The text bytes 4C 61 and the
    // closing 00 are left alone.
    Dialog->CBType->setCurrentIndex(5); // Marker
    EXPECT_EQ(Dialog->Event(), "FF064C6100");
    struct Case {
        const char* text;
        const char* event;
    };
    const Case cases[] = {
        {"\t\u00E9", "FF0509E900"},   // below 16: a leading zero
        {"\u20AC", "FF058000"},       // the euro sign's code
        {"\u4E2D!", "FF053F2100"},    // no code: "?"
        {"", "FF0500"},
    };
    Dialog->CBType->setCurrentIndex(4); // Lyric
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Setting the text rewrites the whole message. For the tab and é that is FF, 05 for the
        // type, 09 and E9 for the characters, then 00; an empty text leaves just the closing 00.
        Dialog->EText->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(Dialog->Event(), c.event);
    }
    // Read back: the characters return.
    Dialog->SetEvent("FF0509E900");
    EXPECT_EQ(Dialog->EText->text(), QString::fromUtf8("\t\u00E9"));
}

TEST_F(EventDialog, EventFieldTakesHexDigitsInUpperCase) {
    Dialog->EEvent->clear();
    Dialog->EEvent->setFocus();
    // Real key events are sent so that the field's own filtering runs. From 9g0x3c64 the g and the
    // x are dropped, the 0 before the x stays, and c is raised to C.
    QTest::keyClicks(Dialog->EEvent, "9g0x3c64");
    EXPECT_EQ(Dialog->Event(), "903C64");
    EXPECT_EQ(Row(*Dialog), 2);
}

TEST_F(EventDialog, OkNeedsAnEvenCountOfAtLeastTwoDigits) {
    const std::pair<const char*, bool> cases[] = {
        {"", false}, {"9", false}, {"903C6", false}, {"FF", true}, {"903C64", true}};
    for (const auto& [text, accepted] : cases) {
        SCOPED_TRACE(text);
        // Each case gets a dialog of its own, since an accepted one closes. It is built without a
        // score, which these messages do not need.
        TFEventProperties dialog(nullptr, nullptr);
        dialog.show();
        dialog.SetEvent(text);
        // The result is set to Rejected beforehand, so Accepted afterwards can come only from the
        // click.
        dialog.setResult(QDialog::Rejected);
        QTest::mouseClick(dialog.BBOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, accepted);
        // A refused OK must leave the dialog open with the string still there to correct, so
        // visibility is checked along with the result.
        EXPECT_EQ(dialog.isVisible(), !accepted);
    }
}

// --- the choosers -----------------------------------------------------------------------

TEST(ChooseControl, ListsNamedControllersAndAnswersTheCurrentOneWithoutASelection) {
    qv::TFChooseControl chooser;
    // ASSERT, because the lines below index into the list up to row 42. Rows are not controller
    // numbers: row 8 holds controller 10, as some numbers have no entry. The numbers are padded to
    // three places.
    ASSERT_EQ(chooser.LBControls->count(), 43);
    EXPECT_EQ(chooser.LBControls->item(0)->text(), "  0.Bank Select MSB");
    EXPECT_EQ(chooser.LBControls->item(8)->text(), " 10.Pan");
    EXPECT_EQ(chooser.LBControls->item(42)->text(), "127.Poly");
    chooser.SetControl(64);
    EXPECT_EQ(chooser.GetControl(), 64);
    EXPECT_EQ(chooser.LBControls->currentItem()->text(), " 64.Sustain Pedal, Hold1");
    // 3 has no entry: nothing selected, and the answer is still 3.
    chooser.SetControl(3);
    EXPECT_EQ(chooser.LBControls->currentItem(), nullptr);
    EXPECT_EQ(chooser.GetControl(), 3);
}

// The controller chooser as the user works it: shown over the dialog, an
// entry clicked, or reached with the arrow keys and taken with Enter.
TEST_F(EventDialog, ControllerChooserSetsTheControl) {
    struct TCase {
        const char* Name;
        // How the user picks the entry. The checks after it are the same for both ways, so another
        // way of choosing needs just a new case.
        std::function<void(qv::TFChooseControl&, QListWidgetItem&)> Choose;
    };
    const TCase cases[] = {
        {"a click on the entry",
         [](qv::TFChooseControl& chooser, QListWidgetItem& item) {
             QTest::mouseClick(chooser.LBControls->viewport(), Qt::LeftButton, Qt::NoModifier,
                               chooser.LBControls->visualItemRect(&item).center());
         }},
        {"arrow keys and Enter",
         [](qv::TFChooseControl& chooser, QListWidgetItem& item) {
             QWidget* list = chooser.LBControls;
             // Row 42 is the last of the 43 entries. The bound ends the loop if the wanted item is
             // never reached, instead of pressing Down for ever.
             while (chooser.LBControls->currentItem() != &item && chooser.LBControls->currentRow() < 42)
                 QTest::keyClick(list, Qt::Key_Down);
             QTest::keyClick(list, Qt::Key_Return);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both cases start from controller 0 with value 7F, so the 10 chosen in the first cannot
        // make the second pass.
        Dialog->SetEvent("B0007F");
        int preset = -1;
        // The callback receives the dialog that the button runs, and what it returns is the answer
        // the button's code sees. It captures by reference, so the variables it fills must outlive
        // it.
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            auto& chooser = dynamic_cast<qv::TFChooseControl&>(dialog);
            preset = chooser.GetControl();
            chooser.show();
            QApplication::processEvents();
            // Key events need an active window and a focused list, and events are processed in
            // between so that both take effect before the choice is made.
            QApplication::setActiveWindow(&chooser);
            chooser.LBControls->setFocus();
            QApplication::processEvents();
            // Still open: only the user's choice closes it.
            if (!chooser.isVisible()) return static_cast<int>(QDialog::Rejected);
            const QList<QListWidgetItem*> pan = chooser.LBControls->findItems(" 10.Pan", Qt::MatchExactly);
            // The ASSERT macros return void and cannot be used in this lambda, which returns an
            // int. Answering Rejected leaves the controller at 0, and the checks after the click
            // then fail.
            if (pan.size() != 1) return static_cast<int>(QDialog::Rejected);
            c.Choose(chooser, *pan.front());
            // The chooser's own result is passed on, so a click or an Enter that did not accept it
            // is seen as a cancel.
            const int result = chooser.result();
            chooser.hide();
            return result;
        });
        QTest::mouseClick(Dialog->SBControl, Qt::LeftButton);
        EXPECT_EQ(preset, 0);
        EXPECT_EQ(Dialog->EControl->text(), "10.Pan");
        // Controller 10 is written as 0A; the value 7F is untouched.
        EXPECT_EQ(Dialog->Event(), "B00A7F");
    }
    // Enter in the field opens it too; cancelled, nothing changes.
    qvtest::TExecAnswer cancel([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    QTest::keyClick(Dialog->EControl, Qt::Key_Return);
    EXPECT_EQ(Dialog->Event(), "B00A7F");
}

TEST_F(EventDialog, InstrumentChooserSetsTheProgram) {
    Dialog->SetEvent("C305");
    int preset = -1;
    qvtest::TExecAnswer answer([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<qv::TFChooseTembr&>(dialog);
        // Read before it is overwritten: the chooser must open on the program of the message,
        // C305, which is 5.
        preset = chooser.GetTembr();
        chooser.SetTembr(10);
        return static_cast<int>(QDialog::Accepted);
    });
    QTest::mouseClick(Dialog->SBProgram, Qt::LeftButton);
    EXPECT_EQ(preset, 5);
    EXPECT_EQ(Dialog->EProgram->text(), "10.Music Box");
    EXPECT_EQ(Dialog->Event(), "C30A");
}

TEST(ChoosePitch, PitchNumberingAndTopOctave) {
    const auto language = English();
    // Created with new because the popup deletes itself after a choice; the QPointer turns null
    // when that has happened.
    auto* chooser = new qv::TFChoosePitch;
    QPointer<qv::TFChoosePitch> alive(chooser);
    EXPECT_EQ(chooser->CBOctave[0]->Caption(), "-1");
    EXPECT_EQ(chooser->CBOctave[10]->Caption(), "9");
    chooser->SetOctaveNumbering(0); // unchanged: captions stay
    EXPECT_EQ(chooser->CBOctave[1]->Caption(), "0");
    // Changing the numbering rewrites the captions, so going to 1 and back to 0 gives "0" on the
    // first button and not the "-1" it began with. The button index keeps its meaning under either
    // numbering: the pitch is index * 12 + note.
    chooser->SetOctaveNumbering(1);
    EXPECT_TRUE(chooser->CBOctave[0]->isHidden());
    EXPECT_EQ(chooser->CBOctave[2]->Caption(), "0 - Subcontra octave");
    chooser->SetOctaveNumbering(0);
    EXPECT_FALSE(chooser->CBOctave[0]->isHidden());
    EXPECT_EQ(chooser->CBOctave[0]->Caption(), "0");
    EXPECT_EQ(chooser->CBOctave[10]->Caption(), "10 - Five-line octave");

    // Pitches are held within 0 to 127: 200 and 131 end at 127, and -4 at 0.
    for (const auto& [set, got] : {std::pair{60, 60}, std::pair{200, 127}, std::pair{-4, 0}, std::pair{131, 127}}) {
        chooser->SetPitch(set);
        EXPECT_EQ(chooser->GetPitch(), got) << set;
    }
    chooser->SetPitch(200);
    // 127 is 10 * 12 + 7, so note 7 is the last one in the top octave. Notes 8 to 11 would be 128
    // to 131 and are hidden.
    EXPECT_TRUE(chooser->CBNote[7]->Down());
    EXPECT_TRUE(chooser->CBNote[8]->isHidden());
    EXPECT_TRUE(chooser->CBNote[11]->isHidden());

    // Note first, then the octave: reported, and the popup goes.
    int chosen = -1;
    chooser->OnSelect = [&](QWidget*, int pitch) { chosen = pitch; };
    chooser->show();
    // The note is put down first, since the octave click is what completes the choice. Note 9 is
    // hidden at this point and must show again once octave 5 is taken.
    chooser->CBNote[9]->SetDown(true);
    QTest::mouseClick(chooser->CBOctave[5], Qt::LeftButton);
    EXPECT_EQ(chosen, 5 * 12 + 9);
    EXPECT_FALSE(chooser->CBNote[9]->isHidden());
    // Processing ordinary events does not carry out a deferred deletion here, so it is sent
    // explicitly. The chooser can be read up to this line and not after it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(EventDialog, PitchChooserUnderTheNoteFieldPutsItsPitch) {
    Dialog->SetEvent("903C64");
    QTest::mouseClick(Dialog->SBNote, Qt::LeftButton);
    qv::TFChoosePitch* chooser = Dialog->PitchChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetPitch(), 60);
    // Right under the note field with its button (the popup's window system
    // may put its frame a pixel or two lower).
    const QRect field = Dialog->ENote->geometry().united(Dialog->SBNote->geometry());
    EXPECT_NEAR(chooser->frameGeometry().top(),
                Dialog->ENote->parentWidget()->mapToGlobal(QPoint(0, field.bottom() + 1)).y(), 2);
    chooser->CBNote[2]->SetDown(true);
    QTest::mouseClick(chooser->CBOctave[4], Qt::LeftButton);
    EXPECT_EQ(Dialog->ENote->currentText(), "4 D");
    // Octave 4 and note 2 make 4 * 12 + 2 = 50, which is 32 hex.
    EXPECT_EQ(Dialog->Event(), "903264");
}

// --- the entry dialogs and the stored place --------------------------------------------------

class TEventHost : public qv::TQVDocumentHost {
public:
    explicit TEventHost(const std::filesystem::path& ini) : Store(ini.string()) {}
    // The host keeps ownership, so the pointer is good as long as the host lives.
    qv::TQVSettingsStore* SettingsStore() override { return &Store; }
    qv::TQVSettingsStore Store;
};

// The setup dialogs' host with the program's entry dialogs.
class TToolHost : public qvtest::TSetupHost {
public:
    using TSetupHost::TSetupHost;
    qv::TQVEntryDialogs& EntryDialogs() override { return Dialogs; }
    // Built from the host itself, so it must stay a member and not outlive it.
    qv::TQVToolDialogs Dialogs{*this};
};

TEST(EventEntryDialog, RunsTheDialogAndKeepsItsPlace) {
    const auto ini = qvtest::TestTempPath("event-dialog.ini");
    // A file left by an earlier run could already hold a place, and the check on Bounds would then
    // prove nothing.
    std::filesystem::remove(ini);
    TEventHost host(ini);
    qv::TQVToolDialogs dialogs(host);
    std::string shown;
    {
        // The braces end this answer before the next one is set up for the cancelled run.
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            auto& event = dynamic_cast<TFEventProperties&>(dialog);
            shown = event.Event();
            event.TBVelocity->setValue(1);
            // The dialog is moved before OK so that it has a position of its own to store.
            event.move(30, 40);
            event.BBOk->click();
            return event.result();
        });
        EXPECT_EQ(dialogs.EventProperties("903C64"), std::optional<std::string>("903C01"));
    }
    EXPECT_EQ(shown, "903C64");
    EXPECT_FALSE(host.Store.ReadRegString("FEventProperties", "Bounds", "").empty());
    {
        qvtest::TExecAnswer answer([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        // Cancelling gives nullopt and not the unchanged string, so a caller can tell it from an
        // accepted edit.
        EXPECT_EQ(dialogs.EventProperties("903C64"), std::nullopt);
    }
    std::filesystem::remove(ini);
}

// The main form's event lane: "Add event" runs the dialog and the event
// item takes the digits left in it; a string refused at OK adds nothing.
class EventLaneInTheProgram : public qvtest::CommandFixture {
protected:
    void TearDown() override {
        CommandFixture::TearDown();
        // The main form leaves its help-bubble hook behind when it goes.
        qv::SetShowHelperTopicsHook({});
    }
};

TEST_F(EventLaneInTheProgram, AddAndEditThroughTheDialog) {
    MakeCommandForm();
    qv::TFFileEditor& editor = AddDocument("events.sfd");
    ASSERT_NE(dynamic_cast<qv::TQVToolDialogs*>(&Form->EntryDialogs()), nullptr);
    auto* lane = new qv::TQVEventEditor(editor.PClient);
    lane->setGeometry(0, 600, 1280, 200);
    editor.OpenLanes.push_back(lane);
    editor.AttachEventLane(lane);
    std::vector<std::string> shown;
    qvtest::TExecAnswer answer([&](QDialog& dialog) {
        auto& event = dynamic_cast<TFEventProperties&>(dialog);
        shown.push_back(event.Event());
        event.SetEvent(shown.size() == 1 ? "903C64" : "903C6"); // the second: odd, OK refused
        // A refused OK does not touch the result, so it is reset first; otherwise an earlier value
        // could be taken for the outcome of the click.
        event.setResult(QDialog::Rejected);
        event.BBOk->click(); // accepts only a whole message
        return event.result();
    });
    // Walks the columns of the first piece and collects the items that are MIDI events. The list
    // is made afresh on every call, so counts before and after a click can be compared; the
    // pointers still belong to the score.
    const auto events = [&] {
        std::vector<qv::TQVMIDIEvent*> found;
        for (int c = 0; c < editor.QVScore->GetPiece(0)->GetColumnCount(); ++c) {
            qv::TQVColumn* column = editor.QVScore->GetPiece(0)->GetColumn(c);
            for (int i = 0; i < column->GetItemCount(); ++i)
                if (auto* e = dynamic_cast<qv::TQVMIDIEvent*>(column->GetItem(i))) found.push_back(e);
        }
        return found;
    };
    editor.CBAddEventClick();
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0]->Data(), (std::vector<uint8_t>{0x90, 0x3C, 0x64}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "") << "a new event starts empty";
    // A second one refused at OK adds nothing.
    editor.CBAddEventClick();
    // Two entries show that the dialog did run again, so the unchanged count below is due to the
    // refusal and not to a click that did nothing.
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(events().size(), 1u);
}

// --- the editors of the setup dialogs that open the choosers ------------------------------------

qv::TFChoosePitch* OpenChooser() {
    // Qt also lists hidden top-level widgets, so the visibility test passes over a chooser that
    // has closed but is not yet deleted. Null means that none is open.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* chooser = dynamic_cast<qv::TFChoosePitch*>(widget); chooser && chooser->isVisible()) return chooser;
    return nullptr;
}

// Presses note, then octave, as the user does.
void Choose(qv::TFChoosePitch& chooser, int octave, int note) {
    chooser.CBNote[static_cast<size_t>(note)]->SetDown(true);
    QTest::mouseClick(chooser.CBOctave[static_cast<size_t>(octave)], Qt::LeftButton);
    // The popup is deleted here, so the reference passed in must not be used after the call.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SetupEditors : public ::testing::Test {
protected:
    // Host is built from the path of Temp, so Temp has to be declared first.
    qvtest::TSetupFolder Temp;
    TToolHost Host{Temp.Path};
    std::unique_ptr<qv::TECLanguage> Language = English();
};

TEST_F(SetupEditors, PartRangeButtonsOpenThePitchChooser) {
    qv::TFPartProperties dialog(Host);
    dialog.show();
    // Switched off first, so that the click is sure to turn the range on, whatever state the
    // dialog opened in.
    dialog.CBRange->setChecked(false);
    dialog.CBRange->click();
    ASSERT_TRUE(dialog.SBTopRange->isEnabled());
    dialog.ETopRange->setCurrentIndex(84);
    dialog.SBTopRange->click();
    qv::TFChoosePitch* chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetPitch(), 84);
    EXPECT_TRUE(chooser->CBOctave[0]->isHidden()) << "the top counts octaves from 0";
    Choose(*chooser, 8, 7);
    // 8 * 12 + 7 = 103: the index follows the button and not its caption, although this chooser
    // counts octaves from 0.
    EXPECT_EQ(dialog.ETopRange->currentIndex(), 8 * 12 + 7);
    EXPECT_EQ(OpenChooser(), nullptr);

    dialog.EBottomRange->setCurrentIndex(40);
    dialog.SBBottomRange->click();
    chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->OctaveNumbering(), 0);
    Choose(*chooser, 2, 0);
    EXPECT_EQ(dialog.EBottomRange->currentIndex(), 24);
    dialog.CBRange->click();
    EXPECT_FALSE(dialog.SBTopRange->isEnabled()) << "with the range off";
    EXPECT_FALSE(dialog.SBBottomRange->isEnabled());
}

TEST_F(SetupEditors, TuningCellButtonWritesTheChosenKey) {
    qv::TFStaffProperties dialog(Host);
    dialog.show();
    dialog.SGTuning->setRowCount(1);
    dialog.SGTuning->setItem(0, 1, new QTableWidgetItem("E2"));
    dialog.SGTuning->setEnabled(true);
    // The ellipsis button belongs to the cell's editor and does not exist until one is open, so
    // the editor is opened before the button is looked up.
    dialog.SGTuning->openPersistentEditor(dialog.SGTuning->item(0, 1));
    auto* ellipsis = dialog.SGTuning->findChild<QToolButton*>("SBTuning");
    ASSERT_NE(ellipsis, nullptr);
    ellipsis->click();
    qv::TFChoosePitch* chooser = OpenChooser();
    ASSERT_NE(chooser, nullptr);
    const int listed = static_cast<int>(qv::TuningKeyNames().indexOf("E2"));
    // The key names start an octave up: index 0 stands for pitch 12, so 12 is added going to the
    // chooser and taken off coming back. The choice below is pitch 5 * 12 + 2 = 62, index 50.
    EXPECT_EQ(chooser->GetPitch(), listed + 12);
    Choose(*chooser, 5, 2);
    dialog.SGTuning->closePersistentEditor(dialog.SGTuning->item(0, 1));
    EXPECT_EQ(dialog.SGTuning->item(0, 1)->text(), qv::TuningKeyNames()[5 * 12 + 2 - 12]);
}

TEST_F(SetupEditors, MidiEventTermOpensTheEventDialog) {
    qv::TQVScore score;
    qv::TQVTermEntry entry{"CC 7", std::make_unique<qv::TQVTermData>()};
    entry.Data->SetValues(3, 0, 0);
    entry.Data->Text = "B07F";
    // The entry is moved into the score, data and all, so it must be filled in before this line
    // and left alone after it.
    score.Terms().push_back(std::move(entry));
    qv::TQVExpressionsPage page(Host);
    page.Load(score);
    page.SetKind(3);
    auto* ellipsis = page.findChild<QToolButton*>("SBEvent0");
    ASSERT_NE(ellipsis, nullptr);
    std::string shown;
    qvtest::TExecAnswer answer([&](QDialog& dialog) {
        auto& event = dynamic_cast<TFEventProperties&>(dialog);
        shown = event.Event();
        event.SetEvent("B00740");
        event.BBOk->click();
        return event.result();
    });
    ellipsis->click();
    EXPECT_EQ(shown, "B07F");
    // The new string is looked for in the page's own terms, which is where the accepted edit
    // lands.
    EXPECT_EQ(page.Terms()[0].Data->Text, "B00740");
    EXPECT_TRUE(page.Edited());
}

// --- pictures of each kind ---------------------------------------------------------------------

TEST_F(EventDialog, GrabsOfEachKind) {
    const QString dir = QStringLiteral(QV_PAGES_DIR "/tools");
    // Saving does not create folders, so the path is made first.
    QDir().mkpath(dir);
    const std::pair<const char*, const char*> kinds[] = {
        {"none", ""},          {"noteon", "903C64"},  {"drum", "992664"}, {"control", "B0075A"},
        {"program", "C50A"},   {"pressure", "D040"},  {"pitchbend", "E00050"}, {"meta", "FF054C6100"}};
    for (const auto& [name, text] : kinds) {
        Dialog->SetEvent(text);
        // Lets the layout and the change of visible controls settle before the picture is taken.
        QApplication::processEvents();
        // save() returns false when the file cannot be written, so the test checks that a picture
        // comes out, not what it looks like.
        EXPECT_TRUE(Dialog->grab().save(dir + QStringLiteral("/eventdialog-%1.png").arg(QLatin1String(name))));
    }
    auto* chooser = new qv::TFChoosePitch;
    chooser->SetOctaveNumbering(1);
    chooser->SetPitch(64);
    chooser->show();
    EXPECT_TRUE(chooser->grab().save(dir + "/choosepitch.png"));
    chooser->close();
    qv::TFChooseControl control;
    control.SetControl(7);
    control.show();
    EXPECT_TRUE(control.grab().save(dir + "/choosecontrol.png"));
}

} // namespace
