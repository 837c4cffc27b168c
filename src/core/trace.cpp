// Trace lines in list-directed layout.
#include "core/trace.hpp"
#include "core/c_io.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace zk {

// Every line starts with one blank, as in list-directed output.
TraceLine::TraceLine() noexcept { append(" ", 1); }

// The line is written only on destruction; append always leaves a free place after the text, and
// the line end goes there.
TraceLine::~TraceLine() {
    text_[size_ < capacity ? size_ : capacity - 1] = '\n';
    c_io::write(text_, (size_ < capacity ? size_ : capacity - 1) + 1, stdout);
    c_io::flush(stdout);  // in order with the caller's own output
}

void TraceLine::append(const char* text, std::size_t n) noexcept {
    // size_ never exceeds capacity - 1, so text beyond the room is dropped silently.
    const std::size_t room = capacity - 1 - size_;  // one place stays for the line end
    if (n > room) n = room;
    std::memcpy(text_ + size_, text, n);
    size_ += n;
}

TraceLine& TraceLine::operator<<(std::string_view text) noexcept {
    append(text.data(), text.size());
    return *this;
}

TraceLine& TraceLine::operator<<(int value) noexcept {
    char field[16];
    // Right-aligned in 12 places: 42 becomes ten blanks followed by "42".
    const int n = std::snprintf(field, sizeof field, "%12d", value);
    append(field, static_cast<std::size_t>(n));
    return *this;
}

// NaN and infinities are written as words in 25 places. Finite values get 17 significant digits
// with the decimal point and trailing zeros kept, so 0.5 gives "0.50000000000000000" padded to 25.
TraceLine& TraceLine::operator<<(double value) noexcept {
    char field[40];
    int n;
    if (std::isnan(value))
        n = std::snprintf(field, sizeof field, "%25s", "NaN");
    else if (std::isinf(value))
        n = std::snprintf(field, sizeof field, "%25s", value > 0 ? "Infinity" : "-Infinity");
    else
        n = std::snprintf(field, sizeof field, "%#25.17G", value);
    append(field, static_cast<std::size_t>(n));
    return *this;
}

// Each entry gets its own line, which is written when `line` goes out of scope at the end of its
// iteration.
void trace_lines(std::initializer_list<TraceEntry> entries) noexcept {
    for (const TraceEntry& e : entries) {
        TraceLine line;
        line << e.label;
        switch (e.kind) {
        case TraceEntry::Kind::none: break;
        case TraceEntry::Kind::integer: line << e.integer; break;
        case TraceEntry::Kind::real: line << e.real; break;
        // Any nonzero integer counts as true.
        case TraceEntry::Kind::logical: line << trace_logical(e.integer != 0); break;
        }
    }
}

// All values go on one line and are cut off once the line is full.
void trace_values(std::string_view label, std::span<const double> values) noexcept {
    TraceLine line;
    line << label;
    for (double v : values) line << v;
}

}  // namespace zk
