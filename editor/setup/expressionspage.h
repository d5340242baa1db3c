// The Document properties dialog's "Expressions" page: the score's term
// texts with their kinds and values, edited in a grid; written back only
// when the page was edited.
#pragma once

#include <QWidget>

namespace qv {

class TQVDocumentHost;
class TQVScore;
class TQVUndoRecord;

class TQVExpressionsPage : public QWidget {
public:
    TQVExpressionsPage(TQVDocumentHost& host, QWidget* parent = nullptr);
    // The score's terms into the page.
    void Load(TQVScore& score);
    bool Edited() const { return FEdited; }
    // Inside the dialog's step: the terms written (when edited), their old
    // state kept in the record.
    void Apply(TQVScore& score, TQVUndoRecord* record);

protected:
    TQVDocumentHost& FHost;
    bool FEdited = false;
};

} // namespace qv
