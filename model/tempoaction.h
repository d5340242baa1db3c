// The tempo change an expression text (type 34) or a user symbol (type 160)
// can carry in its action record: action kind 2. The record's 16-bit target
// kind is the mode (above 0 an absolute tempo, 0 or less a change of the tempo
// in force before it), and its 32-bit count holds two signed 16-bit numbers:
// the value (the tempo, or the change) in its low half and the ramp (the
// ticks over which the new tempo is reached; 0 at once) in its high half.
// Stored as the record is (the 7 bytes kind, mode and count), the target
// name unused.
#pragma once

#include "model/itemtypes.h"
#include "model/lyric.h"
#include "model/mark.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qv {

struct TQVTempoAction {
    static constexpr uint8_t Kind = 2;
    uint16_t Mode = 0; // a new record's: a relative change
    int Value = 0;
    int Ramp = 0;

    bool Absolute() const { return static_cast<int16_t>(Mode) > 0; }
    static TQVTempoAction FromRecord(uint16_t mode, uint32_t count) {
        return {mode, static_cast<int16_t>(count & 0xFFFF), static_cast<int16_t>(count >> 16)};
    }
    // The count of a value and a ramp, each kept within a signed 16-bit number.
    static uint32_t Count(int value, int ramp) {
        const auto half = [](int v) { return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(v, -32768, 32767))); };
        return half(value) | (half(ramp) << 16);
    }
};

// The tempo action of a text or mark; none when it carries no record of kind 2.
inline std::optional<TQVTempoAction> TempoActionOf(const TQVLyric& text) {
    if (!text.Action || text.Action->Kind != TQVTempoAction::Kind) return std::nullopt;
    return TQVTempoAction::FromRecord(text.Action->TargetKind, static_cast<uint32_t>(text.Action->PassCount));
}
inline std::optional<TQVTempoAction> TempoActionOf(const TQVMark& mark) {
    const TQVMarkAction* action = mark.Action();
    if (!action || action->Kind != TQVTempoAction::Kind) return std::nullopt;
    return TQVTempoAction::FromRecord(action->TargetKind, action->PassCount);
}
// The items that can carry one: expression texts and user symbols.
inline bool CarriesTempoAction(const TQVItem* item) {
    return item && ((item->ItemType() == itExpression && dynamic_cast<const TQVLyric*>(item)) ||
                    (item->ItemType() == itUserSymbol && dynamic_cast<const TQVMark*>(item)));
}
// The tempo action of such an item; none for other items.
inline std::optional<TQVTempoAction> TempoActionOf(const TQVItem* item) {
    if (!CarriesTempoAction(item)) return std::nullopt;
    if (const auto* text = dynamic_cast<const TQVLyric*>(item)) return TempoActionOf(*text);
    return TempoActionOf(*static_cast<const TQVMark*>(item));
}

// Writes a tempo action into the item's record (a new one, or the record's
// kind, mode and count replaced; its target name kept). False for an item
// that cannot carry one.
inline bool SetTempoAction(TQVItem* item, const TQVTempoAction& tempo) {
    if (!CarriesTempoAction(item)) return false;
    const uint16_t mode = tempo.Mode;
    const uint32_t count = TQVTempoAction::Count(tempo.Value, tempo.Ramp);
    if (auto* text = dynamic_cast<TQVLyric*>(item)) {
        TQVLyricAction action = text->Action.value_or(TQVLyricAction{});
        action.Kind = TQVTempoAction::Kind;
        action.TargetKind = mode;
        action.PassCount = static_cast<int32_t>(count);
        text->Action = action;
        return true;
    }
    if (auto* mark = dynamic_cast<TQVMark*>(item)) {
        TQVMarkAction action = mark->Action() ? *mark->Action() : TQVMarkAction{};
        action.Kind = TQVTempoAction::Kind;
        action.TargetKind = mode;
        action.PassCount = count;
        mark->SetAction(&action);
        return true;
    }
    return false;
}

} // namespace qv
