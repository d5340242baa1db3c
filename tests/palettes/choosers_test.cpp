/*
 * Drives the small popup choosers of the palettes with simulated clicks and keys and checks the
 * codes they return, the callbacks they make and whether they close. Choosers made with new are
 * shown with ShowUnder and free themselves after closing, so those tests hold them in a QPointer
 * and ask Closed, while choosers that are only queried live on the stack or in a unique_ptr. Later
 * tests open the same choosers through the notes palette, to see its values arrive in them and a
 * pick go back. One test saves pictures, and the last checks which window owns a chooser.
 */
#include "editor/palettes/choosers.h"

#include "controls/buttons/charbutton.h"
#include "editor/palettes/drumstyles.h"
#include "playback/catalogs/tones.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace qv;

// Closes what is still open and frees the closed choosers.
void Flush() {
    // Closing only schedules a chooser for deletion, and Qt normally carries that out in an event
    // loop, which these tests do not run. Sending the pending delete events by hand frees the
    // choosers at once.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TQVChooserForm*>(w) && w->isVisible()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// True when the chooser is hidden or already destroyed; the QPointer turns null by itself on
// destruction. The call also carries out pending deletions, so a chooser that has closed must not
// be used afterwards.
template <class T> bool Closed(const QPointer<T>& w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !w || !w->isVisible();
}

// A click on the box of a check box or radio button (its label may be
// shorter than the control).
void ClickBox(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); }

// Renders the widget without showing it and saves the picture at twice its size as a PNG under the
// palettes directory, which is made if it does not exist. A picture that cannot be written fails
// the test.
void SaveGrab(QWidget& widget, const char* name) {
    const QString dir = QString(QV_PAGES_DIR) + "/palettes";
    QDir().mkpath(dir);
    EXPECT_TRUE(widget.grab().toImage().scaled(widget.size() * 2).save(dir + "/" + name + ".png")) << name;
}

// A list of drum styles named D0, D1 ... (read already: no files).
struct TDrumList {
    TQVDrumStyles Styles;
    explicit TDrumList(int count) {
        for (int i = 0; i < count; ++i) Add();
    }
    // Name and hint are numbered by the count before the new style is added, so the first is D0,
    // and numbering starts from 0 again after ClearDrums. The head glyphs repeat after five
    // styles.
    void Add() {
        auto d = std::make_unique<TECDrumDescription>();
        d->FName = "D" + std::to_string(Styles.Count());
        d->FHint = "Drum style " + std::to_string(Styles.Count());
        static const uint8_t heads[] = {53, 211, 101, 102, 52};
        d->FHead[DrumHead::Glyph] = heads[Styles.Count() % 5];
        d->FLoaded = true;
        Styles.Add(std::move(d));
    }
};

// The options come first because they decide the layout and the codes of the buttons that
// BuildDrumButtons makes. The chooser goes on using the list it was given, so drums must outlive
// it. The caller takes the pointer and must see to its end.
TFChooseDrum* MakeDrumChooser(TDrumList& drums, bool headRow, bool normal, bool leading) {
    auto* chooser = new TFChooseDrum(&drums.Styles);
    chooser->ShowHeadRow(headRow);
    chooser->ShowNormalButton(normal);
    chooser->SetLeadingEntry(leading);
    chooser->BuildDrumButtons();
    return chooser;
}

// TearDown runs after the test body has returned, also when an ASSERT ended it early, so no
// chooser left open reaches the next test.
class ChoosersTest : public ::testing::Test {
protected:
    void TearDown() override { Flush(); }
};

// --- the edge cases ---------------------------------------------------------------------------------

TEST_F(ChoosersTest, EdgeCasesGiveThePartsValues) {
    // One custom key in the catalog follows the fifteen standard ones, so it is Keys[15] and has
    // the code 20.
    TQVTones tones;
    tones.Add()->MajorName = "Custom";
    // The two sizes lie on either side of the limit at which the drum chooser changes from rows of
    // 4 to rows of 8.
    TDrumList forty(40), thirtyNine(39);
    struct TCase {
        const char* Name;
        // Called only in the loop below, so a chooser lives no longer than its own case and does
        // not affect the others.
        std::function<int()> Actual;
        int Expected;
    };
    // Key codes are not button indexes. Buttons 0 to 7 have the codes 0 to 7, the flat keys from
    // Keys[8] on start at 11, and the catalog starts at 20. So Keys[8 + 3] gives 11 + 3 = 14,
    // Right from 7 goes to 11, and Left from 20 goes to 17, the last flat key. The arrow keys stop
    // at either end and do not wrap round.
    const TCase cases[] = {
        {"duration with no button down", [] { TFDuration d; return d.GetDuration(); }, 8},
        {"duration 1/64", [] { TFDuration d; d.SetDuration(8); return d.GetDuration(); }, 8},
        {"duration 1/16", [] { TFDuration d; d.SetDuration(32); return d.GetDuration(); }, 32},
        {"duration not listed keeps the pressed one", [] { TFDuration d; d.SetDuration(128); d.SetDuration(100); return d.GetDuration(); }, 128},
        {"fourth flat key", [&] { TFChooseTone t(&tones); QTest::mouseClick(t.Keys[8 + 3], Qt::LeftButton); return t.GetTone(); }, 14},
        {"first catalog key", [&] { TFChooseTone t(&tones); t.Keys[15]->SetDown(true); return t.GetTone(); }, 20},
        {"tone flags minor, no repeat, cancel together", [] {
             // A click on the minor button alone gives 0x11 in the click test further down; the
             // two check boxes set here bring the flags to 0x31.
             TFChooseTone t; t.RBMinor->setChecked(true); t.CBRepeat->setChecked(false); t.CBBecarreTogether->setChecked(true);
             return int(t.GetToneFlags()); }, 0x31},
        {"tone flags round trip", [] { TFChooseTone t; t.SetToneFlags(0x21); return int(t.GetToneFlags()); }, 0x21},
        {"Right from C#", [&] { TFChooseTone t(&tones); t.SetTone(7); QTest::keyClick(&t, Qt::Key_Right); return t.GetTone(); }, 11},
        {"Left from the first catalog key", [&] { TFChooseTone t(&tones); t.SetTone(20); QTest::keyClick(&t, Qt::Key_Left); return t.GetTone(); }, 17},
        {"Right at the last key", [&] { TFChooseTone t(&tones); t.SetTone(20); QTest::keyClick(&t, Qt::Key_Right); return t.GetTone(); }, 20},
        {"Left at C", [] { TFChooseTone t; t.SetTone(0); QTest::keyClick(&t, Qt::Key_Left); return t.GetTone(); }, 0},
        {"Shift+3", [] { TFChooseTone t; QTest::keyClick(&t, Qt::Key_3, Qt::ShiftModifier); return t.GetTone(); }, 3},
        {"Shift+3 as a US layout types it", [] { TFChooseTone t; QTest::keyClick(&t, Qt::Key_NumberSign, Qt::ShiftModifier); return t.GetTone(); }, 3},
        {"Alt+2", [] { TFChooseTone t; QTest::keyClick(&t, Qt::Key_2, Qt::AltModifier); return t.GetTone(); }, 12},
        {"a digit alone", [] { TFChooseTone t; t.SetTone(4); QTest::keyClick(&t, Qt::Key_2); return t.GetTone(); }, 4},
        {"clef Right on 18", [] { TFChooseClef c; c.SetClef(18); QTest::keyClick(&c, Qt::Key_Right); return c.GetClef(); }, 18},
        {"clef Left on 1", [] { TFChooseClef c; c.SetClef(1); QTest::keyClick(&c, Qt::Key_Left); return c.GetClef(); }, 1},
        {"clef at creation", [] { TFChooseClef c; return c.GetClef(); }, 16},
        {"clef code outside 1..18", [] { TFChooseClef c; c.SetClef(3); c.SetClef(19); c.SetClef(0); return c.GetClef(); }, 3},
        {"brace 255 without the extra button", [] { TFChooseAccolade a; a.SetAccolade(255); return a.GetAccolade(); }, 255},
        {"brace with none down", [] { TFChooseAccolade a; return a.GetAccolade(); }, 0},
        {"brace 2", [] { TFChooseAccolade a; a.SetAccolade(2); a.SetAccolade(7); return a.GetAccolade(); }, 2},
        {"brace form width", [] { TFChooseAccolade a; return a.width(); }, 68},
        {"brace form width with the extra button", [] { TFChooseAccolade a; a.ShowNoneButton(); return a.width(); }, 108},
        {"40 drum styles: rows of 8", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(forty, false, false, false)); return d->ButtonsPerRow(); }, 8},
        {"40 drum styles: 224 wide", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(forty, false, false, false)); return d->width(); }, 224},
        {"39 drum styles: rows of 4", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, false, false, false)); return d->ButtonsPerRow(); }, 4},
        {"39 drum styles: 120 wide", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, false, false, false)); return d->width(); }, 120},
        {"39 drum styles with the head row: 136 wide", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, true, false, false)); return d->width(); }, 136},
        {"drum code beyond the last button", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, false, false, false)); d->SetDrum(3); d->SetDrum(39); return d->GetDrum(); }, 3},
        {"drum style with the head row", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, true, false, false)); d->SetDrum(7); return d->GetDrum(); }, 7},
        {"head style by the drum chooser", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, true, false, false)); d->SetDrum(3); return int(d->CBFlazholetNote->Down()); }, 1},
        {"leading entry: the stored position less 1 opens on that position", [&] { std::unique_ptr<TFChooseDrum> d(MakeDrumChooser(thirtyNine, false, false, true)); d->SetDrum(6 - 1); return d->GetDrum(); }, 6},
        {"microtone 135: tab 2", [] { TFMicrotone m; m.SetMicrotone(135); return m.PCTabs->currentIndex(); }, 1},
        {"microtone 135", [] { TFMicrotone m; m.SetMicrotone(135); return m.GetMicrotone(); }, 135},
        {"microtone pressed on the hidden tab", [] { TFMicrotone m; m.SetMicrotone(135); m.Tones[1]->SetDown(true); return m.GetMicrotone(); }, 135},
        {"microtone of tab 1 with tab 2 shown", [] { TFMicrotone m; m.SetMicrotone(102); m.PCTabs->setCurrentIndex(1); return m.GetMicrotone(); }, 0},
        {"microtone 102: tab 1", [] { TFMicrotone m; m.SetMicrotone(102); return m.GetMicrotone(); }, 102},
        {"microtone 135 then 102 releases tab 2", [] { TFMicrotone m; m.SetMicrotone(135); m.SetMicrotone(102); m.PCTabs->setCurrentIndex(1); return m.GetMicrotone(); }, 0},
        {"microtone 0 releases all", [] { TFMicrotone m; m.SetMicrotone(102); m.SetMicrotone(0); return m.GetMicrotone(); }, 0},
        {"bracket 0 presses the fourth button", [] { TFBracketStyles b; b.SetBracketStyle(0); return int(b.Styles[3]->Down()); }, 1},
        {"bracket 0", [] { TFBracketStyles b; b.SetBracketStyle(0); return b.GetBracketStyle(); }, 0},
        {"bracket 3", [] { TFBracketStyles b; b.SetBracketStyle(3); return b.GetBracketStyle(); }, 3},
        {"head style none, Right", [] { TFHeadStyles h; QTest::keyClick(&h, Qt::Key_Right); return h.GetHeadStyle(); }, 1},
        {"head style rhythmic, Right", [] { TFHeadStyles h; h.SetHeadStyle(4); QTest::keyClick(&h, Qt::Key_Right); return h.GetHeadStyle(); }, 4},
        {"head style small, Left releases all", [] { TFHeadStyles h; h.SetHeadStyle(1); QTest::keyClick(&h, Qt::Key_Left); return h.GetHeadStyle(); }, 0},
        {"tuplet of 5", [] { TFChooseTreole t; t.UDTreole->clear(); QTest::keyClicks(t.UDTreole, "5"); return t.GetCount(); }, 4},
        {"tuplet of 22", [] { TFChooseTreole t; t.UDTreole->clear(); QTest::keyClicks(t.UDTreole, "22"); return t.GetCount(); }, 12},
        {"tuplet of 13", [] { TFChooseTreole t; t.UDTreole->clear(); QTest::keyClicks(t.UDTreole, "13"); return t.GetCount(); }, 1},
        {"3/4: common time disabled", [] { TFChooseSize s; s.SetSize(3 * 256 + 4); return int(s.CBSymbol1->isEnabled()); }, 0},
        {"3/4: cut time disabled", [] { TFChooseSize s; s.SetSize(3 * 256 + 4); return int(s.CBSymbol2->isEnabled()); }, 0},
        {"3/4 with a symbol pressed: symbol 0", [] { TFChooseSize s; s.SetSize(3 * 256 + 4); s.SetSizeFlags(1 | 8); return s.GetSizeFlags(); }, 8},
        {"4/4 common time on each part", [] { TFChooseSize s; s.SetSize(4 * 256 + 4); s.SetSizeFlags(1 | 4); return s.GetSizeFlags(); }, 5},
        {"2/4 cut time", [] { TFChooseSize s; s.SetSize(2 * 256 + 4); s.SetSizeFlags(2); return s.GetSizeFlags(); }, 2},
        {"placement 12 reads as each staff", [] { TFChooseSize s; s.SetSizeFlags(12); return s.GetSizeFlags(); }, 0},
        {"size with no denominator listed", [] { TFChooseSize s; s.SetSize(3 * 256 + 5); return s.GetSize(); }, 3 * 256 + 5},
        {"size 6/8", [] { TFChooseSize s; s.SetSize(6 * 256 + 8); return s.GetSize(); }, 6 * 256 + 8},
        {"tempo note 5 presses the quarter", [] { TFChooseTempo t; t.SetTempoNote(0); t.SetTempoNote(5); return t.GetTempoNote(); }, 2},
        {"tempo dot 2", [] { TFChooseTempo t; t.SetTempoDot(2); return int(t.GetTempoDot()); }, 0},
        {"tempo dot 1", [] { TFChooseTempo t; t.SetTempoDot(1); return int(t.GetTempoDot()); }, 1},
        {"grace duration 0", [] { TFChooseVorschlag v; v.SetDuration(32); v.SetDuration(0); return v.GetDuration(); }, 0},
        {"grace duration 32", [] { TFChooseVorschlag v; v.SetDuration(32); return v.GetDuration(); }, 32},
        {"grace duration 128 comes back as 64", [] { TFChooseVorschlag v; v.SetDuration(128); return v.GetDuration(); }, 64},
        {"grace duration 48 comes back rounded down", [] { TFChooseVorschlag v; v.SetDuration(48); return v.GetDuration(); }, 51},
        {"grace Short selects short", [] { TFChooseVorschlag v; v.SetShort(true); return int(v.GetShort()); }, 1},
    };
    // Some cases create their chooser with new or open windows of their own, so whatever is left
    // is cleared before the next case runs.
    for (const TCase& c : cases) {
        EXPECT_EQ(c.Actual(), c.Expected) << c.Name;
        Flush();
    }
}

// --- drum chooser: what keys report ---------------------------------------------------------------

TEST_F(ChoosersTest, DrumChooserArrowsReportWhatAClickOnTheButtonReports) {
    // Six styles fill one row of four and part of a second, so the arrow keys are also tried
    // across the end of a row.
    TDrumList drums(6);
    struct TVariant {
        const char* Name;
        bool HeadRow, Normal, Leading;
    };
    // The variants differ in which buttons stand before the drum styles and so in how codes are
    // counted. Every button of each variant is tried, since the first and last ones are where
    // clicks and arrows could disagree.
    const TVariant variants[] = {{"plain", false, false, false},
                                 {"head row", true, false, false},
                                 {"normal button", false, true, false},
                                 {"leading entry", false, false, true},
                                 {"head row and normal button", true, true, false}};
    for (const TVariant& v : variants) {
        // Each visible button: its click code, then the code an arrow onto it reports.
        std::unique_ptr<TFChooseDrum> probe(MakeDrumChooser(drums, v.HeadRow, v.Normal, v.Leading));
        // The probe chooser serves only to count the visible buttons. After probe.reset() the
        // pointers in this vector are dangling, and the loop below uses nothing but its size.
        std::vector<TECCharButton*> buttons;
        // isHidden rather than isVisible: the probe is never shown, so isVisible would be false
        // for all its buttons, while isHidden tells which of them were hidden on purpose.
        for (TECCharButton* b : {probe->CBStandard, probe->CBSmallNote, probe->CBBlankNote, probe->CBFlazholetNote,
                                 probe->CBRhythmicNote})
            if (!b->isHidden()) buttons.push_back(b);
        buttons.insert(buttons.end(), probe->DrumButtons.begin(), probe->DrumButtons.end());
        probe.reset();
        for (size_t i = 0; i < buttons.size(); ++i) {
            // A new chooser for each button, because Esc at the end of the round closes and frees
            // it.
            QPointer<TFChooseDrum> chooser = MakeDrumChooser(drums, v.HeadRow, v.Normal, v.Leading);
            std::vector<int> reports;
            chooser->OnChoose = [&](TFChooseDrum&, int code) { reports.push_back(code); };
            chooser->ShowUnder(nullptr);
            chooser->EndPopupMode();   // stays open after the click
            // Collected in the same order as in the probe, so that index i means the same button
            // here.
            std::vector<TECCharButton*> own;
            for (TECCharButton* b : {chooser->CBStandard, chooser->CBSmallNote, chooser->CBBlankNote,
                                     chooser->CBFlazholetNote, chooser->CBRhythmicNote})
                if (!b->isHidden()) own.push_back(b);
            own.insert(own.end(), chooser->DrumButtons.begin(), chooser->DrumButtons.end());
            QTest::mouseClick(own[i], Qt::LeftButton);
            ASSERT_EQ(reports.size(), 1u) << v.Name << " button " << i;
            // The code reported by the click is the reference; the arrow keys, GetDrum and Esc are
            // all held against it.
            const int clicked = reports.back();
            // Away and back by arrows: the same code again.
            if (i + 1 < own.size()) {
                // Any button but the last goes right and back. The last has no right neighbour, so
                // it goes left first; an arrow pressed there would not move, and nothing would be
                // tested.
                QTest::keyClick(chooser, Qt::Key_Right);
                QTest::keyClick(chooser, Qt::Key_Left);
            } else if (i > 0) {
                QTest::keyClick(chooser, Qt::Key_Left);
                QTest::keyClick(chooser, Qt::Key_Right);
            }
            EXPECT_EQ(reports.back(), clicked) << v.Name << " button " << i;
            EXPECT_EQ(chooser->GetDrum(), clicked) << v.Name << " button " << i;
            QTest::keyClick(chooser, Qt::Key_Escape);   // Esc reports the current code too
            EXPECT_EQ(reports.back(), clicked) << v.Name << " button " << i;
            // Esc closes the chooser even though popup mode was ended.
            EXPECT_TRUE(Closed(chooser));
        }
    }
}

TEST_F(ChoosersTest, DrumChooserReportsThePartsCodesAndSkipsAnUnsetCallback) {
    TDrumList drums(6);
    // CodeOf and the layout can be asked of choosers that are never shown. The four differ in
    // their options, so the same button can have a different code in each.
    std::unique_ptr<TFChooseDrum> head(MakeDrumChooser(drums, true, false, false));
    std::unique_ptr<TFChooseDrum> normal(MakeDrumChooser(drums, true, true, false));
    std::unique_ptr<TFChooseDrum> plain(MakeDrumChooser(drums, false, false, false));
    std::unique_ptr<TFChooseDrum> leading(MakeDrumChooser(drums, false, false, true));
    struct TCase {
        TFChooseDrum* Chooser;
        TECCharButton* Button;
        int Code;
    };
    // With the head row the five head buttons take 0 to 4 and the drum styles start at 5, so
    // DrumButtons[2] is 7; without it the same button is 2. When there is a normal button or a
    // leading entry, CBStandard stands for it and has the code 255 instead of 0.
    const TCase cases[] = {{head.get(), head->CBStandard, 0},        {head.get(), head->CBSmallNote, 1},
                           {head.get(), head->CBBlankNote, 2},       {head.get(), head->CBFlazholetNote, 3},
                           {head.get(), head->CBRhythmicNote, 4},    {head.get(), head->DrumButtons[2], 7},
                           {normal.get(), normal->CBStandard, 255},  {plain.get(), plain->DrumButtons[2], 2},
                           {leading.get(), leading->CBStandard, 255}, {leading.get(), leading->DrumButtons[0], 0}};
    for (const TCase& c : cases) EXPECT_EQ(c.Chooser->CodeOf(c.Button), c.Code) << c.Button->objectName().toStdString();
    EXPECT_TRUE(plain->CBStandard->isHidden());
    EXPECT_FALSE(leading->CBStandard->isHidden());
    // The leading entry takes up a first row of 27 pixels, so the drum buttons start below it; in
    // the plain chooser they start at 0.
    EXPECT_EQ(leading->DrumButtons[0]->y(), 27);
    EXPECT_EQ(plain->DrumButtons[0]->y(), 0);
    // With four buttons to a row, button 5 is in row 1, column 1, and a step of 27 pixels puts it
    // at (27, 27).
    EXPECT_EQ(plain->DrumButtons[5]->geometry(), QRect(27, 27, 26, 26));
    // The number in the object name is the index plus 5 even without the head row, so it does not
    // follow CodeOf, which gives 5 here.
    EXPECT_EQ(plain->DrumButtons[5]->objectName(), "CBDrum10");
    // No callback: a click and the keys change the pressed button only.
    QPointer<TFChooseDrum> chooser = MakeDrumChooser(drums, true, false, false);
    chooser->ShowUnder(nullptr);
    // With no callback set, the key must only move the pressed button; the click after it still
    // closes the popup.
    QTest::keyClick(chooser, Qt::Key_Right);
    QTest::mouseClick(chooser->CBBlankNote, Qt::LeftButton);
    EXPECT_TRUE(Closed(chooser));
}

// A rebuild must reuse the buttons already there: each keeps its address, its code and its
// description, and a new style only adds a button at the end.
TEST_F(ChoosersTest, RebuildingKeepsEachButtonOnItsDescriptionAndAppendsOne) {
    TDrumList drums(5);
    auto* chooser = MakeDrumChooser(drums, true, false, false);
    std::unique_ptr<TFChooseDrum> owner(chooser);
    // Kept to compare addresses after the rebuild. The pointers are good only as long as the list
    // does not shrink.
    std::vector<TECCharButton*> before = chooser->DrumButtons;
    drums.Add();
    chooser->BuildDrumButtons();
    ASSERT_EQ(chooser->DrumButtons.size(), 6u);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(chooser->DrumButtons[i], before[i]);
        // The head row is shown, so the code is the index plus 5; the button added for the sixth
        // style gets 5 + 5 = 10.
        EXPECT_EQ(chooser->CodeOf(before[i]), int(i) + 5);
        EXPECT_EQ(before[i]->Caption(), drums.Styles.Item(int(i))->FName);
        EXPECT_EQ(before[i]->toolTip().toStdString(), drums.Styles.Item(int(i))->FHint);
    }
    EXPECT_EQ(chooser->CodeOf(chooser->DrumButtons[5]), 10);
    EXPECT_EQ(chooser->DrumButtons[5]->toolTip().toStdString(), "Drum style 5");
    // A shorter list: the surplus buttons go, the others take the new descriptions.
    drums.Styles.ClearDrums();
    for (int i = 0; i < 4; ++i) drums.Add();
    chooser->BuildDrumButtons();
    // Four styles are left of six, so pointers to the removed buttons, including one in the vector
    // saved above, must not be used from here on.
    ASSERT_EQ(chooser->DrumButtons.size(), 4u);
    EXPECT_EQ(chooser->CodeOf(chooser->DrumButtons[3]), 8);
    EXPECT_EQ(chooser->DrumButtons[3]->toolTip().toStdString(), "Drum style 3");
    // No styles: only the first row.
    drums.Styles.ClearDrums();
    chooser->BuildDrumButtons();
    EXPECT_TRUE(chooser->DrumButtons.empty());
    // The head row belongs to the form and not to the list, so it stays even with no styles.
    EXPECT_FALSE(chooser->CBRhythmicNote->isHidden());
}

TEST_F(ChoosersTest, ADraggedDrumChooserBecomesALastingToolWindow) {
    TDrumList drums(8);
    QPointer<TFChooseDrum> chooser = MakeDrumChooser(drums, false, false, false);
    // Marks the chooser as the one the notes palette opened and registers it, so that the test can
    // follow the shared NotesChooser pointer until the window closes.
    chooser->FFromNotesPalette = true;
    TFChooseDrum::SetNotesChooser(chooser);
    std::vector<int> reports;
    chooser->OnChoose = [&](TFChooseDrum&, int code) { reports.push_back(code); };
    chooser->ShowUnder(nullptr);
    ASSERT_EQ(chooser->windowType(), Qt::Popup);
    auto* grip = chooser->findChild<QLabel*>("LGrip");
    ASSERT_NE(grip, nullptr);
    // Sends a mouse event straight to the grip, with the global position worked out from the local
    // one, because a drag is measured on the screen while the window itself moves.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), QPointF(grip->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    // Press, move by 30 to the right and 20 down, release. The release carries no pressed buttons,
    // as Qt has it for the button that has just gone up.
    send(QEvent::MouseButtonPress, {10, 5}, Qt::LeftButton);
    send(QEvent::MouseMove, {40, 25}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {40, 25}, Qt::NoButton);
    EXPECT_FALSE(chooser->PopupMode());
    EXPECT_EQ(chooser->windowType(), Qt::Tool);
    // As a tool window the chooser survives both a click and Enter. The click reports 3, and the
    // list still holds a single entry after Enter, so Enter reports nothing here.
    QTest::mouseClick(chooser->DrumButtons[3], Qt::LeftButton);
    QTest::keyClick(chooser, Qt::Key_Return);
    ASSERT_FALSE(Closed(chooser));
    EXPECT_EQ(reports, std::vector<int>{3});
    EXPECT_EQ(TFChooseDrum::NotesChooser(), chooser.data());
    chooser->close();
    EXPECT_TRUE(Closed(chooser));
    // Closing must clear the shared pointer, or the palette would go on using a freed chooser.
    EXPECT_EQ(TFChooseDrum::NotesChooser(), nullptr);
}

// --- keys and clicks ------------------------------------------------------------------------------

TEST_F(ChoosersTest, ClefChooserReportsByClickAndEnterAndNotByEscOrArrows) {
    QPointer<TFChooseClef> clef = new TFChooseClef;
    std::vector<std::pair<int, bool>> reports;
    clef->OnChoose = [&](TFChooseClef&, uint8_t c, bool repeat) { reports.emplace_back(c, repeat); };
    clef->ShowUnder(nullptr);
    // Setting the clef, stepping from 4 to 5 with Right and pressing a key without meaning all
    // leave the callback alone.
    clef->SetClef(4);
    QTest::keyClick(clef, Qt::Key_Right);
    QTest::keyClick(clef, Qt::Key_A);
    EXPECT_TRUE(reports.empty());
    // The box is shown by hand so that it can be clicked. A click on it reports the current clef
    // with the repeat flag but leaves the chooser open; only Enter closes it.
    clef->CBRepeat->show();
    ClickBox(clef->CBRepeat);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(5, true));
    EXPECT_FALSE(Closed(clef));
    QTest::keyClick(clef, Qt::Key_Return);
    EXPECT_EQ(reports.back(), std::make_pair(5, true));
    EXPECT_TRUE(Closed(clef));

    clef = new TFChooseClef;
    clef->OnChoose = [&](TFChooseClef&, uint8_t c, bool repeat) { reports.emplace_back(c, repeat); };
    clef->ShowUnder(nullptr);
    QTest::keyClick(clef, Qt::Key_Escape);
    // Still the two reports of the first chooser: Esc closes without one, unlike in the drum
    // chooser.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(Closed(clef));

    clef = new TFChooseClef;
    clef->OnChoose = [&](TFChooseClef&, uint8_t c, bool repeat) { reports.emplace_back(c, repeat); };
    clef->ShowUnder(nullptr);
    // Clef codes are the button index plus one, so Buttons[12] reports 13. The repeat box was not
    // touched, so the flag is false.
    QTest::mouseClick(clef->Buttons[12], Qt::LeftButton);
    EXPECT_EQ(reports.back(), std::make_pair(13, false));
    EXPECT_TRUE(Closed(clef));
}

// Each chooser here is a popup that reports through OnChoose and then closes, so one variable can
// take the results in turn; a check after each pick reads it before the next chooser is opened.
TEST_F(ChoosersTest, PickChoosersReportAClickAndClose) {
    int reported = -1;
    QPointer<TFChooseTone> tone = new TFChooseTone;
    // Packs key and flags into one number: 13 with the flags 0x11 (17) gives 13 + 17 * 100 = 1713.
    tone->OnChoose = [&](TFChooseTone& t) { reported = t.GetTone() + t.GetToneFlags() * 100; };
    tone->ShowUnder(nullptr);
    ClickBox(tone->RBMinor);
    // Keys[10] is the third flat key, 11 + 2 = 13. The click on the minor button before it must
    // not have closed the chooser.
    QTest::mouseClick(tone->Keys[10], Qt::LeftButton);
    EXPECT_EQ(reported, 13 + 0x11 * 100);
    EXPECT_TRUE(Closed(tone));

    QPointer<TFDuration> duration = new TFDuration;
    duration->OnChoose = [&](TFDuration&, int d) { reported = d; };
    duration->ShowUnder(nullptr);
    QTest::mouseClick(duration->Notes[2], Qt::LeftButton);
    EXPECT_EQ(reported, 128);
    EXPECT_TRUE(Closed(duration));

    QPointer<TFChooseAccolade> brace = new TFChooseAccolade;
    brace->OnChoose = [&](TFChooseAccolade& a) { reported = a.GetAccolade(); };
    // The extra button has to be asked for; a click on it reports 255, while 0 means that no
    // button is down.
    brace->ShowNoneButton();
    brace->ShowUnder(nullptr);
    QTest::mouseClick(brace->CBAccolade0, Qt::LeftButton);
    EXPECT_EQ(reported, 255);
    EXPECT_TRUE(Closed(brace));

    QPointer<TFMicrotone> microtone = new TFMicrotone;
    microtone->OnChoose = [&](TFMicrotone&, int code) { reported = code; };
    microtone->ShowUnder(nullptr);
    QTest::mouseClick(microtone->Tones[2], Qt::LeftButton);
    EXPECT_EQ(reported, 103);
    EXPECT_TRUE(Closed(microtone));

    QPointer<TFBracketStyles> bracket = new TFBracketStyles;
    bracket->OnChoose = [&](TFBracketStyles&, int code) { reported = code; };
    bracket->ShowUnder(nullptr);
    // Bracket codes are the index plus one, so Styles[1] gives 2; the fourth button is the
    // exception and has the code 0.
    QTest::mouseClick(bracket->Styles[1], Qt::LeftButton);
    EXPECT_EQ(reported, 2);
    EXPECT_TRUE(Closed(bracket));

    QPointer<TFHeadStyles> head = new TFHeadStyles;
    head->OnChoose = [&](TFHeadStyles&, int code) { reported = code; };
    head->ShowUnder(nullptr);
    // Two steps down go from no style to style 2. At the next check the variable still holds the 2
    // from the bracket chooser.
    QTest::keyClick(head, Qt::Key_Down);
    QTest::keyClick(head, Qt::Key_Down);
    EXPECT_EQ(reported, 2);   // stepping reports nothing
    QTest::keyClick(head, Qt::Key_Return);
    EXPECT_EQ(reported, 2);
    EXPECT_TRUE(Closed(head));

    // An unset callback is skipped; the chooser still closes.
    duration = new TFDuration;
    duration->ShowUnder(nullptr);
    QTest::mouseClick(duration->Notes[0], Qt::LeftButton);
    EXPECT_TRUE(Closed(duration));
}

TEST_F(ChoosersTest, TimeSignatureReportsOnSymbolsAndEnter) {
    std::vector<std::pair<int, int>> reports;
    QPointer<TFChooseSize> size = new TFChooseSize;
    size->OnChoose = [&](TFChooseSize&, int s, int f) { reports.emplace_back(s, f); };
    // A size is stored as the count times 256 plus the unit, so 4/4 is 4 * 256 + 4 = 1028. It is
    // set before the symbol keys are used because common time is open to 4/4 but disabled for 3/4.
    size->SetSize(4 * 256 + 4);
    size->SetSizeFlags(8);
    size->ShowUnder(nullptr);
    // The keys C and X choose a symbol without reporting. The symbol is added to the placement 8
    // set above: common time gives 8 + 1 = 9, cut time 8 + 2 = 10.
    QTest::keyClick(size, Qt::Key_C);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(size->GetSizeFlags(), 9);
    QTest::keyClick(size, Qt::Key_X);
    EXPECT_EQ(size->GetSizeFlags(), 10);
    size->CBSymbol1->show();
    // A click on a symbol reports but leaves the chooser open; Enter reports once more and closes
    // it.
    QTest::mouseClick(size->CBSymbol1, Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(4 * 256 + 4, 9));
    EXPECT_FALSE(Closed(size));
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(Closed(size));
}

// These choosers report each change and remain open, so that several settings can be made in a
// row; OnChange counts the reports.
TEST_F(ChoosersTest, ChangeChoosersReportAndStayOpen) {
    int changes = 0;
    QPointer<TFChooseTempo> tempo = new TFChooseTempo;
    // A report with any note other than the expected one adds 100, so the total shows a wrong
    // value as well as a wrong number of calls.
    tempo->OnChange = [&](TFChooseTempo& t) { changes += t.GetTempoNote() == 3 ? 1 : 100; };
    tempo->ShowUnder(nullptr);
    // The dot only sets a state, which is read later through GetTempoDot; the click on a note is
    // what reports.
    QTest::mouseClick(tempo->CBDot, Qt::LeftButton);
    EXPECT_EQ(changes, 0);
    QTest::mouseClick(tempo->Notes[3], Qt::LeftButton);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tempo->GetTempoDot());
    EXPECT_FALSE(Closed(tempo));
    QTest::keyClick(tempo, Qt::Key_Escape);
    EXPECT_TRUE(Closed(tempo));

    changes = 0;
    QPointer<TFChooseVorschlag> grace = new TFChooseVorschlag;
    grace->OnChange = [&](TFChooseVorschlag&) { ++changes; };
    // Values set by code must not report, or a palette filling in its chooser would hear its own
    // values back.
    grace->SetSpacing(10);
    grace->SetDuration(16);
    EXPECT_EQ(changes, 0);
    grace->ShowUnder(nullptr);
    grace->TBDuration->setValue(8);   // a move of the track bar clears "Default"
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(grace->GetDuration(), 64);
    // The box reports like the track bar does, so the count goes to 2.
    ClickBox(grace->CBLiga);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(grace->GetSlur());

    changes = 0;
    QPointer<TFChooseMeasurePause> rest = new TFChooseMeasurePause;
    // Counts a report only if the box is checked by then, so the callback has to come after the
    // change of state.
    rest->OnChange = [&](TFChooseMeasurePause& r) { changes += r.CBView->isChecked(); };
    rest->ShowUnder(nullptr);
    ClickBox(rest->CBView);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(Closed(rest));
}

TEST_F(ChoosersTest, TupletChooserEnterChangesAndEscCancels) {
    int changes = 0, cancels = 0;
    QPointer<TFChooseTreole> tuplet = new TFChooseTreole;
    tuplet->OnChange = [&](TFChooseTreole&) { ++changes; };
    tuplet->OnCancel = [&](TFChooseTreole&) { ++cancels; };
    // Setting number and count by code reports nothing; the counter is still 0 before the window
    // opens.
    tuplet->SetNumber(5);
    tuplet->SetCount(4);
    EXPECT_EQ(changes, 0);
    tuplet->ShowUnder(nullptr);
    tuplet->UDTreole->setFocus();
    QTest::keyClick(tuplet->UDTreole, Qt::Key_Up);   // 6: count 4, one report
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tuplet->GetCount(), 4);
    ClickBox(tuplet->CBBracket);
    EXPECT_EQ(changes, 2);
    // Enter inside the spin box reports the values a last time and closes the chooser. OnCancel is
    // not called on this way out.
    QTest::keyClick(tuplet->UDTreole, Qt::Key_Return);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(Closed(tuplet));

    tuplet = new TFChooseTreole;
    tuplet->OnChange = [&](TFChooseTreole&) { ++changes; };
    tuplet->OnCancel = [&](TFChooseTreole&) { ++cancels; };
    tuplet->ShowUnder(nullptr);
    QTest::keyClick(tuplet, Qt::Key_Escape);
    // Esc calls OnCancel and not OnChange, so changes keeps the 3 from the first chooser.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(Closed(tuplet));
}

TEST_F(ChoosersTest, DrumNamesTypeAheadEnterAndEsc) {
    int chosen = 0, escaped = 0;
    QPointer<TFDrumNames> names = new TFDrumNames;
    names->LBList->addItems({"Bass Drum", "Cowbell", "Crash Cymbal", "Hi-Hat"});
    names->OnChoose = [&](TFDrumNames& n) { chosen = 100 + n.LBList->currentRow(); };
    names->OnEscape = [&](TFDrumNames&) { ++escaped; };
    names->ShowUnder(nullptr);
    // Letters typed one after another form a search text: "cr" passes over Cowbell and finds Crash
    // Cymbal in row 2.
    QTest::keyClicks(names->LBList, "cr");
    EXPECT_EQ(names->LBList->currentRow(), 2);
    QTest::keyClicks(names->LBList, "h");   // matches nothing longer: a new search
    EXPECT_EQ(names->LBList->currentRow(), 3);
    EXPECT_EQ(chosen, 0);
    // Typing only moves the selection; Enter is what chooses it, and row 3 gives 100 + 3 = 103.
    QTest::keyClick(names->LBList, Qt::Key_Return);
    EXPECT_EQ(chosen, 103);
    EXPECT_TRUE(Closed(names));

    names = new TFDrumNames;
    names->LBList->addItems({"Bass Drum", "Cowbell"});
    names->OnEscape = [&](TFDrumNames&) { ++escaped; };
    names->ShowUnder(nullptr);
    // Ending popup mode makes the window a lasting one, so the click further down chooses without
    // closing it.
    names->EndPopupMode();
    names->OnChoose = [&](TFDrumNames& n) { chosen = 200 + n.LBList->currentRow(); };
    // The rows are drawn on the viewport, and visualItemRect gives its coordinates, so the click
    // has to go there and not to the list itself.
    QTest::mouseClick(names->LBList->viewport(), Qt::LeftButton, {},
                      names->LBList->visualItemRect(names->LBList->item(1)).center());
    EXPECT_EQ(chosen, 201);
    EXPECT_FALSE(Closed(names));   // a lasting window stays open
    QTest::keyClick(names->LBList, Qt::Key_Escape);
    // The counter is shared with the first chooser, so 1 also shows that Enter there did not count
    // as an escape.
    EXPECT_EQ(escaped, 1);
    EXPECT_TRUE(Closed(names));
}

// --- pictures -------------------------------------------------------------------------------------

TEST_F(ChoosersTest, GrabsOfEveryChooser) {
    // Saves one picture of each kind of chooser, and two of the drum chooser, with some values set
    // so that pressed buttons can be seen. Nothing but the saving is checked; the look is left to
    // whoever opens the files.
    TQVTones tones;
    for (const char* name : {"Custom A", "Custom B", "Custom C"}) tones.Add()->MajorName = name;
    // 41 styles are above the limit of 40, so the second drum picture shows rows of 8.
    TDrumList drums(9), many(41);
    TFChooseClef clef;
    clef.SetClef(5);
    SaveGrab(clef, "chooser-clef");
    TFChooseTone tone(&tones);
    tone.SetTone(13);
    SaveGrab(tone, "chooser-key");
    TFChooseAccolade brace;
    brace.ShowNoneButton();
    brace.SetAccolade(1);
    SaveGrab(brace, "chooser-brace");
    TFDuration duration;
    duration.SetDuration(64);
    SaveGrab(duration, "chooser-duration");
    std::unique_ptr<TFChooseDrum> drum(MakeDrumChooser(drums, true, false, false));
    drum->SetDrum(6);
    SaveGrab(*drum, "chooser-drum-headrow");
    std::unique_ptr<TFChooseDrum> drumMany(MakeDrumChooser(many, false, true, false));
    // 255 is the code of the normal button, which this chooser has been given.
    drumMany->SetDrum(255);
    SaveGrab(*drumMany, "chooser-drum-many");
    TFChooseSize size;
    SaveGrab(size, "chooser-timesignature");
    TFChooseTempo tempo;
    tempo.SetTempoDot(1);
    SaveGrab(tempo, "chooser-tempo");
    TFChooseVorschlag grace;
    SaveGrab(grace, "chooser-grace");
    TFMicrotone microtone;
    microtone.SetMicrotone(102);
    SaveGrab(microtone, "chooser-microtone");
    TFBracketStyles bracket;
    bracket.SetBracketStyle(2);
    SaveGrab(bracket, "chooser-bracket");
    TFHeadStyles head;
    head.SetHeadStyle(2);
    SaveGrab(head, "chooser-headstyle");
    TFDrumNames names;
    names.LBList->addItems({"Bass Drum", "Snare", "Hi-Hat"});
    SaveGrab(names, "chooser-drumnames");
    TFChooseMeasurePause rest;
    SaveGrab(rest, "chooser-measurerest");
    TFChooseTreole tuplet;
    SaveGrab(tuplet, "chooser-tuplet");
}

} // namespace

// --- the notes palette's drop parts -----------------------------------------------------------------

#include "editor/document/documenthost.h"
#include "editor/palettes/noteschoosers.h"
#include "editor/palettes/notes.h"

namespace {

// Sets the palette's fields, opens each chooser by the name of its button and reads the value back
// from the window that appeared. This covers both the choice of the right chooser class and the
// passing on of the current value.
TEST_F(ChoosersTest, NotesPaletteButtonsOpenTheirChoosersWithThePalettesValues) {
    TQVDocumentHost host;
    TFNotes notes(host);
    notes.FClef = 7;
    notes.FTone = 13;
    notes.FToneStyle = 0x21;
    notes.FSize = 3 * 256 + 8;
    notes.FTempoNote = 3;
    notes.FVorschlagDuration = 32;
    notes.FAccolade = 2;
    notes.FMicroTone = 136;
    // The palette counts bracket kinds one below the chooser's codes, so a kind of 1 must open the
    // chooser on code 2.
    notes.FBracketStyle = 1;
    notes.FHeadStyle = 4;
    notes.FTreole = 5;
    notes.FMeasurePauseStyle = 2;
    struct TCase {
        const char* Button;
        std::function<int(QWidget*)> Value;   // -1: not that chooser
        int Expected;
    };
    // Wraps each getter in a plain lambda, so that the table entries below all have the same form.
    auto as = [](auto getter) {
        return [getter](QWidget* w) { return getter(w); };
    };
    // Some entries pack two values into one number: key 13 with the flags 0x21 (33) is 13033, and
    // bracket code 2 with a form 95 wide is 2095. Each getter casts first, so a chooser of the
    // wrong class gives -1 and fails by its value.
    const TCase cases[] = {
        {"CBClef", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseClef*>(w); return c ? c->GetClef() : -1; }), 7},
        {"CBTone", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseTone*>(w); return c ? c->GetTone() * 1000 + c->GetToneFlags() : -1; }), 13 * 1000 + 0x21},
        {"CBSize", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseSize*>(w); return c ? c->GetSize() : -1; }), 3 * 256 + 8},
        {"CBTempo", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseTempo*>(w); return c ? c->GetTempoNote() : -1; }), 3},
        {"CBVorschlag", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseVorschlag*>(w); return c ? c->GetDuration() : -1; }), 32},
        {"CBAccolade", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseAccolade*>(w); return c ? c->GetAccolade() : -1; }), 2},
        {"CBMicrotone", as([](QWidget* w) { auto* c = dynamic_cast<TFMicrotone*>(w); return c ? c->GetMicrotone() : -1; }), 136},
        {"CBBracketStyle", as([](QWidget* w) { auto* c = dynamic_cast<TFBracketStyles*>(w); return c ? c->GetBracketStyle() * 1000 + c->width() : -1; }), 2 * 1000 + 95},
        {"CBHeadStyle", as([](QWidget* w) { auto* c = dynamic_cast<TFHeadStyles*>(w); return c ? c->GetHeadStyle() : -1; }), 4},
        {"CBDrumNote", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseDrum*>(w); return c ? int(c->FFromNotesPalette) : -1; }), 1},
        {"CBTreole", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseTreole*>(w); return c ? c->GetNumber() : -1; }), 5},
        {"CBMeasurePause", as([](QWidget* w) { auto* c = dynamic_cast<TFChooseMeasurePause*>(w); return c ? int(c->CBView->isChecked()) : -1; }), 1},
    };
    for (const TCase& c : cases) {
        OpenNotesChooser(notes, c.Button);
        // The palette does not hand the window back, so it is looked for among the top-level
        // widgets. That works only while a single chooser is open, hence the Flush at the end of
        // each round.
        QWidget* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<TQVChooserForm*>(w) && w->isVisible()) opened = w;
        ASSERT_NE(opened, nullptr) << c.Button;
        EXPECT_EQ(c.Value(opened), c.Expected) << c.Button;
        Flush();
    }
    // Without a document the drum-name chooser stays shut; unknown names open nothing.
    for (const char* name : {"CBDrumName", "CBNote4", "CBNothing"}) {
        OpenNotesChooser(notes, name);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(dynamic_cast<TQVChooserForm*>(w) && w->isVisible()) << name;
    }
}

} // namespace

namespace {

TEST_F(ChoosersTest, APickInANotesPaletteChooserReachesThePalette) {
    TQVDocumentHost host;
    TFNotes notes(host);
    // Finds the chooser that is open at the moment, or null. The picks below close their choosers,
    // so there is no older one for it to find. The cast null gives both returns the same type,
    // which the lambda's deduced return type needs.
    auto opened = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = dynamic_cast<TQVChooserForm*>(w); c && c->isVisible()) return c;
        return static_cast<TQVChooserForm*>(nullptr);
    };
    OpenNotesChooser(notes, "CBClef");
    // Buttons[2] is clef 3, and the palette must have it as soon as the click returns.
    QTest::mouseClick(dynamic_cast<TFChooseClef*>(opened())->Buttons[2], Qt::LeftButton);
    EXPECT_EQ(notes.FClef, 3);
    OpenNotesChooser(notes, "CBBracketStyle");
    QTest::mouseClick(dynamic_cast<TFBracketStyles*>(opened())->Styles[2], Qt::LeftButton);
    EXPECT_EQ(notes.FBracketStyle, 2);   // "{  }": the kind is the code less one
    OpenNotesChooser(notes, "CBMicrotone");
    auto* microtone = dynamic_cast<TFMicrotone*>(opened());
    // The second tab has to be in front, because only a button of the tab shown counts as the
    // chooser's value.
    microtone->PCTabs->setCurrentIndex(1);
    QTest::mouseClick(microtone->Tones[5], Qt::LeftButton);
    EXPECT_EQ(notes.FMicroTone, 134);
    OpenNotesChooser(notes, "CBHeadStyle");
    // Left below the first style releases all buttons, and Enter then reports 0. Enter also closes
    // the chooser, so none is found in the last check.
    QTest::keyClick(opened(), Qt::Key_Left);
    QTest::keyClick(opened(), Qt::Key_Return);
    EXPECT_EQ(notes.FHeadStyle, 0);
    EXPECT_EQ(opened(), nullptr);
}

} // namespace

namespace qv {
namespace {

// A chooser opened from a modal dialog (a wizard's key button) belongs to
// that dialog, so the dialog's modality does not block it; opened from the
// main window it stays a window of its own.
TEST(ChooserOwner, AChooserOfAModalDialogBelongsToIt) {
    QDialog dialog;
    auto* button = new QPushButton("Key", &dialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QPointer<TFChooseTone> chooser = new TFChooseTone(nullptr);
    // ShowUnder takes the owner from the window of the button it is given. The chooser becomes a
    // child of the modal dialog and yet stays a window, so it can reach past the dialog's edges.
    chooser->ShowUnder(button);
    EXPECT_EQ(chooser->parentWidget(), &dialog);
    EXPECT_TRUE(chooser->isWindow());
    chooser->close();
    dialog.close();

    QWidget main;
    auto* mainButton = new QPushButton("Key", &main);
    main.show();
    QPointer<TFChooseTone> free = new TFChooseTone(nullptr);
    free->ShowUnder(mainButton);
    // Under a plain window the chooser gets no parent. It is then not freed along with the window,
    // so it is closed here before main goes out of scope.
    EXPECT_EQ(free->parentWidget(), nullptr);
    free->close();
}

} // namespace
} // namespace qv
