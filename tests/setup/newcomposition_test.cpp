// The new-score wizard with real widgets offscreen: the stored settings and
// their ranges, the chosen instruments built into the preview, the Data,
// Layout and Page controls, templates and OK.
#include "tests/setup/setupfixture.h"
#include "tests/setup/execanswer.h"

#include "controls/globals/globals.h"
#include "controls/messageblock.h"
#include "editor/setup/getname.h"
#include "editor/setup/instrumentpicker.h"
#include "editor/setup/newcomposition.h"
#include "editor/setup/scorebuild.h"
#include "editor/setup/scoretemplate.h"
#include "model/column.h"
#include "model/itemtypes.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/page.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoresettings.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {
namespace {

using namespace qv;

// Store section that the tests write to before a form is opened and read back after OK. It has to
// match the section the form itself uses, or stored values would go unseen and the defaults would
// appear instead.
constexpr const char* Section = "FNewComposition";

// Each helper works on the fixture's Host, so forms opened one after another in a test share one
// settings store. That is what lets a second Open() see what an earlier Finish() wrote.
class NewCompositionTest : public SetupTest {
protected:
    // The form takes up the stored settings while it is constructed, so a test has to call Store()
    // and set Host.Tutorial before Open(). Mode 0 is the composition wizard and mode 1 the lessons
    // one.
    std::unique_ptr<TFNewComposition> Open(int mode = 0) {
        auto form = std::make_unique<TFNewComposition>(Host, mode);
        form->resize(1100, 720);
        return form;
    }
    // Chooses catalog instruments by name on the Instruments page, one add each.
    static void Choose(TFNewComposition& form, const std::vector<std::string>& names) {
        // The selection is cleared before each name because Add() takes whatever is selected,
        // several rows at once if need be. The recursive search reaches entries nested in the
        // tree, and the first match is used if a name occurs twice. A failed ASSERT here leaves
        // this helper but not the calling test, which then stops at its own part count.
        for (const std::string& name : names) {
            const auto found = form.Picker->TVSource->findItems(QString::fromStdString(name),
                                                                 Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_FALSE(found.isEmpty()) << name;
            form.Picker->TVSource->clearSelection();
            found.front()->setSelected(true);
            form.Picker->Add();
        }
    }
    // Per-part names carry their indexes as digits at the end: part, then staff, then voice.
    // "Clef01" is the clef of staff 1 in part 0, and "VoiceTembr010" belongs to voice 0 of staff 1
    // in part 0.
    void Store(const std::string& name, int value) { Host.Store.WriteRegInteger(Section, name, value); }
    void StoreFloat(const std::string& name, double value) { Host.Store.WriteRegFloat(Section, name, value); }
};

TQVPiece& Piece(TFNewComposition& form) { return *form.Preview().GetPiece(0); }
// Gives null when the first column has no mark of that type, so tests use it both to read a mark
// and to check that one is gone.
TQVMark* Column0(TFNewComposition& form, uint8_t type) { return ColumnMark(Piece(form), 0, type); }

// Reads a page length in millimetres whatever unit the form is showing. The scope object has to
// live across the GetDimension() call, since the page answers in its current unit.
double Dim(TFNewComposition& form, int index) {
    TQVMetrixScope mm(*form.Preview().Page(), TQVMetrix::rmMM);
    return form.Preview().Page()->GetDimension(index);
}

// The key signature a part's first measure carries.
int PartKey(TQVPart& part) {
    // Returns -1 for a missing measure or a measure without a key signature, which keeps "no
    // signature" apart from key value 0. The first key signature in item order decides.
    TQVMeasure* measure = part.GetMeasure(0);
    if (!measure) return -1;
    for (int i = 0; i < measure->GetItemCount(); ++i)
        if (measure->GetItem(i)->ItemType() == itKeySignature) return static_cast<TQVMark*>(measure->GetItem(i))->Value();
    return -1;
}

std::vector<uint8_t> Saved(TQVScore& score, const fs::path& file) {
    // Turns a score into its file bytes, so two scores can be compared whole instead of field by
    // field. The caller picks the file name; a second call with the same name replaces the earlier
    // file.
    score.SaveToFile(file.string());
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- stored settings ------------------------------------------------------------------------

TEST_F(NewCompositionTest, WithoutSettingsTheScoreIsOneTrebleStaffOnA4) {
    // Nothing is stored beforehand, so each value below is one the form falls back to by itself.
    // Several later tests build on these numbers, such as the 14 mm interval and the 1.75 mm line
    // space.
    auto form = Open();
    TQVScore& score = form->Preview();
    ASSERT_EQ(score.GetPieceCount(), 1);
    TQVPiece& piece = Piece(*form);
    ASSERT_EQ(piece.GetPartCount(), 1);
    TQVPart& part = *piece.GetPart(0);
    ASSERT_EQ(part.GetStaffCount(), 1);
    EXPECT_EQ(part.GetStaff(0)->LineCount(), 5);
    EXPECT_EQ(part.GetStaff(0)->GetVoiceCount(), 1);
    ASSERT_NE(StaffClef(part, 0), nullptr);
    EXPECT_EQ(StaffClef(part, 0)->Value(), 1);
    ASSERT_NE(Column0(*form, itTimeSignature), nullptr);
    // The word holds the beats in the high byte and the beat value in the low one: 4 * 256 + 4 =
    // 1028 is 4/4.
    EXPECT_EQ(Column0(*form, itTimeSignature)->ValueWord(), 1028);
    EXPECT_EQ(piece.Tempo(), 60);
    EXPECT_FALSE(form->CBPickup->isChecked());
    const TQVPage& page = *score.Page();
    EXPECT_EQ(page.PaperSize(), TQVPaperSize::A4);
    EXPECT_EQ(page.Orientation(), TQVPrinterOrientation::poPortrait);
    const std::pair<int, double> lengths[] = {{PageDim::LeftMargin, 20},  {PageDim::TopMargin, 18},
                                              {PageDim::RightMargin, 10}, {PageDim::BottomMargin, 19},
                                              {PageDim::Interval, 14},    {PageDim::LineSpace, 1.75}};
    for (const auto& [index, mm] : lengths) EXPECT_NEAR(Dim(*form, index), mm, 1e-6) << index;
    {
        // Dim() covers only the page's indexed dimensions. The system interval is asked of the
        // score, so the page is put into millimetres here by hand.
        TQVMetrixScope mm(*score.Page(), TQVMetrix::rmMM);
        EXPECT_NEAR(score.GetSystemInterval(), 20, 1e-6);
    }
    EXPECT_NEAR(score.NoteSpacing(), 5, 1e-6);
    EXPECT_EQ(score.AutoJoin(), 2);
    EXPECT_TRUE(form->RBTimeBeam->isChecked());
    EXPECT_TRUE(form->CBPartNames->isChecked());
    // 50 stands for no fixed measure count; a count is added to it, so six measures give 56.
    EXPECT_EQ(score.Align(), 50);
}

TEST_F(NewCompositionTest, StoredValuesAreHeldToTheControls) {
    // One row of stored values with what the form should make of them. The key comes last and
    // defaults to 0, so rows that don't concern it can leave it out.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> values;
        // Sizes are beats * 256 + beat value, and the two halves are judged apart. 21 beats are
        // out of range, so that row ends at 4/4 (1028). A beat value of 32 is replaced by 4 while
        // the 3 beats stay, giving 3 * 256 + 4 = 772. The unit is the index in the unit box: 0
        // millimetres, 1 inches.
        int size, clef, lines, unit, autoJoin, key = 0;
    } cases[] = {
        {"D major", {{"Tone", 2}}, 1028, 1, 5, 0, 2, 2},
        {"key 9", {{"Tone", 9}}, 1028, 1, 5, 0, 2, 0},
        {"Eb major", {{"Tone", 13}}, 1028, 1, 5, 0, 2, 13},
        {"beats over 20", {{"Size", 21 * 256 + 4}}, 1028, 1, 5, 0, 2},
        {"beat value 32", {{"Size", 3 * 256 + 32}}, 3 * 256 + 4, 1, 5, 0, 2},
        {"clef 99", {{"Clef00", 99}}, 1028, 1, 5, 0, 2},
        {"clef 0", {{"Clef00", 0}}, 1028, 1, 5, 0, 2},
        {"bass clef, 12 lines", {{"Clef00", 2}, {"LineCount00", 12}}, 1028, 2, 12, 0, 2},
        {"line count 9", {{"LineCount00", 9}}, 1028, 1, 5, 0, 2},
        {"unit 3", {{"Metric", 3}}, 1028, 1, 5, 0, 2},
        {"inches", {{"Metric", 1}}, 1028, 1, 5, 1, 2},
        {"AutoJoin 66", {{"AutoJoin", 66}}, 1028, 1, 5, 0, 2},
        {"AutoJoin 5", {{"AutoJoin", 5}}, 1028, 1, 5, 0, 5},
    };
    // Each row gets a folder and host of its own, so a value stored for one case can't leak into
    // the next. The writes come before the form is built because that is when they are read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSetupFolder folder;
        TSetupHost host(folder.Path);
        for (const auto& [name, value] : c.values) host.Store.WriteRegInteger(Section, name, value);
        TFNewComposition form(host, 0);
        TQVPart& part = *Piece(form).GetPart(0);
        ASSERT_NE(Column0(form, itTimeSignature), nullptr);
        EXPECT_EQ(Column0(form, itTimeSignature)->ValueWord(), c.size);
        ASSERT_NE(StaffClef(part, 0), nullptr);
        EXPECT_EQ(StaffClef(part, 0)->Value(), c.clef);
        EXPECT_EQ(part.GetStaff(0)->LineCount(), c.lines);
        EXPECT_EQ(form.CBMetric->currentIndex(), c.unit);
        // The box index is compared directly with the page's unit, so the order of the box entries
        // has to follow the order of the TQVMetrix values.
        EXPECT_EQ(static_cast<int>(form.Preview().Page()->Metrix()), c.unit);
        EXPECT_EQ(form.Preview().AutoJoin(), c.autoJoin);
        ASSERT_NE(Column0(form, itKeySignature), nullptr);
        // The key is checked twice: as the mark in the first column and as the item in the part's
        // own first measure. The two have to agree.
        EXPECT_EQ(Column0(form, itKeySignature)->Value(), c.key);
        EXPECT_EQ(PartKey(part), c.key);
    }
}

TEST_F(NewCompositionTest, OnlyTheFirstStoredPartIsRestored) {
    // Three parts are stored with different names and staff counts, so a form that restored more
    // than the first, or the wrong one, would show it in the part count or the name.
    Store("PartCount", 3);
    const char* names[3] = {"Flute", "Oboe", "Horn"};
    for (int n = 0; n < 3; ++n) {
        Host.Store.WriteRegString(Section, "PartName" + std::to_string(n), names[n]);
        Store("StaffCount" + std::to_string(n), n + 1);
    }
    // Replaces the single staff the loop has just stored for part 0, so this line has to follow
    // the loop. Two staves are needed for the clef and voices of staff 1 below.
    Store("StaffCount0", 2);
    Store("Clef01", 2);
    // Staff 1 gets two voices, but a program is stored only for the first of them, which is the
    // one checked below.
    Store("VoiceCount01", 2);
    Store("VoiceStaffIndex000", 7); // names no staff: none
    Store("PartTembr0", 300);       // out of range: the default program
    Store("VoiceTembr010", 40);
    Store("Accolade0", 2);
    auto form = Open();
    TQVPiece& piece = Piece(*form);
    ASSERT_EQ(piece.GetPartCount(), 1);
    TQVPart& part = *piece.GetPart(0);
    EXPECT_EQ(part.Name(), "Flute");
    EXPECT_EQ(part.Timbre(), 0);
    ASSERT_EQ(part.GetStaffCount(), 2);
    EXPECT_EQ(StaffClef(part, 1)->Value(), 2);
    EXPECT_EQ(part.GetStaff(1)->GetVoiceCount(), 2);
    EXPECT_EQ(part.GetStaff(1)->GetVoice(0)->Timbre(), 40);
    // Index 7 lies outside the two staves of the part, so the voice ends up with no second staff
    // instead of a wrong one.
    EXPECT_EQ(part.GetStaff(0)->GetVoice(0)->SecondStaff(), nullptr);
    ASSERT_NE(FirstBrace(part), nullptr);
    EXPECT_EQ(FirstBrace(part)->Value(), 2);
}

TEST_F(NewCompositionTest, InchesSurviveOkAndRestartInMillimetres) {
    {
        // The first form lives in a block of its own, so it is gone before the second one opens
        // and the settings store is the only link between them.
        auto form = Open();
        form->CBMetric->setCurrentIndex(1);
        ASSERT_EQ(form->Preview().Page()->Metrix(), TQVMetrix::rmInches);
        // The length is given in the page's current unit, by now inches, so 1.0 has to come back
        // as 25.4 mm.
        form->Preview().Page()->SetDimension(PageDim::LeftMargin, 1.0); // 25.4 mm
        form->Finish();
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
    // Lengths are stored in millimetres even when the form works in inches. The default of 0 makes
    // a missing entry fail the test.
    EXPECT_NEAR(Host.Store.ReadRegFloat(Section, "LeftMargin", 0), 25.4, 1e-6);
    EXPECT_NEAR(Host.Store.ReadRegFloat(Section, "TopMargin", 0), 18, 1e-6);
    auto form = Open();
    // The unit is remembered separately from the lengths. If the stored millimetres were taken for
    // inches on restart, the margin would read 25.4 inches and the checks below would fail.
    EXPECT_EQ(form->CBMetric->currentIndex(), 1);
    EXPECT_NEAR(Dim(*form, PageDim::LeftMargin), 25.4, 1e-6);
    EXPECT_NEAR(Dim(*form, PageDim::TopMargin), 18, 1e-6);
    EXPECT_NEAR(Dim(*form, PageDim::LineSpace), 1.75, 1e-6);
}

TEST_F(NewCompositionTest, SettingsWrittenAtOkRebuildTheSameScore) {
    {
        auto form = Open();
        // Changed on the preview itself, not through a control: Finish() has to collect its
        // settings from the score as well as from the widgets.
        form->Preview().GetPiece(0)->GetPart(0)->SetName("Alto");
        form->EBeats->setValue(3);
        form->ETempo->setValue(90);
        form->RBGroups->setChecked(true);
        // A group count is kept as the count plus one, so 3 groups are stored as AutoJoin 4.
        form->SEGroups->setValue(3);
        form->CBMeasureCount->setChecked(true);
        form->SEMeasureCount->setValue(6);
        form->RBLandscape->setChecked(true);
        form->Finish();
    }
    EXPECT_EQ(Host.Store.ReadRegInteger(Section, "Size", 0), 3 * 256 + 4);
    EXPECT_EQ(Host.Store.ReadRegInteger(Section, "Tempo", 0), 90);
    EXPECT_EQ(Host.Store.ReadRegInteger(Section, "AutoJoin", 0), 4);
    // "NoteInterval" carries the measure code that the score returns from Align(): 50 + 6 measures
    // = 56.
    EXPECT_EQ(Host.Store.ReadRegInteger(Section, "NoteInterval", 0), 56);
    auto form = Open();
    EXPECT_EQ(Piece(*form).GetPart(0)->Name(), "Alto");
    EXPECT_EQ(Column0(*form, itTimeSignature)->ValueWord(), 3 * 256 + 4);
    EXPECT_EQ(form->Preview().AutoJoin(), 4);
    EXPECT_EQ(form->Preview().Align(), 56);
    EXPECT_EQ(form->Preview().Page()->Orientation(), TQVPrinterOrientation::poLandscape);
}

// --- instruments ------------------------------------------------------------------------------

TEST_F(NewCompositionTest, ChosenInstrumentsMakeTheScoreAndOkGivesIt) {
    auto form = Open();
    // Picked in a different order from the one expected in the score, with the piano near the end,
    // so the checks below also cover the sorting. "Violin" is chosen twice and has to give two
    // parts.
    Choose(*form, {"Violin", "Violin", "Viola", "Cello", "Acoustic Grand Piano", "Guitar and Tablature"});
    form->EBeats->setValue(3);
    form->ETempo->setValue(90);
    // Chosen after the instruments, so the key has to reach parts that already exist; the loop
    // below looks for it in all six.
    form->KeyChosen(2, 0);
    form->MTitle->setPlainText("Sonata");
    // The form is not destroyed by OK, so its preview can still be read as the finished score.
    form->Finish();
    TQVScore& score = form->Preview();
    TQVPiece& piece = Piece(*form);
    ASSERT_EQ(piece.GetPartCount(), 6);
    EXPECT_EQ(piece.Tempo(), 90);
    EXPECT_EQ(Column0(*form, itTimeSignature)->ValueWord(), 3 * 256 + 4);
    // The chosen list keeps catalog order: the piano first, then the
    // strings under one bracket of span 3, then the guitar.
    ASSERT_NE(FirstBrace(*piece.GetPart(1)), nullptr);
    // A span of 3 covers four parts: it counts those after the part holding the bracket. Parts 1
    // to 4 are two violins, viola and cello, and parts 2 to 4 must have no bracket of their own.
    EXPECT_EQ(FirstBrace(*piece.GetPart(1))->ValueWord(), 3);
    for (int p = 2; p < 5; ++p) EXPECT_EQ(FirstBrace(*piece.GetPart(p)), nullptr) << p;
    // The piano: two staves under its brace.
    TQVPart& piano = *piece.GetPart(0);
    EXPECT_EQ(piano.GetStaffCount(), 2);
    EXPECT_NE(FirstBrace(piano), nullptr);
    // The guitar: five lines over a synchronized six-line tablature.
    TQVPart& guitar = *piece.GetPart(5);
    ASSERT_EQ(guitar.GetStaffCount(), 2);
    EXPECT_EQ(guitar.GetStaff(0)->LineCount(), 5);
    EXPECT_EQ(guitar.GetStaff(1)->LineCount(), 6);
    EXPECT_TRUE(guitar.GetStaff(1)->Tablature());
    EXPECT_EQ(StaffClef(guitar, 1)->Value(), 13);
    // Pitch numbers of the open strings, rising from string 0, the lowest, to string 5.
    const int tuning[6] = {40, 45, 50, 55, 59, 64};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(guitar.GetStaff(1)->GetStringTuning(s), tuning[s]) << s;
    EXPECT_TRUE(guitar.IsSynchronized());
    for (int p = 0; p < 6; ++p) {
        // Channels follow the part order in the score, not the order in which the instruments were
        // picked.
        EXPECT_EQ(piece.GetPart(p)->Channel(), p) << p;
        EXPECT_EQ(PartKey(*piece.GetPart(p)), 2) << p;
    }
    EXPECT_EQ(Column0(*form, itKeySignature)->Value(), 2);
    // Copied into a document as the program does, saved and read back, the
    // score is the same.
    TQVScore document;
    // Assign() copies the preview into a score that stands apart from the form. Comparing the
    // bytes of a second save with the first shows that loading lost nothing the format holds.
    document.Assign(score);
    const std::vector<uint8_t> first = Saved(document, Temp.Path / "a.qvt");
    TQVScore reopened;
    reopened.LoadFromFile((Temp.Path / "a.qvt").string());
    EXPECT_EQ(Saved(reopened, Temp.Path / "b.qvt"), first);
    EXPECT_EQ(reopened.GetPiece(0)->GetPartCount(), 6);
}

TEST_F(NewCompositionTest, ANinthPartIsRefusedWithTheLimitMessage) {
    // The message caption comes from this action's text with the ampersand removed: "Add &part"
    // becomes "Add part".
    Host.AddAction("AAddPart", "Add &part");
    auto form = Open();
    Choose(*form, {"Violin", "Viola", "Cello", "Flute", "Oboe", "Clarinet", "Bassoon"});
    ASSERT_EQ(Piece(*form).GetPartCount(), 7);
    // Three at once still go in from seven.
    form->Picker->TVSource->clearSelection();
    // Rows are selected without clearing in between, so a single Add() takes all three. Choose()
    // can't be used here because it adds one instrument at a time.
    for (const char* name : {"Trumpet", "French Horn", "Trombone"}) {
        auto found = form->Picker->TVSource->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(found.isEmpty()) << name;
        found.front()->setSelected(true);
    }
    form->Picker->Add();
    // The limit looks at the parts present before the add. Seven is still under 8, so the whole
    // selection goes in and gives ten, with no message.
    EXPECT_EQ(Piece(*form).GetPartCount(), 10);
    EXPECT_TRUE(Host.Messages.empty());
    // With ten parts present the next add is refused: the count stays as it was and a single
    // message names the limit of 8.
    Choose(*form, {"Tuba"});
    EXPECT_EQ(Piece(*form).GetPartCount(), 10);
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Caption, "Add part");
    EXPECT_NE(Host.Messages[0].Text.find('8'), std::string::npos);
}

// --- the Data, Layout and Page controls ----------------------------------------------------------

TEST_F(NewCompositionTest, DataPageControlsChangeThePreview) {
    auto form = Open();
    // Time signature off and on again.
    form->CBSize->setChecked(false);
    EXPECT_EQ(Column0(*form, itTimeSignature), nullptr);
    // Beats and beat value are changed while the time signature is off. Turning it on again has to
    // pick up the current controls, 6 * 256 + 8, and not the 4/4 it had before.
    form->EBeats->setValue(6);
    form->CBBeatValue->setCurrentIndex(2);
    form->CBSize->setChecked(true);
    ASSERT_NE(Column0(*form, itTimeSignature), nullptr);
    EXPECT_EQ(Column0(*form, itTimeSignature)->ValueWord(), 6 * 256 + 8);
    // The symbol buttons by beats and beat value.
    struct Buttons {
        int beats, index;
        bool common, cut;
    } buttons[] = {{3, 1, false, false}, {2, 0, false, true}, {4, 1, true, true}, {4, 2, false, false}};
    // Beat value indexes 0, 1 and 2 are 2, 4 and 8. So 4/4 offers both symbols, 2/2 only the cut
    // sign, and 3/4 and 4/8 neither.
    for (const Buttons& b : buttons) {
        SCOPED_TRACE(std::to_string(b.beats) + "/" + form->CBBeatValue->itemText(b.index).toStdString());
        form->EBeats->setValue(b.beats);
        form->CBBeatValue->setCurrentIndex(b.index);
        EXPECT_EQ(form->SBCommonTime->isEnabled(), b.common);
        EXPECT_EQ(form->SBCutTime->isEnabled(), b.cut);
    }
    // The loop ends on 4/8, where both symbol buttons are disabled and a click would do nothing.
    // 4/4 has to be set again first.
    form->EBeats->setValue(4);
    form->CBBeatValue->setCurrentIndex(1);
    form->SBCutTime->click();
    // The mask leaves the top bit of the flags out of the comparison, so only the choice of symbol
    // counts.
    EXPECT_EQ(Column0(*form, itTimeSignature)->GetViewFlags(TQVViewStyle::vsAll) & 0x7F, 2);
    // A pick-up of 0 beats turned on becomes one beat; the measure number
    // moves to the first whole measure and back.
    ASSERT_NE(Column0(*form, itMeasureNumber), nullptr);
    // click() is used because it acts like the user and emits clicked(), which setChecked() does
    // not.
    form->CBPickup->click();
    EXPECT_EQ(form->EPickupBeats->value(), 1);
    // The pick-up is packed like a time signature: one beat of value 4 is 256 + 4 = 260. Turned
    // off, it keeps the beat value with zero beats, which leaves 4.
    EXPECT_EQ(Piece(*form).Pickup(), 256 + 4);
    EXPECT_EQ(Column0(*form, itMeasureNumber), nullptr);
    EXPECT_NE(ColumnMark(Piece(*form), 1, itMeasureNumber), nullptr);
    form->CBPickup->click();
    EXPECT_EQ(Piece(*form).Pickup(), 4);
    EXPECT_NE(Column0(*form, itMeasureNumber), nullptr);
    // Tempo.
    form->ETempo->setValue(132);
    EXPECT_EQ(Piece(*form).Tempo(), 132);
}

TEST_F(NewCompositionTest, PageSizesAndLengthEdits) {
    auto form = Open();
    form->Pages->setCurrentIndex(4);
    struct Size {
        const char* width;
        const char* length;
        const char* paper;
    } sizes[] = {{"100", "80", "Custom"}, {"210", "297", "A4"}, {"211", "297", "Custom"}, {"297", "420", "A3"}};
    // Selecting the text first makes the typed digits replace it. The edits run through half-typed
    // sizes such as 2 and 21, and the paper name has to be right once both fields are done. Both
    // sides must match: 211 x 297 is "Custom" though its length is that of A4.
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::string(s.width) + " x " + s.length);
        form->EWidth->selectAll();
        QTest::keyClicks(form->EWidth, s.width);
        form->ELength->selectAll();
        QTest::keyClicks(form->ELength, s.length);
        EXPECT_EQ(form->CBPaper->currentText().toStdString(), s.paper);
        EXPECT_NEAR(Dim(*form, PageDim::Width), std::stod(s.width), 1e-6);
    }
    // Pixels take no decimal separator; millimetres do.
    form->CBMetric->setCurrentIndex(2);
    // With pixels as the unit the point is dropped as it is typed, so "12.5" arrives as "125".
    form->ELeftMargin->clear();
    QTest::keyClicks(form->ELeftMargin, "12.5");
    EXPECT_EQ(form->ELeftMargin->text(), "125");
    form->CBMetric->setCurrentIndex(0);
    form->ELeftMargin->clear();
    QTest::keyClicks(form->ELeftMargin, "12.5");
    EXPECT_EQ(form->ELeftMargin->text(), "12.5");
    EXPECT_NEAR(Dim(*form, PageDim::LeftMargin), 12.5, 1e-6);
    // Up in "Staff interval" adds 0.1 of the unit.
    const double before = Dim(*form, PageDim::Interval);
    form->EInterval->setFocus();
    QTest::keyClick(form->EInterval, Qt::Key_Up);
    EXPECT_NEAR(Dim(*form, PageDim::Interval), before + 0.1, 1e-6);
    // The spin box counts whole tenths: 14 mm plus 0.1 is 141. Rounding is needed because a sum
    // such as 14.1 * 10 may fall just below the whole number and would be cut to 140.
    EXPECT_EQ(form->SEInterval->value(), static_cast<int>(std::lround((before + 0.1) * 10)));
    // Up in the note spacing adds a tenth of a tenth of a millimetre.
    const double spacing = form->Preview().NoteSpacing();
    QTest::keyClick(form->ENoteSpacing, Qt::Key_Up);
    EXPECT_NEAR(form->Preview().NoteSpacing(), spacing + 0.1, 1e-4);
    // Another unit shows every length in it.
    form->CBMetric->setCurrentIndex(1);
    // Shown with four decimals: 18 / 25.4 = 0.7087, 1.75 / 25.4 = 0.0689 and 297 / 25.4 = 11.6929.
    // The width comes from the last row of the size table.
    EXPECT_EQ(form->ETopMargin->text(), "0.7087");
    EXPECT_EQ(form->ELineInterval->text(), "0.0689");
    EXPECT_EQ(form->EWidth->text(), "11.6929"); // A3: 297 mm
    QTest::keyClick(form->ENoteSpacing, Qt::Key_Up);
    // The step is the same in inches as in millimetres, so two key presses add up to 0.2 on the
    // starting value.
    EXPECT_NEAR(form->Preview().NoteSpacing(), spacing + 0.2, 1e-3);
}

TEST_F(NewCompositionTest, LayoutControlsReachThePreview) {
    auto form = Open();
    TQVScore& score = form->Preview();
    form->RBNoBeam->setChecked(true);
    // Zero is no beaming. Groups are stored as the count plus one, so 5 groups give 6.
    EXPECT_EQ(score.AutoJoin(), 0);
    form->RBGroups->setChecked(true);
    form->SEGroups->setValue(5);
    EXPECT_EQ(score.AutoJoin(), 6);
    form->CBDrums->setChecked(true);
    // Compared with the spin box's own value, so the test doesn't depend on which number the box
    // starts with.
    EXPECT_EQ(score.Settings().U8(ScoreRec::DrumBeaming), form->SEDrums->value());
    form->CBMeasureCount->setChecked(true);
    form->SEMeasureCount->setValue(7);
    // The measure count is added to 50, giving 57 for seven measures. Switching it off goes back
    // to plain 50 and not to an earlier count.
    EXPECT_EQ(score.Align(), 57);
    form->CBMeasureCount->setChecked(false);
    EXPECT_EQ(score.Align(), 50);
    // A rastrum sets the scale, a scale the rastrum.
    form->CBRastrum->setEditText("8.000");
    // A rastrum is the height of a five-line staff, four spaces of 1.75 mm, 7 mm at 100 percent. 8
    // mm is therefore 8 * 100 / 7 = 114.29 percent.
    EXPECT_NEAR(score.Scale(), 8.0 * 100 / 1.75 / 4, 1e-6);
    EXPECT_EQ(form->EScale->text(), "114.29");
    form->EScale->clear();
    QTest::keyClicks(form->EScale, "50");
    EXPECT_NEAR(score.Scale(), 50, 1e-9);
    // The same sum backwards: 50 percent of 7 mm is 3.5 mm, shown with three decimals.
    EXPECT_EQ(form->CBRastrum->currentText(), "3.500");
    form->CBAlignStaves->setChecked(false);
    EXPECT_EQ(score.SpacingValue(ScoreRec::AlignStaves), 0);
    form->CBSystemInterval->click();
    EXPECT_EQ(score.GetSystemInterval(), 0);
    form->CBSystemInterval->click();
    // Turned on again, the system interval starts from the page's staff interval, 14 mm, and not
    // from the 20 mm the form opened with.
    EXPECT_NEAR(score.GetSystemInterval(), score.Page()->Interval(), 1e-6);
}

TEST_F(NewCompositionTest, ATutorialStartsFromTheDefaults) {
    Store("StaffCount0", 3);
    // Has to be set before Open(). The stored three staves are then passed over, and the note
    // spacing is 3.5 where an ordinary start without settings gives 5.
    Host.Tutorial = true;
    auto form = Open();
    EXPECT_EQ(Piece(*form).GetPart(0)->GetStaffCount(), 1);
    EXPECT_NEAR(form->Preview().NoteSpacing(), 3.5, 1e-6);
    Host.Tutorial = false;
    // The stored staff count is still there, so opening the form for a tutorial has not written
    // over the user's settings. The temporary form lives until the end of the expression, long
    // enough for the count to be read.
    EXPECT_EQ(Piece(*Open()).GetPart(0)->GetStaffCount(), 3);
}

TEST_F(NewCompositionTest, DefaultButtonGivesMillimetreDefaults) {
    auto form = Open();
    // The unit and the parts are changed first so the button has something to undo.
    form->CBMetric->setCurrentIndex(1);
    Choose(*form, {"Violin", "Cello"});
    form->BBDefault->click();
    EXPECT_EQ(form->CBMetric->currentIndex(), 0);
    EXPECT_EQ(form->Preview().Page()->Metrix(), TQVMetrix::rmMM);
    EXPECT_EQ(Piece(*form).GetPartCount(), 1);
    EXPECT_NEAR(Dim(*form, PageDim::LeftMargin), 20, 1e-6);
    // The button's defaults differ from those of a first start without settings, where the spacing
    // is 5 and the part names are on.
    EXPECT_NEAR(form->Preview().NoteSpacing(), 3.5, 1e-6);
    EXPECT_FALSE(form->CBPartNames->isChecked());
}

TEST_F(NewCompositionTest, LessonsModeShowsTimeAndMute) {
    // Supplies the lessons window title, "New &lessons" without its ampersand.
    Host.AddAction("ANewLessons", "New &lessons");
    struct Case {
        int mode;
        bool lessons;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto form = Open(c.mode);
        form->show();
        // isHidden() reports whether the widget itself was hidden. isVisible() would not do, since
        // it is also false for widgets on a tab that isn't current.
        EXPECT_EQ(!form->ETime->isHidden(), c.lessons);
        EXPECT_EQ(!form->CBMute->isHidden(), c.lessons);
        EXPECT_EQ(!form->CBTitlePage->isHidden(), !c.lessons);
        EXPECT_EQ(form->windowTitle().toStdString(), c.lessons ? "New lessons" : "New composition");
        EXPECT_EQ(form->ETime->value(), 60);
        // The lesson time is the box value times 100: 60 gives 6000.
        EXPECT_EQ(form->LessonTime(), 6000);
        form->CBTitlePage->setChecked(true);
        // The box is ticked in both modes, though lessons hide it. A ticked but hidden title page
        // must add no pages; the same goes for "Mute" in a composition below.
        EXPECT_EQ(form->LeadingPages(), c.lessons ? 0 : 2);
        form->CBMute->setChecked(true);
        EXPECT_EQ(form->Mute(), c.lessons);
        form->hide();
    }
}

TEST_F(NewCompositionTest, PrevAndNextWalkThePages) {
    auto form = Open();
    EXPECT_EQ(form->Pages->currentIndex(), 0);
    EXPECT_FALSE(form->BBPrev->isEnabled());
    // Four clicks lead from page 0 to page 4, the last of five, where Next switches itself off.
    for (int i = 1; i < 5; ++i) form->BBNext->click();
    EXPECT_EQ(form->Pages->currentIndex(), 4);
    EXPECT_FALSE(form->BBNext->isEnabled());
    form->BBPrev->click();
    EXPECT_EQ(form->Pages->currentIndex(), 3);
    EXPECT_TRUE(form->BBNext->isEnabled());
}

// --- templates ---------------------------------------------------------------------------------

TEST_F(NewCompositionTest, ATemplateLoadsItsPartsAndStoredValues) {
    auto form = Open();
    Choose(*form, {"Flute", "Oboe"});
    form->RBOneGroup->setChecked(true);
    form->ETempo->setValue(100);
    TQVScoreTemplate record = form->MakeTemplate();
    // The fields are changed in the record and not in the form, so these values can reach the
    // second wizard only through the file. Lengths are in tenths of a millimetre: 160 is 16 mm.
    // The note spacing is ten times the score's value, so 80 loads as 8.
    record.Beaming = 5;       // four groups
    record.LeftMargin = 250;  // 25 mm
    record.StaffInterval = 160;
    record.NoteSpacing = 80;
    record.MeasureCode = 54;
    const std::string file = (Temp.Path / "user" / "Winds.ctf").string();
    SaveScoreTemplate(file, record);
    auto second = Open();
    second->FillTemplateList();
    const int row = second->CBTemplates->findText("Winds");
    // findText() gives -1 for a missing name, and row 0 is the entry that stands for no template,
    // so a real template has to lie above 0.
    ASSERT_GT(row, 0);
    second->CBTemplates->setCurrentIndex(row);
    // Setting the index from code does not emit activated(), which Qt sends only for a user's
    // choice, so the signal is emitted by hand to start the load.
    emit second->CBTemplates->activated(row);
    TQVPiece& piece = Piece(*second);
    ASSERT_EQ(piece.GetPartCount(), 2);
    EXPECT_EQ(piece.Tempo(), 100);
    EXPECT_EQ(second->Preview().AutoJoin(), 5);
    EXPECT_TRUE(second->RBGroups->isChecked());
    EXPECT_NEAR(Dim(*second, PageDim::LeftMargin), 25, 1e-6);
    EXPECT_NEAR(Dim(*second, PageDim::Interval), 16, 1e-6);
    EXPECT_NEAR(second->Preview().NoteSpacing(), 8, 1e-4);
    EXPECT_EQ(second->Preview().Align(), 54);
    // Loading also fills the picker's chosen list. Otherwise a later change on the Instruments
    // page would start from a list that doesn't match the score.
    EXPECT_EQ(second->Picker->Chosen().size(), 2u);
}

TEST_F(NewCompositionTest, ARefusedTemplateLeavesEverythingAsItWas) {
    auto form = Open();
    Choose(*form, {"Violin", "Cello"});
    // Taken after two instruments are in, so a load that had begun to clear or replace the score
    // before failing would change the bytes.
    const std::vector<uint8_t> before = Saved(form->Preview(), Temp.Path / "before.qvt");
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {{"Empty", {}}, {"Marker", {0x10, 0x02, 0x00}}, {"Cut", {252, 21, 0, 'B', 'r'}}};
    // The files have to be in the user folder before FillTemplateList() runs. The unnamed stream
    // is destroyed at the end of its statement, which closes the file before the form reads it.
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::ofstream(Temp.Path / "user" / (std::string(f.name) + ".ctf"), std::ios::binary)
            .write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
    form->FillTemplateList();
    const int rows = form->CBTemplates->count();
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // Cleared for each file so that the count of one below means this refusal alone.
        Host.Messages.clear();
        const int row = form->CBTemplates->findText(f.name);
        ASSERT_GT(row, 0);
        form->CBTemplates->setCurrentIndex(row);
        emit form->CBTemplates->activated(row);
        EXPECT_EQ(form->CBTemplates->currentIndex(), 0);
        ASSERT_EQ(Host.Messages.size(), 1u);
        EXPECT_NE(Host.Messages[0].Text.find(f.name), std::string::npos) << Host.Messages[0].Text;
        EXPECT_EQ(Saved(form->Preview(), Temp.Path / "after.qvt"), before);
        // A refused template stays in the list; only the selection goes back to row 0.
        EXPECT_EQ(form->CBTemplates->count(), rows);
        EXPECT_EQ(form->Picker->Chosen().size(), 2u);
    }
}

TEST_F(NewCompositionTest, ShippedTemplatesAreListedAndLoad) {
    auto form = Open();
    struct Case {
        const char* name;
        int parts;
    } cases[] = {{"String Quartet", 4}, {"Guitar and Tablature", 1}, {"Piano", 1}, {"Voice and Piano", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = form->CBTemplates->findText(c.name);
        ASSERT_GT(row, 0);
        // The row travels as the signal's argument, so the load works without moving the box's
        // current index. Each template replaces the parts of the one before, which is why the
        // counts don't add up.
        emit form->CBTemplates->activated(row);
        EXPECT_EQ(Piece(*form).GetPartCount(), c.parts);
        EXPECT_EQ(static_cast<int>(form->Picker->Chosen().size()), c.parts);
    }
    EXPECT_TRUE(Host.Messages.empty());
    // The string quartet under one bracket.
    emit form->CBTemplates->activated(form->CBTemplates->findText("String Quartet"));
    ASSERT_NE(FirstBrace(*Piece(*form).GetPart(0)), nullptr);
    // Span 3 again stands for four parts: the first and the three after it.
    EXPECT_EQ(FirstBrace(*Piece(*form).GetPart(0))->ValueWord(), 3);
}

TEST_F(NewCompositionTest, BackgroundPictureLoadsAndClears) {
    auto form = Open();
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::string png = (Temp.Path / "paper.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    const std::string text = (Temp.Path / "notes.png").string();
    // Named like a picture but holding plain text, so the load has to judge the contents and not
    // the extension.
    std::ofstream(text) << "not a picture";
    std::string answer;
    // Takes the place of the file dialog. The answer is captured by reference, so setting it
    // before each click decides which file is handed over.
    form->ChoosePictureFile = [&](const std::string&) { return answer; };
    // Kept as a reference on purpose: the later checks see the page's current picture after each
    // load and after clearing.
    const TQVPagePicture& picture = form->Preview().Page()->Picture();
    answer = png;
    form->BLoadPicture->click();
    EXPECT_EQ(picture.Kind(), TQVPagePicture::Png);
    EXPECT_FALSE(picture.Bytes().empty());
    EXPECT_TRUE(Host.Messages.empty());
    // A file that is no picture is reported and changes nothing.
    answer = text;
    form->BLoadPicture->click();
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_NE(Host.Messages[0].Text.find("notes.png"), std::string::npos);
    EXPECT_EQ(picture.Kind(), TQVPagePicture::Png);
    form->CBStretch->setChecked(true);
    EXPECT_TRUE(form->Preview().Page()->PictureStretch());
    form->BClearPicture->click();
    EXPECT_TRUE(picture.Empty());
}

TEST_F(NewCompositionTest, HelpOpensItsTopic) {
    std::vector<std::string> topics;
    // The hook is global and its lambda refers to the local list, so it has to be removed before
    // the test ends.
    SetShowHelpTopicHook([&](const std::string& topic) { topics.push_back(topic); });
    auto form = Open();
    form->BBHelp->click();
    QTest::keyClick(form.get(), Qt::Key_F1);
    SetShowHelpTopicHook(nullptr);
    EXPECT_EQ(topics, (std::vector<std::string>{"NewInstrument", "NewInstrument"}));
}

// --- saving templates ------------------------------------------------------------------------

std::vector<uint8_t> FileBytes(const fs::path& file) {
    // A file that can't be opened gives an empty vector, so callers that need the file to exist
    // have to check for that.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Save with the name dialog answered: `typed` entered and OK clicked; the
// name the dialog offered is kept in `offered`.
void SaveAs(TFNewComposition& form, const std::string& typed, std::string* offered = nullptr) {
    // Must be in place before the click below, because the dialog runs inside it. The reference
    // cast throws if some other dialog comes up, so a wrong dialog can't pass unnoticed.
    TExecAnswer exec([&](QDialog& dialog) {
        auto& name = dynamic_cast<TFGetName&>(dialog);
        // Read before SetName() writes over the offered name.
        if (offered) *offered = name.Name();
        name.SetName(typed);
        name.BBOkClick();
        return name.result();
    });
    form.BBSave->click();
}

TEST_F(NewCompositionTest, SaveWritesTheUsersTemplateListedAndSelected) {
    auto form = Open();
    EXPECT_FALSE(form->BBSave->isHidden());
    Choose(*form, {"Flute", "Oboe", "Cello"});
    form->ETempo->setValue(84);
    form->MTitle->setPlainText("Winds");
    // Starts as a mark that can't be mistaken for an offer: if the dialog never ran, it would
    // still be "?" and the check would fail.
    std::string offered = "?";
    SaveAs(*form, "Wind Trio", &offered);
    EXPECT_EQ(offered, "") << "nothing selected, nothing offered";
    const fs::path file = Temp.Path / "user" / "Wind Trio.ctf";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(Host.Messages.empty());
    EXPECT_EQ(form->CBTemplates->currentText().toStdString(), "Wind Trio");
    EXPECT_GT(form->CBTemplates->currentIndex(), 0);
    // Reading the file back has to give the same record the form would make now, so nothing is
    // lost in writing.
    EXPECT_EQ(LoadScoreTemplate(file.string()), form->MakeTemplate());
    // The selected template's name is offered next time; a typed extension
    // is not doubled.
    SaveAs(*form, "Copy.ctf", &offered);
    EXPECT_EQ(offered, "Wind Trio");
    EXPECT_TRUE(fs::exists(Temp.Path / "user" / "Copy.ctf"));
    EXPECT_EQ(form->CBTemplates->currentText().toStdString(), "Copy");
    // A new wizard lists and loads it.
    auto second = Open();
    const int row = second->CBTemplates->findText("Wind Trio");
    ASSERT_GT(row, 0);
    second->CBTemplates->setCurrentIndex(row);
    emit second->CBTemplates->activated(row);
    EXPECT_EQ(Piece(*second).GetPartCount(), 3);
    EXPECT_EQ(Piece(*second).Tempo(), 84);
}

TEST_F(NewCompositionTest, SavingOverATemplateAsksAndOnlyYesReplacesIt) {
    auto form = Open();
    Choose(*form, {"Violin"});
    SaveAs(*form, "Solo");
    const fs::path file = Temp.Path / "user" / "Solo.ctf";
    const std::vector<uint8_t> before = FileBytes(file);
    // Without this check a save that wrote nothing would pass, since two unreadable files compare
    // as equal.
    ASSERT_FALSE(before.empty());
    // Adds a second part, so the new template differs from the saved one and a replacement shows
    // in the bytes.
    Choose(*form, {"Viola"});
    const TQVScoreTemplate changed = form->MakeTemplate();

    // The answer has to be queued before the click that raises the question. With No the file must
    // keep its old bytes although the name dialog was accepted.
    Host.Answers = {mrNo};
    SaveAs(*form, "Solo");
    ASSERT_EQ(Host.Messages.size(), 1u);
    EXPECT_EQ(Host.Messages[0].Caption, "Save template");
    EXPECT_NE(Host.Messages[0].Text.find(file.string()), std::string::npos) << Host.Messages[0].Text;
    EXPECT_EQ(Host.Messages[0].Icon, 1);
    EXPECT_EQ(Host.Messages[0].Flags, mbYes | mbNo);
    EXPECT_EQ(FileBytes(file), before);

    Host.Answers = {mrYes};
    SaveAs(*form, "Solo");
    // Messages pile up within the test, so the second question makes two.
    ASSERT_EQ(Host.Messages.size(), 2u);
    EXPECT_NE(FileBytes(file), before);
    EXPECT_EQ(LoadScoreTemplate(file.string()), changed);
    EXPECT_EQ(form->CBTemplates->currentText().toStdString(), "Solo");
}

TEST_F(NewCompositionTest, SaveRefusesNamesThatAreNoPlainFileName) {
    auto form = Open();
    // Path separators of both kinds, a step to the parent folder, a blank, nothing at all and a
    // leading dot each have to be refused by the name dialog.
    for (const char* typed : {"../x", "a/b", " ", "", ".hidden", "a\\b"}) {
        bool stayedOpen = false;
        TExecAnswer exec([&](QDialog& dialog) {
            auto& name = dynamic_cast<TFGetName&>(dialog);
            name.SetName(typed);
            name.BBOkClick();
            // OK was pressed, but a refused name must not end the dialog as accepted. The result
            // is handed on unchanged, so the form sees a dialog that was not confirmed and saves
            // nothing.
            stayedOpen = name.result() != QDialog::Accepted;
            return name.result();
        });
        form->BBSave->click();
        EXPECT_TRUE(stayedOpen) << '"' << typed << '"';
    }
    EXPECT_TRUE(fs::is_empty(Temp.Path / "user"));
    // Where "../x" would have ended up had it been joined to the user folder.
    EXPECT_FALSE(fs::exists(Temp.Path / "x.ctf"));
    // Each refusal says why, naming what was typed.
    ASSERT_EQ(Host.Messages.size(), 6u);
    EXPECT_NE(Host.Messages[0].Text.find("\"../x\""), std::string::npos) << Host.Messages[0].Text;
    EXPECT_EQ(Host.Messages[0].Flags, mbOk);
}

// --- pictures -----------------------------------------------------------------------------------

TEST_F(NewCompositionTest, GrabsOfEveryPage) {
    auto form = Open();
    Choose(*form, {"Violin", "Viola", "Cello", "Acoustic Grand Piano", "Guitar and Tablature"});
    form->MTitle->setPlainText("Sonata");
    form->MComposer->setPlainText("J. Smith");
    form->KeyChosen(2, 0);
    form->show();
    QTest::qWait(10);
    // The folder root is set when the tests are built. mkpath() also makes missing parents and is
    // content if the folder exists.
    const QString dir = QString(QV_PAGES_DIR) + "/setup";
    QDir().mkpath(dir);
    const char* names[5] = {"title", "instruments", "data", "layout", "page"};
    for (int i = 0; i < 5; ++i) {
        form->Pages->setCurrentIndex(i);
        // Lets the switched page be laid out and painted before the grab. The test checks only
        // that each picture can be saved; it compares them with nothing.
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->grab().save(dir + "/newcomposition-" + names[i] + ".png")) << names[i];
    }
    form->hide();
    // The lessons' Data page with its time and "Mute".
    auto lessons = Open(1);
    lessons->show();
    // Page 2 is the Data page, by the order of the names above.
    lessons->Pages->setCurrentIndex(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(lessons->grab().save(dir + "/newcomposition-lessons-data.png"));
    lessons->hide();
}

} // namespace
} // namespace qvtest
