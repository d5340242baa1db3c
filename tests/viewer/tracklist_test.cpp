// The track list of the shown score: captions of nameless parts, the
// volume and pan cells, the mute title click and the row that follows the
// cursor.
#include <gtest/gtest.h>

#include "bench/benchscore.h"
#include "controls/grids/propertyview.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"
#include "viewer/tracklist.h"
#include "tests/viewer/fakemedia.h"
#include "viewer/viewermodule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using qv::TECPropertyNode;
using qv::TFViewerModule;
namespace Col = qv::ViewerTrack;


// A book of one score with four parts: "Flute", a nameless part on the
// drum channel, a nameless part of program 130 and a nameless piano.
class TrackList : public ::testing::Test {
protected:
    void SetUp() override {
        const QString folder = Folder.path() + "/";
        {
            qv::TQVScore score;
            qvbench::BuildScore(score, 4);
            qv::TQVPiece* piece = score.GetPiece(0);
            piece->GetPart(0)->SetName("Flute");
            piece->GetPart(1)->SetChannel(9);
            piece->GetPart(2)->SetTimbre(130);
            piece->GetPart(3)->SetTimbre(0);
            score.SaveToFile((folder + "tracks.sfd").toStdString());
        }
        QFile book(folder + "book.xml");
        ASSERT_TRUE(book.open(QIODevice::WriteOnly));
        book.write("<xml><element name=\"Tracks\" kind=Quavertone>tracks.sfd</element></xml>");
        book.close();
        qv::TQVViewerStart start;
        start.ProgramFolder = folder.toStdString();
        start.SettingsFile = (folder + "QuavertonePagora.ini").toStdString();
        start.LanguageBase = std::string(QV_PROGRAM_DIR) + "/QuavertonePagora";
        start.WebPane = false;
        start.MakeMedia = [](QWidget*) { return std::make_unique<qvtest::TFakeMedia>(); };
        start.Message = [](const std::string&, const std::string&) {};
        Form = std::make_unique<TFViewerModule>(start);
        Form->setWindowState(Qt::WindowNoState);
        Form->resize(1000, 700);
        Form->show();
        QApplication::processEvents();
        ASSERT_EQ(Form->QVScore->GetPieceCount(), 1);
        Piece = Form->QVScore->GetPiece(0);
    }

    TECPropertyNode* Row(const qv::TQVObject* object) const { return Form->TrackRow(object, false); }
    qv::TQVPart* Part(int index) const { return Piece->GetPart(index); }

    // Types a text into a cell the way the grid's editor stores it.
    void Type(TECPropertyNode* row, int column, const QVariant& value) {
        row->SetValue(column - 1, value);
        Form->PVTracksChangeData(row, column);
    }

    QTemporaryDir Folder;
    std::unique_ptr<TFViewerModule> Form;
    qv::TQVPiece* Piece = nullptr;
};

TEST_F(TrackList, RowsOfTheScoreWithTheirCaptions) {
    TECPropertyNode* piece = Row(Piece);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Parent(), nullptr);
    EXPECT_EQ(piece->GetCount(), 4);
    // The first piece is expanded with all it holds.
    EXPECT_TRUE(piece->Expanded());
    const std::vector<std::string> captions = {"Flute", "Drums", "", "Acoustic Grand Piano"};
    for (int i = 0; i < 4; ++i) {
        TECPropertyNode* part = Row(Part(i));
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(part->Parent(), piece);
        EXPECT_EQ(part->GetIndex(), i);
        EXPECT_EQ(part->Caption().toStdString(), captions[size_t(i)]) << i;
        EXPECT_EQ(part->GetValue(Col::Volume - 1).toString().toStdString(), "--") << i;
        qv::TQVStaff* staff = Part(i)->GetStaff(0);
        ASSERT_NE(Row(staff), nullptr);
        EXPECT_EQ(Row(staff)->Parent(), part);
        EXPECT_EQ(Row(staff)->Caption().toStdString(), "Staff 1");
        ASSERT_NE(Row(staff->GetVoice(0)), nullptr);
        EXPECT_EQ(Row(staff->GetVoice(0))->Caption().toStdString(), "Voice 1");
        EXPECT_EQ(Row(staff->GetVoice(0))->Parent(), Row(staff));
    }
    // Piece rows have no mute cell; part and staff rows have one.
    EXPECT_FALSE(piece->GetEditable(Col::Mute));
    EXPECT_TRUE(Row(Part(0))->GetEditable(Col::Mute));
    EXPECT_TRUE(Row(Part(0)->GetStaff(0))->GetEditable(Col::Mute));
    // The drum part after a change is named by its program.
    Part(1)->SetVolume(90);
    EXPECT_EQ(Row(Part(1))->Caption().toStdString(), "Acoustic Grand Piano");
    EXPECT_EQ(Row(Part(1))->GetValue(Col::Volume - 1).toInt(), 90);
}

TEST_F(TrackList, VolumeAndPanCells) {
    qv::TQVPart* part = Part(0);
    TECPropertyNode* row = Row(part);
    struct TCase {
        int Column;
        QVariant Typed;
        int Stored;       // the model's value afterwards
        const char* Cell; // the cell afterwards
    };
    const std::vector<TCase> cases = {
        {Col::Volume, 100, 100, "100"},  {Col::Volume, "-", 255, "--"},  {Col::Volume, 0, 0, "0"},
        {Col::Volume, 127, 127, "127"},  {Col::Volume, 128, 127, "128"}, {Col::Volume, -1, 127, "-1"},
        {Col::Volume, "loud", 127, "loud"}, {Col::Volume, "", 127, ""},  {Col::Volume, "--", 255, "--"},
        {Col::Pan, 64, 64, "64"},        {Col::Pan, 300, 64, "300"},     {Col::Pan, "-", 255, "--"},
    };
    for (const TCase& c : cases) {
        Type(row, c.Column, c.Typed);
        const int stored = c.Column == Col::Volume ? part->Volume() : part->Pan();
        EXPECT_EQ(stored, c.Stored) << c.Typed.toString().toStdString();
        EXPECT_EQ(row->GetValue(c.Column - 1).toString().toStdString(), c.Cell) << c.Typed.toString().toStdString();
    }
    // A voice without its own program has no volume or pan of its own.
    qv::TQVVoice* voice = part->GetStaff(0)->GetVoice(0);
    ASSERT_FALSE(voice->HasOwnTimbre());
    const uint8_t before = voice->Volume();
    Type(Row(voice), Col::Volume, 50);
    EXPECT_EQ(voice->Volume(), before);
    // The popup's choice goes through the same road.
    Form->PVTracksEditButtonClick(row, Col::Volume);
    Form->VolumeBalanceDone(33);
    EXPECT_EQ(part->Volume(), 33);
    Form->VolumeBalanceDone(-1);
    EXPECT_EQ(part->Volume(), 255);
    EXPECT_EQ(row->GetValue(Col::Volume - 1).toString().toStdString(), "--");
}

TEST_F(TrackList, MuteTitleClickMutesShownRowsInTurn) {
    // All shown: every part, staff and voice is muted (a click on the
    // title), then unmuted.
    QTest::mouseClick(Form->PVTracks->viewport(), Qt::LeftButton, {}, Form->PVTracks->CellRect(Col::Mute, 0).center());
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Part(i)->Mute()) << i;
        EXPECT_TRUE(Part(i)->GetStaff(0)->Mute()) << i;
        EXPECT_TRUE(Part(i)->GetStaff(0)->GetVoice(0)->Mute()) << i;
        EXPECT_TRUE(Row(Part(i))->GetValue(Col::Mute - 1).toBool()) << i;
    }
    Form->PVTracksMuteAll();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Part(i)->Mute()) << i;
    // Collapsed: nothing under the piece is touched.
    Row(Piece)->SetExpanded(false);
    QApplication::processEvents();
    Form->PVTracksMuteAll();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Part(i)->Mute()) << i;
    EXPECT_FALSE(Form->MuteAllNext);
    // A mute cell writes its part.
    Type(Row(Part(2)), Col::Mute, true);
    EXPECT_TRUE(Part(2)->Mute());
}

TEST_F(TrackList, RowsAndCursorFollowEachOther) {
    qv::TQVWindow& window = *Form->CMWindow;
    qv::TQVStaff* staff = Part(2)->GetStaff(0);
    Form->PVTracksSelectCell(Row(staff));
    EXPECT_EQ(window.FCursorPart, 2);
    EXPECT_EQ(window.FCursorStaff, 0);
    Form->PVTracksSelectCell(Row(Part(3)));
    EXPECT_EQ(window.FCursorPart, 3);
    // The cursor's voice selects its row.
    qv::TQVVoice* voice = Part(1)->GetStaff(0)->GetVoice(0);
    Form->CMWindowActiveChanged(voice);
    EXPECT_EQ(Form->PVTracks->GetCurrentNode(), Row(voice));
}

} // namespace
