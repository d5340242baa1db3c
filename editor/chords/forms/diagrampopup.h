// The diagram popup ("Diagram") of the Chords palette's "Create diagram"
// button: a diagram editor whose every change is written at once, with the
// palette's chord, as the chord frame at the cursor of the active document.
// Without a document a change writes nothing.
#pragma once

#include "editor/chords/forms/chordpartpopups.h"
#include "editor/chords/forms/diagrameditor.h"

#include <QPointer>

#include <functional>

namespace qv {

class TFChooseFinger;
class TFChords;
class TQVChordsHost;
struct TQVGuitarFrame;

class TFUserFrame : public TQVChordPopup, public TECFrameEditorAccess {
public:
    // The orientation is the program's diagram orientation setting (0
    // vertical, 1 horizontal).
    TFUserFrame(QWidget* caller, int orientation);
    ~TFUserFrame() override;

    // Runs at every change of the diagram, with Busy set (the palette writes
    // the frame there); changes made while filling the popup run nothing.
    std::function<void(TFUserFrame&)> OnDiagramChanged;

    // The finger chooser open for a string, nil when none is.
    TFChooseFinger* FingerChooser() const;


private:
    void ChooseFinger(uint8_t stringIndex);
    void DiagramChanged();

    QPointer<QWidget> FFingerChooser;
};

// Opens the popup under the palette's button, filled from the chord frame at
// the cursor (else a new diagram: 6 tuned strings, 24 frets, 5 rows), and
// connects it so that every change writes the diagram with the palette's
// chord at the cursor as one batch.
TFUserFrame* ShowUserFrame(TFChords& palette, TQVChordsHost& host, QWidget& button, int orientation);

// Fills a diagram editor from a score's chord frame.
void FillFrameEditor(TECFrameEditor& editor, const TQVGuitarFrame& frame);

} // namespace qv
