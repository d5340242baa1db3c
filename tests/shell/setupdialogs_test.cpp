// The main form's setup dialogs: New and "New lessons" through the new-score
// wizard, "Add composition" and "Add part" as one undo step each with the
// dialogs' result, the catalog load error, and the host's setup services.
#include "tests/shell/commandfixture.h"
#include "tests/setup/execanswer.h"

#include "editing/editing.h"
#include "editor/document/palette.h"
#include "editor/setup/newcomposition.h"
#include "editor/setup/newpart.h"
#include "editor/setup/newmovement.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "playback/catalogs/instruments.h"
#include "playback/dialogs/dialogservices.h"
#include "platform/base/streams.h"

#include <QStandardPaths>

#include <fstream>
#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// Saves the whole score to memory and returns the bytes, so that two states can be compared with
// one ==. A difference in anything that is saved shows up, even in a field no getter here reads;
// state that is not saved goes unnoticed.
std::vector<uint8_t> ScoreBytes(TQVScore& score) {
    TQVMemoryStream stream;
    score.SaveToStream(stream);
    return stream.Data();
}

using SetupDialogsTest = CommandFixture;

// The stub stands in for the wizard: it fills the request and returns whether the user accepted.
// It holds asked and answer by reference, so one stub serves all three commands, and setting
// answer to false later turns it into a Cancel.
TEST_F(SetupDialogsTest, NewMakesAnUnmodifiedDocumentFromTheWizardsScore) {
    TFProgramModule& form = MakeCommandForm();
    std::vector<bool> asked;
    bool answer = true;
    form.Dialogs.NewScore = [&](TQVShellDialogs::TNewScore& request) {
        asked.push_back(request.Lessons);
        // Apply captures nothing, so it can still be run after the stub has returned.
        request.Apply = [](TQVScore& score) {
            TQVPiece* piece = score.AddPiece();
            // Three parts, because a default piece has one: the count checked below can then only
            // come from Apply.
            for (int p = 0; p < 3; ++p) piece->AddPart()->AddNewStaff()->AddNewVoice();
        };
        // These three are set beside Apply, not in it, so the checks on time, mute and leading
        // pages show that the request's own fields reach the piece and the score.
        request.LessonTime = 1234;
        request.LeadingPages = 1;
        request.Mute = true;
        return answer;
    };
    form.ANew->trigger();
    ASSERT_EQ(form.FEditors.size(), 1u);
    TFFileEditor& editor = *form.ActiveEditor();
    TQVScore& score = *editor.QVScore;
    ASSERT_EQ(score.GetPieceCount(), 1);
    TQVPiece& piece = *score.GetPiece(0);
    EXPECT_EQ(piece.GetPartCount(), 3);
    EXPECT_EQ(piece.Data().I32(PieceRec::Time), 1234);
    EXPECT_TRUE(piece.Mute());
    EXPECT_EQ(score.SpacingValue(ScoreRec::LeadingPages), 1);
    EXPECT_FALSE(editor.GetLesson());
    EXPECT_FALSE(editor.Modified);
    EXPECT_FALSE(score.Modified());
    // Building the score must leave no undo step, or Undo could take a new document back to a
    // state before its content.
    EXPECT_FALSE(score.CanUndo());
    EXPECT_EQ(editor.FileName, "Untitled.sfd");

    // "New lessons" asks for lessons and makes a lesson document.
    ASSERT_TRUE(form.ANewLessons->isEnabled());
    form.ANewLessons->trigger();
    ASSERT_EQ(form.FEditors.size(), 2u);
    EXPECT_TRUE(form.ActiveEditor()->GetLesson());
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));

    // Cancel opens nothing.
    answer = false;
    form.ANew->trigger();
    EXPECT_EQ(form.FEditors.size(), 2u);
    EXPECT_TRUE(Boxes.empty());
}

// No NewScore stub is set here, so the real wizard opens and the exec answer accepts it. The
// preview's part count is read while the dialog is still open and compared with the new document
// afterwards.
TEST_F(SetupDialogsTest, NewThroughTheProgramsWizardCopiesItsPreview) {
    TFProgramModule& form = MakeCommandForm();
    int previewParts = -1;
    TExecAnswer exec([&](QDialog& dialog) {
        auto* wizard = dynamic_cast<TFNewComposition*>(&dialog);
        if (!wizard) return int(QDialog::Rejected);
        TQVScore& preview = wizard->Preview();
        previewParts = preview.GetPieceCount() > 0 ? preview.GetPiece(0)->GetPartCount() : 0;
        return int(QDialog::Accepted);
    });
    form.ANew->trigger();
    ASSERT_EQ(form.FEditors.size(), 1u);
    TQVScore& score = *form.ActiveEditor()->QVScore;
    ASSERT_GE(score.GetPieceCount(), 1);
    // The wizard's piece, or the default one when it gave none.
    EXPECT_EQ(score.GetPiece(0)->GetPartCount(), previewParts > 0 ? previewParts : 1);
    EXPECT_FALSE(score.CanUndo());
    EXPECT_FALSE(form.ActiveEditor()->Modified);
}

// Three snapshots are taken: before, with the piece, and with the part. Two undos must walk back
// through them byte for byte and two redos forward again, which also shows that neither command
// leaves a second, hidden step.
TEST_F(SetupDialogsTest, AddCompositionAndAddPartAreOneUndoStepEachThatRedoGivesBack) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("setup.sfd", 2, 1);
    TQVScore& score = *editor.QVScore;
    TQVInstruments* catalog = form.Instruments();
    ASSERT_NE(catalog, nullptr);
    const TQVInstrumentDescription* piano = catalog->FindByProgram(0);
    ASSERT_NE(piano, nullptr);
    // The part checks further down expect two staves and timbre 0, so the catalog entry is
    // verified first.
    ASSERT_EQ(piano->StaffCount(), 2);
    std::vector<std::string> shown;
    // The real dialogs, answered OK; the part dialog with the piano chosen.
    TExecAnswer exec([&](QDialog& dialog) {
        // Records the dialogs in order of opening; an unexpected type is entered as "?" and fails
        // the comparison with piece, part.
        shown.push_back(dynamic_cast<TFNewPiece*>(&dialog) ? "piece" : dynamic_cast<TFNewPart*>(&dialog) ? "part" : "?");
        if (auto* part = dynamic_cast<TFNewPart*>(&dialog)) part->SelectInstrument(*piano);
        return int(QDialog::Accepted);
    });
    // Undo counts are compared with this base, so steps already there from setting up the document
    // do not matter.
    const int undoBase = score.GetUndoCount();
    const std::vector<uint8_t> before = ScoreBytes(score);
    const int pieces = score.GetPieceCount();

    form.AAddPiece->trigger();
    ASSERT_EQ(score.GetPieceCount(), pieces + 1);
    EXPECT_EQ(score.GetUndoCount(), undoBase + 1);
    const std::vector<uint8_t> withPiece = ScoreBytes(score);

    TQVPiece* piece = score.GetActivePiece();
    ASSERT_NE(piece, nullptr);
    const int parts = piece->GetPartCount();
    form.AAddPart->trigger();
    ASSERT_EQ(piece->GetPartCount(), parts + 1);
    EXPECT_EQ(score.GetUndoCount(), undoBase + 2);
    TQVPart* added = score.GetActivePart();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetStaffCount(), 2);
    EXPECT_EQ(added->Timbre(), 0);
    const std::vector<uint8_t> withPart = ScoreBytes(score);
    EXPECT_EQ(shown, (std::vector<std::string>{"piece", "part"}));

    form.AUndo->trigger();
    EXPECT_EQ(ScoreBytes(score), withPiece);
    form.AUndo->trigger();
    EXPECT_EQ(ScoreBytes(score), before);
    form.ARedo->trigger();
    EXPECT_EQ(ScoreBytes(score), withPiece);
    form.ARedo->trigger();
    EXPECT_EQ(ScoreBytes(score), withPart);
    // The undos removed the piece that the earlier pointer referred to, so it is fetched again by
    // index, as the last one.
    TQVPiece* again = score.GetPiece(score.GetPieceCount() - 1);
    ASSERT_EQ(again->GetPartCount(), parts + 1);
    bool twoStaves = false;
    for (int p = 0; p < again->GetPartCount(); ++p) twoStaves |= again->GetPart(p)->GetStaffCount() == 2;
    EXPECT_TRUE(twoStaves);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SetupDialogsTest, AddPartAtEightPartsShowsTheLimitAndNoDialog) {
    TFProgramModule& form = MakeCommandForm();
    // The message box is expected to carry the action's text as its caption, so the text is fixed
    // here.
    form.AAddPart->setText("Add part");
    int dialogs = 0;
    TExecAnswer exec([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    TFFileEditor& editor = AddDocument("eight.sfd", 2, 8);
    form.AAddPart->trigger();
    // The limit is checked before the dialog is made, so the user never fills one in for nothing.
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Add part");
    EXPECT_EQ(Boxes[0].Text, "A piece can have at most 8 parts.");
    EXPECT_EQ(editor.QVScore->GetActivePiece()->GetPartCount(), 8);
    // Cancel in the dialog adds nothing.
    Boxes.clear();
    TFFileEditor& seven = AddDocument("seven.sfd", 2, 7);
    form.AAddPart->trigger();
    // The count runs over both documents: none at eight parts, one at seven.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(seven.QVScore->GetActivePiece()->GetPartCount(), 7);
    EXPECT_FALSE(seven.QVScore->CanUndo());
}

TEST_F(SetupDialogsTest, ACatalogThatFailsToLoadIsReportedOnceWhenASetupDialogOpens) {
    const fs::path templates =
        fs::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString()) / "Templates";
    fs::create_directories(templates);
    // The temporary stream closes at the end of this statement, so the bad file is complete on
    // disk before the form is made and loads its catalogs.
    std::ofstream(templates / "Default.int", std::ios::binary) << "not an instrument catalog";
    TFProgramModule& form = MakeCommandForm();
    ASSERT_EQ(form.Instruments()->GetCount(), 0);
    ASSERT_EQ(form.FCatalogErrors.size(), 1u);
    const std::string reason = form.FCatalogErrors[0];
    EXPECT_FALSE(reason.empty());
    // At start the error is only kept in the list; the box waits for the first setup dialog.
    EXPECT_TRUE(Boxes.empty());
    AddDocument();
    TExecAnswer exec([](QDialog&) { return int(QDialog::Rejected); });
    form.AAddPart->trigger();
    EXPECT_EQ(TakeBoxTexts(), std::vector<std::string>{reason});
    form.AAddPart->trigger();
    // The second run shows no box, since the first has already reported the error.
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SetupDialogsTest, TheHostGivesThePalettesCatalogsFoldersAndTutorialState) {
    TFProgramModule& form = MakeCommandForm();
    // The calls go through the host interface, the way the setup dialogs reach the form.
    TQVDocumentHost& host = form;
    for (TQVPaletteKind kind : {TQVPaletteKind::pkNotes, TQVPaletteKind::pkSymbols}) {
        TQVPaletteAccess* palette = host.GetPalette(kind);
        ASSERT_NE(palette, nullptr) << static_cast<int>(kind);
        EXPECT_EQ(palette->Kind(), kind);
    }
    // Addresses are compared: the host must hand out the form's own catalog, not a copy.
    EXPECT_EQ(host.TransportCatalog(), &form.Transports());
    EXPECT_EQ(host.UserTemplatesFolder(), form.UserTemplates());
    EXPECT_EQ(host.ProgramTemplatesFolder(), form.ProgramTemplates());
    EXPECT_FALSE(host.IsTutorialRunning());
    EXPECT_EQ(host.TutorialPictureName(), "");
    // Program names for the setup dialogs' timbre fields and part names.
    EXPECT_EQ(host.GetInstrumentName(0), "Acoustic Grand Piano");
    EXPECT_EQ(host.GetInstrumentName(40), "Violin");
}

} // namespace
} // namespace qvtest
