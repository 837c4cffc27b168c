// Speed of the surface-load hook against a bare 6 x 6 matrix-vector product,
// measured side by side in one run.
//
//   bash bench/run-cxx bench_sldcollection
//
// dsload at one point under two parabolic impactors in a step of type 2
// (structural response) should take at most 30 times the product.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "core/jobdata.hpp"
#include "mechanics/loads/sldcollection.hpp"
#include "zelkor_entries/sldcollection.hpp"

namespace {

template <class T>
inline void keep(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

// Best time per call in nanoseconds over several rounds.
template <class F>
double ns_per_call(F&& body) {
    using clock = std::chrono::steady_clock;
    long n = 1000;
    double best = 1e300;
    for (int grow = 0; grow < 16; ++grow, n *= 4) {  // at most 1000 * 4^15 calls a round
        const auto t0 = clock::now();
        for (long i = 0; i < n; ++i) body();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        if (s > 0.05 || grow == 15) {
            best = std::min(best, s / n * 1e9);
            break;
        }
    }
    for (int round = 0; round < 6; ++round) {
        const auto t0 = clock::now();
        for (long i = 0; i < n; ++i) body();
        best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count() / n * 1e9);
    }
    return best;
}

}  // namespace

int main() {
    zk::jobdata::stepid.allocate(1);
    zk::jobdata::stepid(1) = zk::jobdata::step_structresponse;

    // two parabolic impactors whose window holds the point; nearest elements
    // elsewhere, so the bookkeeping leaves the records as they are
    std::array<double, 40> cprops{};
    std::array<double, 24> dprops{};
    for (int k = 0; k < 2; ++k) {
        cprops[20 * k + 0] = 100.0 * (k + 1);
        cprops[20 * k + 1] = 0.5;
        double* rec = dprops.data() + 12 * k;
        const double values[11] = {4.0, 0.1 * k, -0.2, 0.0, 99.0, 0.01, 0.02, 0.5, 0.5, 0.5, 0.5};
        std::copy(values, values + 11, rec);
    }
    const std::array<double, 9> dircos{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> coords{0.3, 0.1, 0.0};
    std::array<double, 3> t_user{};
    double alpha = 0.0;
    const int kstep = 1, nimp = 2, elemid = 12;

    const double hook = ns_per_call([&] {
        keep(coords);
        dsload_(&alpha, t_user.data(), &kstep, coords.data(), dircos.data(), cprops.data(), dprops.data(), &nimp,
                &elemid);
        keep(alpha);
    });

    std::array<double, 36> a{};
    std::array<double, 6> x{}, y{};
    for (int i = 0; i < 36; ++i) a[i] = 1.0 + 0.01 * i;
    for (int i = 0; i < 6; ++i) x[i] = 0.5 - 0.1 * i;
    const double product = ns_per_call([&] {
        keep(a);
        keep(x);
        for (int i = 0; i < 6; ++i) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j) s += a[i + 6 * j] * x[j];
            y[i] = s;
        }
        keep(y);
    });

    const double ratio = hook / product;
    std::printf("dsload, two parabolic impactors, step type 2   %8.1f ns\n", hook);
    std::printf("bare 6x6 matrix-vector product                %8.1f ns\n", product);
    std::printf("ratio %.1f (needs <= 30) %s   [alpha = %g]\n", ratio, ratio <= 30.0 ? "ok" : "SLOW", alpha);
    return 0;
}
