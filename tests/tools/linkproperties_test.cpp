// The link dialog: a link shown by its kind and place and composed again
// by OK, a link of another scheme kept, the address history in the
// settings (count held to 32), Browse, the place fields' bounds by the
// score; and "Edit tempo" and "Edit link" in the real main form, one undo
// step each.
#include <gtest/gtest.h>

#include "tests/shell/commandfixture.h"
#include "tests/tools/valuesfixture.h"

#include "editing/editing.h"
#include "editor/tools/linkproperties.h"
#include "editor/tools/tempodialogs.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/text.h"
#include "scorewindow/window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

namespace qvtest {
namespace {

using qv::TFLinkProperties;

TEST(LinkDialog, ShowsALinkAndComposesItAgain) {
    struct TCase {
        const char* Link;
        const char* Kind; // the chosen kind's object name, "" for none
        const char* Place;
        // These are read only when Place names a button, so the 1, 1, 1 in the other rows stands
        // for no expectation.
        int Page, Section, Measure;
        const char* Composed;
    };
    const TCase cases[] = {
        {"doc://page:3", "RBDocument", "RBPage", 3, 1, 1, "doc://page:3"},
        {"doc://section:2,measure:5", "RBDocument", "RBPiece", 1, 2, 5, "doc://section:2,measure:5"},
        {"doc://measure:7", "RBDocument", "RBPiece", 1, 1, 7, "doc://section:1,measure:7"},
        {"HTTPS://EXAMPLE.ORG/A", "RBWeb", "", 1, 1, 1, "HTTPS://EXAMPLE.ORG/A"},
        {"mailto:someone@example.org", "RBMailto", "", 1, 1, 1, "mailto:someone@example.org"},
        {"file:///tmp/a.txt", "RBFile", "", 1, 1, 1, "file:///tmp/a.txt"},
        {"", "RBWeb", "", 1, 1, 1, "http://"},
        {"ftp://x", "", "", 1, 1, 1, "ftp://x"},
    };
    for (const TCase& c : cases) {
        // A dialog of its own for each row keeps the kind chosen by one link from showing through
        // in the next, which matters for the ftp row that expects no kind at all.
        TFLinkProperties dialog(nullptr);
        dialog.SetLink(c.Link);
        // checkedButton() gives null when no button of the group is checked; that becomes the
        // empty string, so the ftp row goes through the same comparison as the others.
        QAbstractButton* chosen = dialog.Kinds->checkedButton();
        EXPECT_EQ(chosen ? chosen->objectName().toStdString() : std::string(), c.Kind) << c.Link;
        if (*c.Place) {
            EXPECT_TRUE(dialog.findChild<QRadioButton*>(c.Place)->isChecked()) << c.Link;
            EXPECT_EQ(dialog.UDPage->value(), c.Page) << c.Link;
            EXPECT_EQ(dialog.UDPiece->value(), c.Section) << c.Link;
            EXPECT_EQ(dialog.UDMeasure->value(), c.Measure) << c.Link;
        }
        // OK is called directly, without exec(), so the result and the composed text can be read
        // at once and no event loop has to end.
        dialog.BBOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.LinkText(), c.Composed) << c.Link;
    }
}

TEST(LinkDialog, AddressHistoryInTheSettings) {
    TempSettings settings("link-history.ini");
    qv::TQVSettingsStore& store = *settings.Store;
    // A huge stored count reads at most 32 entries.
    store.WriteRegInteger("LinkProperties", "WEB", 2000000000);
    // 34 addresses lie in the store, two more than the limit, so the 32 counted below comes from
    // the limit and not from a lack of entries.
    for (int i = 0; i < 34; ++i) store.WriteRegString("LinkProperties", "WEB" + std::to_string(i), "http://s" + std::to_string(i));
    // A negative count must read as an empty list, and it is stored again as 0 when the dialog
    // ends.
    store.WriteRegInteger("LinkProperties", "MAILTO", -5);
    {
        TFLinkProperties dialog(&store);
        EXPECT_EQ(dialog.CBWeb->count(), 32);
        EXPECT_EQ(dialog.CBMailto->count(), 0);
        EXPECT_EQ(dialog.CBWeb->currentText(), "http://");
        dialog.CBWeb->setEditText("http://new.example.org");
        // Leaving by Cancel stores the history too; only the link itself depends on OK.
        dialog.reject();
    }
    // The new address goes in front of the 32 that were read, so 33 are stored: the former WEB0
    // moves to WEB1 and the former WEB31 to WEB32.
    EXPECT_EQ(store.ReadRegInteger("LinkProperties", "WEB", 0), 33);
    EXPECT_EQ(store.ReadRegString("LinkProperties", "WEB0", ""), "http://new.example.org");
    EXPECT_EQ(store.ReadRegString("LinkProperties", "WEB1", ""), "http://s0");
    EXPECT_EQ(store.ReadRegString("LinkProperties", "WEB32", ""), "http://s31");
    EXPECT_EQ(store.ReadRegInteger("LinkProperties", "MAILTO", -1), 0);
    // The bare scheme and a listed address add nothing.
    for (const char* text : {" HTTPS:// ", "http://s3"}) {
        TFLinkProperties dialog(&store);
        dialog.CBWeb->setEditText(text);
        dialog.reject();
        // The 33 stored entries are read back as 32 and nothing is added, so 32 are written. The
        // first text shows that blanks and letter case don't turn a bare scheme into an address.
        EXPECT_EQ(store.ReadRegInteger("LinkProperties", "WEB", 0), 32) << text;
        EXPECT_EQ(store.ReadRegString("LinkProperties", "WEB0", ""), "http://new.example.org") << text;
    }
}

TEST(LinkDialog, BrowseStartsAtTheFileAndPrefixesTheChoice) {
    const std::pair<const char*, const char*> cases[] = {
        {"file:///home/u/a.txt", "/home/u/a.txt"}, {"/plain/b.txt", "/plain/b.txt"}, {"FILE://", ""}};
    for (const auto& [text, start] : cases) {
        TFLinkProperties dialog(nullptr);
        // This link only selects the file kind; the text that Browse starts from is the one typed
        // on the next line.
        dialog.SetLink("file://x");
        dialog.CBFile->setEditText(text);
        std::string started = "-";
        dialog.ChooseFile = [&started](QWidget*, const std::string&, const std::string& from) {
            started = from;
            return std::string("/chosen/c.txt");
        };
        dialog.BBBrowseClick();
        EXPECT_EQ(started, start) << text;
        EXPECT_EQ(dialog.CBFile->currentText(), "FILE:///chosen/c.txt");
    }
}

TEST(LinkDialog, PlaceFieldsBoundedByTheScore) {
    qv::TQVScore score;
    // A score without pieces must still leave the fields a maximum of 1, since places count from
    // 1.
    TFLinkProperties empty(nullptr);
    empty.SetScore(&score);
    EXPECT_EQ(empty.UDPage->maximum(), 1) << "at least 1";
    EXPECT_EQ(empty.UDPiece->maximum(), 1);
    for (int i = 0; i < 3; ++i) score.AddPiece();
    TFLinkProperties dialog(nullptr);
    dialog.SetScore(&score);
    // Section 9 is beyond the three pieces, so the field holds it at its maximum. SetScore has to
    // come first for that bound to be in place.
    dialog.SetLink("doc://section:9,measure:2");
    EXPECT_EQ(dialog.UDPiece->value(), 3) << "the section field cannot pass 3";
    EXPECT_GE(dialog.UDMeasure->maximum(), 1);
}

// The pictures are not compared with anything; the test only asks that each one could be saved.
TEST(LinkDialog, Pictures) {
    const std::pair<const char*, const char*> pictures[] = {{"http://example.org", "link-web"},
                                                            {"doc://section:2,measure:5", "link-composition"},
                                                            {"file:///tmp/a.txt", "link-file"}};
    for (const auto& [link, name] : pictures) {
        TFLinkProperties dialog(nullptr);
        dialog.SetLink(link);
        dialog.show();
        EXPECT_TRUE(SaveToolsGrab(dialog, name)) << name;
    }
}

// "Edit tempo" and "Edit link" on the selection in the main form.
class ValueEditTest : public CommandFixture {
protected:
    // The tests compare differences of this count, because preparing the document may leave undo
    // steps of its own.
    size_t UndoSteps(qv::TFFileEditor& editor) {
        std::vector<std::string> names;
        editor.GetUndoNames(names);
        return names.size();
    }
};

TEST_F(ValueEditTest, EditTempoAndLinkAreOneUndoStepEach) {
    MakeCommandForm();
    qv::TFFileEditor& editor = AddDocument("edit.sfd", 4);
    qv::TQVWindow& window = *editor.GetActiveWindow();
    qv::TQVScore& score = *editor.QVScore;
    qv::TQVEditing& editing = qv::EditingOf(score);
    qv::TQVPresentation plain;
    window.SetCursorPosition(0, 0, 0, 1, 0, 0, 0, 60);
    qv::TQVMark* tempo = editing.InsertMark(plain, qv::itTempo, 2, 96, 0x01, "Lento", 0);
    ASSERT_NE(tempo, nullptr);
    // The mark needs its layout before FindItemLayout can find it; without this the loop below
    // would have nothing to select.
    window.RenderPending();
    window.ClearSelection(true);
    qv::TQVPiece* piece = score.GetPiece(0);
    // Every column is searched for the mark's layout item. A column may have no layout yet, hence
    // the null check.
    for (int c = 0; c < piece->GetColumnCount(); ++c)
        if (qv::TQVColumnLayout* column = piece->GetColumnLayout(c))
            if (qv::TQVCalcItem* layout = window.FindItemLayout(column, tempo)) window.SelectItem(layout, false);

    size_t steps = UndoSteps(editor);
    {
        ExecAnswers answers([](QDialog& dialog) {
            auto* tempoDialog = dynamic_cast<qv::TFTempoProperties*>(&dialog);
            // Any other dialog is refused, so an unexpected one shows up as a failed expectation
            // below instead of waiting for a user.
            if (!tempoDialog) return static_cast<int>(QDialog::Rejected);
            EXPECT_TRUE(tempoDialog->CBActivePart->isHidden());
            EXPECT_EQ(tempoDialog->GetTempo(), 96);
            tempoDialog->SetTempo(120);
            tempoDialog->SetNoteValue(3);
            tempoDialog->SetDotFlag(16);
            return static_cast<int>(QDialog::Accepted);
        });
        // The dialog runs inside this call, so the answering object must already exist.
        editor.RunEditAction("AEditTempo");
    }
    EXPECT_EQ(UndoSteps(editor), steps + 1);
    // The mark is changed in place: the pointer from InsertMark is still the one read here.
    EXPECT_EQ(tempo->ValueWord(), 120);
    EXPECT_EQ(tempo->Value(), 3);

    editing.InsertTextObject(plain, 0, {"linked"}, 0, 0);
    window.RenderPending();
    window.SelectAllObjects(false);
    // Counted again, because inserting the text must not be taken for a step of the link command.
    steps = UndoSteps(editor);
    {
        ExecAnswers answers([](QDialog& dialog) {
            auto* link = dynamic_cast<TFLinkProperties*>(&dialog);
            if (!link) return static_cast<int>(QDialog::Rejected);
            link->SetLink("ftp://x");
            // OK composes the link before accepting, and the scheme the dialog has no kind for
            // must come through unchanged.
            link->BBOkClick();
            return link->result();
        });
        editor.RunEditAction("AEditLink");
    }
    EXPECT_EQ(UndoSteps(editor), steps + 1);
    std::string link;
    // The link is read from the selection, so this also relies on the text staying selected after
    // the edit.
    editing.GetSelLink(link);
    EXPECT_EQ(link, "ftp://x");
}

} // namespace
} // namespace qvtest
