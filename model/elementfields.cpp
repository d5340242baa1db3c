/*
 * Implements the field access and lookups that element classes share, working on an item's raw
 * record by byte offset. A setting that may differ between score and part views is stored twice,
 * and the view style picks the copy. Reads take one copy, while writes with vsAll go to both. The
 * other functions find an item's score by climbing its owners, set its page, list its property ids
 * and store a size in two forms.
 */
#include "model/elementfields.h"

#include "model/column.h"
#include "model/measure.h"
#include "model/part.h"
#include "model/movement.h"
#include "model/score.h"
#include "model/scoreview.h"
#include "platform/base/units.h"

namespace qv {

int16_t GetViewI16(const TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset) {
    return data.I16(ViewOffset(style, scoreOffset, partOffset));
}

// vsAll needs its own branch, since ViewOffset would pick the score copy alone and leave the part
// views with the old value.
void SetViewI16(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, int16_t value) {
    if (style == TQVViewStyle::vsAll) {
        data.SetI16(scoreOffset, value);
        data.SetI16(partOffset, value);
    } else {
        data.SetI16(ViewOffset(style, scoreOffset, partOffset), value);
    }
}

uint8_t GetViewU8(const TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset) {
    return data.U8(ViewOffset(style, scoreOffset, partOffset));
}

void SetViewU8(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, uint8_t value) {
    if (style == TQVViewStyle::vsAll) {
        data.SetU8(scoreOffset, value);
        data.SetU8(partOffset, value);
    } else {
        data.SetU8(ViewOffset(style, scoreOffset, partOffset), value);
    }
}

void SetViewBit(TQVRecord& data, TQVViewStyle style, size_t scoreOffset, size_t partOffset, int bit, bool on) {
    if (style == TQVViewStyle::vsAll) {
        data.SetBit(scoreOffset, bit, on);
        data.SetBit(partOffset, bit, on);
    } else {
        data.SetBit(ViewOffset(style, scoreOffset, partOffset), bit, on);
    }
}

// Climbs from owner to owner until it meets an object that knows its score. A mark attached to a
// note in a measure takes two steps up, then goes through the measure's part. A measure without a
// part ends the search with nil.
TQVScore* ItemScore(const TQVObject* object) {
    // Attachment chains are short; the bound only guards against a cycle.
    for (int depth = 0; object && depth < 16; ++depth) {
        if (auto* score = dynamic_cast<const TQVScore*>(object)) return const_cast<TQVScore*>(score);
        if (auto* measure = dynamic_cast<const TQVMeasure*>(object))
            return measure->Part() ? measure->Part()->Score() : nullptr;
        if (auto* column = dynamic_cast<const TQVColumn*>(object)) return column->Score();
        if (auto* part = dynamic_cast<const TQVPart*>(object)) return part->Score();
        if (auto* piece = dynamic_cast<const TQVPiece*>(object)) return piece->Score();
        auto* item = dynamic_cast<const TQVItem*>(object);
        if (!item) return nullptr;
        object = item->Owner();
    }
    return nullptr;
}

// Page 0 means every page, so a single page is stored one higher than the view's index:
// FCursorPage 2 is stored as 3. Without an active view the field keeps its value, even a 0.
void SetOnEveryPage(TQVItem& item, size_t pageOffset, bool onEveryPage) {
    if (onEveryPage) {
        item.Data().SetU16(pageOffset, 0);
        return;
    }
    TQVScore* score = nullptr;
    if (auto* s = dynamic_cast<TQVScore*>(item.Owner())) score = s;
    else if (auto* part = dynamic_cast<TQVPart*>(item.Owner())) score = part->Score();
    if (!score) return;
    if (TQVScoreView* view = score->GetActiveWindow())
        item.Data().SetU16(pageOffset, static_cast<uint16_t>(view->FCursorPage + 1));
}

void AddPropertyIds(const TQVItem& item, std::vector<int>& list, std::initializer_list<int> ids,
                    size_t listedWhileTemplate) {
    // The order of ids matters, because a template lists only the leading ones: of {5, 6, 7} with
    // a limit of 2 it gets 5 and 6.
    const size_t count = IsStyleTemplate(item) ? listedWhileTemplate : ids.size();
    size_t i = 0;
    for (int id : ids) {
        if (i++ >= count) break;
        list.push_back(id);
    }
}

void SetSingleWithByte(TQVRecord& data, size_t singleOffset, size_t byteOffset, float value) {
    data.SetSingle(singleOffset, value);
    // Only the low byte of the rounded value is kept: 12.3 is stored as 12, but 300 as 44. The
    // exact size is in the single field.
    data.SetU8(byteOffset, static_cast<uint8_t>(Round(value) & 0xFF));
}

} // namespace qv
