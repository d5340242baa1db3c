// The music-font list (`TFFontList`, command "Fonts"): a working copy of
// the music-font catalog whose entries are added, imported from ".fnt"
// files, removed and renamed, and whose glyph mapping is edited with two
// glyph grids: the program's glyphs beside their stand-ins (`FEFont`) and
// the characters of the entry's font (`FESource`). OK hands the copy back.
#pragma once

#include "playback/catalogs/fonts.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace qv {

class TECFontEditor;
class TQVSettingsStore;

class TFFontList : public QDialog {
public:
    // `catalog` is copied; an import puts its file into `templatesFolder`.
    TFFontList(const TQVFonts& catalog, TQVSettingsStore* store, std::string templatesFolder,
               QWidget* parent = nullptr);
    ~TFFontList() override;

    TQVFonts& Working() { return FWorking; }
    // The entry of the selected row; nil without one.
    TQVFontRecord* SelectedRecord() const;
    void SelectRow(int row);

    // The commands.
    void SetCharExecute(bool reset);
    void AddExecute();
    void RemoveExecute();
    // Imports a ".fnt" file as a new entry named after it.
    void Import(const std::string& path);
    // Fills the font menu with the installed families.
    void FillFontMenu();
    // Checks every entry's name; on success the caller's catalog may take
    // the copy and the dialog closes with OK.
    bool OkClick();

    // The open dialog: the chosen file, empty on Cancel (tests answer it).
    std::function<std::string(QWidget* parent)> ChooseFile;

    QListWidget* LVFonts = nullptr;
    QLabel* LName = nullptr;
    QLineEdit* EName = nullptr;
    QToolButton* ENameButton = nullptr;
    QMenu* CMFontName = nullptr;
    QLabel* LScale = nullptr;
    QSpinBox* UDScale = nullptr;
    QSpinBox* UDBeamSpace = nullptr;
    QSpinBox* UDBeamCount = nullptr;
    TECFontEditor* FEFont = nullptr;
    TECFontEditor* FESource = nullptr;
    QAction* ASetChar = nullptr;
    QAction* AResetChar = nullptr;
    QAction* AAdd = nullptr;
    QAction* ARemove = nullptr;
    QToolButton* CBAdd = nullptr;
    QToolButton* CBRemove = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBAdd = nullptr;
    QPushButton* BBRemove = nullptr;
    QPushButton* BBOpen = nullptr;
    QPushButton* BBHelp = nullptr;
    QPushButton* BBMoreFonts = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidgetItem* AddRow(TQVFontRecord* record);
    void RowSelected();
    void UpdateEnabled();
    void NameEdited(const QString& text);
    void StoreValue(QSpinBox* box);
    void StoreOffset(bool x);
    std::string Message(int index, const std::string& name = std::string()) const;

    TQVFonts FWorking;
    TQVSettingsStore* FStore;
    std::string FTemplates;
    bool FFilling = false;
};

} // namespace qv
