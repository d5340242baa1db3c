// The palettes, lanes, panels and dialogs as the real main form wires them
// to its documents: what the document forms read of the palettes, key
// releases, the event and lyric lanes, the property panel's lists, the
// track list's instrument chooser, plug-in instruments, embedded objects,
// "Show empty staves", the shipped style, test files and cursors, template
// names and new parts.
#include "tests/shell/commandfixture.h"

#include "controls/buttons/charbutton.h"
#include "controls/grids/propertyview.h"
#include "controls/menus/menubar.h"
#include "controls/menus/menuitem.h"
#include "controls/musickeyboard/musickeyboard.h"
#include "editor/document/entryoperations.h"
#include "editor/document/lanes/eventlane.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/document/palette.h"
#include "editor/document/tracklist.h"
#include "editor/palettes/notes.h"
#include "editor/palettes/piano.h"
#include "editor/setup/emptystaffs.h"
#include "editor/setup/getname.h"
#include "editor/setup/newcomposition.h"
#include "editor/setup/newpart.h"
#include "editor/setup/partproperties.h"
#include "editor/shell/pianopanel.h"
#include "editor/shell/toolcommands.h"
#include "editor/shell/toolpanel.h"
#include "editor/tools/eventdialog.h"
#include "editor/tools/stylelist.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/midievent.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/voice.h"
#include "playback/catalogs/fonts.h"
#include "playback/catalogs/styles.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vsteditor.h"
#include "playback/plugins/vstmenu.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <fstream>

namespace qvtest {
namespace {

using namespace qv;

// Runs the answer on the next modal dialog of that class.
template <class T> void AnswerDialog(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget())) answer(*dialog);
    });
}

template <class T> T* OpenLane(TFFileEditor& editor) {
    for (QObject* lane : editor.OpenLanes)
        if (auto* found = dynamic_cast<T*>(lane)) return found;
    return nullptr;
}

using PaletteWiringTest = CommandFixture;

TEST_F(PaletteWiringTest, DocumentsReadThePalettesThroughTheMainForm) {
    TFProgramModule& form = MakeCommandForm();
    TQVPaletteAccess* palettes = form.Palettes();
    ASSERT_NE(palettes, nullptr);
    ASSERT_TRUE(palettes->HasNotesPalette());

    // New chord symbols take the Chords palette's level.
    form.ToolPanel(tlChords)->SetLevel(260);
    TFFileEditor& editor = AddDocument();
    ASSERT_TRUE(editor.QVScore->GetChordLevel);
    EXPECT_EQ(editor.QVScore->GetChordLevel(editor.QVScore.get()), 260);

    // The Notes palette's tuplet options go into every new document.
    TFNotes& notes = *form.NotesPalette();
    notes.FTreoleBracket = false;
    notes.FTreoleFormat = true;
    notes.FTreoleNumber = false;
    TFFileEditor* fresh = form.NewDefaultDocument();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->QVScore->FTupletBracket);
    EXPECT_TRUE(fresh->QVScore->FTupletFormat);
    EXPECT_FALSE(fresh->QVScore->FTupletNumber);
}

// The lyric lane writes its lyrics at the Design palette's level and the
// rulers show that level while it is the document's lane; back in the
// score window they show the active palette's again.
TEST_F(PaletteWiringTest, TheLyricLaneTakesTheDesignLevel) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    form.ToolPanel(tlDesign)->SetLevel(-180);
    form.ToolPanel(tlSymbols)->SetLevel(-140);
    editor.ToggleLyricLane();
    auto* lane = OpenLane<TQVLyricEditor>(editor);
    ASSERT_NE(lane, nullptr);
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(lane, &in);
    EXPECT_EQ(editor.GetActiveWindow()->FInsertLevel, -180);

    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(lane, &typed);
    const TQVLyric* lyric = nullptr;
    for (const TQVItem* item : editor.QVScore->GetActivePart()->GetMeasure(0)->Items())
        if (item->ItemType() == itLyric) lyric = dynamic_cast<const TQVLyric*>(item);
    ASSERT_NE(lyric, nullptr);
    EXPECT_EQ(lyric->Data().I16(LyricRec::OffsetY), -180);
    EXPECT_EQ(lyric->Data().I16(LyricRec::PartOffsetY), -180);

    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(lane, &out);
    QFocusEvent window(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(editor.QVWindow, &window);
    EXPECT_EQ(editor.GetActiveWindow()->FInsertLevel, -140);
}

// The Piano palette enters a note when its key is released: the main
// form's key preview passes releases on.
TEST_F(PaletteWiringTest, KeyReleasesReachThePianoAndTheNotesPalette) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    // The Notes palette: a key it used is held until the release.
    TFNotes& palette = *form.NotesPalette();
    form.SetActiveTool(form.ToolSheet(tlNotes));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QApplication::sendEvent(&form, &press);
    EXPECT_TRUE(palette.KeyHeld());
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"), true);
    QApplication::sendEvent(&form, &repeat);
    EXPECT_TRUE(palette.KeyHeld());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QApplication::sendEvent(&form, &release);
    EXPECT_FALSE(palette.KeyHeld());

    // The piano (its tab shown) enters its note at the release, not before.
    form.resize(1280, 800);
    form.show();
    form.PCTools->SetActivePage(form.ToolSheet(tlPiano));
    form.SetActiveTool(form.ToolSheet(tlPiano));
    QCoreApplication::processEvents();
    editor.QVWindow->setFocus();
    TQVScore& score = *editor.QVScore;
    const int steps = score.GetUndoCount();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &form;
    ASSERT_FALSE(qobject_cast<QLineEdit*>(target));
    QKeyEvent pianoPress(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(target, &pianoPress);
    EXPECT_EQ(score.GetUndoCount(), steps);
    QKeyEvent pianoRelease(QEvent::KeyRelease, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    QApplication::sendEvent(target, &pianoRelease);
    EXPECT_EQ(score.GetUndoCount(), steps + 1);
}

// The piano's keyboard shows the cursor of the chosen value; its drum
// button draws the chosen drum head.
TEST_F(PaletteWiringTest, ThePianoShowsItsCursorsAndDrumHeads) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument();
    auto& panel = dynamic_cast<TQVPianoPanel&>(*form.ToolPanel(tlPiano));
    TFPiano& piano = panel.Palette();
    for (const char* name : {"KNOTE", "KNOTE2", "KNOTE4", "KNOTE8", "KNOTE16", "KNOTE32", "KNOTE64", "KPAUSE",
                             "KPAUSE2", "KPAUSE4", "KPAUSE8", "KPAUSE16", "KPAUSE32", "KPAUSE64"}) {
        QCursor cursor;
        ASSERT_TRUE(panel.LoadCursor(name, cursor)) << name;
        EXPECT_EQ(cursor.hotSpot(), QPoint(1, 1)) << name;
    }
    // The mouse over the keys: a picture cursor, not the arrow.
    ASSERT_TRUE(piano.MKKeyboard->OnTrackMouse);
    piano.MKKeyboard->OnTrackMouse(*piano.MKKeyboard, true);
    EXPECT_EQ(piano.MKKeyboard->cursor().shape(), Qt::BitmapCursor);

    // The drum button: the drum map's head for 255, else the chosen head.
    const auto face = [&] { return piano.CBDrumNote->RenderFace(); };
    piano.DrumChosen(255);
    const QImage map = face();
    piano.DrumChosen(0);
    const QImage head = face();
    EXPECT_NE(map, head);
    // A face with ink, no text.
    int ink = 0;
    for (int y = 0; y < head.height(); ++y)
        for (int x = 0; x < head.width() - piano.CBDrumNote->DropWidth(); ++x) ink += qGray(head.pixel(x, y)) < 100;
    EXPECT_GT(ink, 10);
}

TEST_F(PaletteWiringTest, TheEventLaneFollowsTheCursorAndAddsThere) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("events.sfd", 4);
    editor.ToggleEventLane();
    auto* lane = OpenLane<TQVEventEditor>(editor);
    ASSERT_NE(lane, nullptr);
    TQVWindow& window = *editor.GetActiveWindow();
    window.MoveCursorTo(2, 256, false);
    editor.QVWindowActiveChanged(editor.QVScore->GetActiveVoice());
    EXPECT_EQ(lane->CursorColumn(), window.FCursorMeasure);
    EXPECT_EQ(lane->CursorTick(), window.FCursorTick);

    AnswerDialog<TFEventProperties>([](TFEventProperties& dialog) {
        dialog.EEvent->setText("90403F");
        dialog.BBOk->click();
    });
    editor.CBAddEventClick();
    const TQVColumn& column = *editor.QVScore->GetActivePiece()->GetColumn(window.FCursorMeasure);
    const TQVMIDIEvent* event = nullptr;
    for (const TQVItem* item : column.Items())
        if (item->ItemType() == itMidiEvent) event = dynamic_cast<const TQVMIDIEvent*>(item);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->TQVItem::Data().I16(MIDIEventRec::Position), window.FCursorTick);
    (void)form;
}

TEST_F(PaletteWiringTest, ThePropertyPanelListsTheCataloguesFontsAndDrumHeads) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    // What the music-font and head-style choosers of the panel offer.
    ASSERT_TRUE(editor.PropertyChoosers.MusicFonts && editor.PropertyChoosers.DrumHeads);
    const QStringList fonts = editor.PropertyChoosers.MusicFonts();
    ASSERT_EQ(fonts.size(), 2 + form.MusicFonts().GetCount());
    EXPECT_EQ(fonts[0], "Classic");
    EXPECT_EQ(fonts[1], "Jazz");
    // A drum head glyph for every drum style of the Notes palette.
    const std::vector<std::string> heads = editor.PropertyChoosers.DrumHeads();
    EXPECT_EQ(static_cast<int>(heads.size()), form.NotesDrumStyles()->Count());
    ASSERT_FALSE(heads.empty());
    for (const std::string& glyph : heads) EXPECT_NE(glyph[0], '\0');
}

// The track list's instrument chooser sets the bank with the program.
TEST_F(PaletteWiringTest, TheTrackListsInstrumentChooserSetsTheBank) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVPart& part = *editor.QVScore->GetActivePart();
    TECPropertyNode* row = editor.TrackRow(&part);
    ASSERT_NE(row, nullptr);
    editor.PVTracks->SelectNode(row);
    editor.PVTracks->FocusCell(TrackColumn::Instrument, editor.PVTracks->Row());
    AnswerDialog<TFChooseTembr>([](TFChooseTembr& chooser) {
        chooser.SetTembr(40);
        chooser.SetBank(0x8581);
        chooser.BBOk->click();
    });
    editor.PVTracksEditButtonClick();
    EXPECT_EQ(part.Timbre(), 40);
    EXPECT_EQ(part.InstrumentId(), 0x8581);
}

// A score's plug-in instrument is looked up in the program's catalog.
TEST_F(PaletteWiringTest, AScoreFindsItsPlugInInstrumentInTheCatalog) {
    MakeCommandForm();
    TFFileEditor& editor = AddDocument();
    TQVVSTDescription* entry = VSTCatalog().Add();
    entry->SetName("Test organ");
    // Its window is made already: no plug-in is loaded here.
    auto window = std::make_unique<TFVSTEditor>();
    entry->Editor = window.get();
    ASSERT_TRUE(editor.QVScore->OnGetVSTHandle);
    EXPECT_EQ(editor.QVScore->OnGetVSTHandle(editor.QVScore.get(), "test ORGAN"), entry);
    EXPECT_EQ(editor.QVScore->OnGetVSTHandle(editor.QVScore.get(), "nothing"), nullptr);
    entry->Editor = nullptr;
    window.reset();
    VSTCatalog().Remove(entry);
}

TEST_F(PaletteWiringTest, EmbeddedObjectsSayTheyAreNotAvailable) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument();
    form.SetActiveTool(form.ToolSheet(tlDesign));
    TakeBoxTexts();
    form.FormKeyDown('O', Qt::NoModifier);
    const std::vector<std::string> texts = TakeBoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("Embedded objects"), std::string::npos);
    EXPECT_EQ(form.ToolPanel(tlDesign)->PaletteAccess()->Down("CBOLEObject"), false);
}

// Without a MIDI input, every Record MIDI and every press of the Notes
// palette's MIDI button says so and why (the playback alone says it once).
// Record MIDI says why too and stays stopped: no recording state, no Record MIDI
// panel, Play on and Stop off.
TEST_F(PaletteWiringTest, EveryTryWithoutAMidiInputSaysSo) {
    TFProgramModule& form = MakeCommandForm();
    AddDocument();
    form.UpdateActions();
    TFNotes& notes = *form.NotesPalette();
    TakeBoxTexts();
    for (int round = 0; round < 2; ++round) {
        form.ARecord->trigger();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(form.PlaybackModule()->Recording());
        EXPECT_FALSE(form.IsToolShown(tlRecording));
        EXPECT_TRUE(form.APlay->isEnabled());
        EXPECT_FALSE(form.AStop->isEnabled());
        form.AStop->trigger();
        notes.CBMIDIEvent->SetDown(true);
        notes.CBMIDIEventClick(*notes.CBMIDIEvent);
        EXPECT_FALSE(notes.CBMIDIEvent->Down());
    }
    const std::string recording =
        "The MIDI input device cannot be opened. No MIDI input port is connected to this computer.";
    // The MIDI button says why as Record does.
    EXPECT_EQ(TakeBoxTexts(), (std::vector<std::string>{recording, recording, recording, recording}));
}

// "Show empty staves" offers the rows hidden now and shows them again.
TEST_F(PaletteWiringTest, ShowEmptyStavesShowsAHiddenStaffAgain) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("staves.sfd", 4, 2);
    TQVScore& score = *editor.QVScore;
    TQVPart& second = *score.GetActivePiece()->GetPart(1);
    for (int m = 0; m < second.GetMeasureCount(); ++m) {
        TQVMeasure& measure = *second.GetMeasure(m);
        for (int i = measure.GetItemCount() - 1; i >= 0; --i)
            if (measure.GetItem(i)->ItemType() == itNote) measure.DeleteItemAt(i);
    }
    score.Relayout(0, -1, -1);
    form.UpdateActions();
    const auto shown = [&] {
        std::vector<bool> rows;
        const TQVCalcSystem* system = editor.GetActiveWindow()->GetCurrentSystem();
        for (int r = system->FirstStaffRow; r <= system->LastStaffRow; ++r)
            rows.push_back(system->Page->Staves[static_cast<size_t>(r)]->Flags & 1);
        return rows;
    };
    AnswerDialog<TFEmptyStaffs>([](TFEmptyStaffs& dialog) {
        dialog.BBAllClick();
        dialog.BBOk->click();
    });
    form.AHideEmptyStaves->trigger();
    ASSERT_EQ(shown(), (std::vector<bool>{true, false}));

    std::vector<bool> offered;
    AnswerDialog<TFEmptyStaffs>([&](TFEmptyStaffs& dialog) {
        for (const auto& row : dialog.StaffRows()) offered.push_back(row.Node->Enabled());
        dialog.BBAllClick();
        dialog.BBOk->click();
    });
    form.AShowEmptyStaves->trigger();
    EXPECT_EQ(offered, (std::vector<bool>{false, true}));
    EXPECT_EQ(shown(), (std::vector<bool>{true, true}));
}

// The program folder holds the default style (listed, and taken by quick
// texts), the piano's cursors and the test file where each program looks.
TEST_F(PaletteWiringTest, TheProgramFolderHoldsTheStyleCursorsAndTestFiles) {
    TFProgramModule& form = MakeCommandForm();
    const std::string program = ProgramDir;
    // "Entering styles" lists it.
    std::vector<std::string> styles;
    StyleListRunner() = [&](TFStyleList& dialog) {
        for (int i = 0; i < dialog.LVStyles->count(); ++i) styles.push_back(dialog.LVStyles->item(i)->text().toStdString());
        return int(QDialog::Rejected);
    };
    TECMenuItem* entering = form.MMProgramModule->Item()->Find("MITemplates")->Find("MIStyles");
    ASSERT_NE(entering, nullptr);
    entering->OnClick(entering);
    StyleListRunner() = nullptr;
    EXPECT_NE(std::find(styles.begin(), styles.end(), "Default"), styles.end());
    ASSERT_NE(form.StyleCatalog(), nullptr);
    for (uint32_t id = 1; id <= 52; ++id) EXPECT_NE(form.StyleCatalog()->Find(id), nullptr) << id;
    // A quick title takes the style's title face.
    TFFileEditor& editor = AddDocument();
    TQVPresentation title;
    form.GetPresentation(1, false, 0, 0, title);
    ASSERT_NE(dynamic_cast<const TQVText*>(title.StyleItem), nullptr);
    editor.EntryOperations().InsertTextObject(title, 1, {"Overture"}, 0, 0);
    const TQVText* text = nullptr;
    TQVScore& score = *editor.QVScore;
    for (int i = 0; i < score.GetItemCount(); ++i)
        if (auto* found = dynamic_cast<const TQVText*>(score.GetItem(i)); found && found->Lines == TQVWideStringList{"Overture"})
            text = found;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->FontSize(), 26 * score.Scale() / 100);
    EXPECT_TRUE(text->Data().U8(TextRec::FontStyle) & 1);

    for (const std::string file : {program + "test.mid", program + "Templates/test.mid"}) {
        std::ifstream in(file, std::ios::binary);
        char head[4] = {};
        in.read(head, 4);
        EXPECT_EQ(std::string(head, 4), "MThd") << file;
    }
}

TEST_F(PaletteWiringTest, ARefusedTemplateNameSaysWhy) {
    TFProgramModule& form = MakeCommandForm();
    TFNewComposition wizard(form, 0, &form);
    bool stillOpen = false;
    AnswerDialog<TFGetName>([&](TFGetName& dialog) {
        dialog.EName->setText("../x");
        dialog.BBOk->click();
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    TakeBoxTexts();
    wizard.SaveTemplateAs();
    EXPECT_TRUE(stillOpen);
    const std::vector<std::string> texts = TakeBoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"../x\""), std::string::npos) << texts[0];
    EXPECT_FALSE(fs::exists(fs::path(form.UserTemplatesFolder()).parent_path() / "x.ctf"));
}

// "Add part" gives the new part its piece's key.
TEST_F(PaletteWiringTest, ANewPartTakesThePiecesKey) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("keys.sfd", 4, 2);
    editor.EntryOperations().InsertKeySignature(2, nullptr, 0, false);
    TQVPiece& piece = *editor.QVScore->GetActivePiece();
    const auto keyOf = [](const TQVPart& part) {
        for (const TQVItem* item : part.GetMeasure(0)->Items())
            if (item->ItemType() == itKeySignature) return static_cast<int>(item->Data().U8(MarkRec::Value));
        return -1;
    };
    ASSERT_EQ(keyOf(*piece.GetPart(0)), 2);
    form.UpdateActions();
    AnswerDialog<TFNewPart>([](TFNewPart& dialog) { dialog.accept(); });
    form.AAddPart->trigger();
    ASSERT_EQ(piece.GetPartCount(), 3);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(keyOf(*piece.GetPart(p)), 2) << p;
}

// A part name made longer moves the music of the system start to the right.
TEST_F(PaletteWiringTest, ALongerPartNameWidensTheSystemStart) {
    TFProgramModule& form = MakeCommandForm();
    TFFileEditor& editor = AddDocument("names.sfd", 4, 1);
    // Where the first measure of the cursor's system starts, as the
    // dialog's step laid the score out.
    const auto firstNoteX = [&] {
        const TQVCalcSystem* system = editor.GetActiveWindow()->GetCurrentSystem();
        return system && !system->Columns.empty() ? system->Columns.front()->StartX : 0;
    };
    const auto rename = [&](const std::string& name) {
        AnswerDialog<TFPartProperties>([name](TFPartProperties& dialog) {
            dialog.EName->setText(QString::fromStdString(name));
            dialog.CBPartNames->setChecked(true);
            dialog.BBOk->click();
        });
        form.APartProperties->trigger();
    };
    form.UpdateActions();
    rename("Fl.");
    const int shortName = firstNoteX();
    rename("Flute and piccolo in C");
    EXPECT_GT(firstNoteX(), shortName);
}

} // namespace
} // namespace qvtest

