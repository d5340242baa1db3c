/*
 * Builds key names from a twelve-entry pitch table and a computed octave, in two orders of letter,
 * accidental and octave.
 */
#include "editor/setup/keynames.h"

#include "controls/globals/nametables.h"

namespace qv {

namespace {
// Key 59 gives 59 / 12 - 1 = 3, and keys 0 to 11 give -1.
std::string Octave(int key) { return std::to_string(key / 12 - 1); }
const std::string& Pitch(int key) { return PitchNames()[static_cast<size_t>(key % 12)]; }
} // namespace

std::string RangeKeyName(int key) {
    if (key < 0 || key > 127) return {};
    return Pitch(key) + Octave(key);
}

std::string TuningKeyName(int key) {
    if (key < 0 || key > 127) return {};
    const std::string& pitch = Pitch(key);
    if (pitch.size() <= 1) return pitch + Octave(key);
    // Key 61 with pitch "C#" becomes "C" + "4" + "#".
    return pitch.substr(0, 1) + Octave(key) + pitch.substr(1);
}

QStringList RangeKeyNames() {
    QStringList names;
    for (int key = 0; key < 128; ++key) names << QString::fromStdString(RangeKeyName(key));
    return names;
}

QStringList TuningKeyNames() {
    QStringList names;
    for (int key = 0; key < 128; ++key) names << QString::fromStdString(TuningKeyName(key));
    return names;
}

} // namespace qv
