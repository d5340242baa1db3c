// The document window reached through the main form: the sound list's
// drop-down, the property panel's choosers, the track list's moves and
// cells, the tempo lane's cursor.
#include "tests/shell/documentfixture.h"
#include "tests/shell/shownform.h"
#include "tests/document/wavfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/grids/propeditor.h"
#include "controls/grids/propertyview.h"
#include "editor/palettes/choosers.h"
#include "editor/palettes/metronome.h"
#include "editor/palettes/notes.h"
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"
#include "editor/shell/toolpanel.h"
#include "model/column.h"
#include "layout/anchors.h"
#include "layout/layoutrecords.h"
#include "model/columnlayout.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/note.h"
#include "editor/tools/popups/stylepopups.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/propertyids.h"
#include "scorewindow/window.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "controls/menus/popupmenu.h"
#include "editor/document/fileeditor.h"
#include "editor/document/soundlist.h"
#include "editor/document/tracklist.h"
#include "editor/setup/measureproperties.h"
#include "editor/setup/protect.h"
#include "editor/document/lanes/soundlane.h"
#include "editor/document/lanes/tempolane.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "model/score.h"
#include "playback/devices/device.h"
#include "playback/devices/soundoutput.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/threads/playthreads.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/sequencer.h"
#include "model/sound.h"
#include "model/staff.h"
#include "model/voice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QPointer>
#include <QFontMetrics>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QTest>

#include <fstream>

namespace qvtest {
namespace {

using DocumentWindowTest = DocumentFixture;

// Windows > Editors > Sound editor, the drop-down arrow of "Sound list of
// document", "+": the file dialog takes the activation, so the drop-down
// closes and is deleted while it is open; the chosen file still becomes an
// entry of the score's list, and the program goes on.
TEST_F(DocumentWindowTest, SoundListAddSurvivesTheDropDownClosingForTheFileDialog) {
    auto& form = ShowMainForm(MakeForm());
    ASSERT_TRUE(form.OpenDocument(WriteScore("sounds.sfd"), false));
    qv::TFFileEditor* editor = form.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    qv::TECMenuItem* entry = form.MIEditors->Find("MISoundEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    qv::TECCharButton* list = editor->SoundControls.CBSoundList;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // The arrow is the button's right part.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
    QPointer<qv::TFChooseSound> chooser = qv::TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->Popup);

    const std::string wav = FilePath("Rain.wav").string();
    {
        const std::vector<uint8_t> bytes = WavBytes(1);
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The dialog: a window of its own that takes the activation, as the
    // real one does, while its loop runs the deferred deletes.
    editor->ChooseSoundFile = [&](const std::string&) {
        QWidget dialog;
        dialog.resize(300, 200);
        dialog.show();
        dialog.activateWindow();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(chooser.isNull()) << "the drop-down closes once the dialog is active";
        return wav;
    };
    editor->Modified = false;
    chooser->CBPlus->Click();
    ASSERT_EQ(editor->QVScore->Sounds().size(), 1u);
    EXPECT_EQ(editor->QVScore->Sounds()[0].Name, "Rain");
    EXPECT_TRUE(editor->Modified);
    // Opened again, the list shows the new entry.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(list->width() - 4, list->height() / 2));
    chooser = qv::TFChooseSound::Instance();
    ASSERT_NE(chooser, nullptr);
    ASSERT_EQ(chooser->LBSounds->count(), 1);
    EXPECT_EQ(chooser->LBSounds->item(0)->text(), "Rain");
}

// The property panel of the main form's document: a click on the value
// cell of a chooser row, then a second one, shows the in-place editor with
// its ellipsis button, and a click on the button opens the row's chooser at
// the cell; a pick is written to the item as one undo step.
class PropertyChooserTest : public DocumentFixture {
protected:
    void TearDown() override {
        CloseChoosers();
        DocumentFixture::TearDown();
    }
    static void CloseChoosers() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (dynamic_cast<qv::TQVChooserForm*>(w) || dynamic_cast<qv::TQVStylePopup*>(w) ||
                                   dynamic_cast<QMenu*>(w)))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The open chooser of a kind.
    template <class T> static T* Opened() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
    // Opens a file in the shown main form and selects the first item of a
    // type in its first piece, as a click on it does.
    qv::TFFileEditor* OpenAndSelect(const std::string& file, uint8_t type, qv::TQVItem*& selected) {
        auto& form = ShowMainForm(MakeForm(), 1400, 900);
        if (!form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/layout/" + file, false)) return nullptr;
        qv::TFFileEditor* editor = form.ActiveEditor();
        QApplication::processEvents();
        selected = nullptr;
        qv::TQVPiece* piece = editor->QVScore->GetPiece(0);
        for (int p = 0; p < piece->GetPartCount() && !selected; ++p)
            for (int m = 0; m < piece->GetPart(p)->GetMeasureCount() && !selected; ++m)
                for (qv::TQVItem* item : piece->GetPart(p)->GetMeasure(m)->Items())
                    if (item->ItemType() == type && item->LayoutItem && !selected) selected = item;
        if (!selected) return nullptr;
        editor->QVWindow->ClearSelection(false);
        editor->QVWindow->SelectItem(selected->LayoutItem, false);
        editor->QVWindow->SetItemsSelected(true);
        editor->UpdatePropertyPanel();
        return editor;
    }
    static qv::TECPropertyNode* RowOf(qv::TECPropertyView& grid, int id) {
        const void* data = reinterpret_cast<void*>(static_cast<intptr_t>(id));
        for (int i = 0; i < grid.GetNodeCount(); ++i) {
            qv::TECPropertyNode* node = grid.GetNode(i);
            if (node->GetCount() == 0 && node->Data() == data) return node;
            for (int c = 0; c < node->GetCount(); ++c)
                if (node->GetItem(c)->Data() == data) return node->GetItem(c);
        }
        return nullptr;
    }
    // Clicks the row's value cell until its editor shows (twice at most),
    // then the editor's button; answers the editor.
    static qv::TPropInplaceEditor* ClickChooserButton(qv::TECPropertyView& grid, qv::TECPropertyNode* node) {
        for (qv::TECPropertyNode* parent = node->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
        QApplication::processEvents();
        const int gridRow = node->RowIndex() + grid.FixedRows();
        if (!grid.viewport()->rect().contains(grid.CellRect(1, gridRow))) grid.SetTopRow(gridRow);
        const QPoint centre = grid.CellRect(1, gridRow).center();
        for (int click = 0; click < 2 && !(grid.Editor() && grid.Editor()->isVisible()); ++click) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
            QApplication::processEvents();
        }
        qv::TPropInplaceEditor* editor = grid.Editor();
        if (grid.GetCurrentNode() != node || !editor || !editor->isVisible()) return nullptr;
        const QPoint button(editor->width() - 3, editor->height() / 2);
        QTest::mousePress(editor, Qt::LeftButton, {}, button);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, button);
        QApplication::processEvents();
        return editor;
    }
};

TEST_F(PropertyChooserTest, ChooserRowsOpenTheirChoosersByMouse) {
    struct TCase {
        const char* File;
        uint8_t Type;
        int Id;
        std::function<QWidget*()> Chooser;
    };
    const TCase cases[] = {
        {"notation.sfd", qv::itNote, qv::piStemColor, [] { return Opened<qv::TFColors>(); }},
        {"notation.sfd", qv::itNote, qv::piHeadStyle, [] { return Opened<qv::TFChooseDrum>(); }},
        {"marks-and-texts.sfd", qv::itTempo, qv::piColor, [] { return Opened<qv::TFColors>(); }},
        {"marks-and-texts.sfd", qv::itTempo, qv::piSymbolSet, [] { return Opened<QMenu>(); }},
        {"marks-and-texts.sfd", qv::itTempo, qv::piText, [] { return Opened<QMenu>(); }},
        {"marks-and-texts.sfd", qv::itTempo, qv::piBeatLength, [] { return Opened<qv::TFDuration>(); }},
        {"marks-and-texts.sfd", qv::itTempo, qv::piBrackets, [] { return Opened<qv::TFBracketStyles>(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " row " + std::to_string(c.Id));
        qv::TQVItem* item = nullptr;
        qv::TFFileEditor* editor = OpenAndSelect(c.File, c.Type, item);
        ASSERT_NE(editor, nullptr);
        qv::TECPropertyView& grid = *editor->PVProperties;
        ASSERT_TRUE(grid.isVisible());
        qv::TECPropertyNode* node = RowOf(grid, c.Id);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(c.Chooser(), nullptr);
        qv::TPropInplaceEditor* cellEditor = ClickChooserButton(grid, node);
        ASSERT_NE(cellEditor, nullptr) << "two clicks show the cell's editor";
        EXPECT_EQ(cellEditor->PropButtonKind(), qv::pbEllipsis);
        QWidget* chooser = c.Chooser();
        ASSERT_NE(chooser, nullptr) << "the button opens the row's chooser";
        const QPoint corner = grid.viewport()->mapToGlobal(grid.CellRect(1, grid.Row()).topLeft());
        // A long list may be moved up to fit the screen.
        EXPECT_LT(std::abs(chooser->x() - corner.x()), 40) << "at the cell";
        CloseChoosers();
        Form.reset();
    }
}

TEST_F(PropertyChooserTest, APickIsWrittenToTheItemAsOneUndoStep) {
    qv::TQVItem* tempo = nullptr;
    qv::TFFileEditor* editor = OpenAndSelect("marks-and-texts.sfd", qv::itTempo, tempo);
    ASSERT_NE(editor, nullptr);
    auto value = [&] { return qv::VariantToInt(tempo->GetPropertyValue(qv::TQVViewStyle::vsComposition, qv::piBrackets)); };
    const int before = static_cast<int>(value());
    qv::TECPropertyNode* node = RowOf(*editor->PVProperties, qv::piBrackets);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(ClickChooserButton(*editor->PVProperties, node), nullptr);
    auto* chooser = Opened<qv::TFBracketStyles>();
    ASSERT_NE(chooser, nullptr);
    const int undoBefore = editor->QVScore->GetUndoCount();
    // A style the tempo mark does not have.
    chooser->Styles[chooser->GetBracketStyle() == 2 ? 0 : 1]->Click();
    EXPECT_NE(value(), before);
    EXPECT_EQ(editor->QVScore->GetUndoCount(), undoBefore + 1);
    Form->AUndo->trigger();
    EXPECT_EQ(value(), before);
}

// A tempo mark with words, selected: the property panel and the style bar
// show the font and size its words are drawn in, never the words; a font
// and a size chosen in the bar restyle the words and keep them.
TEST_F(PropertyChooserTest, TempoWordsShowTheirFontAndSizeNotTheWords) {
    qv::TQVItem* item = nullptr;
    qv::TFFileEditor* editor = OpenAndSelect("marks-and-texts.sfd", qv::itTempo, item);
    ASSERT_NE(editor, nullptr);
    auto* tempo = dynamic_cast<qv::TQVMark*>(item);
    ASSERT_NE(tempo, nullptr);
    qv::TQVWindow& window = *editor->QVWindow;
    window.ClearSelection(false);
    window.SetItemsSelected(false);
    tempo->Text = "Allegro";
    tempo->SecondText.clear();
    tempo->Data().SetI16(qv::MarkRec::SymbolFontSize, 0);
    window.SelectItem(tempo->LayoutItem, false);
    window.SetItemsSelected(true);
    QApplication::processEvents();

    const int roleSize = editor->QVScore->TextFonts().at(5).Size;
    qv::TECPropertyView& grid = *editor->PVProperties;
    auto shown = [&](int id) {
        qv::TECPropertyNode* node = RowOf(grid, id);
        return node ? node->GetValue(0).toString().toStdString() : std::string("(no row)");
    };
    EXPECT_NE(shown(qv::piText), "Allegro");
    EXPECT_EQ(shown(qv::piText), editor->Message(227)) << "no font of its own";
    EXPECT_EQ(shown(qv::piFontSize), std::to_string(roleSize));
    qv::TQVStyleBar& bar = *Form->StyleBar();
    EXPECT_EQ(bar.EFontName->text(), bar.MIDefault->Caption());
    EXPECT_EQ(bar.EFontSize->text().toStdString(), std::to_string(roleSize));

    // A font from the bar's menu, then one size up.
    bar.BuildFontMenu();
    qv::TECMenuItem* font = bar.CMFontName->Item()->GetItem(1);
    ASSERT_NE(font, nullptr);
    font->OnClick(font);
    bar.MIFontSizeStep(true);
    QApplication::processEvents();
    EXPECT_EQ(tempo->Text, "Allegro");
    EXPECT_EQ(tempo->SecondText, font->Caption().toStdString());
    EXPECT_EQ(tempo->TextSize(), roleSize + 1);
    editor->UpdatePropertyPanel();
    EXPECT_EQ(shown(qv::piText), font->Caption().toStdString());
    EXPECT_EQ(shown(qv::piFontSize), std::to_string(roleSize + 1));
}

// Windows > Editors > Tempo editor: the lane's cursor line stands at the
// score cursor, not at the tempo mark in force, and the lane scrolls with it.
TEST_F(DocumentWindowTest, TempoLaneCursorFollowsTheScoreCursor) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    // A tempo mark in the first measures.
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/layout/marks-and-texts.sfd", false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TECMenuItem* entry = form.MIEditors->Find("MITempoEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    qv::TQVTempoEditor* lane = nullptr;
    for (QObject* open : editor.OpenLanes)
        if (auto* tempo = dynamic_cast<qv::TQVTempoEditor*>(open)) lane = tempo;
    ASSERT_NE(lane, nullptr);
    // Zoomed in far enough that the measures do not fit.
    lane->SetZoom(800);
    QApplication::processEvents();
    qv::TQVWindow& window = *editor.QVWindow;
    const int last = editor.QVScore->GetPiece(0)->GetColumnCount() - 1;
    ASSERT_GE(last, 2);
    lane->HorzBar()->setValue(0);
    for (int measure : {last, 1, last}) {
        SCOPED_TRACE(measure);
        window.MoveCursorTo(measure, 0, true);
        QApplication::processEvents();
        EXPECT_EQ(lane->CursorMeasure(), window.FCursorMeasure) << "the line at the score cursor";
        EXPECT_EQ(lane->CursorTick(), window.FCursorTick);
    }
    EXPECT_GT(lane->HorzBar()->value(), 0) << "the lane scrolled to the last measure";
}

// A score saved locked: the Document menu offers "Reset protection" while
// the active document is protected, and the password unlocks it ("Set
// protection" stays hidden).
TEST_F(DocumentWindowTest, ALockedScoreCanBeUnlockedFromTheDocumentMenu) {
    const std::string path = WriteScore("locked.sfd");
    {
        qv::TQVDocumentHost host;
        qv::TFFileEditor writer(host);
        writer.QVScore->LoadFromFile(path);
        writer.QVScore->SetProtected(true);
        writer.QVScore->SetPassword("Secret");
        writer.QVScore->SaveToFile(path);
    }
    auto& form = ShowMainForm(MakeForm());
    ASSERT_TRUE(form.OpenDocument(path, false));
    ASSERT_TRUE(form.ActiveEditor()->QVScore->Protected());
    qv::TECMenuItem* bar = form.MMProgramModule->Item();
    qv::TECMenuItem* documentMenu = bar->Find("MIDocument");
    ASSERT_TRUE(documentMenu && documentMenu->OnMenuShow);
    qv::TECMenuItem* reset = documentMenu->Find("MIResetProtect");
    qv::TECMenuItem* set = documentMenu->Find("MISetProtect");
    ASSERT_TRUE(reset && set);
    documentMenu->OnMenuShow(documentMenu);
    EXPECT_TRUE(reset->Visible());
    EXPECT_TRUE(reset->Enabled());
    EXPECT_FALSE(set->Visible());

    // The password dialog answered as the user does: the text typed, OK.
    auto answer = [](const char* password) {
        QTimer::singleShot(0, [password] {
            auto* dialog = dynamic_cast<qv::TFProtect*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog->EPassword->setText(QString::fromLatin1(password));
            dialog->BBOk->click();
        });
    };
    AnswerBoxes({qv::mrOk});
    answer("wrong");
    reset->Click();
    EXPECT_TRUE(form.ActiveEditor()->QVScore->Protected()) << "a wrong password keeps the lock";
    answer("sECRET");
    reset->Click();
    EXPECT_FALSE(form.ActiveEditor()->QVScore->Protected());
    documentMenu->OnMenuShow(documentMenu);
    EXPECT_FALSE(reset->Visible()) << "hidden on an unlocked score";
    EXPECT_FALSE(set->Visible());
}

// A right click on the score: "Add lesson", "Delete lesson" and "Lesson
// properties" are offered for a lessons document only, as the Document menu
// does; "Add composition" for both.
TEST_F(DocumentWindowTest, TheScoresContextMenuOffersLessonCommandsForLessonsOnly) {
    auto& form = ShowMainForm(MakeForm(), 1200, 800);
    ASSERT_TRUE(form.OpenDocument(WriteScore("composition.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    QApplication::processEvents();
    for (bool lesson : {false, true}) {
        SCOPED_TRACE(lesson);
        // A lessons document, as "New lessons" makes one.
        editor.SetLesson(lesson);
        QTest::mousePress(editor.QVWindow, Qt::RightButton, {}, QPoint(200, 200));
        QTest::mouseRelease(editor.QVWindow, Qt::RightButton, {}, QPoint(200, 200));
        QApplication::processEvents();
        qv::TECMenuItem* menu = editor.CMWindow->Item();
        for (const char* name : {"MIAddLesson", "MIDeleteLesson", "MILessonProperties"}) {
            qv::TECMenuItem* item = menu->Find(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_EQ(item->Visible(), lesson) << name;
        }
        qv::TECMenuItem* addPiece = menu->Find("MIAddPiece");
        ASSERT_NE(addPiece, nullptr);
        EXPECT_TRUE(addPiece->Visible());
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<QMenu*>(w); popup && popup->isVisible()) popup->close();
        QApplication::processEvents();
    }
}

// Quick input in a new default score: W, 3, 3, Left, "]" puts brackets
// round the note at the cursor as one undo step; no note is added, and a
// drum note keeps its head.
TEST_F(DocumentWindowTest, QuickInputBracketGoesToTheNoteAtTheCursor) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    form.MainTimer->stop();
    qv::TFNotes* notes = form.NotesPalette();
    ASSERT_NE(notes, nullptr);
    for (bool drum : {false, true}) {
        SCOPED_TRACE(drum ? "drum note" : "note");
        qv::TFFileEditor* editor = form.NewDefaultDocument();
        ASSERT_NE(editor, nullptr);
        form.PCTools->SetActivePage(form.ToolSheet(qv::tlNotes));
        QApplication::processEvents();
        auto notesOfFirstMeasure = [&] {
            std::vector<qv::TQVItem*> list;
            for (qv::TQVItem* item : editor->QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
                if (item->ItemType() == qv::itNote) list.push_back(item);
            return list;
        };
        auto key = [&](Qt::Key k) {
            if (!form.FormKeyDown(k, Qt::NoModifier)) QTest::keyClick(editor->QVWindow, k);
            QApplication::processEvents();
        };
        editor->QVWindow->setFocus();
        if (!notes->QuickInput()) key(Qt::Key_W);
        ASSERT_TRUE(notes->QuickInput());
        if (drum) notes->CBDrumNote->SetDown(true);
        key(Qt::Key_3);
        key(Qt::Key_3);
        std::vector<qv::TQVItem*> entered = notesOfFirstMeasure();
        ASSERT_EQ(entered.size(), 2u);
        qv::TQVItem* second = entered[1];
        const int head = second->Data().U8(qv::NoteRec::HeadStyle);
        EXPECT_EQ(head != 0, drum);
        QTest::keyClick(editor->QVWindow, Qt::Key_Left);
        ASSERT_EQ(editor->QVWindow->FCursorTick, second->Data().U16(qv::NoteRec::Position));
        const int undo = editor->QVScore->GetUndoCount();
        key(Qt::Key_BracketRight);
        EXPECT_EQ(notesOfFirstMeasure(), entered) << "no note added";
        EXPECT_NE(second->Data().U8(qv::NoteRec::BeamFlags) & 0x0C, 0) << "the note at the cursor is bracketed";
        EXPECT_EQ(entered[0]->Data().U8(qv::NoteRec::BeamFlags) & 0x0C, 0);
        EXPECT_EQ(second->Data().U8(qv::NoteRec::HeadStyle), head) << "the head stays";
        EXPECT_EQ(editor->QVScore->GetUndoCount(), undo + 1);
        EXPECT_FALSE(notes->CBBracketStyle->Down());
        form.AUndo->trigger();
        entered = notesOfFirstMeasure();
        ASSERT_EQ(entered.size(), 2u);
        EXPECT_EQ(entered[1]->Data().U8(qv::NoteRec::BeamFlags) & 0x0C, 0) << "undo takes the brackets away";
        notes->CBDrumNote->SetDown(false);
    }
}

// Document > Measure properties on the first bar of a new score: the
// dialog opens with the 4/4 the bar shows ticked; 6/8 set there is what the
// page draws, and the bar's notes follow it; undo gives the 4/4 back.
TEST_F(DocumentWindowTest, MeasurePropertiesTimeSignatureIsDrawnAndShown) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/layout/marks-and-texts.sfd", false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVPiece* piece = editor.QVScore->GetPiece(0);
    auto drawnAt = [&](int column) -> qv::TQVMark* {
        for (qv::TQVItem* item : piece->GetColumn(column)->Items())
            if (item->ItemType() == qv::itTimeSignature && static_cast<qv::TQVMark*>(item)->Position() == 0)
                return static_cast<qv::TQVMark*>(item);
        return nullptr;
    };
    qv::TQVMark* first = drawnAt(0);
    ASSERT_NE(first, nullptr);
    const uint16_t before = first->ValueWord();
    editor.QVWindow->MoveCursorTo(0, 0, true);
    // The dialog answered as the user does; what it showed is kept.
    bool ticked = false;
    int count = 0;
    QString size;
    auto answer = [&](bool tick, int newCount, const char* newSize) {
        QTimer::singleShot(0, [&, tick, newCount, newSize] {
            auto* dialog = dynamic_cast<qv::TFMeasureProperties*>(QApplication::activeModalWidget());
            if (!dialog) return;
            ticked = dialog->CBSizeActive->isChecked();
            count = dialog->UDNoteCount->value();
            size = dialog->CBNoteSize->currentText();
            if (dialog->CBSizeActive->isChecked() != tick) dialog->CBSizeActive->click();
            dialog->UDNoteCount->setValue(newCount);
            dialog->CBNoteSize->setCurrentText(QString::fromLatin1(newSize));
            dialog->BBOk->click();
        });
    };
    answer(true, 6, "8");
    form.AMeasureProperties->trigger();
    EXPECT_TRUE(ticked) << "the bar shows a time signature";
    EXPECT_EQ(count, before >> 8);
    EXPECT_EQ(size.toInt(), before & 0xFF);
    QApplication::processEvents();
    qv::TQVMark* drawn = drawnAt(0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->ValueWord(), 0x0608) << "the page draws 6/8";
    EXPECT_NE(drawn->LayoutItem, nullptr) << "laid out on the page";
    ASSERT_NE(piece->GetColumnLayout(0), nullptr);
    EXPECT_EQ(piece->GetColumnLayout(0)->Length, 6 * 512 / 8);
    // Opened again it shows 6/8.
    answer(true, 6, "8");
    form.AMeasureProperties->trigger();
    EXPECT_TRUE(ticked);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(size, "8");
    form.AUndo->trigger();
    ASSERT_NE(drawnAt(0), nullptr);
    EXPECT_EQ(drawnAt(0)->ValueWord(), before);
}

// Windows > Editors > Sound editor, "Add sound" with a WMA file and with a
// WAV file: both clips decode and show their length, the WMA clip's bar
// drawn over its whole second as the WAV clip's is.
TEST_F(DocumentWindowTest, AWmaClipShowsItsLengthLikeAWavClip) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("clips.sfd"), false));
    qv::TFFileEditor* editor = form.ActiveEditor();
    qv::TECMenuItem* entry = form.MIEditors->Find("MISoundEditor");
    ASSERT_NE(entry, nullptr);
    entry->OnClick(entry);
    QApplication::processEvents();
    qv::TQVSoundEditor* lane = nullptr;
    for (QObject* open : editor->OpenLanes)
        if (auto* sounds = dynamic_cast<qv::TQVSoundEditor*>(open)) lane = sounds;
    ASSERT_NE(lane, nullptr);
    const std::string wav = FilePath("second.wav").string();
    {
        const std::vector<uint8_t> bytes = WavBytes(1);
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::string wma = std::string(QV_SOURCE_DIR) + "/tests/data/audio/tone.wma";
    struct TClip {
        std::string File;
        int Column;
        double Seconds;
    };
    const TClip clips[] = {{wma, 0, 1.5}, {wav, 1, 1.0}};
    for (const TClip& clip : clips) {
        SCOPED_TRACE(clip.File);
        editor->QVWindow->MoveCursorTo(clip.Column, 0, true);
        lane->SyncToCursor();
        editor->ChooseSoundFile = [&](const std::string&) { return clip.File; };
        editor->SoundControls.CBAddSound->Click();
        QApplication::processEvents();
        qv::TQVSound* sound = nullptr;
        for (qv::TQVItem* item : editor->QVScore->GetPiece(0)->GetColumn(clip.Column)->Items())
            if (auto* s = dynamic_cast<qv::TQVSound*>(item)) sound = s;
        ASSERT_NE(sound, nullptr);
        EXPECT_NEAR(sound->GetDuration(), clip.Seconds, 0.1);
        const auto ref = lane->RowOfItem(sound);
        ASSERT_NE(lane->Row(ref), nullptr);
        // The bar covers the clip's whole seconds (an undecoded clip gets
        // the 4 units alone).
        const qv::TQVLaneRect& r = lane->Row(ref)->Rect;
        EXPECT_EQ(r.Right - r.Left, lane->ClipTicks(clip.Column, 0, 1) / qv::TQVSoundEditor::TicksPerUnit + 4);
        EXPECT_GT(r.Right - r.Left, 4);
    }
}

// Text typed in place into a syllable: the Undo list names the step
// "Typing", not by the first character typed.
TEST_F(DocumentWindowTest, AnInPlaceTextEditIsListedAsTyping) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/layout/marks-and-texts.sfd", false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    // A syllable of the song's lyrics.
    qv::TQVItem* text = nullptr;
    for (qv::TQVItem* item : editor.QVScore->GetPiece(0)->GetPart(0)->GetMeasure(0)->Items())
        if (item->ItemType() == qv::itLyric && !text) text = item;
    ASSERT_NE(text, nullptr);
    editor.QVWindow->setFocus();
    editor.QVWindow->SetTextEditItem(text);
    QTest::keyClicks(editor.QVWindow, "Violin");
    QApplication::processEvents();
    // The Undo button's drop-down list.
    form.MITUndoDropDownClick();
    ASSERT_FALSE(form.FHistoryList.isNull());
    ASSERT_FALSE(form.FHistoryList->Items().isEmpty());
    EXPECT_EQ(form.FHistoryList->Items().front().toStdString(), "Typing");
    form.FHistoryList->close();
    editor.QVWindow->SetTextEditItem(nullptr);
}

// The track list of the main form's document: a row clicked makes its
// object the cursor's, Move up and Move down (its menu's items) move it as
// one undo step that gives the score back byte for byte, and the Volume and
// Pan cells of a part take typing.
class TrackListTest : public DocumentFixture {
protected:
    // The score as its file holds it.
    std::string Bytes(qv::TFFileEditor& editor) {
        const std::string path = FilePath("bytes.sfd").string();
        editor.QVScore->SaveToFile(path);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A click on a cell of an object's row (its parents opened first).
    static void ClickRow(qv::TFFileEditor& editor, qv::TQVObject* object, int column) {
        qv::TECPropertyView& grid = *editor.PVTracks;
        qv::TECPropertyNode* row = editor.TrackRow(object);
        ASSERT_NE(row, nullptr);
        for (qv::TECPropertyNode* parent = row->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
        QApplication::processEvents();
        const int gridRow = row->RowIndex() + grid.FixedRows();
        if (!grid.viewport()->rect().contains(grid.CellRect(column, gridRow))) grid.SetTopRow(gridRow);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(column, gridRow).center());
        QApplication::processEvents();
        ASSERT_EQ(grid.GetCurrentNode(), row);
    }
};

TEST_F(TrackListTest, MovesOfPartsAndPiecesAreOneUndoStepEach) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    // Two parts in staff groups, with their brackets, and texts.
    ASSERT_TRUE(form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/layout/marks-and-texts.sfd", false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVScore& score = *editor.QVScore;
    qv::TQVPiece* piece = score.GetPiece(0);
    ASSERT_GE(piece->GetPartCount(), 2);
    // A second piece to move the first below.
    qv::EditingOf(score).AddDefaultPiece();
    ASSERT_EQ(score.GetPieceCount(), 2);
    QApplication::processEvents();

    struct TMove {
        const char* Name;
        std::function<qv::TQVObject*()> Object;
        qv::TECMenuItem* qv::TFFileEditor::*Item;
        std::function<bool()> Moved;
    };
    qv::TQVPart* second = piece->GetPart(1);
    const TMove moves[] = {
        {"second part up", [&] { return second; }, &qv::TFFileEditor::MIMoveUp,
         [&] { return piece->GetPart(0) == second; }},
        {"first piece down", [&] { return piece; }, &qv::TFFileEditor::MIMoveDown,
         [&] { return score.GetPiece(1) == piece; }},
    };
    for (const TMove& move : moves) {
        SCOPED_TRACE(move.Name);
        const std::string before = Bytes(editor);
        const int undo = score.GetUndoCount();
        ClickRow(editor, move.Object(), qv::TrackColumn::Name);
        qv::TECMenuItem* item = editor.*move.Item;
        ASSERT_NE(item, nullptr);
        item->Click();
        EXPECT_TRUE(move.Moved());
        const std::string after = Bytes(editor);
        EXPECT_NE(after, before);
        ASSERT_EQ(score.GetUndoCount(), undo + 1) << "one undo step";
        EXPECT_TRUE(form.AUndo->isEnabled());
        form.AUndo->trigger();
        EXPECT_TRUE(Bytes(editor) == before) << "undo gives the score back as it was";
        form.ARedo->trigger();
        EXPECT_TRUE(Bytes(editor) == after) << "redo";
        form.AUndo->trigger();
        // The objects were read back: the names of the rows hold them again.
        piece = score.GetPiece(0);
        second = piece->GetPart(1);
    }
}

// A string quartet read from a file, with tempo words and a metronome mark
// of the first violin above its second system: the cello moved up with its
// row's menu (a right click, then Move up), the texts still stand above the
// top staff of that system on the drawn page, and so after Undo.
TEST_F(TrackListTest, TempoTextsStayAboveTheirSystemWhenAPartMovesUp) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(
        form.OpenDocument(std::string(QV_SOURCE_DIR) + "/tests/data/musicxml/quartet-tempo-words.xml", false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVScore& score = *editor.QVScore;
    qv::TQVPiece* piece = score.GetPiece(0);
    ASSERT_EQ(piece->GetPartCount(), 4);
    auto partNames = [&] {
        std::string names;
        for (int p = 0; p < piece->GetPartCount(); ++p) names += piece->GetPart(p)->Name() + "/";
        return names;
    };
    ASSERT_EQ(partNames(), "Violin I/Violin II/Viola/Violoncello/");

    // The words (a text of a measure) and the metronome mark (a mark of the
    // measure column) of measures 5 and 7: their boxes on the page stand
    // between the last staff of the first system and the top staff of the
    // second.
    auto expectAboveSecondSystem = [&](const char* when) {
        SCOPED_TRACE(when);
        const qv::TQVItem* words = nullptr;
        for (int p = 0; p < piece->GetPartCount(); ++p)
            for (const qv::TQVItem* item : piece->GetPart(p)->GetMeasure(4)->Items())
                if (const auto* text = dynamic_cast<const qv::TQVLyric*>(item);
                    text && item->ItemType() == qv::itExpression &&
                    text->Lines == std::vector<std::string>{"Meno mosso e moderato"})
                    words = item;
        const qv::TQVItem* tempo = nullptr;
        for (const qv::TQVItem* item : piece->GetColumn(6)->Items())
            if (item->ItemType() == qv::itTempo) tempo = item;
        ASSERT_NE(words, nullptr);
        ASSERT_NE(tempo, nullptr);
        for (const qv::TQVItem* item : {words, tempo}) {
            SCOPED_TRACE(item == words ? "words" : "metronome mark");
            ASSERT_NE(item->LayoutItem, nullptr);
            const qv::TQVColumnLayout* column = item->LayoutItem->Column();
            ASSERT_TRUE(column && column->System && column->System->Page);
            const qv::TQVCalcSystem& system = *column->System;
            ASSERT_GT(system.FirstStaffRow, 0) << "measures 5 and 7 stand in the second system";
            const auto& rows = system.Page->Staves;
            const qv::TQVCalcStaff& top = *rows[system.FirstStaffRow];
            const qv::TQVCalcStaff& above = *rows[system.FirstStaffRow - 1];
            EXPECT_EQ(item->LayoutItem->Row, &top) << "it hangs on the system's top row";
            const qv::TQVCalcRect box = qv::AnchoredRect(*item->LayoutItem, item->LayoutItem->Rect, {});
            EXPECT_LE(box.Bottom, top.Top) << "above the top staff";
            EXPECT_GT(box.Top, above.Bottom) << "below the system before";
        }
    };
    expectAboveSecondSystem("as read");

    // A right click on the cello's row opens the track list's menu; a click
    // on its Move up.
    qv::TQVPart* cello = piece->GetPart(3);
    ClickRow(editor, cello, qv::TrackColumn::Name);
    qv::TECPropertyView& grid = *editor.PVTracks;
    const QPoint at =
        grid.CellRect(qv::TrackColumn::Name, editor.TrackRow(cello)->RowIndex() + grid.FixedRows()).center();
    QTest::mouseClick(grid.viewport(), Qt::RightButton, {}, at);
    QApplication::processEvents();
    ASSERT_TRUE(editor.CMTracks->Active()) << "the menu opened";
    qv::TECSubMenu* popup = editor.CMTracks->PopupWindow();
    ASSERT_NE(popup, nullptr);
    const qv::TECItemRect& r = editor.MIMoveUp->ItemRect();
    const QPoint entry = QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2 - popup->ScrollPosition()) +
                         popup->ClientOrigin();
    QTest::mouseMove(popup, entry);
    QTest::mouseClick(popup, Qt::LeftButton, {}, entry);
    QApplication::processEvents();
    EXPECT_FALSE(editor.CMTracks->Active()) << "the menu closed";
    ASSERT_EQ(partNames(), "Violin I/Violin II/Violoncello/Viola/");
    expectAboveSecondSystem("after the move");

    form.AUndo->trigger();
    QApplication::processEvents();
    piece = score.GetPiece(0);
    ASSERT_EQ(partNames(), "Violin I/Violin II/Viola/Violoncello/");
    expectAboveSecondSystem("after undo");
}

TEST_F(TrackListTest, VolumeAndPanCellsTakeTyping) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("mix.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVPart* part = editor.QVScore->GetPiece(0)->GetPart(0);
    struct TCell {
        int Column;
        const char* Typed;
        std::function<int()> Stored;
        int Wanted;
    };
    const TCell cells[] = {
        {qv::TrackColumn::Volume, "90", [&] { return int(part->Volume()); }, 90},
        {qv::TrackColumn::Pan, "20", [&] { return int(part->Pan()); }, 20},
        {qv::TrackColumn::Volume, "--", [&] { return int(part->Volume()); }, 255},
    };
    for (const TCell& cell : cells) {
        SCOPED_TRACE(cell.Typed);
        ClickRow(editor, part, cell.Column);
        QWidget* cellEditor = editor.PVTracks->Editor();
        ASSERT_TRUE(cellEditor && cellEditor->isVisible());
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cellEditor, cell.Typed);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(cell.Stored(), cell.Wanted);
    }
}

// The Pan cell of a part picked at the list's first width, where the grid
// scrolls sideways: its column holds the value and the ellipsis button
// beside it, and keeps doing so when the list is hidden and shown again
// (View > Panels > Project) and when its splitter is dragged wider. The
// other columns keep their widths.
TEST_F(TrackListTest, PanColumnHoldsValueAndButtonAcrossHideShowAndWidening) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("pan.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    QApplication::processEvents();
    ASSERT_EQ(editor.PLeft->width(), 180);
    qv::TECPropertyView& grid = *editor.PVTracks;
    qv::TQVPart* part = editor.QVScore->GetPiece(0)->GetPart(0);
    qv::TECPropertyNode* row = editor.TrackRow(part);
    ASSERT_NE(row, nullptr);
    for (qv::TECPropertyNode* parent = row->Parent(); parent; parent = parent->Parent()) parent->SetExpanded(true);
    QApplication::processEvents();
    const int gridRow = row->RowIndex() + grid.FixedRows();
    const int pan = qv::TrackColumn::Pan;
    std::vector<int> widths;
    for (int c = 0; c < grid.ColCount(); ++c) widths.push_back(grid.ColWidth(c));

    // The list is narrower than its columns: scrolled to its right end, then
    // a click on the Pan cell.
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect cell = grid.CellRect(pan, gridRow);
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    ASSERT_EQ(grid.GetCurrentNode(), row);
    ASSERT_EQ(grid.Col(), pan);

    qv::TECMenuItem* project = nullptr;
    for (int i = 0; i < form.MIPanels->GetCount(); ++i)
        if (form.MIPanels->GetItem(i)->objectName() == "MIPProject") project = form.MIPanels->GetItem(i);
    ASSERT_NE(project, nullptr);

    auto expectFitted = [&](const char* when) {
        SCOPED_TRACE(when);
        qv::TPropInplaceEditor* cellEditor = grid.Editor();
        ASSERT_TRUE(cellEditor && cellEditor->isVisible());
        EXPECT_EQ(cellEditor->text(), "--");
        for (int c = 0; c < grid.ColCount(); ++c)
            if (c != pan) EXPECT_EQ(grid.ColWidth(c), widths[c]) << "column " << c;
        // The editor lies on its cell, its button inside, and the value's
        // text beside the button.
        if (!grid.viewport()->rect().contains(grid.CellRect(pan, gridRow))) {
            grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
            QApplication::processEvents();
        }
        const QRect at = grid.CellRect(pan, gridRow);
        EXPECT_EQ(cellEditor->geometry(), at);
        const QRect button = cellEditor->ButtonRect().translated(cellEditor->pos());
        ASSERT_FALSE(button.isEmpty());
        EXPECT_TRUE(at.contains(button)) << "button " << button.left() << ".." << button.right() << ", cell "
                                         << at.left() << ".." << at.right();
        const int textWidth = QFontMetrics(cellEditor->font()).horizontalAdvance(cellEditor->text());
        EXPECT_GE(button.left() - at.left(), textWidth + 4) << "the value is not covered";
        EXPECT_GE(grid.ColWidth(pan), widths[pan]);
    };
    expectFitted("picked");

    project->Click();
    QApplication::processEvents();
    ASSERT_TRUE(editor.PLeft->isHidden());
    project->Click();
    QApplication::processEvents();
    ASSERT_FALSE(editor.PLeft->isHidden());
    expectFitted("hidden and shown");

    // The splitter's handle dragged 300 pixels to the right.
    QSplitterHandle* handle = editor.SLeft->handle(1);
    const QPointF from(handle->width() / 2.0, handle->height() / 2.0), to = from + QPointF(300, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
    QApplication::processEvents();
    ASSERT_GE(editor.PLeft->width(), 400);
    expectFitted("widened");
    // With room for every column, the grid shows them all, the button's
    // width added to the Pan column's.
    EXPECT_EQ(grid.ColWidth(pan), widths[pan] + 16);
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
}

// The name cell of a voice row takes a typed name (F2 opens it with the
// caption selected, so that typing replaces it): the voice is named in one
// undo step that Undo takes back; the caption a voice without a name shows,
// typed again, names nothing; an emptied cell clears the name. Other rows'
// names take no typing. (Letters typed on the grid itself are the main
// form's keys.)
TEST_F(TrackListTest, VoiceNameCellTakesTyping) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("names.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();
    qv::TQVScore& score = *editor.QVScore;
    qv::TQVPart* part = score.GetPiece(0)->GetPart(0);
    qv::TQVVoice* voice = part->GetStaff(0)->GetVoice(0);
    ASSERT_TRUE(voice->Name().empty());
    qv::TECPropertyView& grid = *editor.PVTracks;
    const QString unnamed = editor.TrackRow(voice)->Caption();

    // The name cell shows no editor until F2 asks for one; Enter stores the
    // name and closes it.
    auto typeName = [&](const QString& typed) {
        ClickRow(editor, voice, qv::TrackColumn::Name);
        QWidget* cellEditor = grid.Editor();
        EXPECT_FALSE(cellEditor && cellEditor->isVisible()) << "no editor before it is asked for";
        QTest::keyClick(&grid, Qt::Key_F2);
        cellEditor = grid.Editor();
        ASSERT_TRUE(cellEditor && cellEditor->isVisible());
        ASSERT_EQ(grid.Col(), qv::TrackColumn::Name);
        if (typed.isEmpty()) QTest::keyClick(cellEditor, Qt::Key_Delete);
        QTest::keyClicks(cellEditor, typed);
        QTest::keyClick(cellEditor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(cellEditor->isVisible());
    };

    struct TCase {
        const char* Name;
        QString Typed;
        std::string Stored;
        int Steps;
    } cases[] = {
        {"named", QStringLiteral("Soprano"), "Soprano", 1},
        {"renamed", QStringLiteral("Alto"), "Alto", 1},
        {"emptied", QString(), "", 1},
        {"the unnamed caption again", unnamed, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int undo = score.GetUndoCount();
        typeName(c.Typed);
        EXPECT_EQ(voice->Name(), c.Stored);
        EXPECT_EQ(score.GetUndoCount(), undo + c.Steps);
        EXPECT_EQ(editor.TrackRow(voice)->Caption(), c.Stored.empty() ? unnamed : QString::fromStdString(c.Stored));
    }
    // Undo takes the names back one by one.
    form.AUndo->trigger();
    EXPECT_EQ(voice->Name(), "Alto");
    form.AUndo->trigger();
    EXPECT_EQ(voice->Name(), "Soprano");
    EXPECT_EQ(editor.TrackRow(voice)->Caption(), QStringLiteral("Soprano"));

    // A part's, a staff's and a piece's name cells stay as they are.
    for (qv::TQVObject* object : {static_cast<qv::TQVObject*>(part), static_cast<qv::TQVObject*>(part->GetStaff(0)),
                                  static_cast<qv::TQVObject*>(score.GetPiece(0))}) {
        ClickRow(editor, object, qv::TrackColumn::Name);
        const QString caption = editor.TrackRow(object)->Caption();
        QTest::keyClick(&grid, Qt::Key_F2);
        QTest::keyClicks(&grid, QStringLiteral("X"));
        QWidget* cellEditor = grid.Editor();
        EXPECT_FALSE(cellEditor && cellEditor->isVisible());
        EXPECT_EQ(editor.TrackRow(object)->Caption(), caption);
    }
}

// No sound to be had (the device's SoundFont is missing): the metronome's
// Start and the timbre chooser's Test say why in one message, as Play does,
// and the metronome does not run.
class NoSoundTest : public TrackListTest {
protected:
    void SetUp() override {
        TrackListTest::SetUp();
        qv::InstallPlaybackThreads(nullptr, &qv::SoundOutput());
        qv::TQVDevices devices;
        qv::TQVDevice* device = devices.Add();
        device->SetName("Default");
        device->AddInstrument()->SetFileName("/nowhere/missing.sf2");
        devices.Save(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString() + "/Templates");
    }
    void TearDown() override {
        TrackListTest::TearDown();
        qv::SetSequencerFactory(nullptr);
    }
};

TEST_F(NoSoundTest, MetronomeStartAndTimbreTestSayWhyNothingSounds) {
    auto& form = ShowMainForm(MakeForm(), 1400, 900);
    ASSERT_TRUE(form.OpenDocument(WriteScore("quiet.sfd"), false));
    qv::TFFileEditor& editor = *form.ActiveEditor();

    AnswerBoxes({qv::mrOk, qv::mrOk, qv::mrOk});
    form.AMetronome->trigger();
    auto* metronome = dynamic_cast<qv::TFMetronome*>(form.FMetronome.data());
    ASSERT_NE(metronome, nullptr);
    metronome->BBStart->click();
    QApplication::processEvents();
    ASSERT_EQ(BoxMessages.size(), 1u) << "said once";
    EXPECT_NE(BoxMessages[0].find("missing.sf2"), std::string::npos) << BoxMessages[0];
    EXPECT_FALSE(metronome->BBStart->isHidden()) << "the metronome does not run";
    EXPECT_TRUE(metronome->BBStop->isHidden());
    form.AMetronome->trigger();

    // The track list's instrument cell opens the timbre chooser; Test.
    qv::TQVPart* part = editor.QVScore->GetPiece(0)->GetPart(0);
    ClickRow(editor, part, qv::TrackColumn::Instrument);
    QWidget* cellEditor = editor.PVTracks->Editor();
    ASSERT_TRUE(cellEditor && cellEditor->isVisible());
    bool tested = false;
    QTimer::singleShot(0, [&] {
        auto* chooser = dynamic_cast<qv::TFChooseTembr*>(QApplication::activeModalWidget());
        if (!chooser) return;
        chooser->BBTest->click();
        tested = true;
        chooser->reject();
    });
    const QPoint button(cellEditor->width() - 3, cellEditor->height() / 2);
    QTest::mousePress(cellEditor, Qt::LeftButton, {}, button);
    QTest::mouseRelease(cellEditor, Qt::LeftButton, {}, button);
    QApplication::processEvents();
    ASSERT_TRUE(tested) << "the chooser opened";
    ASSERT_EQ(BoxMessages.size(), 2u) << "Test said it once";
    EXPECT_NE(BoxMessages[1].find("missing.sf2"), std::string::npos) << BoxMessages[1];
}

} // namespace
} // namespace qvtest
