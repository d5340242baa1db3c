// The document form's export services as the program fills them: the
// "Export options" dialogs of the picture, PDF and MIDI exports, and the
// picture writer of every format (BMP, GIF, JPEG, WMF, EMF, PNG, TIFF).
#pragma once

namespace qv {

class TFFileEditor;
class TFProgramModule;

void InstallExportServices(TFProgramModule& form, TFFileEditor& editor);

} // namespace qv
