// Chord diagrams between the score's frame record and the diagram dialog's
// answer, and "Edit frame" over the selected chord frames.
#include "editing/editing.h"
#include "editor/document/entrydialogs.h"
#include "model/chord.h"

#include <algorithm>

namespace qv {

namespace {

// Compares as int, so the limit need not fit a byte before the narrowing.
uint8_t CutTo(uint8_t value, int limit) { return static_cast<uint8_t>(std::min<int>(value, limit)); }

} // namespace

TQVFrameAnswer FrameAnswerOf(const TQVGuitarFrame& frame) {
    TQVFrameAnswer answer;
    answer.Name = frame.Chord;
    // The count and the string list are cut separately, so they need not agree in the answer.
    answer.StringCount = CutTo(frame.StringCount, FrameMaxStrings);
    answer.FretCount = frame.FretCount;
    answer.RowCount = CutTo(frame.FretRows, FrameMaxRows);
    answer.StartFret = frame.FirstFret;
    for (const TQVGuitarFrame::TString& s : frame.Strings) {
        if (answer.Strings.size() >= static_cast<size_t>(FrameMaxStrings)) break;
        // The order note, finger, fret is what GuitarFrameOf reads back by index.
        answer.Strings.push_back({s.Note, s.Finger, s.Fret});
    }
    // The smaller of size and limit keeps the range inside a short or empty flag list.
    answer.FretFlags.assign(frame.FretFlags.begin(),
                            frame.FretFlags.begin() + std::min<size_t>(frame.FretFlags.size(), FrameMaxRows));
    return answer;
}

TQVGuitarFrame GuitarFrameOf(const TQVFrameAnswer& answer) {
    TQVGuitarFrame frame;
    frame.Chord = answer.Name;
    // The limits are applied in this direction too, so an edited answer cannot bring in more
    // strings or rows than the maximum.
    frame.StringCount = CutTo(answer.StringCount, FrameMaxStrings);
    frame.FretCount = answer.FretCount;
    frame.FretRows = CutTo(answer.RowCount, FrameMaxRows);
    frame.FirstFret = answer.StartFret;
    for (const std::array<uint8_t, 3>& e : answer.Strings) {
        if (frame.Strings.size() >= static_cast<size_t>(FrameMaxStrings)) break;
        frame.Strings.push_back({e[0], e[1], e[2]});
    }
    frame.FretFlags.assign(answer.FretFlags.begin(),
                           answer.FretFlags.begin() + std::min<size_t>(answer.FretFlags.size(), FrameMaxRows));
    return frame;
}

bool EditSelectedChordFrame(TQVEditing& editing, TQVEntryDialogs& dialogs) {
    TQVGuitarFrame selected;
    // Zeroed first, so that a call that fills nothing is recognised below.
    selected.StringCount = 0;
    selected.FretRows = 0;
    editing.GetSelChordFrame(selected);
    if (selected.StringCount == 0 && selected.Strings.empty()) return false;
    const std::optional<TQVFrameAnswer> edited = dialogs.FrameEditor(FrameAnswerOf(selected));
    // Without an answer nothing is written, and the caller gets the same false as for no frame.
    if (!edited) return false;
    editing.SetSelChordFrame(GuitarFrameOf(*edited));
    return true;
}

} // namespace qv
