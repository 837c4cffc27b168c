// The integration-point report: records appended to a text file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/c_io.hpp"
#include "core/editing.hpp"
#include "core/entry.hpp"
#include "core/stringhandling.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace {

constexpr int number_width = 8;   // I8 / A8
constexpr int value_width = 25;   // F25.8 / A25
constexpr int value_decimals = 8;
using ReportRecord = EditedRecord<2 * number_width + 3 * value_width + 1>;  // with the line end

// The file opened for appending (O_APPEND: every write lands at its end).
// `created` tells whether this call made it.  -1 when it neither opens as an
// existing file nor can be created, or is no regular file.
int open_for_append(const char* path, bool& created) noexcept {
    constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    created = false;
    int fd = c_io::open_fd(path, flags);
    if (fd < 0) {
        fd = c_io::open_fd(path, flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = c_io::open_fd(path, flags);  // made in between by someone else
    }
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        c_io::close_fd(fd);
        return -1;
    }
    return fd;
}

void write_all(int fd, std::string_view text) noexcept {
    // every pass writes at least one byte or gives up; interruptions are
    // retried a bounded number of times
    int interrupted = 0;
    while (!text.empty()) {
        const ssize_t n = c_io::write_fd(fd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR && ++interrupted < 100) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

void get_gauss_point_report(std::string_view filepath, const Vec3& coord, int noel, int npt) noexcept {
    const std::string_view name = stringhandling::ctrim_view(filepath);
    const SystemPath path(name);
    if (!path.ok()) return;
    if (get_free_unit_number(first_unit, last_unit) < 0) return;

    bool created = false;
    const int fd = open_for_append(path.c_str(), created);
    if (fd < 0) return;
    if (created) {
        ReportRecord header;
        header.a("NOEL", number_width).a("NPT", number_width);
        for (const char* axis : {"x", "y", "z"}) header.a(axis, value_width);
        header.a("\n", 1);
        write_all(fd, header.text());
    }
    ReportRecord point;
    point.i(noel, number_width).i(npt, number_width);
    for (double v : coord) point.f(v, value_width, value_decimals);
    point.a("\n", 1);
    write_all(fd, point.text());
    c_io::close_fd(fd);
}

}  // namespace zk::iohandling

