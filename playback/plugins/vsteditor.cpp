#include "playback/plugins/vsteditor.h"

#include "controls/language/language.h"
#include "platform/vst/lv2plugin.h"
#include "playback/plugins/vst.h"
#include "playback/plugins/vstforms.h"

#include <QGuiApplication>

#include <algorithm>
#include <mutex>
#include <strings.h>
#include <vector>

namespace qv {

namespace {

constexpr int IdleInterval = 30;

// Every window alive, so that a plug-in two entries share (the same URI) is
// freed only with the last window holding it.
std::vector<TFVSTEditor*>& LiveEditors() {
    static std::vector<TFVSTEditor*> editors;
    return editors;
}

bool SharedWithAnother(const TFVSTEditor* self, const TQVPlugIn* plugIn) {
    for (const TFVSTEditor* editor : LiveEditors())
        if (editor != self && editor->PlugIn() == plugIn) return true;
    return false;
}

// Plug-in editors are X11 windows: they can be embedded only when the
// application itself runs on X11 (XWayland under Wayland).
bool CanEmbedEditors() {
    if (VSTFormHooks().CanEmbedEditors) return VSTFormHooks().CanEmbedEditors();
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TFVSTEditor::TFVSTEditor(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    // Its caption, "VST" until a plug-in is attached, comes from the record.
    CreateFormLanguage(this, "FVSTEditor")->Loaded();
    VSTApplyFormSkin(this, 3);
    RestoreBounds(*this, VSTFormSettings().VSTEditorBounds, false);
    FIdleTimer.setInterval(IdleInterval);
    QObject::connect(&FIdleTimer, &QTimer::timeout, this, [this] {
        // The plug-in closes its editor when it closes (a device that stops
        // it), so the editor is asked for each time.
        TQVPlugInEditor* editor = FOwnsEditor && FPlugIn ? FPlugIn->Editor() : nullptr;
        if (editor) editor->Idle();
        else FIdleTimer.stop();
    });
    LiveEditors().push_back(this);
}

TFVSTEditor::~TFVSTEditor() {
    auto& editors = LiveEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
    WriteVSTBounds("VSTEditor", VSTFormSettings().VSTEditorBounds, *this);
    FIdleTimer.stop();
    // The audio thread finds plug-ins through the entries' windows under the
    // hand-over lock: the entry lets go of the window under it.
    std::lock_guard lock(PlugInHost().Lock());
    if (FEntry && FEntry->Editor == this) FEntry->Editor = nullptr;
    ReleasePlugIn();
}

void TFVSTEditor::ReleasePlugIn() {
    if (!FPlugIn) return;
    TQVPlugIn* plugIn = FPlugIn;
    FPlugIn = nullptr;
    const bool ownsEditor = FOwnsEditor;
    FOwnsEditor = false;
    if (SharedWithAnother(this, plugIn)) {
        // The editor lives in this window's native window, which goes.
        if (ownsEditor) plugIn->CloseEditor();
        return;
    }
    plugIn->CloseEditor();
    PlugInHost().Remove(plugIn);
}

void TFVSTEditor::Attach(TQVVSTDescription* entry) {
    if (!entry) return;
    {
        std::lock_guard lock(PlugInHost().Lock());
        if (FEntry && FEntry != entry && FEntry->Editor == this) FEntry->Editor = nullptr;
        FEntry = entry;
        entry->Editor = this;
        // An entry whose URI changed since its plug-in loaded gets the new one.
        if (FPlugIn && strcasecmp(FPlugIn->Uri().c_str(), entry->Path().c_str()) != 0) ReleasePlugIn();
        if (!FPlugIn) FPlugIn = PlugInHost().FindLoadedPlugIn(entry->Path());
        if (!FPlugIn) FPlugIn = PlugInHost().Add(entry->Path());
        FPlugIn->SetUri(entry->Path());
    }
    setWindowTitle(QString::fromStdString(entry->Name()));
    if (FPlugIn->Active()) return;
    FPlugIn->Open();
    if (VSTFormHooks().PlugInOpened) VSTFormHooks().PlugInOpened(*FPlugIn);
}

bool TFVSTEditor::EditorOpen() const {
    return FOwnsEditor && FPlugIn && FPlugIn->Editor();
}

void TFVSTEditor::ShowEditor() {
    if (!FPlugIn || !FPlugIn->Active()) return;
    TQVPlugInEditor* editor = FPlugIn->Editor();
    if (editor && !FOwnsEditor) {
        // Another window of the same plug-in shows the editor: it moves here.
        for (TFVSTEditor* other : LiveEditors())
            if (other->FPlugIn == FPlugIn) other->FOwnsEditor = false;
        FPlugIn->CloseEditor();
        editor = nullptr;
    }
    if (!editor) {
        if (!CanEmbedEditors() || !FPlugIn->HasEditor()) return;
        editor = FPlugIn->OpenEditor(static_cast<uintptr_t>(winId()));
        if (!editor) return;
        FOwnsEditor = true;
    }
    editor->OnResize = [this](int width, int height) {
        if (width > 0 && height > 0) resize(width, height);
    };
    if (editor->Width() > 0 && editor->Height() > 0) resize(editor->Width(), editor->Height());
    FIdleTimer.start();
}

TFVSTEditor* EnsureVSTEditor(TQVVSTDescription* entry) {
    if (!entry) return nullptr;
    if (entry->Editor) return entry->Editor;
    auto* editor = new TFVSTEditor();
    editor->Attach(entry);
    return editor;
}

void FreeVSTEditor(TQVVSTDescription* entry) {
    if (!entry || !entry->Editor) return;
    delete entry->Editor; // clears entry->Editor
    entry->Editor = nullptr;
}

void FreeVSTEditors(TQVVST& catalog) {
    for (int i = 0; i < catalog.Count(); ++i) FreeVSTEditor(catalog.Get(i));
}

} // namespace qv
