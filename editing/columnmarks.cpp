// Marks of the whole measure column (time signatures, bar lines, repeats,
// navigation signs, ...) and the re-barring of a piece onto measures of a
// new length.
#include "editing/editing.h"

#include "editing/editframe.h"
#include "editing/markinsertion.h"
#include "layout/layoutrecords.h"
#include "model/column.h"
#include "model/columnlayout.h"
#include "model/graphics.h"
#include "model/itemfields.h"
#include "model/liga.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/measureitems.h"
#include "model/movement.h"
#include "model/note.h"
#include "model/oleobject.h"
#include "model/part.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "model/text.h"
#include "model/undo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace qv {

using namespace MeasureItem;

namespace {

// Flags bit 6: step a mark already in the column through its variants (and
// the placement bit 6 of bar lines and repeats).
constexpr uint8_t CycleFlag = 0x40;
// Flags bit 4: the new mark is moved clear of its neighbours once.
constexpr uint8_t AutoPlaceFlag = 0x10;
// As for measures, at most so many columns are appended in one step.
constexpr int MaxAppendedColumns = 10000;

bool OneOf(uint8_t type, std::initializer_list<uint8_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The ticks of a measure of a time-signature word (beats << 8 | beat note);
// 0 when either byte is 0.
int SignatureLength(int word) {
    const int beats = (word >> 8) & 0xFF;
    const int value = word & 0xFF;
    return beats != 0 && value != 0 ? beats * 512 / value : 0;
}

// Marks that go to the last tick of their column.
bool AtLastTick(uint8_t type, int value) {
    return OneOf(type, {itDaCapo, itDalSegno, itRepeatEnd, itSectionEnd, itPieceEnd}) ||
           (type == itCoda && value == 3);
}

// The last tick of a column from its layout record (the running length for
// a column past the layout); Tick without a record.
int LastTickOf(const TQVPiece& piece, int column, int tick) {
    const TQVColumnLayout* layout = piece.GetColumnLayout(column);
    if (!layout) return tick;
    const int length = layout->Index == column ? layout->Length : layout->RunningLength;
    return std::max(0, length - 1);
}

// The last column of the multi-measure rest the part view shows from a
// column on; the column itself when none starts there.
int LastColumnOfRun(const TQVPiece& piece, int column) {
    const int placed = std::min<int>(piece.PlacedColumns(), static_cast<int>(piece.ColumnLayouts().size()));
    if (column < 0 || column >= placed) return column;
    const TQVColumnLayout* start = piece.GetColumnLayout(column);
    if (!start || start->Merged || !(start->StaffFlags & ColumnStaffFlag::MultiRest)) return column;
    int last = column;
    while (last + 1 < placed) {
        const TQVColumnLayout* next = piece.GetColumnLayout(last + 1);
        if (!next || !next->Merged) break;
        ++last;
    }
    return last;
}

// The laid-out page that shows a column; 0 when none does.
int PageOfColumn(const TQVPiece& piece, int column) {
    const TQVColumnLayout* layout = piece.GetColumnLayout(column);
    const TQVCalcSystem* system = layout ? layout->System : nullptr;
    return system && system->Page ? system->Page->PageIndex : 0;
}


// --- ticks of the items a re-barring moves ------------------------------------------

// The start tick of an item of a measure or column, page objects anchored in
// a measure included.
int TickOf(const TQVItem* item) {
    const TQVRecord& r = item->Data();
    switch (item->ItemType()) {
    case itText:
        return r.I16(TextRec::Tick);
    case itImage:
        return r.I16(ImageRec::Tick);
    case itOleObject:
        return r.I16(OleRec::Tick);
    case itLine:
        return r.I16(LineRec::Tick);
    case itRectangle:
    case itEllipse:
        return r.I16(RectRec::Tick);
    case itArc:
    case itPie:
    case itArcChord:
        return r.I16(ArcRec::Tick);
    case itPolyline:
    case itCurve:
        return r.I16(PolylineRec::Tick);
    default:
        return std::max(ItemTick(item), 0);
    }
}

void SetTickOf(TQVItem* item, int tick) {
    TQVRecord& r = item->Data();
    const uint16_t word = static_cast<uint16_t>(std::clamp(tick, 0, 0xFFFF));
    const int16_t small = static_cast<int16_t>(std::clamp(tick, 0, 0x7FFF));
    const uint8_t t = item->ItemType();
    switch (t) {
    case itText:
        r.SetI16(TextRec::Tick, small);
        return;
    case itImage:
        r.SetI16(ImageRec::Tick, small);
        return;
    case itOleObject:
        r.SetI16(OleRec::Tick, small);
        return;
    case itLine:
        r.SetI16(LineRec::Tick, small);
        return;
    case itRectangle:
    case itEllipse:
        r.SetI16(RectRec::Tick, small);
        return;
    case itArc:
    case itPie:
    case itArcChord:
        r.SetI16(ArcRec::Tick, small);
        return;
    case itPolyline:
    case itCurve:
        r.SetI16(PolylineRec::Tick, small);
        return;
    case itChordSymbol:
        r.SetU16(ChordRec::Position, word);
        return;
    case itBend:
        r.SetU16(BendRec::Position, word);
        return;
    default:
        if (IsLyricType(t))
            r.SetU16(LyricRec::Position, word);
        else
            SetStartOf(item, tick);
    }
}

// The measure items that move to the new measure covering their time (notes,
// timed voice marks and tuplets aside).
bool MovesWithTime(uint8_t t) {
    return t == itAccolade || t == itClef || t == itKeySignature || t == itMeasureRepeat ||
           t == itHarmonicHead || (t >= itDynamic && t <= itBracket) || (t >= itVibrato && t <= itBreath) ||
           (t >= itGuitarLine && t <= itBowDirection) || t == itStopped ||
           (t >= itStaccato && t <= itTremolo) || t == itHandDirection || t == itUserSymbol ||
           t == itMark162 || t == itOctaveLine || t == itBarre || t == itHarmonicLine ||
           t == itBarreBracket || t == itVoiceNumber || t == itBend || t == itChordSymbol ||
           t == itGraceGroup || IsLyricType(t) || t == itOleObject || (t >= itText && t <= itCurve);
}

// --- re-barring -------------------------------------------------------------------------

// One re-barring run: the new columns and, per part, the new measures, each
// with its place on the time line of the run. They stay out of the piece's
// and the parts' lists until the run places them.
class TRebar {
public:
    TRebar(TQVEditFrame& frame, TQVPiece& piece, int column, int newLength, int beat)
        : FFrame(frame), FPiece(piece), FColumn(column), FNewLength(newLength), FBeat(beat),
          FParts(static_cast<size_t>(piece.GetPartCount())) {}

    ~TRebar() {
        // What a failed run made but did not place.
        for (TEntry& entry : FColumns)
            if (!entry.Placed) delete entry.Object;
        for (auto& part : FParts)
            for (TEntry& entry : part)
                if (!entry.Placed) delete entry.Object;
    }

    TRebar(const TRebar&) = delete;
    TRebar& operator=(const TRebar&) = delete;

    void Run() {
        // The layout may show empty columns past the last one of the piece
        // to fill its last page: those hold nothing to lay out again.
        int existing = FPiece.GetColumnCount();
        for (int p = 0; p < FPiece.GetPartCount(); ++p)
            existing = std::max(existing, FPiece.GetPart(p)->GetMeasureCount());
        const int laidOut =
            std::min({FPiece.PlacedColumns(), static_cast<int>(FPiece.ColumnLayouts().size()), existing});
        int last = laidOut - 1;
        int j = 0;
        for (int k = FColumn; k < laidOut; ++k) {
            int length = FNewLength;
            int own = 0;
            TQVColumn* old = FPiece.GetColumn(k);
            if (k == 0 && SignatureLength(FPiece.Pickup()) > 0) {
                length = SignatureLength(FPiece.Pickup());
            } else if (old && SignatureLength(old->TimeSignature()) > 0) {
                own = old->TimeSignature();
                length = SignatureLength(own);
            }
            FLength = length;
            FOwn = own;
            const TQVColumnLayout* layout = FPiece.GetColumnLayout(k);
            int oldLength = layout ? layout->Length : 0;
            if (oldLength < 2) oldLength = length;
            int extra = 0;
            if (old) {
                if (k != FColumn && HoldsTimeSignature(*old)) break;
                FFrame.Save(old);
                MoveColumnItems(*old, j, length, oldLength, own, extra);
                FStarts.emplace_back(j, old);
            }
            last = k;
            for (int p = 0; p < FPiece.GetPartCount(); ++p) {
                TQVMeasure* measure = FPiece.GetPart(p)->GetMeasure(k);
                if (!measure) continue;
                FFrame.Save(measure);
                MoveMeasureItems(*measure, FParts[static_cast<size_t>(p)], j);
            }
            j += oldLength + extra;
        }
        if (last < FColumn) return;
        // The new measures and columns take the whole time of the columns
        // handled, up to the one that holds its last tick: none is left
        // empty when the run ends on a new bar line.
        if (j > 0) {
            CoverColumn(j - 1);
            for (int p = 0; p < FPiece.GetPartCount(); ++p)
                CoverMeasure(FParts[static_cast<size_t>(p)], *FPiece.GetPart(p), j - 1);
        }
        for (int p = 0; p < FPiece.GetPartCount(); ++p)
            PlaceMeasures(*FPiece.GetPart(p), FParts[static_cast<size_t>(p)], last);
        KeepColumnSettings();
        PlaceColumns(last);
    }

private:
    struct TEntry {
        TQVItem* Object;
        int Start;
        int End;
        bool Placed = false;
        int Length() const { return End - Start; }
    };
    using TList = std::vector<TEntry>;

    TQVEditFrame& FFrame;
    TQVPiece& FPiece;
    int FColumn;
    int FNewLength;
    int FBeat;
    // The length and own time signature of the old column being handled.
    int FLength = 0;
    int FOwn = 0;
    TList FColumns;
    std::vector<TList> FParts;
    // The old columns of the run by where they start on its time line.
    std::vector<std::pair<int, const TQVColumn*>> FStarts;

    static bool HoldsTimeSignature(const TQVColumn& column) {
        return std::any_of(column.Items().begin(), column.Items().end(),
                           [](const TQVItem* item) { return item->ItemType() == itTimeSignature; });
    }

    // The entry of a list that covers a tick of the time line; the entries
    // up to it are made, each as long as the length in force.
    template <class Make> static TEntry& Cover(TList& list, int tick, int length, Make make) {
        while (list.empty() || list.back().End <= tick) {
            const int start = list.empty() ? 0 : list.back().End;
            list.push_back({make(), start, start + std::max(1, length)});
        }
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->Start <= tick) return *it;
        return list.front();
    }

    TEntry& CoverColumn(int tick) {
        return Cover(FColumns, tick, FLength, [this] { return MakeColumn(); });
    }

    TEntry& CoverMeasure(TList& list, TQVPart& part, int tick) {
        return Cover(list, tick, FLength, [this, &part] { return MakeMeasure(part); });
    }

    // A new column that starts where an old one started keeps its breaks,
    // alignment, frame, offset and space after.
    void KeepColumnSettings() {
        for (const auto& [start, old] : FStarts) {
            const auto entry = std::find_if(FColumns.begin(), FColumns.end(),
                                            [start = start](const TEntry& e) { return e.Start == start; });
            if (entry == FColumns.end()) continue;
            const TQVRecord& from = old->Data();
            TQVRecord& to = static_cast<TQVColumn*>(entry->Object)->Data();
            to.SetI16(ColumnRec::PageBreak, from.I16(ColumnRec::PageBreak));
            to.SetU8(ColumnRec::SystemBreak, from.U8(ColumnRec::SystemBreak));
            to.SetU8(ColumnRec::FrameLineWidth, from.U8(ColumnRec::FrameLineWidth));
            to.SetU8(ColumnRec::FrameLineStyle, from.U8(ColumnRec::FrameLineStyle));
            to.SetI16(ColumnRec::HorizontalOffset, from.I16(ColumnRec::HorizontalOffset));
            to.SetU8(ColumnRec::LayoutFlags, from.U8(ColumnRec::LayoutFlags));
            to.SetI16(ColumnRec::SpaceAfter, from.I16(ColumnRec::SpaceAfter));
        }
    }

    TQVColumn* MakeColumn() {
        FPiece.FListLock = true;
        TQVColumn* column = nullptr;
        try {
            column = new TQVColumn(&FPiece);
        } catch (...) {
            FPiece.FListLock = false;
            throw;
        }
        FPiece.FListLock = false;
        column->Data().SetU16(ColumnRec::TimeSignature, static_cast<uint16_t>(FOwn));
        return column;
    }

    TQVMeasure* MakeMeasure(TQVPart& part) {
        part.FListLock = true;
        TQVMeasure* measure = nullptr;
        try {
            measure = new TQVMeasure(&part);
        } catch (...) {
            part.FListLock = false;
            throw;
        }
        part.FListLock = false;
        return measure;
    }

    // The column items move to the new column covering their time.
    void MoveColumnItems(TQVColumn& old, int j, int length, int oldLength, int own, int& extra) {
        const std::vector<TQVItem*> items(old.Items().begin(), old.Items().end());
        for (TQVItem* item : items) {
            const uint8_t t = item->ItemType();
            const int tick = TickOf(item);
            TEntry* target = nullptr;
            int newTick = tick;
            if (OneOf(t, {itKeySignature, itTimeSignature, itMeasureNumber, itRehearsal, itVolta})) {
                target = &CoverColumn(j + tick);
            } else if (t == itTempo || t == itSwing) {
                target = &CoverColumn(j + tick);
                newTick = tick + j - target->Start;
            } else if (t == itBarLine || t == itSegno || t == itCoda ||
                       (t >= itDaCapo && t <= itPieceStart)) {
                if (tick == 0) {
                    target = &CoverColumn(j);
                    newTick = 0;
                } else if (tick >= oldLength - 1) {
                    // A mark at the column's end stays at the end of the new
                    // column that holds the old column's last tick.
                    target = &CoverColumn(j + oldLength - 1);
                    newTick = tick >= oldLength ? target->Length() : target->Length() - 1;
                } else {
                    target = &CoverColumn(j + tick);
                    newTick = tick + j - target->Start;
                }
            } else if (t == itMultiRest) {
                target = &CoverColumn(j + tick);
                const int count = std::max(1, static_cast<int>(static_cast<TQVMark*>(item)->ValueWord()));
                extra = (count - 1) * std::abs(oldLength - length);
            } else {
                continue; // stays in the old column
            }
            static_cast<TQVColumn*>(target->Object)
                ->Data()
                .SetU16(ColumnRec::TimeSignature, static_cast<uint16_t>(own));
            SetTickOf(item, newTick);
            item->SetOwner(target->Object);
        }
    }

    // The measure items move to the new measure covering their time; notes
    // that no longer fit are split at the new bar lines.
    void MoveMeasureItems(TQVMeasure& old, TList& list, int j) {
        TQVPart& part = *old.Part();
        const std::vector<TQVItem*> items(old.Items().begin(), old.Items().end());
        for (TQVItem* item : items) {
            const uint8_t t = item->ItemType();
            const bool note = IsNoteType(t);
            if (!note && t != itBeatRepeat && t != itTuplet && !MovesWithTime(t)) continue;
            const int tick = TickOf(item);
            TEntry& target = CoverMeasure(list, part, j + tick);
            auto* measure = static_cast<TQVMeasure*>(target.Object);
            const int newTick = tick + j - target.Start;
            const int newLength = target.Length();
            if (t == itBeatRepeat || t == itTuplet) {
                SetTickOf(item, newTick);
                const int span = t == itTuplet ? TupletSpan(*static_cast<TQVMark*>(item))
                                               : static_cast<TQVMark*>(item)->ValueWord();
                if (newTick + span <= newLength) item->SetOwner(measure);
                continue;
            }
            SetTickOf(item, newTick);
            item->SetOwner(measure);
            if (!note) continue;
            auto* n = static_cast<TQVNote*>(item);
            const TQVVoiceRef key = AddressOf(*measure, n);
            if (measure->FindTupletAt(key, newTick)) continue;
            if (old.FindTupletAt(key, newTick) || newTick + LengthOf(n) > newLength)
                SplitNote(*n, list, part, target);
        }
    }

    // Lays a note out again from its tick as pieces of powers of two, dotted
    // where the dotting rule of note entry allows, tied to each other, over
    // as many new measures as it takes.
    void SplitNote(TQVNote& note, TList& list, TQVPart& part, TEntry& first) {
        for (int i = note.GetChildCount() - 1; i >= 0; --i) {
            TQVItem* child = note.GetChild(i);
            if (child->ItemType() >= itDots && child->ItemType() <= 47) delete child;
        }
        int remaining = LengthOf(&note);
        int tick = StartOf(&note);
        size_t entry = static_cast<size_t>(&first - list.data());
        TQVNote* piece = &note;
        const TQVRecord& source = note.Data();
        while (remaining > 0) {
            TQVMeasure* measure = static_cast<TQVMeasure*>(list[entry].Object);
            const int length = list[entry].Length();
            int v = 512;
            for (int i = 0; i <= 9; ++i)
                if (remaining < (1 << i) || tick + (1 << i) > length) {
                    v = i == 0 ? 1 : 1 << (i - 1);
                    break;
                }
            if (!piece) {
                auto* made = dynamic_cast<TQVNote*>(CreateItem(note.ItemType(), measure));
                if (!made) return;
                TQVRecord& r = made->Data();
                for (const size_t field :
                     {NoteRec::Pitch, NoteRec::WrittenPitch, NoteRec::ViewFlags, NoteRec::BeamFlags,
                      NoteRec::StemFlags, NoteRec::PartViewFlags, NoteRec::Velocity, NoteRec::HeadStyle})
                    r.SetU8(field, source.U8(field));
                piece = made;
            }
            TQVRecord& r = piece->Data();
            r.SetU16(NoteRec::Position, static_cast<uint16_t>(tick));
            r.SetU16(NoteRec::Duration, static_cast<uint16_t>(v));
            r.SetU8(NoteRec::VoiceCode, source.U8(NoteRec::VoiceCode));
            piece->VoiceRef = note.VoiceRef;
            piece->FBeamGroup = 0;

            const int nextBeat = (tick / FBeat + 1) * FBeat;
            const int d1 = v + v / 2;
            const int d2 = d1 + v / 4;
            const int d3 = d2 + v / 8;
            int p = v;
            int dots = -1;
            if (v < 256 && remaining >= d3 && tick + d3 < length && tick + d3 < nextBeat) {
                p = d3;
                dots = 2;
            } else if (v < 256 && remaining >= d2 && tick + d2 < length && tick + d2 < nextBeat) {
                p = d2;
                dots = 1;
            } else if (v < 512 && remaining >= d1 && tick + d1 < length && tick + d2 < nextBeat) {
                p = d1;
                dots = 0;
            }
            if (dots >= 0) AttachDots(*piece, dots);
            r.SetU16(NoteRec::Length, static_cast<uint16_t>(p));
            if (remaining > p) AttachTie(*piece, p);

            remaining -= p;
            if (remaining <= 0) break;
            if (tick + p < length) {
                tick += p;
            } else {
                if (entry + 1 >= list.size()) CoverMeasure(list, part, list.back().End);
                ++entry;
                tick = 0;
            }
            piece = nullptr;
        }
    }

    void AttachDots(TQVNote& note, int value) {
        TQVItem* item = CreateLockedItem(itDots, &note, note.FAttachLock);
        auto* mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return;
        }
        mark->SetValue(static_cast<uint8_t>(value));
        note.InsertChild(note.GetChildCount(), mark);
    }

    void AttachTie(TQVNote& note, int length) {
        TQVItem* item = CreateLockedItem(itLiga, &note, note.FAttachLock);
        auto* tie = dynamic_cast<TQVLiga*>(item);
        if (!tie) {
            delete item;
            return;
        }
        TQVRecord& r = tie->Data();
        r.SetU8(LigaRec::Flags, static_cast<uint8_t>(0x10 | (note.IsStemUp(TQVViewStyle::vsPart) ? 0 : 1)));
        r.SetU8(LigaRec::PartFlags,
                static_cast<uint8_t>(0x10 | (note.IsStemUp(TQVViewStyle::vsVoice) ? 0 : 1)));
        r.SetU16(LigaRec::Span, static_cast<uint16_t>(length));
        note.InsertChild(note.GetChildCount(), tie);
        tie->SetDefaultOffsets(TQVViewStyle::vsComposition);
    }

    // The i-th new measure takes index Column + i: in place of an old one of
    // the run, inserted before the measures after the run, or appended; the
    // old ones of the run left over go.
    void PlaceMeasures(TQVPart& part, TList& list, int last) {
        const int count = static_cast<int>(list.size());
        for (int i = 0; i < count; ++i) {
            const int index = FColumn + i;
            auto* measure = static_cast<TQVMeasure*>(list[static_cast<size_t>(i)].Object);
            if (index < part.GetMeasureCount() && index <= last) {
                delete part.GetMeasure(index);
                part.PlaceMeasure(index, measure);
                list[static_cast<size_t>(i)].Placed = true;
            } else {
                part.PlaceMeasure(std::min(index, part.GetMeasureCount()), measure);
                list[static_cast<size_t>(i)].Placed = true;
                FFrame.Inserted(measure);
            }
            measure->Rebeam(0, -1, true, nullptr, true);
            measure->FillRests(false, list[static_cast<size_t>(i)].Length(), true, -1, false);
        }
        for (int n = last - (FColumn + count) + 1; n > 0; --n) {
            TQVMeasure* old = part.GetMeasure(FColumn + count);
            if (!old) break;
            FFrame.Removed(old);
            delete old;
        }
        part.RenumberMeasures();
    }

    void PlaceColumns(int last) {
        const int count = static_cast<int>(FColumns.size());
        for (int i = 0; i < count; ++i) {
            const int index = FColumn + i;
            auto* column = static_cast<TQVColumn*>(FColumns[static_cast<size_t>(i)].Object);
            if (index < FPiece.GetColumnCount() && index <= last) {
                delete FPiece.GetColumn(index);
                FPiece.PlaceColumn(index, column);
                FColumns[static_cast<size_t>(i)].Placed = true;
            } else {
                FPiece.PlaceColumn(std::min(index, FPiece.GetColumnCount()), column);
                FColumns[static_cast<size_t>(i)].Placed = true;
                FFrame.Inserted(column);
            }
        }
        for (int n = last - (FColumn + count) + 1; n > 0; --n) {
            TQVColumn* old = FPiece.GetColumn(FColumn + count);
            if (!old) break;
            FFrame.Removed(old);
            delete old;
        }
        FPiece.RenumberColumns();
    }
};

// The look of a column mark from the presentation: offsets, music font,
// font and variant; a style mark's end offsets too, and its font size at the
// score's scale.
void SetColumnMarkLook(TQVScore& score, TQVMark& mark, const TQVPresentation& p) {
    TQVRecord& r = mark.Data();
    const auto* style = dynamic_cast<const TQVMark*>(p.StyleItem);
    if (style && p.Coordinated) {
        mark.SetOffsetX(TQVViewStyle::vsAll, style->GetOffsetX(TQVViewStyle::vsComposition));
        mark.SetOffsetY(TQVViewStyle::vsAll, style->GetOffsetY(TQVViewStyle::vsComposition));
        mark.SetExtent(TQVViewStyle::vsAll, style->GetExtent(TQVViewStyle::vsComposition));
        mark.SetEndOffsetX(TQVViewStyle::vsAll, style->GetEndOffsetX(TQVViewStyle::vsComposition));
        mark.SetEndOffsetY(TQVViewStyle::vsAll, style->GetEndOffsetY(TQVViewStyle::vsComposition));
    } else {
        mark.SetOffsetX(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetX)));
        mark.SetOffsetY(TQVViewStyle::vsAll, static_cast<int16_t>(std::lround(p.OffsetY)));
    }
    r.SetU8(MarkRec::SymbolSet,
            style && p.UseMusicStyle ? style->Data().U8(MarkRec::SymbolSet) : p.MusicFont);
    const double scale = std::isfinite(score.Scale()) && score.Scale() > 0 ? score.Scale() : 100;
    MarkInsertion::SetMarkFont(mark, p, scale);
    r.SetU8(MarkRec::Variant, style ? style->Data().U8(MarkRec::Variant) : p.Variant);
}

// The mark of the column that an insertion with Flags bit 6 changes, and the
// type it takes; RemoveCloses: the close repeats of the column go.
TQVMark* FindCycled(const TQVColumn& column, uint8_t type, uint8_t& newType, bool& removeCloses) {
    auto first = [&](std::initializer_list<uint8_t> types) -> TQVMark* {
        for (TQVItem* item : column.Items())
            if (OneOf(item->ItemType(), types))
                if (auto* mark = dynamic_cast<TQVMark*>(item)) return mark;
        return nullptr;
    };
    TQVMark* mark = nullptr;
    switch (type) {
    case itRepeatStart:
    case itRepeatEnd: {
        std::vector<TQVMark*> signs;
        for (TQVItem* item : column.Items())
            if (OneOf(item->ItemType(), {itRepeatStart, itRepeatEnd}))
                if (auto* sign = dynamic_cast<TQVMark*>(item)) signs.push_back(sign);
        if (signs.empty()) return nullptr;
        if (signs.size() >= 2) {
            removeCloses = true;
            newType = itRepeatStart;
            return first({itRepeatStart});
        }
        if (signs[0]->ItemType() == itRepeatStart) {
            newType = itRepeatEnd;
            return signs[0];
        }
        newType = itRepeatStart; // a close repeat stays; an open one is made
        return nullptr;
    }
    case itSectionEnd:
    case itPieceEnd:
    case itPieceStart:
        mark = first({itSectionEnd, itPieceEnd, itPieceStart});
        if (mark)
            newType = mark->ItemType() == itPieceStart ? itPieceEnd
                      : mark->ItemType() == itPieceEnd ? itSectionEnd
                                                       : itPieceStart;
        return mark;
    case itSegno:
    case itCoda:
        mark = first({itSegno, itCoda});
        if (mark) newType = mark->ItemType() == itCoda ? itSegno : itCoda;
        return mark;
    case itDaCapo:
    case itDalSegno:
        mark = first({itDaCapo, itDalSegno});
        if (mark) newType = mark->ItemType() == itDaCapo ? itDalSegno : itDaCapo;
        return mark;
    default:
        mark = first({type});
        if (mark) newType = type;
        return mark;
    }
}

} // namespace

TQVColumn* EnsureLimitedColumn(TQVScore& score, TQVEditFrame& frame, TQVPiece& piece, int index, bool* appended) {
    if (appended) *appended = false;
    if (index < 0) return nullptr;
    const int before = piece.GetColumnCount();
    if (index - before >= MaxAppendedColumns) return nullptr;
    if (appended) *appended = index >= before;
    struct TRecordMade {
        TQVEditFrame& Frame;
        TQVPiece& Piece;
        int Before;
        ~TRecordMade() {
            for (int i = Before; i < Piece.GetColumnCount(); ++i)
                Frame.Inserted(Piece.GetColumn(i));
        }
    } record{frame, piece, before};
    return score.EnsureColumn(index, piece.PieceIndex());
}

TQVMark* TQVEditing::InsertColumnMark(const TQVPresentation& presentation, uint8_t markType, uint8_t value,
                                      uint16_t data, uint8_t flags, const std::string& text, uint8_t base) {
    TQVEditFrame frame(FScore, UndoKind::InsertMark);
    if (frame.Refused()) return nullptr;
    FScore.ClearSelections();
    TQVScoreView& view = *frame.View();
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return nullptr;
    const int page = view.FCursorPage;
    int columnIndex = view.FCursorMeasure;
    if (columnIndex < 0) return nullptr;
    if (FScore.ViewStyle() == TQVViewStyle::vsPart &&
        OneOf(markType, {itDaCapo, itDalSegno, itRepeatEnd, itSectionEnd, itPieceEnd}))
        columnIndex = LastColumnOfRun(*piece, columnIndex);
    int tick = std::max(0, view.FCursorTick);
    // A time signature on the bar line under the mouse ends the measure
    // before it.
    if (markType == itTimeSignature && view.FMouseColumnEdge >= 0) {
        columnIndex = view.FMouseColumnEdge;
        if (!EnsureLimitedColumn(FScore, frame, *piece, columnIndex)) return nullptr;
        tick = LastTickOf(*piece, columnIndex, tick);
    }
    TQVColumn* column = EnsureLimitedColumn(FScore, frame, *piece, columnIndex);
    if (!column) return nullptr;

    uint8_t type = markType;
    bool removeCloses = false;
    TQVMark* mark = nullptr;
    if (flags & CycleFlag) mark = FindCycled(*column, markType, type, removeCloses);
    if (markType != itTimeSignature && markType != itRehearsal) flags &= static_cast<uint8_t>(~CycleFlag);
    if (AtLastTick(type, value)) tick = LastTickOf(*piece, columnIndex, tick);

    frame.Save(column);
    if (removeCloses) {
        const std::vector<TQVItem*> items(column->Items().begin(), column->Items().end());
        for (TQVItem* item : items)
            if (item->ItemType() == itRepeatEnd && item != mark) delete item;
    }

    if (markType == itTimeSignature) {
        const int newLength = SignatureLength(data);
        if (!mark || SignatureLength(mark->ValueWord()) != newLength) {
            // A word without beats or note value gives no measure length to
            // lay the piece out on: the mark is stored, nothing re-barred.
            const TQVColumnLayout* layout = piece->GetColumnLayout(columnIndex);
            if (newLength > 0 && (!layout || (layout->RunningTimeSignature & 0xFF) == 0 ||
                                  SignatureLength(layout->RunningTimeSignature) != newLength))
                SetTimeSignatureFrom(frame.Record(), tick > 0 ? columnIndex + 1 : columnIndex, data);
            column = EnsureLimitedColumn(FScore, frame, *piece, columnIndex);
            if (!column) return nullptr;
            mark = nullptr;
            for (TQVItem* item : column->Items())
                if (item->ItemType() == itTimeSignature && TickOf(item) == tick)
                    if ((mark = dynamic_cast<TQVMark*>(item))) break;
        }
    }

    if (!mark) {
        TQVItem* item = CreateLockedItem(type, column, column->FListLock);
        mark = dynamic_cast<TQVMark*>(item);
        if (!mark) {
            delete item;
            return nullptr;
        }
        column->AddItem(mark);
        if (type == itBarLine || (type >= itRepeatStart && type <= itPieceStart)) flags |= CycleFlag;
        if (type == itMultiRest) {
            for (int p = 0; p < piece->GetPartCount(); ++p) {
                TQVMeasure* measure = piece->GetPart(p)->GetMeasure(columnIndex);
                if (!measure) continue;
                frame.Save(measure);
                const std::vector<TQVItem*> items(measure->Items().begin(), measure->Items().end());
                for (TQVItem* cleared : items)
                    if (IsNoteType(cleared->ItemType()) ||
                        OneOf(cleared->ItemType(), {itRest, itBeatRepeat, itTuplet}))
                        delete cleared;
            }
        }
    }

    if (mark->ItemType() != type) mark->SetType(type);
    mark->SetPosition(static_cast<uint16_t>(std::min(tick, 0xFFFF)));
    mark->SetValue(value);
    mark->SetValueWord(data);
    TQVRecord& r = mark->Data();
    r.SetU8(MarkRec::ViewFlags, flags);
    r.SetU8(MarkRec::SecondValue, base);
    SetColumnMarkLook(FScore, *mark, presentation);
    // A tempo mark's text is its wording; the other marks keep their font
    // name there and their own text (a volta's numbers) beside it.
    if (type == itTempo) mark->Text = text;
    else mark->SecondText = text;
    mark->SetSizePercent(TQVViewStyle::vsAll, static_cast<uint8_t>(std::clamp(FScore.FontScale(), 0, 255)));
    r.SetI32(MarkRec::Color, static_cast<int32_t>(FScore.NewItemColor));
    if (FScore.FInsertSession) mark->FRunFlags |= RunFlag::Selected;
    // A tempo mark keeps clear of the notes under it, and a volta rises above
    // what stands over the staff (placed at the next layout), whatever the
    // flags ask.
    if ((flags & AutoPlaceFlag) || type == itTempo || type == itVolta) mark->FRunFlags |= RunFlag::AutoPlace;

    frame.Touched(page);
    if (type == itSwing) {
        frame.HoldRecalculate();
        const int cursorTick = view.FCursorTick;
        frame.Then([this, &frame, columnIndex, cursorTick] {
            FScore.UpdateVelocities(columnIndex, cursorTick, frame.Record());
        });
        frame.Then([this, &frame, columnIndex] { FScore.ApplySwing(columnIndex, -1, frame.Record()); });
        frame.ThenRecalculate();
    }
    frame.Finish();
    return mark;
}

void TQVEditing::SetTimeSignatureFrom(TQVUndoRecord* undo, int column, uint16_t timeSignature) {
    const int newLength = SignatureLength(timeSignature);
    if (newLength <= 0 || column < 0) return;
    TQVEditFrame frame(FScore, UndoKind::InsertMark, undo);
    if (frame.Refused()) return;
    TQVPiece* piece = FScore.GetActivePiece();
    if (!piece) return;
    const int beat = std::max(1, newLength / (timeSignature >> 8));
    const int page = PageOfColumn(*piece, column);
    TRebar run(frame, *piece, column, newLength, beat);
    run.Run();
    frame.Touched(page);
    frame.Finish();
}

} // namespace qv
