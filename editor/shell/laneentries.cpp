// The Windows menu's lane entries: each opens or closes that lane of the
// active document, ticked while the lane is open.
#include "controls/menus/menuitem.h"
#include "editor/document/fileeditor.h"
#include "editor/shell/programmodule.h"

namespace qv {

namespace {

// A row serves both sides of the menu: CreateLaneEntries makes an item from it, and
// UpdateLaneEntries finds that item again by Name, so the names must stay unique.
struct TLaneEntry {
    const char* Name;
    const char* Caption;
    TQVLaneKind Kind;
};

constexpr TLaneEntry LaneEntries[] = {
    {"MIVelocityEditor", "Velocity editor", TQVLaneKind::lkVelocity},
    {"MIPlaybackEditor", "Piano Roll/Playback Editor", TQVLaneKind::lkPlayback},
    {"MIEventEditor", "MIDI Events editor", TQVLaneKind::lkEvents},
    {"MILyricEditor", "Lyrics editor", TQVLaneKind::lkLyrics},
    {"MISoundEditor", "Sound editor", TQVLaneKind::lkSounds},
    {"MITempoEditor", "Tempo editor", TQVLaneKind::lkTempo},
    {"MISplit", "Split window", TQVLaneKind::lkSplit},
};

} // namespace

void TFProgramModule::CreateLaneEntries() {
    if (!MIWindow) return;
    // Before the heading of the documents' entries.
    int at = MIWindow->GetCount();
    // Without an item called MIWindowsFiles the index stays at the count and the submenu goes to
    // the end; with 6 items and that heading at 4, it is inserted at 4.
    for (int i = 0; i < MIWindow->GetCount(); ++i)
        if (MIWindow->GetItem(i)->objectName() == QLatin1String("MIWindowsFiles")) at = i;
    MIWindow->BeginUpdate();
    MIEditors = MIWindow->Insert(at, QStringLiteral("Editors"));
    MIEditors->setObjectName(QStringLiteral("MIEditors"));
    for (const TLaneEntry& entry : LaneEntries) {
        TECMenuItem* item = MIEditors->AddNew(QString::fromUtf8(entry.Caption));
        item->setObjectName(QString::fromLatin1(entry.Name));
        item->SetKind(TECItemKind::ikCheckBox);
        // The lane kind is copied into the handler, but the editor is looked up at the click, as
        // another document may be active by then.
        item->OnClick = [run = Guarded([this, kind = entry.Kind] {
                             if (TFFileEditor* editor = ActiveEditor()) editor->ToggleLane(kind);
                         })](TECMenuItem*) { run(); };
    }
    // The ticks are worked out anew whenever the submenu opens, so a lane toggled elsewhere need
    // not report to the menu.
    MIEditors->OnMenuShow = [run = Guarded([this] { UpdateLaneEntries(); })](TECMenuItem*) { run(); };
    MIWindow->EndUpdate();
}

void TFProgramModule::UpdateLaneEntries() {
    if (!MIEditors) return;
    TFFileEditor* editor = ActiveEditor();
    for (const TLaneEntry& entry : LaneEntries)
        if (TECMenuItem* item = MIEditors->Find(QString::fromLatin1(entry.Name))) {
            // Without an active document the entries are disabled and unticked.
            item->SetEnabled(editor != nullptr);
            item->SetChecked(editor && editor->HasLane(entry.Kind));
        }
}

} // namespace qv
