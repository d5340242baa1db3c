// The Design tab: the tool panel that holds the Design palette (qv_tools)
// on its tab or in its floating window, passes it the main form's keys
// while it is the active tool, and answers the main form's tool queries
// (Point, level, refresh, reset) from it.
#pragma once

#include "editor/tools/design.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>
#include <QRect>

#include <string>

namespace qv {

// The floating window's stored rectangle "left,top,width,height": a part
// that is no integer keeps Current's; the window stays reachable on a
// screen of that size (left -20 .. width - 30, top 0 .. height - 30).
QRect ParseDesignBounds(const std::string& value, const QRect& current, const QSize& screen);

class TQVDesignPanel : public TQVToolPanel {
public:
    explicit TQVDesignPanel(TFProgramModule& owner);
    ~TQVDesignPanel() override;

    TFDesign& Palette() const { return *FPalette; }
    bool HasPalette() const { return !FPalette.isNull(); }

    void ArrangeButtons(bool rescroll) override;
    void ApplyTool() override;
    // A cursor move: the style buttons show their values again.
    void UpdateButtons() override;
    bool HasPointTool() const override { return true; }
    bool IsPointDown() const override;
    void PointClick() override;
    int GetLevel() const override;
    void SetLevel(int level) override;
    TQVPaletteAccess* PaletteAccess() override;
    // The tutorial's reset.
    void ResetTools();
    // The floating window takes the palette's size, no larger than the
    // main form.
    void FitFloating();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoreBounds();
    bool Floating() const;
    QPointer<TFDesign> FPalette;
};

} // namespace qv
