// Ply-discount rules and the Nye degradation matrix.
#include <algorithm>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/damage/degradation.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/degradation.hpp"

namespace zk::degradation {

namespace {

constexpr double T = lost;

// Factor k (1-based) of the rule tables, on the factors being made.
struct Rule {
    Factors& d;
    double& operator()(int k) noexcept { return d[k - 1]; }
    void all(double v) noexcept { d.fill(v); }
    void min_with(const Factors& table) noexcept {
        for (int k = 0; k < 9; ++k) d[k] = std::min(d[k], table[k]);
    }
};

// The set slots as bits (bit k for slot k, 1-based).
struct Slots {
    unsigned bits = 0;
    constexpr bool operator[](int k) const noexcept { return (bits >> k) & 1u; }
};

Factors filled(double v) noexcept {
    Factors f;
    f.fill(v);
    return f;
}

void rule0(Rule& d, Slots set) noexcept {
    if (set.bits != 0) d.all(T);
}

void rule1(Rule& d, Slots set, bool tape, const Vec4& fa) noexcept {
    if (set[1]) d(1) = fa[0];
    if (set[2] && !tape) d(3) = fa[0];
    if (set[7]) d.all(T);
}

void rule2(Rule& d, Slots set, bool tape, const Vec4& fa) noexcept {
    if (set[1]) d(1) = fa[1];
    if (set[2] && !tape) d(3) = fa[1];
    if (set[6]) {
        d(5) = d(6) = fa[3];
        if (set[4]) {
            if (tape)
                d(2) = d(3) = d(4) = d(8) = fa[2];
            else
                d(2) = d(4) = d(7) = d(8) = fa[2];
        }
    }
    if (set[7]) d.all(T);
}

void rule3(Rule& d, Slots set) noexcept {
    if (!set[7]) return;
    d.all(T);
    d(9) = core_crushing;
}

void rule4(Rule& d, Slots set, bool tape) noexcept {
    if (tape) {
        if (set[1]) {
            d(1) = 0.5;
            d(2) = d(3) = d(4) = 0.1;
        }
        if (set[4]) d(2) = d(3) = d(4) = 0.1;
        return;
    }
    if (set[1]) {
        d(1) = 0.5;
        d(2) = d(4) = 0.1;
        if (set[2]) d(3) = 0.5;
    } else if (set[2]) {
        d(2) = 0.1;
        d(3) = 0.5;
        d(4) = 0.1;
    }
    if (set[4]) d(2) = d(4) = 0.1;
}

void rule5(Rule& d, Slots set, bool tape) noexcept {
    if (tape) {
        if (set[1]) {
            d(1) = d(2) = d(7) = 0.5;
            d(4) = d(6) = T;
        }
        if (set[4]) d(2) = d(3) = d(4) = d(5) = d(8) = T;
    } else {
        if (set[1] && !set[2]) {
            d(1) = d(2) = d(7) = 0.5;
            d(4) = d(6) = T;
        } else if (set[1] && set[2]) {
            d(1) = d(2) = d(3) = d(7) = d(8) = 0.5;
            d(4) = d(5) = d(6) = T;
        } else if (set[2]) {
            d(2) = d(3) = d(8) = 0.5;
            d(4) = d(5) = T;
        }
        if (set[4]) d(2) = d(4) = d(5) = d(6) = d(7) = d(8) = T;
    }
    if (set[5] || set[6]) d(5) = d(6) = T;
    if (set[7]) d.all(T);
}

// The table rule.  Entries the mode tables do not fix are 1, the neutral
// value of the entrywise minimum: the matrix table fixes entries 1 and 3
// only, the transverse-shear table (slot 6) none, so slot 6 leaves the
// factors as they are.
void table_rule(Rule& d, Slots set, bool tape, double rdisc) noexcept {
    const double c = tape ? T : 1.0;
    const bool switched = rdisc == 2.0;
    if (set[1]) {
        d.d = filled(T);
        d(1) = switched ? T : 0.5;
        d(3) = c;
    }
    if (set[2] && !tape) {
        Factors matrix = filled(1.0);
        matrix[2] = switched ? T : 0.5;
        d.min_with(matrix);
    }
    // slot 6: a table of ones; slot 4: the delamination table is all ones.
    if (set[7]) {
        Factors core = filled(T);
        core[8] = core_crushing;
        d.min_with(core);
    }
    if (set[9]) {
        Factors t = filled(T);
        t[2] = c;
        d.min_with(t);
    }
    if (set[10]) {
        Factors t = filled(T);
        t[0] = c;
        d.min_with(t);
    }
}

}  // namespace

Factors falcom(const Flags& dds, double rdisc, int degrid, bool plyistape, const Vec4& fa) noexcept {
    // the result itself (no copy on return: a copy read in pairs right after
    // single writes would wait for every write to reach the cache)
    Factors result;
    result.fill(1.0);
    Rule d{result};
    Slots set;
    bool any_nonzero = false;
    for (int k = 0; k < 10; ++k) {
        set.bits |= unsigned(dds[k] == 1.0) << (k + 1);
        any_nonzero |= !(dds[k] == 0.0);  // a NaN counts as non-zero
    }
    if (!any_nonzero) return result;
    switch (degrid) {
    case 0: rule0(d, set); break;
    case 1: rule1(d, set, plyistape, fa); break;
    case 2: rule2(d, set, plyistape, fa); break;
    case 3: rule3(d, set); break;
    case 4: rule4(d, set, plyistape); break;
    case 5: rule5(d, set, plyistape); break;
    default: table_rule(d, set, plyistape, rdisc);
    }
    if (set[8]) {
        if (rdisc < T) d.all(T);
        if (rdisc < 1.0)
            for (double& f : result) f = f == 0.0 ? f : f * rdisc;
    }
    return result;
}

namespace detail {
void unsupported_dimension() noexcept {
    errorhandling::report_error(-2, "Unsupported dimension in GetNyeDegradationMatrix");
}
}  // namespace detail

bool nye_degradation_matrix(Mat d, const Factors& f, int ntens, int psflag) noexcept {
    if (ntens > 0)
        for (std::ptrdiff_t j = 0; j < d.cols; ++j)
            for (std::ptrdiff_t i = 0; i < d.rows; ++i) d(i, j) = 1.0;
    if (!detail::place_factors(ntens, psflag, [&](int i, int j, int k) { d(i, j) = f[k]; })) {
        detail::unsupported_dimension();
        return false;
    }
    return true;
}

}  // namespace zk::degradation

using namespace zk;

extern "C" {

void getnyedegradationmatrix_(double* d, zk::Fixed<const double, 9> degrf, const int* ntens,
                              const int* psflag) noexcept {
    guarded_entry([&] {
        degradation::nye_degradation_matrix(Mat(d, *ntens, *ntens), lamina::load<degradation::Factors>(degrf),
                                            *ntens, psflag ? *psflag : 1);
    });
}

void falcomdegradation_(zk::Fixed<double, 9> d, zk::Fixed<const double, 10> dds, const double* rdisc, const int* degrid,
                        const lgl* plyistape, zk::Fixed<const double, 4> fa) noexcept {
    guarded_entry([&] {
        Vec4 factors = degradation::default_fa;
        if (fa) std::copy_n(fa.data(), 4, factors.begin());
        lamina::store(d, degradation::falcom(lamina::load<degradation::Flags>(dds), *rdisc, *degrid, *plyistape != 0,
                                             factors));
    });
}

}  // extern "C"
