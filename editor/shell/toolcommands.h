// The main form's commands of the user symbols and the style templates:
// "Save symbol" and "Save symbol as" (Templates > Symbols) and "Entering
// styles" (Templates), with the symbol library they fill.
#pragma once

#include <functional>
#include <string>

namespace qv {

class TFProgramModule;
class TFStyleList;
class TFSymbolProperties;
class TQVSymbolLibrary;

// Connects ASaveSymbol, ASaveSymbolAs and "Entering styles", shows them and
// enables the save commands each time the Templates menu opens, while the
// active document's selection holds texts, pictures, lines or figures.
void InstallToolCommands(TFProgramModule& form);

// The form's symbol library (read at its first use by a save command).
TQVSymbolLibrary& SymbolLibraryOf(TFProgramModule& form);

// Runs "Save symbol" (saveAs false) or "Save symbol as"; does nothing
// without a document or drawn objects selected.
void SaveSymbolCommand(TFProgramModule& form, bool saveAs);
// Runs the style list; OK reloads the style bar's insertion style.
void EnteringStylesCommand(TFProgramModule& form);

// The modal runs of the two dialogs; empty runs them through ExecDialog.
// Tests answer the dialogs through them.
std::function<int(TFSymbolProperties&)>& SymbolDialogRunner();
std::function<int(TFStyleList&)>& StyleListRunner();
// The warnings of the commands (symbols the library skipped, a list file
// not written); empty shows the program's message box. Tests record them.
std::function<void(const std::string& text)>& ToolCommandWarning();

} // namespace qv
