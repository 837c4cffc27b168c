// The equation solver of the shear-flow systems and the strided dot product.
#include <cmath>

#include "boxbeam/boxbeam.hpp"
#include "numerics/small_buffer.hpp"

namespace zk::boxbeam {

// Gaussian elimination with partial pivoting through the row permutation ip, on the first n + 1
// rows of an n-column system; the surplus row lets the last step choose the better of two rows.
// Returns 0 with the solution in x, the step whose pivot is at or below eps, or tvert_bad_size
// when a view is too small.
int tvert(Mat a, int n, double eps, CVec b, VecView<int> ip, Vec x) {
    if (n < 1 || a.rows < n + 1 || a.cols < n || b.size() < n + 1 || ip.size() < n + 1 || x.size() < n)
        return tvert_bad_size;
    // Indices below count from 1, as the rows in ip do.
    auto A = [&](int row, int col) -> double& { return a(row - 1, col - 1); };
    auto IP = [&](int pos) -> int& { return ip[pos - 1]; };
    SmallBuffer<double, 64> work(n + 1);
    auto R = [&](int row) -> double& { return work[static_cast<std::size_t>(row - 1)]; };
    for (int j = 1; j <= n + 1; ++j) {
        R(j) = b[j - 1];
        IP(j) = j;
    }

    for (int i = 1; i <= n - 1; ++i) {
        int best = i;
        double big = std::fabs(A(IP(i), i));
        for (int j = i + 1; j <= n + 1; ++j) {
            const double v = std::fabs(A(IP(j), i));
            if (!(v <= big)) {  // strictly larger, or not a number
                best = j;
                big = v;
            }
        }
        std::swap(IP(i), IP(best));
        const int p = IP(i);
        if (std::fabs(A(p, i)) <= eps) return i;
        const double h = 1.0 / A(p, i);
        for (int pos = i + 1; pos <= n + 1; ++pos) {
            const int j = IP(pos);
            const double q = A(j, i) * h;
            for (int l = i; l <= n; ++l) A(j, l) -= A(p, l) * q;
            // The multiplier is kept in the eliminated position, and the forward pass below reads
            // it to reduce R.
            A(j, i) = q;
        }
    }

    for (int i = 1; i <= n - 1; ++i) {
        const double v = R(IP(i));
        for (int j = i + 1; j <= n + 1; ++j) R(IP(j)) -= A(IP(j), i) * v;
    }

    // The last unknown from the better of the two remaining rows.
    int k = IP(n);
    int status = n;
    if (!(std::fabs(A(k, n)) >= std::fabs(A(IP(n + 1), n)))) {
        k = IP(n + 1);
        status = n + 1;
    }
    // When both the last pivot and its right-hand side are within eps, the last unknown is free
    // and set to 1. A larger right-hand side instead returns that row's position, n or n + 1.
    double last = 1.0;
    if (std::fabs(A(k, n)) > eps)
        last = R(k) / A(k, n);
    else if (std::fabs(R(k)) > eps)
        return status;

    x[n - 1] = last;
    for (int kk = n - 1; kk >= 1; --kk) {
        const int j = IP(kk);
        double sum = 0.0;
        for (int l = kk + 1; l <= n; ++l) sum += A(j, l) * x[l - 1];
        x[kk - 1] = (R(j) - sum) / A(j, kk);
    }
    return 0;
}

double qvskpx(CVec a, CVec b, int n, int la, int lb) noexcept {
    double sum = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::ptrdiff_t pa = i * la, pb = i * lb;
        // Stops at the first index outside either view instead of reading beyond it.
        if (pa < 0 || pa >= a.size() || pb < 0 || pb >= b.size()) break;
        sum += a[pa] * b[pb];
    }
    return sum;
}

}  // namespace zk::boxbeam
