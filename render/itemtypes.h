// The item type bytes the drawers dispatch on and read, beside the mark
// types of model/mark.h.
#pragma once

#include <cstdint>

namespace qv::RenderType {
constexpr uint8_t LineCount = 9;      // a mark that changes a staff's line count
constexpr uint8_t Note = 20;
constexpr uint8_t Rest = 21;
constexpr uint8_t GraceGroup = 32;
constexpr uint8_t MeasureRest = 42;   // a rest of several measures
constexpr uint8_t OleObject = 161;
constexpr uint8_t FirstGraphic = 200; // texts, pictures, lines, shapes
constexpr uint8_t LastGraphic = 209;
} // namespace qv::RenderType
