// Cost of the shell transverse-stress recovery of a flat 8-node element of
// eight plies: the common call, which finds its column of normal stresses and
// its slice of shear stresses filled, and the computing call (both tables
// cleared before each call), against a bare 6 x 6 matrix-vector product
// measured in the same run.  Target for the common call: at most 5x of it.
//
// Build and run:  bash bench/run-cxx bench_shell_transverse
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "bench_kernels.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "zelkor_entries/elementhandling.hpp"
#include "zelkor_entries/laminate.hpp"

using bench::ns_per_call;
using bench::sink;

int main() {
    // Eight plies of three section points each give 24 integration points, and 17 z coordinates:
    // one per ply face plus one per ply middle (2 x 8 + 1).
    constexpr int nplies = 8, nsec = 1, nzcoord = 2 * nplies + 1, spt = 3, nintpoint = nplies * spt, ndof = 6,
                  nnodes = 8, nelem = 1;
    const double angles[nplies] = {0, 45, -45, 90, 90, -45, 45, 0};
    // Nine elastic constants per ply, stored ply after ply, so ply k starts at 9 * k; every ply is
    // the same material and belongs to section 1.
    std::array<double, 9 * nplies> elastic{};
    std::array<double, nplies> orientation{}, thickness{};
    std::array<int, nplies> sectionlist{};
    for (int k = 0; k < nplies; ++k) {
        const double p[9] = {140e3, 10e3, 10e3, 0.3, 0.3, 0.4, 5e3, 5e3, 3.5e3};
        std::copy(p, p + 9, elastic.begin() + 9 * k);
        orientation[k] = angles[k];
        thickness[k] = 0.125;
        sectionlist[k] = 1;
    }
    std::array<double, nzcoord> zcoord{};
    std::array<double, nzcoord * 4> f{};
    std::array<double, 4> h{};
    const int np = nplies, ns = nsec;
    // The z coordinates must be filled first, since the F matrix reads them; the H matrix does
    // not.
    getsectionzcoord_(zcoord.data(), sectionlist.data(), thickness.data(), &np, &ns, nullptr);
    getsectionfmatrix_(f.data(), sectionlist.data(), orientation.data(), thickness.data(), zcoord.data(),
                       elastic.data(), &np, &ns, nullptr);
    getsectionhmatrix_(h.data(), sectionlist.data(), orientation.data(), thickness.data(), elastic.data(), &np, &ns,
                       nullptr, nullptr);

    // flat square of side 2, w = 0.01 x^2 / 2 plus a twist of the rotations
    const double nodes[8][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // Node positions are (x, y, z) triples with z left at zero, so the element stays flat.
    std::array<double, 3 * nnodes> coords{};
    std::array<double, ndof * nnodes> motion{};
    for (int k = 0; k < nnodes; ++k) {
        // The square is shifted by 2 in x, to x in [1, 3]; corner (1, -1) becomes (3, -1) and gets
        // w = 0.005 * 9 - 0.003 = 0.042.
        const double x = nodes[k][0] + 2.0, y = nodes[k][1];
        coords[3 * k] = x, coords[3 * k + 1] = y;
        motion[ndof * k + 2] = 0.005 * x * x + 0.001 * x * y;
        motion[ndof * k + 3] = 0.0002 * y;
    }
    // Every stored in-plane stress is 1.0, so the recovery works on nonzero input (6 components x
    // 24 points x 4 slots = 576 values).
    std::vector<double> sestress(6 * nintpoint * 4 * nelem, 1.0);
    std::array<double, nzcoord * nelem> tnormal{};
    // 24 points x 2 shear components x 4 slots = 192 values; the slice of point 2 spans offsets 48
    // to 95.
    std::vector<double> tshear(nintpoint * 2 * 4 * nelem, 0.0);
    const std::array<int, nelem> points{spt}, kind{5};
    const std::array<double, 2 * nelem> curvatures{};
    const int elemid = 1, gpid = 2, secid = 1, itnsflag = 1, itshrflag = 1, nz = nzcoord, ni = nintpoint,
              nd = ndof, nn = nnodes, ne = nelem;
    const auto call = [&] {
        getshelltransversestresses_(tnormal.data(), tshear.data(), coords.data(), motion.data(), sestress.data(),
                                    h.data(), f.data(), orientation.data(), thickness.data(), zcoord.data(),
                                    elastic.data(), points.data(), curvatures.data(), kind.data(),
                                    sectionlist.data(), &elemid, &gpid, &secid, &itnsflag, &itshrflag, &np, &ns, &nz,
                                    &ni, &nd, &nn, &ne);
    };
    call();  // fills the column and the slice of point 2
    // Checks the last z entry (index 16) and offset 73, which lies in the slice the computing
    // rounds clear. If either is still zero, the reuse timing would measure an unfilled path.
    if (tnormal[nzcoord - 1] == 0.0 || tshear[nintpoint + 1 + 2 * nintpoint] == 0.0) {
        std::printf("the recovery left the tables empty\n");
        return 1;
    }

    // The computing call runs reps / 20 = 1000 times per round against 20000 for the others;
    // ns_per_call still reports per call.
    const int reps = 20000;
    double t_mv = 1e300, t_reuse = 1e300, t_compute = 1e300;
    // Rounds interleave the three measurements and keep each one's minimum, so a slow round under
    // machine load does not count.
    for (int round = 0; round < 100; ++round) {
        t_mv = std::min(t_mv, bench::matrix_vector6_round(reps));
        // The tables stay filled from the check call, so each call here takes the path that finds
        // them filled.
        t_reuse = std::min(t_reuse, ns_per_call(
                                        [&](int) {
                                            call();
                                            sink = tnormal[1];
                                        },
                                        reps));
        t_compute = std::min(t_compute, ns_per_call(
                                            [&](int) {
                                                // Clearing both tables forces a full recomputation
                                                // every call; the clearing itself is part of
                                                // t_compute.
                                                std::fill(tnormal.begin(), tnormal.end(), 0.0);
                                                std::fill(tshear.begin() + 2 * nintpoint,
                                                          tshear.begin() + 4 * nintpoint, 0.0);
                                                call();
                                                sink = tnormal[1];
                                            },
                                            reps / 20));
    }
    std::printf("6x6 matrix-vector product            %8.1f ns\n", t_mv);
    std::printf("GetShellTransverseStresses, reuse    %8.1f ns  ratio %6.1f (target <= 5)\n", t_reuse,
                t_reuse / t_mv);
    // No target is checked for the computing call; it is reported only.
    std::printf("GetShellTransverseStresses, compute  %8.1f ns  ratio %6.1f\n", t_compute, t_compute / t_mv);
    return 0;
}
