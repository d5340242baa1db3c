// What the part, staff and voice properties dialogs share: the host, the
// help topic of F1 and the Help button, the help bubble's topic while shown,
// the stored window place, and the sound controls (a bar of 0 to 127 with a
// box for "set" and a value label).
#pragma once

#include <QDialog>

#include <cstdint>
#include <exception>
#include <string>

class QCheckBox;
class QLabel;
class QSlider;

namespace qv {

class TQVDocumentHost;

class TFPropertyDialog : public QDialog {
public:
    // Section: the settings section of "Bounds" (and of the language texts);
    // Help: the help topic; Bubble: the help bubble's topic.
    TFPropertyDialog(TQVDocumentHost& host, const char* section, const char* help, const char* bubble,
                     QWidget* parent);
    ~TFPropertyDialog() override;

protected:
    TQVDocumentHost& FHost;
    // After the controls and their captions: the skin and the stored place.
    void FinishForm();
    // A handler that reports an exception in a message box instead of
    // letting it leave the event.
    template <class TAction> auto Guarded(TAction action) {
        return [this, action] {
            try {
                action();
            } catch (const std::exception& error) {
                ReportError(error);
            }
        };
    }
    void ReportError(const std::exception& error);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const char* FSection;
    const char* FHelp;
    const char* FBubble;
};

// A sound bar (0 to 127, ticks every 16).
QSlider* MakeSoundBar(QWidget* parent, const char* name);
// A volume or pan shown: 255 (not set) as the bar at 63 with the box cleared.
void ShowSound(uint8_t value, QCheckBox* box, QSlider* bar, QLabel* label);
// What the controls give back: the bar's value when the box is ticked, else 255.
uint8_t SoundValue(const QCheckBox* box, const QSlider* bar);

} // namespace qv
