// The plug-in object of a document form (IQVFileEditor of model/qvplugin.h):
// a member of TFFileEditor, made and freed with the form; it leads to the
// document's score.
#pragma once

#include "model/pluginwrappers.h"

namespace qv {

class TFFileEditor;

QV_DECLARE_PLUGIN_WRAPPER(TQVFileEditor, TFFileEditor, IQVFileEditor)

// The document form behind a document object a plug-in passes in; nil for
// nil. A pointer of another interface raises EQVError.
TFFileEditor* FileEditorOfInterface(IQVFileEditor* document);

} // namespace qv
