/*
 * Builds the function table through which plug-ins drive the main form. A working entry turns its
 * interface pointer back into the form with FormOf and acts inside PluginCall or PluginGet.
 * Documents cross the border as interfaces, made into editors by FileEditorOfInterface and back by
 * DocumentOf.
 */
#include "editor/shell/pluginprogram.h"

#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"

#include <QAction>

namespace qv {

namespace {

using Pr = IQVProgram;
// The cast is unchecked; it holds because the constructor below accepts nothing but a
// TFProgramModule.
TFProgramModule* FormOf(Pr* self) { return static_cast<TFProgramModule*>(TQVPluginWrapper::FromInterface(self)->Object()); }

IQVFileEditor* DocumentOf(TFFileEditor* editor) { return editor ? editor->PluginEditor.Interface() : nullptr; }

QVHRESULT Ignore(Pr*, uint32_t) { return QV_S_OK; }
QVHRESULT IgnoreOut(Pr*, uint32_t, void** out) {
    // The caller's pointer is cleared, so a success answer does not leave an old value in it.
    if (out) *out = nullptr;
    return QV_S_OK;
}
// Runs one of the form's commands as the user's choice does.
template <QAction* TFProgramModule::*Action>
QVHRESULT Trigger(Pr* self) {
    return PluginCall([&] {
        // Qt ignores trigger() on an action that was explicitly disabled.
        if (QAction* action = FormOf(self)->*Action) action->trigger();
    });
}

// The entries are matched to the table's members by position alone, so their order must follow
// IQVProgramVtbl.
const IQVProgramVtbl ProgramVtbl = {
    QV_PLUGIN_UNKNOWN(Pr),
    [](Pr*) { return QV_S_OK; },
    [](Pr* self, IQVFileEditor* document) {
        return PluginCall([&] {
            if (TFFileEditor* editor = FileEditorOfInterface(document)) FormOf(self)->AttachEditor(editor);
        });
    },
    [](Pr* self, IQVFileEditor** out) { return PluginGet(out, [&] { return DocumentOf(FormOf(self)->ActiveEditor()); }); },
    [](Pr* self, IQVFileEditor** out) {
        return PluginGet(out, [&] { return DocumentOf(FormOf(self)->NewDefaultDocument()); });
    },
    [](Pr* self, IQVFileEditor* document) {
        return PluginCall([&] {
            TFFileEditor* editor = FileEditorOfInterface(document);
            TFProgramModule* form = FormOf(self);
            // A form held by no tab is left alone.
            if (editor && form->SheetOf(editor)) form->CloseEditor(editor);
        });
    },
    &Ignore, &Ignore, &Ignore, &IgnoreOut, &Ignore, &Ignore, &Ignore, &IgnoreOut, &Ignore,
    &Trigger<&TFProgramModule::APlay>,
    &Trigger<&TFProgramModule::ARecord>,
    &Trigger<&TFProgramModule::AStop>,
};

const TQVPluginDescriptor ProgramDescriptor = QV_PLUGIN_DESCRIPTOR(IQVProgram, ProgramVtbl, false);

} // namespace

TQVProgram::TQVProgram(TFProgramModule* form) noexcept : TQVPluginWrapper(ProgramDescriptor, form) {}

} // namespace qv
