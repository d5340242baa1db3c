// The style list ("Style list"): the style templates (".stl" in the user's
// and the program's Templates), the element kinds of the selected style and
// the properties of the selected element in a property grid. Edits change
// the loaded styles; OK writes every changed style to the user's Templates.
//
// A style file that does not load is named in a message, listed without
// element kinds and never written. Lengths show in millimetres at 96 pixels
// per inch, whatever the screen.
#pragma once

#include "controls/grids/propertyview.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QMenu;
class QPushButton;
class QWidget;

namespace qv {

class TECFormLanguage;
class TQVItem;
class TQVSettingsStore;
class TQVStyle;
class TQVStyleItem;

class TFStyleList : public QDialog {
public:
    // The window's place is kept in the store's section "FStyleList" (nil:
    // not kept).
    explicit TFStyleList(TQVSettingsStore* store = nullptr, QWidget* parent = nullptr);
    ~TFStyleList() override;

    QWidget* PRight = nullptr;
    QPushButton* BBAdd = nullptr;
    QPushButton* BBRemove = nullptr;
    QPushButton* BBOk = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;
    QListWidget* LVStyles = nullptr;
    QListWidget* LVItems = nullptr;
    TECPropertyView* PVProperties = nullptr;
    QMenu* CMNoteStyle = nullptr;
    QMenu* CMFontName = nullptr;
    TECFormLanguage* FLStyleList = nullptr;

    // Lists the ".stl" files of the two folders (the user's written to) and
    // selects the first.
    void SetFolders(const std::string& userTemplates, const std::string& programTemplates);

    // The names of the music fonts of the catalog (values 12 + k).
    std::vector<std::string> MusicFonts;

    // The program's message box (caption, text, TMessageBlockFlag buttons);
    // tests answer it.
    std::function<int(const std::string& caption, const std::string& text, uint16_t flags)> Message;
    // The name dialog of "Add": the typed name, or nothing on Cancel. It
    // gets the check that refuses a name; tests answer it.
    std::function<bool(std::string& name, const std::function<bool(const std::string&)>& accept)> AskName;

    // The style of the selected entry (nil: none, or its file did not load).
    TQVStyle* CurrentStyle() const;
    // The element of the selected kind (nil: none).
    TQVItem* CurrentElement() const;
    // The grid's node of a property id (nil: not shown).
    TECPropertyNode* NodeOf(int id) const;
    // Selects a style entry by caption, a kind by style id.
    bool SelectStyle(const std::string& name);
    bool SelectKind(int styleId);

    // The text a length in eighths of a layout unit shows ("3.2mm"), and the
    // eighths a typed text gives (its leading digits, separator and minus
    // signs; 0 when there are none).
    static QString LengthText(double eighths);
    static double LengthValue(const QString& text);

    void BBAddClick();
    void BBOkClick();
    void LVStylesChange();
    void LVItemsChange();
    void BuildGrid();
    void ApplyEdit(TECPropertyNode& node);
    void EditButtonClick();
    // Shows the current element's values in the rows there are.
    void RefreshValues();
    // What the edit button's popup or menu chose, into the row it was
    // opened for.
    void SetCurrentValue(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TEntry;
    std::string Text(int index) const;
    int Say(const std::string& text, uint16_t flags);
    TEntry* CurrentEntry() const;
    void AddEntry(const std::string& name);
    void LoadEntry(TEntry& entry);
    QVariant ShownValue(int id, const QStringList& list) const;
    // The picture of a value cell that is drawn, not written (null: text).
    QImage CellPicture(int col, int row, const QSize& size) const;
    void FillNoteStyleMenu();
    void FillFontMenu();

    TQVSettingsStore* FStore;
    std::string FUserTemplates;
    std::string FProgramTemplates;
    std::vector<std::unique_ptr<TEntry>> FEntries;
    bool FUpdating = false;
    const TQVItem* FGridElement = nullptr; // the element the rows were made for
    int FEditId = 0;                       // the row whose edit button was clicked
    bool FDestroying = false;
};

} // namespace qv
