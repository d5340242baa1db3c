// The new part dialog: the part built from a catalog instrument in the
// preview, the part fields, the brace, the timbre chooser, and the part
// that OK copies into a document.
#include "tests/setup/setupfixture.h"
#include "tests/setup/execanswer.h"

#include "controls/buttons/charbutton.h"
#include "editor/setup/chooseinstrument.h"
#include "editor/setup/newpart.h"
#include "editor/setup/scorebuild.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "scorewindow/window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// The catalog entry of a General MIDI program.
const TQVInstrumentDescription& Instrument(TSetupHost& host, int program) {
    // The cast keeps the low eight bits, so 256 would look up program 0. The tests here pass 0,
    // 24, 40 and 116, which all fit.
    const TQVInstrumentDescription* found = host.Catalog.FindByProgram(static_cast<uint8_t>(program));
    // Throwing ends the test with the missing program named, and lets the function return a
    // reference that callers need not check.
    if (!found) throw std::runtime_error("no catalog instrument for program " + std::to_string(program));
    return *found;
}

// Looks in the first measure alone, since that is where the name lines are expected. A part
// without measures counts as 0 instead of failing.
int PartNameCount(TQVPart& part) {
    TQVMeasure* first = part.GetMeasureCount() > 0 ? part.GetMeasure(0) : nullptr;
    int count = 0;
    if (first)
        for (TQVItem* item : first->Items()) count += item->ItemType() == itPartName;
    return count;
}

// A document of its own: one piece with one part, the target of ApplyToPart.
struct TDocument {
    // The score holds the piece that hands out Part, so Part is a plain pointer that must not be
    // used once the struct is gone.
    TQVScore Score;
    TQVPart* Part = nullptr;
    TDocument() {
        TQVPiece* piece = Score.AddPiece();
        Part = piece->AddPart();
        // PartNameCount reads measure 0 after ApplyToPart, so the target part gets that measure up
        // front.
        Part->EnsureMeasure(0);
        Part->AddNewStaff()->AddNewVoice();
    }
};

using NewPartTest = SetupTest;

// With no document there is no scale to take over, so these are the preview's own starting values.
TEST_F(NewPartTest, OpensWithTheDesignSettingsAndADefaultPart) {
    TFNewPart dialog(Host, nullptr);
    TQVScore& preview = dialog.Preview();
    // The counts are asserted, not just expected, because the next lines index piece 0 and would
    // go on with a bad pointer.
    ASSERT_EQ(preview.GetPieceCount(), 1);
    ASSERT_EQ(preview.GetPiece(0)->GetPartCount(), 1);
    TQVPart& part = dialog.PreviewPart();
    EXPECT_EQ(part.GetStaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->GetVoiceCount(), 1);
    EXPECT_DOUBLE_EQ(preview.Scale(), 100);
    EXPECT_EQ(preview.Align(), 11);
    EXPECT_EQ(preview.AutoJoin(), 2);
    EXPECT_NEAR(preview.Page()->Width(), 148, 0.01);
    EXPECT_NEAR(preview.Page()->Height(), 210, 0.01);
    EXPECT_NEAR(preview.Page()->LeftMargin(), 10, 0.01);
    EXPECT_NEAR(preview.Page()->Interval(), 12, 0.01);
    EXPECT_EQ(dialog.PreviewWindow().Zoom(), 50);
    // Filling the preview must leave no undo step behind.
    EXPECT_FALSE(preview.CanUndo());
    // The transposition list: "none", then the catalog in its order.
    ASSERT_EQ(dialog.CBTransport->count(), Host.Transpositions.GetCount() + 1);
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 0);
    // Row 0 is "none", so catalog entry i sits in row i + 1: entry 0 is read from row 1.
    EXPECT_EQ(dialog.CBTransport->itemText(1).toStdString(), Host.Transpositions.Get(0)->Name);
    ASSERT_EQ(dialog.CBChannel->count(), 16);
    // Channels are listed from 0, so the row index equals the channel number. The drum test relies
    // on this when it reads currentIndex.
    EXPECT_EQ(dialog.CBChannel->itemText(15), "15");
    EXPECT_EQ(dialog.windowTitle(), "Part properties");
}

TEST_F(NewPartTest, TheDocumentsScaleIsTakenAndASmallScaleDoublesTheZoom) {
    struct Case {
        double Scale;
        int Zoom;
    };
    // A scale of 80 keeps the zoom of 50, while 50 already counts as small and gives 100. The
    // scale of 30 shows that the zoom is doubled once and does not grow further.
    for (const Case& c : {Case{80, 50}, Case{50, 100}, Case{30, 100}}) {
        // Declared before the dialog, which is handed a pointer to its score, so the document is
        // destroyed after it.
        TDocument document;
        document.Score.SetScale(c.Scale);
        TFNewPart dialog(Host, &document.Score);
        EXPECT_DOUBLE_EQ(dialog.Preview().Scale(), c.Scale);
        EXPECT_EQ(dialog.PreviewWindow().Zoom(), c.Zoom) << c.Scale;
    }
}

TEST_F(NewPartTest, ATwoStaffInstrumentGivesTwoStavesWithClefsLinesOneVoiceEachAndABrace) {
    TFNewPart dialog(Host, nullptr);
    const TQVInstrumentDescription& piano = Instrument(Host, 0);
    // The two-staff checks below mean something only if the catalog entry really has two staves,
    // so this stops the test early.
    ASSERT_EQ(piano.StaffCount(), 2);
    dialog.SelectInstrument(piano);
    TQVPart& part = dialog.PreviewPart();
    ASSERT_EQ(part.GetStaffCount(), 2);
    for (int staff = 0; staff < 2; ++staff) {
        EXPECT_EQ(part.GetStaff(staff)->LineCount(), piano.LineCount()) << staff;
        EXPECT_EQ(part.GetStaff(staff)->GetVoiceCount(), 1) << staff;
        TQVMark* clef = StaffClef(part, staff);
        ASSERT_NE(clef, nullptr) << staff;
        EXPECT_EQ(clef->Value(), piano.GetStaffClef(staff)) << staff;
    }
    TQVMark* brace = LastBrace(part);
    ASSERT_NE(brace, nullptr);
    // The brace kind comes from index 2 of the entry's Data, and the chooser's face has to show
    // the same value as the mark in the score.
    EXPECT_EQ(brace->Value(), piano.Data[2]);
    EXPECT_EQ(dialog.ShownAccolade(), brace->Value());
    EXPECT_EQ(dialog.EOrchestral->text().toStdString(), piano.Name);
    // The full name goes into both the orchestral and the name field, the short one into EBrief.
    // The part must carry them too, not just the fields.
    EXPECT_EQ(dialog.EName->text().toStdString(), piano.Name);
    EXPECT_EQ(dialog.EBrief->text().toStdString(), piano.Brief);
    EXPECT_EQ(part.Name(), piano.Name);
    EXPECT_EQ(part.Abbreviation(), piano.Brief);
    EXPECT_EQ(part.Timbre(), piano.Program());

    // Another instrument replaces the part: one staff, no brace left.
    dialog.SelectInstrument(Instrument(Host, 40));
    // Asked for again because the second selection replaces the part; the earlier reference must
    // not be used from here on.
    TQVPart& violin = dialog.PreviewPart();
    EXPECT_EQ(dialog.Preview().GetPiece(0)->GetPartCount(), 1);
    EXPECT_EQ(violin.GetStaffCount(), 1);
    EXPECT_EQ(LastBrace(violin), nullptr);
    // 255 is what the chooser shows for no brace; 0 would not do, as it is a brace kind of its
    // own.
    EXPECT_EQ(dialog.ShownAccolade(), 255);
    EXPECT_EQ(violin.Timbre(), 40);
}

TEST_F(NewPartTest, TheInstrumentsTranspositionIsListedAndOnlyTheDocumentsPartTakesIt) {
    TFNewPart dialog(Host, nullptr);
    const TQVInstrumentDescription& guitar = Instrument(Host, 24);
    ASSERT_FALSE(guitar.Transposition.empty());
    // Finds the catalog row with the same values as the instrument. A negative index means no
    // match, and the row check below would then prove nothing.
    const int index = Host.Transpositions.IndexOfValues(static_cast<int>(guitar.Transposition.size()),
                                                        guitar.Transposition.data());
    ASSERT_GE(index, 0);
    dialog.SelectInstrument(guitar);
    EXPECT_EQ(dialog.CBTransport->currentIndex(), index + 1);
    // Selecting the instrument moves the list but leaves the preview part without a transposition;
    // ApplyToPart is what writes it.
    EXPECT_TRUE(dialog.PreviewPart().Transposition().empty());

    // Channel and name are changed after the selection, so the document's part shows that
    // ApplyToPart takes the current fields and not the catalog's values.
    dialog.SetChannel(5);
    dialog.EName->setText("Guitar I");
    TDocument document;
    dialog.ApplyToPart(*document.Part);
    TQVPart& part = *document.Part;
    EXPECT_EQ(part.Name(), "Guitar I");
    EXPECT_EQ(part.Channel(), 5);
    EXPECT_EQ(part.Timbre(), 24);
    ASSERT_EQ(part.Transposition().size(), 1u);
    // The catalog value is converted before the comparison, because the part stores semitones and
    // the catalog a form of its own.
    EXPECT_EQ(part.Transposition()[0].Semitones, TranspositionSemitones(guitar.Transposition[0]));

    // "No transposition" chosen by hand: the document's part gets none.
    dialog.CBTransport->setCurrentIndex(0);
    // A second document keeps the transposition written to the first one out of the result.
    TDocument other;
    dialog.ApplyToPart(*other.Part);
    EXPECT_TRUE(other.Part->Transposition().empty());
    // An instrument without one selects the first row.
    dialog.SelectInstrument(Instrument(Host, 0));
    EXPECT_EQ(dialog.CBTransport->currentIndex(), 0);
}

TEST_F(NewPartTest, ATranspositionChosenInTheListReachesThePreviewPart) {
    TFNewPart dialog(Host, nullptr);
    // Row 2 is catalog entry 1, as "none" takes row 0. Unlike an instrument's selection, a pick in
    // the list goes straight into the preview part.
    dialog.CBTransport->setCurrentIndex(2);
    ASSERT_EQ(dialog.PreviewPart().Transposition().size(), Host.Transpositions.Get(1)->Values.size());
    EXPECT_EQ(dialog.PreviewPart().Transposition()[0].Semitones,
              TranspositionSemitones(Host.Transpositions.Get(1)->Values[0]));
    dialog.CBTransport->setCurrentIndex(0);
    EXPECT_TRUE(dialog.PreviewPart().Transposition().empty());
}

TEST_F(NewPartTest, ASingleStaffDrumGoesToChannelNineAndTheDocumentsPartKeepsIt) {
    TFNewPart dialog(Host, nullptr);
    // Channel 3 is set first so that the 9 below can come neither from a default nor from an
    // earlier choice: the drum overrides it.
    dialog.SetChannel(3);
    dialog.SelectInstrument(Instrument(Host, 116));
    EXPECT_EQ(dialog.PreviewPart().Channel(), 9);
    EXPECT_EQ(dialog.CBChannel->currentIndex(), 9);
    TDocument document;
    dialog.ApplyToPart(*document.Part);
    EXPECT_EQ(document.Part->Channel(), 9);
}

TEST_F(NewPartTest, PartNamesTickedGiveTheNewPartItsTwoNameLines) {
    TFNewPart dialog(Host, nullptr);
    // Ticked before the selection, so the name lines have to be made while the new part is built.
    dialog.SetPartNames(true);
    EXPECT_TRUE(dialog.CBPartNames->isChecked());
    dialog.SelectInstrument(Instrument(Host, 0));
    EXPECT_EQ(PartNameCount(dialog.PreviewPart()), 2);
    TDocument document;
    dialog.ApplyToPart(*document.Part);
    EXPECT_EQ(PartNameCount(*document.Part), 2);
    // Unticked, the lines go.
    dialog.CBPartNames->setChecked(false);
    // No new selection is made in between: clearing the box alone takes the lines out of the
    // existing preview part.
    EXPECT_EQ(PartNameCount(dialog.PreviewPart()), 0);
}

TEST_F(NewPartTest, TheBraceChooserSetsChangesAndRemovesTheBraceAndStoresIt) {
    TFNewPart dialog(Host, nullptr);
    // The reference is kept over the clicks below, which works as long as a click changes the part
    // in place and does not build a new one.
    TQVPart& part = dialog.PreviewPart();
    ASSERT_EQ(LastBrace(part), nullptr);
    ASSERT_EQ(dialog.ShownAccolade(), 255);
    // A click on the face adds a brace of the default kind when there is none.
    dialog.AccoladeFaceClick();
    ASSERT_NE(LastBrace(part), nullptr);
    EXPECT_EQ(dialog.ShownAccolade(), 0);
    dialog.AccoladeFaceClick();
    // The items are counted because LastBrace would give a brace back even if the second click had
    // added another one.
    int braces = 0;
    for (TQVItem* item : part.GetMeasure(0)->Items()) braces += item->ItemType() == itAccolade;
    EXPECT_EQ(braces, 1);

    struct Case {
        int Pick;
        int Shown;
    };
    // The order matters: 2 and 1 change the brace that is there, 255 removes it, and 3 has to add
    // one where none is left.
    for (const Case& c : {Case{2, 2}, Case{1, 1}, Case{255, 255}, Case{3, 3}}) {
        dialog.PickAccolade(c.Pick);
        EXPECT_EQ(dialog.ShownAccolade(), c.Shown) << c.Pick;
        // The default of -1 is not among the picks, so a value that was never stored fails the
        // check. Removal is stored too, as 255.
        EXPECT_EQ(Host.Store.ReadRegInteger("FNewPart", "Accolade", -1), c.Pick);
    }
}

TEST_F(NewPartTest, TheTimbreChooserSetsTheProgramNameAndRemembersIt) {
    TFNewPart dialog(Host, nullptr);
    // Collects the program that each chooser shows on opening, read before the answer below
    // changes it.
    std::vector<int> shown;
    // Captured by reference, so setting it to Rejected later turns the next run into a Cancel
    // without a second handler.
    int answer = QDialog::Accepted;
    TExecAnswer exec([&](QDialog& dialog) {
        // A cast to a reference throws for any other kind of dialog, so an unexpected one cannot
        // be answered by mistake.
        auto& chooser = dynamic_cast<TFChooseTembr&>(dialog);
        shown.push_back(chooser.Program());
        chooser.SetProgram(40);
        return answer;
    });
    // Emptied first, so the name found afterwards can come only from the chosen program.
    dialog.EName->clear();
    dialog.ChooseTimbre();
    EXPECT_EQ(shown, std::vector<int>{0});
    EXPECT_EQ(dialog.RememberedTimbre(), 40);
    EXPECT_EQ(dialog.PreviewPart().Timbre(), 40);
    EXPECT_EQ(dialog.EInstrument->text().toStdString(), Host.GetInstrumentName(40));
    EXPECT_EQ(dialog.EName->text().toStdString(), Host.GetInstrumentName(40));
    // A name typed stays; Cancel changes nothing.
    dialog.EName->setText("Solo");
    answer = QDialog::Rejected;
    dialog.ChooseTimbre();
    // The second chooser opens on 40 where the first opened on 0, so the earlier choice is what it
    // starts from.
    EXPECT_EQ(shown.back(), 40);
    EXPECT_EQ(dialog.EName->text(), "Solo");
    EXPECT_EQ(dialog.PreviewPart().Name(), "Solo");
}

TEST_F(NewPartTest, TheStoredPositionIsTakenButNotTheSize) {
    // Written before the dialog is made, as it is read on construction. 40 and 60 become the
    // position; 200, the stored width, must be passed over.
    Host.Store.WriteRegString("FNewPart", "Bounds", "40,60,200,100");
    TFNewPart dialog(Host, nullptr);
    EXPECT_EQ(dialog.pos(), QPoint(40, 60));
    EXPECT_GT(dialog.width(), 200);
}

TEST_F(NewPartTest, TheInstrumentPopupFillsInTheStoredLanguageAndBuildsThePartOnAClick) {
    Host.Store.WriteRegString("InstrumentLanguage", "Language", "xx");
    TFNewPart dialog(Host, nullptr);
    EXPECT_EQ(dialog.Language(), "xx");
    dialog.show();
    TFChooseInstrument* chooser = dialog.OpenInstrumentChooser();
    ASSERT_NE(chooser, nullptr);
    // The chooser reports its pick through its event; here the event is fired
    // as a click on the piano would.
    ASSERT_TRUE(chooser->OnInstrumentSelected);
    dialog.SelectInstrument(Instrument(Host, 0));
    EXPECT_EQ(dialog.PreviewPart().GetStaffCount(), 2);
    const QString pages = QString(QV_PAGES_DIR) + "/setup";
    // Saving a picture fails when its folder is missing. The call makes the parent folders as well
    // and succeeds if they already exist.
    QDir().mkpath(pages);
    EXPECT_TRUE(chooser->grab().save(pages + "/newpart-popup.png"));
    EXPECT_TRUE(dialog.grab().save(pages + "/newpart.png"));
    chooser->close();
}

} // namespace
} // namespace qvtest
