// The music-font list: what is enabled without an entry, mapping and
// resetting glyphs, imports (listed, repeated, unreadable), the refusals
// of OK, removal, and the command that saves the catalog.
#include "tests/shell/documentfixture.h"

#include "controls/fonteditor/fonteditor.h"
#include "controls/settings/settingsstore.h"
#include "editor/shell/fontlist.h"
#include "platform/base/streams.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>

#include <fstream>

namespace qvtest {
namespace {

using namespace qv;

// Works the music-font list dialog and checks that the selected entry, the controls, the glyph
// views and the files on disk agree. Most tests build the dialog directly on a small catalog and
// read its edits through Working or SelectedRecord. The last one goes through the main form's
// command, where a hook takes the place of the user and its return value decides whether the
// catalog is saved. WriteFontFile supplies valid files for the import, and Templates is the folder
// the import copies them to.
class FontListTest : public DocumentFixture {
protected:
    // A ".fnt" file of a template with one mapped glyph.
    std::string WriteFontFile(const std::string& name, uint16_t ch = 'A') {
        TQVFontRecord record;
        record.Name = name;
        record.Scale = 120;
        record.Chars.resize(70);
        record.Chars[65] = {ch, 3, -2};
        // The count is kept apart from the table and set to its size, here 70, before the record
        // is written.
        record.CharCount = static_cast<uint16_t>(record.Chars.size());
        const std::string path = FilePath(name + ".fnt").string();
        fs::create_directories(FilePath("").parent_path());
        TQVFileStream stream(path, TQVFileMode::Create);
        TQVFonts::SaveFontToStream(record, stream);
        // Closed before the path is handed out, so the import reads a complete file.
        stream.Close();
        return path;
    }
    fs::path Templates() const { return Folder / "templates"; }
};

TEST_F(FontListTest, WithoutAnEntryTheMappingAndNameControlsAreOffAndAnAddedEntryMapsGlyphs) {
    TQVFonts empty;
    TFFontList dialog(empty, nullptr, Templates().string());
    EXPECT_EQ(dialog.SelectedRecord(), nullptr);
    for (QAction* action : {dialog.ARemove, dialog.ASetChar, dialog.AResetChar})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.LName, dialog.EName, dialog.LScale, dialog.UDScale})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The beam fields stay usable without an entry, unlike the name and the scale.
    EXPECT_TRUE(dialog.UDBeamSpace->isEnabled());
    EXPECT_TRUE(dialog.UDBeamCount->isEnabled());
    EXPECT_TRUE(dialog.BBMoreFonts->isHidden());

    dialog.AAdd->trigger();
    // The new entry is selected at once. The pointer is used to the end of the test, during which
    // no entry is added or removed.
    TQVFontRecord* record = dialog.SelectedRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Scale, 100);
    EXPECT_TRUE(dialog.ASetChar->isEnabled());
    dialog.EName->setText("DejaVu Serif");
    // QLineEdit emits textEdited only for typing, not for setText, so the test has to send it
    // itself.
    emit dialog.EName->textEdited(dialog.EName->text());
    EXPECT_EQ(record->Name, "DejaVu Serif");
    EXPECT_EQ(dialog.LVFonts->item(0)->text().toStdString(), "DejaVu Serif");
    EXPECT_EQ(dialog.FEFont->FontName().toStdString(), "DejaVu Serif");
    dialog.UDScale->setValue(150);
    EXPECT_EQ(record->Scale, 150);
    EXPECT_EQ(dialog.FEFont->FontScale(), 150);
    dialog.UDBeamCount->setValue(3);
    EXPECT_EQ(record->BeamCount, 3);

    // Set char maps the program's glyph to the source character, past the
    // table's end; the arrows' offsets reach the entry; reset unmaps.
    dialog.FEFont->SetSelected(120);
    dialog.FESource->SetSelected('x');
    dialog.ASetChar->trigger();
    // Glyph 120 needs 120 + 1 = 121 places. The places filled in on the way, such as 119, hold 0,
    // which means unmapped.
    ASSERT_EQ(record->Chars.size(), 121u);
    EXPECT_EQ(record->Chars[120].Char, 'x');
    EXPECT_EQ(record->Chars[119].Char, 0);
    dialog.FEFont->SetOffsetX(120, 5);
    dialog.FEFont->SetOffsetY(120, -1);
    EXPECT_EQ(record->Chars[120].OffsetX, 5);
    EXPECT_EQ(record->Chars[120].OffsetY, -1);
    dialog.resize(760, 480);
    dialog.show();
    SaveShellGrab(dialog, "fontlist");
    dialog.AResetChar->trigger();
    EXPECT_EQ(record->Chars[120].Char, 0);
}

TEST_F(FontListTest, ImportsAreListedOnceAndAnUnreadableFileChangesNothing) {
    TQVFonts empty;
    TFFontList dialog(empty, nullptr, Templates().string());
    const std::string good = WriteFontFile("Petrova");
    dialog.Import(good);
    ASSERT_EQ(dialog.Working().GetCount(), 1);
    TQVFontRecord* record = dialog.SelectedRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name, "Petrova");
    // A freshly added entry has scale 100, so 120 shows that the value came from the file.
    EXPECT_EQ(record->Scale, 120);
    EXPECT_EQ(dialog.FEFont->Entry(65).Char, 'A');
    EXPECT_TRUE(fs::exists(Templates() / "Petrova.fnt"));

    // The same name again: message 3, nothing added.
    AnswerBoxes({mrOk});
    dialog.Import(good);
    EXPECT_EQ(dialog.Working().GetCount(), 1);
    // BoxTexts goes on collecting through the test: one text here and two at the end also show
    // that the first import asked nothing.
    ASSERT_EQ(BoxTexts.size(), 1u);

    // Not a font file: message 2, no entry, nothing copied.
    const std::string bad = FilePath("Broken.fnt").string();
    std::ofstream(bad) << "not a font";
    AnswerBoxes({mrOk});
    dialog.Import(bad);
    EXPECT_EQ(dialog.Working().GetCount(), 1);
    EXPECT_EQ(dialog.LVFonts->count(), 1);
    EXPECT_FALSE(fs::exists(Templates() / "Broken.fnt"));
    EXPECT_EQ(BoxTexts.size(), 2u);
}

TEST_F(FontListTest, OkRefusesEmptyRepeatedAndPathNamesAndSelectsTheRow) {
    TQVFonts catalog;
    catalog.Add()->Name = "First";
    catalog.Add()->Name = "Second";
    TFFontList dialog(catalog, nullptr, Templates().string());
    // The names as given pass, so each refusal below comes from the changed name alone.
    EXPECT_TRUE(dialog.OkClick());
    // One name for each refusal: empty, equal to "First" except for case, and one that leads out
    // of the folder.
    for (const char* name : {"", "FIRST", "../x"}) {
        dialog.SelectRow(1);
        dialog.EName->setText(name);
        emit dialog.EName->textEdited(dialog.EName->text());
        // Moves the selection off the faulty row, so that finding row 1 current afterwards proves
        // OkClick selected it.
        dialog.SelectRow(0);
        AnswerBoxes({mrOk});
        EXPECT_FALSE(dialog.OkClick()) << name;
        EXPECT_EQ(dialog.LVFonts->currentRow(), 1) << name;
    }
    // Removal asks; No keeps the entry, Yes removes it.
    dialog.SelectRow(1);
    AnswerBoxes({mrNo});
    dialog.ARemove->trigger();
    EXPECT_EQ(dialog.Working().GetCount(), 2);
    AnswerBoxes({mrYes});
    dialog.ARemove->trigger();
    EXPECT_EQ(dialog.Working().GetCount(), 1);
    EXPECT_EQ(dialog.LVFonts->count(), 1);
    // Row 1 still carried "../x" from the loop. With it removed only "First" is left, and Ok
    // passes again.
    EXPECT_TRUE(dialog.OkClick());
}

TEST_F(FontListTest, TheCommandSavesTheCatalogOnOkOnly) {
    TFProgramModule& form = MakeForm();
    ASSERT_NE(form.AFonts, nullptr);
    // The program's catalog may already hold entries, so the checks compare with this count and
    // not with fixed numbers.
    const int before = form.MusicFonts().GetCount();
    form.RunFontListHook = [](TFFontList& dialog) {
        dialog.AAdd->trigger();
        dialog.EName->setText("Added Face");
        emit dialog.EName->textEdited(dialog.EName->text());
        // The same edit as in the second run, but cancelled: the added entry must not reach the
        // program's catalog.
        return int(QDialog::Rejected);
    };
    form.AFonts->trigger();
    EXPECT_EQ(form.MusicFonts().GetCount(), before);
    form.RunFontListHook = [](TFFontList& dialog) {
        dialog.AAdd->trigger();
        dialog.EName->setText("Added Face");
        emit dialog.EName->textEdited(dialog.EName->text());
        // The hook stands in for the Ok button, so it has to run the name checks itself and accept
        // only when they pass.
        return dialog.OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    form.AFonts->trigger();
    EXPECT_EQ(form.MusicFonts().GetCount(), before + 1);
    // Saving writes to the user's data folder: the list in Fonts.ini and the new entry in a file
    // of its own, named after the font.
    const fs::path user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    EXPECT_TRUE(fs::exists(user / "Fonts.ini"));
    EXPECT_TRUE(fs::exists(user / "Templates" / "Added Face.fnt"));
}

} // namespace
} // namespace qvtest
