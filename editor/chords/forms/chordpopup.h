// The small choosers of the chord tools: stay-on-top tool windows made by
// their caller on each click, freed when they close. They close on Escape,
// after a choice and when they are deactivated or lose the focus, except
// while the window is being moved or while Busy is set.
#pragma once

#include <QWidget>

#include <functional>

namespace qv {

class TFChordPopup : public QWidget {
public:
    // Captioned: a tool window with a title bar; else a frameless one.
    TFChordPopup(QWidget* parent, bool captioned);

    // Set while the popup works with another window (a chooser of its own,
    // a write into the score): it then stays open when deactivated.
    bool Busy = false;

    // Fired once when the popup closes, whatever closed it.
    std::function<void()> OnClosed;

    // Closes the popup on deactivation or focus loss unless Busy or moving.
    void Deactivated();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool FMoving = false;
    bool FClosedFired = false;
};

} // namespace qv
