// The document form's handlers of its score's and window's events: most
// keep the main form's actions in step, some forward to the host; and the
// layout of the client panel's controls.
#include "editor/document/fileeditor.h"

#include "controls/buttons/charbutton.h"
#include "controls/buttons/hideshow.h"
#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/lanes/lyriclane.h"
#include "editor/tools/popups/pagepopups.h"
#include "scorewindow/drawpage.h"
#include "platform/base/exception.h"
#include "playback/transport/documentplayback.h"
#include "playback/transport/playbackmodule.h"
#include "scorewindow/window.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// The playing times of the active window go to the program's playback panel
// through the playback's hooks: the total time, and the position time when
// asked. Nothing without playback or a window.
void ShowPlayingTimes(TQVDocumentHost& host, TQVWindow* window, bool withPositionTime) {
    TQVPlaybackModule* module = host.PlaybackModule();
    if (!module || !window) return;
    if (module->Hooks.SetFullTime) module->Hooks.SetFullTime(window->GetTotalTime());
    if (withPositionTime && module->Hooks.SetPlayTime) module->Hooks.SetPlayTime(window->GetPositionTime());
}

} // namespace

void TFFileEditor::ConnectEvents() {
    TQVScore& score = *QVScore;
    score.OnChanged = [this](TQVObject* sender) { QVScoreChanged(sender); };
    score.OnUndoChanged = [this](TQVObject* sender) { QVScoreUndoChanged(sender); };
    score.OnActiveWindowChanged = [this](TQVObject* sender) { QVScoreActiveWindowChanged(sender); };
    score.OnRecalculate = [this](TQVObject* sender) { QVScoreRecalculate(sender); };
    score.OnGetDynamics = [this](TQVObject* sender, int itemType, int kind, int& v1, int& v2) {
        return QVScoreGetDynamics(sender, itemType, kind, v1, v2);
    };
    score.OnGetEffects = [this](TQVObject* sender, int itemType, int kind, int& v1, int& v2) {
        return QVScoreGetEffects(sender, itemType, kind, v1, v2);
    };
    score.OnGetInstrument = [this](TQVObject* sender, TQVPart* part) { QVScoreGetInstrument(sender, part); };
    score.OnGetTerms = [this](TQVObject* sender, int kind, const std::string& text, int& v1, int& v2,
                              std::string& data) { return QVScoreGetTerms(sender, kind, text, v1, v2, data); };
    score.OnGetVSTHandle = [this](TQVObject* sender, const std::string& name) {
        return QVScoreGetVSTHandle(sender, name);
    };
    score.GetChordLevel = [this](TQVObject* sender) { return QVScoreGetChordLevel(sender); };
    score.OnShowMessage = [this](const std::string& message) { QVScoreShowMessage(message); };

    TQVWindow& window = *QVWindow;
    window.OnActiveChanged = [this](TQVVoice* voice) { Guarded([&] { QVWindowActiveChanged(voice); }); };
    window.OnSelectedChanged = [this] { Guarded([&] { QVWindowSelectedChanged(); }); };
    window.OnChoosePage = [this] { Guarded([&] { QVWindowChoosePage(); }); };
    window.OnZoomChanged = [this] { Guarded([&] { QVWindowZoomChanged(); }); };
    window.OnPasteChanged = [this] { Guarded([&] { QVWindowPasteChanged(); }); };
    window.OnCursorChanged = [this](bool visible) { Guarded([&] { QVWindowCursorChanged(visible); }); };
    window.OnAddState = [this] { Guarded([&] { QVWindowAddState(); }); };
    window.OnChangeLevel = [this] { Guarded([&] { QVWindowChangeLevel(); }); };
    window.OnSetFocus = [this] { Guarded([&] { QVWindowSetFocus(); }); };
    window.OnGetRuleButton = [this](int button) {
        std::string hint;
        Guarded([&] { hint = QVWindowGetRuleButton(button); });
        return hint;
    };
    window.OnRuleButtonClick = [this](int button) {
        std::string result;
        Guarded([&] { result = QVWindowRuleButtonClick(button); });
        return result;
    };
    window.OnGetPageButton = [this](int button) {
        std::string hint;
        Guarded([&] { hint = QVWindowGetPageButton(button); });
        return hint;
    };
    if (TQVPlaybackModule* module = FHost.PlaybackModule())
        Playback = new TQVDocumentPlayback(*module, window, this);
    ConnectMidiInput();

    auto click = [this](TECCharButton* button, void (TFFileEditor::*handler)()) {
        button->OnClick = [this, handler](TECCharButton&) { Guarded([&] { (this->*handler)(); }); };
    };
    click(CBClose, &TFFileEditor::CBCloseClick);
    click(CBPiece, &TFFileEditor::CBPieceClick);
    click(CBPart, &TFFileEditor::CBPartClick);
    click(CBActiveVoice, &TFFileEditor::CBActiveVoiceClick);
    click(CBColorVoices, &TFFileEditor::CBColorVoicesClick);
    click(CBNormalState, &TFFileEditor::CBNormalStateClick);
    click(CBNoteShow, &TFFileEditor::CBNoteShowClick);
    click(CBSpecialShow, &TFFileEditor::CBSpecialShowClick);
    click(CBTranspose, &TFFileEditor::CBTransposeClick);
    click(CBPagePerHorz1, &TFFileEditor::CBPagePerHorz1Click);
    click(CBPagePerHorz2, &TFFileEditor::CBPagePerHorz2Click);
    click(CBPagePerHorzN, &TFFileEditor::CBPagePerHorzNClick);
    click(CBRule, &TFFileEditor::CBRuleClick);
    PClient->installEventFilter(this);

    ConnectLinkEvents();
    ConnectCommandEvents();
}

void TFFileEditor::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        try {
            FHost.ShowMessage(ErrorCaption(), e.what(), 0, mbOk);
        } catch (...) {
        }
    } catch (...) {
    }
}

std::string TFFileEditor::Message(int number) const {
    return LanguageString("FFileEditor", number);
}

std::string TFFileEditor::ErrorCaption() const {
    const std::string caption = LanguageString("FProgramModule", 13);
    return caption.empty() ? "Quavertone" : caption;
}

bool TFFileEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PClient && event->type() == QEvent::Resize) Guarded([&] { ArrangePanels(); });
    return false;
}

// --- score events ---------------------------------------------------------------------------

void TFFileEditor::QVScoreChanged(TQVObject*) {
    Modified = true;
    FHost.UpdateActions();
    ShowPlayingTimes(FHost, GetActiveWindow(), false);
    // The track list follows through the relayout after the change
    // (QVScoreRecalculate).
}

void TFFileEditor::QVScoreUndoChanged(TQVObject*) { FHost.UpdateActions(); }

void TFFileEditor::QVScoreActiveWindowChanged(TQVObject*) {
    FHost.RefreshActiveTool();
    UpdateViewButtons();
    FHost.UpdateActions();
}

void TFFileEditor::QVScoreRecalculate(TQVObject*) {
    // The track list (tracklist.cpp) and the lanes follow a relayout here;
    // the navigator and the piano palette follow the cursor through the main
    // form's RefreshToolPanels.
    FillAllLanes();
    // The panel shows the items as the layout left them (after an undo too).
    UpdatePropertyPanel();
}

void TFFileEditor::QVScoreShowMessage(const std::string& message) {
    FHost.ShowMessage(ErrorCaption(), message, 0, mbOk);
}

void* TFFileEditor::QVScoreGetVSTHandle(TQVObject*, const std::string& name) { return FHost.GetVSTHandle(name); }

// --- window events -----------------------------------------------------------------------------

void TFFileEditor::QVWindowActiveChanged(TQVVoice*) {
    // Selecting the active object's track row is the track list's.
    FHost.RefreshToolPanels();
    LanesActiveChanged();
    ShowPlayingTimes(FHost, GetActiveWindow(), true);
    if (TQVWindow* window = GetActiveWindow()) {
        const void* system = window->GetCurrentSystem();
        if (system != FRememberedSystem) FRememberedSystem = system;
    }
}

void TFFileEditor::QVWindowSelectedChanged() {
    // The style bar shows the style of what is now selected, or the user's
    // own style again when nothing is (a lyric lane at work shows its own).
    if (!dynamic_cast<TQVLyricEditor*>(FFocusedLane.data()) && GetActiveWindow()) ShowSelectionStyle(CanCopy());
    UpdatePropertyPanel();
    FHost.UpdateActions();
    LanesSelectionChanged();
}

void TFFileEditor::QVWindowChoosePage() {
    TQVWindow* window = GetActiveWindow();
    if (!window) window = QVWindow;
    if (!window || !QVScore) return;
    // The index before the count: the rebuilt buttons show the page pressed.
    auto* chooser = new TFChoosePage;
    chooser->SetPageIndex(window->FCursorPage);
    chooser->SetPageCount(LaidOutPageCount(*QVScore));
    chooser->OnSelect = [this, target = QPointer<TQVWindow>(window)](QWidget* sender) {
        const int page = static_cast<TFChoosePage*>(sender)->GetPageIndex();
        Guarded([&] {
            if (target) target->SetCursorPage(page);
        });
    };
    chooser->ShowUnder(window);
}

void TFFileEditor::QVWindowZoomChanged() { FHost.UpdateActions(); }

void TFFileEditor::QVWindowPasteChanged() { FHost.UpdateActions(); }

void TFFileEditor::QVWindowCursorChanged(bool) {
    // The MIDI event and sound lanes have no cursor mark of their own to
    // show or hide.
}

void TFFileEditor::QVWindowAddState() {
    FHost.SetAddState(QVScore->AddState == TQVAddState::asOverwrite ? 1 : 0);
}

void TFFileEditor::QVWindowChangeLevel() { FHost.ChangeInsertLevel(QVWindow->FInsertLevel); }

void TFFileEditor::QVWindowSetFocus() {
    const bool lyricBefore = dynamic_cast<TQVLyricEditor*>(FFocusedLane.data()) != nullptr;
    FFocusedLane = QVWindow;
    // Back from the lyric lane: the rulers show the active palette's level.
    if (lyricBefore) FHost.ApplyInsertLevel();
    FHost.UpdateActions();
    // The style bar shows what is selected, or the user's own style again.
    ShowSelectionStyle(QVWindow->CanCopy());
}

void TFFileEditor::CBCloseClick() { FHost.RequestClose(*this); }

TQVWindow* TFFileEditor::GetActiveWindow() {
    if (!QVScore || QVScore->GetWindowCount() == 0) return nullptr;
    return dynamic_cast<TQVWindow*>(QVScore->GetActiveWindow());
}

// --- panels ----------------------------------------------------------------------------------------

void TFFileEditor::SetLeftWidth(int width) {
    width = std::max(30, width);
    if (width == LeftWidth) return;
    LeftWidth = width;
    WriteInteger("FFileEditor", "LeftWidth", width);
}

void TFFileEditor::ArrangePanels() {
    const int width = PClient->width();
    const int height = PClient->height();
    ArrangeSidePanels(width, height);
    ArrangeEditor();
    // The view buttons in a row, the visible ones side by side.
    int x = 0;
    for (QObject* child : PBottomHide->children()) {
        auto* button = qobject_cast<QWidget*>(child);
        if (!button || button->isHidden()) continue;
        button->move(x, 0);
        x += button->width();
    }
    PBottomHide->setGeometry(PEditor->x() + 4, height - 16, std::max(x, 1), 16);
    // The window's status bar starts right of the buttons.
    QVWindow->SetButtonsOffset(x > 0 ? x + 8 : 0);
    PTopRight->move(width - PTopRight->width(), 0);
    ArrangeLanePanels();
    PBottomHide->raise();
    PTopRight->raise();
    PEdit->raise();
}

bool TFFileEditor::GetLesson() const { return QVScore->FLessonMode != 0; }

void TFFileEditor::SetLesson(bool value) {
    if (value == GetLesson()) return;
    QVScore->FLessonMode = value ? 1 : 0;
    AdjustViewStyle();
}


} // namespace qv
