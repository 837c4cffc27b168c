// The first-error record: xerr and rsxerr.
#include "core/errorhandling.hpp"
#include "core/entry.hpp"
#include "core/c_io.hpp"
#include "core/process_end.hpp"
#include "zelkor_entries/errorhandling.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zk::errorhandling {
namespace {

using zk::errorhandling::message_length;

void copy_message(std::string_view message, char* out) noexcept {
    const std::size_t n = std::min(message.size(), message_length);
    std::memcpy(out, message.data(), n);
    std::memset(out + n, ' ', message_length - n);
}

// The status of the record, read and written atomically: concurrent reports
// latch one of them.
std::atomic_ref<int> status() noexcept { return std::atomic_ref<int>(errorhandling::errstat); }

// Held while the record is written (one writer at a time); taken only by
// reports that find nothing latched and by resets.
std::atomic_flag record_busy = ATOMIC_FLAG_INIT;

class RecordLock {
public:
    RecordLock() noexcept {
        while (record_busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    }
    ~RecordLock() { record_busy.clear(std::memory_order_release); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;
};

// Gives a table the requested extents, keeping an allocation that already has them.
template <class TableT>
void ensure_extents(TableT& t, const typename TableT::Extents& ext) noexcept {
    if (t.allocated() && t.extents() == ext) return;
    t.allocate(ext);
}

}  // namespace

void xerr(int lop, std::string_view message, VecView<const int> intv, CVec realv,
          const ErrorNames& names) noexcept {
    namespace eh = errorhandling;
    if (status().load(std::memory_order_acquire) != 0) return;  // latched: nothing written
    const RecordLock lock;
    if (status().load(std::memory_order_relaxed) != 0) return;  // another report came first
    copy_message(message, eh::errstring);

    const extent_t n = intv.size();
    const extent_t p = realv.size();
    const extent_t m = std::clamp<extent_t>(names.m, 0, eh::name_length);
    const extent_t k = extent(names.k);
    // The three context arrays always come and go together; a report whose
    // context has other extents than the arrays in place re-creates them.
    ensure_extents(eh::errintv, {n});
    ensure_extents(eh::errrealv, {p});
    ensure_extents(eh::errasciim, {m, k});

    std::copy(intv.begin(), intv.end(), eh::errintv.data());
    std::copy(realv.begin(), realv.end(), eh::errrealv.data());
    for (extent_t j = 0; j < k; ++j)
        for (extent_t i = 0; i < m; ++i) eh::errasciim(i + 1, j + 1) = names.code(i, j);
    status().store(lop, std::memory_order_release);  // the record is complete
}

void report_error(int lop, std::string_view message) noexcept {
    static constexpr int ints[2] = {0, 0};
    static constexpr double reals[2] = {0.0, 0.0};
    static constexpr int codes[16] = {};
    xerr(lop, message, ints, reals, ErrorNames{codes, 8, 2, 1, 8});
}

void report_error_single(int lop, std::string_view message) noexcept {
    static constexpr int ints[1] = {0};
    static constexpr double reals[1] = {0.0};
    static constexpr int codes[8] = {};
    xerr(lop, message, VecView<const int>(ints, 1), CVec(reals, 1), ErrorNames{codes, 8, 1, 1, 8});
}

namespace {

// The text without its trailing blanks.
std::string_view trim_right(std::string_view text) noexcept {
    const auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view{} : std::string_view(text.data(), end + 1);
}

int printf_length(std::string_view text) noexcept {
    return static_cast<int>(std::min(text.size(), message_length));
}

}  // namespace

ErrorText::ErrorText(const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    *this = ErrorText(Forwarded{}, format, args);
    va_end(args);
}

ErrorText::ErrorText(Forwarded, const char* format, va_list args) noexcept {
    // vsnprintf cuts the text to the buffer: the record's 80 characters.
    const int n = std::vsnprintf(text, sizeof text, format, args);
    size = n < 0 ? 0 : std::min(n, static_cast<int>(message_length));
}

void report(int lop, const char* format, ...) noexcept {
    va_list args;
    va_start(args, format);
    const ErrorText message(ErrorText::Forwarded{}, format, args);
    va_end(args);
    report_error(lop, message);
}

void report_error_value(int lop, std::string_view text, long long value) noexcept {
    text = trim_right(text);
    report(lop, "%.*s %lld", printf_length(text), text.data(), value);
}

void report_error_value(int lop, std::string_view text, double value) noexcept {
    text = trim_right(text);
    report(lop, "%.*s %g", printf_length(text), text.data(), value);
}

ErrorText join_message(std::string_view first, std::string_view second) noexcept {
    first = trim_right(first);
    return ErrorText("%.*s%.*s", printf_length(first), first.data(), printf_length(second), second.data());
}

bool reset_error_record(bool lop) noexcept {
    namespace eh = errorhandling;
    if (!lop) return false;
    const RecordLock lock;
    status().store(0, std::memory_order_release);
    eh::errintv.release();
    eh::errrealv.release();
    eh::errasciim.release();
    return true;
}

void print_and_stop(std::string_view message) noexcept {
    char line[message_length + 2];
    line[0] = ' ';
    copy_message(message, line + 1);
    line[message_length + 1] = '\n';
    c_io::write(line, sizeof line, stdout);
    end_process();  // ending after an error: a failure status
}

}  // namespace zk::errorhandling

extern "C" {

void xerr_(const int* lop, const char* xerrmsg, zk::FArray<const int, 1> intv, zk::FArray<const double, 1> realv,
           zk::FArray<const int, 2> asciim, int* pyerr, std::size_t xerrmsg_len) noexcept {
    zk::guarded_entry([&] {
        const std::string_view message(xerrmsg, xerrmsg_len);
        if (pyerr != nullptr && *pyerr == 0) zk::errorhandling::print_and_stop(message);
        const zk::errorhandling::ErrorNames names{asciim.data, zk::extent(asciim.extent[0]),
                                                  zk::extent(asciim.extent[1]), asciim.stride[0], asciim.stride[1]};
        zk::errorhandling::xerr(*lop, message, zk::vec(intv.data, intv.size()), zk::vec(realv.data, realv.size()),
                                names);
    });
}

void rsxerr_(int* reset, const zk::lgl* lop) noexcept { zk::guarded_entry([&] { *reset = zk::errorhandling::reset_error_record(*lop != 0) ? 1 : 0; }); }

}  // extern "C"
