// The Document properties dialog over a laid-out score in a window: each
// Apply one undo step that undo takes back to the saved bytes, values the
// score cannot take refused before anything is written, the page unit,
// paper sizes, part mode, the rastrum and scale, the Layout page's arrows
// and the Fonts page.
#include "tests/setup/setupfixture.h"

#include "controls/grids/stringgrid.h"
#include "editor/setup/compositionproperties.h"
#include "editor/setup/drummappage.h"
#include "model/column.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/scoresettings.h"
#include "model/text.h"
#include "platform/base/streams.h"
#include "scorewindow/window.h"
#include "tests/editing/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;
using Form = TFCompositionProperties;

// Indexes into the Layout page's tables.
enum { dEmptyMeasure = 0, dAfterClef = 7, dStem = 8, dRestOffset = 10 };

// A score of one piece with two parts of two measures each, a lyric in the
// first measure, a text in the first measure column and a text of the score
// itself, on A4 with margins of 20 mm, shown in a window and laid out.
class CompositionPropertiesTest : public ::testing::Test {
protected:
    TInstalledServices Services;
    // Declared before Host, whose initializer reads its path.
    TSetupFolder Temp;
    TSetupHost Host{Temp.Path};
    TQVScore Score;
    std::unique_ptr<QWidget> Parent = std::make_unique<QWidget>();
    // Owned by Parent, which must therefore be declared first.
    TQVWindow* Window = new TQVWindow(Parent.get());
    TQVLyric* Lyric = nullptr;

    // Builds the score, shows it and lays it out. The font sizes 12, 14 and 20 are set explicitly,
    // so that a change of scale has known texts to resize.
    CompositionPropertiesTest() {
        TQVPage& page = *Score.Page();
        page.SetPaperSize(TQVPaperSize::A4);
        for (int dim : {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin})
            page.SetDimension(dim, 20);
        // The second page, which part mode edits, starts with the same format as the first.
        Score.SecondPage()->Assign(page);
        auto* piece = new TQVPiece(&Score);
        // The argument is an index: 1 makes two columns, matching the two measures of each part.
        piece->EnsureColumn(1);
        // The high and the low byte are both 4, which makes a 4/4 signature.
        static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)))->SetValueWord(0x0404);
        for (int p = 0; p < 2; ++p) {
            auto* part = new TQVPart(piece);
            new TQVVoice(new TQVStaff(part));
            part->EnsureMeasure(1);
            static_cast<TQVMark*>(CreateItem(itClef, part->GetMeasure(0)))->SetValue(1);
        }
        Lyric = static_cast<TQVLyric*>(CreateItem(itLyric, piece->GetPart(0)->GetMeasure(0)));
        Lyric->Lines = {"la"};
        Lyric->SetFontSize(12);
        static_cast<TQVText*>(CreateItem(itText, piece->GetColumn(0)))->SetFontSize(14);
        static_cast<TQVText*>(CreateItem(itText, &Score))->SetFontSize(20);
        Parent->resize(1000, 700);
        Window->setGeometry(0, 0, 1000, 700);
        Window->SetScore(&Score);
        Score.SetActiveWindow(Window);
        Score.Relayout(0, -1, -1);
        Window->UpdatePages();
    }
    // Deletes the window together with its parent while the score it shows still exists.
    ~CompositionPropertiesTest() override { Parent.reset(); }

    // Each call makes a fresh dialog and fills it from the score as it is now. It is not shown, so
    // tests that need focus or a picture call show themselves.
    std::unique_ptr<Form> Open() {
        auto form = std::make_unique<Form>(Host);
        form->SetScore(&Score);
        return form;
    }
    // The whole score as saved. Comparing two results catches a change in any stored value, not
    // just in the one a test looks at.
    std::vector<uint8_t> Bytes() {
        TQVMemoryStream s;
        Score.SaveToStream(s);
        return s.Data();
    }
    // The grid is sorted by name, so a row number says nothing about the kind and has to be looked
    // up. A kind that is not listed gives the number of rows, one past the last.
    static int FontRow(const Form& form, int kind) {
        const auto& rows = form.FontRows();
        return static_cast<int>(std::find(rows.begin(), rows.end(), kind) - rows.begin());
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : Host.Messages) texts.push_back(message.Text);
        return texts;
    }
};

// --- one step each --------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, ApplyAfterAChangeIsOneStepThatUndoTakesBack) {
    // Change edits the open form, and Changed reads the score after Apply. The captures are by
    // reference, so Changed sees the current score.
    struct TCase {
        const char* Name;
        std::function<void(Form&)> Change;
        std::function<bool()> Changed;
    };
    // Read once before the loop. It stays valid for the scale case because every case is undone
    // before the next begins.
    const float lyricSize = Lyric->FontSize();
    // Lengths are typed in millimetres. 2 mm after the clef are stored as whole eighths of a
    // pixel, 2 / 25.4 * 768 = 60.47, so 60. A staff line of 0.5 mm reads back as 5 tenths, and a
    // left margin of 25 mm as 250.
    const std::vector<TCase> cases = {
        {"scale",
         [](Form& f) {
             // setText does not emit the line edit's signals for typed input, so ScaleTyped is
             // called by hand.
             f.EScale->setText("150");
             f.ScaleTyped();
         },
         [&] { return std::abs(Score.Scale() - 150) < 0.1 && std::abs(Lyric->FontSize() - lyricSize * 1.5) < 0.1; }},
        {"left margin", [](Form& f) { f.ELeftMargin->setText("25"); },
         [&] { return std::abs(Score.Page()->TenthsMM(PageDim::LeftMargin) - 250) < 1e-6; }},
        {"paper width", [](Form& f) { f.EWidthPaper->setText("200"); },
         [&] { return Score.Page()->PaperSize() == TQVPaperSize::Custom; }},
        {"after clef", [](Form& f) { f.EDistance[dAfterClef]->setText("2"); },
         [&] { return Score.SpacingValue(ScoreRec::AfterClef) == 60; }},
        {"rest offset", [](Form& f) { f.EDistance[dRestOffset]->setText("0"); },
         [&] { return Score.Settings().U16(ScoreRec::RestOffset) == 0; }},
        {"staff lines", [](Form& f) { f.EWidth[0]->setText("0.5"); },
         [&] { return std::abs(Score.LineWidth(ScoreRec::StaffLineWidth) - 5) < 1e-4; }},
        {"lyrics font", [](Form& f) { f.SGFonts->item(FontRow(f, 24), 2)->setText("14"); },
         [&] { return Score.TextFonts()[24].Size == 14; }},
        {"voices in colour", [](Form& f) { f.CBPrintVoiceColors->toggle(); },
         [&] { return Score.Settings().U8(ScoreRec::VoicesInColour) != 0; }},
        {"description", [](Form& f) { f.MDescription->setPlainText("first\nsecond"); },
         [&] { return Score.Description() == TQVStringList{"first", "second"}; }},
        {"beaming", [](Form& f) { f.RBNoBeam->setChecked(true); }, [&] { return Score.AutoJoin() == 0; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> before = Bytes();
        // Read anew in each pass, so the check counts just the step of this Apply, whatever Undo
        // left in the list.
        const int steps = Score.GetUndoCount();
        auto form = Open();
        c.Change(*form);
        ASSERT_TRUE(form->Apply());
        EXPECT_TRUE(c.Changed());
        EXPECT_EQ(Score.GetUndoCount(), steps + 1);
        // Without a real difference here, the comparison after Undo would pass even if Undo did
        // nothing.
        EXPECT_NE(Bytes(), before);
        Score.Undo(1);
        EXPECT_EQ(Bytes(), before);
        EXPECT_TRUE(Host.Messages.empty());
    }
}

// A rejected form must leave no trace although two fields were edited. A form that stays open then
// applies 30 and 35 as two steps, and Undo(2) has to go back past both to the margin of 20 mm.
TEST_F(CompositionPropertiesTest, EachApplyIsAStepOfItsOwnAndCancelWritesNothing) {
    const std::vector<uint8_t> before = Bytes();
    {
        auto form = Open();
        form->ELeftMargin->setText("30");
        form->EComposer->setText("Someone");
        form->reject();
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Score.GetUndoCount(), 0);
    auto form = Open();
    form->ELeftMargin->setText("30");
    ASSERT_TRUE(form->Apply());
    form->ELeftMargin->setText("35");
    ASSERT_TRUE(form->Apply());
    EXPECT_EQ(Score.GetUndoCount(), 2);
    Score.Undo(2);
    EXPECT_EQ(Bytes(), before);
}

// Ok without a change: one step, the values as they were; the note spacing
// mode by its range (below 50 with style bit 64: 10).
TEST_F(CompositionPropertiesTest, OkUnchangedKeepsTheValuesInOneStep) {
    // Align and Bit64 are set on the score before the form opens; Expected is the mode after Ok.
    struct TCase {
        int Align;
        bool Bit64;
        int Expected;
    };
    // 57, 99 and 104 must survive as they are and not be pulled to the start of their range. The
    // two cases with 0 differ in the bit alone: with it the mode becomes 10, without it 0 stays.
    const TCase cases[] = {{50, false, 50}, {57, false, 57}, {99, false, 99}, {100, false, 100},
                           {104, false, 104}, {0, true, 10}, {0, false, 0}, {12, false, 12}};
    // A value other than 0, because 0 is what an unticked interval stores and would hide a lost
    // one.
    Score.SetSystemInterval(15);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Align);
        Score.SetAlign(static_cast<uint8_t>(c.Align));
        // Sets or clears the bit explicitly, since the cases share one score and nothing is undone
        // between them.
        Score.SetStyleFlags(c.Bit64 ? (Score.StyleFlags() | 64) : (Score.StyleFlags() & ~64));
        // Taken after the mode and flags are set and before the form opens, as the reference for
        // everything Ok writes.
        const TQVRecord settings = Score.Settings();
        const int steps = Score.GetUndoCount();
        auto form = Open();
        form->Ok();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(Score.GetUndoCount(), steps + 1);
        EXPECT_EQ(Score.Align(), c.Expected);
        // The comparisons from here on are exact. A value that went through its rounded field text
        // and back would fail them.
        EXPECT_EQ(Score.Scale(), settings.Double(ScoreRec::Scale));
        EXPECT_EQ(Score.Settings().Extended(ScoreRec::SystemInterval), settings.Extended(ScoreRec::SystemInterval));
        for (const TQVLayoutDistance& d : Form::Distances)
            EXPECT_EQ(Score.Settings().U16(d.Offset), settings.U16(d.Offset)) << d.Name;
        for (const TQVLayoutWidth& w : Form::Widths) EXPECT_EQ(Score.LineWidth(w.Offset), settings.Single(w.Offset)) << w.Name;
    }
}

// The score's own texts a new scale resizes come back only through the
// score view: from the piece view the step says it is incomplete.
TEST_F(CompositionPropertiesTest, ANewScaleKeepsTheScoreTextsOnlyFromTheScoreView) {
    struct TCase {
        TQVViewStyle Style;
        bool Complete;
    };
    // The passes share the score and nothing is undone, so the second one starts from the doubled
    // scale of the first.
    for (const TCase& c : {TCase{TQVViewStyle::vsComposition, true}, TCase{TQVViewStyle::vsPiece, false}}) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        Score.SetViewStyle(c.Style);
        auto form = Open();
        // Derived from the current scale, so that each pass makes a real change: 100 becomes 200,
        // and 200 becomes 400.
        form->EScale->setText(QString::number(Score.Scale() * 2));
        form->ScaleTyped();
        ASSERT_TRUE(form->Apply());
        // The newest record is the last one, the step this Apply has just made.
        const TQVUndoRecord* record = Score.GetUndoRecord(Score.GetUndoCount() - 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(!record->Incomplete, c.Complete);
    }
}

// The drum map page is written in the dialog's step only when edited: an
// entry outside the grid's keys stays on an untouched Apply.
TEST_F(CompositionPropertiesTest, TheDrumMapIsWrittenInTheStepOnlyWhenEdited) {
    // This entry has no row in the grid. It would be lost if the page rebuilt the whole map from
    // its rows on every Apply.
    Score.SetDrumMapEntry(20, "Low", true, 50, 255);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        const std::vector<uint8_t> before = Bytes();
        const int steps = Score.GetUndoCount();
        auto form = Open();
        if (edit) {
            const int row = TQVDrumMapPage::RowOfKey(38);
            // The row is looked up from the key, since rows and keys are numbered differently.
            form->DrumMap->SGDrumMap->SetCells(TQVDrumMapPage::colName, row, "Snare");
            // The test raises the grid's change event itself after setting the cell. The assertion
            // below makes sure the page took it as an edit, otherwise the second pass would test
            // the same as the first.
            form->DrumMap->SGDrumMap->OnChangeData(form->DrumMap->SGDrumMap);
            ASSERT_TRUE(form->DrumMap->Edited());
        }
        ASSERT_TRUE(form->Apply());
        EXPECT_EQ(Score.GetUndoCount(), steps + 1);
        auto has = [this](int key) {
            for (int i = 0; i < Score.GetDrumMapCount(); ++i)
                if (Score.GetDrumMapItem(i)->Key == key) return true;
            return false;
        };
        EXPECT_TRUE(has(20));
        // Key 38 may appear only through the edit: an untouched page must not add entries from its
        // rows either.
        EXPECT_EQ(has(38), edit);
        Score.Undo(1);
        EXPECT_EQ(Bytes(), before);
    }
}

// --- refusals -------------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, ValuesTheScoreCannotTakeAreRefusedBeforeAnythingIsWritten) {
    struct TCase {
        const char* Name;
        std::function<void(Form&)> Change;
        std::string Message;
    };
    // The limits depend on the field: the stem takes negative values down to -10, while the rest
    // offset and the distance after the clef start at 0.
    const std::vector<TCase> cases = {
        {"width 0", [](Form& f) { f.EWidthPaper->setText("0"); }, "The paper width and length must be above 0."},
        {"length 0", [](Form& f) { f.ELengthPaper->setText("0"); }, "The paper width and length must be above 0."},
        {"margins wider than the page",
         [](Form& f) {
             // 150 + 100 = 250 mm against a paper width of 210 mm.
             f.ELeftMargin->setText("150");
             f.ERightMargin->setText("100");
         },
         "The margins leave no room on the page."},
        {"margins taller than the page",
         [](Form& f) {
             // 200 + 97 is exactly the 297 mm of A4, so margins that leave a height of 0 are
             // refused as well.
             f.ETopMargin->setText("200");
             f.EBottomMargin->setText("97");
         },
         "The margins leave no room on the page."},
        {"line interval 0", [](Form& f) { f.ELineInterval->setText("0"); }, "The line interval must be above 0."},
        {"rest offset -1", [](Form& f) { f.EDistance[dRestOffset]->setText("-1"); },
         "The value of \"Rests in multivoice staves\" must lie between 0.000 and 100.000."},
        {"stem beyond its arrows", [](Form& f) { f.EDistance[dStem]->setText("-12"); },
         "The value of \"Stem\" must lie between -10.000 and 10.000."},
        {"distance beyond its field", [](Form& f) { f.EDistance[dAfterClef]->setText("99999"); },
         "The value of \"After Clef\" must lie between 0.000 and 100.000."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The host is shared by the cases and still holds the messages of the previous one.
        Host.Messages.clear();
        const std::vector<uint8_t> before = Bytes();
        auto form = Open();
        // A valid change beside the refused one. If Apply wrote field by field until it met the
        // bad value, the composer would show up in the bytes.
        form->EComposer->setText("changed too");
        c.Change(*form);
        EXPECT_FALSE(form->Apply());
        // Exactly one message is expected, so the check stops at the first refusal and does not
        // report it twice.
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
        EXPECT_EQ(Score.GetUndoCount(), 0);
        EXPECT_EQ(Bytes(), before);
        // Ok stays open on a refusal.
        form->Ok();
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
}

// --- page unit and paper ----------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, TypedPaperDimensionsFindTheirPaperSize) {
    struct TCase {
        const char* Width;
        const char* Length;
        TQVPaperSize Size;
    };
    // 279.4 x 431.8 mm are 11 x 17 inches and 215.9 x 279.4 mm are 8.5 x 11. Width and length are
    // not interchangeable: A4 turned on its side counts as Custom.
    const TCase cases[] = {{"210", "297", TQVPaperSize::A4},
                           {"297", "210", TQVPaperSize::Custom},
                           {"279.4", "431.8", TQVPaperSize::Tabloid},
                           {"215.9", "279.4", TQVPaperSize::Letter},
                           {"200", "297", TQVPaperSize::Custom}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Width) + " x " + c.Length);
        auto form = Open();
        form->EWidthPaper->setText(c.Width);
        form->ELengthPaper->setText(c.Length);
        // Looks at the form's own copy of the page: the size is found while typing, before any
        // Apply.
        EXPECT_EQ(form->ScorePageCopy().PaperSize(), c.Size);
        // The entries of the combo box must stand in the order of the TQVPaperSize values, since
        // the index is used as the value.
        EXPECT_EQ(form->CBPaperSize->currentIndex(), static_cast<int>(c.Size));
    }
}

TEST_F(CompositionPropertiesTest, TheUnitRedisplaysEveryLengthAndPixelsTakeNoSeparator) {
    auto form = Open();
    form->show();
    struct TCase {
        int Unit;
        const char* Width;
        const char* EmptyMeasure;
    };
    // 288 eighths of a layout unit: 36 pixels, 3/8 inch.
    const TCase cases[] = {{1, "8.2677", "0.375"}, {2, "794", "36"}, {0, "210.000", "9.525"}};
    // 210 mm are 210 / 25.4 = 8.2677 inches, and at 96 pixels per inch 793.7, shown as 794.
    // Millimetres come last on purpose: 794 pixels would convert back to 210.08, so 210.000 shows
    // that the form keeps the length and not the displayed text.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Unit);
        form->CBMetric->setCurrentIndex(c.Unit);
        EXPECT_EQ(form->EWidthPaper->text().toStdString(), c.Width);
        // Compared as numbers, so trailing zeros in the field do not matter.
        EXPECT_EQ(QString::number(form->EDistance[dEmptyMeasure]->text().toDouble()).toStdString(),
                  QString::number(QString(c.EmptyMeasure).toDouble()).toStdString());
    }
    form->CBMetric->setCurrentIndex(2);
    // Gathers the page fields and, below, all distances and line widths, because the rule for
    // pixels applies to each of them.
    std::vector<QLineEdit*> fields{form->EWidthPaper, form->ELengthPaper, form->ELeftMargin, form->ETopMargin,
                                   form->ERightMargin, form->EBottomMargin, form->ELineInterval, form->EInterval,
                                   form->ESystemInterval, form->EAlignValue};
    fields.insert(fields.end(), form->EDistance.begin(), form->EDistance.end());
    fields.insert(fields.end(), form->EWidth.begin(), form->EWidth.end());
    for (QLineEdit* field : fields) {
        field->setFocus();
        // Typed characters go in at the cursor, and the checks below expect them at the end.
        field->setCursorPosition(field->text().size());
        const QString text = field->text();
        // Both the separator and a letter have to be rejected.
        QTest::keyClicks(field, QString(QLocale().decimalPoint()) + "x");
        EXPECT_EQ(field->text(), text) << field->objectName().toStdString();
        // A digit must still go in. Otherwise a field that ignores all keys would pass the check
        // above.
        QTest::keyClicks(field, "1");
        EXPECT_EQ(field->text(), text + "1") << field->objectName().toStdString();
    }
    // In millimetres the separator goes in again.
    form->CBMetric->setCurrentIndex(0);
    form->EWidthPaper->setCursorPosition(form->EWidthPaper->text().size());
    QTest::keyClicks(form->EWidthPaper, QString(QLocale().decimalPoint()));
    EXPECT_TRUE(form->EWidthPaper->text().endsWith(QLocale().decimalPoint()));
    form->hide();
}

// --- part mode and the scope of the page -----------------------------------------------------

TEST_F(CompositionPropertiesTest, PartModeEditsThePartPageWhenItsPropertiesAreUsed) {
    // The view style is set before the form opens, as the form takes its mode from the score.
    Score.SetViewStyle(TQVViewStyle::vsPart);
    auto form = Open();
    ASSERT_TRUE(form->PartMode());
    EXPECT_FALSE(form->GBPaperSize->isEnabled());
    EXPECT_FALSE(form->GBMargin->isEnabled());
    EXPECT_FALSE(form->ELineInterval->isEnabled());
    // isHidden is asked instead of isVisible, which is false for every child of a form that is not
    // shown.
    EXPECT_FALSE(form->CBUsePageProperties->isHidden());
    // A click instead of setChecked, so that handlers of the clicked signal run too.
    form->CBUsePageProperties->click();
    EXPECT_TRUE(form->GBPaperSize->isEnabled());
    EXPECT_TRUE(form->GBMargin->isEnabled());
    form->EWidthPaper->setText("180");
    form->CBMetric->setCurrentIndex(2);
    // 180 / 25.4 * 96 = 680.3, shown as 680.
    EXPECT_EQ(form->EWidthPaper->text().toStdString(), "680");
    form->CBMetric->setCurrentIndex(0);
    const double scoreWidth = Score.Page()->TenthsMM(PageDim::Width);
    ASSERT_TRUE(form->Apply());
    // Exactly 1800 tenths. Had the rounded 680 pixels been converted back, the width would be
    // 179.9 mm.
    EXPECT_EQ(Score.SecondPage()->TenthsMM(PageDim::Width), 1800);
    // The edit must reach the part page alone and leave the format of the score as it was.
    EXPECT_EQ(Score.Page()->TenthsMM(PageDim::Width), scoreWidth);
    EXPECT_NE(Score.Settings().U8(ScoreRec::PartOwnPageFormat), 0);
}

TEST_F(CompositionPropertiesTest, PaperAndMarginsAreEditedOnlyInTheScoreView) {
    struct TCase {
        TQVViewStyle Style;
        bool Enabled;
    };
    const TCase cases[] = {{TQVViewStyle::vsComposition, true}, {TQVViewStyle::vsPiece, false},
                           {TQVViewStyle::vsPart, false}};
    // The part view starts with its paper fields disabled as well; ticking the use of its own page
    // properties is what enables them.
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Style));
        Score.SetViewStyle(c.Style);
        auto form = Open();
        EXPECT_EQ(form->GBPaperSize->isEnabled(), c.Enabled);
        EXPECT_EQ(form->GBMargin->isEnabled(), c.Enabled);
        EXPECT_EQ(form->CBUsePageProperties->isHidden(), c.Style != TQVViewStyle::vsPart);
    }
}

// --- rastrum, scale, system interval -------------------------------------------------------

TEST_F(CompositionPropertiesTest, RastrumAndScaleFollowTheLineInterval) {
    auto form = Open();
    // Line interval 2 mm at 100 %: an 8 mm staff.
    form->ELineInterval->setText("2");
    // A staff of five lines spans four intervals, 4 * 2 mm.
    EXPECT_EQ(form->ERastrum->currentText().toStdString(), "8.000");
    form->ERastrum->setEditText("6");
    // The rastrum works backwards to the scale: 6 mm of the 8 mm at 100 % are 75 %.
    EXPECT_DOUBLE_EQ(form->ScaleInUse(), 75);
    EXPECT_EQ(form->EScale->text().toStdString(), "75");
    // A line interval of 0 shows scale 0 and a typed rastrum changes nothing.
    form->ELineInterval->setText("0");
    EXPECT_EQ(form->EScale->text().toStdString(), "0");
    form->ERastrum->setEditText("9");
    // With an interval of 0 no scale can produce a 9 mm staff, so the last usable value of 75
    // stays in use although the field shows 0.
    EXPECT_DOUBLE_EQ(form->ScaleInUse(), 75);
}

TEST_F(CompositionPropertiesTest, AnUntickedSystemIntervalIsStoredAsZero) {
    Score.SetSystemInterval(20);
    auto form = Open();
    ASSERT_TRUE(form->CBSystemInterval->isChecked());
    form->CBSystemInterval->click();
    ASSERT_TRUE(form->Apply());
    // The stored 0 is what a cleared box means, so the next form opens with the box unticked and a
    // single click ticks it.
    EXPECT_EQ(Score.Settings().Extended(ScoreRec::SystemInterval), 0);
    // Ticked again, it starts from the staff interval.
    auto again = Open();
    again->CBSystemInterval->click();
    EXPECT_EQ(again->ESystemInterval->text(), again->EInterval->text());
}

// --- Layout page arrows ------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, LayoutArrowsKeepTheirLimitsAndSteps) {
    auto form = Open();
    // "After Clef" stops at 0.
    form->EDistance[dAfterClef]->setText("0.1");
    // 0.1 mm is about 3 eighths. Two steps go past it, and the result has to stop at 0 instead of
    // turning negative.
    form->UDDistance[dAfterClef]->stepDown();
    form->UDDistance[dAfterClef]->stepDown();
    EXPECT_EQ(form->Distance(dAfterClef), 0);
    // "Stem" reaches -10.0 units (the nearest whole eighth) and no further.
    for (int i = 0; i < 99; ++i) form->UDDistance[dStem]->stepDown();
    // 10 mm are 10 / 25.4 * 768 = 302.36 eighths, so the limit is 302. After 99 steps it must not
    // be reached yet, which keeps the steps from being too large.
    EXPECT_GT(form->Distance(dStem), -302);
    for (int i = 0; i < 20; ++i) form->UDDistance[dStem]->stepDown();
    // The further 20 steps push against the limit and must leave the value on it.
    EXPECT_EQ(form->Distance(dStem), -302);
    // In pixels "Empty measure width" steps by one pixel, eight eighths.
    form->CBMetric->setCurrentIndex(2);
    // Read after the change of unit, so the difference below comes from the arrow alone.
    const int width = form->Distance(dEmptyMeasure);
    form->UDDistance[dEmptyMeasure]->stepUp();
    EXPECT_EQ(form->Distance(dEmptyMeasure), width + 8);
}

// --- fonts ---------------------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, OnlyAChangedLyricsFontHasTheLyricsMeasuredAgain) {
    // Column 1 of the grid is the font name and column 2 the size. Size is the expected stored
    // size, or -1 where it is not checked.
    struct TCase {
        const char* Name;
        int Kind;
        int Column;
        const char* Text;
        bool Remeasured;
        int Size;
    };
    // Kind 24 is the lyrics font and 25 the title font. A title size is stored without touching
    // the lyrics, and "big" leaves the size of kind 5 at 8.
    const TCase cases[] = {{"lyrics size", 24, 2, "15", true, 15},
                           {"lyrics name in other letters", 24, 1, "", false, -1},
                           {"lyrics name", 24, 1, "Serif", true, -1},
                           {"title size", 25, 2, "30", false, 30},
                           {"size that is no number", 5, 2, "big", false, 8}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Plants 77 as a marker in the cached width. Measuring the lyric again overwrites it, so a
        // surviving 77 means the cache was left alone.
        Lyric->Data().SetU16(LyricRec::WidthCache, 77);
        auto form = Open();
        QTableWidgetItem* cell = form->SGFonts->item(FontRow(*form, c.Kind), c.Column);
        // An empty text in the name column stands for the cell's own name in capitals, a change of
        // letter case that must not count as another font.
        cell->setText(c.Column == 1 && !*c.Text ? cell->text().toUpper() : QString(c.Text));
        ASSERT_TRUE(form->Apply());
        EXPECT_EQ(Lyric->Data().U16(LyricRec::WidthCache) != 77, c.Remeasured);
        if (c.Size >= 0) EXPECT_EQ(Score.TextFonts()[c.Kind].Size, c.Size);
    }
}

TEST_F(CompositionPropertiesTest, TheFontsGridListsTheKindsByName) {
    auto form = Open();
    ASSERT_EQ(form->SGFonts->rowCount(), 30);
    // Strictly less than, so the check proves the order and also that no two names are equal apart
    // from case.
    for (int row = 1; row < 30; ++row)
        EXPECT_LT(form->SGFonts->item(row - 1, 0)->text().compare(form->SGFonts->item(row, 0)->text(),
                                                                    Qt::CaseInsensitive),
                  0);
    const int lyrics = FontRow(*form, 24);
    EXPECT_EQ(form->SGFonts->item(lyrics, 0)->text().toStdString(), "Lyrics");
    EXPECT_EQ(form->SGFonts->item(lyrics, 2)->text().toInt(), Score.TextFonts()[24].Size);
    // The menu's families: each once, sorted without regard to case.
    const QStringList families = form->FontFamilies();
    ASSERT_FALSE(families.isEmpty());
    for (int i = 1; i < families.size(); ++i)
        EXPECT_LT(families[i - 1].compare(families[i], Qt::CaseInsensitive), 0);
    // Choosing a family from the menu has to end up in the name column of the given row.
    form->ChooseFont(lyrics, families.front());
    EXPECT_EQ(form->SGFonts->item(lyrics, 1)->text(), families.front());
}

// --- the other pages --------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, AllEightPagesAreShownAndUpdateOnlyOnTheDrumMap) {
    auto form = Open();
    ASSERT_EQ(form->Pages->count(), 8);
    // Both this list and the page constants of the form follow the tab order, so moving a page
    // means changing them together.
    const char* captions[8] = {"General", "Page", "Drum Map", "Expressions", "Print settings", "Layout", "Fonts",
                               "Signature"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form->Pages->tabText(i).toStdString(), captions[i]);
        EXPECT_TRUE(form->Pages->isTabVisible(i));
        form->Pages->setCurrentIndex(i);
        // Asked after each switch, so the button must go off again when the drum map page is left.
        EXPECT_EQ(form->BBUpdate->isEnabled(), i == Form::pgDrumMap);
    }
    // "Print empty measures" follows "Print empty lines".
    form->CBPrintEmptyLines->setChecked(true);
    EXPECT_TRUE(form->CBPrintEmptyMeasures->isEnabled());
    form->CBPrintEmptyLines->setChecked(false);
    EXPECT_FALSE(form->CBPrintEmptyMeasures->isEnabled());
}

// The first form is destroyed at the end of the block. The second one is a new object, so the page
// index has to be kept outside the form.
TEST_F(CompositionPropertiesTest, TheLastPageIsRememberedForTheNextShowing) {
    {
        auto form = Open();
        form->Pages->setCurrentIndex(Form::pgFonts);
    }
    auto form = Open();
    EXPECT_EQ(form->Pages->currentIndex(), Form::pgFonts);
}

TEST_F(CompositionPropertiesTest, TheSampleDrawsMarginsInsideThePaper) {
    // A page without a score is enough, since the outlines depend on the page, two flags and the
    // size of the sample.
    TQVPage page(nullptr);
    page.SetPaperSize(TQVPaperSize::A4);
    for (int dim : {PageDim::LeftMargin, PageDim::TopMargin, PageDim::RightMargin, PageDim::BottomMargin})
        page.SetDimension(dim, 21);
    const auto plain = TQVPageSample::Outlines(page, false, false, QSize(120, 120));
    ASSERT_EQ(plain.size(), 2u);
    // The paper is 100 pixels high in a square of 120, which makes it 210 / 297 * 100 = 70 wide.
    // Centred, it starts at (120 - 70) / 2 = 25 and (120 - 100) / 2 = 10.
    EXPECT_EQ(plain[0], QRect(25, 10, 70, 100));
    // 21 mm are a tenth of the width, 7 pixels, so the outline starts at 32 and 17 and measures 70
    // - 14 = 56 by 100 - 14 = 86.
    EXPECT_EQ(plain[1], QRect(32, 17, 56, 86));
    // Margins that leave no room: the margin outline covers the paper.
    page.SetDimension(PageDim::LeftMargin, 300);
    // 300 mm are more than the whole width of 210.
    EXPECT_EQ(TQVPageSample::Outlines(page, false, false, QSize(120, 120))[1], plain[0]);
    // A book in landscape: two halves, mirrored margins.
    page.SetDimension(PageDim::LeftMargin, 42);
    page.SetOrientation(TQVPrinterOrientation::poLandscape);
    const auto book = TQVPageSample::Outlines(page, true, true, QSize(120, 120));
    // The two paper halves come first, then their margin outlines in the same order.
    ASSERT_EQ(book.size(), 4u);
    EXPECT_EQ(book[1].left(), book[0].left() + 50);
    // The wide margin of 42 mm lies at the fold: the left half begins with the 21 mm margin and
    // the right half with the 42 mm one.
    EXPECT_LT(book[2].left() - book[0].left(), book[3].left() - book[1].left());
}

// --- pictures ------------------------------------------------------------------------------------

TEST_F(CompositionPropertiesTest, GrabsOfEveryPage) {
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    const char* names[8] = {"general", "page", "drummap", "expressions", "print", "layout", "fonts", "signature"};
    struct TMode {
        const char* Name;
        TQVViewStyle Style;
        int Unit;
    };
    // Three modes with eight pages each give 24 pictures, named like
    // documentproperties-mm-general.png.
    const TMode modes[] = {{"mm", TQVViewStyle::vsComposition, 0},
                           {"pixels", TQVViewStyle::vsComposition, 2},
                           {"part", TQVViewStyle::vsPart, 0}};
    for (const TMode& mode : modes) {
        Score.SetViewStyle(mode.Style);
        auto form = Open();
        form->CBMetric->setCurrentIndex(mode.Unit);
        // These texts only fill the picture. Apply is not called, so the score keeps its own
        // values.
        form->EFileName->setText("song.sfd");
        form->EComposer->setText("J. Smith");
        form->show();
        QTest::qWait(10);
        for (int i = 0; i < 8; ++i) {
            form->Pages->setCurrentIndex(i);
            // Lets the page just switched to lay itself out before it is grabbed.
            QCoreApplication::processEvents();
            const QString file = dir + "/documentproperties-" + mode.Name + "-" + names[i] + ".png";
            EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
        }
        form->hide();
    }
}

} // namespace
} // namespace qvtest
