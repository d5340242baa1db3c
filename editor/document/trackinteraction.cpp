// What the user does with the rows of the track list: mute all from the
// mute column's title, solo, the menu, reordering by a drag or by Move
// up/down, and the rows following the score's deletes and moves.
#include "editor/document/tracklist.h"

#include "controls/grids/propertyview.h"
#include "controls/menus/contextmenu.h"
#include "controls/menus/menuitem.h"
#include "controls/menus/menuwindow.h"
#include "controls/messageblock.h"
#include "editing/editing.h"
#include "editor/document/fileeditor.h"
#include "controls/trackbar/imagetrack.h"
#include "editor/document/lanes/soundlane.h"
#include "model/movement.h"
#include "model/part.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/voice.h"
#include "scorewindow/window.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include <vector>

namespace qv {

namespace {

// Every part, staff and voice that has a row (a voice once).
template <class TVisit> void ForEachTrackObject(TQVScore& score, TVisit&& visit) {
    // The visitor is handed one object per call, in the argument of its kind, with null in the
    // other two, so it has to test which one is set. A part comes before its staves and a staff
    // before its voices.
    for (int p = 0; p < score.GetPieceCount(); ++p) {
        TQVPiece* piece = score.GetPiece(p);
        for (int a = 0; a < piece->GetPartCount(); ++a) {
            TQVPart* part = piece->GetPart(a);
            visit(part, nullptr, nullptr);
            for (int s = 0; s < part->GetStaffCount(); ++s) {
                TQVStaff* staff = part->GetStaff(s);
                visit(nullptr, staff, nullptr);
                // A voice spread over two staves stands in the voice lists of both. It is visited
                // from its home staff alone, so that it comes once.
                for (int v = 0; v < staff->GetVoiceCount(); ++v)
                    if (staff->GetVoice(v)->Staff() == staff) visit(nullptr, nullptr, staff->GetVoice(v));
            }
        }
    }
}

} // namespace

// --- the mouse on the tree -----------------------------------------------------------------------

bool TQVTrackRows::eventFilter(QObject* watched, QEvent* event) {
    // Forwarding marks the press that this filter sends back to the same viewport. Without the
    // test that event would enter here again and be forwarded without end.
    if (!View || watched != View->viewport() || Forwarding) return false;
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    bool used = false;
    // The lambda returns nothing, so its answer leaves through used: true keeps the event from the
    // grid, false lets the grid handle it as usual.
    FEditor.Guarded([&] {
        if (type == QEvent::MouseMove) {
            // The move goes to the form first, because that call may turn a press into a drag, and
            // Dragging then decides whether the grid still sees this event.
            if (mouse->buttons() & Qt::LeftButton) FEditor.PVTracksMouseMove(at.x(), at.y());
            used = Dragging;
            return;
        }
        if (type == QEvent::MouseButtonRelease) {
            // Dragging has to be read before PVTracksMouseUp, which resets it. Read afterwards, it
            // would hand the release of a drag to the grid as an ordinary click.
            used = Dragging;
            FEditor.PVTracksMouseUp(at.x(), at.y());
            return;
        }
        int col = 0, row = 0;
        // The mute column's title is the track list's own click.
        if (View->MouseToCell(at, col, row) && row < View->FixedRows() && col == TrackColumn::Mute &&
            mouse->button() == Qt::LeftButton) {
            FEditor.MuteAllClick();
            used = true;
            return;
        }
        // The grid moves its current cell first, then the form reads it.
        Forwarding = true;
        // The event is delivered to the grid here and used is then set to true, so the grid gets
        // the press once and its current node is already the pressed row when PVTracksMouseDown
        // asks for it.
        QApplication::sendEvent(View->viewport(), event);
        Forwarding = false;
        used = true;
        if (View)
            FEditor.PVTracksMouseDown(mouse->button(), mouse->modifiers(), type == QEvent::MouseButtonDblClick,
                                      at.x(), at.y());
    });
    return used;
}

// A left press only arms a possible drag, which PVTracksMouseMove starts and PVTracksMouseUp ends.
// A right press opens the menu, and a double click runs the row's properties.
void TFFileEditor::PVTracksMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, bool doubleClick, int x,
                                     int y) {
    if (!PVTracks || !FTrackRows) return;
    int col = 0, row = 0;
    if (!PVTracks->MouseToCell(QPoint(x, y), col, row)) return;
    // The event filter handles a left press on the mute title itself and returns before it calls
    // this method, so one press toggles the mutes once.
    if (row < PVTracks->FixedRows()) {
        if (col == TrackColumn::Mute && button == Qt::LeftButton) MuteAllClick();
        return;
    }
    // This is the grid's current node and not the one under the point; the two agree because the
    // filter lets the grid move its current cell first.
    TECPropertyNode* node = PVTracks->GetCurrentNode();
    // A double click opens the row's properties through the main form's
    // command (the selection has already put the cursor on the row).
    if (doubleClick) {
        if (button == Qt::LeftButton) RunTrackProperties(node);
        return;
    }
    if (button == Qt::LeftButton) {
        FTrackRows->Pressed = node;
        FTrackRows->PressPoint = QPoint(x, y);
        FTrackRows->Dragging = false;
        FTrackRows->DropTarget = nullptr;
        return;
    }
    // The menu opens over a row that carries an object. The fixed rows are subtracted because node
    // rows are counted from the first row below the title.
    if (button == Qt::RightButton && TrackObject(PVTracks->GetRowNode(row - PVTracks->FixedRows())))
        ShowTracksMenu(x, y);
}

// Finds the host's action by the kind of the row's object and triggers it. A null node, an action
// the host does not have or a disabled one leaves everything as it is.
void TFFileEditor::RunTrackProperties(const TECPropertyNode* node) {
    const TQVObject* object = TrackObject(node);
    const char* command = nullptr;
    if (dynamic_cast<const TQVPiece*>(object)) command = "APieceProperties";
    else if (dynamic_cast<const TQVPart*>(object)) command = "APartProperties";
    else if (dynamic_cast<const TQVStaff*>(object)) command = "AStaffProperties";
    else if (dynamic_cast<const TQVVoice*>(object)) command = "AVoiceProperties";
    if (!command) return;
    if (QAction* action = FHost.FindAction(command); action && action->isEnabled()) action->trigger();
}

// The items' states are worked out each time the menu opens, from the active voice and the score's
// view style, so they need no upkeep in between.
void TFFileEditor::ShowTracksMenu(int x, int y) {
    TQVVoice* voice = QVScore->GetActiveVoice();
    if (QAction* two = FHost.FindAction("AVoiceTwoStaves")) two->setEnabled(voice && voice->CanAddSecondStaff());
    if (QAction* one = FHost.FindAction("AVoiceOneStaff")) one->setEnabled(voice && voice->SecondStaff());
    MIEntireDocument->SetChecked(QVScore->ViewStyle() == TQVViewStyle::vsComposition);
    MIActivePartOnly->SetChecked(QVScore->ViewStyle() == TQVViewStyle::vsPart);
    const QPoint at = PVTracks->viewport()->mapToGlobal(QPoint(x, y));
    CMTracks->Popup(at.x(), at.y(), PVTracks, true);
}

void TFFileEditor::PVTracksMouseMove(int x, int y) {
    TQVTrackRows* rows = FTrackRows.get();
    if (!rows || !rows->Pressed || !PVTracks) return;
    // A drag starts once the pointer is 4 pixels from the press, counted as horizontal plus
    // vertical distance: 2 and 1 make 3 and are still a click, 2 and 2 start the drag. Once
    // started, it goes on even if the pointer returns to its starting point.
    if (!rows->Dragging && (QPoint(x, y) - rows->PressPoint).manhattanLength() < 4) return;
    rows->Dragging = true;
    int col = 0, row = 0;
    TECPropertyNode* target = nullptr;
    // Over the title or outside the cells the target stays null, which gives the forbidden cursor
    // below.
    if (PVTracks->MouseToCell(QPoint(x, y), col, row) && row >= PVTracks->FixedRows())
        target = PVTracks->GetRowNode(row - PVTracks->FixedRows());
    rows->DropTarget = target;
    PVTracks->viewport()->setCursor(target && PVTracksDragOver(rows->Pressed, target) ? Qt::DragMoveCursor
                                                                                        : Qt::ForbiddenCursor);
}

void TFFileEditor::PVTracksMouseUp(int x, int y) {
    TQVTrackRows* rows = FTrackRows.get();
    if (!rows) return;
    // The drag state is copied and reset before anything else, so it is already clear while the
    // drop asks its question and moves rows. The drop target is found again from the release
    // point.
    TECPropertyNode* dragged = rows->Pressed;
    const bool dragging = rows->Dragging;
    rows->Pressed = nullptr;
    rows->Dragging = false;
    if (PVTracks) PVTracks->viewport()->unsetCursor();
    if (!dragging || !dragged || !PVTracks) return;
    int col = 0, row = 0;
    if (!PVTracks->MouseToCell(QPoint(x, y), col, row) || row < PVTracks->FixedRows()) return;
    PVTracksDragDrop(dragged, PVTracks->GetRowNode(row - PVTracks->FixedRows()));
}

// --- drag and drop -------------------------------------------------------------------------------

bool TFFileEditor::PVTracksDragOver(TECPropertyNode* dragged, TECPropertyNode* target) const {
    // Tells whether a drop would be accepted; the cursor shape and the drop itself both rely on
    // it. An object goes onto its own kind or onto the kind that holds it, and a piece cannot be
    // dragged at all.
    TQVObject* from = TrackObject(dragged);
    TQVObject* to = TrackObject(target);
    if (!from || !to || from == to || dynamic_cast<TQVPiece*>(from)) return false;
    // A part must have a sibling in its piece, so that a move to another piece cannot leave the
    // old one without parts. Staves and voices follow the same rule below.
    if (auto* part = dynamic_cast<TQVPart*>(from))
        return (dynamic_cast<TQVPiece*>(to) || dynamic_cast<TQVPart*>(to)) && part->Piece()->GetPartCount() > 1;
    if (auto* staff = dynamic_cast<TQVStaff*>(from))
        return (dynamic_cast<TQVPart*>(to) || dynamic_cast<TQVStaff*>(to)) && staff->Part()->GetStaffCount() > 1;
    if (dynamic_cast<TQVVoice*>(from)) {
        // The voices of the staff the dragged row stands under.
        auto* staff = static_cast<TQVStaff*>(TrackObject(dragged->Parent()));
        return (dynamic_cast<TQVStaff*>(to) || dynamic_cast<TQVVoice*>(to)) && staff && staff->GetVoiceCount() > 1;
    }
    return false;
}

// Each accepted drop asks first and then becomes one editing call. A drop on a container passes -1
// as the place, while a drop on a sibling uses that sibling's place.
void TFFileEditor::PVTracksDragDrop(TECPropertyNode* dragged, TECPropertyNode* target) {
    if (!PVTracksDragOver(dragged, target) || FHost.IsDocumentProtected(*this)) return;
    TQVObject* from = TrackObject(dragged);
    TQVObject* to = TrackObject(target);
    // Puts the value in place of the first %s of the message; a text without one is shown
    // unchanged. Any answer other than yes cancels the move.
    auto ask = [&](int number, const std::string& value) {
        std::string text = Message(number);
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, value);
        return FHost.ShowMessage(Message(61), text, 1, mbYes | mbNo) == mrYes;
    };
    auto name = [&](TQVObject* object) {
        const TECPropertyNode* row = TrackRow(object);
        return row ? row->Caption().toStdString() : std::string();
    };
    TQVEditing& editing = EditingOf(*QVScore);
    // Every move acts on the cursor's object: the dragged row is current.
    if (auto* part = dynamic_cast<TQVPart*>(from)) {
        if (auto* piece = dynamic_cast<TQVPiece*>(to)) {
            if (ask(62, name(piece))) editing.MovePartToPiece(piece, -1);
            return;
        }
        // The cast holds because PVTracksDragOver accepts nothing but a piece or a part as the
        // target of a part.
        auto* other = static_cast<TQVPart*>(to);
        if (!ask(62, name(other))) return;
        // Within one piece the move is a signed distance: part 3 dropped on part 1 gives 1 - 3 =
        // -2. Into another piece it is the target's own index.
        if (other->Piece() == part->Piece()) editing.MovePart(other->PartIndex() - part->PartIndex());
        else editing.MovePartToPiece(other->Piece(), other->Piece()->IndexOfPart(other));
        return;
    }
    if (auto* staff = dynamic_cast<TQVStaff*>(from)) {
        if (auto* part = dynamic_cast<TQVPart*>(to)) {
            if (ask(63, std::to_string(part->PartIndex() + 1))) editing.MoveStaffToPart(part, -1);
            return;
        }
        auto* other = static_cast<TQVStaff*>(to);
        const int otherIndex = other->Part()->IndexOfStaff(other);
        // Indexes count from 0 while the question shows them from 1, so the staff at index 0 is
        // asked about as 1.
        if (!ask(63, std::to_string(otherIndex + 1))) return;
        if (other->Part() == staff->Part()) editing.MoveStaff(otherIndex - staff->Part()->IndexOfStaff(staff));
        else editing.MoveStaffToPart(other->Part(), otherIndex);
        return;
    }
    auto* voice = static_cast<TQVVoice*>(from);
    // The staff comes from the parent row and not from the voice, because a voice spread over two
    // staves has a row under each and its index can differ between them.
    auto* voiceStaff = static_cast<TQVStaff*>(TrackObject(dragged->Parent()));
    const int voiceIndex = voice->GetIndex(voiceStaff);
    if (!ask(64, std::to_string(voiceIndex + 1))) return;
    if (auto* staff = dynamic_cast<TQVStaff*>(to)) {
        editing.MoveVoiceToStaff(staff, -1);
        return;
    }
    auto* targetStaff = static_cast<TQVStaff*>(TrackObject(target->Parent()));
    auto* other = static_cast<TQVVoice*>(to);
    const int otherIndex = other->GetIndex(targetStaff);
    // As with parts, a distance within the same staff and an index in another: voice 0 dropped on
    // voice 2 of its staff moves by 2.
    if (targetStaff == voiceStaff) editing.MoveVoice(otherIndex - voiceIndex);
    else editing.MoveVoiceToStaff(targetStaff, otherIndex);
}

// --- menu commands -------------------------------------------------------------------------------

void TFFileEditor::MoveTrack(int delta) {
    // Works on the current row, with a delta of -1 for up and 1 for down. Without a current row
    // the object is null, each cast fails and nothing moves.
    if (!PVTracks || FHost.IsDocumentProtected(*this)) return;
    TQVObject* object = TrackObject(PVTracks->GetCurrentNode());
    TQVEditing& editing = EditingOf(*QVScore);
    if (dynamic_cast<TQVPiece*>(object)) editing.MovePiece(delta);
    else if (dynamic_cast<TQVPart*>(object)) editing.MovePart(delta);
    else if (dynamic_cast<TQVStaff*>(object)) editing.MoveStaff(delta);
    else if (dynamic_cast<TQVVoice*>(object)) editing.MoveVoice(delta);
}

void TFFileEditor::AMoveUpExecute() { MoveTrack(-1); }

void TFFileEditor::AMoveDownExecute() { MoveTrack(1); }

void TFFileEditor::SetAllMutes(bool mute) {
    if (FHost.IsDocumentProtected(*this)) return;
    ForEachTrackObject(*QVScore, [mute](TQVPart* part, TQVStaff* staff, TQVVoice* voice) {
        if (part) part->SetMute(mute);
        if (staff) staff->SetMute(mute);
        if (voice) voice->SetMute(mute);
    });
}

void TFFileEditor::MuteAllClick() {
    // The stored state is applied and then flipped, so successive clicks on the title alternate
    // between muting and unmuting.
    SetAllMutes(FMuteAllState);
    FMuteAllState = !FMuteAllState;
}

void TFFileEditor::MIAllClick() {
    FMuteAllState = false;
    SetAllMutes(false);
}

void TFFileEditor::ASoloExecute() {
    if (FHost.IsDocumentProtected(*this)) return;
    // Everything is muted first and the active part, staff and voice are then released together,
    // since each has a mute flag of its own that this call has just set.
    SetAllMutes(true);
    if (TQVPart* part = QVScore->GetActivePart()) part->SetMute(false);
    if (TQVStaff* staff = QVScore->GetActiveStaff()) staff->SetMute(false);
    if (TQVVoice* voice = QVScore->GetActiveVoice()) voice->SetMute(false);
}

// --- the score's deletes and moves -----------------------------------------------------------------

void TFFileEditor::QVScoreDeleteItem(TQVObject* sender, TQVObject* owner) {
    // Removes the row while the object still exists, as its type is needed to find the row. An
    // object without a row gives null, which FreeRow accepts.
    if (!FTrackRows || !FTrackRows->View) return;
    if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // The owner tells which of a voice's two rows goes: a staff other than the home staff
        // means the second row, anything else the home row.
        const bool second = ownerStaff && ownerStaff != voice->Staff();
        FTrackRows->FreeRow(TrackRow(voice, second));
        return;
    }
    FTrackRows->FreeRow(TrackRow(sender));
}

void TFFileEditor::QVScoreItemMoved(TQVObject* sender, TQVObject* owner) {
    if (!FTrackRows || !FTrackRows->View) return;
    int index = -1;
    bool second = false;
    if (auto* piece = dynamic_cast<TQVPiece*>(sender)) index = QVScore->IndexOfPiece(piece);
    else if (auto* part = dynamic_cast<TQVPart*>(sender)) index = part->Piece()->IndexOfPart(part);
    else if (auto* staff = dynamic_cast<TQVStaff*>(sender)) index = staff->Part()->IndexOfStaff(staff);
    else if (auto* voice = dynamic_cast<TQVVoice*>(sender)) {
        auto* ownerStaff = dynamic_cast<TQVStaff*>(owner);
        // The second row is chosen only if there is one; otherwise the home row is placed by the
        // voice's index in its home staff.
        second = ownerStaff && ownerStaff != voice->Staff() && TrackRow(voice, true);
        index = voice->GetIndex(second ? ownerStaff : voice->Staff());
    }
    TECPropertyNode* row = TrackRow(sender, second);
    if (!row || index < 0) return;
    const bool was = SelectingTrack;
    // Moving a row can move the grid's selection too. The flag keeps PVTracksSelectCell from
    // setting the score's cursor by it, and the former value is put back in case a caller had
    // already set it.
    SelectingTrack = true;
    row->SetIndex(index);
    SelectingTrack = was;
    // Captions numbered by their place follow.
    if (TECPropertyNode* parent = row->Parent()) {
        // One move shifts the numbers of its neighbours: when the first of three unnamed staves
        // goes to the end, all three captions change.
        for (int i = 0; i < parent->GetCount(); ++i) {
            TECPropertyNode* sibling = parent->GetItem(i);
            FillTrackRow(*sibling, TrackObject(sibling), FTrackRows->IsSecondRow(sibling));
        }
    } else {
        // Pieces have no parent row, so the top-level nodes are the siblings here, and none of
        // them can be a second row.
        for (int i = 0; i < PVTracks->GetNodeCount(); ++i)
            FillTrackRow(*PVTracks->GetNode(i), TrackObject(PVTracks->GetNode(i)), false);
    }
}

// --- the volume track of the sound lanes ----------------------------------------------------------------

void TFFileEditor::ITSoundVolumeChange(TECImageTrack& sender) {
    // Positions above 100 are cut to 100, so 120 sets 100, and each sound lane gets the same
    // value.
    for (TQVSoundEditor* lane : SoundLanes()) lane->SetCurrentVolume(std::min(sender.Position(), 100));
}

} // namespace qv
