/*
 * Shows the first piece of a score as a tree of parts, staves and voices with editors for the
 * selected node, and keeps tree, score and window cursor in step. Bind hooks the panel into the
 * score's and the window's events; the handlers add, free, move or recaption single nodes, while
 * BeginRebuild and EndRebuild bracket larger changes and end in a full Reload. A node picked by
 * the user goes through TreeCurrentChanged, which moves the cursor and refills the editors. FGuard
 * counts the panel's own changes and FBusy the running rebuilds.
 */
#include "editor/setup/partstree.h"

#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/documenthost.h"
#include "editor/document/tracklist.h"
#include "editor/palettes/choosers.h"
#include "editor/setup/scorebuild.h"
#include "editor/shell/painters/painters.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "platform/base/formattext.h"
#include "platform/graphics/canvas.h"
#include "playback/catalogs/transports.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/dialogs/dialogservices.h"
#include "controls/settings/settingsstore.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace qv {

namespace {

// The address of the node's object, stored as a quintptr. It is made from a TQVObject pointer and
// must be read back as one, which NodeObject does.
constexpr int ObjectRole = Qt::UserRole;
// True for the extra node a voice has under its second staff; the same voice then has two nodes,
// told apart by this flag.
constexpr int SecondRole = Qt::UserRole + 1;
// The line counts of the list, in its order.
constexpr int LineCounts[] = {0, 1, 2, 3, 4, 5, 6, 7, 12};
// The clef values for which SetClef also routes the staff to percussion.
constexpr int PercussionClef1 = 14, PercussionClef2 = 15;

// A tool button whose face a painter draws on the canvas, in the pressed
// look (shadowed) while it is held down.
class TQVFaceButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Called at each repaint, so a face that reads the panel's current state needs no more than
    // update() to follow a change. Without it the button shows its bare frame.
    std::function<void(TQVCanvas& canvas, const QRect& rect, bool shadow)> PaintFace;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Text and icon are emptied so that the style draws the frame alone and leaves the face to
        // PaintFace.
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        // Qt allows one active painter on a widget, so this one has to end before the canvas opens
        // on the same button.
        painter.end();
        if (!PaintFace) return;
        TQVPaintDeviceCanvas canvas(this, 96);
        PaintFace(canvas, rect().adjusted(2, 2, -2, -2), isDown());
    }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The caption of an action without its accelerator marks.
std::string ActionCaption(const QAction* action) {
    if (!action) return {};
    QString text = action->text();
    text.remove(QLatin1Char('&'));
    return text.toStdString();
}

// Packs each entry's tag and semitones into one number, the form in which the catalog's
// IndexOfValues compares transpositions.
std::vector<uint32_t> ValuesOf(const TQVTransposition& entries) {
    std::vector<uint32_t> values;
    for (const TQVTransposeEntry& entry : entries) values.push_back(TranspositionEntry(entry.Tag, entry.Semitones));
    return values;
}

// The staff a voice's node hangs under.
TQVStaff* RowStaff(const TQVVoice& voice, bool second) {
    // Falls back to the voice's own staff when it has no second one, so a stale second flag still
    // gives a usable staff.
    return second && voice.SecondStaff() ? voice.SecondStaff() : voice.Staff();
}

} // namespace

// --- creation --------------------------------------------------------------------------------

TQVPartsTreePanel::TQVPartsTreePanel(TQVDocumentHost& host, TQVPartsTreeOptions options, QWidget* parent)
    : QWidget(parent), FHost(host), FOptions(std::move(options)),
      FSelf(std::make_shared<TQVPartsTreePanel*>(this)) {
    // FSelf is a shared cell holding this panel's address; callbacks that may outlive the panel
    // keep the cell instead of a bare pointer. With no current node yet, UpdateControls hides the
    // editors and disables the buttons.
    setObjectName(QStringLiteral("PProperties"));
    CreateControls();
    UpdateControls();
}

// The handlers set by Hook stay in the score and the window. Emptying the shared cell makes them
// pass events on to the previous handler and skip the panel.
TQVPartsTreePanel::~TQVPartsTreePanel() {
    *FSelf = nullptr;
    ++FGuard;
}

// Builds the tree, its buttons and one grid that holds the rows of all three kinds; UpdateControls
// later shows the rows that fit the node. The editors are wired to textEdited, activated and
// clicked, which Qt sends for user input and not for setText, setCurrentIndex or setChecked.
// Wiring textChanged or toggled instead would make ShowCurrent write values back into the score.
void TQVPartsTreePanel::CreateControls() {
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    TVParts = named(new QTreeWidget(this), "TVParts");
    TVParts->setColumnCount(1);
    TVParts->setHeaderLabels({QStringLiteral("Parts, staves and voices")});
    TVParts->header()->setStretchLastSection(true);
    TVParts->setSelectionMode(QAbstractItemView::SingleSelection);
    TVParts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TVParts->setIconSize(QSize(16, 16));
    TVParts->setMinimumHeight(120);
    // Lets eventFilter see the tree's keys before the tree acts on them.
    TVParts->installEventFilter(this);
    connect(TVParts, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeCurrentChanged(current); });
    layout->addWidget(TVParts, 1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* caption) {
        auto* b = named(new QToolButton(this), name);
        b->setText(QString::fromLatin1(caption));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
        return b;
    };
    SBAdd = button("SBAdd", "Add <+>");
    SBDelete = button("SBDelete", "Delete <->");
    CBMoveUp = button("CBMoveUp", "Move up");
    CBMoveDown = button("CBMoveDown", "Move down");
    CBMoveUp->setToolTip(QStringLiteral("Move up (Ctrl+Up)"));
    CBMoveDown->setToolTip(QStringLiteral("Move down (Ctrl+Down)"));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(SBAdd, &QToolButton::clicked, this, [this] { Guarded([this] { AddNode(); }); });
    connect(SBDelete, &QToolButton::clicked, this, [this] { Guarded([this] { DeleteNode(); }); });
    connect(CBMoveUp, &QToolButton::clicked, this, [this] { Guarded([this] { MoveNode(-1); }); });
    connect(CBMoveDown, &QToolButton::clicked, this, [this] { Guarded([this] { MoveNode(1); }); });

    auto* properties = named(new QWidget(this), "PEditors");
    auto* grid = new QGridLayout(properties);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    layout->addWidget(properties);
    int row = 0;
    // Puts a caption into the current grid row without moving on; the line() call that follows
    // fills the same row and then advances, so the caption has to come first.
    auto label = [&](const char* name, const char* caption) {
        auto* l = named(new QLabel(QString::fromLatin1(caption), properties), name);
        grid->addWidget(l, row, 0);
        return l;
    };
    auto line = [&](QWidget* first, QWidget* second = nullptr, QWidget* third = nullptr, QWidget* fourth = nullptr) {
        auto* box = new QHBoxLayout;
        box->setSpacing(4);
        for (QWidget* w : {first, second, third, fourth})
            if (w) box->addWidget(w);
        box->addStretch(1);
        grid->addLayout(box, row++, 1);
    };

    // Part: names, timbre (parts and voices), transposition, brace, synchronization.
    LName = label("LName", "Name/Abbr.");
    EName = named(new QLineEdit(this), "EName");
    EBrief = named(new QLineEdit(this), "EBrief");
    EBrief->setMaximumWidth(80);
    line(EName, EBrief);
    connect(EName, &QLineEdit::textEdited, this, [this] { Guarded([this] { NameEdited(); }); });
    connect(EBrief, &QLineEdit::textEdited, this, [this] { Guarded([this] { BriefEdited(); }); });

    LInstrument = label("LInstrument", "Timbre");
    EInstrument = named(new QLineEdit(this), "EInstrument");
    EInstrument->setReadOnly(true);
    SBInstrument = named(new QToolButton(this), "SBInstrument");
    SBInstrument->setText(QStringLiteral("..."));
    line(EInstrument, SBInstrument);
    connect(SBInstrument, &QToolButton::clicked, this, [this] { Guarded([this] { ChooseTimbre(); }); });

    LTransport = label("LTransport", "Transposition");
    CBTransport = named(new QComboBox(this), "CBTransport");
    line(CBTransport);
    // Row 0 is "no transposition" and catalog entry i stands in row i + 1. ShowCurrent and
    // TransportChosen both count on this shift, so nothing else may be put in front.
    if (FOptions.Message) CBTransport->addItem(Q(FOptions.Message(FOptions.NoTransposition)));
    else CBTransport->addItem(QString());
    // Without a catalog the list keeps row 0 alone.
    if (TQVTransports* catalog = FHost.TransportCatalog())
        for (int i = 0; i < catalog->GetCount(); ++i) {
            std::string text;
            if (FOptions.TranspositionText) text = FOptions.TranspositionText(i);
            else if (const TQVTransportDescription* d = catalog->Get(i)) text = d->Name;
            CBTransport->addItem(Q(text));
        }
    CBTransport->setCurrentIndex(0);
    connect(CBTransport, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Guarded([this, index] { TransportChosen(index); }); });

    LAccolade = label("LAccolade", "Brace");
    auto* accolade = named(new TQVFaceButton(this), "CBAccolade");
    accolade->setFixedSize(28, 56);
    // The brace is looked up anew at each paint; while a rebuild runs CurrentBraceKind finds no
    // part and the face is drawn for kind 255, no brace.
    accolade->PaintFace = [this](TQVCanvas& canvas, const QRect& rect, bool shadow) {
        painters::DrawAccolade(canvas, rect, CurrentBraceKind(), shadow);
    };
    CBAccolade = accolade;
    CBChooseAccolade = named(new QToolButton(this), "CBChooseAccolade");
    CBChooseAccolade->setArrowType(Qt::DownArrow);
    CBChooseAccolade->setFixedSize(16, 56);
    CBIncAccolade = named(new QToolButton(this), "CBIncAccolade");
    CBIncAccolade->setText(QStringLiteral("Size increase"));
    CBDecAccolade = named(new QToolButton(this), "CBDecAccolade");
    CBDecAccolade->setText(QStringLiteral("Size decrease"));
    line(CBAccolade, CBChooseAccolade, CBIncAccolade, CBDecAccolade);
    connect(CBAccolade, &QToolButton::clicked, this, [this] { Guarded([this] { AddBrace(); }); });
    connect(CBChooseAccolade, &QToolButton::clicked, this, [this] { Guarded([this] { OpenBraceChooser(); }); });
    connect(CBIncAccolade, &QToolButton::clicked, this, [this] { Guarded([this] { ChangeBraceSpan(1); }); });
    connect(CBDecAccolade, &QToolButton::clicked, this, [this] { Guarded([this] { ChangeBraceSpan(-1); }); });

    CBSynchronization = named(new QCheckBox(QStringLiteral("Synchronization staffs"), this), "CBSynchronization");
    line(CBSynchronization);
    connect(CBSynchronization, &QCheckBox::clicked, this,
            [this](bool on) { Guarded([this, on] { SynchronizationClicked(on); }); });

    // Staff: clef, line count, tablature.
    LClef = label("LClef", "Clef");
    auto* clef = named(new TQVFaceButton(this), "CBClef");
    clef->setFixedSize(48, 56);
    clef->PaintFace = [this](TQVCanvas& canvas, const QRect& rect, bool shadow) {
        painters::DrawClef(canvas, rect, CurrentClef(), shadow);
    };
    CBClef = clef;
    CBChooseClef = named(new QToolButton(this), "CBChooseClef");
    CBChooseClef->setArrowType(Qt::DownArrow);
    CBChooseClef->setFixedSize(16, 56);
    line(CBClef, CBChooseClef);
    connect(CBChooseClef, &QToolButton::clicked, this, [this] { Guarded([this] { OpenClefChooser(); }); });

    LLineCount = label("LLineCount", "Line count");
    CBLineCount = named(new QComboBox(this), "CBLineCount");
    // The rows follow LineCounts one to one, so a row number is also the index into that array.
    for (int count : LineCounts) CBLineCount->addItem(QString::number(count));
    line(CBLineCount);
    connect(CBLineCount, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { Guarded([this, index] { LineCountChosen(index); }); });
    CBTab = named(new QCheckBox(QStringLiteral("Tablature"), this), "CBTab");
    line(CBTab);
    connect(CBTab, &QCheckBox::clicked, this, [this](bool on) { Guarded([this, on] { TablatureClicked(on); }); });

    // Voice: a second staff.
    CBTwoStaves = named(new QCheckBox(QStringLiteral("Place to two staves"), this), "CBTwoStaves");
    line(CBTwoStaves);
    connect(CBTwoStaves, &QCheckBox::clicked, this,
            [this](bool on) { Guarded([this, on] { TwoStavesClicked(on); }); });
    grid->setColumnStretch(1, 1);
    // The empty row after the last editor takes the spare height, so the editors stay together at
    // the top.
    grid->setRowStretch(row, 1);
    // The editors keep the height of the tallest kind (a part's) so that
    // the tree does not jump between kinds.
    for (QWidget* w : std::initializer_list<QWidget*>{LClef, CBClef, CBChooseClef, LLineCount, CBLineCount, CBTab,
                                                       CBTwoStaves})
        w->hide();
    properties->setMinimumHeight(properties->sizeHint().height());
}

// --- binding ---------------------------------------------------------------------------------

void TQVPartsTreePanel::Bind(TQVScore& score, TQVWindow& window) {
    FScore = &score;
    FWindow = &window;
    Hook();
    Reload();
}

// Puts the panel's handlers behind those already installed instead of replacing them. Each new
// handler owns a copy of the previous one and runs it first, then calls the panel if the shared
// cell still names one.
void TQVPartsTreePanel::Hook() {
    TQVScore& score = *FScore;
    const std::shared_ptr<TQVPartsTreePanel*> self = FSelf;
    auto chain = [self](TQVOnChangeItem previous, void (TQVPartsTreePanel::*handler)(TQVObject*, TQVObject*)) {
        return [self, previous = std::move(previous), handler](TQVObject* sender, TQVObject* owner) {
            if (previous) previous(sender, owner);
            if (TQVPartsTreePanel* panel = *self) (panel->*handler)(sender, owner);
        };
    };
    score.OnAddItem = chain(score.OnAddItem, &TQVPartsTreePanel::ScoreAdd);
    score.OnDeleteItem = chain(score.OnDeleteItem, &TQVPartsTreePanel::ScoreDelete);
    score.OnItemChanged = chain(score.OnItemChanged, &TQVPartsTreePanel::ScoreChanged);
    score.OnItemMoved = chain(score.OnItemMoved, &TQVPartsTreePanel::ScoreMoved);
    // The window's event carries a single voice and no owner, so it is chained by hand in the same
    // manner as the score's four.
    FWindow->OnActiveChanged = [self, previous = FWindow->OnActiveChanged](TQVVoice* voice) {
        if (previous) previous(voice);
        if (TQVPartsTreePanel* panel = *self) panel->WindowActiveChanged(voice);
    };
}

// Calls may nest: the first one stops the tree's painting, and the matching last EndRebuild makes
// the nodes again. In between the score handlers return at once and CurrentObject gives null.
void TQVPartsTreePanel::BeginRebuild() {
    if (FBusy++ == 0) TVParts->setUpdatesEnabled(false);
}

void TQVPartsTreePanel::EndRebuild() {
    // An end without a begin is ignored, so the count cannot go below zero.
    if (FBusy <= 0) return;
    // The count has to reach zero before Reload, since CurrentObject answers null while busy and
    // the selection could not be carried over.
    if (--FBusy > 0) return;
    // The nodes are made again from the score: a rebuild frees parts and
    // staves with their lists, which tells no one.
    Reload();
    TVParts->setUpdatesEnabled(true);
}

bool TQVPartsTreePanel::Busy() const { return FBusy > 0; }

// Runs a user action and turns a std::exception into a message box. The actions are called from Qt
// signals and the event filter, and an exception must not pass through Qt's event handling.
void TQVPartsTreePanel::Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        Report(error);
    }
}

void TQVPartsTreePanel::Report(const std::exception& error) {
    FHost.ShowMessage(window()->windowTitle().toStdString(), error.what(), 0, mbOk);
}

// --- nodes -----------------------------------------------------------------------------------

TQVObject* TQVPartsTreePanel::NodeObject(const QTreeWidgetItem* node) {
    return node ? reinterpret_cast<TQVObject*>(node->data(0, ObjectRole).value<quintptr>()) : nullptr;
}

bool TQVPartsTreePanel::IsSecondNode(const QTreeWidgetItem* node) {
    return node && node->data(0, SecondRole).toBool();
}

// Looks an object up by its address without reading the object, so even an address whose object is
// gone may be asked for. Null when it has no node of that kind.
QTreeWidgetItem* TQVPartsTreePanel::NodeOf(const TQVObject* object, bool second) const {
    const auto& map = second ? FSecondNodes : FNodes;
    const auto it = map.find(object);
    return it == map.end() ? nullptr : it->second;
}

// While a rebuild runs the nodes may name freed objects: none is current.
TQVObject* TQVPartsTreePanel::CurrentObject() const {
    return Busy() ? nullptr : NodeObject(TVParts->currentItem());
}

TQVPiece* TQVPartsTreePanel::ShownPiece() const {
    return FScore && FScore->GetPieceCount() > 0 ? FScore->GetPiece(0) : nullptr;
}

// With StaffOnly the panel is limited to the first part of the shown piece; otherwise any part of
// that piece qualifies.
bool TQVPartsTreePanel::Shows(const TQVPart* part) const {
    if (!part || !FPiece || part->Piece() != FPiece) return false;
    return !FOptions.StaffOnly || FPiece->IndexOfPart(part) == 0;
}

// Makes all nodes again from the score and tries to keep the selection. The old current object may
// already be freed here, so its address serves as a lookup key and is never followed.
void TQVPartsTreePanel::Reload() {
    ++FGuard;
    const TQVObject* current = CurrentObject();
    const bool currentSecond = IsSecondNode(TVParts->currentItem());
    FNodes.clear();
    FSecondNodes.clear();
    TVParts->clear();
    FPiece = ShownPiece();
    if (FPiece)
        for (int p = 0; p < FPiece->GetPartCount(); ++p) {
            TQVPart* part = FPiece->GetPart(p);
            if (!Shows(part)) continue;
            // Adds nothing with StaffOnly; the staves then become top-level nodes.
            AddNodeFor(part, nullptr);
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                AddNodeFor(staff, nullptr);
                for (int v = 0; v < staff->GetVoiceCount(); ++v) {
                    TQVVoice* voice = staff->GetVoice(v);
                    // A staff also lists voices that are spread onto it from another staff. For
                    // those the staff is passed as owner, which makes AddNodeFor create the second
                    // node.
                    AddNodeFor(voice, voice->Staff() == staff ? nullptr : staff);
                }
            }
        }
    // The choice falls back step by step: the same node, then the voice's main node if its second
    // one is gone, then the first node of the tree.
    QTreeWidgetItem* node = NodeOf(current, currentSecond);
    if (!node) node = NodeOf(current);
    if (!node && TVParts->topLevelItemCount() > 0) node = TVParts->topLevelItem(0);
    MakeCurrent(node);
    // The guard comes down before ShowCurrent, which returns without doing anything while the
    // panel is held.
    --FGuard;
    ShowCurrent();
}

QTreeWidgetItem* TQVPartsTreePanel::ParentNodeOf(TQVObject* object, bool second) const {
    if (dynamic_cast<TQVPart*>(object)) return nullptr;
    if (auto* staff = dynamic_cast<TQVStaff*>(object)) return FOptions.StaffOnly ? nullptr : NodeOf(staff->Part());
    if (auto* voice = dynamic_cast<TQVVoice*>(object)) return NodeOf(RowStaff(*voice, second));
    return nullptr;
}

// Moves a node among its siblings, with index as its final position. Since the node is taken out
// before it is inserted, no correction is needed: moving from 0 to 2 among three siblings leaves
// two, and inserting at 2 puts it last.
void TQVPartsTreePanel::PlaceNode(QTreeWidgetItem* node, int index) {
    QTreeWidgetItem* parent = node->parent();
    const int count = parent ? parent->childCount() : TVParts->topLevelItemCount();
    const int at = parent ? parent->indexOfChild(node) : TVParts->indexOfTopLevelItem(node);
    index = std::clamp(index, 0, count - 1);
    // Nothing to do when the node is already in place, which also spares the tree the loss of its
    // open branches.
    if (at < 0 || at == index) return;
    const bool current = TVParts->currentItem() == node;
    // Taking a node out forgets which of its nodes were open.
    std::vector<std::pair<QTreeWidgetItem*, bool>> expanded;
    std::function<void(QTreeWidgetItem*)> keep = [&](QTreeWidgetItem* n) {
        expanded.emplace_back(n, n->isExpanded());
        for (int i = 0; i < n->childCount(); ++i) keep(n->child(i));
    };
    keep(node);
    ++FGuard;
    if (parent) {
        parent->takeChild(at);
        parent->insertChild(index, node);
    } else {
        TVParts->takeTopLevelItem(at);
        TVParts->insertTopLevelItem(index, node);
    }
    for (const auto& [n, open] : expanded) n->setExpanded(open);
    // Taking the current node out makes the tree choose another one, so the selection is given
    // back.
    if (current) TVParts->setCurrentItem(node);
    --FGuard;
}

// Makes the node for a part, staff or voice at the position the model gives it. It serves both
// Reload and ScoreAdd, so it must cope with objects of other pieces or kinds and with nodes that
// exist already; those calls end without a change.
void TQVPartsTreePanel::AddNodeFor(TQVObject* object, TQVObject* owner) {
    int index = 0;
    bool second = false;
    int image = 0;
    QTreeWidgetItem* parent = nullptr;
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        if (FOptions.StaffOnly || !Shows(part)) return;
        index = FPiece->IndexOfPart(part);
        image = TrackImage::Part;
    } else if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        if (!Shows(staff->Part())) return;
        index = staff->Part()->IndexOfStaff(staff);
        image = TrackImage::Staff;
        parent = ParentNodeOf(staff, false);
        // A staff needs its part's node first, and a voice its staff's, so callers have to add
        // from the top down.
        if (!FOptions.StaffOnly && !parent) return;
    } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        // Owner: the staff the voice is spread onto, for its node there.
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // A voice counts as second when the owner is a staff other than its own; with a null owner
        // it goes under its own staff.
        second = ownerStaff && ownerStaff != voice->Staff();
        TQVStaff* staff = second ? ownerStaff : voice->Staff();
        if (!staff) return;
        parent = NodeOf(staff);
        if (!parent) return;
        index = staff->IndexOfVoice(voice);
        image = TrackImage::Voice;
    } else {
        return;
    }
    // A voice may have one node in each map, so the test for a duplicate looks in the map that
    // fits.
    if (NodeOf(object, second)) return;
    auto* node = new QTreeWidgetItem;
    node->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
    node->setData(0, SecondRole, second);
    node->setIcon(0, QIcon(QPixmap::fromImage(TrackPicture(image))));
    (second ? FSecondNodes : FNodes)[object] = node;
    ++FGuard;
    if (parent) {
        // The model's index can lie beyond the nodes made so far, so it is clamped to append at
        // the end in that case.
        parent->insertChild(std::clamp(index, 0, parent->childCount()), node);
        // Staves open to show their voices; parts stay as they are.
        if (parent->parent() || FOptions.StaffOnly) parent->setExpanded(true);
    } else {
        TVParts->insertTopLevelItem(std::clamp(index, 0, TVParts->topLevelItemCount()), node);
    }
    --FGuard;
    // A node put in between shifts the numbers of those after it, so all siblings get new
    // captions. Part captions carry no number, and the new node's own is enough.
    if (parent) CaptionChildren(parent);
    else Caption(node);
    // The first node becomes current when none is.
    if (!TVParts->currentItem() && TVParts->topLevelItemCount() > 0) MakeCurrent(TVParts->topLevelItem(0));
}

// Takes the node and everything below it out of the maps. An entry is erased only if it still
// points to this very node.
void TQVPartsTreePanel::Forget(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) Forget(node->child(i));
    auto& map = IsSecondNode(node) ? FSecondNodes : FNodes;
    const auto it = map.find(NodeObject(node));
    if (it != map.end() && it->second == node) map.erase(it);
}

// Removes a node together with its children. The selection moves out of the branch first, then the
// maps let go of it, and only then is it deleted, because Forget still reads the nodes' data.
void TQVPartsTreePanel::FreeNode(QTreeWidgetItem* node) {
    if (!node) return;
    QTreeWidgetItem* parent = node->parent();
    ++FGuard;
    // The current node hands over to its previous sibling, else the next,
    // else its parent.
    QTreeWidgetItem* current = TVParts->currentItem();
    bool inside = false;
    // The current node may be a child of the one being freed, so the test climbs from it to the
    // root.
    for (QTreeWidgetItem* n = current; n; n = n->parent())
        if (n == node) inside = true;
    if (inside) {
        const int at = parent ? parent->indexOfChild(node) : TVParts->indexOfTopLevelItem(node);
        const int count = parent ? parent->childCount() : TVParts->topLevelItemCount();
        auto sibling = [&](int i) { return parent ? parent->child(i) : TVParts->topLevelItem(i); };
        // For example, with three siblings, freeing number 2 selects number 1, and freeing number
        // 0 selects number 1. An only child hands over to its parent, and a lone top-level node
        // leaves no selection.
        QTreeWidgetItem* next = at > 0 ? sibling(at - 1) : at + 1 < count ? sibling(at + 1) : parent;
        TVParts->setCurrentItem(next);
    }
    Forget(node);
    delete node;
    --FGuard;
    // The siblings behind the freed node move up by one and are numbered again.
    if (parent) CaptionChildren(parent);
}

// A part reads as name and instrument, such as "Melody(Flute)". Staves and voices get the option's
// word plus their position counted from 1, so the staff at index 1 ends in "2". A voice's second
// node is numbered by its place on the second staff.
void TQVPartsTreePanel::Caption(QTreeWidgetItem* node) {
    TQVObject* object = NodeObject(node);
    auto message = [this](int number) { return FOptions.Message ? FOptions.Message(number) : std::string(); };
    std::string text;
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        text = part->Name() + "(" + FHost.GetInstrumentName(part->Timbre()) + ")";
    } else if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        const TQVPart* part = staff->Part();
        text = message(FOptions.StaffCaption) + std::to_string((part ? part->IndexOfStaff(staff) : 0) + 1);
    } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        const TQVStaff* staff = RowStaff(*voice, IsSecondNode(node));
        text = message(FOptions.VoiceCaption) + std::to_string((staff ? staff->IndexOfVoice(voice) : 0) + 1);
    }
    node->setText(0, Q(text));
}

void TQVPartsTreePanel::CaptionChildren(QTreeWidgetItem* parent) {
    for (int i = 0; i < parent->childCount(); ++i) Caption(parent->child(i));
}

// Selects a node on the panel's behalf: the guard keeps the tree's signal from being treated as a
// click, so the window's cursor stays where it is.
void TQVPartsTreePanel::MakeCurrent(QTreeWidgetItem* node) {
    ++FGuard;
    TVParts->setCurrentItem(node);
    --FGuard;
}

// --- score and window events -----------------------------------------------------------------

// While the owner rebuilds the piece the events are left alone: EndRebuild
// makes the nodes again.
void TQVPartsTreePanel::ScoreAdd(TQVObject* sender, TQVObject* owner) {
    if (!FScore || Busy()) return;
    if (dynamic_cast<TQVPiece*>(sender)) {
        // A new piece matters only if it has become the first one; pieces added behind it leave
        // the tree alone.
        if (ShownPiece() != FPiece) Reload();
        return;
    }
    if (ShownPiece() != FPiece) {
        Reload();
        return;
    }
    AddNodeFor(sender, owner);
}

void TQVPartsTreePanel::ScoreDelete(TQVObject* sender, TQVObject* owner) {
    if (!FScore || Busy()) return;
    // The nodes go all at once with their piece. With FPiece null, the next addition sees a
    // different shown piece and reloads.
    if (sender == FPiece) {
        ++FGuard;
        FNodes.clear();
        FSecondNodes.clear();
        TVParts->clear();
        FPiece = nullptr;
        --FGuard;
        return;
    }
    bool second = false;
    if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // The owner tells which of a voice's two nodes is meant: taking the voice off its second
        // staff must leave the node under its own staff.
        second = ownerStaff && ownerStaff != voice->Staff();
    }
    QTreeWidgetItem* node = NodeOf(sender, second);
    if (!node) return;
    const bool wasCurrent = TVParts->currentItem() == node;
    FreeNode(node);
    // The editors still show the deleted object, so they are refilled. While the panel runs its
    // own action this is left to the end of that action.
    if (wasCurrent && !Held()) ShowCurrent();
}

void TQVPartsTreePanel::ScoreChanged(TQVObject* sender, TQVObject*) {
    if (!FScore || Busy()) return;
    if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        // A voice on two staves has a caption in both places.
        for (bool second : {false, true})
            if (QTreeWidgetItem* node = NodeOf(voice, second)) Caption(node);
        return;
    }
    if (QTreeWidgetItem* node = NodeOf(sender)) Caption(node);
}

void TQVPartsTreePanel::ScoreMoved(TQVObject* sender, TQVObject* owner) {
    if (!FScore || Busy()) return;
    QTreeWidgetItem* node = nullptr;
    int index = 0;
    if (auto* part = dynamic_cast<TQVPart*>(sender)) {
        node = NodeOf(part);
        index = part->Piece() ? part->Piece()->IndexOfPart(part) : 0;
    } else if (auto* staff = dynamic_cast<TQVStaff*>(sender)) {
        node = NodeOf(staff);
        index = staff->Part() ? staff->Part()->IndexOfStaff(staff) : 0;
    } else if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // The second node is chosen only if the owner is the voice's second staff and that node
        // exists; otherwise the main node moves.
        const bool second = ownerStaff && ownerStaff == voice->SecondStaff() && NodeOf(voice, true);
        node = NodeOf(voice, second);
        const TQVStaff* staff = RowStaff(*voice, second);
        index = staff ? staff->IndexOfVoice(voice) : 0;
    }
    if (!node) return;
    PlaceNode(node, index);
    if (QTreeWidgetItem* parent = node->parent()) CaptionChildren(parent);
    // Moved staves renumber their voices' second-staff captions too.
    if (dynamic_cast<TQVStaff*>(sender) || dynamic_cast<TQVPart*>(sender))
        for (int i = 0; i < node->childCount(); ++i) CaptionChildren(node->child(i));
}

// Follows the window's cursor to the node of the active voice. It changes the selection through
// MakeCurrent, so the cursor is not set a second time from here.
void TQVPartsTreePanel::WindowActiveChanged(TQVVoice* voice) {
    if (Held() || !voice || !FWindow) return;
    // For a voice on two staves, a cursor staff other than the voice's own means the second node.
    const bool second = voice->SecondStaff() && voice->Staff() && FWindow->FCursorStaff != voice->Staff()->StaffIndex();
    QTreeWidgetItem* node = NodeOf(voice, second);
    if (!node) node = NodeOf(voice);
    if (!node || TVParts->currentItem() == node) return;
    MakeCurrent(node);
    ShowCurrent();
}

// --- selection and the window's cursor -------------------------------------------------------

void TQVPartsTreePanel::TreeCurrentChanged(QTreeWidgetItem* node) {
    if (Held() || !node) return;
    Guarded([&] {
        MoveCursorTo(node);
        ShowCurrent();
    });
}

void TQVPartsTreePanel::SelectNode(QTreeWidgetItem* node) {
    if (!node) return;
    // Qt sends no currentItemChanged when the node is current already, so the step is run by hand
    // to bring cursor and editors up to date.
    if (TVParts->currentItem() == node) {
        TreeCurrentChanged(node);
        return;
    }
    TVParts->setCurrentItem(node);
}

// Puts the window's cursor on the node's object, keeping page, measure, tick and line. AddNode,
// DeleteNode and MoveNode call it first, because the editing calls they make are given no object.
void TQVPartsTreePanel::MoveCursorTo(QTreeWidgetItem* node) {
    TQVObject* object = NodeObject(node);
    if (!FScore || !FWindow || !object || !FPiece) return;
    TQVWindow& window = *FWindow;
    TQVPart* part = nullptr;
    TQVStaff* staff = nullptr;
    int voiceIndex = window.FCursorVoice;
    if (auto* p = dynamic_cast<TQVPart*>(object)) {
        part = p;
    } else if (auto* s = dynamic_cast<TQVStaff*>(object)) {
        staff = s;
        part = s->Part();
    } else if (auto* v = dynamic_cast<TQVVoice*>(object)) {
        // For a second node this is the second staff, and the voice index is counted on that
        // staff.
        staff = RowStaff(*v, IsSecondNode(node));
        part = staff ? staff->Part() : nullptr;
        voiceIndex = staff ? staff->IndexOfVoice(v) : -1;
    }
    if (!part || part->Piece() != FPiece || part->GetStaffCount() == 0) return;
    // A part keeps the cursor's staff and voice where the part has them.
    if (!staff) staff = part->GetStaff(std::clamp(window.FCursorStaff, 0, part->GetStaffCount() - 1));
    if (!staff || staff->GetVoiceCount() == 0) return;
    voiceIndex = std::clamp(voiceIndex, 0, staff->GetVoiceCount() - 1);
    // Setting the cursor can make the window report a new active voice. Without the guard
    // WindowActiveChanged could answer by moving the selection from a part or staff down to that
    // voice.
    ++FGuard;
    try {
        window.SetCursorPosition(window.FCursorPage, FPiece->PieceIndex(), FPiece->IndexOfPart(part),
                                 window.FCursorMeasure, part->IndexOfStaff(staff), voiceIndex, window.FCursorTick,
                                 window.FCursorLine);
    } catch (...) {
        // FGuard is a plain counter, so a throw has to lower it here; left raised, it would keep
        // the panel held for good.
        --FGuard;
        throw;
    }
    --FGuard;
}

// Handles the tree's shortcuts. Plus and minus count only on the keypad, and the main keyboard's
// pass on to the tree. A handled key returns true, because the tree would otherwise also use it,
// for instance to open or close a branch.
bool TQVPartsTreePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TVParts && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool keypad = key->modifiers() & Qt::KeypadModifier;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        std::function<void()> step;
        if ((key->key() == Qt::Key_Plus && keypad) || key->key() == Qt::Key_Insert) step = [this] { AddNode(); };
        else if ((key->key() == Qt::Key_Minus && keypad) || key->key() == Qt::Key_Delete) step = [this] { DeleteNode(); };
        else if (ctrl && key->key() == Qt::Key_Up) step = [this] { MoveNode(-1); };
        else if (ctrl && key->key() == Qt::Key_Down) step = [this] { MoveNode(1); };
        if (step) {
            Guarded(step);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the panel -------------------------------------------------------------------------------

TQVPart* TQVPartsTreePanel::CurrentPart() const { return dynamic_cast<TQVPart*>(CurrentObject()); }
TQVStaff* TQVPartsTreePanel::CurrentStaff() const { return dynamic_cast<TQVStaff*>(CurrentObject()); }
TQVVoice* TQVPartsTreePanel::CurrentVoice() const { return dynamic_cast<TQVVoice*>(CurrentObject()); }

// The value of the part's first brace, or 255 when there is no part or no brace; SetBraceKind
// takes the same 255 to mean removal.
int TQVPartsTreePanel::CurrentBraceKind() const {
    TQVPart* part = CurrentPart();
    TQVMark* brace = part ? FirstBrace(*part) : nullptr;
    return brace ? brace->Value() : 255;
}

// The value of the staff's clef, or 0 when there is none; 0 lies outside the range SetClef
// accepts.
int TQVPartsTreePanel::CurrentClef() const {
    TQVStaff* staff = CurrentStaff();
    TQVPart* part = staff ? staff->Part() : nullptr;
    TQVMark* clef = part ? StaffClef(*part, part->IndexOfStaff(staff)) : nullptr;
    return clef ? clef->Value() : 0;
}

// Fills the editors from the current object, then lets UpdateControls decide what is visible. The
// tooltips come in pairs from HintBase: offsets 0 and 1 for a part, 2 and 3 for a staff, 4 and 5
// for a voice, add before delete.
void TQVPartsTreePanel::ShowCurrent() {
    if (Held()) return;
    ++FGuard;
    auto message = [this](int number) { return FOptions.Message ? FOptions.Message(number) : std::string(); };
    auto hints = [&](int first) {
        SBAdd->setToolTip(Q(message(FOptions.HintBase + first)));
        SBDelete->setToolTip(Q(message(FOptions.HintBase + first + 1)));
    };
    if (TQVPart* part = CurrentPart()) {
        EName->setText(Q(part->Name()));
        EBrief->setText(Q(part->Abbreviation()));
        EInstrument->setText(Q(FHost.GetInstrumentName(part->Timbre())));
        int index = 0;
        if (TQVTransports* catalog = FHost.TransportCatalog()) {
            const std::vector<uint32_t> values = ValuesOf(part->Transposition());
            // The catalog index is shifted by one for the leading "none" row: index 4 selects row
            // 5, and -1 gives row 0.
            index = catalog->IndexOfValues(static_cast<int>(values.size()), values.data()) + 1;
        }
        CBTransport->setCurrentIndex(index < CBTransport->count() ? index : 0);
        CBAccolade->update();
        hints(0);
    } else if (TQVStaff* staff = CurrentStaff()) {
        const int* at = std::find(std::begin(LineCounts), std::end(LineCounts), staff->LineCount());
        // A line count of 12 selects row 8; one that is not in the list, such as 9, leaves the box
        // without a selection.
        CBLineCount->setCurrentIndex(at == std::end(LineCounts) ? -1 : static_cast<int>(at - std::begin(LineCounts)));
        CBTab->setChecked(staff->Tablature());
        CBClef->update();
        hints(2);
    } else if (TQVVoice* voice = CurrentVoice()) {
        EInstrument->setText(Q(voice->Timbre() == OwnTimbreNone ? message(FOptions.PartTimbre)
                                                                : FHost.GetInstrumentName(voice->Timbre())));
        hints(4);
    }
    --FGuard;
    UpdateControls();
}

// Shows the rows for the current kind and sets what may be clicked. It leaves texts and list rows
// to ShowCurrent, so it can also run alone after a change of state.
void TQVPartsTreePanel::UpdateControls() {
    ++FGuard;
    TQVObject* object = CurrentObject();
    TQVPart* part = dynamic_cast<TQVPart*>(object);
    TQVStaff* staff = dynamic_cast<TQVStaff*>(object);
    TQVVoice* voice = dynamic_cast<TQVVoice*>(object);
    // With StaffOnly the part rows stay hidden, and the timbre row appears for voices alone.
    const bool partShown = part && !FOptions.StaffOnly;
    for (QWidget* w : std::initializer_list<QWidget*>{LName, EName, EBrief, LTransport, CBTransport, LAccolade,
                                                       CBAccolade, CBChooseAccolade, CBIncAccolade, CBDecAccolade,
                                                       CBSynchronization})
        w->setVisible(partShown);
    for (QWidget* w : std::initializer_list<QWidget*>{LClef, CBClef, CBChooseClef, LLineCount, CBLineCount, CBTab})
        w->setVisible(staff != nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{LInstrument, EInstrument, SBInstrument})
        w->setVisible(partShown || voice);
    CBTwoStaves->setVisible(voice != nullptr);
    if (part) CBSynchronization->setChecked(part->IsSynchronized());
    if (voice) {
        CBTwoStaves->setChecked(voice->SecondStaff() != nullptr);
        // The box stays usable while a second staff exists, so that it can be taken away even when
        // no further one could be added.
        CBTwoStaves->setEnabled(voice->SecondStaff() != nullptr || voice->CanAddSecondStaff());
    }
    // A part, a staff or a voice can go only if it has company; the last one of its kind has to
    // stay.
    bool canDelete = false;
    if (part) canDelete = part->PieceHasSeveralParts();
    else if (staff) canDelete = staff->PartHasSeveralStaves();
    else if (voice) canDelete = voice->SharesStaff();
    SBDelete->setEnabled(canDelete);
    SBAdd->setEnabled(object != nullptr);
    CBMoveUp->setEnabled(object != nullptr);
    CBMoveDown->setEnabled(object != nullptr);
    --FGuard;
}

void TQVPartsTreePanel::Relayout() {
    if (FScore) FScore->Relayout(0, -1, -1);
}

void TQVPartsTreePanel::ShowPartLimit() {
    const std::string text =
        FormatText(FOptions.Message ? FOptions.Message(FOptions.PartLimit) : std::string(), {"8"});
    FHost.ShowMessage(ActionCaption(FHost.FindAction("AAddPart")), text, 0, mbOk);
}

// --- add, delete, move -----------------------------------------------------------------------

void TQVPartsTreePanel::AddNode() {
    if (Busy() || !FScore || !FPiece) return;
    QTreeWidgetItem* node = TVParts->currentItem();
    TQVObject* object = NodeObject(node);
    if (!object) return;
    MoveCursorTo(node);
    TQVEditing& editing = EditingOf(*FScore);
    TQVPiece* piece = FPiece;
    QTreeWidgetItem* next = nullptr;
    ++FGuard;
    try {
        if (dynamic_cast<TQVPart*>(object)) {
            // With seven parts an eighth may still be added; with eight the message appears
            // instead. ShowPartLimit names the same limit as text, so the two have to change
            // together.
            if (piece->GetPartCount() > 7) {
                --FGuard;
                ShowPartLimit();
                return;
            }
            if (editing.InsertPart()) {
                piece->ApplyKeySignature(0, nullptr);
                RenumberStaffGroups(*piece);
                next = NodeOf(piece->GetPart(piece->GetPartCount() - 1));
            }
        } else if (auto* current = dynamic_cast<TQVStaff*>(object)) {
            TQVPart* part = current->Part();
            if (editing.AddStaff()) {
                TQVMeasure* first = part->EnsureMeasure(0);
                // A part that gains a further staff gets a brace of kind 0 unless it has one;
                // DeleteNode takes the brace away when one staff remains.
                if (first && !FirstBrace(*part)) AddBraceMark(FHost, *first, 0);
                if (FOptions.KeyStepOnAddStaff) piece->ApplyKeySignature(-1, nullptr);
                RenumberStaffGroups(*piece);
                Relayout();
                next = NodeOf(part->GetStaff(part->GetStaffCount() - 1));
            }
        } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
            TQVStaff* staff = RowStaff(*voice, IsSecondNode(node));
            if (editing.AddVoice() && staff && staff->GetVoiceCount() > 0) {
                TQVVoice* last = staff->GetVoice(staff->GetVoiceCount() - 1);
                // The staff's last voice may belong to another staff and only be spread onto this
                // one, in which case its second node is wanted.
                next = NodeOf(last, last->Staff() != staff);
            }
        }
    } catch (...) {
        --FGuard;
        throw;
    }
    --FGuard;
    if (next) {
        if (next->parent()) next->parent()->setExpanded(true);
        SelectNode(next);
    } else {
        ShowCurrent();
    }
    if (OnStructureChanged) OnStructureChanged();
}

// Deletes the current object. The keyboard reaches this without regard to the disabled button, so
// each branch checks again that one of the kind will remain. The object must not be used after its
// editing call.
void TQVPartsTreePanel::DeleteNode() {
    if (Busy() || !FScore || !FPiece) return;
    QTreeWidgetItem* node = TVParts->currentItem();
    TQVObject* object = NodeObject(node);
    if (!object) return;
    MoveCursorTo(node);
    TQVEditing& editing = EditingOf(*FScore);
    bool deleted = false;
    ++FGuard;
    try {
        if (auto* part = dynamic_cast<TQVPart*>(object)) {
            if (part->PieceHasSeveralParts()) {
                editing.DeletePart();
                RenumberStaffGroups(*FPiece);
                deleted = true;
            }
        } else if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
            // The part is fetched before the deletion because the staff cannot be asked for it
            // afterwards.
            TQVPart* part = staff->Part();
            if (part->GetStaffCount() > 1) {
                editing.DeleteStaff();
                if (part->GetStaffCount() == 1)
                    if (TQVMark* brace = FirstBrace(*part)) {
                        delete brace;
                        RenumberStaffGroups(*FPiece);
                        Relayout();
                    }
                deleted = true;
            }
        } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
            TQVStaff* row = RowStaff(*voice, IsSecondNode(node));
            if (row && row->GetVoiceCount() > 1) {
                editing.DeleteVoice();
                deleted = true;
            }
        }
    } catch (...) {
        --FGuard;
        throw;
    }
    --FGuard;
    if (QTreeWidgetItem* current = TVParts->currentItem()) current->setExpanded(true);
    if (deleted) {
        // The window's cursor follows the node that is current now.
        if (QTreeWidgetItem* current = TVParts->currentItem()) MoveCursorTo(current);
        if (OnStructureChanged) OnStructureChanged();
    }
    ShowCurrent();
}

// Moves the current object by delta, -1 for up and 1 for down. The tree follows through
// ScoreMoved, where PlaceNode reinserts the same item, so the node pointer still serves to restore
// the selection.
void TQVPartsTreePanel::MoveNode(int delta) {
    if (Busy() || !FScore || delta == 0) return;
    QTreeWidgetItem* node = TVParts->currentItem();
    TQVObject* object = NodeObject(node);
    if (!object) return;
    MoveCursorTo(node);
    TQVEditing& editing = EditingOf(*FScore);
    ++FGuard;
    try {
        if (dynamic_cast<TQVPart*>(object)) {
            editing.MovePart(delta);
            if (FPiece) RenumberStaffGroups(*FPiece);
        } else if (dynamic_cast<TQVStaff*>(object)) {
            editing.MoveStaff(delta);
        } else if (dynamic_cast<TQVVoice*>(object)) {
            editing.MoveVoice(delta);
        }
    } catch (...) {
        --FGuard;
        throw;
    }
    --FGuard;
    MakeCurrent(node);
    ShowCurrent();
}

// --- part editors ----------------------------------------------------------------------------

void TQVPartsTreePanel::NameEdited() {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    // The guard keeps a ShowCurrent set off by the change from rewriting the field under the
    // user's typing. ScoreChanged does not look at it, so the node's caption still follows each
    // key.
    ++FGuard;
    part->SetName(EName->text().toStdString());
    --FGuard;
    if (OnPartNamesChanged) OnPartNamesChanged();
}

void TQVPartsTreePanel::BriefEdited() {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    ++FGuard;
    part->SetAbbreviation(EBrief->text().toStdString());
    --FGuard;
    if (OnPartNamesChanged) OnPartNamesChanged();
}

// Row 0 stores an empty transposition, which clears it; row 5 takes catalog entry 4. A row whose
// entry cannot be found clears it as well.
void TQVPartsTreePanel::TransportChosen(int index) {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    TQVTransposition entries;
    if (index > 0)
        if (TQVTransports* catalog = FHost.TransportCatalog())
            if (const TQVTransportDescription* description = catalog->Get(index - 1))
                entries = CatalogTransposition(description->Values);
    part->SetTransposition(entries, nullptr);
}

void TQVPartsTreePanel::SynchronizationClicked(bool on) {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    const uint8_t flags = part->StaffFlags();
    // Changes bit 0x10 and keeps the other flags: 0x03 becomes 0x13 when switched on and 0x03
    // again when switched off.
    part->SetStaffFlags(static_cast<uint8_t>(on ? flags | 0x10 : flags & ~0x10));
}

void TQVPartsTreePanel::AddBrace() {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    TQVMeasure* first = part->EnsureMeasure(0);
    if (!first) return;
    const TQVMark* brace = FirstBrace(*part);
    // The new mark takes the kind of the part's first brace, or 0 when there is none.
    AddBraceMark(FHost, *first, brace ? brace->Value() : 0);
    Relayout();
    CBAccolade->update();
}

// Takes 255 to remove the brace and 0 to 3 to set its kind, creating the mark if needed; other
// values are ignored.
void TQVPartsTreePanel::SetBraceKind(int kind) {
    TQVPart* part = CurrentPart();
    if (Held() || !part) return;
    TQVMark* brace = FirstBrace(*part);
    if (kind == 255) {
        if (brace) {
            delete brace;
            if (FPiece) RenumberStaffGroups(*FPiece);
        }
    } else if (kind >= 0 && kind <= 3) {
        if (brace) brace->SetValue(static_cast<uint8_t>(kind));
        else if (TQVMeasure* first = part->EnsureMeasure(0)) AddBraceMark(FHost, *first, static_cast<uint8_t>(kind));
    } else {
        return;
    }
    Relayout();
    CBAccolade->update();
    // The kind is read back from the score, so the stored setting is what the part now has,
    // including 255 for none. An empty section name turns the storing off.
    if (TQVSettingsStore* store = FHost.SettingsStore(); store && !FOptions.Section.empty())
        store->WriteRegInteger(FOptions.Section, "Accolade", CurrentBraceKind());
}

// Widens or narrows the brace by delta parts. The mark's word counts the parts after this one that
// it covers, so 0 means this part alone.
void TQVPartsTreePanel::ChangeBraceSpan(int delta) {
    TQVPart* part = CurrentPart();
    if (Held() || !part || !FPiece) return;
    TQVMark* brace = FirstBrace(*part);
    if (!brace) return;
    // In a piece of four parts, the part at index 1 has two after it: a span of 2 stays 2 on
    // increase, and a span of 0 stays 0 on decrease. In both cases nothing is written.
    const int following = FPiece->GetPartCount() - FPiece->IndexOfPart(part) - 1;
    const int span = std::clamp(static_cast<int>(brace->ValueWord()) + delta, 0, std::max(following, 0));
    if (span == brace->ValueWord()) return;
    brace->SetValueWord(static_cast<uint16_t>(span));
    RenumberStaffGroups(*FPiece);
    Relayout();
}

void TQVPartsTreePanel::OpenBraceChooser() {
    if (Held() || !CurrentPart()) return;
    auto* chooser = new TFChooseAccolade;
    chooser->ShowNoneButton();
    chooser->SetAccolade(CurrentBraceKind());
    // The chooser calls back later, when the panel may be gone, so it holds the shared cell and
    // checks it.
    const std::shared_ptr<TQVPartsTreePanel*> self = FSelf;
    chooser->OnChoose = [self](TFChooseAccolade& sender) {
        if (TQVPartsTreePanel* panel = *self) panel->SetBraceKind(sender.GetAccolade());
    };
    chooser->ShowUnder(CBChooseAccolade);
}

// --- staff editors ---------------------------------------------------------------------------

void TQVPartsTreePanel::OpenClefChooser() {
    if (Held() || !CurrentStaff()) return;
    auto* chooser = new TFChooseClef;
    chooser->SetClef(CurrentClef());
    chooser->CBRepeat->hide();
    const std::shared_ptr<TQVPartsTreePanel*> self = FSelf;
    chooser->OnChoose = [self](TFChooseClef&, uint8_t clef, bool) {
        if (TQVPartsTreePanel* panel = *self) panel->SetClef(clef);
    };
    chooser->ShowUnder(CBChooseClef);
}

// Changes the value of the clef the staff already has; a staff without a clef mark is left as it
// is, as are values outside 1 to 18.
void TQVPartsTreePanel::SetClef(int clef) {
    TQVStaff* staff = CurrentStaff();
    if (Held() || !staff || clef < 1 || clef > 18) return;
    TQVPart* part = staff->Part();
    TQVMark* mark = part ? StaffClef(*part, part->IndexOfStaff(staff)) : nullptr;
    if (!mark) return;
    mark->SetValue(static_cast<uint8_t>(clef));
    // Only these two clefs touch the routing; choosing another clef does not undo it.
    if (clef == PercussionClef1 || clef == PercussionClef2) RoutePercussionStaff(*part, *staff, true);
    Relayout();
    CBClef->update();
}

void TQVPartsTreePanel::LineCountChosen(int index) {
    TQVStaff* staff = CurrentStaff();
    if (Held() || !staff || index < 0 || index >= static_cast<int>(std::size(LineCounts))) return;
    staff->SetLineCount(static_cast<uint8_t>(LineCounts[index]));
}

void TQVPartsTreePanel::TablatureClicked(bool on) {
    TQVStaff* staff = CurrentStaff();
    if (Held() || !staff || !staff->Part()) return;
    // The conversion runs only on a real change of state, so a repeated value does not convert the
    // staff twice.
    if (on != staff->Tablature()) SetTablatureStaff(FHost, *staff->Part(), *staff, on);
    Relayout();
    ShowCurrent();
}

// --- timbre and second staff -----------------------------------------------------------------

void TQVPartsTreePanel::ChooseTimbre() {
    if (Held()) return;
    TQVPart* part = FOptions.StaffOnly ? nullptr : CurrentPart();
    TQVVoice* voice = CurrentVoice();
    if (!part && !voice) return;
    TFChooseTembr chooser(voice != nullptr, window());
    // The dialog uses -1 for "the part's timbre" where the voice stores OwnTimbreNone; the value
    // is translated here and back again after the dialog.
    chooser.SetTembr(voice ? (voice->Timbre() == OwnTimbreNone ? -1 : voice->Timbre()) : part->Timbre());
    chooser.SetBank(voice ? static_cast<uint16_t>(voice->InstrumentId()) : part->InstrumentId());
    if (DialogServices().Exec(chooser) != QDialog::Accepted) return;
    const int chosen = chooser.GetTembr();
    const auto bank = static_cast<uint16_t>(chooser.GetBank());
    if (voice) {
        // A negative choice means no timbre of its own, and anything above 127 becomes program 0:
        // 40 stays 40, while 128 gives 0.
        const uint8_t program = chosen < 0 ? OwnTimbreNone : chosen > 127 ? 0 : static_cast<uint8_t>(chosen);
        voice->SetTimbre(program);
        voice->SetInstrumentId(static_cast<int16_t>(bank));
    } else {
        // A part has no other timbre to fall back on, so a negative choice changes nothing.
        if (chosen < 0) return;
        part->SetTimbre(chosen > 127 ? 0 : static_cast<uint8_t>(chosen));
        part->SetInstrumentId(bank);
        // A part without a name takes that of its new instrument; a name already in the field is
        // kept. The timbre has to be set first, because the name is looked up from it.
        if (EName->text().isEmpty()) part->SetName(FHost.GetInstrumentName(part->Timbre()));
        if (OnPartNamesChanged) OnPartNamesChanged();
    }
    ShowCurrent();
}

void TQVPartsTreePanel::TwoStavesClicked(bool on) {
    TQVVoice* voice = CurrentVoice();
    if (Held() || !voice) return;
    // Spreading a voice adds or removes its second node while the call runs; the guard keeps those
    // steps from being taken for a choice of the user.
    ++FGuard;
    try {
        voice->SetTwoStaves(on);
    } catch (...) {
        --FGuard;
        throw;
    }
    --FGuard;
    Relayout();
    // Reads the box back from the voice, so it shows what SetTwoStaves achieved and not merely
    // what was clicked.
    UpdateControls();
}

} // namespace qv
