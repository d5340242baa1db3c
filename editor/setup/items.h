// The items tree ("Musical elements"): the pieces, parts, staves, voices,
// measures and measure items of a document's score as a tree, made once by
// the main form and shown without blocking. Selecting a measure or an item
// selects it in the score's active window; the Delete key deletes the
// selected piece, part, staff, voice or item as one undo step at a cursor
// moved onto it. The tree is a snapshot of the moment it was last shown; it
// empties when its document goes and is built again after its own Delete.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class TFFileEditor;
class TQVObject;

class TFItems : public QWidget {
public:
    // What a node shows.
    enum TNodeKind : int { nkPiece = 1, nkPart, nkStaff, nkVoice, nkMeasure, nkItem };

    explicit TFItems(QWidget* owner = nullptr);

    // Shown on a locked score's Delete (the program's protection message);
    // nil: refused silently.
    std::function<void()> ShowProtected;

    // The tree built again from the document (nil: empty), then shown.
    void ShowFor(TFFileEditor* document);
    void Rebuild(TFFileEditor* document);
    // The document the tree was built from; nil after it was closed.
    TFFileEditor* Document() const { return FDocument.data(); }

    // A node's caption, by kind (the item kind's number is its type).
    static std::string NodeCaption(TNodeKind kind, int number, const std::string& name);
    static TNodeKind KindOf(const QTreeWidgetItem* node);
    static TQVObject* ObjectOf(const QTreeWidgetItem* node);

    // The selected node's object in the score's active window (measures and
    // items only); the document stays unmodified.
    void SelectNode(QTreeWidgetItem* node);
    // Deletes the selected node's object: refused on a locked score, for a
    // measure and for the last piece, part, staff or voice of its owner.
    void DeleteSelected();

    // Whether the node's object and those of the nodes above it are still
    // where the tree found them (the score may have changed since it was
    // built); only pointers are compared, nothing is read from the node.
    bool StillInScore(const QTreeWidgetItem* node) const;

    QTreeWidget* TVItems = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TFFileEditor> FDocument;
    QMetaObject::Connection FDocumentGone;
    void Clear();
};

} // namespace qv
