/*
 * Lets the user build a list of instruments from a catalog: one tree shows the catalog by groups,
 * the other holds the chosen ones. Catalog nodes point at the catalog's own entries, so it must
 * outlive them; chosen nodes own copies. SetCatalog starts a session by filling the languages and
 * then the catalog tree, since names and groups depend on the language. Adding, removing,
 * regrouping and sorting then rework the chosen tree, RebuildFromPiece fills it from existing
 * parts, and Chosen reads it out in display order. The user's actions run through Guarded, which
 * turns exceptions into messages.
 */
#include "editor/setup/instrumentpicker.h"

#include "controls/language/language.h"
#include "controls/messageblock.h"
#include "controls/settings/settingsstore.h"
#include "editor/document/documenthost.h"
#include "editor/setup/scorebuild.h"
#include "model/mark.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/staff.h"
#include "model/routines.h"
#include "playback/catalogs/instruments.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

const char* LanguageSection = "InstrumentLanguage";
const char* LanguageValue = "Language";

// A node of the instrument trees: a catalog entry it points at (the
// catalog tree, the popup) or a copy it owns (the chosen tree); neither for
// a group node.
class TInstrumentNode : public QTreeWidgetItem {
public:
    // A type number of its own tells instrument nodes from plain group items; NodeDescription
    // relies on it for its cast.
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;
    explicit TInstrumentNode(const TQVInstrumentDescription* entry) : QTreeWidgetItem(NodeType), Entry(entry) {}
    explicit TInstrumentNode(std::unique_ptr<TQVInstrumentDescription> copy)
        : QTreeWidgetItem(NodeType), Entry(copy.get()), Owned(std::move(copy)) {}
    // Must stay declared before Owned: members are initialised in this order, and Entry has to
    // read the pointer before Owned takes it away.
    const TQVInstrumentDescription* Entry;
    std::unique_ptr<TQVInstrumentDescription> Owned;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

QTreeWidgetItem* NewGroupNode(QTreeWidget& tree, const QString& text) {
    auto* group = new QTreeWidgetItem(QStringList{text});
    tree.addTopLevelItem(group);
    return group;
}

// The first top-level group node of that text (letter case as asked).
QTreeWidgetItem* FindGroupNode(const QTreeWidget& tree, const QString& text, Qt::CaseSensitivity cs) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree.topLevelItem(i);
        // Instruments can stand at the top level too; skipping them keeps one that shares a
        // group's name from being taken for the group.
        if (!NodeDescription(node) && node->text(0).compare(text, cs) == 0) return node;
    }
    return nullptr;
}

int NodePosition(const QTreeWidgetItem* node) {
    if (const TQVInstrumentDescription* d = NodeDescription(node)) return d->GetIndex();
    // A group without children gets -1 and so sorts ahead of other groups.
    return node->childCount() > 0 ? NodePosition(node->child(0)) : -1;
}

// Instruments by their catalog positions, groups by their first children's;
// an instrument and a group are equal.
bool ComesBefore(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
    // A mixed pair gives false both ways, so neither moves past the other.
    if ((NodeDescription(a) != nullptr) != (NodeDescription(b) != nullptr)) return false;
    return NodePosition(a) < NodePosition(b);
}

// A stable insertion sort: well defined for the mixed comparison above,
// which is no strict weak order.
void SortNodes(std::vector<QTreeWidgetItem*>& nodes) {
    // A node moves up only while it comes before its direct neighbour, so a group acts as a wall
    // between instruments: instrument 5, group, instrument 1 keep that order, although 1 would
    // sort before 5. std::sort must not be used here, as it is undefined without a strict weak
    // order.
    for (size_t i = 1; i < nodes.size(); ++i)
        for (size_t j = i; j > 0 && ComesBefore(nodes[j], nodes[j - 1]); --j) std::swap(nodes[j], nodes[j - 1]);
}

// Expects nodes already taken out of their tree. Nobody owns them until the caller adds them back,
// so each returned node must be added again.
std::vector<QTreeWidgetItem*> TakeSorted(QList<QTreeWidgetItem*> taken) {
    std::vector<QTreeWidgetItem*> nodes(taken.begin(), taken.end());
    SortNodes(nodes);
    return nodes;
}

bool IsKeypadKey(const QEvent* event, int key) {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* press = static_cast<const QKeyEvent*>(event);
    // The plus and minus of the main keyboard lack this modifier and are left to the tree.
    return press->key() == key && (press->modifiers() & Qt::KeypadModifier);
}

} // namespace

// Falls back on the description's own name when the language has none, so a node is blank only if
// both are empty.
std::string ShownInstrumentName(const TQVInstrumentDescription& description, const std::string& language) {
    std::string name = description.GetName(language);
    return name.empty() ? description.Name : name;
}

std::string ShownGroupName(const TQVInstrumentDescription& description, const std::string& language) {
    std::string group = description.GetGroupName(language);
    return group.empty() ? description.GroupName : group;
}

// Groups appear in the order in which the catalog first mentions them, and entries within a group
// in catalog order. A null catalog just empties the tree.
void FillCatalogTree(QTreeWidget& tree, const TQVInstruments* catalog, const std::string& language) {
    tree.setUpdatesEnabled(false);
    tree.clear();
    QHash<QString, QTreeWidgetItem*> groups;
    for (int i = 0; catalog && i < catalog->GetCount(); ++i) {
        const TQVInstrumentDescription* entry = catalog->Get(i);
        const QString group = Text(ShownGroupName(*entry, language));
        // A reference into the hash: creating the group through it also records it for later
        // entries of the same group.
        QTreeWidgetItem*& parent = groups[group];
        if (!parent) parent = NewGroupNode(tree, group);
        auto* node = new TInstrumentNode(entry);
        node->setText(0, Text(ShownInstrumentName(*entry, language)));
        parent->addChild(node);
    }
    tree.setUpdatesEnabled(true);
}

const TQVInstrumentDescription* NodeDescription(const QTreeWidgetItem* item) {
    // The type must be checked before the cast, since group nodes are plain items. Null and group
    // nodes both give null, which is how the rest of the code tells them from instruments.
    if (!item || item->type() != TInstrumentNode::NodeType) return nullptr;
    return static_cast<const TInstrumentNode*>(item)->Entry;
}

// --- the picker --------------------------------------------------------------------------------

TQVInstrumentPicker::TQVInstrumentPicker(TQVDocumentHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
    setObjectName("InstrumentPicker");
    auto* label = Named(new QLabel("Language", this), "LLanguage");
    CBLanguage = Named(new QComboBox(this), "CBLanguage");
    label->setBuddy(CBLanguage);
    auto makeTree = [this](const char* name) {
        auto* tree = Named(new QTreeWidget(this), name);
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->installEventFilter(this);
        return tree;
    };
    TVSource = makeTree("TVSource");
    TVDest = makeTree("TVDest");
    // A double click in this tree removes the selection, so it must not expand a group as well.
    TVDest->setExpandsOnDoubleClick(false);
    CBAdd = Named(new QPushButton("Add <+>", this), "CBAdd");
    CBRemove = Named(new QPushButton("Remove <->", this), "CBRemove");
    CBRemoveAll = Named(new QPushButton("Remove all", this), "CBRemoveAll");
    CBGroup = Named(new QPushButton("Groups", this), "CBGroup");
    CBSort = Named(new QPushButton("Sort", this), "CBSort");
    for (QPushButton* toggle : {CBGroup, CBSort}) {
        toggle->setCheckable(true);
        // Checked before the toggled signals are connected, so no regrouping runs during
        // construction.
        toggle->setChecked(true);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(CBLanguage, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {CBAdd, CBRemove, CBRemoveAll, CBGroup, CBSort}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* trees = new QHBoxLayout;
    trees->addWidget(TVSource, 1);
    trees->addLayout(buttons);
    trees->addWidget(TVDest, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(top);
    column->addLayout(trees, 1);

    connect(CBAdd, &QPushButton::clicked, this, [this] { Guarded([this] { Add(); }); });
    connect(CBRemove, &QPushButton::clicked, this, [this] { Guarded([this] { Remove(); }); });
    connect(CBRemoveAll, &QPushButton::clicked, this, [this] { Guarded([this] { RemoveAll(); }); });
    connect(CBGroup, &QPushButton::toggled, this, [this] { Guarded([this] { Regroup(); }); });
    connect(CBSort, &QPushButton::toggled, this, [this] { Guarded([this] { SortChosen(); }); });
    // Double-clicking a group here only expands or collapses it, as Add skips nodes that are not
    // instruments.
    connect(TVSource, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { Add(); }); });
    connect(TVDest, &QTreeWidget::itemDoubleClicked, this, [this] { Guarded([this] { Remove(); }); });
    connect(CBLanguage, &QComboBox::currentIndexChanged, this, [this] {
        // Refilling the combo changes its index as well; without this test that would rebuild both
        // trees and overwrite the stored language with a passing one.
        if (!FFilling) Guarded([this] { LanguageChanged(); });
    });
}

TQVInstrumentPicker::~TQVInstrumentPicker() = default;

// Wraps the handlers so that no exception runs through Qt's event delivery. Changes made before
// the exception stay; nothing is rolled back.
void TQVInstrumentPicker::Guarded(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        FHost.ShowMessage(window()->windowTitle().toStdString(), error.what(), 0, mbOk);
    }
}

bool TQVInstrumentPicker::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the tree, which by itself uses plus and minus to expand
    // and collapse the current item.
    if (watched == TVSource && IsKeypadKey(event, Qt::Key_Plus)) {
        Guarded([this] { Add(); });
        return true;
    }
    if (watched == TVDest && IsKeypadKey(event, Qt::Key_Minus)) {
        Guarded([this] { Remove(); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TQVInstrumentPicker::Grouping() const { return CBGroup->isChecked(); }
bool TQVInstrumentPicker::Sorting() const { return CBSort->isChecked(); }

// Empties the chosen list without calling OnChanged. The languages must be filled before the tree,
// because Language() reads the combo.
void TQVInstrumentPicker::SetCatalog(TQVInstruments* catalog) {
    FCatalog = catalog;
    TVDest->clear();
    FillLanguages();
    FillCatalogTree(*TVSource, FCatalog, Language());
}

void TQVInstrumentPicker::FillLanguages() {
    FFilling = true;
    CBLanguage->clear();
    std::vector<std::string> codes;
    for (int i = 0; FCatalog && i < FCatalog->GetCount(); ++i)
        for (const TQVInstrumentName& name : FCatalog->Get(i)->Names) {
            bool known = false;
            // Each language is offered once, in the spelling met first.
            for (const std::string& code : codes) known = known || SameText(code, name.Language);
            if (known) continue;
            codes.push_back(name.Language);
            CBLanguage->addItem(Text(name.Language));
        }
    const TQVSettingsStore* store = FHost.SettingsStore();
    const std::string stored = store ? store->ReadRegString(LanguageSection, LanguageValue, "") : std::string();
    // The first language stands in when the stored one is not offered; -1 means the catalog names
    // no languages. The stored setting stays as it was, since FFilling is still set.
    int chosen = codes.empty() ? -1 : 0;
    for (size_t i = 0; i < codes.size(); ++i)
        if (SameText(codes[i], stored)) {
            chosen = static_cast<int>(i);
            break;
        }
    CBLanguage->setCurrentIndex(chosen);
    CBLanguage->setEnabled(!codes.empty());
    FFilling = false;
}

std::string TQVInstrumentPicker::Language() const { return CBLanguage->currentText().toStdString(); }

void TQVInstrumentPicker::LanguageChanged() {
    FillCatalogTree(*TVSource, FCatalog, Language());
    Regroup();
    if (TQVSettingsStore* store = FHost.SettingsStore()) store->WriteRegString(LanguageSection, LanguageValue, Language());
}

// Lists top-level instruments and the children of groups in the order shown; one level is enough,
// as groups are not nested. The pointers belong to the nodes and die with them, so they must not
// be kept across a removal or a clear.
std::vector<const TQVInstrumentDescription*> TQVInstrumentPicker::Chosen() const {
    std::vector<const TQVInstrumentDescription*> chosen;
    for (int i = 0; i < TVDest->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = TVDest->topLevelItem(i);
        if (const TQVInstrumentDescription* d = NodeDescription(node)) chosen.push_back(d);
        for (int c = 0; c < node->childCount(); ++c)
            if (const TQVInstrumentDescription* d = NodeDescription(node->child(c))) chosen.push_back(d);
    }
    return chosen;
}

// Does not call OnChanged, unlike RemoveAll.
void TQVInstrumentPicker::Clear() { TVDest->clear(); }

void TQVInstrumentPicker::Changed() {
    if (OnChanged) OnChanged();
}

void TQVInstrumentPicker::AddCopy(const TQVInstrumentDescription& entry) {
    auto copy = std::make_unique<TQVInstrumentDescription>();
    copy->CopyFrom(entry);
    // Keeps the entry's catalog position with the copy, which is no longer part of the catalog.
    copy->StoredIndex = entry.GetIndex();
    const std::string language = Language();
    auto* node = new TInstrumentNode(std::move(copy));
    node->setText(0, Text(ShownInstrumentName(entry, language)));
    const QString group = Grouping() ? Text(ShownGroupName(entry, language)) : QString();
    if (!group.isEmpty()) {
        // Letter case is ignored here and the group then takes the newest spelling: adding to
        // "strings" under the name "Strings" keeps one group, now shown as "Strings".
        QTreeWidgetItem* parent = FindGroupNode(*TVDest, group, Qt::CaseInsensitive);
        if (!parent) parent = NewGroupNode(*TVDest, group);
        parent->addChild(node);
        parent->setText(0, group);
        parent->setExpanded(true);
    } else {
        TVDest->addTopLevelItem(node);
    }
    // The last copy added ends up current, which is what Add scrolls to.
    TVDest->setCurrentItem(node);
}

// Collects the entries before touching anything, so a refusal leaves the chosen tree as it was.
// Nothing checks for duplicates: adding an entry twice gives two separate copies.
void TQVInstrumentPicker::Add() {
    std::vector<const TQVInstrumentDescription*> adding;
    for (const QTreeWidgetItem* node : TVSource->selectedItems())
        if (const TQVInstrumentDescription* d = NodeDescription(node)) adding.push_back(d);
    if (adding.empty()) return;
    // Asked once with the size of the whole batch; a refusal drops all of it.
    if (CanAdd && !CanAdd(static_cast<int>(adding.size()))) return;
    // Comes after the refusal test, so a refused attempt does not use up the first add.
    if (PruneOnFirstAdd && !FAddedOnce) PruneUnknown();
    FAddedOnce = true;
    for (const TQVInstrumentDescription* entry : adding) AddCopy(*entry);
    SortChosen();
    if (QTreeWidgetItem* current = TVDest->currentItem()) TVDest->scrollToItem(current);
    Changed();
}

void TQVInstrumentPicker::PruneUnknown() {
    const std::string language = Language();
    // Gathered first and deleted afterwards, since deleting a node under the iterator would break
    // the walk.
    std::vector<QTreeWidgetItem*> unknown;
    for (QTreeWidgetItemIterator it(TVDest); *it; ++it) {
        const TQVInstrumentDescription* d = NodeDescription(*it);
        // Without a catalog every chosen instrument counts as unknown and is removed.
        if (d && !(FCatalog && FCatalog->FindSame(*d, language))) unknown.push_back(*it);
    }
    for (QTreeWidgetItem* node : unknown) delete node;
    RemoveEmptyGroups();
}

void TQVInstrumentPicker::RemoveEmptyGroups() {
    // Runs backwards, so a deletion does not shift the positions still to be visited.
    for (int i = TVDest->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* node = TVDest->topLevelItem(i);
        if (!NodeDescription(node) && node->childCount() == 0) delete node;
    }
}

void TQVInstrumentPicker::Remove() {
    QList<QTreeWidgetItem*> selected = TVDest->selectedItems();
    if (selected.isEmpty()) return;
    // A selected group takes its instruments with it; they are not freed twice.
    std::vector<QTreeWidgetItem*> freed;
    // Deleting a node deletes its children. With a group and one of its instruments selected, only
    // the group goes on the list; a top-level node has a null parent, which is never in the
    // selection.
    for (QTreeWidgetItem* node : selected)
        if (!selected.contains(node->parent())) freed.push_back(node);
    for (auto it = freed.rbegin(); it != freed.rend(); ++it) delete *it;
    RemoveEmptyGroups();
    Changed();
}

void TQVInstrumentPicker::RemoveAll() {
    TVDest->clear();
    Changed();
}

// Takes the whole tree apart into a flat list of instruments, drops the old groups and hangs the
// instruments up again by the current grouping and language. The nodes are moved, not rebuilt, so
// their copies survive.
void TQVInstrumentPicker::Regroup() {
    TVDest->setUpdatesEnabled(false);
    std::vector<QTreeWidgetItem*> instruments;
    for (QTreeWidgetItem* node : TVDest->invisibleRootItem()->takeChildren()) {
        if (NodeDescription(node)) {
            instruments.push_back(node);
            continue;
        }
        // The children have to be taken out before the group is deleted, or they would be
        // destroyed with it.
        for (QTreeWidgetItem* child : node->takeChildren())
            if (NodeDescription(child)) instruments.push_back(child);
            else delete child;
        delete node;
    }
    const std::string language = Language();
    for (QTreeWidgetItem* node : instruments) {
        const QString group = Grouping() ? Text(ShownGroupName(*NodeDescription(node), language)) : QString();
        // Reached with grouping off, or for an instrument without a group name; both go to the top
        // level.
        if (group.isEmpty()) {
            TVDest->addTopLevelItem(node);
            continue;
        }
        QTreeWidgetItem* parent = FindGroupNode(*TVDest, group, Qt::CaseSensitive);
        if (!parent) parent = NewGroupNode(*TVDest, group);
        parent->addChild(node);
        parent->setExpanded(true);
    }
    SortChosen();
    TVDest->setUpdatesEnabled(true);
}

void TQVInstrumentPicker::SortChosen() {
    // Switching sorting off leaves the present order; the one from before sorting is not brought
    // back.
    if (!Sorting()) return;
    QTreeWidgetItem* current = TVDest->currentItem();
    QTreeWidgetItem* root = TVDest->invisibleRootItem();
    // Taking nodes out of the tree loses their expanded state and the current item, so both are
    // noted first and put back at the end. The pointers stay valid, as nodes are only moved.
    std::vector<QTreeWidgetItem*> expanded;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->isExpanded()) expanded.push_back(root->child(i));
    // Children are sorted before the top level, because a group's position is that of its first
    // child: one holding 7 and 2 counts as 7 before this loop and as 2 after it.
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* group = root->child(i);
        for (QTreeWidgetItem* child : TakeSorted(group->takeChildren())) group->addChild(child);
    }
    for (QTreeWidgetItem* node : TakeSorted(root->takeChildren())) TVDest->addTopLevelItem(node);
    for (QTreeWidgetItem* group : expanded) group->setExpanded(true);
    if (current) TVDest->setCurrentItem(current);
}

// Replaces the chosen list with one description per part of the piece, without calling OnChanged.
// The nodes go in flat at first; the Regroup at the end sorts them into groups.
void TQVInstrumentPicker::RebuildFromPiece(const TQVPiece& piece) {
    TVDest->clear();
    const std::string language = Language();
    for (int p = 0; p < piece.GetPartCount(); ++p) {
        TQVPart& part = *piece.GetPart(p);
        auto d = std::make_unique<TQVInstrumentDescription>();
        d->Name = part.Name().empty() ? FHost.GetInstrumentName(part.Timbre()) : part.Name();
        d->Brief = part.Abbreviation();
        d->SetProgram(part.Timbre());
        d->SetStaffCount(part.GetStaffCount());
        // The first staff's lines and kind stand for the whole part.
        if (const TQVStaff* first = part.GetStaff(0)) {
            d->SetLineCount(first->LineCount());
            d->SetStaffKind(first->Tablature() ? 1 : 0);
        }
        std::vector<uint32_t> transposition;
        // Packs each entry into 32 bits, Tag in the low half and Semitones in the high half: Tag 1
        // with -2 semitones gives 0xFFFE0001. Going through uint16_t keeps a negative Tag from
        // spilling into the upper half.
        for (const TQVTransposeEntry& e : part.Transposition())
            transposition.push_back(static_cast<uint16_t>(e.Tag) | static_cast<uint32_t>(static_cast<uint16_t>(e.Semitones)) << 16);
        d->SetTransposition(static_cast<int>(transposition.size()), transposition.data());
        const TQVMark* brace = FirstBrace(part);
        d->SetBraceKind(brace ? brace->Value() : TQVInstrumentDescription::NoBrace);
        for (int s = 0; s < part.GetStaffCount(); ++s) {
            const TQVMark* clef = StaffClef(part, s);
            d->SetStaffClef(s, clef ? clef->Value() : 1);
        }
        // Looked up once the part's own data is in the description. Only a match brings a group
        // name, and its brace kind replaces the one read from the part.
        if (const TQVInstrumentDescription* same = FCatalog ? FCatalog->FindSame(*d, language) : nullptr) {
            d->GroupName = ShownGroupName(*same, language);
            d->SetBraceKind(same->BraceKind());
            d->SetGroupKind(same->GroupKind());
        }
        // Read before the move below, which leaves d empty.
        const QString name = Text(d->Name);
        auto* node = new TInstrumentNode(std::move(d));
        node->setText(0, name);
        TVDest->addTopLevelItem(node);
    }
    Regroup();
}

} // namespace qv
