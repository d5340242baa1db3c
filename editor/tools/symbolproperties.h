// The dialog "Symbol" in which the user names a symbol before it is written:
// its name, group (the library's groups offered), file name and extent.
// "Save" writes the symbol file under the user's Templates and ends with OK
// (the caller adds the description to the library); in save-as mode the
// file goes to a full path the user types or browses to, and the dialog
// ends as cancelled (the symbol does not join the library).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qv {

class TECFormLanguage;
class TQVSettingsStore;
class TQVSymbolDescription;
class TQVSymbolLibrary;

class TFSymbolProperties : public QDialog {
public:
    // The window's place is kept in the store's section "FSymbolProperties"
    // (nil: not kept).
    explicit TFSymbolProperties(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFSymbolProperties() override;

    QLabel* LGroup = nullptr;
    QComboBox* CBGroup = nullptr;
    QLabel* LDescription = nullptr;
    QLineEdit* EDescription = nullptr;
    QLabel* LFileName = nullptr;
    QLineEdit* EFileName = nullptr;
    QToolButton* SBBrowse = nullptr;
    QLabel* LWidth = nullptr;
    QLineEdit* EWidth = nullptr;
    QLabel* LHeight = nullptr;
    QLineEdit* EHeight = nullptr;
    QPushButton* BBSave = nullptr;
    QPushButton* BBCancel = nullptr;
    TECFormLanguage* FLSymbolProperties = nullptr;

    // Shows the description's fields and the library's groups after its
    // own (nil library: its own only). The same description again does
    // nothing. The description stays the caller's.
    void SetDescription(TQVSymbolDescription* description, const TQVSymbolLibrary* library);
    // Save-as mode: the browse button shows and the file name is a path.
    void SetSaveAs(bool saveAs);
    bool SaveAs() const { return FSaveAs; }

    // The folder "Save" writes to in normal mode.
    std::string UserTemplates;

    // The program's message box (caption, text, TMessageBlockFlag buttons)
    // answering its modal result; tests answer it.
    std::function<int(const std::string& caption, const std::string& text, uint16_t flags)> Message;
    // The save dialog: the chosen path, empty on Cancel; tests answer it.
    std::function<std::string(const std::string& current)> ChooseFile;

    void SBBrowseClick();
    void BBSaveClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string Text(int index) const;
    int Say(const std::string& text, uint16_t flags);
    void TakeFields();

    TQVSettingsStore* FStore;
    TQVSymbolDescription* FDescription = nullptr;
    bool FSaveAs = false;
};

} // namespace qv
