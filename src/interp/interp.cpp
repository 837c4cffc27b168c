// Interpolation package: linear and nearest-sample rules.
#include "interp/interp.hpp"
#include "core/c_io.hpp"
#include "core/entry.hpp"
#include "core/process_end.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace zk::interp {

namespace {

[[noreturn]] void stop_not_increasing() noexcept {
    c_io::put(" \n", stdout);
    c_io::put("INTERP_LINEAR - Fatal error!\n", stdout);
    c_io::put("  Independent variable array T_DATA is not strictly increasing.\n", stdout);
    zk::stop_1();
}

}  // namespace

bool r8vec_ascends_strictly(int n, const double* x) noexcept {
    // a NaN compares false and so passes
    for (int i = 0; i + 1 < n; ++i)
        if (x[i + 1] <= x[i]) return false;
    return true;
}

__attribute__((always_inline)) static inline void bracket_from(int n, const double* x, double xval, int& left, int& right,
                                                       int hint) noexcept {
    // The defining scan takes the first i in 2 .. n-1 with xval < x(i); on
    // ascending x that is the upper bound of xval in x(2) .. x(n-1).  The
    // interval of the previous call is tried first.
    if (hint >= 1 && hint <= n - 1) {
        // i = hint + 1 is that first i when xval < x(i) (or i == n) and no
        // earlier x(j), j >= 2, exceeds xval, i.e. not xval < x(i-1)
        const int i = hint + 1;
        const bool below_i = i > n - 1 || xval < x[i - 1];
        const bool not_below_prev = i - 1 < 2 || !(xval < x[i - 2]);
        if (below_i && not_below_prev) {
            left = i - 1;
            right = i;
            return;
        }
    }
    int i = n;
    if (n >= 3) {
        const double* p = std::upper_bound(x + 1, x + (n - 1), xval);
        i = static_cast<int>(p - x) + 1;  // n when none
    }
    left = i - 1;
    right = i;
}

void r8vec_bracket(int n, const double* x, double xval, int& left, int& right, int hint) noexcept {
    bracket_from(n, x, xval, left, right, hint);
}

int r8vec_sorted_nearest(int n, const double* a, double value) noexcept {
    if (n < 1) return -1;
    if (n == 1) return 1;
    auto A = [a](int i) { return a[i - 1]; };
    // lo holds the index of the smaller end value, hi that of the larger
    int lo, hi;
    if (A(1) < A(n)) {
        if (value < A(1)) return 1;
        if (A(n) < value) return n;
        lo = 1;
        hi = n;
    } else {
        if (value < A(n)) return n;
        if (A(1) < value) return 1;
        lo = n;
        hi = 1;
    }
    while (std::abs(hi - lo) > 1) {
        const int mid = (lo + hi) / 2;
        if (value == A(mid)) return mid;
        if (value < A(mid))
            hi = mid;
        else
            lo = mid;
    }
    return std::fabs(value - A(hi)) > std::fabs(value - A(lo)) ? lo : hi;
}

void interp_linear(int m, int data_num, const double* t_data, const double* p_data, int interp_num,
                   const double* t_interp, double* p_interp) noexcept {
    if (!r8vec_ascends_strictly(data_num, t_data)) stop_not_increasing();
    if (data_num < 1 || m < 1) return;
    const std::ptrdiff_t mm = m;
    if (data_num == 1) {  // no interval: the single sample everywhere
        for (int i = 0; i < interp_num; ++i)
            for (int k = 0; k < m; ++k) p_interp[i * mm + k] = p_data[k];
        return;
    }
    int left = 0, right = 0;
    if (m == 1) {  // scalar curve: the same rule without the component loop
        for (int i = 0; i < interp_num; ++i) {
            const double t = t_interp[i];
            bracket_from(data_num, t_data, t, left, right, left);
            const double tl = t_data[left - 1];
            const double tr = t_data[right - 1];
            p_interp[i] = (p_data[left - 1] * (tr - t) + p_data[right - 1] * (t - tl)) / (tr - tl);
        }
        return;
    }
    for (int i = 0; i < interp_num; ++i) {
        const double t = t_interp[i];
        bracket_from(data_num, t_data, t, left, right, left);
        const double tl = t_data[left - 1];
        const double tr = t_data[right - 1];
        const double* pl = p_data + (left - 1) * mm;
        const double* pr = p_data + (right - 1) * mm;
        for (int k = 0; k < m; ++k)
            p_interp[i * mm + k] = (pl[k] * (tr - t) + pr[k] * (t - tl)) / (tr - tl);
    }
}

void interp_nearest(int m, int data_num, const double* t_data, const double* p_data, int interp_num,
                    const double* t_interp, double* p_interp) noexcept {
    if (data_num < 1 || m < 1) return;
    const std::ptrdiff_t mm = m;
    for (int i = 0; i < interp_num; ++i) {
        const int c = r8vec_sorted_nearest(data_num, t_data, t_interp[i]);
        for (int k = 0; k < m; ++k) p_interp[i * mm + k] = p_data[(c - 1) * mm + k];
    }
}

}  // namespace zk::interp

namespace ip = zk::interp;

extern "C" {

int r8vec_ascends_strictly_(const int* n, const double* x) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return ip::r8vec_ascends_strictly(*n, x) ? 1 : 0;
    });
}

void r8vec_bracket_(const int* n, const double* x, const double* xval, int* left, int* right) noexcept {
    zk::guarded_entry([&] {
        ip::r8vec_bracket(*n, x, *xval, *left, *right);
    });
}

int r8vec_sorted_nearest_(const int* n, const double* a, const double* value) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return ip::r8vec_sorted_nearest(*n, a, *value);
    });
}

void interp_linear_(const int* m, const int* data_num, const double* t_data, const double* p_data,
                    const int* interp_num, const double* t_interp, double* p_interp) noexcept {
    zk::guarded_entry([&] {
        ip::interp_linear(*m, *data_num, t_data, p_data, *interp_num, t_interp, p_interp);
    });
}

void interp_nearest_(const int* m, const int* data_num, const double* t_data, const double* p_data,
                     const int* interp_num, const double* t_interp, double* p_interp) noexcept {
    zk::guarded_entry([&] {
        ip::interp_nearest(*m, *data_num, t_data, p_data, *interp_num, t_interp, p_interp);
    });
}

}  // extern "C"
