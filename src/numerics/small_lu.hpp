// LU factorisation with partial pivoting of a fixed-size matrix, kept in
// registers: the pivot of each column is the first entry of largest modulus
// on or below the diagonal (the choice LAPACK's dgetrf makes).  No heap work,
// so it may run at every material point.
#pragma once

#include <array>
#include <cmath>
#include <utility>

#include "core/views.hpp"

namespace zk::math {

// How the multipliers l(i,k) are formed.  Both are kept so that callers keep
// their results to the last bit:
//  * divide:     l = a(i,k) / a(k,k), every row updated;
//  * reciprocal: l = a(i,k) * (1 / a(k,k)), rows whose multiplier is zero
//                are left untouched (in the factor and in the solves).
enum class LuScale { divide, reciprocal };

template <int N, LuScale S = LuScale::divide>
struct SmallLU {
    SMat<N> lu{};               // unit-lower L below the diagonal, U on and above
    std::array<int, N> piv{};   // row k was swapped with row piv[k] (0-based)
    bool ok = false;            // false: a pivot was exactly zero, lu is partial

    // x = a^-1 b in place; only meaningful when ok.
    void solve(SVec<N>& x) const noexcept {
        for (int k = 0; k < N; ++k) std::swap(x[k], x[piv[k]]);
        for (int i = 1; i < N; ++i)
            for (int j = 0; j < i; ++j) {
                if constexpr (S == LuScale::reciprocal)
                    if (lu(i, j) == 0.0) continue;
                x[i] -= lu(i, j) * x[j];
            }
        for (int i = N - 1; i >= 0; --i) {
            double s = x[i];
            for (int j = i + 1; j < N; ++j) s -= lu(i, j) * x[j];
            x[i] = s / lu(i, i);
        }
    }

    // a^-1, one solve per column of the identity; only meaningful when ok.
    SMat<N> inverse() const noexcept {
        SMat<N> r{};
        for (int c = 0; c < N; ++c) {
            SVec<N> x{};
            x[c] = 1.0;
            solve(x);
            for (int i = 0; i < N; ++i) r(i, c) = x[i];
        }
        return r;
    }
};

template <LuScale S = LuScale::divide, int N>
SmallLU<N, S> lu_factor(const SMat<N>& a) noexcept {
    SmallLU<N, S> f;
    SMat<N>& lu = f.lu;
    lu = a;
    for (int k = 0; k < N; ++k) {
        int p = k;
        for (int i = k + 1; i < N; ++i)
            if (std::abs(lu(i, k)) > std::abs(lu(p, k))) p = i;
        f.piv[k] = p;
        if (lu(p, k) == 0.0) return f;
        if (p != k)
            for (int j = 0; j < N; ++j) std::swap(lu(k, j), lu(p, j));
        if constexpr (S == LuScale::divide) {
            for (int i = k + 1; i < N; ++i) {
                lu(i, k) /= lu(k, k);
                for (int j = k + 1; j < N; ++j) lu(i, j) -= lu(i, k) * lu(k, j);
            }
        } else {
            const double inv = 1.0 / lu(k, k);
            for (int i = k + 1; i < N; ++i) {
                const double l = lu(i, k) * inv;
                lu(i, k) = l;
                if (l == 0.0) continue;
                for (int j = k + 1; j < N; ++j) lu(i, j) -= l * lu(k, j);
            }
        }
    }
    f.ok = true;
    return f;
}

}  // namespace zk::math
