// The tool panel form and the placeholder tools.
#include "editor/shell/toolpanel.h"

#include "editor/shell/programmodule.h"

#include "controls/common/toolwindows.h"
#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>
#include <stdexcept>

namespace qv {

const std::array<TQVToolInfo, QVToolCount>& ToolInfos() {
    static const std::array<TQVToolInfo, QVToolCount> infos = {{
        {tlNotes, "Notes", "Notes <Alt+N>", "Notes", true, true, true},
        {tlSymbols, "Symbols", "Symbols <Alt+S>", "Symbols", true, true, true},
        {tlExpanded, "Expanded", "Expanded <Alt+E>", "Expanded", true, true, true},
        {tlTerms, "Terms", "Expressions <Alt+T>", "Expressions", true, true, true},
        {tlChords, "Chords", "Chords <Alt+C>", "Chords", true, true, true},
        {tlIntervals, "Intervals", "Intervals <Alt+I>", "Intervals", true, true, true},
        {tlDesign, "Design", "Design <Alt+D>", "Design", true, true, true},
        {tlPiano, "Piano", "Piano <Alt+P>", "Piano", true, true, true},
        {tlGuitar, "Guitar", "Guitar <Alt+G>", "Guitar", true, true, true},
        {tlKeyboard, "Keyboard", "Keyboard <Alt+K>", "Keyboard", true, true, true},
        {tlModify, "Modify", "Modify <Alt+M>", "Modify", true, true, true},
        {tlNavigator, "Navigator", "Navigator <Alt+V>", "Navigator", true, true, true},
        {tlPlaying, "Playing", "Playing", "Playing", false, false, true},
        {tlExportWave, "ExportWave", "Record audio", "Record audio", false, false, false},
        {tlKaraoke, "Karaoke", "Karaoke", "Karaoke", true, false, false},
        {tlRecording, "Recording", "Record MIDI", "Recording", false, false, true},
    }};
    return infos;
}

const TQVToolInfo& ToolInfo(int tool) {
    if (tool < 0 || tool >= QVToolCount) throw std::out_of_range("no such tool");
    return ToolInfos()[static_cast<size_t>(tool)];
}

// A floating tool is a tool window of the main window: the window manager
// keeps it above the main window, and the program's dialogs and questions
// come above it (a stay-on-top tool would cover them).
TQVToolPanel::TQVToolPanel(TFProgramModule& owner, TQVTool tool)
    : QWidget(&owner, Qt::Tool), FOwner(owner), FTool(tool) {
    setObjectName(QStringLiteral("TF") + QString::fromLatin1(ToolInfo(tool).Name));
    setWindowTitle(QString::fromLatin1(ToolInfo(tool).MenuCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PClient = new QWidget(this);
    PClient->setObjectName("PClient");
    FClient = PClient;
    layout->addWidget(PClient);
    resize(360, 120);
}

TQVToolPanel::~TQVToolPanel() {
    // A client panel docked on a sheet goes with its panel.
    if (FClient && FClient->parent() != this) delete FClient.data();
}

void TQVToolPanel::ArrangeButtons(bool) {}

void TQVToolPanel::ApplyTool() {}

void TQVToolPanel::FormEndDock(int x, int y) {
    if (std::abs(x - FDragStart.x()) <= DetachDistance && std::abs(y - FDragStart.y()) <= DetachDistance) return;
    FOwner.SetToolAttached(FTool, false);
    if (FOwner.IsToolAttached(FTool)) return;
    // The bottom-left corner at the drop point, on the screen.
    move(x, y - frameGeometry().height() + 1);
    PlaceToolWindow(*this);
}

void TQVToolPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isWindow() && !event->spontaneous()) PlaceToolWindow(*this);
}

void TQVToolPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The editors bar offers the closed tool again.
    if (event->isAccepted()) FOwner.UpdateToolMenuItems();
}

} // namespace qv
