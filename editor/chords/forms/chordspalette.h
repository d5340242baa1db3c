// The Chords palette: buttons and keys that build a chord byte string and
// write it at the score cursor of the active document as a chord symbol, a
// chord of notes or the name of a chord frame; the user's chord library as a
// row of buttons; in quick input the chord at the cursor on its buttons.
//
// The palette knows the program only through TQVChordsHost, which the
// program shell fills; the shell's tool panel puts the palette's client
// panel on the "Chords" tab or lets it float.
#pragma once

#include <QWidget>

namespace qv {

class TFChords;

// What the palette needs of the program.
class TQVChordsHost {
public:
    virtual ~TQVChordsHost() = default;
};

class TFChords : public QWidget {
public:
    explicit TFChords(TQVChordsHost& host, QWidget* parent = nullptr);
    ~TFChords() override;

private:
    TQVChordsHost& FHost;
};

} // namespace qv
