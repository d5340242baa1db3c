// The velocities a score's notes play with, worked out for the whole score
// at its load through the index of the column layouts' dynamics, are those
// that each note gets when it is worked out alone by walking back through
// the columns: scores with dynamics in some parts only, hairpins across bar
// lines, dynamics of one voice.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "interchange/interchange.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/velocityindex.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Every note of the score, grace notes too, in score order.
std::vector<TQVItem*> Notes(TQVScore& score) {
    std::vector<TQVItem*> notes;
    for (int s = 0; s < score.GetPieceCount(); ++s) {
        TQVPiece* piece = score.GetPiece(s);
        for (int p = 0; p < piece->GetPartCount(); ++p)
            for (int m = 0; m < piece->GetPart(p)->GetMeasureCount(); ++m)
                for (TQVItem* item : piece->GetPart(p)->GetMeasure(m)->Items()) {
                    if (item->ItemType() == itNote) notes.push_back(item);
                    if (auto* group = dynamic_cast<TQVVorschlag*>(item))
                        for (int i = 0; i < group->GetNoteCount(); ++i)
                            notes.push_back(group->GetNote(i));
                }
    }
    return notes;
}

std::vector<int> Velocities(const std::vector<TQVItem*>& notes) {
    std::vector<int> velocities;
    for (const TQVItem* note : notes)
        velocities.push_back(note->Data().U8(NoteRec::Velocity));
    return velocities;
}

TEST(NoteVelocities, TheWholeScoreAtOnceGivesWhatEachNoteAloneGets) {
    InstallInterchange();
    const std::string source = QV_SOURCE_DIR;
    const std::string suite = source + "/../shared/musicxml-testsuite/xmlFiles/";
    const std::vector<std::string> files = {source + "/tests/data/musicxml/trio-directions.xml",
                                            source + "/tests/data/fuzz-musicxml/every-handler.xml",
                                            source + "/tests/data/audio/string-quintet.xml",
                                            suite + "31a-Directions.xml",
                                            suite + "33a-Spanners.xml",
                                            suite + "43e-Multistaff-ClefDynamics.xml"};
    int withDynamics = 0;
    for (const std::string& file : files) {
        if (!std::filesystem::exists(file)) continue; // the suite may be absent
        SCOPED_TRACE(file);
        TQVScore score;
        score.SetEditing(std::make_unique<TQVEditing>(score));
        score.LoadFromFile(file);
        const std::vector<TQVItem*> notes = Notes(score);
        ASSERT_FALSE(notes.empty());
        const std::vector<int> atLoad = Velocities(notes);
        // Once more through the index, and each note alone without it.
        {
            const TQVVelocityIndexScope index(score);
            score.CalcAllVelocities();
        }
        EXPECT_EQ(Velocities(notes), atLoad);
        for (TQVItem* note : notes) {
            note->Data().SetU8(NoteRec::Velocity, 0);
            // A grace note is worked out with its group.
            auto* group = dynamic_cast<TQVVorschlag*>(note->Owner());
            score.CalcItemVelocity(group ? static_cast<TQVItem*>(group) : note);
        }
        EXPECT_EQ(Velocities(notes), atLoad);
        for (int v : atLoad)
            if (v != 64) {
                ++withDynamics;
                break;
            }
    }
    // The scores give their notes dynamics, not only the default level.
    EXPECT_GE(withDynamics, 2);
}

} // namespace
