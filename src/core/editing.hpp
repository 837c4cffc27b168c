// Fixed-column output fields in the layout of Fortran's edit descriptors,
// for the text files the library writes (records of the integration-point
// report, the section report of the box-beam analysis).
//
//   Aw    the text right-aligned in w columns; a longer text gives its
//         first w characters;
//   Iw    the integer right-aligned; one that does not fit gives w asterisks;
//   Fw.d  the value rounded to d decimals (round to nearest on the exact
//         binary value, as printf does), right-aligned; the zero before the
//         decimal point of a value below 1 is left out when only that makes
//         the value fit; a value that does not fit gives w asterisks; d = 0
//         keeps the decimal point ("3."); non-finite values read "NaN",
//         "Infinity" or "-Infinity" (asterisks when that does not fit);
//         a value whose text would exceed max_f_text characters gives
//         asterisks.
//
// Every field is written into caller storage of exactly w characters; no
// heap work.
//
//   EditedRecord<96> r;
//   r.i(noel, 8).i(npt, 8).f(x, 25, 8);
//   write(r.text());
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace zk {

inline constexpr std::size_t max_f_text = 512;

// Fill `field` (its size is w) with the edited value.
void edit_a(std::span<char> field, std::string_view text) noexcept;
void edit_i(std::span<char> field, long long value) noexcept;
void edit_f(std::span<char> field, double value, int decimals) noexcept;

// One record assembled field by field in a buffer of N characters; a field
// that would run past the buffer is edited into the columns that remain.
template <std::size_t N>
class EditedRecord {
public:
    EditedRecord& a(std::string_view text, int w) noexcept {
        edit_a(next(w), text);
        return *this;
    }
    EditedRecord& i(long long value, int w) noexcept {
        edit_i(next(w), value);
        return *this;
    }
    EditedRecord& f(double value, int w, int d) noexcept {
        edit_f(next(w), value, d);
        return *this;
    }
    std::string_view text() const noexcept { return {text_, size_}; }

private:
    // The next w columns, as far as the buffer reaches.
    std::span<char> next(int w) noexcept {
        const std::size_t want = w > 0 ? static_cast<std::size_t>(w) : 0;
        const std::size_t room = N - size_;
        std::span<char> field(text_ + size_, want < room ? want : room);
        size_ += field.size();
        return field;
    }

    char text_[N];
    std::size_t size_ = 0;
};

}  // namespace zk
