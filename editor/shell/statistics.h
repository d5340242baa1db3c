// The score statistics (`AStatistic`): the elements of the active score
// counted by kind, shown read-only in `TFStatistic`.
#pragma once

#include <QDialog>

#include <array>

class QPushButton;

namespace qv {

class TECPropertyView;
class TQVScore;
class TQVSettingsStore;

// The counted kinds, in the rows' order (all but the measures make the total).
enum TQVStatisticRow : int {
    srMeasures,
    srNotes,
    srRests,
    srLyrics,
    srChordSymbols,
    srSlursAndTies,
    srDynamics,
    srTexts,
    srDrawings,
    srOrnaments,
    srMarks,
    srRowCount
};
using TQVScoreCounts = std::array<int, srRowCount>;

// Counts a score's elements: measure columns of every piece; notes, rests,
// lyrics, chord symbols, slurs, dynamics, texts, drawings, ornaments and
// marks in the measures (a note's slurs, dots and accidentals, a rest's
// accidentals, a grace group's notes and rests); texts and drawings of the
// score itself.
TQVScoreCounts CountScoreItems(const TQVScore& score);

class TFStatistic : public QDialog {
public:
    explicit TFStatistic(TQVSettingsStore* store, QWidget* parent = nullptr);

    // Fills the table once; the same score again, or nil, changes nothing.
    void SetScore(const TQVScore* score);

    TECPropertyView* PVStatictic = nullptr;
    QPushButton* BBOk = nullptr;

private:
    const TQVScore* FScore = nullptr;
};

} // namespace qv
