// The file layer of module iohandling: units 1 to 120, each connected to one
// memory-mapped, read-only regular file, with a record position.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "core/c_io.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace {

// One unit's state: open decides whether slot_of hands the slot out, pos and after_end together
// form the record position, and dev and ino identify the file for get_unit_number.
struct Slot {
    bool open = false;
    const char* data = nullptr;  // the mapping (null for an empty file)
    std::size_t size = 0;
    std::size_t pos = 0;  // start of the next record
    // Once set, reads keep returning end_of_file until backspace, rewind or set_position clears
    // it.
    bool after_end = false;
    // release_behind acts again only once a record starts release_step past this offset.
    std::size_t released = 0;  // pages before this offset were given back
    dev_t dev = 0;
    ino_t ino = 0;
    // the last component of the path as connected (a longer one names no
    // file the system opens)
    std::array<char, NAME_MAX + 1> name{};
    std::size_t name_size = 0;
};

// The process-wide unit table (the units of the formatted-input layer).
std::array<Slot, last_unit> slots;

// Forward scans give back the pages behind them in steps of this size, so
// reading through a large file does not keep it resident.
constexpr std::size_t release_step = std::size_t{32} << 20;

// Null for a unit outside first_unit..last_unit or not connected, so each operation below does
// nothing or reports an error on such a unit.
Slot* slot_of(int unit) noexcept {
    if (unit < first_unit || unit > last_unit) return nullptr;
    Slot& s = slots[static_cast<std::size_t>(unit - first_unit)];
    return s.open ? &s : nullptr;
}

// Both ends are rounded down to a page, e.g. page 4096, released 0, upto 33558000: from 0, to
// 33554432, and the next release waits until upto reaches 67108864; pages given back are read
// again from the file if touched.
void release_behind(Slot& s, std::size_t upto) noexcept {
    if (s.data == nullptr || upto < s.released + release_step) return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t from = s.released / page * page;
    const std::size_t to = upto / page * page;
    if (to > from) madvise(const_cast<char*>(s.data) + from, to - from, MADV_DONTNEED);
    s.released = to;
}

}  // namespace

// Rejects an empty path, one with an embedded NUL, and one that leaves no room in text_ for the
// terminator; ok_ then stays false.
SystemPath::SystemPath(std::string_view path) noexcept {
    if (path.empty() || path.size() >= sizeof text_ || path.find('\0') != std::string_view::npos) return;
    std::memcpy(text_, path.data(), path.size());
    text_[path.size()] = '\0';
    ok_ = true;
}

// Fails for a unit out of range or already connected, a bad path, or anything but a regular file;
// an empty file is connected with data null.
bool connect(int unit, std::string_view path) noexcept {
    if (unit < first_unit || unit > last_unit) return false;
    Slot& s = slots[static_cast<std::size_t>(unit - first_unit)];
    const SystemPath name(path);
    if (s.open || !name.ok()) return false;
    // O_NONBLOCK: a FIFO must not block the open; it is refused below.
    const int fd = c_io::open_fd(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        c_io::close_fd(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const char* data = nullptr;
    if (size > 0) {
        void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            c_io::close_fd(fd);
            return false;
        }
        data = static_cast<const char*>(m);
    }
    // The mapping outlives the descriptor, so no descriptor stays open per unit.
    c_io::close_fd(fd);
    s = Slot{true, data, size, 0, false, 0, st.st_dev, st.st_ino};
    const std::size_t slash = path.find_last_of('/');
    const std::size_t from = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view last(path.data() + from, path.size() - from);
    // Truncated to the array's size and not NUL-terminated; name_size holds the length.
    s.name_size = std::min(last.size(), s.name.size());
    std::memcpy(s.name.data(), last.data(), s.name_size);
    return true;
}

void disconnect(int unit) noexcept {
    Slot* s = slot_of(unit);
    if (s == nullptr) return;
    // Resetting the slot afterwards frees the unit for another connect.
    if (s->data != nullptr) munmap(const_cast<char*>(s->data), s->size);
    *s = Slot{};
}

bool connected(int unit) noexcept { return slot_of(unit) != nullptr; }

Unit Unit::open(std::string_view path) noexcept {
    // Takes the lowest free unit; on any failure the returned Unit holds no unit.
    const int unit = get_free_unit_number(first_unit, last_unit);
    if (unit < 0 || !connect(unit, path)) return {};
    return Unit(unit);
}

Unit& Unit::operator=(Unit&& other) noexcept {
    if (this != &other) {
        // The unit this Unit held is disconnected before it takes over other's.
        close();
        id_ = other.id_;
        other.id_ = -1;
    }
    return *this;
}

void Unit::close() noexcept {
    if (id_ > 0) disconnect(id_);
    id_ = -1;
}

Unit adopt(int unit) noexcept { return connected(unit) ? Unit(unit) : Unit(); }

// The record views the mapping and stays valid until disconnect; a CR is dropped only before an
// LF. For "ab\r\ncd": "ab" (pos 4), then "cd" (pos 6), then end_of_file.
Read read_record(int unit, std::string_view& record) noexcept {
    record = {};
    Slot* s = slot_of(unit);
    if (s == nullptr) return Read::error;
    if (s->after_end || s->pos >= s->size) {
        s->pos = s->size;
        s->after_end = true;
        return Read::end_of_file;
    }
    const char* start = s->data + s->pos;
    const std::size_t rest = s->size - s->pos;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', rest));
    std::size_t len = lf != nullptr ? static_cast<std::size_t>(lf - start) : rest;
    const std::size_t next = s->pos + len + (lf != nullptr ? 1 : 0);
    if (lf != nullptr && len > 0 && start[len - 1] == '\r') --len;
    record = {start, len};
    // Only pages before the record's start go back, since the returned view points into the
    // record.
    release_behind(*s, s->pos);
    s->pos = next;
    return Read::record;
}

// Steps back one record. For "ab\ncd\n" at pos 6: end 5, memrchr over [0,5) finds index 2, pos 3;
// at pos 3: end 2, no LF found, pos 0.
void backspace(int unit) noexcept {
    Slot* s = slot_of(unit);
    if (s == nullptr) return;
    // After end of file, backspace returns to the end position instead of stepping over the last
    // record.
    if (s->after_end) {
        s->after_end = false;
        s->pos = s->size;
        return;
    }
    if (s->pos == 0) return;
    std::size_t end = s->pos;
    if (s->data[end - 1] == '\n') --end;  // the line end of the record before
    const auto* lf = static_cast<const char*>(memrchr(s->data, '\n', end));
    s->pos = lf != nullptr ? static_cast<std::size_t>(lf - s->data) + 1 : 0;
}

void rewind(int unit) noexcept {
    Slot* s = slot_of(unit);
    if (s == nullptr) return;
    s->pos = 0;
    s->after_end = false;
}

void seek_end(int unit) noexcept {
    Slot* s = slot_of(unit);
    if (s == nullptr) return;
    s->pos = s->size;
    s->after_end = true;
}

Position position(int unit) noexcept {
    const Slot* s = slot_of(unit);
    return s == nullptr ? Position{} : Position{s->pos, s->after_end};
}

// An offset past the file is clamped to its size.
void set_position(int unit, Position p) noexcept {
    Slot* s = slot_of(unit);
    if (s == nullptr) return;
    s->pos = p.offset < s->size ? p.offset : s->size;
    s->after_end = p.after_end;
}

std::string_view file_name(int unit) noexcept {
    const Slot* s = slot_of(unit);
    if (s == nullptr) return {};
    return {s->name.data(), s->name_size};
}

// One-based line number of an offset: the newlines before it plus one; an empty file or
// unconnected unit gives 1.
long long line_at(int unit, Position p) noexcept {
    const Slot* s = slot_of(unit);
    if (s == nullptr || s->data == nullptr) return 1;
    const std::size_t end = p.offset < s->size ? p.offset : s->size;
    return 1 + static_cast<long long>(std::count(s->data, s->data + end, '\n'));
}

// The range is clamped to the unit table; -1 when every unit in it is connected.
int get_free_unit_number(int first, int last) noexcept {
    const int lo = first > first_unit ? first : first_unit;
    const int hi = last < last_unit ? last : last_unit;
    for (int u = lo; u <= hi; ++u)
        if (!connected(u)) return u;
    return -1;
}

// Trailing blanks are dropped (an all-blank name gives -1), and the match is by device and inode,
// so another path to the same file finds the unit.
int get_unit_number(std::string_view filename) noexcept {
    const std::size_t n = filename.find_last_not_of(' ');
    if (n == std::string_view::npos) return -1;
    const SystemPath name(std::string_view(filename.data(), n + 1));
    struct stat st {};
    if (!name.ok() || ::stat(name.c_str(), &st) != 0) return -1;
    for (int u = first_unit; u <= last_unit; ++u) {
        const Slot* s = slot_of(u);
        if (s != nullptr && s->dev == st.st_dev && s->ino == st.st_ino) return u;
    }
    return -1;
}

}  // namespace zk::iohandling
