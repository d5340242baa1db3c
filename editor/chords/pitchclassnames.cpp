/*
 * Gives fixed note names by pitch class from one static table.
 */
#include "editor/chords/pitchclassnames.h"

namespace qv {

const std::array<std::string_view, 12>& PitchClassNames() {
    static constexpr std::array<std::string_view, 12> Names = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                               "F#", "G",  "G#", "A",  "Bb", "B"};
    return Names;
}

std::string_view PitchClassName(int pitchClass) {
    // The added 12 handles negatives: -1 gives 11, "B".
    return PitchClassNames()[static_cast<size_t>(((pitchClass % 12) + 12) % 12)];
}

} // namespace qv
