// The track list of the shown score: rows of its pieces, parts, staves and
// voices built from the score's events while it loads, edits of mute,
// volume and pan written into the model, and the row and the cursor kept
// together in both directions.
#include "viewer/tracklist.h"

#include "controls/common/imagelist.h"
#include "controls/globals/nametables.h"
#include "controls/grids/propertyview.h"
#include "controls/language/language.h"
#include "editor/tools/popups/pagepopups.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"
#include "viewer/viewermodule.h"

#include <QImage>
#include <QPainter>

#include <unordered_set>
#include <vector>

namespace qv {

namespace {

// Stands in volume and pan cells for the model value 255. PVTracksChangeData and
// PVTracksEditButtonClick compare cell text with it, so showing and reading back a missing value
// both rest on this one constant.
const QString NotSet = QStringLiteral("--");

// 255 becomes the text "--", while 100 becomes the number 100. The cell therefore holds either a
// text or an int, which is why readers of it go through toString first.
QVariant ByteOrNone(uint8_t value) { return value == 255 ? QVariant(NotSet) : QVariant(int(value)); }

// The language texts of the rows' captions.
enum TTrackText : int { ttPieceSeparate = 10, ttPiece = 11, ttStaff = 13, ttVoice = 14 };

// Restores a flag when the scope ends.
struct TFlagScope {
    // A reference, so the flag has to outlive the scope object.
    bool& Flag;
    bool Old;
    // The earlier value is kept rather than assumed false: a scope nested in another leaves the
    // flag set for the outer one. The destructor also runs on early returns and exceptions, which
    // the handlers below rely on.
    explicit TFlagScope(bool& flag) : Flag(flag), Old(flag) { Flag = true; }
    ~TFlagScope() { Flag = Old; }
};

// An index without a case gives a fully transparent picture, not an error.
QImage TrackListPicture(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 50, 80);
    p.setPen(QPen(ink, 1.2));
    switch (index) {
    case ViewerTrack::MuteImage: // a loudspeaker, struck through
    case ViewerTrack::VolumeImage: // a loudspeaker
        p.setBrush(QColor(140, 150, 170));
        p.drawPolygon(QPolygonF({QPointF(2, 6), QPointF(5, 6), QPointF(9, 3), QPointF(9, 13), QPointF(5, 10),
                                 QPointF(2, 10)}));
        if (index == ViewerTrack::MuteImage) {
            p.setPen(QPen(QColor(200, 30, 30), 1.6));
            p.drawLine(QPointF(10, 4), QPointF(15, 12));
        } else {
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree from three o'clock, so this runs from
            // -50 to +50 degrees: a sound wave opening to the right.
            p.drawArc(QRectF(6, 4, 7, 8), -50 * 16, 100 * 16);
        }
        break;
    case ViewerTrack::PanImage: // left and right
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawLine(QPointF(2, 8), QPointF(5, 5));
        p.drawLine(QPointF(2, 8), QPointF(5, 11));
        p.drawLine(QPointF(14, 8), QPointF(11, 5));
        p.drawLine(QPointF(14, 8), QPointF(11, 11));
        break;
    case ViewerTrack::PieceImage: // a page
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        // The text lines lie at y = 5, 8 and 11, inside the page's outline.
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(5, 5 + 3 * i), QPointF(11, 5 + 3 * i));
        break;
    case ViewerTrack::PartImage: // keys
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 4.5, 13, 8));
        p.setBrush(ink);
        for (double x : {4.5, 8.0, 11.5}) p.drawRect(QRectF(x - 0.8, 4.5, 1.6, 4.5));
        break;
    case ViewerTrack::StaffImage: // staff lines
        // Without antialiasing the one pixel lines stay sharp. They fall on y = 3, 6, 9, 12 and
        // 15, the last being the bottom row of the 16 pixel picture.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(ink, 1));
        for (int i = 0; i < 5; ++i) p.drawLine(QPoint(1, 3 + 3 * i), QPoint(14, 3 + 3 * i));
        break;
    case ViewerTrack::VoiceImage: // a note
        p.setBrush(ink);
        p.drawEllipse(QPointF(6.5, 12), 2.5, 1.8);
        p.drawLine(QPointF(9, 12), QPointF(9, 3));
        break;
    default:
        break;
    }
    return image;
}

} // namespace

TECImageList* MakeViewerTrackImages(QObject* owner) {
    auto* list = new TECImageList(16, 16, owner);
    // Starts at 0 although the first picture constant is 2: positions 0 and 1 are filled with
    // blanks so that each ViewerTrack constant is also the picture's position in the list.
    for (int i = 0; i <= ViewerTrack::VoiceImage; ++i) list->Add(TrackListPicture(i));
    return list;
}

// Sets up the grid and ties it to the score and the cursor window. PVTracks, QVScore and CMWindow
// are used at once, so they must exist before this call, and the score must raise its add events
// after it, since rows come only from those events.
void TFViewerModule::CreateTrackList() {
    TECPropertyView& view = *PVTracks;
    view.SetImages(MakeViewerTrackImages(&view));
    view.SetDefaultRowHeight(18);
    view.SetColor(0xF1EEEC);
    view.SetFixedColor(0xDDF2F8);
    view.SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
                    goAlwaysShowEditor);
    view.SetAutoExpand(true);
    view.setToolTip(QStringLiteral("Mute"));
    view.SetColCount(ViewerTrack::Count);
    view.SetColumnCount(ViewerTrack::Count);
    struct TColumnDesign {
        const char* Hint;
        int Image;
        int Width;
        TPropEditType Type;
        TPropEditStyle Style;
    };
    // Indexed by the ViewerTrack column constants, so the order of the entries must follow them. A
    // new column needs an entry here as well; a missing one would be filled with zeros and a null
    // hint.
    static const TColumnDesign design[ViewerTrack::Count] = {
        {"Name", -1, 179, etString, esReadOnly},
        {"Mute", ViewerTrack::MuteImage, 24, etBoolean, esEdit},
        {"Volume", ViewerTrack::VolumeImage, 24, etInteger, esEllipsis},
        {"Pan", ViewerTrack::PanImage, 20, etInteger, esEllipsis},
    };
    for (int c = 0; c < ViewerTrack::Count; ++c) {
        TECPropertyColumn& column = *view.Column(c);
        column.SetHint(QString::fromLatin1(design[c].Hint));
        if (c == ViewerTrack::Name) column.SetCaption(QStringLiteral("Name"));
        else column.SetImageIndex(design[c].Image);
        column.SetWidth(design[c].Width);
        column.SetEditType(design[c].Type);
        column.SetEditStyle(design[c].Style);
        // Only Volume and Pan, the columns with the ellipsis style, carry a button.
        if (c >= ViewerTrack::Volume) column.SetButtonWidth(16);
    }
    // Keeps a std::exception from leaving an event callback and hands it to ReportError instead.
    // Each lambda below holds its own copy, so the handlers stay valid after this method returns.
    auto guarded = [this](const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            ReportError(e);
        }
    };
    // The event names only the row; the column is taken from the grid's current one.
    view.OnChangeData = [this, guarded](TECPropertyNode& node) {
        guarded([&] { PVTracksChangeData(&node, PVTracks->Col()); });
    };
    view.OnEditButtonClick = [this, guarded](TECPropertyView&) {
        guarded([&] { PVTracksEditButtonClick(PVTracks->GetCurrentNode(), PVTracks->Col()); });
    };
    // Here rows are counted with the fixed title rows, while GetRowNode counts without them: with
    // one fixed row, grid row 3 is node row 2. Title rows are left out before the subtraction
    // could go negative.
    view.OnSelectCell = [this, guarded](TECPropertyView&, int, int row, bool& canSelect) {
        canSelect = true;
        if (row < PVTracks->FixedRows()) return;
        guarded([&] { PVTracksSelectCell(PVTracks->GetRowNode(row - PVTracks->FixedRows())); });
    };
    view.viewport()->installEventFilter(this);

    // Each object of the score arrives here singly, and its row is added under the row of its
    // parent.
    QVScore->OnAddItem = [this, guarded](TQVObject* item, TQVObject* owner) {
        guarded([&] { QVScoreAddItem(item, owner); });
    };
    QVScore->OnItemChanged = [this, guarded](TQVObject* item, TQVObject* owner) {
        guarded([&] { QVScoreItemChanged(item, owner); });
    };
    // Raised inside the object's destructor: only its address is used.
    QVScore->OnDeleteItem = [this](TQVObject* item, TQVObject* owner) { QVScoreDeleteItem(item, owner); };
    CMWindow->OnActiveChanged = [this, guarded](TQVVoice* voice) { guarded([&] { CMWindowActiveChanged(voice); }); };
}

// The two maps and FValueNode point at nodes of the grid, so they are emptied together with it. An
// entry left behind would also make QVScoreAddItem take an object at the same address for one
// already listed.
void TFViewerModule::ClearTrackRows() {
    FTrackRows.clear();
    FSecondRows.clear();
    FValueNode = nullptr;
    PVTracks->ClearFrom(0);
}

// The item serves only as a key of the row maps and is never cast, as its derived parts may
// already be destroyed. An object without a row gives a null row, which FreeTrackRow ignores.
void TFViewerModule::QVScoreDeleteItem(const TQVObject* item, const TQVObject* owner) {
    // A voice leaving its second staff comes with that staff as owner; every
    // other object, and a voice leaving its own staff, without one.
    FreeTrackRow(TrackRow(item, owner != nullptr));
}

void TFViewerModule::FreeTrackRow(TECPropertyNode* row) {
    if (!row) return;
    // The row goes with its children: none of them is found again.
    std::unordered_set<const TECPropertyNode*> gone;
    // A stack instead of recursion; the whole subtree must be gathered before the delete, while
    // the children can still be reached.
    std::vector<const TECPropertyNode*> pending{row};
    while (!pending.empty()) {
        const TECPropertyNode* node = pending.back();
        pending.pop_back();
        gone.insert(node);
        for (int i = 0; i < node->GetCount(); ++i)
            pending.push_back(node->GetItem(i));
    }
    // The maps are keyed by object, not by row, so both are searched in full. A part's row may
    // hold staves, voices and second rows of voices, with entries in either map. Taking the
    // iterator that erase returns keeps the loop valid.
    for (auto* rows : {&FTrackRows, &FSecondRows})
        for (auto it = rows->begin(); it != rows->end();)
            it = gone.count(it->second) ? rows->erase(it) : std::next(it);
    // A volume popup may still be open for this row; with the pointer cleared, VolumeBalanceDone
    // drops its answer.
    if (gone.count(FValueNode)) FValueNode = nullptr;
    delete row;
}

// A voice spread over two staves has two rows for one object, hence two maps. A null object is not
// found and gives null, so callers may pass a missing piece, part or staff directly.
TECPropertyNode* TFViewerModule::TrackRow(const TQVObject* object, bool secondStaff) const {
    const auto& rows = secondStaff ? FSecondRows : FTrackRows;
    const auto found = rows.find(object);
    return found == rows.end() ? nullptr : found->second;
}

// Both rows of a voice carry the same object in Data, so the object alone cannot tell them apart;
// the node itself is compared.
bool TFViewerModule::IsSecondTrackRow(const TECPropertyNode* row) const {
    if (!row) return false;
    const auto found = FSecondRows.find(static_cast<const TQVObject*>(row->Data()));
    return found != FSecondRows.end() && found->second == row;
}

// An object's own name comes first, where pieces and parts have one. Numbers shown count from 1:
// the piece at index 0 without a name gets the language text followed by "1".
std::string TFViewerModule::TrackCaption(TQVObject* object, bool secondStaff) const {
    auto text = [this](int index) { return FLProgramModule->GetLanguageString(index); };
    if (auto* piece = dynamic_cast<TQVPiece*>(object)) {
        if (!piece->Name().empty()) return piece->Name();
        return text(piece->Separate() ? ttPieceSeparate : ttPiece) + std::to_string(QVScore->IndexOfPiece(piece) + 1);
    }
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        if (!part->Name().empty()) return part->Name();
        // Channels count from 0, so 9 is the MIDI percussion channel 10. It is tested before the
        // timbre, which would otherwise give the name of a melodic instrument.
        if (part->Channel() == 9) return "Drums";
        return InstrumentName(part->Timbre());
    }
    if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        // Within a part the staves are numbered afresh; a staff without a part falls back on its
        // own index.
        const int index = staff->Part() ? staff->Part()->IndexOfStaff(staff) : staff->StaffIndex();
        return text(ttStaff) + std::to_string(index + 1);
    }
    if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        (void)secondStaff;
        return text(ttVoice) + std::to_string(voice->VoiceNumber() + 1);
    }
    return {};
}

// Copies the model's values into the cells, without touching the caption. A staff has only mute; a
// piece matches no branch and keeps its cells empty.
void TFViewerModule::FillTrackValues(TECPropertyNode& row, TQVObject* object, bool secondStaff) {
    if (auto* part = dynamic_cast<TQVPart*>(object)) {
        row.SetValue(ViewerTrack::Mute - 1, part->Mute());
        row.SetValue(ViewerTrack::Volume - 1, ByteOrNone(part->Volume()));
        row.SetValue(ViewerTrack::Pan - 1, ByteOrNone(part->Pan()));
    } else if (auto* staff = dynamic_cast<TQVStaff*>(object)) {
        row.SetValue(ViewerTrack::Mute - 1, staff->Mute());
    } else if (auto* voice = dynamic_cast<TQVVoice*>(object)) {
        // Editing rights are set anew on every call, because they follow the voice's state. First
        // row with its own timbre: mute, volume and pan can be edited; without one: mute only;
        // second row: none of them, though it shows the same values.
        const bool own = voice->HasOwnTimbre();
        row.SetEditable(ViewerTrack::Mute, !secondStaff);
        row.SetEditable(ViewerTrack::Volume, !secondStaff && own);
        row.SetEditable(ViewerTrack::Pan, !secondStaff && own);
        row.SetValue(ViewerTrack::Mute - 1, voice->Mute());
        row.SetValue(ViewerTrack::Volume - 1, ByteOrNone(voice->Volume()));
        row.SetValue(ViewerTrack::Pan - 1, ByteOrNone(voice->Pan()));
    }
}

// Adds one row for an object unless it has one already, so a repeated event does no harm. The
// parent's row is looked up, not created: parents must be announced before their children, or the
// row is added without a parent.
void TFViewerModule::QVScoreAddItem(TQVObject* item, TQVObject* owner) {
    auto add = [&](TECPropertyNode* parent, int index, int image, bool second) {
        TECPropertyNode* row = PVTracks->AddNode(parent, QString(), esReadOnly, item);
        (second ? FSecondRows : FTrackRows)[item] = row;
        row->SetImageIndex(image);
        // Every cell starts locked; the branches below then open the ones that their kind of
        // object can change.
        for (int c = 0; c < ViewerTrack::Count; ++c) row->SetEditable(c, false);
        row->SetCaption(QString::fromStdString(TrackCaption(item, second)));
        const int siblings = parent ? parent->GetCount() : 0;
        // The count already includes the new row: with three siblings, indexes 0 to 2 are
        // accepted. An index of -1 or one past the end leaves the row where AddNode put it.
        if (index >= 0 && (parent ? index < siblings : true)) row->SetIndex(index);
        return row;
    };
    if (auto* piece = dynamic_cast<TQVPiece*>(item)) {
        if (TrackRow(piece, false)) return;
        TECPropertyNode* row = add(nullptr, QVScore->IndexOfPiece(piece), ViewerTrack::PieceImage, false);
        row->SetExpanded(false);
    } else if (auto* part = dynamic_cast<TQVPart*>(item)) {
        if (TrackRow(part, false)) return;
        TECPropertyNode* parent = TrackRow(part->Piece(), false);
        TECPropertyNode* row = add(parent, part->Piece() ? part->Piece()->IndexOfPart(part) : -1, ViewerTrack::PartImage, false);
        for (int c : {ViewerTrack::Mute, ViewerTrack::Volume, ViewerTrack::Pan}) row->SetEditable(c, true);
        FillTrackValues(*row, part, false);
    } else if (auto* staff = dynamic_cast<TQVStaff*>(item)) {
        if (TrackRow(staff, false)) return;
        TECPropertyNode* parent = TrackRow(staff->Part(), false);
        TECPropertyNode* row =
            add(parent, staff->Part() ? staff->Part()->IndexOfStaff(staff) : -1, ViewerTrack::StaffImage, false);
        row->SetEditable(ViewerTrack::Mute, true);
        FillTrackValues(*row, staff, false);
    } else if (auto* voice = dynamic_cast<TQVVoice*>(item)) {
        // Raised again with the second staff as owner when the voice is
        // spread onto it: that row goes under the second staff.
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // True only when the owner is the voice's second staff and not also its own. A null owner
        // or the voice's own staff leads to the first row.
        const bool second = ownerStaff && ownerStaff != voice->Staff() && ownerStaff == voice->SecondStaff();
        if (TrackRow(voice, second)) return;
        TQVStaff* staff = second ? ownerStaff : voice->Staff();
        TECPropertyNode* parent = TrackRow(staff, false);
        // The index is asked of the staff this row hangs under, as a voice's place may differ
        // between its two staves.
        TECPropertyNode* row = add(parent, staff ? voice->GetIndex(staff) : -1, ViewerTrack::VoiceImage, second);
        FillTrackValues(*row, voice, second);
    }
}

// Brings captions and values of all known rows up to date with the model; no rows are added, moved
// or removed. TrackGuard is held so that filling a cell cannot be taken for an edit and written
// back.
void TFViewerModule::RefreshTrackRows() {
    TFlagScope guard(TrackGuard);
    for (const bool second : {false, true})
        for (const auto& [object, row] : second ? FSecondRows : FTrackRows) {
            auto* item = const_cast<TQVObject*>(object);
            row->SetCaption(QString::fromStdString(TrackCaption(item, second)));
            FillTrackValues(*row, item, second);
        }
}

// The way from model to grid, the counterpart of PVTracksChangeData. Both test and set TrackGuard,
// so a change made by one is not answered by the other.
void TFViewerModule::QVScoreItemChanged(TQVObject* item, TQVObject* owner) {
    if (TrackGuard || FDestroying) return;
    TFlagScope guard(TrackGuard);
    if (auto* part = dynamic_cast<TQVPart*>(item)) {
        TECPropertyNode* row = TrackRow(part, false);
        if (!row) return;
        if (!part->Name().empty()) row->SetCaption(QString::fromStdString(part->Name()));
        else if (part->Timbre() <= 128) row->SetCaption(QString::fromStdString(InstrumentName(part->Timbre())));
        FillTrackValues(*row, part, false);
        return;
    }
    auto* voice = dynamic_cast<TQVVoice*>(item);
    // The same test as in QVScoreAddItem: for a voice the owner picks which of its two rows is
    // refreshed; everything else has only a first row.
    const bool second = voice && owner && owner == voice->SecondStaff() && owner != voice->Staff();
    TECPropertyNode* row = TrackRow(item, second);
    if (!row) return;
    row->SetCaption(QString::fromStdString(TrackCaption(item, second)));
    FillTrackValues(*row, item, second);
}

// The way from grid to model, for typed values and for those of the popup. A value is read from
// the cell, checked and passed to the part, staff or voice behind the row.
void TFViewerModule::PVTracksChangeData(TECPropertyNode* node, int column) {
    if (TrackGuard || !node) return;
    TFlagScope guard(TrackGuard);
    auto* object = static_cast<TQVObject*>(node->Data());
    auto* part = dynamic_cast<TQVPart*>(object);
    auto* staff = dynamic_cast<TQVStaff*>(object);
    auto* voice = dynamic_cast<TQVVoice*>(object);
    const bool second = IsSecondTrackRow(node);
    try {
        if (column == ViewerTrack::Mute) {
            // Turns away piece rows and the second rows of voices, whose mute cell is locked.
            if (!node->GetEditable(ViewerTrack::Mute)) return;
            const bool mute = node->GetValue(ViewerTrack::Mute - 1).toBool();
            if (part) part->SetMute(mute);
            else if (staff) staff->SetMute(mute);
            else if (voice && !second) voice->SetMute(mute);
            return;
        }
        if (column != ViewerTrack::Volume && column != ViewerTrack::Pan) return;
        // Past this point the row is a part or a voice, so the branches below may use voice
        // whenever part is null.
        if (!part && !voice) return;
        if (voice && !node->GetEditable(column)) return;
        const QString text = node->GetValue(column - 1).toString().trimmed();
        if (text.isEmpty()) return;
        // Either dash clears the value. toInt gives 0 for text that is no number, so isNumber is
        // needed to tell "abc" from a real 0.
        const bool none = text == NotSet || text == QStringLiteral("-");
        bool isNumber = false;
        const int number = text.toInt(&isNumber);
        if (!none && !isNumber) return;
        // Volume and pan are MIDI values: anything outside 0..127 is no value.
        if (!none && (number < 0 || number > 127)) return;
        // "64" is stored as 64 and "-" as 255; "200" and "abc" have returned before this line, so
        // the cast cannot cut a number short.
        const auto byte = static_cast<uint8_t>(none ? 255 : number);
        if (column == ViewerTrack::Volume) {
            if (part) part->SetVolume(byte);
            else voice->SetVolume(byte);
            // The model's own answer is shown, not the typed text. It has to be written here
            // because QVScoreItemChanged ignores events while TrackGuard is set; a typed "-" turns
            // into "--" this way once the model holds 255.
            node->SetValue(column - 1, ByteOrNone(part ? part->Volume() : voice->Volume()));
        } else {
            if (part) part->SetPan(byte);
            else voice->SetPan(byte);
            node->SetValue(column - 1, ByteOrNone(part ? part->Pan() : voice->Pan()));
        }
    } catch (...) {
        // A refused value leaves the model as it was.
    }
}

// Moves the score's cursor to the object of the chosen row. FSelectingTrack stays set meanwhile,
// so that CMWindowActiveChanged does not answer the cursor's move by selecting a row again.
void TFViewerModule::PVTracksSelectCell(TECPropertyNode* node) {
    if (FSelectingTrack || !node || FDestroying) return;
    auto* object = static_cast<TQVObject*>(node->Data());
    TQVWindow* window = CMWindow;
    if (!object || !window) return;
    TFlagScope selecting(FSelectingTrack);
    // Starts from the present cursor, and each kind of row replaces only what it determines: a
    // piece row changes the piece alone, a part row piece and part, a voice row all four.
    int piece = window->FCursorPiece, part = window->FCursorPart, staff = window->FCursorStaff,
        voice = window->FCursorVoice;
    // A staff without a part leaves all three indexes as they are; a part without a piece still
    // gives the staff's index.
    auto placeStaff = [&](TQVStaff* s) {
        TQVPart* p = s->Part();
        piece = p && p->Piece() ? QVScore->IndexOfPiece(p->Piece()) : piece;
        part = p && p->Piece() ? p->Piece()->IndexOfPart(p) : part;
        staff = p ? p->IndexOfStaff(s) : staff;
    };
    if (auto* p = dynamic_cast<TQVPiece*>(object)) {
        piece = QVScore->IndexOfPiece(p);
    } else if (auto* a = dynamic_cast<TQVPart*>(object)) {
        if (!a->Piece()) return;
        piece = QVScore->IndexOfPiece(a->Piece());
        part = a->Piece()->IndexOfPart(a);
    } else if (auto* s = dynamic_cast<TQVStaff*>(object)) {
        placeStaff(s);
    } else if (auto* v = dynamic_cast<TQVVoice*>(object)) {
        // The staff of the parent row: under the second staff, that one.
        TQVStaff* rowStaff = IsSecondTrackRow(node) && v->SecondStaff() ? v->SecondStaff() : v->Staff();
        if (!rowStaff) return;
        placeStaff(rowStaff);
        voice = v->GetIndex(rowStaff);
    }
    // One negative index, from the cursor or from a lookup that found nothing, cancels the whole
    // move.
    if (piece < 0 || part < 0 || staff < 0 || voice < 0) return;
    // Page, measure, tick and line are passed back unchanged, so the cursor keeps its place in
    // time.
    window->SetCursorPosition(window->FCursorPage, piece, part, window->FCursorMeasure, staff, voice,
                              window->FCursorTick, window->FCursorLine);
}

// Gives all rows with an editable mute cell the same state instead of flipping each. With
// MuteAllNext true, a muted part and a sounding staff both end up muted, and the next call unmutes
// both.
void TFViewerModule::PVTracksMuteAll() {
    const bool mute = MuteAllNext;
    {
        // Events raised by the SetMute calls are ignored under this guard, so the loop sets cell
        // and model itself.
        TFlagScope guard(TrackGuard);
        for (int i = 0; i < PVTracks->GetRowCount(); ++i) {
            TECPropertyNode* row = PVTracks->GetRowNode(i);
            auto* object = row ? static_cast<TQVObject*>(row->Data()) : nullptr;
            // Piece rows have nothing to mute; a voice's second row shows its first.
            if (!object || dynamic_cast<TQVPiece*>(object) || !row->GetEditable(ViewerTrack::Mute)) continue;
            row->SetValue(ViewerTrack::Mute - 1, mute);
            if (auto* part = dynamic_cast<TQVPart*>(object)) part->SetMute(mute);
            else if (auto* staff = dynamic_cast<TQVStaff*>(object)) staff->SetMute(mute);
            else if (auto* voice = dynamic_cast<TQVVoice*>(object)) voice->SetMute(mute);
        }
    }
    MuteAllNext = !MuteAllNext;
    PVTracks->viewport()->update();
}

// Opens the value popup and returns at once. The popup later reports nothing but a number, so row
// and column are remembered for VolumeBalanceDone.
void TFViewerModule::PVTracksEditButtonClick(TECPropertyNode* node, int column) {
    if (!node || (column != ViewerTrack::Volume && column != ViewerTrack::Pan)) return;
    FValueNode = node;
    FValueColumn = column;
    const QString text = node->GetValue(column - 1).toString().trimmed();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // -1 tells the popup that no value is set: "--" or an empty cell gives -1, "90" gives 90.
    const int value = text.isEmpty() || text == NotSet || text == QStringLiteral("-") || !isNumber ? -1 : number;
    auto* popup = new TFVolumeBalance();
    // The popup is created without a parent, so closing it is what frees it.
    popup->setAttribute(Qt::WA_DeleteOnClose, true);
    popup->SetValue(value);
    popup->OnSelect = [this](QWidget*, int chosen) { VolumeBalanceDone(chosen); };
    // RowIndex leaves out the fixed rows and CellRect counts them, the reverse of the step in
    // OnSelectCell.
    const int row = node->RowIndex() + PVTracks->FixedRows();
    const QRect cell = PVTracks->CellRect(column, row);
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. The popup hangs
    // below the cell with right edges aligned: for a corner at x = 227 and a width of 100 it
    // covers 127 to 226.
    const QPoint corner = PVTracks->viewport()->mapToGlobal(QPoint(cell.right() + 1, cell.bottom() + 1));
    popup->move(corner.x() - popup->width(), corner.y());
    popup->show();
    FValuePopup = popup;
}

// Takes the popup's choice along the same path as typing: the cell is filled first, because
// PVTracksChangeData reads the value from there. A negative choice becomes "--" and so 255 in the
// model. The remembered row is null if it was removed in the meantime.
void TFViewerModule::VolumeBalanceDone(int value) {
    TECPropertyNode* node = FValueNode;
    if (!node || PVTracks->GetRowCount() == 0) return;
    node->SetValue(FValueColumn - 1, value < 0 ? QVariant(NotSet) : QVariant(value));
    PVTracksChangeData(node, FValueColumn);
}

// The way from cursor to list, the reverse of PVTracksSelectCell. Nothing happens without an
// active voice or while a row selection is itself moving the cursor.
void TFViewerModule::CMWindowActiveChanged(TQVObject* object) {
    auto* voice = dynamic_cast<TQVVoice*>(object);
    if (!voice || FSelectingTrack) return;
    bool second = false;
    if (voice->SecondStaff() && voice->Staff() && CMWindow) {
        TQVPart* part = voice->Staff()->Part();
        // For a voice on two staves the cursor's staff decides: if its own staff has index 0 and
        // the cursor stands on staff 1, the row under the second staff is chosen.
        second = part && CMWindow->FCursorStaff != part->IndexOfStaff(voice->Staff());
    }
    TECPropertyNode* row = TrackRow(voice, second);
    // A row that is already current is not selected again, and a voice without a row leaves the
    // selection alone.
    if (!row || PVTracks->GetCurrentNode() == row) return;
    PVTracks->SelectNode(row);
}

} // namespace qv
