// The track list of the document form: the rows of a score with two
// pieces, a part of two staves and a staff of two voices; the rows
// following the score's changes; cell edits within their columns' ranges
// (saved and reopened); the locked cells of a voice without its own
// instrument; the row and the cursor following each other; bold rows.
#include "editor/document/tracklist.h"
#include "controls/fretboard/checkboxes.h"
#include "editor/tools/popups/pagepopups.h"

#include "tests/document/trackfixture.h"

#include "layout/layoutrecords.h"
#include "playback/transport/transporttexts.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

namespace qvtest {
namespace {

using namespace qv;

class TrackListTest : public TTrackTest {};

TEST_F(TrackListTest, RowsShowTheScoreTree) {
    TFFileEditor& editor = Open();
    TECPropertyView& view = *editor.PVTracks;
    ASSERT_EQ(view.GetNodeCount(), 2);
    EXPECT_EQ(view.GetNode(0)->Caption(), "Piece 1");
    EXPECT_EQ(view.GetNode(1)->Caption(), "Piece 2");
    EXPECT_EQ(view.GetNode(0)->ImageIndex(), TrackImage::Piece);
    EXPECT_EQ(Editor->TrackObject(view.GetNode(1)), Piece(1));

    TECPropertyNode* part = view.GetNode(0)->GetItem(0);
    ASSERT_EQ(part, Row(Part(0, 0)));
    EXPECT_EQ(part->Caption().toStdString(), GeneralMidiName(0));
    EXPECT_EQ(part->ImageIndex(), TrackImage::Part);
    ASSERT_EQ(part->GetCount(), 2);
    EXPECT_EQ(part->GetItem(0)->Caption(), "Staff 1");
    EXPECT_EQ(part->GetItem(1)->Caption(), "Staff 2");
    EXPECT_EQ(part->GetItem(1)->ImageIndex(), TrackImage::Staff);
    ASSERT_EQ(part->GetItem(0)->GetCount(), 2);
    EXPECT_EQ(part->GetItem(0)->GetItem(1)->Caption(), "Voice 2");
    EXPECT_EQ(part->GetItem(0)->GetItem(1)->ImageIndex(), TrackImage::Voice);
    EXPECT_EQ(part->GetItem(1)->GetItem(0)->Caption(), "Voice 1");

    // The values and what may be edited, by row kind.
    EXPECT_EQ(Cell(Part(0, 0), TrackColumn::Instrument), "1");
    EXPECT_EQ(Cell(Part(0, 0), TrackColumn::Channel), "1");
    EXPECT_EQ(Cell(Part(0, 0), TrackColumn::Volume), "--") << "a part's volume not set";
    for (int c = TrackColumn::Instrument; c <= TrackColumn::Pan; ++c) EXPECT_TRUE(part->GetEditable(c)) << c;
    EXPECT_FALSE(part->GetEditable(TrackColumn::Name));
    TECPropertyNode* staff = Row(Staff(0));
    EXPECT_TRUE(staff->GetEditable(TrackColumn::Mute));
    EXPECT_FALSE(staff->GetEditable(TrackColumn::Instrument));
    EXPECT_FALSE(staff->GetEditable(TrackColumn::Volume));
    EXPECT_FALSE(view.GetNode(0)->GetEditable(TrackColumn::Mute)) << "a piece has no values";

    // The percussion part without a name.
    EXPECT_EQ(Row(Part(0, 1))->Caption(), "Percussion");
    EXPECT_EQ(Cell(Part(0, 1), TrackColumn::Channel), "10");
    // A named part and voice show their names.
    Part(0, 1)->SetName("Drums");
    Voice(0, 1)->SetName("Alto");
    EXPECT_EQ(Row(Part(0, 1))->Caption(), "Drums");
    EXPECT_EQ(Row(Voice(0, 1))->Caption(), "Alto");
}

TEST_F(TrackListTest, RowsFollowTheScoresAddsMovesAndDeletes) {
    TFFileEditor& editor = Open();
    TECPropertyView& view = *editor.PVTracks;
    // A new part with a staff and a voice gets its rows at once.
    auto* part = new TQVPart(Piece(1));
    auto* staff = new TQVStaff(part);
    auto* voice = new TQVVoice(staff);
    ASSERT_NE(Row(part), nullptr);
    EXPECT_EQ(Row(part)->Parent(), view.GetNode(1));
    EXPECT_EQ(Row(part)->GetIndex(), 1);
    ASSERT_NE(Row(voice), nullptr);
    EXPECT_EQ(Row(voice)->Parent(), Row(staff));
    // Deleting a staff frees its rows and those of its voices.
    delete staff;
    EXPECT_EQ(Row(staff), nullptr);
    EXPECT_EQ(Row(voice), nullptr);
    EXPECT_EQ(Row(part)->GetCount(), 0);
    delete part;
    EXPECT_EQ(Row(part), nullptr);
    EXPECT_EQ(view.GetNode(1)->GetCount(), 1);

    // A staff moved by the menu's Move up: the rows follow, numbered again.
    view.SelectNode(Row(Staff(1)));
    TQVStaff* second = Staff(1);
    editor.AMoveUpExecute();
    EXPECT_EQ(Staff(0), second);
    EXPECT_EQ(Row(second)->GetIndex(), 0);
    EXPECT_EQ(Row(second)->Caption(), "Staff 1");
    EXPECT_EQ(Row(Staff(1))->Caption(), "Staff 2");

    // A relayout after a change the events did not report builds the
    // tree again.
    const int parts = Piece(0)->GetPartCount();
    auto report = editor.QVScore->OnAddItem;
    editor.QVScore->OnAddItem = nullptr;
    auto* quiet = new TQVPart(Piece(0));
    new TQVVoice(new TQVStaff(quiet));
    editor.QVScore->OnAddItem = report;
    EXPECT_EQ(Row(quiet), nullptr);
    editor.QVScore->Relayout(0, -1, -1);
    ASSERT_NE(Row(quiet), nullptr);
    EXPECT_EQ(Row(quiet)->GetIndex(), parts);
}

TEST_F(TrackListTest, CellEditsKeepTheirColumnsRanges) {
    TFFileEditor& editor = Open();
    TQVPart* part = Part(0, 0);
    const std::string before = Bytes("before");
    struct TCase {
        int Col;
        QString Text;
        QString Shown;
    };
    const TCase cases[] = {
        {TrackColumn::Instrument, "5", "5"},    {TrackColumn::Instrument, "0", "5"},
        {TrackColumn::Instrument, "129", "5"},  {TrackColumn::Instrument, "piano", "5"},
        {TrackColumn::Instrument, "--", "5"},   {TrackColumn::Channel, "16", "16"},
        {TrackColumn::Channel, "17", "16"},     {TrackColumn::Channel, "0", "16"},
        {TrackColumn::Volume, "100", "100"},    {TrackColumn::Volume, "200", "100"},
        {TrackColumn::Volume, "-1", "100"},     {TrackColumn::Volume, "", "100"},
        {TrackColumn::Volume, "-", "--"},       {TrackColumn::Pan, "127", "127"},
        {TrackColumn::Pan, "128", "127"},       {TrackColumn::Pan, "--", "--"},
    };
    for (const TCase& c : cases) {
        Edit(part, c.Col, c.Text);
        EXPECT_EQ(Cell(part, c.Col), c.Shown) << "column " << c.Col << " typed \"" << c.Text.toStdString() << "\"";
    }
    EXPECT_EQ(part->Timbre(), 4);
    EXPECT_EQ(part->Channel(), 15);
    EXPECT_EQ(part->Volume(), 255);
    EXPECT_EQ(part->Pan(), 255);
    EXPECT_TRUE(editor.Modified);
    Edit(part, TrackColumn::Volume, "64");
    Edit(part, TrackColumn::Mute, "true");
    EXPECT_TRUE(part->Mute());
    // Saved and read again: kept.
    auto copy = Reopened();
    TQVPart& kept = *copy->GetPiece(0)->GetPart(0);
    EXPECT_EQ(kept.Timbre(), 4);
    EXPECT_EQ(kept.Channel(), 15);
    EXPECT_EQ(kept.Volume(), 64);
    EXPECT_TRUE(kept.Mute());

    // A protected score takes nothing; the cell shows the stored value.
    EntryHost().Protected = true;
    const std::string edited = Bytes("edited");
    Edit(part, TrackColumn::Volume, "10");
    EXPECT_EQ(Cell(part, TrackColumn::Volume), "64");
    EXPECT_TRUE(Bytes("protected") == edited);
    EXPECT_NE(edited, before);
}

TEST_F(TrackListTest, VoiceWithoutOwnInstrumentHasItsCellsLocked) {
    TFFileEditor& editor = Open();
    TQVVoice* voice = Voice(0, 0);
    TECPropertyNode* row = Row(voice);
    EXPECT_EQ(Cell(voice, TrackColumn::Instrument), "--");
    EXPECT_TRUE(row->GetEditable(TrackColumn::Instrument));
    for (int c : {TrackColumn::Channel, TrackColumn::Volume, TrackColumn::Pan}) EXPECT_FALSE(row->GetEditable(c)) << c;
    // A volume typed while locked changes nothing.
    Edit(voice, TrackColumn::Volume, "50");
    EXPECT_EQ(voice->Volume(), 255);

    // The chooser gives the voice an instrument: the cells unlock.
    TQVObject* asked = nullptr;
    editor.ChooseTrackInstrument = [&](TQVObject* object, int& program, int& bank) {
        asked = object;
        EXPECT_EQ(program, -1);
        program = 40;
        bank = 0x8581;
        return true;
    };
    editor.PVTracks->SelectNode(row);
    editor.PVTracks->FocusCell(TrackColumn::Instrument, editor.PVTracks->Row());
    editor.PVTracksEditButtonClick();
    EXPECT_EQ(asked, voice);
    EXPECT_EQ(voice->Timbre(), 40);
    EXPECT_EQ(static_cast<uint16_t>(voice->InstrumentId()), 0x8581);
    EXPECT_EQ(Cell(voice, TrackColumn::Instrument), "41");
    for (int c : {TrackColumn::Channel, TrackColumn::Volume, TrackColumn::Pan}) EXPECT_TRUE(row->GetEditable(c)) << c;
    Edit(voice, TrackColumn::Volume, "50");
    EXPECT_EQ(voice->Volume(), 50);
    // "--" gives it back its part's instrument and locks the cells again.
    Edit(voice, TrackColumn::Instrument, "--");
    EXPECT_FALSE(voice->HasOwnTimbre());
    EXPECT_FALSE(row->GetEditable(TrackColumn::Volume));
    // A cancelled chooser changes nothing.
    editor.ChooseTrackInstrument = [](TQVObject*, int& program, int&) {
        program = 3;
        return false;
    };
    editor.PVTracks->FocusCell(TrackColumn::Instrument, editor.PVTracks->Row());
    editor.PVTracksEditButtonClick();
    EXPECT_FALSE(voice->HasOwnTimbre());
}

TEST_F(TrackListTest, VoiceOnTwoStavesHasARowUnderEach) {
    TFFileEditor& editor = Open();
    TQVWindow& window = *editor.QVWindow;
    TQVVoice* spread = Voice(0, 1);
    ASSERT_TRUE(spread->CanAddSecondStaff());
    spread->SetTwoStaves(true);
    editor.QVScore->Relayout(0, -1, -1);
    TECPropertyNode* second = editor.TrackRow(spread, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Parent(), Row(Staff(1)));
    EXPECT_EQ(second->GetIndex(), 0);
    EXPECT_EQ(Row(spread)->Parent(), Row(Staff(0)));
    EXPECT_EQ(Row(Staff(1))->GetItem(1)->Caption(), "Voice 2") << "the staff's own voice numbered after it";
    EXPECT_FALSE(second->GetEditable(TrackColumn::Instrument));
    EXPECT_FALSE(second->GetEditable(TrackColumn::Mute));
    EXPECT_TRUE(Row(spread)->GetEditable(TrackColumn::Mute));

    // Its second row puts the cursor on the second staff at the voice's
    // place there; the cursor there selects that row.
    editor.PVTracks->SelectNode(second);
    EXPECT_EQ(window.FCursorStaff, 1);
    EXPECT_EQ(window.FCursorVoice, 0);
    editor.PVTracks->SelectNode(Row(Part(0, 1)));
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 1, 0, 128, window.FCursorLine);
    EXPECT_EQ(editor.PVTracks->GetCurrentNode(), second);
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 1, 128, window.FCursorLine);
    EXPECT_EQ(editor.PVTracks->GetCurrentNode(), Row(spread));

    // Back on one staff: the second row goes.
    spread->SetTwoStaves(false);
    editor.QVScore->Relayout(0, -1, -1);
    EXPECT_EQ(editor.TrackRow(spread, true), nullptr);
    EXPECT_EQ(Row(Staff(1))->GetCount(), 1);
    EXPECT_EQ(Row(Staff(1))->GetItem(0)->Caption(), "Voice 1");
}

TEST_F(TrackListTest, VolumePopupWritesTheCurrentCell) {
    TFFileEditor& editor = Open();
    TQVPart* part = Part(0, 0);
    int shown = 99;
    editor.ShowVolumeBalance = [&](int value, QPoint) { shown = value; };
    Edit(part, TrackColumn::Pan, "30");
    editor.PVTracksEditButtonClick();
    EXPECT_EQ(shown, 30);
    editor.VolumePanChanged(90);
    EXPECT_EQ(part->Pan(), 90);
    editor.VolumePanChanged(-1);
    EXPECT_EQ(part->Pan(), 255);
    EXPECT_EQ(Cell(part, TrackColumn::Pan), "--");
    editor.PVTracksEditButtonClick();
    EXPECT_EQ(shown, -1) << "an unset cell opens the popup without a value";

}

TEST_F(TrackListTest, VolumePopupOpensUnderTheCellAndItsValueLands) {
    TFFileEditor& editor = Open();
    TQVPart* part = Part(0, 0);
    Edit(part, TrackColumn::Volume, "40");
    editor.PVTracksEditButtonClick();
    TFVolumeBalance* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<TFVolumeBalance*>(w); p && p->isVisible()) popup = p;
    ASSERT_NE(popup, nullptr);
    QPointer<QWidget> alive(popup);
    EXPECT_EQ(popup->GetValue(), 40);
    // Its right edge at the cell's right edge, its top at the cell's bottom.
    const QRect cell = editor.PVTracks->CellRect(TrackColumn::Volume, editor.PVTracks->Row());
    EXPECT_EQ(popup->geometry().topRight(), editor.PVTracks->viewport()->mapToGlobal(cell.bottomRight() + QPoint(0, 1)));
    popup->TBValue->setValue(70);
    EXPECT_EQ(part->Volume(), 70);
    EXPECT_EQ(Cell(part, TrackColumn::Volume), "70");
    popup->CBLock->click();   // cleared: not set
    EXPECT_EQ(Cell(part, TrackColumn::Volume), "--");
    popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(TrackListTest, RowsAndCursorFollowEachOther) {
    TFFileEditor& editor = Open();
    TECPropertyView& view = *editor.PVTracks;
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 0, 128, window.FCursorLine);
    // Selecting the second staff's row moves the cursor there, keeping the
    // measure and the tick.
    view.SelectNode(Row(Staff(1)));
    EXPECT_EQ(window.FCursorStaff, 1);
    EXPECT_EQ(window.FCursorMeasure, 1);
    EXPECT_EQ(window.FCursorTick, 128);
    EXPECT_EQ(editor.QVScore->GetActiveStaff(), Staff(1));
    // A part of the other piece.
    view.SelectNode(Row(Part(1, 0)));
    EXPECT_EQ(window.FCursorPiece, 1);
    EXPECT_EQ(window.FCursorPart, 0);

    // The cursor moved to the second voice of the first staff selects its row.
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 1, 0, window.FCursorLine);
    EXPECT_EQ(view.GetCurrentNode(), Row(Voice(0, 1)));
    // Moving within the voice keeps the row and the cell the user is in.
    view.FocusCell(TrackColumn::Mute, view.Row());
    window.SetCursorPosition(window.FCursorPage, 0, 0, 1, 0, 1, 256, window.FCursorLine);
    EXPECT_EQ(view.GetCurrentNode(), Row(Voice(0, 1)));
    EXPECT_EQ(view.Col(), TrackColumn::Mute);
    // The voice's staff row in the other direction: the cursor's voice
    // index in that staff.
    view.SelectNode(Row(Voice(1, 0)));
    EXPECT_EQ(window.FCursorStaff, 1);
    EXPECT_EQ(window.FCursorVoice, 0);
    EXPECT_EQ(editor.QVScore->GetActiveVoice(), Voice(1, 0));
}

TEST_F(TrackListTest, BoldRowFollowsTheCursorOnlyOutsideTheCompositionView) {
    TFFileEditor& editor = Open();
    TQVWindow& window = *editor.QVWindow;
    auto bold = [&](const TQVObject* object) { return Row(object)->Font().Bold; };
    editor.QVScore->SetViewStyle(TQVViewStyle::vsComposition);
    window.SetCursorPosition(window.FCursorPage, 0, 1, 0, 0, 0, 0, window.FCursorLine);
    EXPECT_FALSE(bold(Part(0, 1)));
    EXPECT_FALSE(bold(Part(0, 0)));
    editor.QVScore->SetViewStyle(TQVViewStyle::vsPart);
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 128, window.FCursorLine);
    EXPECT_TRUE(bold(Part(0, 0)));
    EXPECT_FALSE(bold(Part(0, 1)));
    EXPECT_FALSE(bold(Voice(0, 0))) << "a voice is bold only in the voice view";
    window.SetCursorPosition(window.FCursorPage, 0, 1, 0, 0, 0, 0, window.FCursorLine);
    EXPECT_TRUE(bold(Part(0, 1)));
    EXPECT_FALSE(bold(Part(0, 0)));
}

TEST_F(TrackListTest, RowsOfTheCursorsSystemFollowTheShownStaves) {
    TFFileEditor& editor = Open();
    TQVWindow& window = *editor.QVWindow;
    window.SetCursorPosition(window.FCursorPage, 0, 0, 0, 0, 0, 0, window.FCursorLine);
    TQVCalcSystem* system = window.GetCurrentSystem();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->Page, nullptr);
    // The layout hides the second staff's row of the cursor's system.
    TQVCalcStaff* hidden = nullptr;
    for (int r = system->FirstStaffRow; r <= system->LastStaffRow; ++r) {
        TQVCalcStaff* row = system->Page->Staves[static_cast<size_t>(r)].get();
        EXPECT_TRUE(row->Flags & 1);
        if (row->Staff == Staff(1)) hidden = row;
    }
    ASSERT_NE(hidden, nullptr);
    hidden->Flags &= ~1;
    Row(Part(0, 0))->SetFont([&] {
        TQVFont font = Row(Part(0, 0))->Font();
        font.Bold = true;
        return font;
    }());
    editor.UpdateTrackEnabled();
    EXPECT_FALSE(Row(Staff(1))->Enabled());
    EXPECT_FALSE(Row(Voice(1, 0))->Enabled()) << "its voices with it";
    EXPECT_TRUE(Row(Staff(0))->Enabled());
    EXPECT_TRUE(Row(Voice(0, 1))->Enabled());
    EXPECT_TRUE(Row(Part(0, 0))->Font().Bold) << "part rows keep their font";
    hidden->Flags |= 1;
    editor.UpdateTrackEnabled();
    EXPECT_TRUE(Row(Staff(1))->Enabled());
}

TEST_F(TrackListTest, GrabOfTheTrackList) {
    TFFileEditor& editor = Open();
    Voice(0, 1)->SetTimbre(40);
    Voice(0, 1)->SetVolume(90);
    Part(0, 0)->SetMute(true);
    Row(Piece(0))->ExpandAll(true);
    editor.PVTracks->SelectNode(Row(Voice(0, 1)));
    QWidget* holder = editor.PVTracks->parentWidget();
    holder->resize(280, 260);
    if (holder->layout()) holder->layout()->activate();
    editor.PVTracks->resize(280, 260);
    EXPECT_TRUE(SaveDocumentGrab(*editor.PVTracks, "tracklist", 2));
}

} // namespace
} // namespace qvtest
