// The section analysis: its stages in order, on work arrays of its own.
#include <algorithm>

#include "boxbeam/boxbeam_analysis.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

namespace {

// Counts beyond the capacities (or a contour longer than its column) would
// address rows outside the tables.
bool counts_fit() noexcept {
    const Capacities cap = capacities();
    const int ig = gurt::ig, kw = wand::kw, az = zelle::az;
    bool fit = ig >= 0 && ig <= cap.booms && kw >= 0 && kw <= cap.walls && az >= 0 && az <= cap.cells;
    int bad_cell = 0;
    for (int k = 1; fit && k <= az; ++k)
        if (zelle::iak(k) < 0 || zelle::iak(k) > zelle::ia.extent(0)) {
            fit = false;
            bad_cell = k;
        }
    if (!fit) {
        if (bad_cell != 0)
            errorhandling::report(-3, "GetEquivalentXSection: cell %d lists %d booms, capacity %ld", bad_cell,
                                  zelle::iak(bad_cell), static_cast<long>(zelle::ia.extent(0)));
        else
            errorhandling::report(-3, "GetEquivalentXSection: counts %d %d %d exceed the tables' %ld %ld %ld", ig, kw,
                                  az, static_cast<long>(cap.booms), static_cast<long>(cap.walls),
                                  static_cast<long>(cap.cells));
    }
    return fit;
}

}  // namespace

void get_equivalent_xsection() {
    if (!tables_allocated() || !counts_fit()) return;
    // work arrays of the section's own size (counts_fit has checked the
    // contour lengths against the cell table)
    extent_t sides = 1;
    for (int k = 1; k <= zelle::az; ++k) sides = std::max<extent_t>(sides, zelle::iak(k));
    Analysis a(std::max(1, wand::kw), std::max(1, gurt::ig), std::max(1, zelle::az), sides);
    Report r;
    echo_input(r);
    section_quantities(a, r);
    axial_flows(a, r);
    if (wand::kw == 0) {
        // no shear-flow system: the analysis ends with the axial flows
        errorhandling::report_error(-3, "GetEquivalentXSection: no walls, no shear flows");
        return;
    }
    if (!assemble_shear_system(a, r) || !shear_centre(a, r) || !load_case_flows(a, r)) return;
    mass_moments(a, r);
    if (!torsional_stiffness(a, r)) return;
    knkrft(wand::kw, CVec(a.w.t0_load.data(), wand::kw), r);
    r.close_report();
}

}  // namespace zk::boxbeam
