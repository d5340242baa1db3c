/*
 * Ties a document form to its plug-in interface: the table below answers the form's score, and
 * FileEditorOfInterface turns an interface passed in back into the form.
 */
#include "editor/document/pluginfileeditor.h"

#include "editor/document/fileeditor.h"
#include "platform/base/exception.h"

namespace qv {

namespace {

const IQVFileEditorVtbl FileEditorVtbl = {
    QV_PLUGIN_UNKNOWN(IQVFileEditor),
    [](IQVFileEditor* self, IQVScore** out) {
        // A form that holds no score answers null rather than an error.
        return PluginGet(out, [&]() -> IQVScore* {
            TFFileEditor* editor = static_cast<TFFileEditor*>(TQVPluginWrapper::FromInterface(self)->Object());
            return editor->QVScore ? editor->QVScore->PluginWrapper().Interface() : nullptr;
        });
    },
};

const TQVPluginDescriptor FileEditorDescriptor = QV_PLUGIN_DESCRIPTOR(IQVFileEditor, FileEditorVtbl, false);

} // namespace

TQVFileEditor::TQVFileEditor(TFFileEditor* editor) noexcept : TQVPluginWrapper(FileEditorDescriptor, editor) {}

TFFileEditor* FileEditorOfInterface(IQVFileEditor* document) {
    if (!document) return nullptr;
    // The lookup by interface id gives null for a foreign interface, so the cast below runs on a
    // form's own wrapper.
    TQVPluginWrapper* wrapper = TQVPluginWrapper::FromInterface(document, IID_IQVFileEditor);
    if (!wrapper) throw EQVError("The object is not a document");
    return static_cast<TFFileEditor*>(wrapper->Object());
}

} // namespace qv
