/*
 * Converts a property value to one requested type, whatever type it holds; the integer conversion
 * is the shared fallback of the other three, which first pick out the types it would distort.
 */
#include "model/types.h"

#include "model/routines.h"

#include <cmath>
#include <stdexcept>

namespace qv {

int64_t VariantToInt(const TQVVariant& value) {
    return std::visit(
        [](const auto& v) -> int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return 0;
            else if constexpr (std::is_same_v<T, std::string>) return StrToIntDefault(v, 0);
            else if constexpr (std::is_same_v<T, double>) return std::isfinite(v) ? static_cast<int64_t>(v) : 0;
            else return static_cast<int64_t>(v);
        },
        value);
}

double VariantToFloat(const TQVVariant& value) {
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* s = std::get_if<std::string>(&value)) {
        try {
            // Only the leading number has to parse: "2.5cm" gives 2.5.
            return std::stod(*s);
        } catch (const std::invalid_argument&) {
            return 0.0; // a text that is no number reads as 0
        } catch (const std::out_of_range&) {
            // A number beyond the range of double, such as "1e999", also reads as 0, not as
            // infinity.
            return 0.0;
        }
    }
    return static_cast<double>(VariantToInt(value));
}

std::string VariantToString(const TQVVariant& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    // Must come before the integer fallback, which would turn the empty value into "0".
    if (std::holds_alternative<std::monostate>(value)) return "";
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
    if (const auto* d = std::get_if<double>(&value)) {
        // Fixed notation with six decimals: 0.5 becomes "0.500000".
        std::string s = std::to_string(*d);
        return s;
    }
    return std::to_string(VariantToInt(value));
}

bool VariantToBool(const TQVVariant& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    // Tested before any truncation: 0.5 is true here, but would be 0 as an integer.
    if (const auto* d = std::get_if<double>(&value)) return *d != 0.0;
    return VariantToInt(value) != 0;
}

} // namespace qv
