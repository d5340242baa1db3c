// The score statistics and the numbering dialogs: what is counted in which
// row, the dialog's table, the measure-number dialog's numbers and kept
// options, and the numbering popups' change reports.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"

#include "controls/grids/propertyview.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/entrydialogs.h"
#include "editor/document/measurenumber.h"
#include "editor/palettes/numberpopups.h"
#include "editor/shell/statistics.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>

#include <functional>

namespace qvtest {
namespace {

using namespace qv;

// A score of one piece with one part and `measures` measures and columns.
struct TCountScore {
    // Builds the tree from the score down, each object given its parent when it is made. A voice
    // is added only if the new staff came without one. Measures go into the part and columns into
    // the piece for the same indexes, so TCountScore(4) has measures 0 to 3 and a piece of four
    // columns.
    explicit TCountScore(int measures = 4) {
        Piece = new TQVPiece(&Score);
        Part = new TQVPart(Piece);
        auto* staff = new TQVStaff(Part);
        if (staff->GetVoiceCount() == 0) staff->AddNewVoice();
        for (int m = 0; m < measures; ++m) {
            Part->EnsureMeasure(m);
            Piece->EnsureColumn(m);
        }
    }
    TQVMeasure* Measure(int index = 0) { return Part->GetMeasure(index); }
    TQVScore Score;
    TQVPiece* Piece;
    TQVPart* Part;
};

TEST(StatisticCountTest, EachKindCountsInItsRowAndTheMeasuresStayOutOfTheTotal) {
    TCountScore s(4);
    ASSERT_EQ(s.Piece->GetColumnCount(), 4);
    TQVScoreCounts counts = CountScoreItems(s.Score);
    EXPECT_EQ(counts[srMeasures], 4);
    // The loop starts at srNotes because srMeasures comes before it and holds the 4 just checked.
    // The columns are there, but they put nothing into the item rows.
    for (int row = srNotes; row < srRowCount; ++row) EXPECT_EQ(counts[static_cast<size_t>(row)], 0) << row;

    // A tied note, a three-note chord, a grace group of two before a note.
    TQVMeasure* m = s.Measure(0);
    // Children hang on the note itself here, not on the measure: the tie goes to srSlursAndTies,
    // the accidental and the dots make the 2 in srMarks, and the articulation leaves srOrnaments
    // at 0.
    TQVItem* tied = CreateItem(itNote, m);
    CreateItem(itLiga, tied);
    CreateItem(itAccidental, tied);
    CreateItem(itDots, tied);
    CreateItem(itArticulation, tied); // not counted when attached
    for (int i = 0; i < 3; ++i) CreateItem(itNote, s.Measure(1));
    TQVItem* grace = CreateItem(itGraceGroup, s.Measure(2));
    CreateItem(itNote, grace);
    CreateItem(itNote, grace);
    CreateItem(itNote, s.Measure(2));
    counts = CountScoreItems(s.Score);
    // One tied note, three chord notes counted singly, then two grace notes and the note after
    // them: 7. The grace group adds nothing for itself.
    EXPECT_EQ(counts[srNotes], 1 + 3 + 3);
    EXPECT_EQ(counts[srSlursAndTies], 1);
    EXPECT_EQ(counts[srMarks], 2);
    EXPECT_EQ(counts[srOrnaments], 0);

    // Item types in a measure and the row each lands in; -1: counted nowhere.
    const struct {
        TQVItemType Type;
        int Row;
    } cases[] = {{itRest, srRests},          {itMultiRest, srRests},        {itBeatRepeat, srNotes},
                 {itAuxNote, -1},            {itLyric, srLyrics},           {itChordSymbol, srChordSymbols},
                 {itLiga, srSlursAndTies},   {itDynamic, srDynamics},       {itExpression, srTexts},
                 {itPartName, srTexts},      {itTrill, srOrnaments},        {itOctaveLine, srOrnaments},
                 {itBarreBracket, srOrnaments}, {itClef, srMarks},          {itMeasureNumber, srMarks},
                 {itVolta, srMarks},         {itPieceStart, srMarks},       {itChordFrame, -1},
                 {itEffect, -1},             {itBarre, srOrnaments},        {itHandDirection, srMarks}};
    for (const auto& c : cases) {
        // A fresh score for each type keeps the counts apart. The total is checked along with the
        // row, so a type that landed in its own row and in a second one as well would fail.
        TCountScore one(1);
        // A type for which CreateItem returns null is passed over without a failure, so an entry
        // in the table does not by itself prove that the type was counted.
        if (!CreateItem(c.Type, one.Measure())) continue;
        const TQVScoreCounts got = CountScoreItems(one.Score);
        int total = 0;
        for (int row = srNotes; row < srRowCount; ++row) total += got[static_cast<size_t>(row)];
        if (c.Row < 0) {
            EXPECT_EQ(total, 0) << int(c.Type);
        } else {
            EXPECT_EQ(got[static_cast<size_t>(c.Row)], 1) << int(c.Type);
            EXPECT_EQ(total, 1) << int(c.Type);
        }
    }

    // Score-level texts and drawings; a score-level lyric is not counted.
    TCountScore free(1);
    CreateItem(itText, &free.Score);
    CreateItem(itLine, &free.Score);
    CreateItem(itArcChord, &free.Score);
    counts = CountScoreItems(free.Score);
    EXPECT_EQ(counts[srTexts], 1);
    // The line and the arc chord share the drawings row, which makes 2.
    EXPECT_EQ(counts[srDrawings], 2);
}

using StatisticTest = DocumentFixture;

TEST_F(StatisticTest, TheDialogListsEveryRowAndABoldTotalOnce) {
    TCountScore s(4);
    CreateItem(itNote, s.Measure(0));
    CreateItem(itRest, s.Measure(1));
    TFStatistic dialog(nullptr);
    // A null score is accepted and leaves the table without rows.
    dialog.SetScore(nullptr);
    EXPECT_EQ(dialog.PVStatictic->GetNodeCount(), 0);
    dialog.SetScore(&s.Score);
    // One node for each row in the order of the row constants, then the total, which therefore
    // sits at index srRowCount.
    ASSERT_EQ(dialog.PVStatictic->GetNodeCount(), srRowCount + 1);
    EXPECT_EQ(dialog.PVStatictic->GetNode(srMeasures)->GetValue(0).toInt(), 4);
    EXPECT_EQ(dialog.PVStatictic->GetNode(srNotes)->GetValue(0).toInt(), 1);
    TECPropertyNode* total = dialog.PVStatictic->GetNode(srRowCount);
    // The note and the rest make 2. With the four measures taken in it would be 6.
    EXPECT_EQ(total->GetValue(0).toInt(), 2);
    EXPECT_TRUE(total->Font().Bold);
    EXPECT_FALSE(dialog.PVStatictic->GetNode(srNotes)->Font().Bold);
    // The same score again leaves the table as it is.
    CreateItem(itNote, s.Measure(2));
    dialog.SetScore(&s.Score);
    // The score holds two notes by now, but SetScore was given the pointer it already had and did
    // not count again.
    EXPECT_EQ(dialog.PVStatictic->GetNode(srNotes)->GetValue(0).toInt(), 1);
    dialog.show();
    SaveShellGrab(dialog, "statistic");
    // Escape closes it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
}

// Runs `answer` on the next modal dialog of type T, then closes it with
// accept (true) or reject.
template <class T>
void AnswerModal(std::function<bool(T&)> answer) {
    // Must be called before the dialog is opened, since the opening call blocks until the dialog
    // ends; the timer then fires inside the dialog's own event loop. The answer is captured by
    // value because this function has returned by that time. It fires once: if no dialog of type T
    // is active at that moment, it gives up and does not try again.
    QTimer::singleShot(0, [answer] {
        auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (answer(*dialog)) dialog->accept();
        else dialog->reject();
    });
}

TEST_F(StatisticTest, TheCommandShowsTheActiveScoreAndNothingWithoutADocument) {
    TFProgramModule& form = MakeForm();
    int shown = 0;
    // The comma expression counts the dialog and returns true, so a dialog that did open would be
    // accepted rather than left waiting.
    AnswerModal<TFStatistic>([&](TFStatistic&) { return ++shown, true; });
    form.AStatistic->trigger();
    // Without a document no dialog opens, so the queued answer is still pending. It is used up
    // here, where it finds nothing; left over, it would close the second dialog before the answer
    // meant for that one could read it.
    QApplication::processEvents();
    EXPECT_EQ(shown, 0);
    TFFileEditor& editor = AddDocument("a.sfd", false);
    EditingOf(*editor.QVScore).AddDefaultPiece();
    // Starts at a value no count can have, so the comparison below fails if the dialog never came
    // up.
    int measures = -1;
    AnswerModal<TFStatistic>([&](TFStatistic& dialog) {
        measures = dialog.PVStatictic->GetNode(srMeasures)->GetValue(0).toInt();
        return true;
    });
    form.AStatistic->trigger();
    int columns = 0;
    // The expected number is summed over all pieces of the score, not taken from the active one
    // alone.
    for (int p = 0; p < editor.QVScore->GetPieceCount(); ++p) columns += editor.QVScore->GetPiece(p)->GetColumnCount();
    EXPECT_GT(columns, 0);
    EXPECT_EQ(measures, columns);
}

TEST_F(StatisticTest, TheMeasureNumberDialogRaisesTheSecondNumberAndKeepsItsOptions) {
    TQVSettingsStore store(IniFile().string());
    {
        // The first dialog lives in a block of its own, so it is destroyed before the second one
        // reads the same store.
        TFMeasureNumber dialog(&store);
        // The dialog is not shown yet, so isVisible() would be false for every child. isHidden()
        // tells whether the field itself was hidden.
        EXPECT_TRUE(dialog.UDSecondNumber->isHidden());
        EXPECT_TRUE(dialog.CBBeforeAfter->isHidden());
        EXPECT_EQ(dialog.UDStart->maximum(), 10000);
        dialog.ShowSecondNumber(true);
        dialog.UDSecondNumber->setValue(3);
        // The second number follows the start upwards only: a start of 5 lifts it from 3 to 5, and
        // going back to 2 leaves it at 5.
        dialog.UDStart->setValue(5);
        EXPECT_EQ(dialog.UDSecondNumber->value(), 5);
        dialog.UDStart->setValue(2);
        EXPECT_EQ(dialog.UDSecondNumber->value(), 5);
        dialog.UseCountCaption();
        EXPECT_EQ(dialog.LStart->text().toStdString(), "Number of measures");
        dialog.CBActivePartOnly->setChecked(true);
        dialog.CBBeforeAfter->setChecked(true);
        dialog.show();
        SaveShellGrab(dialog, "measurenumber");
    }
    TFMeasureNumber again(&store);
    EXPECT_TRUE(again.CBActivePartOnly->isChecked());
    EXPECT_TRUE(again.CBBeforeAfter->isChecked());
    EXPECT_FALSE(store.ReadRegString("FMeasureNumber", "Bounds", "").empty());

    // The document side's dialog answers its numbers, nothing on Cancel.
    TQVEntryDialogs dialogs;
    // The dialog is made inside MeasureNumber this time, and its second argument decides whether
    // the second number is shown. 9 is already above the start of 4, so the raising rule leaves it
    // alone.
    AnswerModal<TFMeasureNumber>([](TFMeasureNumber& d) {
        EXPECT_FALSE(d.UDSecondNumber->isHidden());
        d.UDSecondNumber->setValue(9);
        d.UDStart->setValue(4);
        return true;
    });
    const auto answer = dialogs.MeasureNumber(false, true);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Start, 4);
    EXPECT_EQ(answer->Second, 9);
    AnswerModal<TFMeasureNumber>([](TFMeasureNumber&) { return false; });
    // Cancel gives an empty optional, which a caller has to tell apart from an answer with
    // numbers.
    EXPECT_FALSE(dialogs.MeasureNumber(false, false).has_value());
}

TEST_F(StatisticTest, AddAndDeleteMeasureAskForACount) {
    TFProgramModule& form = MakeForm();
    TFFileEditor& editor = AddDocument("a.sfd", false);
    EditingOf(*editor.QVScore).AddDefaultPiece();
    ASSERT_NE(editor.GetActiveWindow(), nullptr);
    form.UpdateActions();
    const int before = editor.QVScore->GetActivePiece()->GetColumnCount();
    bool placeShown = false;
    AnswerModal<TFMeasureNumber>([&](TFMeasureNumber& d) {
        // Read while the dialog is open, because it is gone once trigger() returns. Adding offers
        // the choice of before or after; deleting does not.
        placeShown = !d.CBBeforeAfter->isHidden();
        d.UDStart->setValue(3);
        return true;
    });
    form.AAddMeasure->trigger();
    EXPECT_TRUE(placeShown);
    EXPECT_EQ(editor.QVScore->GetActivePiece()->GetColumnCount(), before + 3);
    AnswerModal<TFMeasureNumber>([&](TFMeasureNumber& d) {
        placeShown = !d.CBBeforeAfter->isHidden();
        d.UDStart->setValue(2);
        return true;
    });
    // placeShown is still true from the adding, so finding it false afterwards also proves that
    // this second dialog was answered.
    form.ADeleteMeasure->trigger();
    EXPECT_FALSE(placeShown);
    // Three added and two deleted leave one more than at the start.
    EXPECT_EQ(editor.QVScore->GetActivePiece()->GetColumnCount(), before + 1);
    // Cancel changes nothing.
    AnswerModal<TFMeasureNumber>([](TFMeasureNumber&) { return false; });
    form.AAddMeasure->trigger();
    EXPECT_EQ(editor.QVScore->GetActivePiece()->GetColumnCount(), before + 1);
}

TEST_F(StatisticTest, PopupsReportClicksButNotTheirFillingAndCloseOnEscape) {
    TQVSettingsStore store(IniFile().string());
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    // The popup frees itself when it closes, so it is held by a QPointer, which turns null then; a
    // plain pointer would dangle.
    QPointer<TFNumber> number = new TFNumber(&owner, &store);
    int changes = 0;
    number->OnSettingChange = [&](QWidget* sender) {
        EXPECT_EQ(sender, number.data());
        ++changes;
    };
    // While Filling is set, the setters change the controls without reporting. It has to be
    // cleared again before the clicks below, which are to be reported.
    number->Filling = true;
    number->SetPlacement(3);
    number->SetBorder(2);
    number->SetGroup(true);
    number->Filling = false;
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(number->GetPlacement(), 3);
    EXPECT_EQ(number->GetBorder(), 2);
    EXPECT_TRUE(number->GetGroup());
    number->ShowAt(&owner);
    SaveShellGrab(*number, "numberpopup");
    number->RGPlacement->button(1)->click();
    number->CBGroup->click();
    // One report for each click: moving the placement from 3 to 1 switches two radio buttons but
    // counts once, and the group box is the second.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(number->GetPlacement(), 1);
    EXPECT_FALSE(number->GetGroup());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(number.data(), &escape);
    // Deferred deletions wait for an event loop, and none is running here, so they are delivered
    // by hand before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(number.isNull());
    EXPECT_FALSE(store.ReadRegString("FNumber", "Bounds", "").empty());

    QPointer<TFRehearsalMark> mark = new TFRehearsalMark(&owner, &store);
    mark->Filling = true;
    mark->SetNumeration(1);
    mark->SetKind(1);
    mark->SetBorder(1);
    mark->SetBorderWidth(5);
    mark->Filling = false;
    EXPECT_EQ(mark->GetNumeration(), 1);
    EXPECT_EQ(mark->GetKind(), 1);
    EXPECT_EQ(mark->GetBorder(), 1);
    // The width of 5 is not kept; it reads back as 1.
    EXPECT_EQ(mark->GetBorderWidth(), 1);
    mark->ShowAt(&owner);
    SaveShellGrab(*mark, "rehearsalpopup");
    // Losing activation closes and frees it.
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent straight to the popup, so the test does not depend on the platform really
    // moving the activation.
    QApplication::sendEvent(mark.data(), &deactivate);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(mark.isNull());
}

} // namespace
} // namespace qvtest
