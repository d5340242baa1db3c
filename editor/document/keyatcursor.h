// The key signature in force at a score window's cursor, as entry spells by
// it: its key code (0..7 sharps, 11..17 flats; 0 for none and for catalog
// keys) and its minor flag.
#pragma once

namespace qv {

class TQVWindow;

void KeyAtCursor(TQVWindow& window, int& code, bool& minor);

} // namespace qv
