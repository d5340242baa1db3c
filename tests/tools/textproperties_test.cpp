// The text properties dialog: filling it as the document form does, the
// default font row, the preview's background, the music font and its
// symbols, the size presets, refusing a text without any character, its
// two settings, and the real main form's text commands running it.
#include <gtest/gtest.h>

#include "controls/buttons/charbutton.h"
#include "controls/settings/settingsstore.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/tools/popups/stylepopups.h"
#include "editor/tools/textproperties.h"
#include "editor/tools/tooldialogs.h"
#include "model/text.h"
#include "platform/graphics/fonts.h"
#include "scorewindow/window.h"
#include "tests/setup/execanswer.h"
#include "tests/shell/documentfixture.h"
#include "tests/support/tempdir.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextBlock>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace qv;

// Each test runs with its own settings store over an ini file that is cleared before and after it.
// The dialogs get the store as a plain pointer and TearDown destroys it, so a dialog must be gone
// by then; the tests hold theirs as locals of the test body, which end first.
class TextPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Path = qvtest::TestTempPath("textproperties.ini");
        // A run that broke off may have left its file behind, and its values would then replace
        // the defaults a test expects, such as the ticked CBAlignmentNote.
        std::filesystem::remove(Path);
        Store = std::make_unique<TQVSettingsStore>(Path.string());
    }
    void TearDown() override {
        // The store is destroyed before its file is removed, so no live store refers to the path
        // by then.
        Store.reset();
        std::filesystem::remove(Path);
    }
    // A dialog filled as the opener fills it, then shown (FormShow runs).
    std::unique_ptr<TFTextProperties> Open(const std::vector<std::string>& lines, const std::string& fontName,
                                           TQVColor color = 0, int size = 12) {
        // The values go in first and show() comes last, so the handling that runs on showing finds
        // lines, font, name and size in place. processEvents then lets queued events run, and the
        // caller gets a settled dialog.
        auto dialog = std::make_unique<TFTextProperties>(Store.get());
        dialog->SetLines(lines);
        TQVFont font;
        font.Name = fontName;
        font.Size = size;
        font.Color = color;
        dialog->SetPreviewFont(font);
        // The name is set in the field as well as in the preview font, and unaltered, so an empty
        // or space-padded name reaches the dialog as such.
        dialog->EName->setText(QString::fromStdString(fontName));
        dialog->UDSize->setValue(size);
        dialog->show();
        QCoreApplication::processEvents();
        return dialog;
    }
    void Grab(QWidget& widget, const char* name) {
        const QString dir = QString(QV_PAGES_DIR) + "/tools";
        // Saving an image does not create missing directories, so the path is made first.
        QDir().mkpath(dir);
        EXPECT_TRUE(widget.grab().toImage().save(dir + "/" + name + ".png"));
    }
    std::filesystem::path Path;
    std::unique_ptr<TQVSettingsStore> Store;
};

TEST_F(TextPropertiesTest, FontListSkipsVerticalFacesAndRepeatsAndStartsWithTheDefaultRow) {
    const std::vector<QString> names = ScreenFontNames();
    ASSERT_FALSE(names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].startsWith('@'));
        // A strict "less than" on neighbours checks two things at once: the names are sorted, and
        // no two of them differ only in case, since such a pair would compare as 0.
        if (i > 0) EXPECT_LT(names[i - 1].compare(names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
    }
    QListWidget list;
    FillFontNameList(list, "(Default)");
    // The extra row is the default one, so names[i] stands at row i + 1; the later LBNameClick(1)
    // relies on this shift to reach the first real font.
    ASSERT_EQ(list.count(), static_cast<int>(names.size()) + 1);
    EXPECT_EQ(list.item(0)->text(), "(Default)");
    EXPECT_EQ(list.item(1)->text(), names.front());
}

// An empty font name stands for the default font: its row, its text in the
// name field, the substitute face in the preview, and an empty name again after OK.
TEST_F(TextPropertiesTest, EmptyFontNameSelectsTheDefaultRowAndComesBackEmpty) {
    auto dialog = Open({"Allegro"}, "");
    const QString defaultText = QString::fromStdString(dialog->DefaultFontText());
    EXPECT_EQ(dialog->LBName->currentRow(), 0);
    EXPECT_EQ(dialog->EName->text(), defaultText);
    EXPECT_EQ(dialog->PreviewFont().Name, "Times New Roman");
    EXPECT_EQ(dialog->MText->font().family(), "Times New Roman");
    dialog->BBOkClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The field showed the default text until now. OK turns it back into the empty name that the
    // caller stores, and the lock checked next keeps this last change of the field from altering
    // the preview font.
    EXPECT_TRUE(dialog->EName->text().isEmpty());
    // The name no longer reaches the preview once accepted.
    EXPECT_TRUE(dialog->NameLocked());
    EXPECT_EQ(dialog->PreviewFont().Name, "Times New Roman");

    // A named font selects its row, ignoring case and spaces around it.
    const std::vector<QString> names = ScreenFontNames();
    // The last font is used because its row is far from row 0, so a failed match that fell back to
    // the default row would show.
    auto named = Open({"x"}, " " + names.back().toLower().toStdString() + " ");
    EXPECT_EQ(named->LBName->currentItem()->text(), names.back());
    named->LBNameClick(1);
    EXPECT_EQ(named->EName->text(), names.front());
    EXPECT_EQ(named->PreviewFont().Name, names.front().toStdString());
}

TEST_F(TextPropertiesTest, WhiteTextGetsAMoneyGreenMemo) {
    // Each case gives the colour at opening, the colour picked later, and the memo background
    // expected for both. The first two cross the white boundary in opposite directions; the third
    // stays off white and must keep the white background throughout.
    struct TCase {
        TQVColor Shown;
        TQVColor Chosen;
        TQVColor BackgroundShown;
        TQVColor BackgroundChosen;
    } cases[] = {
        {clWhite, 0x0000FF, TFTextProperties::MoneyGreen, clWhite},
        {0x000000, clWhite, clWhite, TFTextProperties::MoneyGreen},
        {0x00FF00, 0x123456, clWhite, clWhite},
    };
    for (const TCase& c : cases) {
        auto dialog = Open({"t"}, "Arial", c.Shown);
        EXPECT_EQ(dialog->MemoBackground(), c.BackgroundShown) << std::hex << c.Shown;
        EXPECT_EQ(dialog->CBColor->Color(), c.Shown);
        // rgb() carries the alpha in its top byte, which the mask removes. 0xC0DCC0 has equal
        // first and last bytes, so it reads the same whether red or blue comes first.
        EXPECT_EQ(dialog->MText->palette().color(QPalette::Base).rgb() & 0xFFFFFF,
                  c.BackgroundShown == clWhite ? 0xFFFFFFu : 0xC0DCC0u);
        // The colour popup answers with a colour: preview, button and memo follow.
        int popups = 0;
        // The hook stands in for running the popup: it checks that the popup starts on the current
        // colour, then reports a choice through OnSelect, as a pick would. The counter proves that
        // the click went through the hook exactly once.
        dialog->RunColorsPopup = [&](TFColors& popup) {
            ++popups;
            EXPECT_EQ(popup.CurrentColor(), c.Shown);
            popup.OnSelect(&popup, static_cast<int>(c.Chosen));
        };
        dialog->CBColorClick();
        EXPECT_EQ(popups, 1);
        EXPECT_EQ(dialog->PreviewFont().Color, c.Chosen);
        EXPECT_EQ(dialog->CBColor->Color(), c.Chosen);
        EXPECT_EQ(dialog->MemoBackground(), c.BackgroundChosen);
    }
}

TEST_F(TextPropertiesTest, MusicFontDisablesTheNameAndShowsTheSymbols) {
    auto dialog = Open({"p"}, "");
    // The dialog is made narrow first, so that the width of at least 547 (371 + 152 + 24) checked
    // below has to come from showing the symbols.
    dialog->resize(200, dialog->height());
    // Row 2 is picked so that a real font name is in use before the switch; unticking the box must
    // bring back this name rather than the default text the dialog opened with.
    dialog->LBName->setCurrentRow(2);
    const QString listed = dialog->LBName->item(2)->text();
    dialog->CBMusicSymbols->setChecked(true);
    // setChecked does not emit clicked, so the test calls the click handler itself, here and for
    // the other boxes.
    dialog->CBMusicSymbolsClick();
    EXPECT_EQ(dialog->EName->text(), MusicFontName);
    EXPECT_FALSE(dialog->EName->isEnabled());
    EXPECT_FALSE(dialog->LBName->isEnabled());
    EXPECT_TRUE(dialog->PNotes->isVisible());
    EXPECT_GE(dialog->width(), 371 + 152 + 24);
    EXPECT_EQ(dialog->PreviewFont().Name, MusicFontName);
    Grab(*dialog, "textproperties-music");

    dialog->CBMusicSymbols->setChecked(false);
    dialog->CBMusicSymbolsClick();
    EXPECT_EQ(dialog->EName->text(), listed);
    EXPECT_TRUE(dialog->EName->isEnabled());
    EXPECT_TRUE(dialog->LBName->isEnabled());
    EXPECT_FALSE(dialog->PNotes->isVisible());

    // Opening with the music font's name checks "Music" (any case).
    auto music = Open({"p"}, "corvant glyphs");
    EXPECT_TRUE(music->CBMusicSymbols->isChecked());
    EXPECT_TRUE(music->PNotes->isVisible());
}

// A stored size outside the spin box's range comes back as it came, unless
// the user sets another size (typed, or a preset clicked).
TEST_F(TextPropertiesTest, SizeOutsideTheRangeIsKeptUntilChanged) {
    TQVDocumentHost host;
    TQVToolDialogs dialogs(host);
    struct TCase {
        int Stored;
        std::function<void(TFTextProperties&)> User;
        int Written;
    };
    // The size written differs from the size shown only while the user has not set one: 100 is
    // shown as 72 yet written as 100. Clicking the last preset, 72, leaves the spin box where it
    // already stood but still counts as a choice, so 72 is written. Ticking bold is no choice of
    // size and keeps the 100.
    const TCase cases[] = {
        {100, [](TFTextProperties&) {}, 100},
        {2, [](TFTextProperties&) {}, 2},
        {12, [](TFTextProperties&) {}, 12},
        {100, [](TFTextProperties& d) { d.ESize->setText("30"); }, 30},
        {2, [](TFTextProperties& d) { d.ESize->setText("9"); }, 9},
        {100, [](TFTextProperties& d) { d.LBSizeClick(d.LBSize->count() - 1); }, 72},
        {100, [](TFTextProperties& d) { d.CBBold->setChecked(true); d.StyleClick(); }, 100},
    };
    for (const TCase& c : cases) {
        int shownSize = 0;
        // The lambda takes the place of the user while TextProperties runs the dialog. The shown
        // size is read before the user's step changes it, and the returned result decides whether
        // values come back. A dialog of another type makes the reference cast throw.
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            auto& text = dynamic_cast<TFTextProperties&>(dialog);
            text.show();
            QCoreApplication::processEvents();
            shownSize = text.UDSize->value();
            c.User(text);
            text.BBOkClick();
            return text.result();
        });
        TQVTextValues values;
        values.Lines = {"x"};
        values.FontName = "Serif";
        values.Size = c.Stored;
        const auto written = dialogs.TextProperties(values);
        ASSERT_TRUE(written) << c.Stored;
        // The spin box holds 4 to 72, so a stored 2 is shown as 4 and a stored 100 as 72, while 12
        // is shown unchanged.
        EXPECT_EQ(shownSize, std::clamp(c.Stored, 4, 72)) << c.Stored;
        EXPECT_EQ(written->Size, c.Written) << c.Stored << " to " << c.Written;
    }
}

TEST_F(TextPropertiesTest, TypedSizesSelectTheirPresetOnly) {
    auto dialog = Open({"s"}, "Arial", 0, 10);
    EXPECT_EQ(dialog->LBSize->currentItem()->text(), "10");
    struct TCase {
        const char* Typed;
        int Position;
        // The cases share one dialog, so their order matters. 13 has no preset and leaves the row
        // of the preceding 12 selected; 5 likewise leaves 36. The space in front of 36 is ignored
        // when the number is read.
        const char* Selected;
    } cases[] = {{"12", 12, "12"}, {"13", 13, "12"}, {" 36", 36, "36"}, {"5", 5, "36"}};
    for (const TCase& c : cases) {
        dialog->ESize->setText(c.Typed);
        EXPECT_EQ(dialog->UDSize->value(), c.Position) << c.Typed;
        EXPECT_EQ(dialog->PreviewFont().Size, c.Position) << c.Typed;
        EXPECT_EQ(dialog->LBSize->currentItem()->text(), c.Selected) << c.Typed;
    }
    dialog->LBSizeClick(dialog->LBSize->count() - 1);
    EXPECT_EQ(dialog->UDSize->value(), 72);
    // Style boxes reach the preview font.
    dialog->CBBold->setChecked(true);
    dialog->CBStrike->setChecked(true);
    dialog->StyleClick();
    // One StyleClick takes over both boxes: bold is bit 1 and strike-out bit 8, together 9.
    EXPECT_EQ(dialog->PreviewFont().StyleBits(), 1 | 8);
    EXPECT_TRUE(dialog->MText->font().bold());
    EXPECT_TRUE(dialog->MText->font().strikeOut());
}

TEST_F(TextPropertiesTest, SymbolButtonsInsertTheirCharacterAtTheCaret) {
    auto dialog = Open({"first", "abcd"}, "Arial");
    ASSERT_EQ(dialog->SymbolButtons.size(), 37u);
    struct TCase {
        const char* Button;
        uint8_t Code;
        const char* Line;
    } cases[] = {{"CBKeyG", 34, "ab\"cd"}, {"CBBemol", 64, "ab@cd"}, {"CBMordent", 134, "ab\u2020cd"}};
    for (const TCase& c : cases) {
        // The click of the previous case changed the text, so it is set afresh; the caret is
        // placed only afterwards, since replacing the text would disturb it.
        dialog->SetLines({"first", "abcd"});
        TECCharButton* button = dialog->SymbolButton(c.Button);
        ASSERT_NE(button, nullptr) << c.Button;
        EXPECT_EQ(button->Byte(), c.Code);
        // Block 1 is the second line and two steps to the right put the caret between "b" and "c".
        // An insertion at the start or the end of the text would therefore give different lines.
        QTextCursor cursor(dialog->MText->document()->findBlockByNumber(1));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 2);
        dialog->MText->setTextCursor(cursor);
        button->Click();
        EXPECT_EQ(dialog->Lines(), (std::vector<std::string>{"first", c.Line})) << c.Button;
    }
    EXPECT_EQ(dialog->SymbolButton("CBPedalUp")->toolTip(), "Press pedal");
}

// A text without a single character would be an invisible element: the
// box asks for text and the dialog stays open as it was.
TEST_F(TextPropertiesTest, TextWithoutCharactersIsRefused) {
    struct TCase {
        const char* Text;
        // Line breaks do not count as characters but a space does, and one character on a later
        // line is enough, even when the first line is empty.
        bool Accepted;
    } cases[] = {{"", false}, {"\n", false}, {"\n\n", false}, {" ", true}, {"\nx", true}};
    for (const TCase& c : cases) {
        auto dialog = Open({}, "");
        dialog->MText->setPlainText(c.Text);
        const QString name = dialog->EName->text();
        qvtest::TBoxAnswers boxes({"BOk"});
        dialog->BBOkClick();
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.Accepted) << '"' << c.Text << '"';
        if (c.Accepted) {
            EXPECT_TRUE(boxes.Texts.empty());
        } else {
            ASSERT_EQ(boxes.Texts.size(), 1u);
            EXPECT_EQ(boxes.Texts[0], "Error: Input text, Please!");
            // The dialog was opened with an empty name, so the field shows the default text, which
            // an accepted OK would clear. Finding it unchanged and the lock off proves that the
            // text is checked before the name is touched.
            EXPECT_EQ(dialog->EName->text(), name);
            EXPECT_FALSE(dialog->NameLocked());
            EXPECT_TRUE(dialog->isVisible());
        }
    }
}

TEST_F(TextPropertiesTest, AlignmentAndPlaceAreKeptInTheSettings) {
    {
        // The dialog lives only in this block: its end destroys the dialog, and the rectangle must
        // be in the store by then, although nothing closed the dialog explicitly.
        auto dialog = Open({"a"}, "Arial");
        EXPECT_TRUE(dialog->CBAlignmentNote->isChecked());
        dialog->CBAlignmentNote->setChecked(false);
        dialog->CBAlignmentNoteClick();
        dialog->move(60, 70);
        dialog->resize(600, 400);
        Grab(*dialog, "textproperties");
    }
    // The fallback passed here is true, so false can only come from a stored value.
    EXPECT_FALSE(Store->ReadRegBool(TFTextProperties::Section, "AlignmentNote", true));
    EXPECT_FALSE(Store->ReadRegString(TFTextProperties::Section, "Bounds", "").empty());
    // This dialog is neither filled nor shown, so both settings must be read back during
    // construction.
    TFTextProperties again(Store.get());
    EXPECT_FALSE(again.CBAlignmentNote->isChecked());
    EXPECT_EQ(again.width(), 600);
}

// The real main form's entry dialogs run the dialog for the four text
// commands, and what OK leaves in it reaches the selected text.
class TextCommandsTest : public qvtest::DocumentFixture {};

TEST_F(TextCommandsTest, TheFourTextCommandsRunTheDialogAndOkWritesTheText) {
    auto& form = MakeForm();
    ASSERT_TRUE(form.OpenDocument(WriteScore("text.sfd"), false));
    TFFileEditor* editor = form.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(dynamic_cast<TQVToolDialogs*>(&form.EntryDialogs()), nullptr);

    std::vector<std::string> shown;
    {
        // Answering with Rejected lets each command run its dialog without writing anything. A
        // wrong dialog is recorded under its own type name, so the comparison below tells which
        // one came up.
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            shown.push_back(dynamic_cast<TFTextProperties*>(&dialog) ? "TFTextProperties" : typeid(dialog).name());
            return int(QDialog::Rejected);
        });
        for (const char* action : {"AEditText", "AEditLyric", "AEditInscription", "AEditInstrumentName"})
            editor->RunEditAction(action);
    }
    EXPECT_EQ(shown, std::vector<std::string>(4, "TFTextProperties"));

    TQVWindow* window = editor->GetActiveWindow();
    ASSERT_NE(window, nullptr);
    TQVPresentation plain;
    // The text is inserted directly and selected, so the dialog should open with "old" and OK
    // should change this text.
    EditingOf(*editor->QVScore).InsertTextObject(plain, 0, {"old"}, 0, 0);
    window->RenderPending();
    window->SelectAllObjects(false);
    {
        qvtest::TExecAnswer answer([&](QDialog& dialog) {
            auto& text = dynamic_cast<TFTextProperties&>(dialog);
            EXPECT_EQ(text.Lines(), std::vector<std::string>{"old"});
            EXPECT_TRUE(text.CBInvertText->isVisibleTo(&text));
            text.MText->setPlainText("new\nlines");
            text.EName->setText("Serif");
            text.UDSize->setValue(20);
            text.CBItalic->setChecked(true);
            text.StyleClick();
            text.BBOkClick();
            return text.result();
        });
        editor->RunEditAction("AEditText");
    }
    TQVText* found = nullptr;
    std::vector<TQVItem*> items;
    int minPage = 0;
    window->GetSelectedItems(items, minPage, 2);
    // The selection may hold items of other kinds, so only texts are taken; with several, the last
    // one is kept.
    for (TQVItem* item : items)
        if (auto* text = dynamic_cast<TQVText*>(item)) found = text;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Lines, (std::vector<std::string>{"new", "lines"}));
    EXPECT_EQ(found->FontName, "Serif");
}

} // namespace
