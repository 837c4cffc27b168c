// umat_lamina for an elastic ply (ntens 6, nine constants), called through
// its entry, against a bare 6 x 6 matrix-vector product measured side by
// side (thread CPU time).  Target: ratio <= 3.  Then the entry called from
// N threads on separate points (N = the physical cores, at most 8) against
// one thread: target throughput >= 0.75 N, measured on each thread's CPU time
// (the elapsed-time figure is printed beside it).  Heap allocations on the
// path are counted (target 0).
//
// Build and run by hand: bash bench/run-cxx bench_umat_lamina
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "solver/points/toplevel_lamina.hpp"


namespace {

using bench::calls;
using bench::rounds;


// One material point with all of the UMAT arguments.
struct Point {
    double stress[6] = {}, statev[8] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, rpl = 0;
    double ddsddt[6] = {}, drplde[6] = {}, drpldt = 0;
    double stran[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 0, 0, 0, 0, 0};
    double time[2] = {}, dtime = 0.1, temp = 293, dtemp = 0, predef[1] = {}, dpred[1] = {};
    char materl[80] = {};
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 8, nprops = 9;
    double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100};
    double coords[3] = {}, drot[9] = {}, pnewdt = 1, celent = 1, dfgrd0[9] = {}, dfgrd1[9] = {};
    int noel = 1, npt = 1, kslay = 1, kspt = 1, jstep[4] = {1, 0, 0, 0}, kinc = 1;

    void call() noexcept {
        umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &rpl, ddsddt, drplde, &drpldt, stran, dstran, time,
                     &dtime, &temp, &dtemp, predef, dpred, materl, &ndi, &nshr, &ntens, &nstatv, props, &nprops,
                     coords, drot, &pnewdt, &celent, dfgrd0, dfgrd1, &noel, &npt, &kslay, &kspt, jstep, &kinc, 80);
    }
};

int physical_cores() {
    std::ifstream in("/proc/cpuinfo");
    std::set<std::pair<std::string, std::string>> cores;
    std::string line, phys = "0";
    while (std::getline(in, line)) {
        if (line.rfind("physical id", 0) == 0) phys = line.substr(line.find(':') + 1);
        if (line.rfind("core id", 0) == 0) cores.insert({phys, line.substr(line.find(':') + 1)});
    }
    const int n = cores.empty() ? static_cast<int>(std::thread::hardware_concurrency()) : static_cast<int>(cores.size());
    return std::clamp(n, 1, 8);
}

struct Throughput {
    double wall;  // calls per second of elapsed time, all threads together
    double cpu;   // the sum over the threads of calls per second of the thread's own CPU time
};

// `threads` threads, each on its own point.  The CPU-time figure leaves out
// the time a thread waits for a core of the loaded machine; what it keeps is
// what the threads cost each other (shared cache lines, shared state).
Throughput throughput(int threads, int per_thread) {
    std::vector<std::thread> pool;
    std::vector<double> cpu(threads);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            Point p;
            p.stran[1] += 1e-6 * t;
            ready.fetch_add(1);
            while (!go.load()) {  // go is set once every thread has counted itself ready
            }
            cpu[t] = bench::cpu_seconds_per_call(per_thread, [&](int i) {
                p.stran[0] = 1e-3 + 1e-12 * i;
                p.call();
                bench::keep(p.stress[0]);
            });
        });
    while (ready.load() < threads) {  // each started thread counts itself before it waits
    }
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (auto& th : pool) th.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Throughput r{threads * static_cast<double>(per_thread) / s, 0.0};
    for (double c : cpu) r.cpu += 1.0 / c;
    return r;
}

}  // namespace

int main() {
    Point point;
    double c[36];
    std::copy(point.ddsdde, point.ddsdde + 36, c);
    point.call();
    std::copy(point.ddsdde, point.ddsdde + 36, c);
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    auto bare_kernel = bench::matrix_vector6_kernel(c, strain);
    auto umat_kernel = [&](int i) {
        point.stran[0] = 1e-3 + 1e-12 * i;
        bench::keep(point.stran);
        point.call();
        bench::keep(point.stress);
    };
    const long before = bench::allocations.load();
    const auto [bare, umat] = bench::best_of_rounds(bare_kernel, umat_kernel);
    const long allocated = bench::allocations.load() - before;
    std::printf("bare 6x6 matrix-vector product   %8.2f ns\n", 1e9 * bare);
    std::printf("umat_lamina (ntens 6, nprops 9)  %8.2f ns\n", 1e9 * umat);
    std::printf("ratio umat/bare = %.2f (target <= 3): %s\n", umat / bare, umat / bare <= 3.0 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld\n", allocated);

    const int n = physical_cores();
    Throughput one{}, many{};
    for (int r = 0; r < 5; ++r) {
        const Throughput a = throughput(1, 2'000'000), b = throughput(n, 2'000'000);
        one = {std::max(one.wall, a.wall), std::max(one.cpu, a.cpu)};
        many = {std::max(many.wall, b.wall), std::max(many.cpu, b.cpu)};
    }
    std::printf("threads %d, thread CPU time: %.3g calls/s against %.3g with one: %.2f N (target >= 0.75 N): %s\n",
                n, many.cpu, one.cpu, many.cpu / one.cpu / n, many.cpu / one.cpu >= 0.75 * n ? "met" : "NOT met");
    std::printf("threads %d, elapsed time:    %.3g calls/s against %.3g with one: %.2f N (the machine's other load "
                "counts here)\n", n, many.wall, one.wall, many.wall / one.wall / n);
    return 0;
}
