// Speed of the endochronic visco-plastic law against a bare 6 x 6
// matrix-vector product, measured side by side in one run.
//
//   bash bench/run-cxx bench_resin
//
// One full step (state written) should take at most the time of ten
// products: a solver calls the law 13 times per point and increment (once
// writing the state, twelve times for the tangent without writing and
// with a zero time step).
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "mechanics/laws/resin.hpp"
#include "zelkor_entries/resin.hpp"

namespace {

template <class T>
inline void keep(T& value) {
    asm volatile("" : "+m"(value) : : "memory");
}

}  // namespace

int main() {
    const std::array<double, 11> props{3000.0, 20.0, 0.3, 800.0, 150.0, 100.0, 200.0, 300.0, 150.0, 50.0, 25.0};
    const std::array<double, 6> dstrain{1e-5, -2e-6, 3e-6, 4e-6, 1e-6, 0.0};
    const int nprops = 11, nstatev = 42;
    const double dtime = 0.01, no_time = 0.0;
    const zk::lgl yes = 1, no = 0;

    // An increment over many material points, each with its own strain and
    // state (and, for the product, its own matrix and vector): every point
    // is taken once per pass, as a solver does; the states are restored
    // (untimed) before each pass.  The passes alternate, so both sides see
    // the same machine load.
    constexpr int points = 1024;
    std::vector<std::array<double, 6>> stran(points), stress(points), x(points), y(points);
    std::vector<std::array<double, 42>> start(points), statev(points);
    std::vector<std::array<double, 36>> a(points);
    for (int p = 0; p < points; ++p) {
        for (int i = 0; i < 6; ++i) stran[p][i] = 1e-3 * std::sin(0.7 * p + i);
        for (int i = 0; i < 42; ++i) start[p][i] = 0.5 * std::cos(0.3 * p + 1.1 * i);
        for (int i = 0; i < 36; ++i) a[p][i] = 1.0 + 0.01 * std::sin(p + 0.5 * i);
        for (int i = 0; i < 6; ++i) x[p][i] = 0.5 - 0.1 * i + 1e-3 * p;
    }
    auto timed = [](auto&& body) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / points * 1e9;
    };
    auto laws = [&](const double* dt, const zk::lgl* write) {
        statev = start;
        return timed([&] {
            for (int p = 0; p < points; ++p)
                endochroneviscoplasticity_(stran[p].data(), dstrain.data(), props.data(), stress[p].data(),
                                           statev[p].data(), dt, &nprops, &nstatev, write, &yes);
            keep(stress);
        });
    };
    auto products = [&] {
        return timed([&] {
            for (int p = 0; p < points; ++p) {
                const auto& m = a[p];
                for (int i = 0; i < 6; ++i) {
                    double s = 0.0;
                    for (int j = 0; j < 6; ++j) s += m[i + 6 * j] * x[p][j];
                    y[p][i] = s;
                }
            }
            keep(y);
        });
    };
    double step = 1e300, tangent = 1e300, product = 1e300;
    for (int round = 0; round < 400; ++round) {
        step = std::min(step, laws(&dtime, &yes));
        tangent = std::min(tangent, laws(&no_time, &no));
        product = std::min(product, products());
    }

    const double ratio = step / product;
    std::printf("EndochroneViscoPlasticity, one step            %8.1f ns\n", step);
    std::printf("  a tangent call (no writing, zero time step)  %8.1f ns  (ratio %.1f)\n", tangent,
                tangent / product);
    std::printf("bare 6x6 matrix-vector product                 %8.1f ns\n", product);
    std::printf("ratio %.1f (needs <= 10) %s\n", ratio, ratio <= 10.0 ? "ok" : "SLOW");
    return 0;
}
