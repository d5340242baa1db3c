// The HTML5 page dialog (TFExportHTML5): the active document's first page
// drawn on an HTML canvas by the score window's page writer, shown as text
// and saved as an ".html" file.
#pragma once

#include "editor/shell/publishing.h"

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace qv {

class TECFormLanguage;
class TFProgramModule;

class TFExportHTML5 : public QDialog {
public:
    explicit TFExportHTML5(TFProgramModule& main, QWidget* parent = nullptr);
    ~TFExportHTML5() override;

    QPlainTextEdit* MFile = nullptr;
    QPushButton* BBStart = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBUpload = nullptr;
    QPushButton* BBClose = nullptr;
    TECFormLanguage* FLExportHTML5 = nullptr;

    bool PageUnsaved = false;
    std::string SavedFile;

    // Start: the page of the active window's first page (nothing without a
    // document or window).
    void BBStartClick();
    // Save: true when the page was written.
    bool BBSaveClick();
    // Upload only saves an unsaved page; nothing is sent.
    void BBUploadClick();
    void UpdateButtons();
    std::string Text(int number) const;

    // Test hooks (nil: Qt's file dialog, the program's message box).
    TQVChooseSaveFile ChooseSaveFile;
    TQVMessageProc Message;

    // Closing saves an unsaved page first (closing goes on whatever the answer).
    void reject() override;

private:
    TFProgramModule& FMain;
    bool FClosing = false;
};

} // namespace qv
