/*
 * Answers questions about the column being laid out, from its pool of layout items, its clef and
 * key lists per part, and the measure itself. The item searches run through the pool in order and
 * return the first match, so the pool's order decides between candidates. They leave the context
 * as it is, whereas ClefLineAt sets the percussion flag in ctx.PartMeasure and the two key
 * functions rewrite its alteration tables. ResetStaffAlterations only chooses the key;
 * ApplyKeyAlterations turns it into table entries.
 */
#include "layout/measurelookups.h"

#include "model/chord.h"
#include "model/mark.h"
#include "model/measure.h"
#include "model/movement.h"
#include "model/musichelpers.h"
#include "model/note.h"
#include "model/part.h"
#include "model/rest.h"
#include "model/staff.h"
#include "platform/base/units.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// The layout items a lookup visits: the first ItemCount of the pool.
size_t ItemsInUse(const TQVColumnLayout& column) { return std::min<size_t>(column.ItemCount, column.Items.size()); }

// A layout item of a score item (kind 0 with an item).
const TQVCalcItem* ScoreItemAt(const TQVColumnLayout& column, size_t i) {
    // The index must lie below ItemsInUse, which also caps the count at the pool's real size.
    // Empty slots and items of other kinds come back as nil, so callers can simply skip them.
    const TQVCalcItem* c = column.Items[i].get();
    return c && c->Kind == CalcKind::Element && c->Item ? c : nullptr;
}

const TQVPart* PartOfItem(const TQVItem* item) {
    const TQVMeasure* measure = item->GetMeasure();
    return measure ? measure->Part() : nullptr;
}

// A part the piece does not list, or a context without a piece, falls back on the part's own
// index. No part gives -1, so callers check the range before indexing.
int PartIndexOf(const ColumnLayoutContext& ctx, const TQVPart* part) {
    if (!part) return -1;
    const int index = ctx.Piece ? ctx.Piece->IndexOfPart(part) : -1;
    return index >= 0 ? index : part->PartIndex();
}

// Tells whether the note's stem bit equals the one asked for, which may be 0 or 4. An item that is
// not a note counts as having the bit clear.
bool StemDownBit(const ColumnLayoutContext& ctx, const TQVItem* note, uint8_t stemBit) {
    const auto* n = dynamic_cast<const TQVNote*>(note);
    const uint8_t flags = n ? n->GetViewFlags(ctx.EffectiveViewStyle) : 0;
    return (flags & 4) == stemBit;
}

// The order in which sharps and flats enter a key (steps C = 0 .. B = 6).
constexpr int SharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
// This is SharpOrder read backwards.
constexpr int FlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F

// The alteration of a custom key's accidental code; false for a code that
// leaves the step as it is.
bool CustomAlteration(int code, int& alteration) {
    switch (code) {
    case 1: alteration = -1; return true;
    case 2: alteration = -2; return true;
    case 3: alteration = 1; return true;
    case 4: alteration = 2; return true;
    // Code 5 reports success with 0, so it overrides an earlier entry for the same step, where an
    // unknown code would leave that entry standing.
    case 5: alteration = 0; return true;
    default: break;
    }
    // In these two ranges even codes lower and odd codes raise by one: 104 gives -1 and 135 gives
    // 1.
    if ((code >= 102 && code <= 105) || (code >= 134 && code <= 139)) {
        alteration = code % 2 == 0 ? -1 : 1;
        return true;
    }
    return false;
}

} // namespace

int ClefLineAt(ColumnLayoutContext& ctx, uint16_t tick) {
    const TQVStaff* staff = ctx.Staff;
    const TQVColumnLayout* column = ctx.Column;
    if (!staff || !column) return 0;
    const int partIndex = PartIndexOf(ctx, staff->Part());
    if (partIndex < 0 || partIndex >= static_cast<int>(column->Parts.size())) return 0;
    const auto& staves = column->Parts[partIndex].Staves;
    const int staffIndex = staff->StaffIndex();
    if (staffIndex < 0 || staffIndex >= static_cast<int>(staves.size())) return 0;
    const auto& clefs = staves[staffIndex].ClefItems;
    // The search runs from the last clef backwards and takes the first that qualifies, so the list
    // has to be in time order.
    for (size_t i = clefs.size(); i-- > 0;) {
        const TQVCalcItem* c = clefs[i];
        if (!c || !c->Item) continue;
        const TQVItem& clef = *c->Item;
        // The first entry is the clef carried into the column, so it counts from tick 0 whatever
        // position its record holds.
        const uint16_t clefTick = i == 0 ? 0 : clef.Data().U16(MarkRec::Position);
        const TQVMeasure* measure = clef.GetMeasure();
        // A position counts from the start of the clef's own measure and cannot be compared with a
        // tick of this column. A clef at 768 in an earlier measure is still in force at tick 0
        // here.
        const bool earlier = measure && measure->Index() < column->Index;
        if (clefTick > tick && !earlier) continue;
        const int kind = clef.Data().U8(MarkRec::Value);
        // The low four bits store the shift with 4 added, so 4 means no shift, 6 means 2 and 0
        // means -4.
        const int shift = (clef.Data().U8(MarkRec::ViewFlags) & 0x0F) - 4;
        // Only a clef that is found touches the flag; the paths that return 0 leave it as it was.
        ctx.PartMeasure.Percussion = kind == 14 || kind == 15;
        return GetClefLineOffset(kind, clef.Data().U16(MarkRec::ValueWord), shift);
    }
    return 0;
}

TQVCalcItem* FindNoteItem(const ColumnLayoutContext& ctx, const TQVPart* part, const TQVStaff* staff,
                          uint8_t staffVoice, bool withRests, uint8_t stemBit, uint16_t tick) {
    if (!ctx.Column) return nullptr;
    const TQVColumnLayout& column = *ctx.Column;
    const size_t count = ItemsInUse(column);
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* c = ScoreItemAt(column, i);
        if (!c || c->StaffObject != staff) continue;
        const TQVItem* item = c->Item;
        const TQVRecord& data = item->Data();
        if (item->ItemType() == itNote) {
            // The direct owner must be a measure, so a note held by anything else cannot start a
            // match.
            const auto* measure = dynamic_cast<const TQVMeasure*>(item->Owner());
            if (!measure || measure->Part() != part || data.U8(NoteRec::VoiceCode) != staffVoice ||
                data.U16(NoteRec::Position) != tick)
                continue;
            // The chord members that follow: the result moves on while
            // their stem bit differs from the one asked for.
            TQVCalcItem* result = column.Items[i].get();
            for (size_t j = i + 1; j < count; ++j) {
                const TQVCalcItem* m = ScoreItemAt(column, j);
                if (!m || m->StaffObject != staff || m->Item->ItemType() != itNote ||
                    m->Item->Data().U8(NoteRec::VoiceCode) != staffVoice)
                    continue;
                // The first member's own stem bit is not tested. Asked for 4, a chord with stem
                // bits of 4 stops at its second member and yields the first note, while one with
                // stem bits of 0 runs on to the last; asking for 0 swaps the two. A note of the
                // voice at another tick ends the chord, whereas items of other voices or staves in
                // between are skipped.
                if (StemDownBit(ctx, m->Item, stemBit) || m->Item->Data().U16(NoteRec::Position) != tick) break;
                result = column.Items[j].get();
            }
            return result;
        }
        // Only the staff half of the byte is compared, so a rest of 0x23 answers a request for
        // 0x21. A matching rest that comes before the note in the pool is returned in its place.
        if (withRests && item->ItemType() == itRest && PartOfItem(item) == part &&
            (data.U8(RestRec::VoiceCode) >> 4) == (staffVoice >> 4) && data.U16(RestRec::Position) == tick)
            return column.Items[i].get();
    }
    return nullptr;
}

// The whole staff-voice byte has to match here, unlike for the rests in FindNoteItem.
TQVCalcItem* FindChordFrameItem(const ColumnLayoutContext& ctx, const TQVPart* part, uint8_t staffVoice,
                                uint16_t tick) {
    if (!ctx.Column) return nullptr;
    const TQVColumnLayout& column = *ctx.Column;
    const size_t count = ItemsInUse(column);
    for (size_t i = 0; i < count; ++i) {
        const TQVCalcItem* c = ScoreItemAt(column, i);
        if (!c || c->Item->ItemType() != itChordFrame) continue;
        const TQVRecord& data = c->Item->Data();
        if (PartOfItem(c->Item) == part && data.U8(FrameRec::VoiceCode) == staffVoice &&
            data.U16(FrameRec::Position) == tick)
            return column.Items[i].get();
    }
    return nullptr;
}

TQVCalcItem* FindBeamItem(const ColumnLayoutContext& ctx, int groupIndex, int staffIndex, TQVCalcItem*& previous) {
    previous = nullptr;
    const TQVMeasure* measure = ctx.PartMeasure.Measure;
    if (!measure || groupIndex < 0 || groupIndex >= static_cast<int>(measure->BeamGroups().size())) return nullptr;
    TQVCalcItem* beam = measure->BeamGroups()[groupIndex].BeamItem;
    const TQVPart* part = measure->Part();
    // Outside a synchronized part the group has one beam item, returned whatever the staff index,
    // and previous stays nil.
    if (!beam || !part || !part->IsSynchronized()) return beam;
    // Each step follows Prev to the next staff's item. For staff 2 the result is two links along
    // and previous is the item one link along. If the chain ends early the result is nil, with
    // previous at the last item reached.
    for (int step = 0; step < staffIndex && beam; ++step) {
        previous = beam;
        beam = beam->Prev;
    }
    return beam;
}

// With y pointing down, a positive angle turns counterclockwise: at 90 degrees the point (100, 0)
// becomes (0, -100).
TQVCalcPoint RotatePoint(const ColumnLayoutContext& ctx, TQVCalcPoint point) {
    const double a = ctx.TextAngle * std::numbers::pi / 180;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return {static_cast<int32_t>(Round(point.X * c + point.Y * s)),
            static_cast<int32_t>(Round(-point.X * s + point.Y * c))};
}

void ApplyKeyAlterations(ColumnLayoutContext& ctx, const TQVItem* keyMark) {
    TQVAlterationTable& sounding = ctx.PartMeasure.Alterations;
    TQVAlterationTable& written = ctx.PartMeasure.WrittenAlterations;
    // Octave 0 serves as the pattern for the other octaves, so the previous key's values must be
    // cleared from it first.
    for (int step = 0; step < 7; ++step) sounding.Set(0, step, 0);
    const int key = keyMark ? keyMark->Data().U8(MarkRec::Value) : 0;
    // Values 1 to 9 count sharps and those from 10 count flats above 10, both capped at the seven
    // steps. So 3 raises F, C and G, 12 lowers B and E, and 10 alters nothing. Value 20 is kept
    // out of the flats because it marks a custom key.
    if (key >= 1 && key <= 9) {
        for (int i = 0; i < std::min(key, 7); ++i) sounding.Set(0, SharpOrder[i], 1);
    } else if (key >= 10 && key != 20) {
        for (int i = 0; i < std::min(key - 10, 7); ++i) sounding.Set(0, FlatOrder[i], -1);
    } else if (key == 20) {
        if (const auto* mark = dynamic_cast<const TQVMark*>(keyMark)) {
            const auto& entries = mark->ExtraBlock();
            for (size_t i = 0; i < entries.size() && i < 7; ++i) {
                int alteration = 0;
                // The low byte of an entry is the accidental code and bits 8 to 11 are the step,
                // so 0x0304 raises step 3 (F) by 2.
                if (CustomAlteration(entries[i] & 0xFF, alteration)) sounding.Set(0, (entries[i] >> 8) & 0x0F, alteration);
            }
        }
    }
    // The copy runs once the pattern is complete. It overwrites both tables in full, including
    // whatever accidentals had been entered since.
    for (int step = 0; step < 7; ++step) {
        const int value = sounding.Get(0, step);
        for (int octave = 1; octave <= 9; ++octave) sounding.Set(octave, step, value);
        for (int octave = 0; octave <= 9; ++octave) written.Set(octave, step, value);
    }
}

void ResetStaffAlterations(ColumnLayoutContext& ctx) {
    const TQVColumnLayout* column = ctx.Column;
    const TQVMeasure* measure = ctx.PartMeasure.Measure;
    const int partIndex = PartIndexOf(ctx, ctx.Part);
    if (column && partIndex >= 0 && partIndex < static_cast<int>(column->Parts.size())) {
        const auto& keys = column->Parts[partIndex].KeyItems;
        // Going backwards finds the latest key that qualifies, and the part's own keys take
        // precedence over the column's.
        for (size_t i = keys.size(); i-- > 0;) {
            const TQVItem* key = keys[i] ? keys[i]->Item : nullptr;
            if (!key) continue;
            const TQVMeasure* keyMeasure = key->GetMeasure();
            const bool before = keyMeasure && measure && keyMeasure->Index() < measure->Index() &&
                                key->Data().U8(MarkRec::Value) != 0;
            // A key from an earlier measure counts wherever it stood, provided its value is not 0.
            // Otherwise it must stand at position 0, so a change at tick 384 of this measure does
            // not affect the measure's start.
            if (before || key->Data().U16(MarkRec::Position) == 0) {
                ApplyKeyAlterations(ctx, key);
                return;
            }
        }
    }
    if (column && column->KeyItem && column->KeyItem->Item) {
        ApplyKeyAlterations(ctx, column->KeyItem->Item);
        return;
    }
    // Even without a key the tables have to be cleared, or the alterations of the staff laid out
    // before would carry over.
    ApplyKeyAlterations(ctx, nullptr);
}

int LongestHoldAt(const ColumnLayoutContext& ctx, uint16_t tick) {
    const TQVMeasure* measure = ctx.PartMeasure.Measure;
    if (!measure) return 0;
    int hold = 0;
    for (int i = 0; i < measure->GetItemCount(); ++i) {
        const TQVItem* item = measure->GetItem(i);
        if (!item || item->ItemType() != itNote) continue;
        const TQVRecord& data = item->Data();
        if (data.U16(NoteRec::Position) != tick) continue;
        // The cast keeps the difference signed. A duration of 256 played for 384 gives 128; played
        // for 200 it gives -56, which the maximum with 0 discards. Notes of all staves and voices
        // in the measure take part.
        const int excess = static_cast<int>(data.U16(NoteRec::PlayLength)) - data.U16(NoteRec::Duration);
        hold = std::max(hold, excess);
    }
    return hold;
}

} // namespace qv
