// The main timer and the key preview of the main window.
#include "editor/shell/notespanel.h"
#include "editor/shell/programmodule.h"

#include "controls/menus/menubar.h"
#include "controls/pages/pagecontrol.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "editor/document/lanes/rowlane.h"
#include "editor/shell/playingpanel.h"
#include "editor/shell/toolpanel.h"
#include "model/score.h"
#include "playback/transport/playbackmodule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

namespace qv {

namespace {

// Autosave looks at the documents at most this often.
constexpr uint32_t kAutosaveCheck = 30000;
// The splash window stays this long after the form was made.
constexpr uint32_t kSplashTime = 1000;

} // namespace

// The autosave interval of Editor\IntervalAutosave: 5, 10, 20 or 30 minutes,
// one hour for any other value.
uint32_t AutosaveInterval(int32_t choice) {
    switch (choice) {
    case 0: return 300000;
    case 1: return 600000;
    case 2: return 1200000;
    case 3: return 1800000;
    default: return 3600000;
    }
}

void TFProgramModule::TMainTimer() {
    const uint32_t now = TickCount();
    // 1. A document's own close button asked for its close.
    if (CloseRequest) {
        TFFileEditor* editor = CloseRequest;
        CloseRequest = nullptr;
        if (std::find(FEditors.begin(), FEditors.end(), editor) != FEditors.end() && editor == FActiveEditor)
            AClose->trigger();
    }
    SyncPlaybackSettings();
    // 4. The active document's score windows: caret and automatic scrolling.
    if (FActiveEditor && FActiveEditor->QVScore) FActiveEditor->QVScore->TickViews();
    // 4a. MIDI recording and score following: the released keys go into the score.
    if (FActiveEditor && FPlayback && FPlayback->Recording()) FActiveEditor->RecordStep();
    // 5. Autosave.
    Autosave(now);
    // 6. The splash window.
    if (SplashWindow && SplashWindow->isVisible() && now - SplashTick > kSplashTime) {
        SplashWindow->hide();
        SplashWindow = nullptr;
    }
}

void TFProgramModule::Autosave(uint32_t now) {
    const TQVSettingsValues& values = FSettings.Values();
    // A question of the last pass still up: no second box over it.
    if (FAutosaving || !values.AutoSave || now - LastAutosaveCheck <= kAutosaveCheck) return;
    const uint32_t interval = AutosaveInterval(values.IntervalAutosave);
    LastAutosaveCheck = now;
    FAutosaving = true;
    struct TPassEnd {
        bool& Running;
        ~TPassEnd() { Running = false; }
    } passEnd{FAutosaving};
    const auto open = [this](const TFFileEditor* editor) {
        return std::find(FEditors.begin(), FEditors.end(), editor) != FEditors.end();
    };
    // Refusals of documents that are gone are forgotten.
    std::erase_if(FAutosaveRefused, [&](const auto& entry) { return !open(entry.first); });
    const auto state = [](const TFFileEditor& editor) {
        const bool writable = editor.SaveServices.FileWritable ? editor.SaveServices.FileWritable(editor.FileName)
                                                               : ::access(editor.FileName.c_str(), W_OK) == 0;
        return TAutosaveRefusal{editor.LastSaveTick, editor.FileName, writable};
    };
    for (TFFileEditor* editor : std::vector<TFFileEditor*>(FEditors)) {
        // A document closed while an earlier one asked its question.
        if (!open(editor)) continue;
        // Never saved or imported documents have no file of their own to
        // save into (HasFileName is off): they are left alone.
        if (editor->DocumentKind == 2 || !editor->Modified || !editor->HasFileName) continue;
        if (now - editor->LastSaveTick <= interval) continue;
        auto refused = std::find_if(FAutosaveRefused.begin(), FAutosaveRefused.end(),
                                    [&](const auto& entry) { return entry.first == editor; });
        // Asked once: not again until the user saves or the answer would differ.
        if (refused != FAutosaveRefused.end() && refused->second == state(*editor)) continue;
        if (refused != FAutosaveRefused.end()) FAutosaveRefused.erase(refused);
        const bool saved = editor->Save();
        if (!saved && open(editor) && editor->Modified) FAutosaveRefused.emplace_back(editor, state(*editor));
    }
    UpdateActions();
}

// Key preview --------------------------------------------------------------------------

void TFProgramModule::InstallKeyPreview() { qApp->installEventFilter(this); }

namespace {

// A box the user types into: keys stay with it.
bool IsTypingBox(QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return true;
    auto* combo = qobject_cast<QComboBox*>(widget);
    return combo && combo->isEditable();
}

// The keys a focused lane of rows handles itself.
bool LaneTakesKey(QWidget* focus, int key, bool ctrl) {
    if (!dynamic_cast<TQVRowLaneBase*>(focus)) return false;
    switch (key) {
    case Qt::Key_Insert:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete: return !ctrl;
    default: return false;
    }
}

} // namespace

bool TFProgramModule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key event goes first to the focus widget (then to its parents): the
    // preview sees it once, there, for the widgets of this window only.
    if (!widget || widget->window() != this) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : widget != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt with a menu's underlined letter opens that menu.
    if (key->modifiers() == Qt::AltModifier && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z &&
        MMProgramModule && MMProgramModule->OpenByAccelerator(QChar(key->key())))
        return true;
    bool used = false;
    FKeyScanCode = key->nativeScanCode();
    try {
        used = FormKeyDown(key->key(), key->modifiers());
    } catch (...) {
        // The key is spent; what failed is said.
        used = true;
        ReportCurrentFailure("the key " + QKeySequence(key->keyCombination()).toString().toStdString());
    }
    return used;
}

bool TFProgramModule::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // F11 goes to the full screen and back, wherever the keyboard is.
    if (key == Qt::Key_F11 && held == Qt::NoModifier) {
        SetFullScreen(!FFullScreen);
        return true;
    }
    // 1. Text typed in place in the score window goes there.
    if (FActiveEditor && FActiveEditor->IsTextEditing()) return false;
    if (IsTypingBox(QApplication::focusWidget())) return false;
    // 2. In full screen a plain Escape leaves it: the way back is always at
    // hand, whatever the palette would make of the key.
    if (key == Qt::Key_Escape && held == Qt::NoModifier && FFullScreen) {
        SetFullScreen(false);
        return true;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A lane of rows (MIDI events, sounds) with the focus takes its own
    // keys, docked or floating: Insert adds, Enter edits, Delete deletes,
    // the arrows, Home and End move its cursor. Ctrl+Enter and Ctrl+Delete
    // stay the measure commands.
    if (LaneTakesKey(QApplication::focusWidget(), key, ctrl)) return false;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool alt = modifiers & Qt::AltModifier;
    const bool playing = FPlayback && FPlayback->Playing();
    const bool recording = FPlayback && FPlayback->Recording();
    // 3. Shortcuts that do not consume the key.
    if (ctrl && !playing && !recording) {
        // The note-mark toggles and the enharmonic respelling edit the
        // score directly: not a protected one.
        TQVScore* score = FActiveEditor ? FActiveEditor->QVScore.get() : nullptr;
        if (score && !IsDocumentProtected(*FActiveEditor)) {
            if (key == Qt::Key_B) EditingOf(*score).ToggleBeamLink(true);
            else if (key == Qt::Key_J) EditingOf(*score).ToggleBeamLink(false);
            else if (key == Qt::Key_T) EditingOf(*score).EnharmonicFlip();
        }
        if (key == Qt::Key_K) AVertAlign->trigger();
        else if (key == Qt::Key_L) AHorzAlign->trigger();
        else if (key == Qt::Key_H && shift) AHide->trigger();
    }
    const auto playOrStop = [&] {
        if (playing) AStop->trigger();
        else if (shift) APlayChord->trigger();
        else APlay->trigger();
        return true;
    };
    // 4. The first matching rule.
    switch (key) {
    case Qt::Key_Insert:
        FSettings.SetAddState(FSettings.Values().AddState ? 0 : 1);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (ctrl && (modifiers & Qt::KeypadModifier) && FActiveEditor) {
            (key == Qt::Key_Plus ? AZoomIn : AZoomOut)->trigger();
            return true;
        }
        break;
    case Qt::Key_Tab:
        if (ctrl && PCFiles->ActivePage()) {
            PCFiles->SelectNextPage();
            return true;
        }
        break;
    case Qt::Key_Space:
        // The Keyboard palette enters a rest with Space while it is the
        // active tool and neither Ctrl nor Shift is held.
        if (ToolOfSheet(GetActiveToolSheet()) == tlKeyboard && !ctrl && !shift) break;
        if (NotesTakeSpace && NotesTakeSpace(modifiers)) break;
        if (!recording) return playOrStop();
        break;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause:
        return playOrStop();
    case Qt::Key_MediaStop:
        AStop->trigger();
        return true;
    case Qt::Key_MediaPrevious:
        AGotoBegin->trigger();
        return true;
    case Qt::Key_MediaNext:
        AGotoEnd->trigger();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && FActiveEditor && FActiveEditor->QVScore) {
            FActiveEditor->QVScore->AddMeasures(1, false, false);
            return true;
        }
        break;
    case Qt::Key_Delete:
        if (ctrl && FActiveEditor && FActiveEditor->QVScore) {
            FActiveEditor->QVScore->DeleteMeasures(1, false);
            return true;
        }
        break;
    default:
        break;
    }
    if (alt && key >= Qt::Key_0 && key <= Qt::Key_9) {
        const int index = key - Qt::Key_0;
        if (index < PCFiles->GetPageCount()) PCFiles->SetActivePage(PCFiles->GetPage(index));
        return true;
    }
    // Everything else goes to the active palette.
    // The playback panel takes its own keys while it is the active tool.
    if (auto* playing = dynamic_cast<TFPlaying*>(ActiveToolPanel())) return playing->FormKeyDown(key, modifiers);
    if (PaletteKeyDown) {
        PaletteKeyDown(key, modifiers);
        // A key that started a text at the caret (the Design tab's text
        // keys in quick input) is spent: its letter is not typed into it.
        if (FActiveEditor && FActiveEditor->IsTextEditing()) return true;
    }
    // The notes palette's keys (its key routing sets NotesKeyDown); the
    // digits are the Chords palette's keys too: only one of them takes a key.
    if (ToolOfSheet(GetActiveToolSheet()) == tlChords) return false;
    return NotesKeyDown ? NotesKeyDown(key, modifiers) : NotesHotKeyDown(*this, key, modifiers);
}

} // namespace qv
