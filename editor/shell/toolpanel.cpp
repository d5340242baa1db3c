// The tool panel form and the placeholder tools.
#include "editor/shell/toolpanel.h"

#include "editor/shell/programmodule.h"

#include "controls/messageblock.h"
#include "editor/document/fileeditor.h"

#include <QCloseEvent>
#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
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
    // The bottom-left corner at the drop point.
    move(x, y - frameGeometry().height() + 1);
}

void TQVToolPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The editors bar offers the closed tool again.
    if (event->isAccepted()) FOwner.UpdateToolMenuItems();
}

TQVPlaceholderPanel::TQVPlaceholderPanel(TFProgramModule& owner, TQVTool tool) : TQVToolPanel(owner, tool) {
    auto* layout = new QVBoxLayout(PClient);
    auto* label = new QLabel(QString::fromLatin1(ToolInfo(tool).MenuCaption), PClient);
    label->setObjectName("LName");
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Floating, the panel docks again with its Attach button.
    auto* attach = new QPushButton(QStringLiteral("Attach"), PClient);
    attach->setObjectName("CBAttach");
    layout->addWidget(attach, 0, Qt::AlignRight);
    QObject::connect(attach, &QPushButton::clicked, this, [this] {
        try {
            Owner().SetToolAttached(Tool(), true);
        } catch (...) {
        }
    });
}

bool TQVPlaceholderPanel::HasPointTool() const {
    return Tool() == tlSymbols || Tool() == tlDesign;
}

void TQVPlaceholderPanel::ArrangeButtons(bool) {
    if (auto* attach = PClient->findChild<QPushButton*>("CBAttach")) attach->setVisible(!Owner().IsToolAttached(Tool()));
}

// --- the notes palette's tab ---------------------------------------------------------------

namespace {

const char* NoteCaption(int duration) {
    switch (duration) {
    case 512: return "1";
    case 256: return "1/2";
    case 128: return "1/4";
    case 64: return "1/8";
    case 32: return "1/16";
    case 16: return "1/32";
    case 8: return "1/64";
    default: return "1/128";
    }
}

} // namespace

TQVBasicNotesPanel::TQVBasicNotesPanel(TFProgramModule& owner) : TQVToolPanel(owner, tlNotes) {
    const auto add = [this](const char* name, const QString& caption, const QString& hint) {
        auto* button = new QToolButton(PClient);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setToolTip(hint);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setMinimumSize(32, 28);
        QObject::connect(button, &QToolButton::clicked, this, [this, name = std::string(name)] {
            try {
                ButtonClick(name);
            } catch (const std::exception& error) {
                ShowMessageBlock("Quavertone", error.what(), 0, mbOk);
            }
        });
    };
    add("CBPointNotes", QStringLiteral("Point"), QStringLiteral("Point"));
    for (const TQVBasicNotes::TButton& button : TQVBasicNotes::Buttons())
        add(button.Name, QString::fromLatin1(NoteCaption(button.Duration)),
            QString::fromLatin1(NoteCaption(button.Duration)) + " (" + QString::fromLatin1(button.HotKey) + ")");
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, PClient);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    for (QToolButton* button : PClient->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
        layout->addWidget(button);
    layout->addStretch(1);
    PClient->installEventFilter(this);
    ShowState();
}

void TQVBasicNotesPanel::ArrangeButtons(bool) {
    if (auto* layout = dynamic_cast<QBoxLayout*>(PClient->layout()))
        layout->setDirection(Owner().IsToolsVertical() && Owner().IsToolAttached(tlNotes) ? QBoxLayout::TopToBottom
                                                                                         : QBoxLayout::LeftToRight);
}

void TQVBasicNotesPanel::ApplyTool() {
    Owner().Notes().ApplyTool(Owner().ActiveEditor());
    ShowState();
}

bool TQVBasicNotesPanel::IsPointDown() const { return Owner().Notes().PointDown(); }

void TQVBasicNotesPanel::PointClick() { ButtonClick("CBPointNotes"); }

int TQVBasicNotesPanel::GetNoteDuration() const { return Owner().Notes().NoteDuration(); }

void TQVBasicNotesPanel::SetNoteDuration(int duration) {
    for (const TQVBasicNotes::TButton& button : TQVBasicNotes::Buttons())
        if (button.Duration == duration) ButtonClick(button.Name);
}

TQVPaletteAccess* TQVBasicNotesPanel::PaletteAccess() { return &Owner().Notes(); }

void TQVBasicNotesPanel::ButtonClick(const std::string& name) {
    Owner().SetActiveTool(Sheet());
    Owner().Notes().Click(name);
    ApplyTool();
}

void TQVBasicNotesPanel::ShowState() {
    TQVBasicNotes& notes = Owner().Notes();
    for (QToolButton* button : PClient->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool down = notes.Down(button->objectName().toStdString());
        if (button->isChecked() != down) button->setChecked(down);
    }
}

bool TQVBasicNotesPanel::eventFilter(QObject* watched, QEvent* event) {
    // Hot keys press the palette's buttons without the panel: it shows
    // their state when it paints.
    if (watched == PClient && event->type() == QEvent::Paint) ShowState();
    return false;
}

} // namespace qv
