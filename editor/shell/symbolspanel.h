// The Symbols tab: the tool panel that holds the Symbols palette
// (qv_palettes) on its tab or in its floating window, passes it the main
// form's keys while it is the active tool and answers the main form's tool
// queries (Point, level, refresh, reset) from it.
#pragma once

#include "editor/palettes/symbols.h"
#include "editor/shell/toolpanel.h"

#include <QPointer>

namespace qv {

class TQVSymbolsPanel : public TQVToolPanel {
public:
    explicit TQVSymbolsPanel(TFProgramModule& owner);
    ~TQVSymbolsPanel() override;

    TFSymbols& Palette() const { return *FPalette; }
    bool HasPalette() const { return !FPalette.isNull(); }

    void ArrangeButtons(bool rescroll) override;
    void ApplyTool() override;
    bool HasPointTool() const override { return true; }
    bool IsPointDown() const override;
    void PointClick() override;
    int GetLevel() const override;
    void SetLevel(int level) override;
    TQVPaletteAccess* PaletteAccess() override;
    // The tutorial's reset: multiple input, Point.
    void ResetTool();
    // The floating window takes the palette's size, no larger than the main
    // form.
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
    QPointer<TFSymbols> FPalette;
};

} // namespace qv
