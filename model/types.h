// Small value types shared by the whole score model.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace qv {

// The views of a score: the full score, one part, one piece, one voice, all
// views at once (writers only) and the tablature view.
enum class TQVViewStyle : uint8_t { vsComposition, vsPart, vsPiece, vsVoice, vsAll, vsTab };

// True for the styles that read and write the part-view copy of a value.
inline bool IsPartViewStyle(TQVViewStyle vs) { return vs == TQVViewStyle::vsPart || vs == TQVViewStyle::vsVoice; }

// Packed 5-byte address of one voice: part index, voice identifier, staff
// index, voice index. Selections by voice compare the identifier only.
struct TQVVoiceRef {
    uint8_t PartIndex = 0;
    uint16_t VoiceId = 0;
    uint8_t StaffIndex = 0;
    uint8_t VoiceIndex = 0;
    bool operator==(const TQVVoiceRef&) const = default;
};

// A property value: integers typed by the width and sign of their field,
// Booleans, strings and floating point; monostate is the empty value.
using TQVVariant = std::variant<std::monostate, bool, uint8_t, int8_t, uint16_t, int16_t, int32_t, uint32_t,
                                double, std::string>;

// The integer value of a variant (Booleans as 0 or 1, floats truncated,
// strings parsed, empty as 0).
int64_t VariantToInt(const TQVVariant& value);
double VariantToFloat(const TQVVariant& value);
std::string VariantToString(const TQVVariant& value);
bool VariantToBool(const TQVVariant& value);

// Type bytes that name objects other than items in streams and undo records.
namespace ObjectKind {
constexpr uint8_t Item = 244;
constexpr uint8_t Column = 245;
constexpr uint8_t Measure = 246;
constexpr uint8_t Voice = 247;
constexpr uint8_t Staff = 248;
constexpr uint8_t Part = 249;
constexpr uint8_t Piece = 250;
constexpr uint8_t Score = 251;
} // namespace ObjectKind

} // namespace qv
