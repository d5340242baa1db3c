// The two-tree instrument picker of the wizards' Instruments page: the
// catalog by group on the left, the chosen instruments on the right (copies,
// grouped and sorted in catalog order), and the language of the names.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TQVDocumentHost;
class TQVInstrumentDescription;
class TQVInstruments;
class TQVPiece;

// The texts a list shows for an instrument: its name or group name in the
// language, the default one when that is empty.
std::string ShownInstrumentName(const TQVInstrumentDescription& description, const std::string& language);
std::string ShownGroupName(const TQVInstrumentDescription& description, const std::string& language);
// Fills a tree with the catalog by group, in catalog order: a top-level
// node per group text (matched exactly), under it a node per instrument
// carrying the catalog's entry. Nil or empty: the tree is left empty.
void FillCatalogTree(QTreeWidget& tree, const TQVInstruments* catalog, const std::string& language);
// The description a node of such a tree carries; nil for a group node.
const TQVInstrumentDescription* NodeDescription(const QTreeWidgetItem* item);

class TQVInstrumentPicker : public QWidget {
public:
    explicit TQVInstrumentPicker(TQVDocumentHost& host, QWidget* parent = nullptr);
    ~TQVInstrumentPicker() override;

    // Fills the language list (the stored "InstrumentLanguage"\"Language"
    // chosen) and the catalog tree, and empties the chosen tree; nil or
    // empty: both trees stay empty.
    void SetCatalog(TQVInstruments* catalog);
    std::string Language() const;

    // The chosen descriptions in tree order (group nodes skipped).
    std::vector<const TQVInstrumentDescription*> Chosen() const;
    // Empties the chosen tree.
    void Clear();
    // The chosen tree made from the parts of a piece (each part's name,
    // program, staves, clefs, brace and transposition; the catalog's group
    // when it has an equal description).
    void RebuildFromPiece(const TQVPiece& piece);

    // Asked before an add with the number of instruments to add: false
    // refuses (the owner has said why).
    std::function<bool(int adding)> CanAdd;
    // After an add, a remove or "Remove all": the owner rebuilds its parts.
    std::function<void()> OnChanged;
    // The first add drops chosen instruments the catalog has no equal of.
    bool PruneOnFirstAdd = false;

    QComboBox* CBLanguage = nullptr;
    QTreeWidget* TVSource = nullptr;
    QTreeWidget* TVDest = nullptr;
    QPushButton* CBAdd = nullptr;
    QPushButton* CBRemove = nullptr;
    QPushButton* CBRemoveAll = nullptr;
    QPushButton* CBGroup = nullptr; // hidden in the wizards: grouping on
    QPushButton* CBSort = nullptr;

    void Add();
    void Remove();
    void RemoveAll();

    // The language entries, catalog tree and the chosen tree's groups
    // follow the list's language (stored at once when the user changes it).
    void LanguageChanged();
    // The chosen instruments moved under their groups again (or flat with
    // Groups up), then sorted when Sort is down.
    void Regroup();
    bool Grouping() const;
    bool Sorting() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLanguages();
    void AddCopy(const TQVInstrumentDescription& entry);
    void RemoveEmptyGroups();
    void PruneUnknown();
    void SortChosen();
    void Changed();
    void Guarded(const std::function<void()>& body);

    TQVDocumentHost& FHost;
    TQVInstruments* FCatalog = nullptr;
    bool FFilling = false;
    bool FAddedOnce = false;
};

} // namespace qv
