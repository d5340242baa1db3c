// The property panel's values: lengths in the page unit, values checked
// against every target's field before anything changes, one undo step per
// change, the follow-ups of pitch and stem changes, choosers and drawing.
#include "tests/document/panelfixture.h"

#include "model/measureitems.h"
#include "model/note.h"
#include "model/page.h"
#include "model/text.h"
#include "model/undo.h"
#include "platform/base/exception.h"
#include "controls/buttons/charbutton.h"
#include "editor/tools/popups/stylepopups.h"

#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QPainter>

namespace qvtest {
namespace {

using namespace qv;

// A note whose setter refuses every value.
class RefusingNote : public TQVNote {
public:
    using TQVNote::TQVNote;
    // CopyRecord is what gives this note its fields in the test below, since nothing can be
    // written through this setter. The editor has to turn the exception into its "Error value!"
    // message.
    void SetPropertyValue(TQVViewStyle, uint8_t, const TQVVariant&) override { throw EQVError("refused"); }
};

// Tests act through the rows: Enter puts a value into a row as an edit does, Shown reads the
// cell's text back, and Saved turns the whole score into bytes, so that two states can be compared
// without naming fields.
class PropertyValuesTest : public TPanelTest {
protected:
    // Types a value into a row as the grid stores it (firing its change).
    static void Enter(TFFileEditor& editor, int id, const QVariant& value) {
        // The row is looked up by id on each call, because a change rebuilds the panel and a node
        // kept from before may be gone.
        TECPropertyNode* row = RowOf(editor, id);
        // A missing row ends only this helper; the calling test goes on, so its own checks after
        // Enter still run.
        ASSERT_TRUE(row) << id;
        row->SetValue(0, value);
    }
    static std::string Shown(TFFileEditor& editor, int id) {
        TECPropertyNode* row = RowOf(editor, id);
        // A missing row gives a text no cell shows, so a comparison fails with a readable message
        // instead of on a null pointer.
        return row ? PropValueText(row->GetValue(0)).toStdString() : "<no row>";
    }
    // Writes the score to a file of this name in the test's folder and returns its bytes. The
    // states compared in a test use different names, so both files are there to look at.
    std::string Saved(TFFileEditor& editor, const std::string& name) {
        const fs::path file = Folder / name;
        editor.QVScore->SaveToFile(file.string());
        return ReadBytes(file);
    }
};

// Lengths are kept in eighths of a pixel, at 96 pixels to the inch. So 800 is 100 pixels, 100 / 96
// = 1.04 inches or 26.5 mm, and one inch is 768 eighths.
TEST_F(PropertyValuesTest, LengthsInThePageUnit) {
    TFFileEditor& editor = OpenPanel();
    TQVPage& page = *editor.QVScore->Page();
    struct Format {
        TQVMetrix Unit;
        double Eighths;
        const char* Text;
    };
    // The last case is -12 / 8 = -1.5 pixels, which shows as -2 because pixels are written without
    // decimals.
    for (const Format& f : {Format{TQVMetrix::rmMM, 80, "2.6mm"}, {TQVMetrix::rmMM, 800, "26.5mm"},
                            {TQVMetrix::rmInches, 800, "1.04in"}, {TQVMetrix::rmPixels, 800, "100p"},
                            {TQVMetrix::rmPixels, -12, "-2p"}}) {
        // The unit is read from the page at the time of the call, so it has to be set before each
        // conversion.
        page.SetMetrix(f.Unit);
        EXPECT_EQ(editor.FormatLength(f.Eighths), f.Text) << f.Eighths;
    }
    struct Parse {
        TQVMetrix Unit;
        const char* Text;
        // False for text that is no number. TryParseLength then reports failure, while ParseLength
        // returns 0 for the same text.
        bool Number;
        double Eighths;
    };
    // For example 2.6 mm is 2.6 / 25.4 * 768 = 78.614 eighths, with or without the unit behind it.
    // A lone minus, a minus inside the number and an empty text are refused.
    for (const Parse& p : {Parse{TQVMetrix::rmMM, "2.6", true, 78.614}, {TQVMetrix::rmMM, "2.6mm", true, 78.614},
                           {TQVMetrix::rmPixels, "12.5p", true, 100}, {TQVMetrix::rmInches, "0.5in", true, 384},
                           {TQVMetrix::rmPixels, "-3", true, -24}, {TQVMetrix::rmPixels, "x", false, 0},
                           {TQVMetrix::rmPixels, "-", false, 0}, {TQVMetrix::rmPixels, "1-2", false, 0},
                           {TQVMetrix::rmPixels, "", false, 0}}) {
        page.SetMetrix(p.Unit);
        // Starts at a value no case expects, so a parse that reports success without writing its
        // result is noticed.
        double eighths = -1;
        EXPECT_EQ(editor.TryParseLength(p.Text, eighths), p.Number) << p.Text;
        if (p.Number) EXPECT_NEAR(eighths, p.Eighths, 0.01) << p.Text;
        EXPECT_NEAR(editor.ParseLength(p.Text), p.Eighths, 0.01) << p.Text;
    }
    // A comma locale: the comma is the separator and the point ends the
    // number, both ways.
    const QLocale previous;
    // The default locale belongs to the whole process and would reach later tests, so it is put
    // back at the end. Only EXPECT checks stand in between, as a failing ASSERT would return
    // before that.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    page.SetMetrix(TQVMetrix::rmPixels);
    // 2.5 pixels are 20 eighths; in the next line the number ends at the point, leaving 2 pixels,
    // or 16 eighths.
    EXPECT_NEAR(editor.ParseLength("2,5"), 20, 1e-9);
    EXPECT_NEAR(editor.ParseLength("2.5"), 16, 1e-9);
    page.SetMetrix(TQVMetrix::rmMM);
    EXPECT_EQ(editor.FormatLength(80), "2,6mm");
    QLocale::setDefault(previous);
}

// The two selected notes lie in different measures, so the single undo step has to cover both.
TEST_F(PropertyValuesTest, ChangeIsOneUndoStepAndUndoGivesItBack) {
    TFFileEditor& editor = OpenPanel();
    TQVScore& score = *editor.QVScore;
    // Taken before the edit; the file saved after the undo must match it byte for byte.
    const std::string before = Saved(editor, "before.sfd");
    Select(editor, {Items(editor, 0)[0], Items(editor, 1)[2]});
    // Counts are compared with this start value, so steps already on the stack do not matter.
    const int undo = score.GetUndoCount();
    Enter(editor, piSize, 150);
    EXPECT_EQ(VariantToInt(Items(editor, 0)[0]->GetPropertyValue(TQVViewStyle::vsComposition, piSize)), 150);
    EXPECT_EQ(VariantToInt(Items(editor, 1)[2]->GetPropertyValue(TQVViewStyle::vsComposition, piSize)), 150);
    ASSERT_EQ(score.GetUndoCount(), undo + 1);
    EXPECT_EQ(score.GetUndoRecord(score.GetUndoCount() - 1)->Kind, UndoKind::PropertyDialogs);
    EXPECT_TRUE(editor.Modified);
    EXPECT_TRUE(Host->Messages.empty());
    // The panel was rebuilt from the changed items.
    EXPECT_EQ(RowOf(editor, piSize)->GetValue(0).toInt(), 150);
    score.Undo(1);
    // The layout after the undo shows the value as it was again.
    ASSERT_NE(RowOf(editor, piSize), nullptr);
    // Only shows that the row has left 150; that the old value is back exactly is proved by the
    // bytes in the next check.
    EXPECT_NE(RowOf(editor, piSize)->GetValue(0).toInt(), 150);
    EXPECT_EQ(Saved(editor, "undone.sfd"), before);
    // An item deleted since leaves the chooser with the layout that follows.
    editor.QVWindow->ClearSelection(false);
    // With nothing selected, the chooser lists the measure under the cursor, here the first one.
    editor.QVWindow->FCursorMeasure = 0;
    editor.UpdatePropertyPanel();
    TQVItem* gone = Items(editor, 0)[0];
    // Entries 0 and 1 are the time signature and the clef, so the first note is entry 2.
    ASSERT_EQ(editor.ChooserItems()[2], gone);
    delete gone;
    // The chooser drops the deleted item only with this layout, so its list is not read between
    // the delete and here.
    score.Relayout(0, -1, -1);
    const auto& entries = editor.ChooserItems();
    // The deleted note serves only as an address to search for; it must not be dereferenced.
    EXPECT_EQ(std::find(entries.begin(), entries.end(), gone), entries.end());
}

// Each case must give exactly one message, no undo step and the old cell text; the saved bytes at
// the end cover all cases together.
TEST_F(PropertyValuesTest, RefusedValuesChangeNothing) {
    TFFileEditor& editor = OpenPanel();
    TQVScore& score = *editor.QVScore;
    TQVItem* note = Items(editor, 0)[0];
    struct Case {
        int Id;
        QVariant Value;
    };
    // Not a number, beyond the byte, an octave past 9, a list text that
    // names no entry, a length beyond the signed word.
    TQVItem* text = CreateItem(itText, &score);
    text->SetPropertyValue(TQVViewStyle::vsAll, piOffsetX, 40);
    // The length 999999 is read in millimetres, about 30 million eighths against a limit of 32767
    // for a signed word. "mm" is a unit without a number.
    const Case cases[] = {{piSize, QString("x")},      {piSize, 999},           {piOctave, 10},
                          {piStemUp, QString("Maybe")}, {piStep, QString("H")}, {piOffsetX, QString("999999")},
                          {piOffsetX, QString("mm")}};
    const std::string before = Saved(editor, "before.sfd");
    for (const Case& c : cases) {
        if (c.Id == piOffsetX) SelectLoose(editor, {text});
        else Select(editor, {note});
        // The cell is read before the edit, because after the refusal it must show this text again
        // and not what was typed.
        const std::string shown = Shown(editor, c.Id);
        const int undo = score.GetUndoCount();
        const size_t messages = Host->Messages.size();
        Enter(editor, c.Id, c.Value);
        ASSERT_EQ(Host->Messages.size(), messages + 1) << c.Id << " " << c.Value.toString().toStdString();
        EXPECT_EQ(Host->Messages.back().Caption, "Warning");
        EXPECT_EQ(Host->Messages.back().Text, "Error value!");
        EXPECT_EQ(score.GetUndoCount(), undo) << c.Id;
        EXPECT_EQ(Shown(editor, c.Id), shown) << c.Id;
    }
    EXPECT_EQ(Saved(editor, "after.sfd"), before);
    EXPECT_EQ(VariantToInt(text->GetPropertyValue(TQVViewStyle::vsComposition, piOffsetX)), 40);

    // A length that fits: typed in millimetres, written in eighths.
    SelectLoose(editor, {text});
    Enter(editor, piOffsetX, QString("2.6"));
    // 2.6 mm is 78.614 eighths and is stored as the whole number 78. That is 2.58 mm, so the cell
    // still shows 2.6mm.
    EXPECT_EQ(VariantToInt(text->GetPropertyValue(TQVViewStyle::vsComposition, piOffsetX)), 78);
    EXPECT_EQ(Shown(editor, piOffsetX), "2.6mm");
}

// A refusal by the check ahead of the change leaves everything alone, but here the setter itself
// fails halfway. The first note keeps its new size, and the undo step must exist so that the user
// can take it back.
TEST_F(PropertyValuesTest, SecondItemRefusingKeepsTheFirstAndOneUndoRestoresBoth) {
    TFFileEditor& editor = OpenPanel();
    TQVScore& score = *editor.QVScore;
    TQVMeasure* second = score.GetPiece(0)->GetPart(0)->GetMeasure(1);
    auto* refusing = new RefusingNote(second);
    refusing->SetType(itNote);
    // Copies a real note's record directly, as setting the properties one by one would throw.
    refusing->CopyRecord(*static_cast<TQVNote*>(Items(editor, 1)[0]));
    score.Relayout(0, -1, -1);
    // Saved once the extra note is in the score, so the comparison after the undo sees only the
    // edit.
    const std::string before = Saved(editor, "before.sfd");
    // The order matters: the note that accepts the value comes first, so it is already written
    // when the second one throws.
    Select(editor, {Items(editor, 0)[1], refusing});
    const int undo = score.GetUndoCount();
    Enter(editor, piSize, 150);
    ASSERT_EQ(Host->Messages.size(), 1u);
    EXPECT_EQ(Host->Messages[0].Text, "Error value!");
    EXPECT_EQ(VariantToInt(Items(editor, 0)[1]->GetPropertyValue(TQVViewStyle::vsComposition, piSize)), 150);
    ASSERT_EQ(score.GetUndoCount(), undo + 1);
    score.Undo(1);
    EXPECT_EQ(Saved(editor, "undone.sfd"), before);
}

TEST_F(PropertyValuesTest, ListAndYesNoRowsWriteTheirEntry) {
    TFFileEditor& editor = OpenPanel();
    TQVScore& score = *editor.QVScore;
    // A chord of C and E: C raised to G sorts after E.
    TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    auto* low = static_cast<TQVNote*>(Items(editor, 0)[0]);
    auto* high = static_cast<TQVNote*>(CreateItem(itNote, measure));
    high->CopyRecord(*low);
    // Steps count from C as 0, so 2 is E and the G entered below is 4.
    high->SetPropertyValue(TQVViewStyle::vsAll, piStep, 2);
    // Both notes carry the chord flag, set straight in their records, before the chord is sorted.
    for (TQVNote* n : {low, high}) n->Data().SetBit(NoteRec::ViewFlags, NoteFlag::Chord, true);
    measure->SortItems();
    measure->SortChordNotes(MeasureItem::AddressOf(*measure, low), 0, true, false);
    score.Relayout(0, -1, -1);
    // The starting order must be known, or the reversed order checked after the edit would prove
    // nothing.
    ASSERT_LT(measure->IndexOfItem(low), measure->IndexOfItem(high));
    Select(editor, {low});
    Enter(editor, piStep, QString("G"));
    EXPECT_EQ(VariantToInt(low->GetPropertyValue(TQVViewStyle::vsComposition, piStep)), 4);
    EXPECT_GT(measure->IndexOfItem(low), measure->IndexOfItem(high)) << "the chord sorted again";

    // Yes/No: the second entry writes false, the first true; the chord's
    // other note follows.
    TQVNote* lone = static_cast<TQVNote*>(Items(editor, 0)[1]);
    Select(editor, {lone});
    Enter(editor, piStemUp, QString("No"));
    EXPECT_FALSE(lone->IsStemUp(TQVViewStyle::vsComposition));
    Enter(editor, piStemUp, QString("Yes"));
    EXPECT_TRUE(lone->IsStemUp(TQVViewStyle::vsComposition));
    Select(editor, {low});
    Enter(editor, piStemUp, QString("No"));
    // Only low is selected; the change is checked on high, the chord's other note.
    EXPECT_FALSE(high->IsStemUp(TQVViewStyle::vsComposition));
}

// Selecting one beamed note and turning its stem must turn the whole group and stop at the group's
// end.
TEST_F(PropertyValuesTest, StemDirectionGoesToTheBeamGroup) {
    TFFileEditor& editor = OpenPanel();
    TQVScore& score = *editor.QVScore;
    // Eight eighths in the first measure, beamed by the beats.
    TQVMeasure* measure = score.GetPiece(0)->GetPart(0)->GetMeasure(0);
    std::vector<TQVItem*> notes = Items(editor, 0);
    // The measure starts with four notes; four copies of the first note's record make eight.
    for (int i = 0; i < 4; ++i) CreateItem(itNote, measure)->Data() = notes[0]->Data();
    // The list is a snapshot, so it is fetched again after notes are added and again after the
    // sorting below.
    notes = Items(editor, 0);
    for (size_t i = 0; i < notes.size(); ++i) {
        // The copies share the first note's position until now. At 64 units to an eighth, the
        // notes start at 0, 64, 128 and so on up to 448.
        notes[i]->Data().SetU16(NoteRec::Position, static_cast<uint16_t>(64 * i));
        notes[i]->Data().SetU16(NoteRec::Duration, 64);
        notes[i]->Data().SetU16(NoteRec::Length, 64);
    }
    // Beaming works on the new positions and lengths, so the notes are sorted first, then beamed,
    // then laid out.
    measure->SortItems();
    measure->ApplyBeamingStyle();
    score.Relayout(0, -1, -1);
    notes = Items(editor, 0);
    auto* first = static_cast<TQVNote*>(notes[0]);
    ASSERT_NE(first->FBeamGroup, 0);
    std::vector<TQVNote*> group, others;
    for (TQVItem* item : notes)
        (static_cast<TQVNote*>(item)->FBeamGroup == first->FBeamGroup ? group : others)
            .push_back(static_cast<TQVNote*>(item));
    // At least two notes are needed to see the change spread, and at least one outside the group
    // to see it stop.
    ASSERT_GE(group.size(), 2u);
    ASSERT_FALSE(others.empty());
    // Stems outside the group start upwards, so a change that spreads too far shows up as a false.
    for (TQVNote* note : others) note->SetPropertyValue(TQVViewStyle::vsAll, piStemUp, true);
    Select(editor, {first});
    Enter(editor, piStemUp, QString("No"));
    for (TQVNote* note : group) EXPECT_FALSE(note->IsStemUp(TQVViewStyle::vsComposition)) << note->Position();
    for (TQVNote* note : others) EXPECT_TRUE(note->IsStemUp(TQVViewStyle::vsComposition)) << note->Position();
}

// A chooser may answer long after it was opened. The test opens it on the head colour, moves to
// the stem colour and only then reports, so the value must land in the stem.
TEST_F(PropertyValuesTest, ColourPickGoesToTheRowCurrentWhenItReports) {
    TFFileEditor& editor = OpenPanel();
    std::function<void(uint32_t)> report;
    uint32_t offered = 1;
    // Takes the place of the real colour popup: it keeps the offered colour and the callback, so
    // the test decides when the pick arrives.
    editor.PropertyChoosers.ChooseColor = [&](uint32_t current, QPoint, std::function<void(uint32_t)> chosen) {
        offered = current;
        report = std::move(chosen);
    };
    TQVItem* note = Items(editor, 0)[0];
    note->SetPropertyValue(TQVViewStyle::vsAll, piHeadColor, 0x0000FF);
    Select(editor, {note});
    MakeCurrent(editor, RowOf(editor, piHeadColor));
    editor.PVPropertiesEditButtonClick();
    ASSERT_TRUE(report);
    EXPECT_EQ(offered, 0x0000FFu);
    MakeCurrent(editor, RowOf(editor, piStemColor));
    report(0x123456);
    EXPECT_EQ(VariantToInt(Items(editor, 0)[0]->GetPropertyValue(TQVViewStyle::vsComposition, piStemColor)), 0x123456);
    EXPECT_EQ(VariantToInt(Items(editor, 0)[0]->GetPropertyValue(TQVViewStyle::vsComposition, piHeadColor)), 0x0000FF);

    // The list choosers report an index into the values they offered.
    std::vector<QVariant> values;
    std::function<void(int)> pick;
    editor.PropertyChoosers.ChooseFromList = [&](TQVPropertyShow, const std::vector<QVariant>& offeredValues,
                                                 const QStringList&, QPoint, std::function<void(int)> chosen) {
        values = offeredValues;
        pick = std::move(chosen);
    };
    // The pick above changed the note and rebuilt the panel, so note and row are fetched anew.
    Select(editor, {Items(editor, 0)[0]});
    MakeCurrent(editor, RowOf(editor, piBrackets));
    editor.PVPropertiesEditButtonClick();
    ASSERT_EQ(values.size(), 4u);
    // The number is a place in the offered list, not the value itself; here place 3 holds the
    // value 3.
    pick(3);
    EXPECT_EQ(VariantToInt(Items(editor, 0)[0]->GetPropertyValue(TQVViewStyle::vsComposition, piBrackets)), 3);
}

// The visible popup of a class, nil when none is open.
template <class TPopup> TPopup* OpenPopup() {
    // The cast also matches derived classes, so asking for TQVStylePopup finds a style popup of
    // any kind. Hidden ones are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* popup = dynamic_cast<TPopup*>(widget); popup && popup->isVisible()) return popup;
    return nullptr;
}

// A rectangle's row of the id with a value opens its popup (Open finds
// it), which shows the value pressed; a click writes another value. The
// row is picked from twice: the first pick rebuilds the panel's rows.
struct TStylePopupCase {
    // For the colour popup, Run clicks fixed buttons: 6 must be Before, 10 must be Clicked and 2
    // must be ClickedAgain. For the other popups the button is found from the value, so any value
    // the popup offers will do.
    int Id;
    int Before;
    std::function<TQVStylePopup*()> Open;
    int Clicked;
    int ClickedAgain;
};

class StylePopupRowTest : public PropertyValuesTest {
protected:
    // Goes through the row twice, as the first pick discards the rows; a popup or handler that
    // held on to the old row would fail on the second.
    void Run(const TStylePopupCase& c) {
        TFFileEditor& editor = OpenPanel();
        TQVItem* rectangle = Loose(itRectangle);
        rectangle->SetPropertyValue(TQVViewStyle::vsAll, c.Id, c.Before);
        SelectLoose(editor, {rectangle});
        MakeCurrent(editor, RowOf(editor, c.Id));
        editor.PVPropertiesEditButtonClick();
        TQVStylePopup* popup = c.Open();
        ASSERT_NE(popup, nullptr);
        if (auto* colours = dynamic_cast<TFColors*>(popup)) {
            EXPECT_TRUE(colours->ColorButton(6)->Down()) << "red, the current colour";
            colours->ColorButton(10)->Click();
        } else {
            EXPECT_EQ(popup->PressedButton(), popup->ButtonOfValue(c.Before));
            popup->ButtonOfValue(c.Clicked)->Click();
        }
        EXPECT_EQ(VariantToInt(rectangle->GetPropertyValue(TQVViewStyle::vsComposition, c.Id)), c.Clicked);
        // Deletion by deleteLater waits for the event loop. Sending those events here removes the
        // first popup, so the second search cannot find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenPopup<TQVStylePopup>(), nullptr);

        // The loose item is no score object: the window's selection drops
        // it with the edit, and the panel its rows. Selected again, the
        // row is picked from once more.
        SelectLoose(editor, {rectangle});
        // The node used for the first pick belongs to the rows that were dropped, so it is not
        // used again.
        TECPropertyNode* row = RowOf(editor, c.Id);
        ASSERT_TRUE(row);
        MakeCurrent(editor, row);
        editor.PVPropertiesEditButtonClick();
        popup = c.Open();
        ASSERT_NE(popup, nullptr);
        if (auto* colours = dynamic_cast<TFColors*>(popup)) colours->ColorButton(2)->Click();
        else popup->ButtonOfValue(c.ClickedAgain)->Click();
        EXPECT_EQ(VariantToInt(rectangle->GetPropertyValue(TQVViewStyle::vsComposition, c.Id)), c.ClickedAgain);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(StylePopupRowTest, LineStyle) { Run({piLineStyle, 2, [] { return OpenPopup<TFLineStyles>(); }, 4, 1}); }
TEST_F(StylePopupRowTest, FillStyle) { Run({piBrushStyle, 6, [] { return OpenPopup<TFBrushStyles>(); }, 1, 3}); }
TEST_F(StylePopupRowTest, FillColour) {
    // Colours hold red in the low byte: 0x0000FF is red and 0x000080 dark red. The three values
    // must stay in step with the button numbers in Run.
    Run({piFillColor, 0x0000FF, [] { return OpenPopup<TFColors>(); }, 0x800080, 0x000080});
}

// The chooser hook is left as it is here, so the real list opens; it is a top-level window and is
// found by its object name.
TEST_F(PropertyValuesTest, PopupListDrawsTheValuesAndAppliesThePick) {
    TFFileEditor& editor = OpenPanel();
    TQVItem* note = Items(editor, 0)[0];
    Select(editor, {note});
    MakeCurrent(editor, RowOf(editor, piHeadStyle));
    editor.PVPropertiesEditButtonClick();
    QListWidget* list = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "PropertyChooserList" && widget->isVisible()) list = qobject_cast<QListWidget*>(widget);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 5) << "the standard heads";
    EXPECT_TRUE(SaveDocumentGrab(*list, "propertypanel-heads", 2));
    // Entries count from 0, so this is the one at index 3, and 3 is the head style expected after
    // the click.
    const QRect third = list->visualItemRect(list->item(3));
    // The events go to the viewport, the widget in which a list view takes its mouse input, with
    // positions relative to it.
    QMouseEvent press(QEvent::MouseButtonPress, third.center(), list->viewport()->mapToGlobal(third.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, third.center(), list->viewport()->mapToGlobal(third.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(VariantToInt(Items(editor, 0)[0]->GetPropertyValue(TQVViewStyle::vsComposition, piHeadStyle)), 3);
    QApplication::processEvents();
}

// Painting needs no editor, only a painter on a small image, so the test stands outside the
// fixture.
TEST(PropertyValuePainters, DrawTheValueOrNothing) {
    struct Case {
        TQVPropertyShow Show;
        QVariant Value;
        QPoint Probe;
        QRgb Expected;
    };
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    // Each case checks one pixel of a 60 by 18 image. The value 0x0000FF must come out as pure
    // red, since the low byte is red. The white swatch tells the black frame at x = 4 from the
    // untouched margin at x = 2.
    const Case cases[] = {
        {TQVPropertyShow::Colour, qlonglong(0x0000FF), {30, 9}, qRgb(255, 0, 0)},
        {TQVPropertyShow::Colour, QString("none"), {30, 9}, black},
        {TQVPropertyShow::Colour, qlonglong(0xFFFFFF), {4, 9}, black}, // the frame
        {TQVPropertyShow::Colour, qlonglong(0xFFFFFF), {2, 9}, white}, // the inset
        {TQVPropertyShow::FillStyle, 0, {30, 9}, black},
        {TQVPropertyShow::FillStyle, 1, {30, 9}, white},
        {TQVPropertyShow::LineStyle, 0, {30, 9}, black},
        {TQVPropertyShow::HeadStyle, 2, {9, 8}, black},
    };
    for (const Case& c : cases) {
        QImage image(60, 18, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            EXPECT_TRUE(PaintPropertyValue(painter, c.Show, image.rect(), c.Value, {}));
        }
        EXPECT_EQ(image.pixel(c.Probe), c.Expected) << int(c.Show) << " " << c.Value.toString().toStdString();
    }
    // Values that draw nothing: the clear pen, a note value or style out of
    // range.
    const Case blanks[] = {{TQVPropertyShow::LineStyle, 5, {}, 0},
                           {TQVPropertyShow::NoteValue, 1024, {}, 0},
                           {TQVPropertyShow::HeadStyle, 99, {}, 0},
                           {TQVPropertyShow::Bracket, 0, {}, 0}};
    for (const Case& c : blanks) {
        QImage image(60, 18, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PaintPropertyValue(painter, c.Show, image.rect(), c.Value, {});
        }
        QImage blank(60, 18, QImage::Format_RGB32);
        blank.fill(Qt::white);
        EXPECT_EQ(image, blank) << int(c.Show);
    }
    // The image is left unfilled, as only the returned false counts: a length is not a kind this
    // function paints.
    QImage image(60, 18, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_FALSE(PaintPropertyValue(painter, TQVPropertyShow::Length, image.rect(), 1, {}));
}

// The note head's "Hidden" box shows and writes the opposite of the note's
// visible flag.
TEST_F(PropertyValuesTest, HiddenBoxIsTheOppositeOfVisible) {
    TFFileEditor& editor = OpenPanel();
    TQVItem* note = Items(editor, 0)[0];
    Select(editor, {note});
    // The rest of the test relies on the note starting visible, so that each entry below really
    // flips the flag.
    ASSERT_TRUE(VariantToBool(note->GetPropertyValue(TQVViewStyle::vsComposition, piVisible)));
    EXPECT_FALSE(RowOf(editor, piVisible)->GetValue(0).toBool());
    Enter(editor, piVisible, true);
    EXPECT_FALSE(VariantToBool(note->GetPropertyValue(TQVViewStyle::vsComposition, piVisible)));
    EXPECT_TRUE(RowOf(editor, piVisible)->GetValue(0).toBool());
    // Going back checks the other direction, so a handler that could only hide the note would fail
    // here.
    Enter(editor, piVisible, false);
    EXPECT_TRUE(VariantToBool(note->GetPropertyValue(TQVViewStyle::vsComposition, piVisible)));
}

} // namespace
} // namespace qvtest

