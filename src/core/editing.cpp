// Fortran edit descriptors A, I and F on fixed-width fields.
#include "core/editing.hpp"
#include "core/stringhandling.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zk {

namespace {

void stars(std::span<char> field) noexcept { std::fill(field.begin(), field.end(), '*'); }

// The text right-aligned in the field, or asterisks when it is wider.
void right_aligned(std::span<char> field, std::string_view text) noexcept {
    if (text.size() > field.size()) return stars(field);
    const std::size_t pad = field.size() - text.size();
    std::fill_n(field.begin(), pad, ' ');
    std::memcpy(field.data() + pad, text.data(), text.size());
}

}  // namespace

void edit_a(std::span<char> field, std::string_view text) noexcept {
    right_aligned(field, stringhandling::head(text, field.size()));
}

void edit_i(std::span<char> field, long long value) noexcept {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    right_aligned(field, {digits, static_cast<std::size_t>(r.ptr - digits)});
}

void edit_f(std::span<char> field, double value, int decimals) noexcept {
    if (std::isnan(value)) return right_aligned(field, "NaN");
    if (std::isinf(value)) return right_aligned(field, value > 0 ? "Infinity" : "-Infinity");
    if (decimals < 0) decimals = 0;
    char text[max_f_text + 1];  // one place for the point of d = 0
    const auto r = std::to_chars(text, text + max_f_text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return stars(field);
    std::size_t n = static_cast<std::size_t>(r.ptr - text);
    if (decimals == 0) text[n++] = '.';
    std::string_view s(text, n);
    if (decimals > 0 && s.size() > field.size()) {  // the zero before the point is optional
        if (s.starts_with("0.")) {
            s.remove_prefix(1);
        } else if (s.starts_with("-0.")) {
            text[1] = '-';
            s.remove_prefix(1);
        }
    }
    right_aligned(field, s);
}

}  // namespace zk
