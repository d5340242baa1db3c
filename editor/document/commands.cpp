// The main form's clipboard, delete and select-all commands on the document,
// the zoom of its focused part, and the score window's context-menu entries
// for the Point tool, the note values, the bookmarks and the frets.
//
// No lane exists yet: every command goes to the active score window.
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/lyriclane.h"

#include "controls/language/language.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuwindow.h"
#include "controls/settings/programsettings.h"
#include "editing/editing.h"
#include "scorewindow/window.h"

#include <algorithm>
#include <array>

namespace qv {

namespace {

// The note values of the "Duration" submenu: item name, caption, duration.
struct TNoteItem {
    const char* Name;
    const char* Caption;
    int Duration;
};
constexpr std::array<TNoteItem, 8> NoteItems = {{
    {"MINote", "Whole (1)", 512},
    {"MINote2", "1/2 (2)", 256},
    {"MINote4", "1/4 (3)", 128},
    {"MINote8", "1/8 (4)", 64},
    {"MINote16", "1/16 (5)", 32},
    {"MINote32", "1/32 (6)", 16},
    {"MINote64", "1/64 (7)", 8},
    {"MINote128", "1/128 (8)", 4},
}};

constexpr int BookmarkCount = 10;

TECMenuItem* AddItem(TECMenuItem* parent, const QString& name, const QString& caption) {
    TECMenuItem* item = parent->AddNew(caption);
    item->setObjectName(name);
    return item;
}

} // namespace

void TFFileEditor::ConnectCommandEvents() {
    // Every entry's handler reports its own errors; the item's Data is read
    // before the handler runs (a handler may rebuild the menu).
    auto guarded = [this](TECMenuItem* item, std::function<void(int data)> body) {
        item->OnClick = [this, body](TECMenuItem* sender) {
            const int data = static_cast<int>(sender->Data);
            Guarded([&] { body(data); });
        };
    };
    TECMenuItem* root = CMWindow->Item();
    // Lists are laid out once, when their updates end.
    root->BeginUpdate();
    MIPoint = AddItem(root, QStringLiteral("MIPoint"), QStringLiteral("Point"));
    guarded(MIPoint, [this](int) { MIPointClick(); });

    MIDuration = AddItem(root, QStringLiteral("MIDuration"), QStringLiteral("Duration"));
    // Shown while a note or rest value is the tool (the menu is prepared on
    // the right click).
    MIDuration->SetVisible(false);
    MIDuration->BeginUpdate();
    for (const TNoteItem& note : NoteItems) {
        TECMenuItem* item = AddItem(MIDuration, QString::fromLatin1(note.Name), QString::fromLatin1(note.Caption));
        item->SetKind(TECItemKind::ikCheckBox);
        item->Data = note.Duration;
        guarded(item, [this](int duration) { MINoteClick(duration); });
        MINoteItems.push_back(item);
    }
    MIDuration->EndUpdate();

    MIGotoBookmark = AddItem(root, QStringLiteral("MIGotoBookmark"), QStringLiteral("Go to bookmark"));
    MIToggleBookmark = AddItem(root, QStringLiteral("MIToggleBookmark"), QStringLiteral("Set bookmark"));
    MIGotoBookmark->BeginUpdate();
    MIToggleBookmark->BeginUpdate();
    for (int index = 0; index < BookmarkCount; ++index) {
        const QString caption = QStringLiteral("Bookmark %1").arg(index);
        TECMenuItem* go = AddItem(MIGotoBookmark, QStringLiteral("MIGotoBookmark%1").arg(index), caption);
        go->Data = index;
        guarded(go, [this](int bookmark) { MIGotoBookmarkClick(bookmark); });
        MIGotoBookmarkItems.push_back(go);
        TECMenuItem* set = AddItem(MIToggleBookmark, QStringLiteral("MIToggleBookmark%1").arg(index), caption);
        set->Data = index;
        guarded(set, [this](int bookmark) { MIToggleBookmarkClick(bookmark); });
        MIToggleBookmarkItems.push_back(set);
    }
    MIToggleBookmark->EndUpdate();
    MIGotoBookmark->EndUpdate();
    root->EndUpdate();
}

// --- clipboard, delete and select all ---------------------------------------------------------------

void TFFileEditor::Cut() {
    Guarded([this] {
        if (TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->CutSelection();
        if (TQVWindow* window = GetActiveWindow()) window->CutToClipboard();
    });
}

void TFFileEditor::Copy() {
    Guarded([this] {
        if (TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->CopySelection();
        if (TQVWindow* window = GetActiveWindow()) window->CopyToClipboard();
    });
}

void TFFileEditor::Paste() {
    Guarded([this] {
        if (TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->PasteText();
        TQVWindow* window = GetActiveWindow();
        if (!window) return;
        const TQVProgramSettings* settings = FHost.ProgramSettings();
        window->FDefaultPaste = settings ? settings->Values().DefaultPaste : true;
        window->PasteFromClipboard(0);
    });
}

void TFFileEditor::DeleteSelection() {
    Guarded([this] {
        if (TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->DeleteChar(false);
        if (TQVWindow* window = GetActiveWindow()) window->DeleteAtCursor(false);
    });
}

void TFFileEditor::SelectAll() {
    Guarded([this] {
        if (TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->SelectAll();
        if (GetActiveWindow()) EditingOf(*QVScore).SelectSymbols(0);
    });
}

bool TFFileEditor::CanCopy() {
    if (const TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->HasSelection();
    TQVWindow* window = GetActiveWindow();
    return window && window->CanCopy();
}

bool TFFileEditor::CanPaste() {
    if (const TQVLyricEditor* lyric = FocusedLyricLane()) return lyric->CanPaste();
    TQVWindow* window = GetActiveWindow();
    return window && window->CanPaste();
}

bool TFFileEditor::IsTextEditing() {
    // The lyric lane takes the keys while it has the focus.
    if (FocusedLyricLane()) return true;
    TQVWindow* window = GetActiveWindow();
    return window && window->TextEditItem() && window->hasFocus();
}

// --- the context menu's entries -----------------------------------------------------------------------

void TFFileEditor::MIPointClick() { FHost.SelectPointTool(); }

void TFFileEditor::MINoteClick(int duration) { FHost.SetNoteDuration(duration); }

void TFFileEditor::MIGotoBookmarkClick(int index) { QVScore->GotoBookmark(index); }

void TFFileEditor::MIToggleBookmarkClick(int index) { QVScore->ToggleBookmark(index); }

void TFFileEditor::FretItemClick(int fret) {
    if (fret < 0 || fret >= static_cast<int>(FretItems.size())) return;
    if (!MIDuration || !MIDuration->Visible()) {
        // The score counts frets from 1.
        EditingOf(*QVScore).SetSelFret(fret + 1);
    } else if (TQVWindow* window = GetActiveWindow()) {
        window->SetCursorFret(static_cast<uint8_t>(fret));
    }
}

} // namespace qv
