// The report files: opened by name for appending at every call, flushed at
// the end of every call.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "boxbeam/boxbeam.hpp"
#include "boxbeam/boxbeam_report.hpp"
#include "core/c_io.hpp"
#include "core/process_end.hpp"

namespace zk::boxbeam {

namespace {

// An output file: its name and its handle while open.
struct Channel {
    std::string name;
    std::FILE* f = nullptr;
};
// File-scope channels outlive each Report, so a file stays open between calls until the next
// Report reopens it or close_report closes it.
Channel report_file;  // csinfopath
Channel extra_file;   // vbinfopath

// Keeps the field up to the last non-blank before any NUL or the field's end, so inner blanks
// survive and trailing blanks go.
std::string trimmed(const char (&field)[path_length]) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < path_length && field[i] != '\0'; ++i)
        if (field[i] != ' ') n = i + 1;
    return std::string(field, n);
}

void flush_all() noexcept {
    for (Channel* c : {&report_file, &extra_file})
        if (c->f != nullptr) c_io::flush(c->f);
}

// Both files are flushed before the process ends; an errno of 0 is shown as EIO so the message
// always names a reason.
[[noreturn]] void file_failure(const char* what, const Channel& c, int err) noexcept {
    flush_all();
    char text[path_length + 160];
    std::snprintf(text, sizeof text, "%s file '%s': %s\n", what, c.name.c_str(), std::strerror(err != 0 ? err : EIO));
    end_process(text);
}

void open(Channel& c, const std::string& name) {
    // a file left open by an earlier call is reopened by name, so that a file
    // renamed or removed in between is not written behind the caller's back
    if (c.f != nullptr) std::fclose(c.f);
    c.name = name;
    // errno is cleared so a failure message reports what fopen set, not a leftover value.
    errno = 0;
    c.f = std::fopen(name.c_str(), "a");
    if (c.f == nullptr) file_failure("Cannot open", c, errno);
}

void put(Channel& c, std::string_view record) {
    errno = 0;
    // An empty record writes only the newline; a short write or a failed newline ends the process.
    const bool written = record.empty() || std::fwrite(record.data(), 1, record.size(), c.f) == record.size();
    if (!written || std::fputc('\n', c.f) == EOF)
        file_failure("Cannot write", c, errno);
}

void flush(Channel& c) {
    if (c.f == nullptr) return;
    errno = 0;
    if (c_io::flush(c.f) != 0) file_failure("Cannot write", c, errno);
}

}  // namespace

// Columns count from 1, col <= 1 meaning the start; the record grows with blanks and later text
// overwrites, so at(5, "AB") on an empty record gives four blanks then AB.
Record& Record::at(int col, std::string_view text) {
    const auto pos = static_cast<std::size_t>(col > 1 ? col - 1 : 0);
    if (s_.size() < pos + text.size()) s_.resize(pos + text.size(), ' ');
    s_.replace(pos, text.size(), text);
    return *this;
}

Report::Report() {
    report_ = steuer.druck != false_v;
    // The extra print needs the report on as well; exdru alone opens nothing.
    extra_ = report_ && steuer.exdru != false_v;
    if (extra_) open(extra_file, trimmed(path.vbinfopath));
    if (report_) open(report_file, trimmed(path.csinfopath));
}

// Flushes without closing; the channels stay open for the next call.
Report::~Report() {
    flush(report_file);
    flush(extra_file);
}

void Report::line(const Record& r) {
    if (!report_) return;
    std::string_view t = r.text();
    const auto end = t.find_last_not_of(' ');
    put(report_file, end == std::string_view::npos ? std::string_view{} : t.substr(0, end + 1));
}

void Report::empty(int n) {
    for (int i = 0; i < n; ++i) line(Record{});
}

// Each value takes 13 columns; after the tenth, col reaches 131 and the record is written, so 23
// values give records of 10, 10 and 3.
void Report::values13(const double* v, long long n, long long stride) {
    Record r;
    int col = 1;
    for (long long i = 0; i < n; ++i) {
        r.at(col, form_d(v[i * stride], 13, 5));
        col += 13;
        if (col > 130 || i + 1 == n) {
            line(r);
            r = Record{};
            col = 1;
        }
    }
}

void Report::x(std::string_view label, std::initializer_list<double> values) {
    if (!extra_) return;
    std::string s(1, ' ');
    s += label;
    for (double v : values) {
        s += ' ';
        s += list_real(v);
    }
    put(extra_file, s);
}

void Report::x_wall(int k) {
    if (!extra_) return;
    std::string s(" Wand: ");
    s += list_int(k);
    put(extra_file, s);
}

void Report::x_empty() {
    if (extra_) put(extra_file, "");
}

// After this, line() writes nothing for the rest of the call; the extra print is left as it is.
void Report::close_report() {
    if (!report_ || report_file.f == nullptr) return;
    flush(report_file);
    std::fclose(report_file.f);
    report_file.f = nullptr;
    report_ = false;
}

void Report::end(std::string_view message) {
    flush_all();
    end_process(message);
}

}  // namespace zk::boxbeam
