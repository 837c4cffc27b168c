// Growable lists at model scale: the cost per value of filling a list with
// 10^3 and with 10^6 values, side by side (thread CPU time, best of
// interleaved rounds), through the library's entries:
//   integer appends with uniqueness (each value appended twice: the second
//     is found) and without, complex appends with uniqueness (pairs of
//     element and section point), one complex array append of every value;
//   the element reference data: GetElementRefOrientation for every element
//     (an element number, a 7-value record and a pair per element) and
//     GetElementReferenceData building the element tables from the lists.
// Target: (per value at 10^6) / (per value at 10^3) <= 3 for each.
//
// Build and run by hand: bash bench/run-cxx bench_lists
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_kernels.hpp"
#include "zelkor_entries/elementhandling.hpp"
#include "zelkor_entries/listhandling.hpp"

#include "core/elementdata.hpp"
#include "core/listhandling.hpp"
#include "core/sectiondata.hpp"
#include "mechanics/elements/elementhandling.hpp"

namespace {

constexpr int small = 1'000, large = 1'000'000;
constexpr int rounds = 5;

// Distinct values in a scattered order.
int value(int k) noexcept { return static_cast<int>((static_cast<unsigned>(k) * 2654435761u) >> 1); }

void free_lists(int listid) noexcept {
    int ierror = 0;
    for (int ifflag = 0; ifflag < 3; ++ifflag) deallocatelist_(&listid, &ifflag, &ierror);
}

void int_appends(int n, int uniflag) noexcept {
    const int id = 2, inc = 500;
    free_lists(id);
    int iresult = 0;
    for (int pass = 0; pass < (uniflag ? 2 : 1); ++pass)
        for (int k = 0; k < n; ++k) {
            const int v = value(k);
            iappendscalar2list_(&id, &v, &uniflag, &iresult, &inc, nullptr);
        }
    bench::keep(iresult);
}

void complex_pairs(int n) noexcept {
    const int id = 2, inc = 500, uniflag = 1;
    free_lists(id);
    int iresult = 0;
    for (int k = 0; k < n; ++k) {
        const zk::cplx pair(value(k / 2), 1 + k % 2);
        cappendscalar2list_(&id, &pair, &uniflag, &iresult, &inc, nullptr);
    }
    bench::keep(iresult);
}

void complex_array(const std::vector<zk::cplx>& values) noexcept {
    const int id = 2, inc = 500, uniflag = 0, n = static_cast<int>(values.size());
    free_lists(id);
    int iresult = 0;
    cappendarray2list_(&id, values.data(), &n, &uniflag, &iresult, &inc, nullptr);
    bench::keep(iresult);
}

// The element tables of n shell elements of one section of one ply.
void element_tables(int n) noexcept {
    namespace ed = zk::elementdata;
    ed::nelem = n;
    ed::elemlist.allocate(n);
    for (int s = 1; s <= n; ++s) ed::elemlist(s) = value(s);
    ed::elemreforientation.allocate(7, n);
    zk::sectiondata::nsectionpoints.allocate(n);
}

void reference_data(int n) noexcept {
    const int ind = 1, kspt = 1, layid = 1, secid = 1, nplies = 1, nsec = 1, nextid = 0;
    const double tdirect[9] = {0.8, 0.6, 0.0, -0.6, 0.8, 0.0, 0.0, 0.0, 1.0}, ply[1] = {30.0};
    free_lists(ind);
    int istatus = 0;
    for (int s = 1; s <= n; ++s) {
        const int noel = value(s);
        getelementreforientation_(&istatus, &ind, tdirect, tdirect, ply, &noel, &kspt, &layid, &secid, &nplies,
                                  &nsec, &nextid);
    }
    int nshell = 0, ierror = 0;
    getelementreferencedata_(&nshell, &ierror, &ind);
    bench::keep(istatus);
    bench::keep(ierror);
}

struct Case {
    const char* name;
    void (*run)(int n, const std::vector<zk::cplx>& values);
};

}  // namespace

int main() {
    std::vector<zk::cplx> values_large(large);
    for (int k = 0; k < large; ++k) values_large[k] = zk::cplx(value(k), 1.0);
    const std::vector<zk::cplx> values_small(values_large.begin(), values_large.begin() + small);

    const Case cases[] = {
        {"integer appends, unique (each twice)", [](int n, const auto&) { int_appends(n, 1); }},
        {"integer appends, not unique", [](int n, const auto&) { int_appends(n, 0); }},
        {"complex pairs, unique", [](int n, const auto&) { complex_pairs(n); }},
        {"complex array append, not unique", [](int, const auto& v) { complex_array(v); }},
        {"element reference data", [](int n, const auto&) { reference_data(n); }},
    };
    constexpr int ncases = sizeof cases / sizeof cases[0];
    double best[ncases][2];
    for (auto& b : best) b[0] = b[1] = 1e300;
    for (int round = 0; round < rounds; ++round)
        for (int c = 0; c < ncases; ++c)
            for (int size = 0; size < 2; ++size) {
                const int n = size == 0 ? small : large;
                const auto& values = size == 0 ? values_small : values_large;
                element_tables(n);
                const int repeat = large / n;
                const double t =
                    bench::cpu_seconds_per_call(repeat, [&](int) { cases[c].run(n, values); }) / n;
                best[c][size] = std::min(best[c][size], t);
            }
    for (int c = 0; c < ncases; ++c) {
        const double ratio = best[c][1] / best[c][0];
        std::printf("%-38s per value: %8.1f ns at 10^3, %8.1f ns at 10^6; ratio %.2f (target <= 3): %s\n",
                    cases[c].name, 1e9 * best[c][0], 1e9 * best[c][1], ratio, ratio <= 3 ? "met" : "NOT met");
    }
    free_lists(1);
    free_lists(2);
    return 0;
}
