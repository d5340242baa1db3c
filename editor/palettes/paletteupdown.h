// The small up-down arrows the palettes put beside a button: a position
// within Min..Max moved by the upper (up) and lower (down) half; with Wrap
// the position runs round from one end to the other. OnClick follows every
// change made by the arrows.
#pragma once

#include <QWidget>

#include <functional>

namespace qv {

class TQVUpDown : public QWidget {
public:
    TQVUpDown(int minimum, int maximum, bool wrap, QWidget* parent = nullptr);

    int Position() const { return FPosition; }
    // Kept within Min..Max; fires nothing.
    void SetPosition(int value);
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    bool Wrap() const { return FWrap; }

    // One step up (+1) or down (-1) as the arrows make it; OnClick follows
    // when the position changed.
    void Step(int delta);

    std::function<void(TQVUpDown&)> OnClick;

    QSize sizeHint() const override { return {12, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FMin;
    int FMax;
    bool FWrap;
    int FPosition;
    int FPressed = 0;   // +1 upper half held, -1 lower half held
};

} // namespace qv
