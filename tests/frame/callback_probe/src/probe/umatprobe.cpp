// Calls the material routine ncalls times, as a solver does at successive
// increments of one material point: the name blank-padded to 80 characters,
// fixed kinematics, increment number kinc = 1, 2, ...
#include "probe/umatprobe.hpp"

#include <algorithm>
#include <array>

#include "core/callback.hpp"
#include "core/entry.hpp"

// sse, spd and scd are zeroed once, then the same pointers go to every call, so what the routine
// adds carries over from one increment to the next.
extern "C" void umatdrive_(umat_callback dfunc, const char* materl, zk::Fixed<double, 6> stress, double* statev,
                           const double* props, double* sse, double* spd, double* scd, double* pnewdt,
                           const int* ncalls, const int* nstatv, const int* nprops,
                           std::size_t materl_len) noexcept {
    *sse = *spd = *scd = 0.0;
    zk::guarded_entry([&] {
        const zk::Callback umat(dfunc);
        std::array<char, 80> name;
        name.fill(' ');
        // Up to 80 characters are copied and the rest stay blank; a longer name is cut, and the
        // routine is always told the length 80.
        std::copy_n(materl, std::min<std::size_t>(materl_len, name.size()), name.begin());
        std::array<double, 36> ddsdde{};
        std::array<double, 6> ddsddt{}, drplde{}, strain{1, 2, 3, 4, 5, 6}, dstrain{};
        std::array<double, 2> time{0.5, 1.0};
        std::array<double, 1> predef{20.0}, dpred{0.0};
        std::array<double, 3> coords{1.0, 2.0, 3.0};
        std::array<double, 9> drot{1, 0, 0, 0, 1, 0, 0, 0, 1}, dfgrd0 = drot, dfgrd1 = drot;
        std::array<int, 4> jstep{1, 2147483647, 1, 0};
        std::array<double, 64> props_copy{};
        // The property count is capped at 64 to fit props_copy, and the routine sees the capped
        // count; statev and nstatv are passed through uncapped.
        int matid = 42, ndir = 3, nshr = 3, ntens = 6, nst = *nstatv, npr = std::min(*nprops, 64);
        int noel = 7, npt = 3, kslay = 1, kspt = 2;
        std::copy_n(props, npr, props_copy.begin());
        double rpl = 0.0, drpldt = 0.0, dtime = 0.1, temp = 20.0, dtemp = 0.0, celent = 0.25;
        for (int kinc = 1; kinc <= *ncalls; ++kinc) {
            // Only the strain increment changes between calls: 0.001·kinc in all six components,
            // e.g. 0.003 at kinc 3, while strain, time and the rest stay fixed.
            dstrain.fill(0.001 * kinc);
            umat(&matid, stress, statev, ddsdde.data(), sse, spd, scd, &rpl, ddsddt.data(), drplde.data(), &drpldt,
                 strain.data(), dstrain.data(), time.data(), &dtime, &temp, &dtemp, predef.data(), dpred.data(),
                 name.data(), &ndir, &nshr, &ntens, &nst, props_copy.data(), &npr, coords.data(), drot.data(), pnewdt,
                 &celent, dfgrd0.data(), dfgrd1.data(), &noel, &npt, &kslay, &kspt, jstep.data(), &kinc,
                 name.size());
        }
    });
}
