/*
 * Mirrors a score's ownership hierarchy in a tree widget and carries selection and the Delete key
 * back to the score. Rebuild stores in each node a kind and the raw address of its object, and
 * such an address can outlive the object when the score is edited. SelectNode and DeleteSelected
 * therefore pass a node through StillInScore before they dereference what it holds. A completed
 * deletion ends in Rebuild, which frees the old nodes, so no node pointer may be kept across it.
 */
#include "editor/setup/items.h"

#include "controls/globals/globals.h"
#include "controls/language/language.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "model/column.h"
#include "model/item.h"
#include "model/itemtypes.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace qv {

namespace {

// A node without this data reads back as 0, which is no enumerator, since TNodeKind starts at 1.
constexpr int KindRole = Qt::UserRole;
// The object's address, not owned by the node.
constexpr int ObjectRole = Qt::UserRole + 1;

// Returns nullptr for a type that has no word, and NodeCaption then shows the number instead.
const char* ItemWord(int type) {
    switch (type) {
    case itClef: return "Clef";
    case itKeySignature: return "Key Signature";
    case itTimeSignature: return "Time Signature";
    case 6: return "Tempo";
    case itNote: return "Note";
    case itRest: return "Pause";
    case 31: return "Chord";
    case 32: return "Vorschlag";
    case itLyric: return "Lyric";
    case 34: return "Inscription";
    case itPartName: return "Instrument name";
    case itDynamic: return "Dynamic";
    default: return nullptr;
    }
}

// A null parent makes a top-level node; otherwise the node belongs to the parent and the tree
// argument is not used. Nodes are appended, so the order of the calls is the order shown.
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, TFItems::TNodeKind kind, TQVObject* object,
                         const std::string& caption) {
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, QString::fromStdString(caption));
    node->setData(0, KindRole, static_cast<int>(kind));
    // The parameter has already converted the pointer to its TQVObject base, so ObjectOf gets back
    // exactly a TQVObject pointer, and the static_casts to the concrete types start from there.
    node->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    return node;
}

} // namespace

TFItems::TFItems(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("FItems");
    setWindowTitle("Musical elements");
    TECFormLanguage* language = CreateFormLanguage(this, "FItems");
    TVItems = Named(new QTreeWidget(this), "TVItems");
    TVItems->setHeaderHidden(true);
    TVItems->setColumnCount(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TVItems);
    resize(694, 577);
    // The filter gets the tree's key presses before the tree handles them, which is how Delete is
    // caught.
    TVItems->installEventFilter(this);
    // The signal also comes with a null node when the tree is left without a current one. An
    // exception must not escape from the slot into Qt's signal code, hence the catch.
    connect(TVItems, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node, QTreeWidgetItem*) {
        if (!node) return;
        try {
            SelectNode(node);
        } catch (const std::exception&) {
            // A node whose object the window cannot show selects nothing.
        }
    });
    if (language) language->Loaded();
}

// An unnamed part at position 2 becomes "Part2", while an unnamed piece is "Section" whatever its
// number.
std::string TFItems::NodeCaption(TNodeKind kind, int number, const std::string& name) {
    switch (kind) {
    case nkPiece: return name.empty() ? "Section" : name;
    case nkPart: return name.empty() ? "Part" + std::to_string(number) : name;
    case nkStaff: return "Staff" + std::to_string(number);
    case nkVoice: return "Voice" + std::to_string(number);
    case nkMeasure: return "Measure" + std::to_string(number);
    case nkItem:
        if (const char* word = ItemWord(number)) return word;
        return "Item (" + std::to_string(number) + ")";
    }
    // Reached only for a value outside the enumerators, such as the 0 KindOf gives for a null
    // node.
    return std::string();
}

// The enum has int as its fixed underlying type, so 0 is a valid value that simply matches no
// case.
TFItems::TNodeKind TFItems::KindOf(const QTreeWidgetItem* node) {
    return node ? static_cast<TNodeKind>(node->data(0, KindRole).toInt()) : TNodeKind(0);
}

// Only turns the stored integer back into a pointer and does not touch the object, so it may be
// called for a node whose object is gone. Dereference the result only after StillInScore.
TQVObject* TFItems::ObjectOf(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<TQVObject*>(node->data(0, ObjectRole).value<quintptr>()) : nullptr;
}

void TFItems::Clear() {
    // Without the blocker, currentItemChanged could run SelectNode while the nodes are being
    // destroyed.
    const QSignalBlocker quiet(TVItems);
    TVItems->clear();
}

void TFItems::ShowFor(TFFileEditor* document) {
    Rebuild(document);
    show();
    // For a window that is already open show changes nothing, so these two calls bring it to the
    // front.
    raise();
    activateWindow();
}

// Under a part all staves with their voices come first, then all measures with their items. A
// document without a score gives an empty tree, like a null one.
void TFItems::Rebuild(TFFileEditor* document) {
    // Otherwise the end of the previous document would empty a tree that now shows another, and
    // repeated rebuilds would pile up connections.
    if (FDocumentGone) disconnect(FDocumentGone);
    FDocument = document;
    // The objects of a closed document are gone with it: so are the nodes.
    if (document) FDocumentGone = connect(document, &QObject::destroyed, this, [this] { Clear(); });
    // Repainting waits until the last node is in.
    TVItems->setUpdatesEnabled(false);
    Clear();
    // Clear's own blocker has restored the signals on return, so the build needs a second one.
    const QSignalBlocker quiet(TVItems);
    TQVScore* score = document ? document->QVScore.get() : nullptr;
    for (int pi = 0; score && pi < score->GetPieceCount(); ++pi) {
        TQVPiece* piece = score->GetPiece(pi);
        QTreeWidgetItem* pieceNode = AddNode(TVItems, nullptr, nkPiece, piece, NodeCaption(nkPiece, pi + 1, piece->Name()));
        for (int pa = 0; pa < piece->GetPartCount(); ++pa) {
            TQVPart* part = piece->GetPart(pa);
            QTreeWidgetItem* partNode = AddNode(TVItems, pieceNode, nkPart, part, NodeCaption(nkPart, pa + 1, part->Name()));
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                QTreeWidgetItem* staffNode = AddNode(TVItems, partNode, nkStaff, staff, NodeCaption(nkStaff, s + 1, {}));
                for (int v = 0; v < staff->GetVoiceCount(); ++v) {
                    TQVVoice* voice = staff->GetVoice(v);
                    // Uses the voice's own VoiceNumber, not v + 1 as the staves use s + 1, so the
                    // captions need not follow the position in the tree.
                    AddNode(TVItems, staffNode, nkVoice, voice, NodeCaption(nkVoice, voice->VoiceNumber(), {}));
                }
            }
            for (int m = 0; m < part->GetMeasureCount(); ++m) {
                TQVMeasure* measure = part->GetMeasure(m);
                // The bar number comes from the column at the measure's index: a ColumnIndex of 7
                // gives "Measure8". Where the piece has no such column the position serves, so m =
                // 4 gives "Measure5".
                const TQVColumn* column = m < piece->GetColumnCount() ? piece->GetColumn(m) : nullptr;
                const int number = column ? column->ColumnIndex() + 1 : m + 1;
                QTreeWidgetItem* measureNode =
                    AddNode(TVItems, partNode, nkMeasure, measure, NodeCaption(nkMeasure, number, {}));
                for (TQVItem* item : measure->Items())
                    AddNode(TVItems, measureNode, nkItem, item, NodeCaption(nkItem, item->ItemType(), {}));
            }
        }
    }
    TVItems->setUpdatesEnabled(true);
}

// A voice is checked along piece, part, staff, voice, and an item along piece, part, measure,
// item. The first address that is not found ends the walk, so a stale one is compared but never
// dereferenced.
bool TFItems::StillInScore(const QTreeWidgetItem* node) const {
    const TFFileEditor* document = FDocument.data();
    if (!node || !document || !document->QVScore) return false;
    std::vector<const QTreeWidgetItem*> path;
    // Collected upwards but inserted at the front, because the loop below needs each owner before
    // what it owns.
    for (const QTreeWidgetItem* at = node; at; at = at->parent()) path.insert(path.begin(), at);
    // From the score down: each object is looked for among its owner's,
    // which is known to be alive.
    const TQVObject* owner = nullptr;
    // The owner is still null for the first entry. That works because Rebuild puts only pieces at
    // the top level, and the nkPiece case asks the score instead.
    for (const QTreeWidgetItem* at : path) {
        const TQVObject* object = ObjectOf(at);
        bool found = false;
        switch (KindOf(at)) {
        case nkPiece:
            found = document->QVScore->IndexOfPiece(static_cast<const TQVPiece*>(object)) >= 0;
            break;
        case nkPart:
            found = static_cast<const TQVPiece*>(owner)->IndexOfPart(static_cast<const TQVPart*>(object)) >= 0;
            break;
        case nkStaff:
            found = static_cast<const TQVPart*>(owner)->IndexOfStaff(static_cast<const TQVStaff*>(object)) >= 0;
            break;
        case nkVoice:
            found = static_cast<const TQVStaff*>(owner)->IndexOfVoice(static_cast<const TQVVoice*>(object)) >= 0;
            break;
        case nkMeasure: {
            const auto* part = static_cast<const TQVPart*>(owner);
            // Testing found in the condition stops at the match, so a later measure cannot
            // overwrite it with false.
            for (int m = 0; m < part->GetMeasureCount() && !found; ++m) found = part->GetMeasure(m) == object;
            break;
        }
        case nkItem:
            found = static_cast<const TQVMeasure*>(owner)->IndexOfItem(static_cast<const TQVItem*>(object)) >= 0;
            break;
        }
        if (!found) return false;
        owner = object;
    }
    return true;
}

void TFItems::SelectNode(QTreeWidgetItem* node) {
    TFFileEditor* document = FDocument.data();
    const TNodeKind kind = KindOf(node);
    if (!document || !document->QVScore || (kind != nkMeasure && kind != nkItem)) return;
    if (!StillInScore(node)) return;
    // dynamic_cast reads the object itself, so this must stay after the StillInScore check.
    auto* item = dynamic_cast<TQVItem*>(ObjectOf(node));
    TQVScore& score = *document->QVScore;
    // The window selects layout items, not model items. The item's own link is tried first, and
    // the score is searched only when that is null.
    TQVCalcItem* shown = item ? item->LayoutItem : nullptr;
    if (!shown && item) shown = score.FindCalcItem(item, -1);
    TQVWindow* window = document->GetActiveWindow();
    if (!shown || !window) return;
    // Cleared only once there is something to select, so a failed lookup leaves the earlier
    // selection in place.
    window->ClearSelection(true);
    window->SelectItem(shown, true);
}

void TFItems::DeleteSelected() {
    TFFileEditor* document = FDocument.data();
    QTreeWidgetItem* node = TVItems->currentItem();
    if (!document || !document->QVScore || !node) return;
    TQVScore& score = *document->QVScore;
    const TNodeKind kind = KindOf(node);
    // Comes before the protection check, so Delete on a measure of a locked score shows no
    // message.
    if (kind == nkMeasure) return;
    if (score.Protected()) {
        if (ShowProtected) ShowProtected();
        return;
    }
    // A node whose object went since the tree was built: the tree is built
    // again and nothing is deleted.
    if (!StillInScore(node)) {
        // This frees the node as well, hence the return right after it.
        Rebuild(document);
        return;
    }
    TQVScoreView* view = score.GetActiveWindow();
    TQVObject* object = ObjectOf(node);
    if (!view || !object) return;
    // The cursor moves onto the object; the command deletes at the cursor.
    auto moveTo = [view](TQVPiece* piece, TQVPart* part, TQVStaff* staff, TQVVoice* voice) {
        // The cursor is set from the piece inwards, each index being counted within its owner, so
        // a staff must be passed with its part. A null argument leaves that level where it was.
        TQVScore* owner = piece ? piece->Score() : nullptr;
        if (owner) view->SetCursorPiece(owner->IndexOfPiece(piece));
        if (part) view->SetCursorPart(piece->IndexOfPart(part));
        if (staff) view->SetCursorStaff(part->IndexOfStaff(staff));
        if (voice) view->SetCursorVoice(staff->IndexOfVoice(voice));
    };
    TQVEditing& editing = EditingOf(score);
    bool deleted = false;
    switch (kind) {
    case nkPiece: {
        auto* piece = static_cast<TQVPiece*>(object);
        // Returns before the cursor moves: with one piece nothing changes at all, with two the
        // deletion goes on. The part, staff and voice cases follow the same pattern.
        if (score.GetPieceCount() < 2) return;
        moveTo(piece, nullptr, nullptr, nullptr);
        editing.DeletePiece();
        deleted = true;
        break;
    }
    case nkPart: {
        auto* part = static_cast<TQVPart*>(object);
        if (!part->Piece() || part->Piece()->GetPartCount() < 2) return;
        moveTo(part->Piece(), part, nullptr, nullptr);
        editing.DeletePart();
        deleted = true;
        break;
    }
    case nkStaff: {
        auto* staff = static_cast<TQVStaff*>(object);
        TQVPart* part = staff->Part();
        if (!part || part->GetStaffCount() < 2) return;
        moveTo(part->Piece(), part, staff, nullptr);
        editing.DeleteStaff();
        deleted = true;
        break;
    }
    case nkVoice: {
        auto* voice = static_cast<TQVVoice*>(object);
        TQVStaff* staff = voice->Staff();
        TQVPart* part = staff ? staff->Part() : nullptr;
        if (!part || staff->GetVoiceCount() < 2) return;
        moveTo(part->Piece(), part, staff, voice);
        editing.DeleteVoice();
        deleted = true;
        break;
    }
    case nkItem: {
        auto* item = static_cast<TQVItem*>(object);
        TQVMeasure* measure = item->GetMeasure();
        TQVPart* part = measure ? measure->Part() : nullptr;
        // EraseItem is given the item itself, so the cursor only needs to reach its piece and
        // part; staff and voice stay as they were.
        if (part) moveTo(part->Piece(), part, nullptr, nullptr);
        editing.EraseItem(item);
        deleted = true;
        break;
    }
    default: break;
    }
    // The deleted objects' nodes go with a fresh tree.
    if (deleted) Rebuild(document);
}

bool TFItems::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TVItems && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (TFFileEditor* document = FDocument.data())
            document->Guarded([&] { DeleteSelected(); });
        // The key is consumed even when the document is gone, so the tree itself does not handle
        // Delete.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
