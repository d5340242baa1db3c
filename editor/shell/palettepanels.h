// The tool panels of the note-entry palettes and the element tools: each factory makes the panel
// that puts its palette (qv_palettes) on its tool tab and binds it to the
// main form.
#pragma once

namespace qv {

class TFProgramModule;
class TQVToolPanel;

TQVToolPanel* MakeNotesPanel(TFProgramModule& owner);
TQVToolPanel* MakeSymbolsPanel(TFProgramModule& owner);
TQVToolPanel* MakePianoPanel(TFProgramModule& owner);
TQVToolPanel* MakeKeyboardPanel(TFProgramModule& owner);
TQVToolPanel* MakeRecordingPanel(TFProgramModule& owner);
// The element tools' panels (qv_tools).
TQVToolPanel* MakeDesignPanel(TFProgramModule& owner);
TQVToolPanel* MakeModifyPanel(TFProgramModule& owner);
TQVToolPanel* MakeNavigatorPanel(TFProgramModule& owner);

} // namespace qv
