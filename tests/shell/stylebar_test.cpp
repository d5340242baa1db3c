// The style bar: its setters' rules, typing into its fields, restyling the
// selection, showing a selection's style without making it the user's, the
// font menus and the presentation of new items.
#include "tests/shell/toolfakes.h"

#include "controls/menus/contextmenu.h"
#include "controls/menus/menuwindow.h"
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"
#include "editor/tools/popups/stylepopups.h"
#include "controls/buttons/charbutton.h"
#include "layout/layoutrecords.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/musichelpers.h"
#include "model/score.h"
#include "model/text.h"
#include "tests/document/selectedtext.h"
#include "playback/catalogs/styles.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

namespace {

using namespace qv;
using namespace qvtest;

// Drives the bar through its setters and handlers and compares three places: the bar's current
// values, its saved style, which is the user's own, and the settings file. A shown selection
// changes the first only, and many of the tests check just that difference.
class StyleBarTest : public ToolFixture {
protected:
    TQVStyleBar& Bar() { return *Form->StyleBar(); }
    // The values as the settings file holds them now (Music).
    qv::TQVSettingsStore File() const { return qv::TQVSettingsStore(IniFile().string()); }
    // The stored values are read through a newly made store, not the bar's, so a value counts only
    // once it has reached the file. The fallbacks are values no test expects, so a missing key
    // fails. StoredBool takes its fallback from the caller, who passes the opposite of what is
    // expected.
    int StoredInt(const char* name) const { return File().ReadRegInteger("Music", name, -999); }
    double StoredFloat(const char* name) const { return File().ReadRegFloat("Music", name, -999); }
    std::string StoredText(const char* name) const { return File().ReadRegString("Music", name, "(none)"); }
    bool StoredBool(const char* name, bool fallback) const { return File().ReadRegBool("Music", name, fallback); }
    TQVText* AddSelectedText(TFFileEditor& editor, const std::string& font, float size, uint32_t color,
                             uint8_t flags = 0) {
        return SelectPageText(editor, Entries, font, size, color, flags);
    }
    void Deselect(TFFileEditor& editor) {
        // Both parts are needed: the window keeps a list of selected objects and, apart from it, a
        // flag that items are selected.
        editor.QVWindow->FSelObjects.clear();
        editor.QVWindow->SetItemsSelected(false);
    }
    // Handed to SelectPageText at each selection. As a member it lasts through the whole test
    // body, longer than the call that fills the selection.
    std::vector<std::unique_ptr<TQVCalcItem>> Entries;
};

TEST_F(StyleBarTest, SettersKeepTheirRulesShowAndWrite)
{
    MakeToolForm();
    struct Scale {
        int Given, Held;
    };
    // The scale is held between 50 and 150, so 49 becomes 50 and 151 becomes 150. 0 is the
    // exception: it gives 100 and not the lower limit, so it must be handled before the range.
    for (const Scale& c : {Scale{49, 50}, Scale{0, 100}, Scale{151, 150}, Scale{75, 75}}) {
        Bar().SetFontScale(c.Given);
        EXPECT_EQ(Bar().Current().FontScale, c.Held) << c.Given;
        EXPECT_EQ(Bar().EFontScale->text().toInt(), c.Held) << c.Given;
        EXPECT_EQ(StoredInt("FontScale"), c.Held) << c.Given;
    }
    Bar().SetFontSize(-3);
    EXPECT_EQ(Bar().Current().FontSize, 0);
    EXPECT_EQ(Bar().EFontSize->text(), "0");
    // The field shows the size rounded to a whole number, while the file keeps the fraction: 13.6
    // is shown as 14 and stored as 13.6.
    Bar().SetFontSize(13.6);
    EXPECT_EQ(Bar().EFontSize->text(), "14");
    EXPECT_DOUBLE_EQ(StoredFloat("FontSize"), 13.6);

    // Typing: a number through the setter's rules, anything else the default.
    struct Typed {
        QLineEdit* Field;
        const char* Text;
        double Held;
        const char* Setting;
    };
    // Text that is no number gives the default, 10 for the size and 100 for the scale. A number
    // out of range is limited instead: -3 becomes size 0, 999 becomes scale 150 and 20 becomes 50.
    const Typed typed[] = {
        {Bar().EFontSize, "abc", 10, "FontSize"}, {Bar().EFontSize, "-3", 0, "FontSize"},
        {Bar().EFontSize, "12", 12, "FontSize"},   {Bar().EFontScale, "999", 150, "FontScale"},
        {Bar().EFontScale, "x", 100, "FontScale"}, {Bar().EFontScale, "20", 50, "FontScale"},
    };
    for (const Typed& t : typed) {
        // Setting the text from code is not the same as typing for a QLineEdit, so the field's
        // change handler is called by hand after it.
        t.Field->setText(t.Text);
        if (t.Field == Bar().EFontSize) {
            Bar().EFontSizeChange();
            EXPECT_EQ(Bar().Current().FontSize, t.Held) << t.Text;
        } else {
            Bar().EFontScaleChange();
            EXPECT_EQ(Bar().Current().FontScale, t.Held) << t.Text;
        }
        // The size is stored as a float and the scale as an integer, so each is read back with its
        // own type.
        EXPECT_DOUBLE_EQ(t.Field == Bar().EFontSize ? StoredFloat(t.Setting) : StoredInt(t.Setting), t.Held) << t.Text;
    }

    // Flags set the five checks and write the five values; the colour.
    Bar().SetFontStyle(1 | 4 | 16);
    // In the flags 1 is bold, 2 italic and 4 underline, so 1 | 4 | 16 leaves italic off.
    EXPECT_TRUE(Bar().MIBold->Checked());
    EXPECT_FALSE(Bar().MIItalic->Checked());
    EXPECT_TRUE(Bar().MIUnderline->Checked());
    EXPECT_TRUE(StoredBool("FontBold", false));
    // The key is spelt FontUnderlite in the settings. Any other spelling would only return the
    // fallback.
    EXPECT_TRUE(StoredBool("FontUnderlite", false));
    EXPECT_FALSE(StoredBool("FontItalic", true));
    Bar().SetTextColor(0x0000FF);
    EXPECT_EQ(StoredInt("TextColor"), 0xFF);
}

TEST_F(StyleBarTest, StoredValuesAreReadThroughTheRules)
{
    {
        // The file has to be written before the form is made, because the bar takes its values
        // from it then. The block ends this store first.
        qv::TQVSettingsStore store(IniFile().string());
        store.WriteRegInteger("Music", "FontScale", 400);
        store.WriteRegFloat("Music", "FontSize", -8);
        store.WriteRegInteger("Music", "NoteStyle", 7);
        store.WriteRegBool("Music", "FontItalic", true);
    }
    MakeToolForm();
    // Stored values pass the same limits as set ones: 400 becomes 150 and -8 becomes 0. The
    // unknown note style 7 falls back to 0, which is Classic.
    EXPECT_EQ(Bar().Current().FontScale, 150);
    EXPECT_EQ(Bar().Current().FontSize, 0);
    EXPECT_EQ(Bar().Current().NoteStyle, 0);
    // The 2 comes from the stored FontItalic. The 16 is on although this test wrote nothing for
    // it, so it is on by default.
    EXPECT_EQ(Bar().Current().FontStyle, 2 | 16);
    EXPECT_EQ(Bar().ENoteStyle->text(), "Classic");
    EXPECT_EQ(Bar().SavedStyle().FontScale, 150);
}

TEST_F(StyleBarTest, BoldRestylesTheSelectionOrBecomesTheUsersStyle)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");

    // Nothing selected: the style of later items, stored and snapshot.
    Bar().MIBold->SetChecked(true);
    // Checking the item does not apply anything by itself; the handler reads the checks and acts
    // on them.
    Bar().MIBoldClick();
    EXPECT_TRUE(StoredBool("FontBold", false));
    EXPECT_EQ(Bar().SavedStyle().FontStyle, 1 | 16);
    // The open document's score takes the new default at once, so later items in it get the style.
    EXPECT_EQ(editor.QVScore->FDefaultFontStyle, 1 | 16);

    // Two bold texts selected (the bar shows them bold): both become italic
    // too; the snapshot takes the flags and keeps the other values.
    Bar().SetFontSize(11);
    TQVText* a = AddSelectedText(editor, "Arial", 14, 0, 1 | 16);
    TQVText* b = AddSelectedText(editor, "Arial", 9, 0, 1 | 16);
    // Read before the click and compared after it, so that the sizes of the selected texts, 14 and
    // 9, cannot slip into the user's style along with the flags.
    const double savedSize = Bar().SavedStyle().FontSize;
    Bar().MIItalic->SetChecked(true);
    // The handler takes its flags from all the checks, not only from bold, so it serves for the
    // italic change as well.
    Bar().MIBoldClick();
    // The mask keeps the bold and italic bits, 1 and 2. Both must be set, which shows that italic
    // was added without losing bold.
    EXPECT_EQ(a->Data().U8(TextRec::FontStyle) & 3, 3);
    EXPECT_EQ(b->Data().U8(TextRec::FontStyle) & 3, 3);
    EXPECT_EQ(Bar().SavedStyle().FontStyle, 1 | 2 | 16);
    EXPECT_EQ(Bar().SavedStyle().FontSize, savedSize);
    // One undo step.
    EXPECT_EQ(editor.QVScore->GetUndoCount(), 1);
}

// While the lyric lane is the document's current editor the bar shows the
// caret syllable's style (not stored), its values go to the selected
// syllables, and the keyboard goes back to the lane, not the score window.
TEST_F(StyleBarTest, ALyricLaneShowsItsCaretStyleAndTakesTheBarsValues)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    Bar().SetTextFontName("Courier New");
    Bar().SetTextColor(0x808080);
    // Makes the values just set the user's own style, the one that must survive while the lane
    // shows another.
    Bar().TakeStyleSnapshot();
    auto* lyric = static_cast<TQVLyric*>(
        CreateItem(itLyric, editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)));
    lyric->Lines = {"la"};
    // For a lyric, Text is the font name, which the bar shows further down; the syllables are in
    // Lines.
    lyric->Text = "Arial";
    lyric->Data().SetI32(LyricRec::Color, 0x0000FF);
    // The lyric was filled in directly, so the layout is redone before the lane is opened on it.
    editor.QVScore->Relayout(0, -1, -1);
    editor.ToggleLyricLane();
    auto* lane = dynamic_cast<TQVLyricEditor*>(editor.FirstLane(TQVLaneKind::lkLyrics));
    ASSERT_NE(lane, nullptr);
    // The form on a window of its own (the fixture's tabs hold none).
    editor.PClient->resize(1000, 600);
    editor.PClient->show();
    editor.PClient->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(lane->isVisible());
    // A widget gets the keyboard focus only in an active window, so the window is shown and
    // activated first. The bar follows the lane only once it is the focused one, which is checked
    // before anything else.
    lane->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(editor.FFocusedLane.data(), lane);

    EXPECT_EQ(Bar().EFontName->text(), "Arial");
    EXPECT_EQ(Bar().Current().Color, 0x0000FFu);
    EXPECT_EQ(StoredText("FontName"), "Courier New") << "a shown style is not stored";
    EXPECT_EQ(Bar().SavedStyle().FontName, "Courier New");

    lane->SelectAll();
    Bar().MIBold->SetChecked(true);
    Bar().MIBoldClick();
    EXPECT_EQ(lyric->Data().U8(LyricRec::FontStyle) & 1, 1);
    EXPECT_EQ(editor.QVScore->GetUndoCount(), 1);
    // Lets focus changes that are still queued take place, so that the check sees where the
    // keyboard ends up.
    QApplication::processEvents();
    EXPECT_EQ(editor.FFocusedLane.data(), lane) << "the lane keeps the keyboard";
    Bar().TextColorChosen(0x00FF00);
    EXPECT_EQ(lyric->Data().I32(LyricRec::Color), 0x00FF00);
}

TEST_F(StyleBarTest, SelectionStyleIsShownAndTheUsersComesBack)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    Bar().SetTextFontName("Courier New");
    Bar().SetFontSize(11);
    Bar().SetTextColor(0x808080);
    // This is the style the bar returns to when the selection is gone.
    Bar().TakeStyleSnapshot();

    AddSelectedText(editor, "Arial", 14, 0x0000FF);
    // True makes the bar show the selected text's values. The same call with false, after the
    // deselection, brings the saved ones back.
    editor.ShowSelectionStyle(true);
    EXPECT_EQ(Bar().EFontName->text(), "Arial");
    EXPECT_EQ(Bar().EFontSize->text(), "14");
    EXPECT_EQ(Bar().Current().Color, 0x0000FFu);
    // Shown, not stored.
    EXPECT_EQ(StoredText("FontName"), "Courier New");
    EXPECT_EQ(StoredFloat("FontSize"), 11);
    EXPECT_EQ(StoredInt("TextColor"), 0x808080);

    Deselect(editor);
    editor.ShowSelectionStyle(false);
    EXPECT_EQ(Bar().EFontName->text(), "Courier New");
    EXPECT_EQ(Bar().EFontSize->text(), "11");
    EXPECT_EQ(Bar().Current().Color, 0x808080u);
}

TEST_F(StyleBarTest, ClosingKeepsTheUsersStyleStored)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    Bar().SetFontSize(11);
    Bar().TakeStyleSnapshot();
    AddSelectedText(editor, "Arial", 14, 0);
    editor.ShowSelectionStyle(true);
    // The up arrow restyles the selection (15) and writes the bar's size.
    Bar().MIFontSizeStep(true);
    // The step starts from the shown 14, so the file now holds the selection's size rather than
    // the user's 11. Closing has to put that right.
    EXPECT_EQ(StoredFloat("FontSize"), 15);
    // The restyled document is not saved.
    AnswerBoxes({qv::mrNo});
    EXPECT_TRUE(Form->close());
    // Closing writes the saved style's size over the 15 left by the step.
    EXPECT_EQ(StoredFloat("FontSize"), 11);
}

TEST_F(StyleBarTest, TypedFontNameIsTakenOnlyWhenInstalled)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    const auto families = TQVStyleBar::InstalledFamilies();
    ASSERT_FALSE(families.empty());
    const std::string installed = families.back();
    TQVText* text = AddSelectedText(editor, "Arial", 12, 0);

    Bar().EFontName->setText(QString::fromStdString(installed));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in the field commits the name just as EFontNameCommit does below: it goes to the bar,
    // the selected text and the file.
    QApplication::sendEvent(Bar().EFontName, &enter);
    EXPECT_EQ(Bar().Current().FontName, installed);
    EXPECT_EQ(text->FontName, installed);
    EXPECT_EQ(StoredText("FontName"), installed);

    Bar().EFontName->setText("No Such Family 123");
    Bar().EFontNameCommit();
    // An unknown family is dropped and the field goes back to the last accepted name; the selected
    // text is not touched.
    EXPECT_EQ(Bar().EFontName->text().toStdString(), installed);
    EXPECT_EQ(Bar().Current().FontName, installed);
    EXPECT_EQ(text->FontName, installed);
}

TEST_F(StyleBarTest, FontMenuAndDefaultFont)
{
    MakeToolForm();
    const auto families = TQVStyleBar::InstalledFamilies();
    // The comparison must be strictly below zero, so the list is sorted without regard to case and
    // also has no two names that differ in case alone.
    for (size_t i = 1; i < families.size(); ++i)
        EXPECT_LT(QString::fromStdString(families[i - 1]).compare(QString::fromStdString(families[i]), Qt::CaseInsensitive), 0);
    Bar().SetTextFontName(families.back());
    // Returns the index of the underlined entry. "Default" is at 0 and the families follow from 1,
    // so the last of n families is at n.
    const int underlined = Bar().BuildFontMenu();
    TECMenuItem* root = Bar().CMFontName->Item();
    ASSERT_EQ(root->GetCount(), static_cast<int>(families.size()) + 1);
    EXPECT_EQ(root->GetItem(0), Bar().MIDefault);
    EXPECT_EQ(underlined, static_cast<int>(families.size()));
    EXPECT_TRUE(root->GetItem(underlined)->Font().Underline);
    EXPECT_EQ(root->GetItem(1)->ShortCutText(), "ABCDabcd ");
    // Built again with another font: the entries are reused, not added.
    Bar().MIDefaultClick();
    EXPECT_EQ(Bar().EFontName->text(), "Default");
    EXPECT_EQ(Bar().GetTextFontName(), "");
    // With no font name set the index returned is 1, the first family's, not that of "Default".
    EXPECT_EQ(Bar().BuildFontMenu(), 1);
    EXPECT_EQ(root->GetCount(), static_cast<int>(families.size()) + 1);

    // "Default": new items carry no font name; style id 0 no style item.
    TQVPresentation presentation;
    Form->GetPresentation(0, true, 3, 4, presentation);
    EXPECT_EQ(presentation.FontName, "");
    EXPECT_EQ(presentation.StyleItem, nullptr);
    EXPECT_EQ(presentation.OffsetX, 3);
    EXPECT_EQ(presentation.Coordinated, 1);
    EXPECT_EQ(presentation.FontStyle, Bar().Current().FontStyle);
    // The same call with the setting off gives Coordinated 0 although its second argument is still
    // true. The presentation is reused, so the 0 must have been written over the earlier 1.
    Form->Settings().SetUseCoordinationStyle(false);
    Form->GetPresentation(0, true, 0, 0, presentation);
    EXPECT_EQ(presentation.Coordinated, 0);

    // The music-font menu: Classic, Jazz and the installed catalog fonts.
    Bar().BuildMusicFontMenu();
    TECMenuItem* music = Bar().CMNoteStyle->Item();
    // How many catalog fonts follow depends on the machine, so only the two fixed entries are
    // counted on.
    ASSERT_GE(music->GetCount(), 2);
    EXPECT_EQ(music->GetItem(0)->Caption(), "Classic");
    EXPECT_TRUE(music->GetItem(0)->Font().Underline);
    Bar().MINormalClick(Bar().MIJass);
    EXPECT_EQ(Bar().Current().NoteStyle, 1);
    EXPECT_EQ(Bar().ENoteStyle->text(), "Jazz");
    EXPECT_EQ(StoredInt("NoteStyle"), 1);
}

TEST_F(StyleBarTest, ColourRecoloursTheSelectionAndReachesTheScoreLater)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    TQVText* text = AddSelectedText(editor, "Arial", 12, 0);
    // Takes the place of the colour popup and answers at once, so the text is already recoloured
    // when the click returns.
    Bar().ChooseColor = [](uint32_t, std::function<void(uint32_t)> chosen) { chosen(0x00FF00); };
    Bar().MITextColorDropDownClick();
    EXPECT_EQ(text->Data().U32(TextRec::Color), 0x00FF00u);
    // Choosing a colour changes the selection and the bar but not yet the score's colour for new
    // items; ApplyInsertDefaults hands that over.
    EXPECT_EQ(editor.QVScore->NewItemColor, 0u);
    editor.ApplyInsertDefaults();
    EXPECT_EQ(editor.QVScore->NewItemColor, 0x00FF00u);
}

TEST_F(StyleBarTest, ColourPopupOpensUnderTheButtonAndItsPickRecolours)
{
    MakeToolForm();
    TFFileEditor& editor = AddTwoWindowDocument("a.sfd");
    TQVText* text = AddSelectedText(editor, "Arial", 12, 0);
    Bar().SetTextColor(0x800000);
    Bar().MITextColorDropDownClick();
    TFColors* popup = nullptr;
    // ChooseColor is not set here, so the real popup opens. The click returns while it is still
    // open, and it is looked up among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<TFColors*>(w); p && p->isVisible()) popup = p;
    ASSERT_NE(popup, nullptr);
    // Colour values have blue in the high byte: 0x800000 is navy, and the 0x0000FF picked below is
    // red.
    EXPECT_TRUE(popup->ColorButton(9)->Down()) << "navy, the colour now";
    QPointer<QWidget> alive(popup);
    popup->ColorButton(6)->Click();
    EXPECT_EQ(text->Data().U32(TextRec::Color), 0x0000FFu);
    EXPECT_EQ(Bar().Current().Color, 0x0000FFu);
    // Delivers the popup's deferred deletion now, as no event loop runs in the test to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A picture of the style bar.
TEST_F(StyleBarTest, Grab)
{
    MakeToolForm();
    Bar().SetFontStyle(1 | 16);
    Bar().SetTextColor(0x0000FF);
    Form->resize(1000, 200);
    Bar().TBSettings->show();
    // Only the saving is checked; the picture is there to be looked at and is compared with
    // nothing.
    EXPECT_TRUE(SaveShellGrab(*Bar().TBSettings, "stylebar"));
}

} // namespace
