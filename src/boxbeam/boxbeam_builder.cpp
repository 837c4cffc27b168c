// The section builder: places a section, its load case and the report
// settings in the tables, and reads the results back.
#include <algorithm>
#include <cstring>
#include <optional>

#include "boxbeam/boxbeam.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

namespace {

using errorhandling::ErrorText;

// Reports the text with status -3 and hands the same -3 back, so each refusal is a single return
// statement.
int refuse(std::string_view text) noexcept {
    errorhandling::report_error(-3, text);
    return -3;
}

// Checks everything before the tables are touched; the message of the first
// misfit, none when it fits.
std::optional<ErrorText> check_section(const Section& s) noexcept {
    // Counts beyond what every related table can hold are refused here, before any row is written,
    // so a misfit section leaves the tables as they were.
    const Capacities cap = capacities();
    const auto nb = static_cast<extent_t>(s.booms.size());
    const auto nw = static_cast<extent_t>(s.walls.size());
    const auto nc = static_cast<extent_t>(s.cells.size());
    if (nb > cap.booms || nw > cap.walls || nc > cap.cells) {
        return ErrorText("place_section: %ld booms, %ld walls, %ld cells exceed %ld %ld %ld", static_cast<long>(nb),
                         static_cast<long>(nw), static_cast<long>(nc), static_cast<long>(cap.booms),
                         static_cast<long>(cap.walls), static_cast<long>(cap.cells));
    }
    // Boom numbers are 1-based: with 4 booms only 1 to 4 pass, so 0 and 5 are refused.
    auto boom_ok = [&](int b) { return b >= 1 && b <= nb; };
    for (std::size_t k = 0; k < s.walls.size(); ++k)
        if (!boom_ok(s.walls[k].from) || !boom_ok(s.walls[k].to)) {
            return ErrorText("place_section: wall %zu joins booms %d and %d, outside 1..%ld", k + 1, s.walls[k].from,
                             s.walls[k].to, static_cast<long>(nb));
        }
    for (std::size_t k = 0; k < s.cells.size(); ++k) {
        const auto& contour = s.cells[k];
        // The contour's j-th boom goes to row j of column k of ia, so its length is checked
        // against the rows of ia rather than against the boom count.
        if (static_cast<extent_t>(contour.size()) > zelle::ia.extent(0)) {
            return ErrorText("place_section: cell %zu lists %zu booms, capacity %ld", k + 1, contour.size(),
                             static_cast<long>(zelle::ia.extent(0)));
        }
        for (int b : contour)
            if (!boom_ok(b)) {
                return ErrorText("place_section: cell %zu names boom %d, outside 1..%ld", k + 1, b,
                                 static_cast<long>(nb));
            }
    }
    return std::nullopt;
}

// Copies every row the table has, including rows beyond the current counts.
template <class T>
std::vector<T> contents(const Table<T, 1>& t) {
    return std::vector<T>(t.data(), t.data() + t.size());
}

// Row i of the table becomes element i-1; only the first three columns are taken, and fewer when
// the table has fewer.
std::vector<Vec3> rows3(const Table<double, 2>& t) {
    std::vector<Vec3> out(static_cast<std::size_t>(t.extent(0)));
    for (extent_t i = 1; i <= t.extent(0); ++i)
        for (int j = 1; j <= 3 && j <= t.extent(1); ++j) out[static_cast<std::size_t>(i - 1)][j - 1] = t(i, j);
    return out;
}

}  // namespace

// Returns 0 after filling the boom, wall and cell tables, or -3 with nothing written when
// check_section finds a misfit.
int place_section(const Section& s) noexcept {
    if (const auto misfit = check_section(s)) return refuse(*misfit);

    gurt::ig = static_cast<int>(s.booms.size());
    for (int i = 1; i <= gurt::ig; ++i) {
        const Boom& b = s.booms[static_cast<std::size_t>(i - 1)];
        gurt::yi(i) = b.y;
        gurt::zi(i) = b.z;
        gurt::bi(i) = b.stiffness;
        gurt::myi(i) = b.mass;
    }
    wand::kw = static_cast<int>(s.walls.size());
    for (int k = 1; k <= wand::kw; ++k) {
        using namespace wand;
        const Wall& w = s.walls[static_cast<std::size_t>(k - 1)];
        ig1(k) = w.from;
        ig2(k) = w.to;
        it(k) = w.type;
        // Wall ends are taken from the boom coordinates just written, so the boom loop must run
        // first; a wall holds its own copies, which later boom changes do not reach.
        yk0(k) = gurt::yi(w.from);
        zk0(k) = gurt::zi(w.from);
        yklk(k) = gurt::yi(w.to);
        zklk(k) = gurt::zi(w.to);
        bk(k) = w.stiffness;
        gk(k) = w.shear;
        rhok(k) = w.density;
    }
    zelle::az = static_cast<int>(s.cells.size());
    for (int k = 1; k <= zelle::az; ++k) {
        const auto& contour = s.cells[static_cast<std::size_t>(k - 1)];
        // iak(k) records how many rows of column k belong to the contour.
        zelle::iak(k) = static_cast<int>(contour.size());
        for (std::size_t j = 0; j < contour.size(); ++j) zelle::ia(static_cast<extent_t>(j + 1), k) = contour[j];
    }
    return 0;
}

// Only the load table is written; the analysis copies these six values at its start.
void place_load(const Load& l) noexcept {
    spanug.qqx = l.qx;
    spanug.qqy = l.qy;
    spanug.qqz = l.qz;
    spanug.qmx = l.mx;
    spanug.qmy = l.my;
    spanug.qmz = l.mz;
}

int place_report(const ReportSettings& r) noexcept {
    if (r.section_file.size() > path_length || r.extra_file.size() > path_length)
        return refuse("place_report: a report file name is longer than 240 characters");
    // Blank-fills the whole field before copying, so the name needs no terminator and the report
    // side trims trailing blanks to recover it.
    auto put = [](char (&field)[path_length], const std::string& name) {
        std::memset(field, ' ', path_length);
        std::memcpy(field, name.data(), name.size());
    };
    put(path.csinfopath, r.section_file);
    put(path.vbinfopath, r.extra_file);
    steuer.druck = to_lgl(r.druck);
    steuer.exdru = to_lgl(r.exdru);
    steuer.klog = r.klog;
    return 0;
}

// Takes a copy of the counts and of the result tables as they stand, so later runs do not change
// it.
TableContents read_results() {
    TableContents c;
    c.requested = restr;
    c.ig = gurt::ig;
    c.kw = wand::kw;
    c.az = zelle::az;
    c.quer = quer;
    c.nx0 = contents(kraft::nx0);
    c.nxl2 = contents(kraft::nxl2);
    c.nxl = contents(kraft::nxl);
    c.t0 = contents(kraft::t0);
    c.tl2 = contents(kraft::tl2);
    c.tl = contents(kraft::tl);
    c.epi = rows3(epigam::epi);
    c.gam = rows3(epigam::gam);
    c.epigu = contents(epigam::epigu);
    c.ia_rows = zelle::ia.extent(0);
    c.ia_cols = zelle::ia.extent(1);
    return c;
}

}  // namespace zk::boxbeam
