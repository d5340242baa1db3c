// Dragging the selection in a score window: the outlines while the mouse
// moves (the drag point kept in each symbol's zone, the provisional offsets,
// the exclusive-or guides) and the drop (notes change pitch or string,
// symbols their offsets or their place, page objects their page), one undo
// step that gives the saved score back.
#include <gtest/gtest.h>

#include "editing/editing.h"
#include "editing/placementfields.h"
#include "layout/layoutengine.h"
#include "layout/layoutrecords.h"
#include "model/chord.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/page.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/score.h"
#include "model/staff.h"
#include "model/text.h"
#include "model/undo.h"
#include "model/voice.h"
#include "platform/base/streams.h"
#include "scorewindow/window.h"

#include <QDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;

namespace {

// Both installers run as part of this constant's initialization, before gtest starts a test. The
// value itself is not read.
const bool DragItemsServicesInstalled = (InstallLayoutEngine(), InstallEditing(), true);

// One piece of one part (one staff) in two 4/4 measures with a treble clef,
// shown in a window at zoom 100.
struct TDragScore {
    TQVScore score;
    // Members are initialized in the order they are declared, and each of these objects takes the
    // one above it as its argument: the piece needs the score, the part the piece, the staff the
    // part. Reordering the lines would pass pointers that are not set yet.
    TQVPiece* piece = new TQVPiece(&score);
    TQVPart* part = new TQVPart(piece);
    TQVStaff* staff = new TQVStaff(part);
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    // Null until Show creates the window as a child of host. Qt deletes a child widget together
    // with its parent, so it is not deleted separately.
    TQVWindow* window = nullptr;
    // The three counters are raised by the handlers set in the constructor: score changed,
    // recalculation asked for, and protection reported to the user.
    int changed = 0;
    int recalculated = 0;
    int told = 0;

    TDragScore() {
        // Adds voices until there is one, so the loop does nothing if the staff already comes with
        // a voice. Note reads the id of voice 0 and relies on it.
        while (staff->GetVoiceCount() < 1)
            staff->AddNewVoice();
        // The argument is the highest index needed, so 1 gives two measures. The columns are
        // extended to match.
        part->EnsureMeasure(1);
        piece->EnsureColumn(1);
        auto* time = static_cast<TQVMark*>(CreateItem(itTimeSignature, piece->GetColumn(0)));
        // Beats go in the high byte and the beat unit in the low byte, here 4 and 4.
        time->SetValueWord((4 << 8) | 4);
        score.InitDefaultClef(CreateItem(itClef, Measure()));
        score.OnChanged = [this](TQVObject*) { ++changed; };
        score.OnRecalculate = [this](TQVObject*) { ++recalculated; };
        score.TellProtect = [this](TQVObject*) { ++told; };
    }
    // Deleting the host takes the window with it while the score that the window shows, and the
    // counters its handlers raise, still exist.
    ~TDragScore() { host.reset(); }

    TQVMeasure* Measure(int index = 0) const { return part->GetMeasure(index); }

    // Duration and Length get the same value, as for a note without dots or tuplet. The pitch byte
    // holds the octave in its upper four bits and the step in its lower four; Index turns it into
    // one number.
    TQVNote* Note(int tick, int duration, int pitch, int measure = 0) {
        TQVItem* item = CreateItem(itNote, Measure(measure));
        TQVRecord& r = item->Data();
        r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
        r.SetU16(NoteRec::Duration, static_cast<uint16_t>(duration));
        r.SetU16(NoteRec::Length, static_cast<uint16_t>(duration));
        r.SetU8(NoteRec::Pitch, static_cast<uint8_t>(pitch));
        TQVVoiceRef ref;
        ref.VoiceId = static_cast<uint16_t>(staff->GetVoice(0)->VoiceId());
        item->VoiceRef = ref;
        return static_cast<TQVNote*>(item);
    }
    TQVMark* Mark(uint8_t type, int tick, uint8_t value = 0, int measure = 0) {
        auto* mark = static_cast<TQVMark*>(CreateItem(type, Measure(measure)));
        mark->Data().SetU16(MarkRec::Position, static_cast<uint16_t>(tick));
        mark->SetValue(value);
        return mark;
    }
    // Returns the first clef in the first measure's list, or null if there is none. The
    // constructor puts one there.
    TQVMark* Clef() const {
        for (TQVItem* item : Measure()->Items())
            if (item->ItemType() == itClef) return static_cast<TQVMark*>(item);
        return nullptr;
    }

    // Items are added before this call, because the layout made here creates the entries that
    // Entry, Select and Drag look up. The score is laid out first and then handed to the window,
    // and rendering comes last, when the pages are known.
    void Show() {
        score.Relayout(0, -1, -1);
        host->resize(1000, 700);
        window = new TQVWindow(host.get());
        window->setGeometry(0, 0, 1000, 700);
        window->SetScore(&score);
        window->UpdatePages();
        score.SetActiveWindow(window);
        window->FDragViewStyle = static_cast<uint8_t>(TQVViewStyle::vsAll);
        window->RenderPending();
    }
    // The layout item that shows a score item.
    TQVCalcItem* Entry(const TQVItem* item) const {
        // The direct pointer is used when the item has one. Otherwise the column layouts are
        // searched for the element that shows the item.
        if (item->LayoutItem) return item->LayoutItem;
        // A column's layout pointer can be null, which the inner loop tests before reading from
        // it. Its bound is ItemCount, the number of entries in use.
        for (const auto& column : piece->ColumnLayouts())
            for (size_t i = 0; column && i < column->ItemCount; ++i)
                if (column->Items[i]->Kind == CalcKind::Element && column->Items[i]->Item == item)
                    return column->Items[i].get();
        return nullptr;
    }
    void Select(const std::vector<TQVItem*>& items) {
        for (TQVItem* item : items) {
            ASSERT_NE(Entry(item), nullptr);
            window->SelectItem(Entry(item), false);
        }
    }
    // An armed selection drag from the centre of an item, the mouse now
    // (dx, dy) further.
    void Drag(TQVItem* grabbed, int dx, int dy) {
        // Sets the fields of a drag that is already under way, without sending mouse events. The
        // origin is the centre of the item's rectangle in client pixels. The caller then runs
        // DrawDragFeedback to get the outlines.
        TQVWindow& w = *window;
        TQVCalcItem* entry = Entry(grabbed);
        const TQVPixelRect r = w.CalcItemRect(*entry, entry->Rect, true);
        w.FLastSelected = entry;
        w.FSelectDrag = true;
        w.FDragMoving = true;
        w.FDragWaiting = false;
        w.FDragOrigin = QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        w.FDragPoint = w.FDragOrigin + QPoint(dx, dy);
    }
    // The distance between two staff lines in pixels on the item's own row. It reads LayoutItem
    // without a test, so the item has to be laid out already.
    int Space(const TQVItem* item) const { return window->GetStaffSpacePixels(item->LayoutItem->Row); }

    std::vector<uint8_t> Bytes() {
        TQVMemoryStream s;
        score.SaveToStream(s);
        return s.Data();
    }
};

// Where two saved scores first differ ("" when they are equal).
std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Skips the part the two have in common. If one is a beginning of the other, i stops at the
    // shorter size and the size test below still reports a difference. For sizes 10 and 12 with
    // ten equal bytes the text starts with "at byte 10:".
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size()) return "";
    std::string text = "at byte " + std::to_string(i) + ":";
    // Lists byte pairs from up to eight before the difference to seven after it. The condition
    // keeps the unsigned subtraction from wrapping when the difference lies within the first eight
    // bytes.
    for (size_t k = i > 8 ? i - 8 : 0; k < i + 8 && k < a.size() && k < b.size(); ++k)
        text += " " + std::to_string(a[k]) + "/" + std::to_string(b[k]);
    return text;
}

// Counts diatonic steps, seven to an octave. 0x54 gives 5 * 7 + 4 = 39. Steps can then be added
// across an octave boundary, which the packed byte does not allow.
int Index(const TQVNote& note) {
    const uint8_t p = note.GetPitchByte(false);
    return (p >> 4) * 7 + (p & 15);
}

// --- the drop --------------------------------------------------------------------------------

struct TDropCase {
    // Shown through SCOPED_TRACE, so that a failure inside the shared loop names its row.
    std::string Name;
    // Builds, shows and selects; returns the drag in pixels.
    std::function<QPoint(TDragScore&)> Setup;
    // Runs right after the drop and before the undo, so it sees the moved items.
    std::function<void(TDragScore&)> Check;
    bool Step = true; // one undo step (else none and no Changed)
};

TEST(DraggingItems, DropEdgeCasesEachOneUndoStepThatRestoresTheScore) {
    // The lambdas capture these three by reference to pass items from a Setup to its Check. Each
    // row has a score of its own, so a row that reads one of them in Check has to set it in its
    // own Setup; the pointer left by the previous row is no longer valid.
    TQVNote* note = nullptr;
    TQVMark* mark = nullptr;
    int before = 0;
    const std::vector<TDropCase> cases = {
        {"one staff space up raises a note two steps; a selected dynamic stays",
         [&](TDragScore& s) {
             note = s.Note(0, 128, 0x50);
             mark = s.Mark(itDynamic, 0, 5);
             s.Show();
             s.Select({note, mark});
             // Read after Show, so it is the offset that the finished layout works with. The check
             // compares against this value and not against zero.
             before = SymbolOffsetY(*mark, TQVViewStyle::vsComposition);
             return QPoint(7, -s.Space(note));
         },
         [&](TDragScore&) {
             // 0x50 is index 35. One staff space covers a line and a gap, which is two steps, so
             // 37 is expected. The dynamic was selected too but keeps its place, because a drag
             // that contains a note changes pitches.
             EXPECT_EQ(Index(*note), 5 * 7 + 2);
             EXPECT_EQ(SymbolOffsetY(*mark, TQVViewStyle::vsComposition), before);
             EXPECT_EQ(SymbolOffsetX(*mark, TQVViewStyle::vsComposition), 0);
         }},
        {"two staff spaces down lower a note four steps",
         [&](TDragScore& s) {
             // 0x54 is index 39, and two spaces down make four steps, which leads to 35, the value
             // of 0x50.
             note = s.Note(128, 128, 0x54);
             s.Show();
             s.Select({note});
             return QPoint(0, 2 * s.Space(note));
         },
         [&](TDragScore&) { EXPECT_EQ(Index(*note), 5 * 7 + 4 - 4); }},
        {"a note at index 57 dragged up stays and records nothing",
         [&](TDragScore& s) {
             // Octave 8 and step 1 give 8 * 7 + 1 = 57. Three spaces up would lead to 63, but the
             // note has to stay at 57, and with nothing changed there must be no undo step either.
             note = s.Note(0, 128, (8 << 4) | 1);
             s.Show();
             s.Select({note});
             return QPoint(0, -3 * s.Space(note));
         },
         [&](TDragScore&) { EXPECT_EQ(Index(*note), 57); }, false},
        {"a clef dragged diagonally moves only across",
         [&](TDragScore& s) {
             s.Show();
             s.Select({s.Clef()});
             // The 20 pixels down are left out of the result: the horizontal offset takes up the 6
             // pixels and the vertical one stays 0.
             return QPoint(6, 20);
         },
         [&](TDragScore& s) {
             EXPECT_EQ(SymbolOffsetX(*s.Clef(), TQVViewStyle::vsComposition),
                       s.window->PixelsToEighthUnits(6));
             EXPECT_EQ(SymbolOffsetY(*s.Clef(), TQVViewStyle::vsComposition), 0);
         }},
        {"an offset of 850 eighths stays 850",
         [&](TDragScore& s) {
             s.Note(0, 128, 0x50);
             mark = s.Mark(itDynamic, 0, 5);
             // Starts at 770, so that the drag of 10 pixels, worth 80 eighths at this zoom, ends
             // exactly at 850. The check confirms the conversion as well as the sum.
             SetSymbolOffsetX(*mark, TQVViewStyle::vsAll, 850 - 8 * 10);
             s.Show();
             s.Select({mark});
             return QPoint(10, 0);
         },
         [&](TDragScore& s) {
             EXPECT_EQ(s.window->PixelsToEighthUnits(10), 80);
             EXPECT_EQ(SymbolOffsetX(*mark, TQVViewStyle::vsComposition), 850);
         }},
        {"an offset held at the 16-bit limit, not wrapped",
         [&](TDragScore& s) {
             s.Note(0, 128, 0x50);
             mark = s.Mark(itDynamic, 0, 5);
             // 40 pixels add 320 eighths: 32700 + 320 = 33020, which is more than a signed 16-bit
             // field holds. Cut to 16 bits it would turn into -32516, so the result has to stop at
             // 32767.
             SetSymbolOffsetX(*mark, TQVViewStyle::vsAll, 32700);
             s.Show();
             s.Select({mark});
             return QPoint(40, 0);
         },
         [&](TDragScore&) { EXPECT_EQ(SymbolOffsetX(*mark, TQVViewStyle::vsComposition), 32767); }},
        {"a selected bar line moves with the notes",
         [&](TDragScore& s) {
             note = s.Note(0, 512, 0x50);
             s.Note(0, 512, 0x50, 1);
             s.Show();
             s.Select({note});
             TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
             // A bar line is found by the kind of its layout entry, since the test has no score
             // item for it. The first one in the column is enough.
             for (size_t i = 0; i < c.ItemCount; ++i)
                 if (c.Items[i]->Kind == CalcKind::BarLine) {
                     s.window->SelectItem(c.Items[i].get(), false);
                     break;
                 }
             return QPoint(5, -s.Space(note));
         },
         [&](TDragScore& s) {
             EXPECT_EQ(Index(*note), 5 * 7 + 2);
             // The bar line's shift is stored in the column's record, while the note selected with
             // it takes the vertical part of the drag as a pitch change.
             EXPECT_EQ(s.piece->GetColumn(0)->Data().I16(ColumnRec::HorizontalOffset),
                       s.window->PixelsToEighthUnits(5));
         }},
        {"stems and beams alone: nothing",
         [&](TDragScore& s) {
             // Notes of 64 ticks are eighths, so the layout has stems, and possibly a beam, to put
             // into the selection.
             note = s.Note(0, 64, 0x50);
             s.Note(64, 64, 0x51);
             s.Show();
             TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
             for (size_t i = 0; i < c.ItemCount; ++i)
                 if (c.Items[i]->Kind == CalcKind::Stem || c.Items[i]->Kind == CalcKind::Beam) {
                     TQVSelPiece* record = s.window->FindSelPiece(s.piece);
                     // The entries are put into the selection lists by hand and not through
                     // SelectItem. The record for the piece is created on first need and then
                     // found again for the following entries. FSelPieces owns it, and the raw
                     // pointer is used only within this pass.
                     if (!record) {
                         record = s.window->FSelPieces.emplace_back(std::make_unique<TQVSelPiece>()).get();
                         record->Piece = s.piece;
                     }
                     record->GetMeasureList(0).push_back(c.Items[i].get());
                 }
             // The drag has a distance in both directions, so the empty result comes from what is
             // selected and not from a zero move.
             return QPoint(10, 10);
         },
         [&](TDragScore&) { EXPECT_EQ(Index(*note), 5 * 7); }, false},
        {"Alt+Ctrl: a dynamic attaches to the note under it and velocities follow",
         [&](TDragScore& s) {
             s.Note(0, 128, 0x50);
             s.Note(128, 128, 0x50);
             s.Note(256, 256, 0x50);
             mark = s.Mark(itDynamic, 0, 5);
             // With this on, the drop is expected to ask for a recalculation, which the check sees
             // through the recalculated counter.
             s.score.AutoVelocity = true;
             s.Show();
             s.Select({mark});
             // The target of the re-anchoring is written into the window directly: column 0, tick
             // 256. In a real drag the outlines fill these fields while the mouse moves, which the
             // ReanchoringRecords test covers.
             s.window->FDragAltCtrl = true;
             s.window->FAnchorColumn = 0;
             s.window->FAnchorTick = 256;
             return QPoint(60, 0);
         },
         [&](TDragScore& s) {
             EXPECT_EQ(mark->Position(), 256);
             EXPECT_EQ(mark->GetMeasure(), s.Measure(0));
             EXPECT_GE(s.recalculated, 1);
             // The offset makes up for the new tick: the mark stays where it
             // was dropped.
             const TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
             // The mark is now drawn from tick 256 and no longer from tick 0, so the distance
             // between the two ticks is taken off the dragged 60 pixels. TickX[0] - TickX[256] is
             // negative and does just that. Without it the mark would jump to the right by that
             // distance.
             EXPECT_EQ(SymbolOffsetX(*mark, TQVViewStyle::vsComposition),
                       s.window->PixelsToEighthUnits(60) + c.TickX[0] - c.TickX[256]);
         }},
        {"Alt+Ctrl: a dynamic moves into the next measure",
         [&](TDragScore& s) {
             s.Note(0, 512, 0x50);
             s.Note(0, 512, 0x50, 1);
             mark = s.Mark(itDynamic, 0, 5);
             s.Show();
             s.Select({mark});
             s.window->FDragAltCtrl = true;
             // Column 1 with tick 0 is the start of the second measure. The mark then has to
             // change its owner, not just its tick.
             s.window->FAnchorColumn = 1;
             s.window->FAnchorTick = 0;
             return QPoint(100, 0);
         },
         [&](TDragScore& s) {
             EXPECT_EQ(mark->GetMeasure(), s.Measure(1));
             // An index of -1 means the old measure no longer lists the mark, so it was moved and
             // not entered in both measures.
             EXPECT_EQ(s.Measure(0)->IndexOfItem(mark), -1);
             EXPECT_EQ(mark->Position(), 0);
         }},
    };
    for (const TDropCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragScore s;
        const QPoint d = c.Setup(s);
        // Taken after Setup, so that offsets set there belong to the state that undo has to
        // restore.
        const std::vector<uint8_t> saved = s.Bytes();
        const int undo = s.score.GetUndoCount();
        // This is the drop itself. The rows pass the distance in pixels and skip the outlines,
        // which have tests of their own below.
        s.window->MoveSelectionBy(d.x(), d.y());
        c.Check(s);
        // A drop without effect leaves no record, sends no change notice and leaves the bytes
        // equal.
        if (!c.Step) {
            EXPECT_EQ(s.score.GetUndoCount(), undo);
            EXPECT_EQ(s.changed, 0);
            EXPECT_EQ(s.Bytes(), saved);
            continue;
        }
        // Fatal, because Undo(1) below would take back the wrong thing, or nothing, if the drop
        // had not made exactly one step.
        ASSERT_EQ(s.score.GetUndoCount(), undo + 1);
        EXPECT_GE(s.changed, 1);
        s.score.Undo(1);
        EXPECT_EQ(FirstDifference(saved, s.Bytes()), "");
    }
}

TEST(DraggingItems, TablatureNoteMovesOneStringAndKeepsItsFretWithinTwentyFour) {
    // A drag of one staff space moves the note to the neighbouring string and works out a fret
    // that keeps the pitch. If that fret falls outside 0 to 24, it is shifted by 12 and the note
    // changes octave.
    struct Case {
        std::string Name;
        // First row: stored 8 is fret 7 on the string tuned to 40, pitch 47. On the next string,
        // 45, that is fret 2, stored as 3. Second row: fret 2 gives 42, which would be fret -3 on
        // that string; twelve more make 9, stored as 10, one octave higher.
        int String, Fret; // the fret as stored: fret + 1
        // Positive is upward, towards a higher string index, and -1 goes down. The call below
        // negates it, because y grows downward on the screen.
        int Spaces;       // staff spaces dragged up
        // Third row: fret 22 on string 2, tuned to 50, gives 72. On string 1 that would be fret
        // 27, so twelve less make 15, stored as 16, one octave lower. Fourth row: fret 19 gives
        // 69, which is fret 24 there, the highest allowed, stored as 25 with no shift.
        int NewString, NewFret, OctaveShift;
    };
    // Standard tuning from the bottom string: E A D G B E.
    const Case cases[] = {
        {"up a string: the fret drops by the interval", 0, 8, 1, 1, 3, 0},
        {"up a string from fret 2: below 0 goes an octave up", 0, 3, 1, 1, 10, 1},
        {"down a string from a high fret: above 24 an octave down", 2, 23, -1, 1, 16, -1},
        {"down a string to fret 24 keeps the pitch", 2, 20, -1, 1, 25, 0},
        {"the last string up stays", 5, 5, 1, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDragScore s;
        s.staff->SetTablature(true);
        // Six lines for six strings, so that each string has a line and one staff space equals one
        // string.
        s.staff->SetLineCount(6);
        const int tuning[] = {40, 45, 50, 55, 59, 64};
        for (int i = 0; i < 6; ++i)
            s.staff->SetStringTuning(i, static_cast<uint8_t>(tuning[i]));
        // The pitch byte is the same in all rows and is not derived from string and fret. That is
        // enough, since the check compares only the change of octave.
        TQVNote* note = s.Note(0, 128, 0x40);
        note->Data().SetU8(NoteRec::TabString, static_cast<uint8_t>(c.String));
        note->Data().SetU8(NoteRec::TabFret, static_cast<uint8_t>(c.Fret));
        s.Show();
        s.Select({note});
        const int space = s.Space(note);
        // A spacing of zero would turn the drag into no move at all, and the row whose string
        // stays the same would pass for the wrong reason.
        ASSERT_GT(space, 0);
        const uint8_t pitch = note->Data().U8(NoteRec::Pitch);
        s.window->MoveSelectionBy(0, -c.Spaces * space);
        EXPECT_EQ(note->Data().U8(NoteRec::TabString), c.NewString);
        EXPECT_EQ(note->Data().U8(NoteRec::TabFret), c.NewFret);
        // Compares the octave halves of the pitch byte before and after. Rows whose fret fits
        // without a shift expect 0.
        EXPECT_EQ((note->Data().U8(NoteRec::Pitch) >> 4) - (pitch >> 4), c.OctaveShift);
    }
}

TEST(DraggingItems, ProtectedScoreRefusesTheDropAndTellsTheUser) {
    TDragScore s;
    TQVNote* note = s.Note(0, 128, 0x50);
    s.Show();
    s.Select({note});
    s.score.SetProtected(true);
    // The outlines are drawn before the drop, so the layout item carries a provisional drag state.
    // The refused drop has to remove it again, which the last check reads from the lower four bits
    // of DragState.
    s.Drag(note, 0, -20);
    s.window->DrawDragFeedback(true);
    const std::vector<uint8_t> saved = s.Bytes();
    s.window->MoveSelectionBy(0, -s.Space(note));
    // Exactly one notice: drawing the outlines on the protected score reports nothing, the drop
    // does.
    EXPECT_EQ(s.told, 1);
    EXPECT_EQ(s.Bytes(), saved);
    EXPECT_EQ(s.score.GetUndoCount(), 0);
    // The provisional offset is gone.
    EXPECT_EQ(note->LayoutItem->DragState & 0x0F, 0);
}

TEST(DraggingItems, PictureBelowItsPageGoesToTheNextPageOrStaysOnTheLast) {
    for (const bool last : {false, true}) {
        SCOPED_TRACE(last ? "on the last page" : "a page follows");
        TDragScore s;
        s.score.SetPageCount(2);
        auto* image = static_cast<TQVImage*>(CreateItem(itImage, &s.score));
        // Page numbers in the record count from 1, so 2 is the last of the two pages and 1 has a
        // page after it.
        image->Data().SetU16(ImageRec::Page, static_cast<uint16_t>(last ? 2 : 1));
        image->Data().SetU16(ImageRec::Width, 400);
        image->Data().SetU16(ImageRec::Height, 400);
        s.Show();
        ASSERT_GE(s.window->FPageCount, 2);
        // The picture belongs to the score and not to a measure, so its entry comes from the score
        // and not from the column layouts that Entry searches. For the same reason its selection
        // is expected in FSelObjects.
        TQVCalcItem* entry = s.score.FindCalcItem(image, -1);
        ASSERT_NE(entry, nullptr);
        s.window->SelectItem(entry, false);
        ASSERT_EQ(s.window->FSelObjects.size(), 1u);
        const int h = s.score.GetViewPage(0)->GetPixelHeight();
        // A pixel is 8 eighths at this zoom, so 8 * h is the page height and the picture's top
        // starts 40 eighths above the lower edge. The drag of 30 pixels adds 240 and takes it 200
        // past the edge.
        const int y0 = 8 * h - 40;
        image->SetY(TQVViewStyle::vsAll, static_cast<int16_t>(y0));
        const int fy = s.window->PixelsToEighthUnits(30);
        s.window->MoveSelectionBy(0, 30);
        if (last) {
            // With no page to follow, the picture keeps its page number and its position beyond
            // the lower edge.
            EXPECT_EQ(image->Data().U16(ImageRec::Page), 2);
            EXPECT_EQ(image->GetY(TQVViewStyle::vsComposition), y0 + fy);
        } else {
            EXPECT_EQ(image->Data().U16(ImageRec::Page), 2);
            // The height of the page it left is subtracted, so the position counts from the top of
            // the new page: 200 eighths.
            EXPECT_EQ(image->GetY(TQVViewStyle::vsComposition), y0 + fy - 8 * h);
        }
    }
}

// A page mark follows the drop: its stored distance grows with the drag on a
// plain page and shrinks on a turned page (which shows it measured from the
// right); its layout item moves with the mouse on both, to where a new
// layout puts it; one undo step gives the score back.
TEST(DraggingItems, PageMarkFollowsTheDropOnPlainAndTurnedPages) {
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "a turned page" : "a plain page");
        TDragScore s;
        // The turn is set before Show, so the first layout already measures the mark from the
        // right.
        if (turned) {
            s.score.Page()->SetTurn(true);
            s.score.Page()->SetTurnFirst(true);
        }
        auto* mark = static_cast<TQVPageMark*>(CreateItem(itPageMark, &s.score));
        mark->Data().SetU8(PageMarkRec::FontSize, 10);
        mark->Data().SetI16(PageMarkRec::X, 1600);
        mark->Data().SetI16(PageMarkRec::Y, 2000);
        s.Show();
        TQVCalcItem* entry = s.score.FindCalcItem(mark, -1);
        ASSERT_NE(entry, nullptr);
        s.window->SelectItem(entry, false);
        ASSERT_EQ(s.window->FSelObjects.size(), 1u);
        const TQVCalcRect before = entry->Rect;
        const std::vector<uint8_t> saved = s.Bytes();
        // 12 pixels across and 8 up become 96 and -64 eighths.
        const int fx = s.window->PixelsToEighthUnits(12), fy = s.window->PixelsToEighthUnits(-8);
        s.window->MoveSelectionBy(12, -8);
        // The stored X goes from 1600 to 1696 on the plain page and to 1504 on the turned one.
        // Measured from the right, a smaller distance means further to the right, so the mark
        // follows the mouse on both. Y counts the same way on both pages.
        EXPECT_EQ(mark->Data().I16(PageMarkRec::X), 1600 + (turned ? -fx : fx));
        EXPECT_EQ(mark->Data().I16(PageMarkRec::Y), 2000 + fy);
        // Copied before the new layout, which then has to arrive at the same place. A drop that
        // moved the entry differently from the stored values would make the mark jump at the next
        // layout.
        const TQVCalcRect dropped = entry->Rect;
        EXPECT_EQ(dropped.Left - before.Left, fx);
        EXPECT_EQ(dropped.Top - before.Top, fy);
        s.score.Relayout(0, -1, -1);
        // The entry is looked up again and the earlier pointer is not reused, because a new layout
        // may have replaced it.
        const TQVCalcItem* laid = s.score.FindCalcItem(mark, -1);
        ASSERT_NE(laid, nullptr);
        EXPECT_EQ(laid->Rect.Left, dropped.Left);
        EXPECT_EQ(laid->Rect.Top, dropped.Top);
        ASSERT_EQ(s.score.GetUndoCount(), 1);
        s.score.Undo(1);
        EXPECT_EQ(FirstDifference(saved, s.Bytes()), "");
    }
}

// A chord frame dropped lower takes the chord symbol standing on it along
// (the layout puts it on the frame's top, at its own tick): the symbol's
// layout item is where a new layout puts it. A symbol of another tick stays.
TEST(DraggingItems, ChordFrameTakesTheChordSymbolOnItAlong) {
    TDragScore s;
    s.Note(0, 256, 0x50);
    s.Note(256, 256, 0x50);
    auto* frame = static_cast<TQVFrame*>(CreateItem(itChordFrame, s.Measure()));
    frame->Data().SetU8(FrameRec::StringCount, 6);
    frame->Data().SetU8(FrameRec::FretRows, 4);
    // Makes a chord symbol at a tick. The two symbols differ in tick and view flags; their chord
    // data is the same and plays no part in the checks.
    auto chord = [&](int tick, uint8_t flags) {
        auto* item = static_cast<TQVChord*>(CreateItem(itChordSymbol, s.Measure()));
        item->Data().SetU16(ChordRec::Position, static_cast<uint16_t>(tick));
        item->Data().SetU8(ChordRec::ViewFlags, flags);
        const uint8_t bytes[] = {1, 0, 5};
        item->SetChordData(bytes);
        return item;
    };
    TQVChord* on = chord(0, 0x10);
    TQVChord* other = chord(256, 0);
    s.Show();
    // The frame is selected alone, so a movement of the symbol above it comes from the drop
    // adjusting it and not from the selection.
    s.Select({frame});
    // Copies and not references, since the drop changes the rectangles of the layout items
    // themselves.
    const TQVCalcRect onBefore = s.Entry(on)->Rect, otherBefore = s.Entry(other)->Rect;
    s.window->MoveSelectionBy(9, 14);
    const TQVCalcRect onDropped = s.Entry(on)->Rect;
    EXPECT_GT(onDropped.Top, onBefore.Top);
    // The frame also moves 9 pixels across, but the symbol stays at its tick and follows only
    // downward.
    EXPECT_EQ(onDropped.Left, onBefore.Left);
    EXPECT_EQ(s.Entry(other)->Rect.Top, otherBefore.Top);
    EXPECT_EQ(s.Entry(other)->Rect.Left, otherBefore.Left);
    s.score.Relayout(0, -1, -1);
    // After a full layout the symbol has to be exactly where the drop left it, so that nothing
    // shifts when the page is next laid out.
    const TQVCalcRect laid = s.Entry(on)->Rect;
    EXPECT_EQ(laid.Top, onDropped.Top);
    EXPECT_EQ(laid.Bottom, onDropped.Bottom);
    EXPECT_EQ(laid.Left, onDropped.Left);
}

// --- the outlines ------------------------------------------------------------------------------

TEST(DragOutlines, ClefAndKeyStayInTheirAreasADynamicStaysInItsMeasure) {
    TDragScore s;
    s.Note(0, 128, 0x50);
    s.Note(128, 384, 0x50);
    TQVMark* key = s.Mark(itKeySignature, 0, 2);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 5);
    s.Show();
    TQVWindow& w = *s.window;
    const TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
    ASSERT_NE(s.Entry(key), nullptr);
    auto rectOf = [&](TQVItem* item) { return w.CalcItemRect(*s.Entry(item), s.Entry(item)->Rect, true); };
    // Converts a horizontal position in eighths to client pixels on the first page, so that the
    // limits can be compared with the dragged rectangle.
    auto x = [&](int32_t eighths) { return w.UnitsXToClient(eighths, 0); };
    struct Case {
        std::string Name;
        TQVItem* Item;
        int Dx;
        // The limits are functions, so they are worked out in the loop from the layout in place at
        // that moment.
        std::function<int()> RightLimit; // the dragged right edge at most
        std::function<int()> LeftLimit;  // the dragged left edge at least
    };
    // The dynamic's limits are wide enough not to matter. Its stopping place is an exact value and
    // is tested separately in the loop.
    const std::vector<Case> cases = {
        {"a clef dragged right stays in the clef area", s.Clef(), 300,
         [&] { return x(c.StartX + c.StartGap + c.ClefWidth); }, [&] { return x(c.StartX) + 0; }},
        {"a clef dragged left stays after the lead-in", s.Clef(), -300,
         [&] { return x(c.StartX + c.StartGap + c.ClefWidth); }, [&] { return x(c.StartX) + 0; }},
        {"a key dragged right stays in the key area", key, 300,
         [&] { return x(c.StartX + c.StartGap + c.ClefWidth + c.KeyWidth); },
         [&] { return x(c.StartX + c.StartGap + c.ClefWidth); }},
        {"a dynamic dragged far right passes its note and stops at the measure's end", dynamic, 2000,
         [&] { return 100000; }, [&] { return -100000; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        w.ClearSelection(true);
        s.Select({k.Item});
        s.Drag(k.Item, k.Dx, 0);
        // The resting rectangle is taken before the outlines run, because they change the item's
        // offset.
        const TQVPixelRect r = rectOf(k.Item);
        w.DrawDragFeedback(true);
        // The distance actually allowed, read from the end point that the outlines worked out, as
        // opposed to the distance the mouse moved.
        const int moved = w.FDragEndPoint.x() - w.FDragOrigin.x();
        // The distances in the table all reach beyond the item's zone, so an unchanged one would
        // mean that no limit was applied.
        EXPECT_NE(moved, k.Dx);
        // One pixel of tolerance on either side allows for rounding when eighths become pixels.
        EXPECT_LE(r.Right + moved, k.RightLimit() + 1);
        EXPECT_GE(r.Left + moved, k.LeftLimit() - 1);
        EXPECT_EQ(s.Entry(k.Item)->DragState & 0x0F, 1);
        EXPECT_EQ(s.Entry(k.Item)->Offset.X, moved);
        if (k.Item == dynamic) {
            // Past the end of its note (tick 128), its left edge stops at
            // the measure's right end.
            EXPECT_EQ(r.Left + moved, x(c.EndX));
        }
        // The first call takes the guides off. With FDragMoving cleared, the second cannot put
        // them back. The state and offset are then reset by hand, so the next row starts from an
        // item at rest.
        w.DrawDragFeedback(false);
        w.FDragMoving = false;
        w.DrawDragFeedback(false);
        s.Entry(k.Item)->DragState = 0;
        s.Entry(k.Item)->Offset = {};
    }
}

TEST(DragOutlines, WithANoteSelectedTheOtherSymbolsStay) {
    TDragScore s;
    TQVNote* note = s.Note(0, 128, 0x50);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 5);
    s.Show();
    // The dynamic is selected before the note, so it is the note's presence in the selection that
    // counts, not its place as the first item.
    s.Select({dynamic, note});
    s.Drag(note, 15, -12);
    s.window->DrawDragFeedback(true);
    // The note itself is not held in a zone: the end point is the full distance of the mouse.
    EXPECT_EQ(s.window->FDragEndPoint - s.window->FDragOrigin, QPoint(15, -12));
    EXPECT_EQ(note->LayoutItem->DragState & 0x0F, 1);
    EXPECT_EQ(note->LayoutItem->Offset.Y, -12);
    EXPECT_EQ(dynamic->LayoutItem->DragState & 0x0F, 0);
}

TEST(DragOutlines, GuidesToggleOnTheBufferAndOneCrosshairIsDrawn) {
    TDragScore s;
    s.Note(0, 128, 0x50);
    s.Note(128, 128, 0x50);
    TQVMark* a = s.Mark(itDynamic, 0, 5);
    TQVMark* b = s.Mark(itDynamic, 128, 6);
    TQVMark* tempo = s.Mark(itTempo, 0, 0);
    s.Show();
    ASSERT_NE(tempo->LayoutItem, nullptr);
    // Three items are dragged together, which should give a guide line for each but a single
    // crosshair.
    s.Select({a, b, tempo});
    TQVWindow& w = *s.window;
    s.Drag(a, 12, 9);
    w.DrawDragFeedback(true);
    w.RenderPending();
    // A deep copy, since the calls below draw into the same back buffer.
    const QImage shown = w.BackBuffer().copy();
    int crosshairs = 0, lines = 0;
    // The trace notes what was drawn as guides: 'C' stands for a crosshair and 'L' for a line.
    for (const auto& g : w.FDragGuideTrace) {
        crosshairs += g.What == 'C';
        lines += g.What == 'L';
    }
    EXPECT_EQ(crosshairs, 1);
    EXPECT_GE(lines, 3);
    // Twice with Update False: the buffer as it was.
    w.DrawDragFeedback(false);
    EXPECT_NE(w.BackBuffer(), shown);
    // Drawing with exclusive-or twice restores the pixels, so the second call brings back the same
    // picture bit for bit.
    w.DrawDragFeedback(false);
    EXPECT_EQ(w.BackBuffer(), shown);
    // A repaint keeps the guides on.
    w.InvalidateClientRect({0, 0, 1000, 700});
    // The repaint draws the page without guides, so they have to be drawn again on top. Otherwise
    // the next exclusive-or would add them where it should remove them.
    w.RenderPending();
    EXPECT_EQ(w.BackBuffer(), shown);
    // The button up: the next call takes them off, later ones do nothing.
    w.FDragMoving = false;
    w.DrawDragFeedback(false);
    const QImage off = w.BackBuffer().copy();
    EXPECT_NE(off, shown);
    w.DrawDragFeedback(false);
    EXPECT_EQ(w.BackBuffer(), off);
    // QImage::save does not create folders, so the path is made first. The picture is there to be
    // looked at; no check reads it.
    const QString dir = QString::fromUtf8(QV_PROGRAM_DIR) + "/../pages/drags";
    QDir().mkpath(dir);
    shown.save(dir + "/outlines-test.png");
}

// The guides of objects held by a measure and of texts: an object points to
// its own tick on its row, a line from its start point to the row's top at
// its tick; a text under a note of its voice points to that note, a text at
// a tick without one to the tick.
TEST(DragOutlines, GuidesOfMeasureObjectsAndOfTextsUnderNotes) {
    TDragScore s;
    s.Note(0, 128, 0x50);
    TQVNote* second = s.Note(128, 128, 0x50);
    s.Note(256, 256, 0x50);
    auto* box = static_cast<TQVRectangle*>(CreateItem(itRectangle, s.Measure()));
    box->Data().SetI16(RectRec::Tick, 128);
    box->Data().SetI16(RectRec::Y, -400);
    box->Data().SetU16(RectRec::Width, 160);
    box->Data().SetU16(RectRec::Height, 160);
    auto* line = static_cast<TQVLine*>(CreateItem(itLine, s.Measure()));
    line->Data().SetI16(LineRec::Tick, 256);
    line->SetX1(TQVViewStyle::vsAll, 40);
    line->SetY1(TQVViewStyle::vsAll, -300);
    line->SetX2(TQVViewStyle::vsAll, 240);
    line->SetY2(TQVViewStyle::vsAll, -300);
    // Makes a text with a single line of words at a tick. The type decides whether it is a
    // syllable or an expression.
    auto text = [&](uint8_t type, int tick, const char* words) {
        auto* lyric = static_cast<TQVLyric*>(CreateItem(type, s.Measure()));
        lyric->Data().SetU16(LyricRec::Position, static_cast<uint16_t>(tick));
        lyric->Lines = {words};
        return lyric;
    };
    // Tick 128 is where the second note starts, while 64 lies in the middle of the first note. The
    // two texts therefore cover both ways of choosing a guide's target.
    TQVLyric* syllable = text(itLyric, 128, "la");
    TQVLyric* term = text(itExpression, 64, "dolce");
    s.Show();
    TQVWindow& w = *s.window;
    const TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
    // TickX is relative to the start of the column, so StartX is added before the conversion to
    // client pixels.
    auto tickX = [&](int tick) { return w.UnitsXToClient(c.StartX + c.TickX[static_cast<size_t>(tick)], 0); };
    // The guide lines drawn for one item dragged alone by (5, 3).
    auto guides = [&](TQVItem* item) {
        w.ClearSelection(true);
        s.Select({item});
        s.Drag(item, 5, 3);
        w.DrawDragFeedback(true);
        // The guides are copied out before the next call, which draws again and may change the
        // trace.
        std::vector<TQVWindow::TDragGuide> lines;
        for (const auto& g : w.FDragGuideTrace)
            if (g.What == 'L') lines.push_back(g);
        // Puts window and item back to rest, so the items can be tested one after the other in the
        // same window.
        w.DrawDragFeedback(false);
        w.FDragMoving = false;
        w.DrawDragFeedback(false);
        s.Entry(item)->DragState = 0;
        s.Entry(item)->Offset = {};
        return lines;
    };

    {
        SCOPED_TRACE("a rectangle at tick 128");
        const TQVCalcStaff* row = s.Entry(box)->Row;
        ASSERT_NE(row, nullptr);
        const auto lines = guides(box);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].X2, tickX(128));
        // The height is checked only to lie within the row, while the horizontal end is checked
        // exactly.
        EXPECT_GE(lines[0].Y2, w.UnitsYToClient(row->Top, 0));
        EXPECT_LE(lines[0].Y2, w.UnitsYToClient(row->Bottom, 0));
    }
    {
        SCOPED_TRACE("a line at tick 256");
        TQVCalcItem* entry = s.Entry(line);
        const TQVCalcStaff* row = entry->Row;
        ASSERT_NE(row, nullptr);
        // An empty rectangle at the line's first point, 40 and -300, gives that point in client
        // pixels. It is taken before the drag, so the drag of 5 and 3 pixels has to be added in
        // the checks.
        const TQVPixelRect start = w.CalcItemRect(*entry, {40, -300, 40, -300}, true);
        const auto lines = guides(line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].X1, start.Left + 5);
        EXPECT_EQ(lines[0].Y1, start.Top + 3);
        EXPECT_EQ(lines[0].X2, tickX(256));
        EXPECT_EQ(lines[0].Y2, w.UnitsYToClient(row->Top, 0));
    }
    {
        SCOPED_TRACE("a syllable under the note at 128");
        const TQVPixelRect note = w.CalcItemRect(*second->LayoutItem, second->LayoutItem->Rect, true);
        const auto lines = guides(syllable);
        ASSERT_EQ(lines.size(), 1u);
        // The guide ends at the middle of the note head and not at the tick's position, which is
        // what sets this case apart from the text at tick 64.
        EXPECT_EQ(lines[0].X2, (note.Left + note.Right) / 2);
        EXPECT_GE(lines[0].Y2, note.Top);
        EXPECT_LE(lines[0].Y2, note.Bottom);
    }
    {
        SCOPED_TRACE("an inscription at 64, where no note starts");
        const auto lines = guides(term);
        ASSERT_EQ(lines.size(), 1u);
        // No note starts at 64, so the guide falls back to the position of the tick itself.
        EXPECT_EQ(lines[0].X2, tickX(64));
    }
}

TEST(DragOutlines, ReanchoringRecordsTheColumnAndTickUnderTheItem) {
    TDragScore s;
    s.Note(0, 128, 0x50);
    s.Note(128, 128, 0x50);
    s.Note(256, 256, 0x50);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 5);
    s.Show();
    s.Select({dynamic});
    TQVWindow& w = *s.window;
    const TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
    const TQVPixelRect r = w.CalcItemRect(*dynamic->LayoutItem, dynamic->LayoutItem->Rect, true);
    // The client position of tick 256. Dragging by the difference to the item's left edge puts
    // that edge right on the tick.
    const int target = w.UnitsXToClient(c.StartX + c.TickX[256], 0);
    s.Drag(dynamic, target - r.Left, 0);
    // Set after Drag, which does not touch it, and before the outlines, which look for an anchor
    // because of it.
    w.FDragAltCtrl = true;
    w.DrawDragFeedback(true);
    EXPECT_EQ(w.FAnchorColumn, 0);
    EXPECT_EQ(w.FAnchorTick, 256);
    w.FDragMoving = false;
    w.DrawDragFeedback(false);
    // The drop uses the distance that the outlines allowed, as on a real release of the button,
    // together with the column and tick they recorded.
    w.MoveSelectionBy(w.FDragEndPoint.x() - w.FDragOrigin.x(), 0);
    EXPECT_EQ(dynamic->Position(), 256);
}

} // namespace

namespace {

TEST(DragOutlines, ReanchoringCountsTheSelectedEntriesNotTheSelectionCount) {
    TDragScore s;
    s.Note(0, 512, 0x50);
    s.Note(0, 512, 0x50, 1);
    TQVMark* dynamic = s.Mark(itDynamic, 0, 5);
    s.Show();
    TQVWindow& w = *s.window;
    s.Select({dynamic});
    EXPECT_EQ(w.CountSelectedEntries(), 1);
    // A selected bar line is no entry of its own.
    TQVColumnLayout& c = *s.piece->ColumnLayouts()[0];
    // The bar line joins the selection next to the dynamic. The selection now holds two things,
    // but the count of entries has to stay at 1.
    for (size_t i = 0; i < c.ItemCount; ++i)
        if (c.Items[i]->Kind == CalcKind::BarLine) {
            w.SelectItem(c.Items[i].get(), false);
            break;
        }
    EXPECT_EQ(w.CountSelectedEntries(), 1);
    // Pressed with Ctrl and Alt on the dynamic: a re-anchoring drag.
    const TQVPixelRect r = w.CalcItemRect(*s.Entry(dynamic), s.Entry(dynamic)->Rect, true);
    const QPoint centre((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // A real press this time, with both modifiers held, at the centre of the selected dynamic. It
    // has to arm the drag and set the re-anchoring flag, although a bar line is selected as well.
    w.MouseDown(Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, false, centre.x(), centre.y());
    ASSERT_TRUE(w.FSelectDrag);
    EXPECT_EQ(w.CountSelectedEntries(), 1);
    EXPECT_TRUE(w.FDragAltCtrl);
    // Releases at the point of the press, so the drag ends without having moved.
    w.MouseUp(Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, centre.x(), centre.y());
}

} // namespace
