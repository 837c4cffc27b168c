// The box-beam tables: allocation once per process, initialisation, capacities.
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "boxbeam/boxbeam.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

namespace {

// Allocates each table with n rows only when it is not allocated yet; an allocated table keeps its
// size whatever n is.
template <class... T>
void allocate_absent(extent_t n, T&... t) noexcept {
    (t.allocate_if_absent(n), ...);
}

// Rows 1 .. min(n, extent) of every column set to zero.
template <class T, int R>
void clear_rows(Table<T, R>& t, extent_t n) noexcept {
    if (!t.allocated()) return;
    const extent_t rows = std::min(extent(n), t.extent(0));
    // Tables are stored column after column, column j starting at j times the row count: for a 10
    // by 3 table and n = 4, entries 0-3, 10-13 and 20-23 are zeroed. The max with 1 keeps a table
    // with no rows from dividing by zero.
    const extent_t cols = R == 1 ? 1 : t.size() / std::max<extent_t>(t.extent(0), 1);
    for (extent_t j = 0; j < cols; ++j)
        std::fill_n(t.data() + j * t.extent(0), rows, T{});
}

template <class... T>
void clear_all_rows(extent_t n, T&... t) noexcept {
    (clear_rows(t, n), ...);
}

extent_t smallest_extent(std::initializer_list<extent_t> extents) noexcept {
    return std::min(extents);
}

}  // namespace

void allocate_wall_data(int maxw) noexcept {
    using namespace wand;
    allocate_absent(maxw, ig1, ig2, it, yk0, zk0, yklk, zklk, bk, gk, rhok, e, th);
}

void allocate_cap_data(int maxg) noexcept {
    using namespace gurt;
    allocate_absent(maxg, yi, bi, zi, myi);
}

void allocate_cell_data(int maxz, int maxg) noexcept {
    zelle::iak.allocate_if_absent(maxz);
    // ia has a row per boom of a contour and a column per cell.
    zelle::ia.allocate_if_absent(maxg, maxz);
}

void allocate_force_data(int maxw) noexcept {
    using namespace kraft;
    allocate_absent(maxw, nx0, nxl2, nxl);
    // t0 holds two entries per wall, so it gets 2 maxw rows and capacities() halves its extent.
    t0.allocate_if_absent(2 * extent(maxw));
    allocate_absent(maxw, tl, tl2);
}

void allocate_epigam_data(int maxw, int maxg) noexcept {
    epigam::epi.allocate_if_absent(maxw, 3);
    epigam::gam.allocate_if_absent(maxw, 3);
    epigam::epigu.allocate_if_absent(maxg);
}

void allocate_all(int maxw, int maxg, int maxz) noexcept {
    allocate_wall_data(maxw);
    allocate_cap_data(maxg);
    allocate_cell_data(maxz, maxg);
    allocate_force_data(maxw);
    allocate_epigam_data(maxw, maxg);
}

// True only when every listed table is allocated; one absent table makes capacities() give a
// default result.
bool tables_allocated() noexcept {
    using namespace wand;
    for (bool a : {ig1.allocated(), ig2.allocated(), it.allocated(), yk0.allocated(), zk0.allocated(),
                   yklk.allocated(), zklk.allocated(), bk.allocated(), gk.allocated(), rhok.allocated(),
                   gurt::yi.allocated(), gurt::zi.allocated(), gurt::bi.allocated(), gurt::myi.allocated(),
                   zelle::iak.allocated(), zelle::ia.allocated(), kraft::nx0.allocated(),
                   kraft::nxl2.allocated(), kraft::nxl.allocated(), kraft::t0.allocated(),
                   kraft::tl2.allocated(), kraft::tl.allocated(), epigam::epi.allocated(),
                   epigam::gam.allocated(), epigam::epigu.allocated()})
        if (!a) return false;
    return true;
}

// Each capacity is the smallest extent over the tables indexed by that count, so a section within
// all three fits every table.
Capacities capacities() noexcept {
    if (!tables_allocated()) return {};
    using namespace wand;
    Capacities c;
    c.walls = smallest_extent({ig1.extent(0), ig2.extent(0), it.extent(0), yk0.extent(0), zk0.extent(0),
                               yklk.extent(0), zklk.extent(0), bk.extent(0), gk.extent(0), rhok.extent(0),
                               kraft::nx0.extent(0), kraft::nxl2.extent(0), kraft::nxl.extent(0),
                               kraft::t0.extent(0) / 2, kraft::tl2.extent(0), kraft::tl.extent(0),
                               epigam::epi.extent(0), epigam::gam.extent(0)});
    c.booms = smallest_extent({gurt::yi.extent(0), gurt::zi.extent(0), gurt::bi.extent(0), gurt::myi.extent(0),
                               epigam::epigu.extent(0), zelle::ia.extent(0)});
    c.cells = smallest_extent({zelle::iak.extent(0), zelle::ia.extent(1)});
    return c;
}

// Allocation only happens while tables are absent; later calls clear at most the existing rows and
// report -3 when the requested sizes are larger, without stopping. For example initialize(10, ...)
// then initialize(20, ...) keeps 10 wall rows, clears those 10 and reports the misfit.
void initialize(int nw, int ng, int nz) noexcept {
    const int maxw = nw, maxg = ng, maxz = nz;
    allocate_all(maxw, maxg, maxz);
    // restr keeps the requested sizes as given, even when they exceed the tables.
    restr = Requested{maxg, maxw, maxz};
    gurt::ig = 0;
    wand::kw = 0;
    zelle::az = 0;
    quer = SectionResults{};
    spanug.qqx = spanug.qqy = spanug.qqz = 0;
    spanug.qmx = spanug.qmy = spanug.qmz = 0;

    // Clearing stops at the extents of the first allocation.
    clear_rows(zelle::iak, maxz);
    {
        using namespace wand;
        using namespace kraft;
        clear_all_rows(maxw, yk0, zk0, yklk, zklk, bk, gk, rhok, th, ig1, ig2, it, nx0, nxl2, nxl, tl2, tl,
                       epigam::epi, epigam::gam);
    }
    // t0 is cleared over twice the wall count, matching its two entries per wall.
    clear_rows(kraft::t0, 2 * extent(maxw));
    {
        using namespace gurt;
        clear_all_rows(maxg, yi, zi, bi, myi, epigam::epigu);
    }
    // ia is cleared on its own so that only the first maxz columns are touched; clear_rows would
    // take every column.
    if (zelle::ia.allocated()) {
        const extent_t rows = std::min(extent(maxg), zelle::ia.extent(0));
        const extent_t cols = std::min(extent(maxz), zelle::ia.extent(1));
        for (extent_t k = 1; k <= cols; ++k)
            for (extent_t j = 1; j <= rows; ++j) zelle::ia(j, k) = 0;
    }

    // The misfit check looks at one table per count only.
    const extent_t have_w = wand::yk0.extent(0), have_g = gurt::myi.extent(0), have_z = zelle::iak.extent(0);
    if (maxw > have_w || maxg > have_g || maxz > have_z) {
        errorhandling::report(-3, "Initialize: sizes %d %d %d exceed the tables' %ld %ld %ld", maxw, maxg, maxz,
                              static_cast<long>(have_w), static_cast<long>(have_g), static_cast<long>(have_z));
    }
}

}  // namespace zk::boxbeam
