// Shut-down: the close query over the modified documents and what the
// window writes when it closes.
#include "editor/shell/programmodule.h"
#include "editor/shell/stylebar.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"
#include "playback/transport/playbackmodule.h"

#include <QCloseEvent>

namespace qv {

bool TFProgramModule::FormCloseQuery() {
    if (FPlayback) FPlayback->StopPlayback(false);
    const std::string caption = LanguageString("FProgramModule", 5);
    // Last tab first. A document answered Yes whose save failed or was
    // cancelled keeps the program open, as Cancel does: its work is not lost.
    for (auto it = FEditors.rbegin(); it != FEditors.rend(); ++it) {
        TFFileEditor* editor = *it;
        if (!editor->Modified) continue;
        const std::string name = editor->DocumentKind == 2 ? editor->Caption() : editor->FileName;
        std::string text = LanguageString("FProgramModule", 22);
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
        const int answer = ShowMessage(caption, text, 1, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            if (!editor->Save()) {
                UpdateActions();
                return false;
            }
        } else if (answer != mrNo) {
            UpdateActions();
            return false;
        }
    }
    return true;
}

namespace {

const char* StateName(Qt::WindowStates state) {
    if (state & Qt::WindowMinimized) return "wsMinimized";
    if (state & Qt::WindowMaximized) return "wsMaximized";
    return "wsNormal";
}

} // namespace

void TFProgramModule::FormClose() {
    const QRect bounds = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) ? normalGeometry() : geometry();
    const QRect written = bounds.isValid() ? bounds : geometry();
    FStore.WriteRegString("FProgramModule", "Bounds",
                          std::to_string(written.left()) + "," + std::to_string(written.top()) + "," +
                              std::to_string(written.width()) + "," + std::to_string(written.height()));
    FStore.WriteRegString("FProgramModule", "WindowState", StateName(windowState()));
    if (TECLanguage* language = LanguageInstance()) FStore.WriteRegString("Tools", "Language", language->GetLanguage());
}

void TFProgramModule::closeEvent(QCloseEvent* event) {
    try {
        if (FClosing || !FormCloseQuery()) {
            event->ignore();
            return;
        }
        FClosing = true;
        FormClose();
        // The tools' visibility, the active tool and the tool bars' places.
        SaveToolPanelState();
        // The user's own text style is what stays stored.
        if (FStyleBar) FStyleBar->RestoreStyleSnapshot();
        // The reopen list: the documents still open (those answered No among
        // them) first, then the list.
        SaveReopenList();
        if (MainTimer) MainTimer->stop();
        event->accept();
        FClosing = false;
    } catch (...) {
        event->ignore();
        FClosing = false;
    }
}

} // namespace qv
