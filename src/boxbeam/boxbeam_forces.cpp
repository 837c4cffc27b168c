// Equivalent nodal forces of the wall flows.
#include <cmath>

#include "boxbeam/boxbeam_analysis.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

// Sums are zeroed first; a wall count beyond the tables or beyond t0 is reported with -3 and
// treated as zero walls, so pknt gets no rows and the sums stay 0.
void equivalent_nodal_forces(int maxw, CVec t0, NodalForces& out) noexcept {
    out.spx = out.spy = out.spz = 0;
    if (maxw > capacities().walls || maxw > t0.size()) {
        errorhandling::report(-3, "KNKRFT: %d walls, beyond the tables", maxw);
        maxw = 0;
    }
    out.pknt.allocate(maxw, 3, 3);
    using namespace wand;
    using namespace kraft;
    for (int k = 1; k <= maxw; ++k) {
        // The weights (4, 2, -1), (2, 16, 2), (-1, 2, 4) over 30 are the integrals of products of
        // quadratic shape functions through start, middle and end. A constant flow s gives h = 5s,
        // 20s, 5s, so a wall's y extent dy is shared as s dy/6, 2 s dy/3 and s dy/6, summing to s
        // dy.
        const double delty = (yklk(k) - yk0(k)) / 30, deltz = (zklk(k) - zk0(k)) / 30;
        const double alng = std::sqrt(deltz * deltz + delty * delty);
        const double s0 = t0[k - 1], sm = tl2(k), sl = tl(k);
        const double h[3] = {2 * sm + 4 * s0 - sl, 2 * sl + 16 * sm + 2 * s0, 4 * sl + 2 * sm - s0};
        const double n0 = nx0(k), nm = nxl2(k), nl = nxl(k);
        const double nx[3] = {(2 * nm + 4 * n0 - nl) * alng, (2 * nl + 16 * nm + 2 * n0) * alng,
                              (4 * nl + 2 * nm - n0) * alng};
        for (int j = 1; j <= 3; ++j) {
            out.pknt(k, j, 1) = nx[j - 1];
            // Shear flow acts along the wall, so its nodal force splits by the wall's y and z
            // extents; the axial flow uses the length.
            out.pknt(k, j, 2) = h[j - 1] * delty;
            out.pknt(k, j, 3) = h[j - 1] * deltz;
            out.spx += out.pknt(k, j, 1);
            out.spy += out.pknt(k, j, 2);
            out.spz += out.pknt(k, j, 3);
        }
    }
}

void knkrft(int maxw, CVec t0, Report& r) {
    NodalForces f;
    equivalent_nodal_forces(maxw, t0, f);
    // The sums go to the report only when the extra print is on; the tables are printed whenever
    // the report is on.
    if (r.extra()) {
        r.line(Record{}.at(1, "1"));
        r.empty(3);
        r.line(Record{}.at(11, "SPX =").at(17, d16(f.spx)));
        r.line(Record{}.at(11, "SPY =").at(17, d16(f.spy)));
        r.line(Record{}.at(11, "SPZ =").at(17, d16(f.spz)));
    }
    if (!r.on()) return;
    const char axis[3] = {'X', 'Y', 'Z'};
    for (int d = 1; d <= 3; ++d) {
        r.empty(5);
        r.line(Record{}.at(1, "0").at(6, std::string("AEQUIVALENTE KNOTENKRAEFTE IN  ") + axis[d - 1] + "-RICHTUNG"));
        r.empty(2);
        Record head;
        head.at(4, "WAND NR.").at(16, "IG1").at(87, "IG2");
        for (int j = 1; j <= 3; ++j)
            head.at(27 + 21 * (j - 1), "PKNT(I," + std::to_string(j) + "," + std::to_string(d) + ")");
        r.line(head);
        r.empty();
        for (int k = 1; k <= f.pknt.extent(0); ++k)
            r.line(Record{}
                       .at(2, form_i(k, 6))
                       .at(8, form_i(wand::ig1(k), 10))
                       .at(24, d16(f.pknt(k, 1, d)))
                       .at(45, d16(f.pknt(k, 2, d)))
                       .at(66, d16(f.pknt(k, 3, d)))
                       .at(87, form_i(wand::ig2(k), 2)));
    }
}

}  // namespace zk::boxbeam
