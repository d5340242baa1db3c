// The main form's routing of keys and MIDI input to the notes palette.
#pragma once

namespace qv {

class TFNotes;
class TFProgramModule;

// Wires the palette into the main form: keys that pass the main form's
// shortcuts while the Notes tab is the active tool (Space only in quick
// input without Ctrl or Shift), MIDI step entry and the modulation wheel
// through the playback hooks, the hot-key captions after the note-key
// order changed, and the MIDI button the settings dialog lets up. The
// palette must live as long as the main form.
void ConnectNotesInput(TFProgramModule& owner, TFNotes& notes);

} // namespace qv
