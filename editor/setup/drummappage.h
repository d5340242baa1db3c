// The Document properties dialog's "Drum map" page: the score's drum map
// (keys 26 to 87: name, head style, position) in a grid, Update from the
// program's DrumMap.ini; written back only when edited or updated.
#pragma once

#include <QWidget>

namespace qv {

class TQVDocumentHost;
class TQVScore;
class TQVUndoRecord;

class TQVDrumMapPage : public QWidget {
public:
    TQVDrumMapPage(TQVDocumentHost& host, QWidget* parent = nullptr);
    void Load(TQVScore& score);
    bool Edited() const { return FEdited; }
    // Inside the dialog's step: the map (and the drum styles an Update
    // registered) written, their old state kept in the record.
    void Apply(TQVScore& score, TQVUndoRecord* record);

protected:
    TQVDocumentHost& FHost;
    bool FEdited = false;
};

} // namespace qv
