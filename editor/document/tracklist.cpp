// The track list: its rows built and kept current from the score's tree
// events, its cells written into the model, and the row of the cursor's
// object kept selected in both directions.
#include "editor/document/tracklist.h"

#include "controls/common/imagelist.h"
#include "controls/grids/propertyview.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "editor/document/fileeditor.h"
#include "editor/setup/propertystep.h"
#include "layout/layoutrecords.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "playback/dialogs/choosedevice.h"
#include "playback/dialogs/choosetembr.h"
#include "playback/transport/playbackmodule.h"
#include "playback/transport/transporttexts.h"
#include "editor/tools/popups/pagepopups.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <exception>

namespace qv {

namespace {

// This text is both what an unset cell shows and what PVTracksChangeData compares a typed cell
// with, so the two sides have to share it.
const QString NotSet = QStringLiteral("--");

// A byte value of a cell: 255 (not set) shows "--".
QVariant ByteOrNone(uint8_t value) { return value == 255 ? QVariant(NotSet) : QVariant(int(value)); }

bool IsBlank(const std::string& text) {
    // An empty text counts as blank too. The character is taken as unsigned because isspace is
    // undefined for negative values, which the bytes of UTF-8 text can be as plain char.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// The staff whose row holds a voice row: the second staff for its second row.
TQVStaff* RowStaff(const TQVVoice& voice, bool secondStaff) {
    // Falls back to the home staff when the voice has no second staff, even if the second row was
    // asked for.
    return secondStaff && voice.SecondStaff() ? voice.SecondStaff() : voice.Staff();
}

// The voices of a tablature staff are not listed when its part links its
// staves.
bool ListsVoicesOf(const TQVStaff* staff) {
    // A null staff lists nothing. AddTrackRow and RebuildTrackList both use this test; if they
    // differed, the rows wanted and the rows present would never match and the list would be
    // rebuilt at each recalculation.
    return staff && !(staff->Tablature() && staff->Part() && staff->Part()->IsSynchronized());
}

} // namespace

// --- pictures --------------------------------------------------------------------------------

QImage TrackPicture(int index) {
    // Draws one 16 by 16 picture on a transparent ground. The helpers below leave their own brush
    // set, so a case that draws on after them sets the brush it needs.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(50, 55, 70);
    p.setPen(QPen(ink, 1));
    auto noteHead = [&](double x, double y) {
        p.setBrush(ink);
        p.drawEllipse(QPointF(x, y), 2.2, 1.7);
        p.drawLine(QPointF(x + 2, y), QPointF(x + 2, y - 8));
    };
    auto speaker = [&] {
        QPainterPath body;
        body.moveTo(2, 6);
        body.lineTo(5, 6);
        body.lineTo(9, 2.5);
        body.lineTo(9, 13.5);
        body.lineTo(5, 10);
        body.lineTo(2, 10);
        body.closeSubpath();
        p.setBrush(QColor(120, 130, 150));
        p.drawPath(body);
    };
    switch (index) {
    case TrackImage::Piece: // a sheet with staff lines
        p.setBrush(QColor(252, 252, 246));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(QColor(120, 130, 150), 1));
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(4, 4.5 + 3 * i), QPointF(12, 4.5 + 3 * i));
        break;
    case TrackImage::Part: // a keyboard
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.setBrush(ink);
        for (double x : {4.0, 7.5, 11.0}) p.drawRect(QRectF(x, 3.5, 1.6, 5));
        break;
    case TrackImage::Staff: // five lines
        p.setPen(QPen(ink, 1));
        for (int i = 0; i < 5; ++i) p.drawLine(QPointF(1, 4.5 + 2 * i), QPointF(15, 4.5 + 2 * i));
        break;
    case TrackImage::Instrument: // a note and a keyboard edge
        noteHead(6, 12);
        // noteHead leaves the ink brush behind, which would fill this rectangle solid.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10.5, 2.5, 4, 11));
        break;
    case TrackImage::Channel: // a plug
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(QRectF(4.5, 5.5, 7, 6));
        p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 2));
        p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 2));
        p.drawLine(QPointF(8, 11.5), QPointF(8, 15));
        break;
    case TrackImage::Mute: // a speaker crossed out
        speaker();
        p.setPen(QPen(QColor(190, 30, 30), 1.6));
        p.drawLine(QPointF(10.5, 5), QPointF(15, 11));
        p.drawLine(QPointF(15, 5), QPointF(10.5, 11));
        break;
    case TrackImage::Volume: // a speaker with waves
        speaker();
        p.setBrush(Qt::NoBrush);
        // Qt measures arcs in sixteenths of a degree, from three o'clock and counter-clockwise: a
        // start of -60 and a span of 120 degrees give a wave that opens towards the speaker.
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        p.drawArc(QRectF(7, 3, 8, 10), -60 * 16, 120 * 16);
        break;
    case TrackImage::Pan: // arrows to both sides
        p.setPen(QPen(ink, 1.4));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawPolyline(QPolygonF({QPointF(5, 5), QPointF(2, 8), QPointF(5, 11)}));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(14, 8), QPointF(11, 11)}));
        break;
    case TrackImage::Voice: // one note
        noteHead(7, 12);
        break;
    default:
        // An unknown index gives a null image, which MakeTrackImages tests for.
        return {};
    }
    return image;
}

TECImageList* MakeTrackImages(QObject* owner) {
    auto* list = new TECImageList(16, 16, owner);
    // A picture's place in the list is its TrackImage value, because rows and columns refer to it
    // by that number. An index without a drawing therefore gets a blank picture; leaving it out
    // would shift those after it.
    for (int i = 0; i <= TrackImage::Voice; ++i) {
        QImage image = TrackPicture(i);
        if (image.isNull()) {
            image = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        list->Add(image);
    }
    return list;
}

// --- rows ------------------------------------------------------------------------------------

TQVTrackRows::TQVTrackRows(TFFileEditor& editor, TECPropertyView* view) : View(view), FEditor(editor) {}

// Drops the references to a row and its subtree, children first, without deleting anything. It
// must run while the nodes still exist, as it walks them.
void TQVTrackRows::Forget(TECPropertyNode* row) {
    if (!row) return;
    for (int i = 0; i < row->GetCount(); ++i) Forget(row->GetItem(i));
    if (row == Pressed) Pressed = nullptr;
    if (row == DropTarget) DropTarget = nullptr;
    // The maps are keyed by object, so the row is searched for by value in both, and the object
    // itself is not touched.
    for (auto* map : {&Rows, &SecondRows})
        for (auto it = map->begin(); it != map->end();)
            it = it->second == row ? map->erase(it) : std::next(it);
}

bool TQVTrackRows::IsSecondRow(const TECPropertyNode* row) const {
    if (!row) return false;
    // A voice may have a row in each map with the same object as data, so finding the object is
    // not enough: the stored pointer must be this very row.
    const auto it = SecondRows.find(static_cast<const TQVObject*>(row->Data()));
    return it != SecondRows.end() && it->second == row;
}

void TQVTrackRows::FreeRow(TECPropertyNode* row) {
    if (!row) return;
    // The references go before the node does; otherwise the maps, or a drag in progress, could
    // still point at a deleted row.
    Forget(row);
    if (row == Pressed) Dragging = false;
    delete row;
}

void TQVTrackRows::ClearRows() {
    // Empties the maps and the drag state before the view drops its nodes, so that a handler
    // called meanwhile finds no row that is about to go.
    Rows.clear();
    SecondRows.clear();
    Pressed = DropTarget = nullptr;
    Dragging = false;
    if (View) View->ClearFrom(0);
}

TQVObject* TFFileEditor::TrackObject(const TECPropertyNode* row) {
    // The row's data is the TQVObject pointer AddTrackRow inserted it with. Any other pointer type
    // stored there would make this cast wrong.
    return row ? static_cast<TQVObject*>(row->Data()) : nullptr;
}

TECPropertyNode* TFFileEditor::TrackRow(const TQVObject* object, bool secondStaff) const {
    // Null means that the object has no row, and callers use that as the test for whether one
    // exists. The pointer serves as a key only and is not followed.
    if (!FTrackRows || !object) return nullptr;
    const auto& map = secondStaff ? FTrackRows->SecondRows : FTrackRows->Rows;
    const auto it = map.find(object);
    return it == map.end() ? nullptr : it->second;
}

// --- creation --------------------------------------------------------------------------------

void TFFileEditor::CreateTrackList() {
    QWidget* holder = PTracks ? PTracks : PLeft;
    PVTracks = new TECPropertyView(holder);
    PVTracks->setObjectName(QStringLiteral("PVTracks"));
    // The holder may already have a layout; a widget takes just one, so the list joins the one it
    // finds.
    if (!holder->layout()) {
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    holder->layout()->addWidget(PVTracks);
    FTrackRows = std::make_shared<TQVTrackRows>(*this, PVTracks);
    // A click of a piano roll in insertion mode enters its note here.
    OnPlaybackNote = [this](int measure, int tick, int key) { InsertFromPianoRoll(nullptr, measure, tick, key); };

    TECPropertyView& view = *PVTracks;
    // The view is the owner of the pictures, so they live as long as it does.
    view.SetImages(MakeTrackImages(&view));
    view.SetDefaultRowHeight(18);
    view.SetColor(15855340);
    view.SetFixedColor(0xDDF2F8); // cream, as the form's fixed cells
    view.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                    goAlwaysShowEditor);
    view.SetAutoExpand(true);
    view.SetColCount(TrackColumn::Count);
    view.SetColumnCount(TrackColumn::Count);
    struct TColumnDesign {
        const char* Hint;
        int Width;
        TPropEditType Type;
        TPropEditStyle Style;
        bool ChooseOnly;
        TAlignment Alignment;
    };
    // The table is indexed by TrackColumn, so its lines must stay in the order of those values.
    static const TColumnDesign design[TrackColumn::Count] = {
        // The name cell edits where a row allows it (voices), on F2 or typing.
        {"Name", 128, etString, esEdit, false, TAlignment::Left},
        {"Instrument", 24, etString, esEllipsis, true, TAlignment::Right},
        {"Channel", 24, etString, esEllipsis, true, TAlignment::Right},
        {"Mute", 20, etBoolean, esEdit, false, TAlignment::Left},
        {"Volume", 24, etInteger, esEllipsis, false, TAlignment::Left},
        {"Pan", 24, etInteger, esEllipsis, false, TAlignment::Left},
    };
    for (int c = 0; c < TrackColumn::Count; ++c) {
        TECPropertyColumn& column = *view.Column(c);
        column.SetHint(QString::fromLatin1(design[c].Hint));
        // The other titles show pictures, found by counting on from the instrument's: column 1
        // gets TrackImage::Instrument itself and column 3 the one two places later. The pictures
        // must therefore keep the order of the columns.
        if (c == TrackColumn::Name) column.SetCaption(QStringLiteral("Name"));
        else column.SetImageIndex(TrackImage::Instrument + c - 1);
        column.SetWidth(design[c].Width);
        column.SetEditType(design[c].Type);
        column.SetEditStyle(design[c].Style);
        column.SetChooseOnly(design[c].ChooseOnly);
        column.SetAlignment(design[c].Alignment);
        if (c >= TrackColumn::Volume) column.SetButtonWidth(16);
    }
    // Edits, button clicks and cell selection all reach the form through these three events, each
    // run inside Guarded.
    view.OnChangeData = [this](TECPropertyNode& node) { Guarded([&] { PVTracksChangeData(node); }); };
    view.OnEditButtonClick = [this](TECPropertyView&) { Guarded([&] { PVTracksEditButtonClick(); }); };
    view.OnSelectCell = [this](TECPropertyView&, int col, int row, bool& canSelect) {
        Guarded([&] { PVTracksSelectCell(col, row, canSelect); });
    };
    // The filter sits on the viewport because a scroll area receives its mouse events there, and
    // eventFilter ignores any other object.
    view.viewport()->installEventFilter(FTrackRows.get());

    // The menu of the rows.
    CMTracks = new TECContextMenu(PClient);
    CMTracks->setObjectName(QStringLiteral("CMTracks"));
    // Makes one menu entry and ties its click to a method of the form, so an entry needs only a
    // name, a caption and a handler.
    auto item = [this](const char* name, const char* caption, void (TFFileEditor::*handler)()) {
        TECMenuItem* menuItem = CMTracks->Item()->AddNew(QString::fromUtf8(caption));
        menuItem->setObjectName(QString::fromLatin1(name));
        menuItem->OnClick = [this, handler](TECMenuItem*) { Guarded([&] { (this->*handler)(); }); };
        return menuItem;
    };
    CMTracks->Item()->BeginUpdate();
    MIMoveUp = item("MIMoveUp", "Move up", &TFFileEditor::AMoveUpExecute);
    MIMoveDown = item("MIMoveDown", "Move down", &TFFileEditor::AMoveDownExecute);
    MISolo = item("MISolo", "Solo", &TFFileEditor::ASoloExecute);
    MIAll = item("MIAll", "All", &TFFileEditor::MIAllClick);
    // Each does what its caption says: the whole score, or the active part.
    MIEntireDocument = item("MIEntireDocument", "Entire document", &TFFileEditor::CBPartClick);
    MIActivePartOnly = item("MIActivePartOnly", "Active part only", &TFFileEditor::CBPieceClick);
    // Their marks are set from the view style in ShowTracksMenu each time the menu opens.
    for (TECMenuItem* check : {MIEntireDocument, MIActivePartOnly}) check->SetKind(TECItemKind::ikCheckBox);
    // The active voice on two staves or on one: the main form's commands.
    for (const char* name : {"AVoiceTwoStaves", "AVoiceOneStaff"})
        if (QAction* action = FHost.FindAction(name)) {
            // The entry is tied to the host's action and takes its text; an action the host does
            // not have gets no entry.
            TECMenuItem* menuItem = CMTracks->Item()->AddNew(action->text());
            // Skipping the first letter turns AVoiceTwoStaves into MIVoiceTwoStaves.
            menuItem->setObjectName(QStringLiteral("MI") + QString::fromLatin1(name + 1));
            menuItem->SetAction(action);
        }
    CMTracks->Item()->EndUpdate();

    // The score's tree events; the relayout and the window's active change
    // keep their other handlers and add the track list's share.
    TQVScore& score = *QVScore;
    // From here on the rows follow the score: added objects get a row, changed ones are filled
    // again, deleted and moved ones take their row along.
    score.OnAddItem = [this](TQVObject* sender, TQVObject* owner) { Guarded([&] { QVScoreAddItem(sender, owner); }); };
    score.OnItemChanged = [this](TQVObject* sender, TQVObject* owner) {
        Guarded([&] { QVScoreItemChanged(sender, owner); });
    };
    score.OnDeleteItem = [this](TQVObject* sender, TQVObject* owner) { QVScoreDeleteItem(sender, owner); };
    score.OnItemMoved = [this](TQVObject* sender, TQVObject* owner) {
        Guarded([&] { QVScoreItemMoved(sender, owner); });
    };
    // The capture copies the former handler before the assignment replaces it. It runs first, so
    // the rows are compared with the score after the earlier handler has done its work.
    score.OnRecalculate = [this, previous = score.OnRecalculate](TQVObject* sender) {
        if (previous) previous(sender);
        Guarded([&] { RebuildTrackList(); });
    };
    // Chained in the same way: the former handler runs first, then the row of the active voice is
    // selected.
    QVWindow->OnActiveChanged = [this, previous = QVWindow->OnActiveChanged](TQVVoice* voice) {
        if (previous) previous(voice);
        Guarded([&] { TrackActiveChanged(voice); });
    };
    // The score may already hold pieces whose add events came before these handlers were set, so
    // the rows are built once from its present state.
    RebuildTrackList();
}

// --- building --------------------------------------------------------------------------------

std::string TFFileEditor::TrackCaption(TQVObject* object, const TECPropertyNode* row) const {
    // A name given by the user wins; without one the caption is built from the kind of object and
    // its place, counted from 1. Numbered captions thus go stale when siblings move, which
    // QVScoreItemMoved makes up for.
    auto number = [](int index) { return std::to_string(index + 1); };
    if (auto* piece = dynamic_cast<TQVPiece*>(object)) {
        if (!piece->Name().empty()) return piece->Name();
        const int text = piece->Separate() ? 76 : QVScore->FLessonMode != 0 ? 96 : 44;
        return Message(text) + number(QVScore->IndexOfPiece(piece));
    }
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        if (!part->Name().empty()) return part->Name();
        // Channels count from 0, so 9 is the tenth, which General MIDI reserves for percussion.
        // The part then gets a fixed text, as its timbre does not name an instrument there.
        if (part->Channel() == 9) return Message(180);
        if (part->Timbre() > 128) return {};
        // The playback module's instrument names come first; the General MIDI names serve when the
        // host has no module.
        if (TQVPlaybackModule* module = FHost.PlaybackModule()) return module->GetInstrumentName(part->Timbre());
        return GeneralMidiName(part->Timbre());
    }
    if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        if (staff->Tablature()) return Message(293);
        const TQVPart* part = staff->Part();
        return Message(46) + number(part ? part->IndexOfStaff(staff) : staff->StaffIndex());
    }
    if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        if (!IsBlank(voice->Name())) return voice->Name();
        // The number is the voice's place in the staff the row stands under: a voice at index 0 at
        // home and index 2 in its second staff shows 1 in one row and 3 in the other.
        const bool second = FTrackRows && FTrackRows->IsSecondRow(row);
        return Message(47) + number(voice->GetIndex(RowStaff(*voice, second)));
    }
    return {};
}

void TFFileEditor::FillTrackRow(TECPropertyNode& row, TQVObject* object, bool secondStaff) {
    // Setting a cell can raise the grid's change event. The flag keeps PVTracksChangeData from
    // writing these values back into the score, and the former value is restored because callers
    // may have set it already.
    const bool was = ChangingTrack;
    ChangingTrack = true;
    row.SetCaption(QString::fromStdString(TrackCaption(object, &row)));
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        // Values are counted without the name column, hence the -1 on each column. Timbre and
        // channel are stored from 0 and shown from 1, so a stored timbre of 0 shows as 1.
        row.SetValue(TrackColumn::Instrument - 1, int(part->Timbre()) + 1);
        row.SetValue(TrackColumn::Channel - 1, int(part->Channel()) + 1);
        row.SetValue(TrackColumn::Mute - 1, part->Mute());
        row.SetValue(TrackColumn::Volume - 1, ByteOrNone(part->Volume()));
        row.SetValue(TrackColumn::Pan - 1, ByteOrNone(part->Pan()));
    } else if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        row.SetValue(TrackColumn::Mute - 1, staff->Mute());
    } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        // A voice without its own timbre shows "--" as its instrument, and its channel, volume and
        // pan are locked below. Editability is set on each fill, since gaining or losing the
        // timbre changes it.
        const bool own = voice->HasOwnTimbre();
        row.SetValue(TrackColumn::Instrument - 1, own ? QVariant(int(voice->Timbre()) + 1) : QVariant(NotSet));
        row.SetValue(TrackColumn::Channel - 1, int(voice->Channel()) + 1);
        row.SetValue(TrackColumn::Mute - 1, voice->Mute());
        row.SetValue(TrackColumn::Volume - 1, ByteOrNone(voice->Volume()));
        row.SetValue(TrackColumn::Pan - 1, ByteOrNone(voice->Pan()));
        row.SetEditable(TrackColumn::Name, true);
        // In a second row only the name can be edited; the other cells show the voice's values and
        // are changed in its home row.
        row.SetEditable(TrackColumn::Instrument, !secondStaff);
        row.SetEditable(TrackColumn::Mute, !secondStaff);
        for (int c : {TrackColumn::Channel, TrackColumn::Volume, TrackColumn::Pan})
            row.SetEditable(c, !secondStaff && own);
    }
    ChangingTrack = was;
}

void TFFileEditor::QVScoreAddItem(TQVObject* sender, TQVObject* owner) {
    if (!FTrackRows || !FTrackRows->View) return;
    AddTrackRow(sender, owner);
}

void TFFileEditor::AddTrackRow(TQVObject* sender, TQVObject* owner) {
    TECPropertyView& view = *FTrackRows->View;
    TQVTrackRows& rows = *FTrackRows;
    // The row enters its map here, before FillTrackRow runs, because the caption asks IsSecondRow
    // which staff to number the voice by.
    auto add = [&](TECPropertyNode* parent, int index, TPropEditStyle style, int image, bool second) {
        TECPropertyNode* row = view.InsertNode(index, parent, QString(), style, sender);
        (second ? rows.SecondRows : rows.Rows)[sender] = row;
        row->SetImageIndex(image);
        // All cells start locked, and each kind of object then opens the ones it supports.
        for (int c = 0; c < TrackColumn::Count; ++c) row->SetEditable(c, false);
        return row;
    };
    TECPropertyNode* row = nullptr;
    bool second = false;
    if (auto* piece = dynamic_cast<TQVPiece*>(sender)) {
        // An object that already has a row is left alone, so a repeated add event makes no second
        // one. Parts, staves and voices are tested in the same way.
        if (TrackRow(piece)) return;
        // A piece is named in its properties.
        row = add(nullptr, QVScore->IndexOfPiece(piece), esEdit, TrackImage::Piece, false);
    } else if (auto* part = dynamic_cast<TQVPart*>(sender)) {
        TECPropertyNode* parent = TrackRow(part->Piece());
        // Without a row for the piece there is nowhere to put the part, so parents have to be
        // added before their children.
        if (!parent || TrackRow(part)) return;
        // Typing goes into the cells the columns allow it in (volume, pan).
        row = add(parent, part->Piece()->IndexOfPart(part), esEdit, TrackImage::Part, false);
        for (int c = TrackColumn::Instrument; c <= TrackColumn::Pan; ++c) row->SetEditable(c, true);
    } else if (auto* staff = dynamic_cast<TQVStaff*>(sender)) {
        TECPropertyNode* parent = TrackRow(staff->Part());
        if (!parent || TrackRow(staff)) return;
        row = add(parent, staff->Part()->IndexOfStaff(staff), esReadOnly, TrackImage::Staff, false);
        row->SetEditable(TrackColumn::Mute, true);
    } else if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        // Owner: the staff the voice is spread onto (its row there).
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // A null owner, or the home staff as owner, means the home row; another staff means the
        // second row.
        second = ownerStaff && ownerStaff != voice->Staff();
        TQVStaff* staff = second ? ownerStaff : voice->Staff();
        if (!ListsVoicesOf(staff)) return;
        TECPropertyNode* parent = TrackRow(staff);
        if (!parent || TrackRow(voice, second)) return;
        row = add(parent, voice->GetIndex(staff), esEdit, TrackImage::Voice, second);
    }
    if (row) FillTrackRow(*row, sender, second);
}

void TFFileEditor::QVScoreItemChanged(TQVObject* sender, TQVObject* owner) {
    // Changes that come from the list's own writes are ignored here. PVTracksChangeData refreshes
    // the edited row itself when it ends.
    if (ChangingTrack || !FTrackRows || !FTrackRows->View) return;
    ChangingTrack = true;
    // Clears the flag on each way out, an exception included; left set, it would make the list
    // ignore all later changes.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{ChangingTrack};
    auto* voice = dynamic_cast<TQVVoice*>(sender);
    const bool second = voice && owner && owner == voice->SecondStaff();
    if (TECPropertyNode* row = TrackRow(sender, second)) FillTrackRow(*row, sender, second);
    // A voice's name and instrument show in its second row too.
    if (voice && !second)
        if (TECPropertyNode* row = TrackRow(voice, true)) FillTrackRow(*row, voice, true);
}

// Compares the rows the score calls for with those in the view. If they agree, the rows are only
// filled again, so the nodes, the open branches and the selection stay; otherwise the whole list
// is built anew.
void TFFileEditor::RebuildTrackList() {
    if (!FTrackRows || !FTrackRows->View) return;
    TQVTrackRows& rows = *FTrackRows;
    TECPropertyView& view = *rows.View;
    // The rows the score asks for, in order, as (object, second staff, depth).
    struct TWanted {
        TQVObject* Object;
        bool Second;
        int Level;
        TQVObject* Owner = nullptr;
    };
    std::vector<TWanted> wanted;
    for (int p = 0; p < QVScore->GetPieceCount(); ++p) {
        TQVPiece* piece = QVScore->GetPiece(p);
        wanted.push_back({piece, false, 0});
        for (int a = 0; a < piece->GetPartCount(); ++a) {
            TQVPart* part = piece->GetPart(a);
            wanted.push_back({part, false, 1});
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                wanted.push_back({staff, false, 2});
                if (!ListsVoicesOf(staff)) continue;
                for (int v = 0; v < staff->GetVoiceCount(); ++v) {
                    TQVVoice* voice = staff->GetVoice(v);
                    // The owner is given for second rows alone, since AddTrackRow tells them from
                    // home rows by it. The depth runs from 0 for a piece to 3 for a voice and is
                    // compared with the node's level.
                    wanted.push_back({voice, voice->Staff() != staff, 3, voice->Staff() != staff ? staff : nullptr});
                }
            }
        }
    }
    // The rows there are, in the same walk.
    std::vector<TWanted> present;
    // Visits each row before its children, the order in which the wanted rows were listed, so the
    // two lists can be compared place by place.
    std::function<void(TECPropertyNode*)> visit = [&](TECPropertyNode* row) {
        present.push_back({TrackObject(row), rows.IsSecondRow(row), row->Level(), nullptr});
        for (int i = 0; i < row->GetCount(); ++i) visit(row->GetItem(i));
    };
    for (int i = 0; i < view.GetNodeCount(); ++i) visit(view.GetNode(i));
    // A difference in length counts as unequal too, so an added or missing row at the end is
    // noticed.
    const bool same = std::equal(wanted.begin(), wanted.end(), present.begin(), present.end(),
                                 [](const TWanted& a, const TWanted& b) {
                                     return a.Object == b.Object && a.Second == b.Second && a.Level == b.Level;
                                 });
    if (same) {
        for (const TWanted& w : wanted)
            if (TECPropertyNode* row = TrackRow(w.Object, w.Second)) FillTrackRow(*row, w.Object, w.Second);
    } else {
        // Built again from the score, keeping which rows were open and
        // which was current.
        std::vector<const TQVObject*> expanded;
        // Objects are remembered, not rows, because the rows are about to be deleted. The pointers
        // are later used only to look up the new rows, so an object that has gone is simply not
        // found.
        for (const auto& [object, row] : rows.Rows)
            if (row->Expanded()) expanded.push_back(object);
        const TQVObject* current = TrackObject(view.GetCurrentNode());
        const bool was = SelectingTrack;
        // Clearing and selecting rows would otherwise move the score's cursor through
        // PVTracksSelectCell.
        SelectingTrack = true;
        rows.ClearRows();
        // The wanted list has each parent ahead of its children, as AddTrackRow requires.
        for (const TWanted& w : wanted) AddTrackRow(w.Object, w.Owner);
        for (const TQVObject* object : expanded)
            if (TECPropertyNode* row = TrackRow(object)) row->SetExpanded(true);
        // The lookup is for the home row, so a voice whose second row was current has its home row
        // selected after a rebuild.
        if (TECPropertyNode* row = TrackRow(current)) view.SelectNode(row);
        SelectingTrack = was;
    }
    // The order matters: UpdateTrackEnabled takes the bold off the rows it touches and
    // UpdateTrackFonts then sets it where it belongs.
    UpdateTrackEnabled();
    UpdateTrackFonts(false);
}

// --- cells into the model --------------------------------------------------------------------

void TFFileEditor::PVTracksChangeData(TECPropertyNode& node) {
    // Writes the edited cell into the score. The flag also stops the fills made here from coming
    // back as new edits.
    if (ChangingTrack || !PVTracks) return;
    ChangingTrack = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{ChangingTrack};
    TQVObject* object = TrackObject(&node);
    if (!object || FHost.IsDocumentProtected(*this)) {
        // In a protected document the typed value is replaced by the stored one and nothing is
        // written.
        if (object) FillTrackRow(node, object, FTrackRows->IsSecondRow(&node));
        return;
    }
    // The event names the row but not the column, so the column is the grid's current one.
    const int col = PVTracks->Col();
    auto* part = dynamic_cast<TQVPart*>(object);
    auto* staff = dynamic_cast<TQVStaff*>(object);
    auto* voice = dynamic_cast<TQVVoice*>(object);
    const bool second = FTrackRows->IsSecondRow(&node);
    // The cell shows the stored value again when the edit is refused.
    struct TShowStored {
        // Filled from the model on each return below, so an accepted edit shows its stored form
        // and a refused one the old value. It is destroyed before reset, so ChangingTrack is still
        // set while it writes the cells.
        TFFileEditor& Form;
        TECPropertyNode& Row;
        TQVObject* Object;
        bool Second;
        ~TShowStored() {
            // An exception leaving a destructor would end the program, so a failed refresh is
            // dropped.
            try {
                Form.FillTrackRow(Row, Object, Second);
            } catch (...) {
            }
        }
    } showStored{*this, node, object, second};

    if (col == TrackColumn::Name) {
        // A typed voice name, one undo step; the caption shown for a voice
        // without a name changes nothing, an empty cell clears the name.
        if (!voice) return;
        const std::string name = node.Caption().toStdString();
        // Without the second comparison, leaving the cell of an unnamed voice unchanged would turn
        // its numbered caption into a real name that no longer follows its place.
        if (name == voice->Name() || name == TrackCaption(voice, &node)) return;
        RunPropertyStep(*QVScore, ObjectKind::Voice, voice, [&](TQVUndoRecord*) { voice->SetName(name); });
        return;
    }
    const QVariant value = node.GetValue(col - 1);
    if (col == TrackColumn::Mute) {
        const bool mute = value.toBool();
        // Each kind keeps its own mute flag. A second row does not write the voice's.
        if (part) part->SetMute(mute);
        else if (staff) staff->SetMute(mute);
        else if (voice && !second) voice->SetMute(mute);
        return;
    }
    if ((!part && !voice) || (voice && second)) return;
    // Matches the cells FillTrackRow locks: a voice first needs an instrument of its own before
    // its channel, volume or pan can be set.
    if (voice && col != TrackColumn::Instrument && !voice->HasOwnTimbre()) return;
    // The text of the cell: empty abandons, "--" or "-" is not set (255),
    // else a number within the column's range.
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return;
    const bool none = text == NotSet || text == QStringLiteral("-");
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    if (!none && !isNumber) return;
    switch (col) {
    case TrackColumn::Instrument:
        // "--" takes the voice's own timbre away. A part always has a timbre, so for it the text
        // is ignored.
        if (none) {
            if (voice) voice->SetTimbre(OwnTimbreNone);
            return;
        }
        // The cell counts from 1 and the score from 0: 1 is stored as 0 and 128 as 127, while 0
        // and 129 are refused.
        if (number < 1 || number > 128) return;
        if (part) part->SetTimbre(static_cast<uint8_t>(number - 1));
        else voice->SetTimbre(static_cast<uint8_t>(number - 1));
        return;
    case TrackColumn::Channel:
        // A channel cannot be unset, so "--" is refused along with numbers outside 1 to 16. A
        // typed 10 is stored as 9.
        if (none || number < 1 || number > 16) return;
        if (part) part->SetChannel(static_cast<uint8_t>(number - 1));
        else voice->SetChannel(static_cast<uint8_t>(number - 1));
        return;
    case TrackColumn::Volume:
    case TrackColumn::Pan: {
        // Volume and pan are stored as typed, without a shift, and 255 lies outside their range of
        // 0 to 127, so it can mark the unset state.
        if (!none && (number < 0 || number > 127)) return;
        const auto byte = static_cast<uint8_t>(none ? 255 : number);
        if (col == TrackColumn::Volume) {
            if (part) part->SetVolume(byte);
            else voice->SetVolume(byte);
        } else {
            if (part) part->SetPan(byte);
            else voice->SetPan(byte);
        }
        return;
    }
    default:
        return;
    }
}

void TFFileEditor::PVTracksEditButtonClick() {
    // The button's action depends on the current column: a chooser for the instrument or the
    // device and channel, or a slider popup for volume and pan. Pieces and staves have nothing to
    // choose.
    if (!PVTracks || FHost.IsDocumentProtected(*this)) return;
    TECPropertyNode* node = PVTracks->GetCurrentNode();
    TQVObject* object = TrackObject(node);
    auto* part = dynamic_cast<TQVPart*>(object);
    auto* voice = dynamic_cast<TQVVoice*>(object);
    if (!part && !voice) return;
    const int col = PVTracks->Col();
    if (col == TrackColumn::Instrument) {
        // A program of -1 stands for a voice without its own timbre.
        int program = part ? part->Timbre() : voice->HasOwnTimbre() ? voice->Timbre() : -1;
        // The bank-select word of the part or voice (the chooser's MSB and
        // LSB boxes).
        int bank = part ? part->InstrumentId() : static_cast<uint16_t>(voice->InstrumentId());
        bool chosen = false;
        // When the ChooseTrackInstrument callback is set, it is asked and no dialog is made. The
        // device and the volume columns have callbacks of the same kind.
        if (ChooseTrackInstrument) {
            chosen = ChooseTrackInstrument(object, program, bank);
        } else {
            TFChooseTembr dialog(voice != nullptr, FHost.DialogParent());
            dialog.setWindowTitle(QStringLiteral("MIDI instruments"));
            dialog.SetProgram(program);
            dialog.SetBank(bank);
            chosen = ExecDialog(dialog) == QDialog::Accepted;
            program = dialog.Program();
            bank = dialog.GetBank();
        }
        if (!chosen) return;
        // Keeps the low 16 bits. A voice stores them as a signed number, so 0x8001 becomes -32767
        // there; the cast to uint16_t on reading above gives 32769 back.
        const auto word = static_cast<uint16_t>(bank & 0xFFFF);
        // For a part a program outside 0 to 127 drops the whole choice, bank included. For a voice
        // it means no timbre of its own, and the bank is still stored.
        if (part && program >= 0 && program <= 127) {
            part->SetInstrumentId(word);
            part->SetTimbre(static_cast<uint8_t>(program));
        } else if (voice) {
            voice->SetInstrumentId(static_cast<int16_t>(word));
            voice->SetTimbre(program >= 0 && program <= 127 ? static_cast<uint8_t>(program) : OwnTimbreNone);
        }
        // The row follows through the score's change event (locks included).
        return;
    }
    if (col == TrackColumn::Channel) {
        int deviceRow = part ? part->PlayDevice() : voice->PlayDevice();
        int channel = part ? part->Channel() : voice->Channel();
        bool chosen = false;
        if (ChooseTrackDevice) {
            chosen = ChooseTrackDevice(object, deviceRow, channel);
        } else if (TQVPlaybackModule* module = FHost.PlaybackModule()) {
            TFChooseDevice dialog(*module, FHost.DialogParent());
            dialog.setWindowTitle(QStringLiteral("Devices"));
            dialog.SetDeviceRow(deviceRow);
            dialog.SetChannel(channel);
            chosen = dialog.exec() == QDialog::Accepted;
            deviceRow = dialog.GetDeviceRow();
            channel = dialog.GetChannel();
        }
        // Channels are counted from 0 here, unlike in the cell, so 0 to 15 is the whole range.
        if (!chosen || channel < 0 || channel > 15) return;
        if (part) {
            part->SetPlayDevice(static_cast<int16_t>(deviceRow));
            part->SetChannel(static_cast<uint8_t>(channel));
        } else {
            voice->SetPlayDevice(static_cast<int16_t>(deviceRow));
            voice->SetChannel(static_cast<uint8_t>(channel));
        }
        QVScore->Relayout(0, -1, -1);
        return;
    }
    if (col == TrackColumn::Volume || col == TrackColumn::Pan) {
        bool number = false;
        const QString text = node->GetValue(col - 1).toString().trimmed();
        int value = text.toInt(&number);
        // A cell showing "--" is no number and is passed as -1, which VolumePanChanged turns back
        // into "--".
        if (!number) value = -1;
        const QRect cell = PVTracks->CellRect(col, PVTracks->Row());
        // QRect's bottomRight lies on the last pixel inside the cell: with a left edge of 100 and
        // a width of 24 it is at 123, and adding 1 gives the corner just outside.
        const QPoint topRight = PVTracks->viewport()->mapToGlobal(cell.bottomRight() + QPoint(1, 1));
        if (ShowVolumeBalance) {
            ShowVolumeBalance(value, topRight);
            return;
        }
        auto* popup = new TFVolumeBalance;
        popup->SetValue(value);
        popup->OnSelect = [this](QWidget*, int v) { Guarded([&] { VolumePanChanged(v); }); };
        popup->ShowAt(topRight);
    }
}

void TFFileEditor::VolumePanChanged(int value) {
    if (!PVTracks) return;
    // The cell is looked up when the value arrives, so it is the row and column current at that
    // moment that change. PVTracksChangeData then checks protection and range as for a typed
    // value.
    TECPropertyNode* node = PVTracks->GetCurrentNode();
    const int col = PVTracks->Col();
    if (!node || (col != TrackColumn::Volume && col != TrackColumn::Pan)) return;
    // Through the grid's change event into the model.
    node->SetValue(col - 1, value < 0 ? QVariant(NotSet) : QVariant(value));
}

// --- row and cursor --------------------------------------------------------------------------

void TFFileEditor::PVTracksSelectCell(int, int row, bool& canSelect) {
    canSelect = true;
    // The flag is set while the program itself selects a row, and the cursor must not follow then.
    // The title rows stand for no object.
    if (SelectingTrack || !PVTracks || row < PVTracks->FixedRows()) return;
    TECPropertyNode* node = PVTracks->GetRowNode(row - PVTracks->FixedRows());
    TQVObject* object = TrackObject(node);
    TQVWindow* window = QVWindow;
    if (!object || !window) return;
    // Moving the cursor can raise the window's active change; with the flag set,
    // TrackActiveChanged does not select a row in answer to the click.
    SelectingTrack = true;
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{SelectingTrack};
    // The cursor's present place is the starting point, and a row replaces only its own level and
    // those above it. With the cursor on voice 1, choosing a staff row sets piece, part and staff
    // and passes voice 1 on.
    int piece = window->FCursorPiece, part = window->FCursorPart, staff = window->FCursorStaff,
        voice = window->FCursorVoice;
    if (auto* p = dynamic_cast<TQVPiece*>(object)) {
        piece = QVScore->IndexOfPiece(p);
    } else if (auto* a = dynamic_cast<TQVPart*>(object)) {
        piece = QVScore->IndexOfPiece(a->Piece());
        part = a->Piece()->IndexOfPart(a);
    } else if (auto* s = dynamic_cast<TQVStaff*>(object)) {
        piece = QVScore->IndexOfPiece(s->Part()->Piece());
        part = s->Part()->Piece()->IndexOfPart(s->Part());
        staff = s->Part()->IndexOfStaff(s);
    } else if (auto* v = dynamic_cast<TQVVoice*>(object)) {
        // A click on a second row puts the cursor on the second staff, with the voice's index in
        // that staff.
        TQVStaff* rowStaff = RowStaff(*v, FTrackRows->IsSecondRow(node));
        piece = QVScore->IndexOfPiece(rowStaff->Part()->Piece());
        part = rowStaff->Part()->Piece()->IndexOfPart(rowStaff->Part());
        staff = rowStaff->Part()->IndexOfStaff(rowStaff);
        voice = v->GetIndex(rowStaff);
    }
    // A negative index means that an object was not found in its parent, and the cursor then stays
    // where it is.
    if (piece < 0 || part < 0 || staff < 0 || voice < 0) return;
    window->SetCursorPosition(window->FCursorPage, piece, part, window->FCursorMeasure, staff, voice,
                              window->FCursorTick, window->FCursorLine);
    FHost.UpdateActions();
    SelectedTrackRow = row;
}

void TFFileEditor::TrackActiveChanged(TQVVoice* voice) {
    if (!FTrackRows || !FTrackRows->View) return;
    TQVWindow* window = GetActiveWindow();
    if (!SelectingTrack && voice) {
        // A voice on two staves is shown by its second row when the cursor stands on a staff other
        // than its home staff.
        const bool second =
            voice->SecondStaff() && window && voice->Staff() && window->FCursorStaff != voice->Staff()->StaffIndex();
        TECPropertyNode* row = TrackRow(voice, second);
        // The second row can be missing, for instance when that staff does not list its voices;
        // the home row is taken then.
        if (!row) row = TrackRow(voice);
        if (!row) return;
        if (PVTracks->GetCurrentNode() != row) {
            // The cursor is already in place, so PVTracksSelectCell must not set it again from
            // this selection.
            SelectingTrack = true;
            PVTracks->SelectNode(row);
            SelectingTrack = false;
        }
    }
    if (window) {
        // Kept as a plain address that is only compared, so the rows' enabled state is worked out
        // again when the cursor enters another system and not at each move.
        const void* system = window->GetCurrentSystem();
        if (system != FTrackRows->System) {
            FTrackRows->System = system;
            UpdateTrackEnabled();
        }
    }
    UpdateTrackFonts(false);
}

// Greys the rows of staves that the current system does not show. Staves without a line in that
// system keep the state they had.
void TFFileEditor::UpdateTrackEnabled() {
    TQVWindow* window = GetActiveWindow();
    if (!window || !FTrackRows) return;
    TQVCalcSystem* system = window->GetCurrentSystem();
    if (!system || !system->Page) return;
    // The last staff row belongs to the system, so the bound is inclusive; the test below ends the
    // loop if the page holds fewer rows.
    for (int r = system->FirstStaffRow; r <= system->LastStaffRow; ++r) {
        if (r < 0 || r >= static_cast<int>(system->Page->Staves.size())) break;
        const TQVCalcStaff* row = system->Page->Staves[static_cast<size_t>(r)].get();
        if (!row || !row->Staff) continue;
        const bool shown = row->Flags & 1;
        auto apply = [&](TECPropertyNode* node) {
            if (!node) return;
            node->SetEnabled(shown);
            TQVFont font = node->Font();
            // Bold is taken off here because UpdateTrackFonts without force returns early in the
            // composition view and would leave old bold rows standing.
            font.Bold = false;
            node->SetFont(font);
        };
        TECPropertyNode* staffRow = TrackRow(row->Staff);
        apply(staffRow);
        if (!staffRow) continue;
        // The voice rows follow the staff row they stand under, second rows included.
        for (int i = 0; i < staffRow->GetCount(); ++i) apply(staffRow->GetItem(i));
    }
}

void TFFileEditor::UpdateTrackFonts(bool force) {
    if (!FTrackRows || !FTrackRows->View) return;
    TQVWindow* window = GetActiveWindow();
    const TQVViewStyle style = QVScore->ViewStyle();
    // In the composition view no part or voice stands out, so there is nothing to mark unless the
    // caller forces a pass.
    if (!force && (!window || style == TQVViewStyle::vsComposition)) return;
    // If this stays null, no row's object equals it and the pass below takes the bold off all part
    // and voice rows.
    const TQVObject* bold = nullptr;
    if (window) {
        if (style == TQVViewStyle::vsPart) bold = window->GetCurrentPart();
        else if (QVScore->GetEffectiveViewStyle() == TQVViewStyle::vsVoice) bold = window->GetCurrentVoice();
    }
    auto apply = [&](TECPropertyNode* row) {
        TQVObject* object = TrackObject(row);
        // Piece and staff rows keep their font, as only a part or a voice can be the one in view.
        if (!dynamic_cast<TQVPart*>(object) && !dynamic_cast<TQVVoice*>(object)) return;
        TQVFont font = row->Font();
        font.Bold = object == bold;
        row->SetFont(font);
    };
    for (const auto& entry : FTrackRows->Rows) apply(entry.second);
    // Second rows are included so that a voice on two staves turns bold in both places.
    for (const auto& entry : FTrackRows->SecondRows) apply(entry.second);
}

} // namespace qv
