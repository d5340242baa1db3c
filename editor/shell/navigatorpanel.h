// The Navigator tab: the tool panel that holds the navigator ruler
// (qv_tools) on its tab or in its floating window, follows the active
// document and its cursor, and keeps the floating window's place.
#pragma once

#include "editor/shell/toolpanel.h"
#include "editor/tools/navigator.h"

#include <QPointer>

#include <set>

namespace qv {

class TFFileEditor;

class TQVNavigatorPanel : public TQVToolPanel {
public:
    explicit TQVNavigatorPanel(TFProgramModule& owner);
    ~TQVNavigatorPanel() override;

    TFNavigator& Navigator() const { return *FNavigator; }

    void ArrangeButtons(bool rescroll) override;
    // The active document's score and cursor (after cursor moves and
    // content changes).
    void UpdateButtons() override;
    void RefreshCursor() override { UpdateButtons(); }
    // The floating window: the preferred size, no larger than the main
    // window's client area below its tool bars.
    void FitFloating();

protected:
    // Stores the floating window's place, fits it when shown, makes it the
    // active tool when activated and docks it when minimised.
    bool event(QEvent* event) override;

private:
    bool Floating() const;
    void StoreBounds();
    // The viewer repaints after every relayout of a document's score it was
    // shown, and forgets the score when the document closes.
    void Follow(TFFileEditor& editor);

    QPointer<TFNavigator> FNavigator;
    std::set<const TQVScore*> FFollowed;
};

} // namespace qv
