#include "playback/plugins/vsteditor.h"

#include "platform/vst/lv2plugin.h"
#include "playback/plugins/vst.h"

namespace qv {

TFVSTEditor::TFVSTEditor(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle("VST");
}

TFVSTEditor::~TFVSTEditor() {
    if (FEntry && FEntry->Editor == this) FEntry->Editor = nullptr;
    if (FPlugIn) PlugInHost().Remove(FPlugIn);
}

void TFVSTEditor::Attach(TQVVSTDescription* entry) {
    if (!entry) return;
    FEntry = entry;
    entry->Editor = this;
    setWindowTitle(QString::fromStdString(entry->Name()));
    FPlugIn = PlugInHost().FindLoadedPlugIn(entry->Path());
    if (!FPlugIn) FPlugIn = PlugInHost().Add(entry->Path());
    FPlugIn->SetUri(entry->Path());
    FPlugIn->Open();
}

void TFVSTEditor::ShowEditor() {}

TFVSTEditor* EnsureVSTEditor(TQVVSTDescription* entry) {
    if (!entry) return nullptr;
    if (entry->Editor) return entry->Editor;
    auto* editor = new TFVSTEditor();
    editor->Attach(entry);
    return editor;
}

} // namespace qv
