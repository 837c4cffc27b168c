// Trace lines on standard output in the layout of a Fortran list-directed
// write: the line starts with a blank, texts stand as they are, an integer
// takes 12 columns, a real 25 (17 significant digits; "Infinity", "NaN")
// and a logical (trace_logical) 2 (" T", " F").
// A line is assembled in a fixed buffer and written whole (no heap work);
// a line longer than the buffer is cut.
//
//   trace_line("temp", temp);
//   trace_line("endstran(i)", i, endstran[i - 1]);
//   trace_lines({{"A", law.a}, {"DmgFlag", flag}, {"heading only"}});
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

namespace zk {

// A logical item of a trace line.
struct TraceLogical {
    bool value;
};
constexpr TraceLogical trace_logical(bool value) noexcept { return {value}; }

class TraceLine {
public:
    TraceLine() noexcept;
    TraceLine(const TraceLine&) = delete;
    TraceLine& operator=(const TraceLine&) = delete;
    ~TraceLine();  // writes the line and its end

    TraceLine& operator<<(std::string_view text) noexcept;
    TraceLine& operator<<(const char* text) noexcept { return *this << std::string_view(text); }
    TraceLine& operator<<(int value) noexcept;
    TraceLine& operator<<(double value) noexcept;
    TraceLine& operator<<(TraceLogical value) noexcept { return *this << (value.value ? " T" : " F"); }

private:
    void append(const char* text, std::size_t n) noexcept;

    static constexpr std::size_t capacity = 1024;  // a 6 x 6 matrix on one line
    char text_[capacity];
    std::size_t size_ = 0;
};

// One line of a block: a label and at most one value.
struct TraceEntry {
    enum class Kind { none, integer, real, logical };
    std::string_view label;
    Kind kind = Kind::none;
    double real = 0.0;
    int integer = 0;
    TraceEntry(std::string_view l) noexcept : label(l) {}
    TraceEntry(const char* l) noexcept : label(l) {}
    TraceEntry(std::string_view l, int v) noexcept : label(l), kind(Kind::integer), integer(v) {}
    TraceEntry(std::string_view l, double v) noexcept : label(l), kind(Kind::real), real(v) {}
    TraceEntry(std::string_view l, TraceLogical v) noexcept : label(l), kind(Kind::logical), integer(v.value) {}
};

// A block of lines, one per entry: the label, then its value.
void trace_lines(std::initializer_list<TraceEntry> entries) noexcept;

// One line: the label, then every value.
void trace_values(std::string_view label, std::span<const double> values) noexcept;

template <class... Items>
void trace_line(const Items&... items) noexcept {
    TraceLine line;
    (line << ... << items);
}

}  // namespace zk
