// The playback effect and dynamics settings: the effects popup (staccato,
// fermata, arpeggio lengths, tremolo and trill speeds), the dynamics popup
// (the velocity of each dynamic mark and the changes of tremolo, crescendo,
// diminuendo, accent and bracket marks) and its expressions page. Each track
// writes its setting through the program settings at once.
#pragma once

#include <QWidget>

namespace qv {

class TQVProgramSettings;

class TFEffects : public QWidget {
public:
    explicit TFEffects(TQVProgramSettings& settings, QWidget* owner = nullptr);
};

class TFDynamics : public QWidget {
public:
    explicit TFDynamics(TQVProgramSettings& settings, QWidget* owner = nullptr);
};

class TFTermSettings : public QWidget {
public:
    explicit TFTermSettings(QWidget* parent = nullptr);
};

} // namespace qv
