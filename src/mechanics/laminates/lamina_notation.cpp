// Six-component notations of symmetric tensors and of the 6 x 6 matrices
// acting on them; fourth-order stiffness tensors.
#include <algorithm>
#include <array>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/lamina.hpp"

namespace zk::lamina {

namespace {

// Index pair (0-based, smaller index first) of each Voigt slot.
constexpr std::array<std::array<int, 2>, 6> voigt_pair{{{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}};

// Column-major flat index into a 3 x 3 x 3 x 3 array; for example, (1, 2, 0, 0) gives 7.
constexpr int tensor4_index(int i, int j, int k, int l) noexcept { return i + 3 * j + 9 * k + 27 * l; }

// fn(i, j) = q(r(i), r(j)) for sdim 6, fn(i) = q(r(i)) for sdim 1.
void reorder(CMat q, Mat fn, int sdim, const std::array<int, 6>& r) noexcept {
    if (sdim == 1) {
        // For sdim 1, only column 0 is permuted.
        for (int i = 0; i < 6; ++i) fn(i, 0) = q(r[i], 0);
        return;
    }
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) fn(i, j) = q(r[i], r[j]);
}

}  // namespace

Vec6 six_components(CMat q, Notation n) noexcept {
    // Only the upper off-diagonal entries are read, so q is taken as symmetric; other notations
    // are reached by permuting the Nye order.
    const Vec6 nye{{q(0, 0), q(1, 1), q(2, 2), q(0, 1), q(0, 2), q(1, 2)}};
    return n == Notation::nye ? nye : to_notation(nye, Notation::nye, n);
}

Mat3 cauchy_notation(const Vec6& qv) noexcept {
    Mat3 cn{};
    // Each slot is written to both (i, j) and (j, i); diagonal slots just write the same entry
    // twice.
    for (int s = 0; s < 6; ++s) {
        const auto [i, j] = voigt_pair[s];
        cn(i, j) = qv[s];
        cn(j, i) = qv[s];
    }
    return cn;
}

bool flip_voigt_nye(CMat q, Mat fn, int sdim) noexcept {
    // Any other sdim reports -2 and leaves fn unwritten.
    if (sdim != 1 && sdim != 6) {
        errorhandling::report_error(-2, "Unsupported extents of Q in FlipVoigtNyeNotation");
        return false;
    }
    reorder(q, fn, sdim, notation_permutation(Notation::voigt, Notation::nye));
    return true;
}

bool flip_voigt_cyclic(CMat q, Mat fn, int sdim, int dir) noexcept {
    if (sdim != 1 && sdim != 6) {
        errorhandling::report_error(-2, "Unsupported extents of Q inFlipVoigtCyclicNotation");
        return false;
    }
    std::array<int, 6> r{0, 1, 2, 3, 4, 5};
    // Example: dir = -1 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, so the shear slots become r = 5,
    // 3, 4; the direct slots 0 to 2 never move.
    const long long shift = ((static_cast<long long>(dir) % 3) + 3) % 3;  // into 0..2, also for dir < 0
    for (int k = 0; k < 3; ++k) r[3 + k] = 3 + static_cast<int>((k + shift) % 3);
    reorder(q, fn, sdim, r);
    return true;
}

TensorComponents tensor_components(CVec t, double f) noexcept {
    // Slots past the end of t read as zero.
    auto at = [&](std::ptrdiff_t i) { return i < t.size() ? t[i] : 0.0; };
    TensorComponents c;
    c.t11 = at(0);
    c.t22 = at(1);
    switch (t.size()) {
    case 3:
        // Only shear slots are multiplied by f; direct components pass unchanged.
        c.t12 = f * at(2);
        break;
    case 4:
        c.t33 = at(2);
        c.t12 = f * at(3);
        break;
    // Six components are taken in the order 11, 22, 33, 23, 13, 12.
    default:
        c.t33 = at(2);
        c.t23 = f * at(3);
        c.t13 = f * at(4);
        c.t12 = f * at(5);
    }
    return c;
}

Mat6 voigt_stiffness_from_tensor(CVec c4th) noexcept {
    Mat6 csix{};
    // An input shorter than 81 values gives a zero matrix.
    if (c4th.size() < 81) return csix;
    for (int b = 0; b < 6; ++b)
        for (int a = 0; a < 6; ++a)
            csix(a, b) = c4th[tensor4_index(voigt_pair[a][0], voigt_pair[a][1], voigt_pair[b][0], voigt_pair[b][1])];
    return csix;
}

void tensor_from_voigt_stiffness(const Mat6& csix, Vec c4th) noexcept {
    // Zeroing first matters because only entries whose index pairs have the smaller index first
    // are written; their mirrored counterparts, such as C_2111, stay zero.
    std::fill(c4th.begin(), c4th.end(), 0.0);
    if (c4th.size() < 81) return;
    for (int b = 0; b < 6; ++b)
        for (int a = 0; a < 6; ++a)
            c4th[tensor4_index(voigt_pair[a][0], voigt_pair[a][1], voigt_pair[b][0], voigt_pair[b][1])] = csix(a, b);
}

}  // namespace zk::lamina

namespace {

using namespace zk;

void store_six(double* out, const double* q, Notation n) noexcept {
    lamina::store(out, lamina::six_components(CMat(q, 3, 3), n));
}

// The columns a flip addresses: sdim for the supported sizes, none else.
std::ptrdiff_t flip_columns(int sdim) noexcept { return sdim == 1 || sdim == 6 ? sdim : 0; }

}  // namespace

extern "C" {

void gettensorcomponents_(double* t11, double* t22, double* t33, double* t12, double* t13, double* t23,
                          const double* tvoigt, const int* nvoigt, const double* shearfactor) noexcept {
    guarded_entry([&] {
        // A null shear factor means the shear values are copied unscaled.
        const double f = shearfactor ? *shearfactor : 1.0;
        const auto c = lamina::tensor_components(CVec(tvoigt, lamina::layout_length(*nvoigt)), f);
        *t11 = c.t11;
        *t22 = c.t22;
        *t33 = c.t33;
        *t12 = c.t12;
        *t13 = c.t13;
        *t23 = c.t23;
    });
}

void flipvoigtnyenotation_(zk::Fixed<double, 6, zk::adjustable> fn, zk::Fixed<const double, 6, zk::adjustable> q,
                           const int* sdim) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t cols = flip_columns(*sdim);
        lamina::flip_voigt_nye(CMat(q, 6, cols), Mat(fn, 6, cols), *sdim);
    });
}

void flipvoigtcyclicnotation_(zk::Fixed<double, 6, zk::adjustable> fn, zk::Fixed<const double, 6, zk::adjustable> q,
                              const int* sdim, const int* dir) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t cols = flip_columns(*sdim);
        lamina::flip_voigt_cyclic(CMat(q, 6, cols), Mat(fn, 6, cols), *sdim, *dir);
    });
}

void voigtnotation_(zk::Fixed<double, 6> vn, zk::Fixed<const double, 3, 3> q) noexcept {
    guarded_entry([&] { store_six(vn, q, Notation::voigt); });
}

void nyenotation_(zk::Fixed<double, 6> nn, zk::Fixed<const double, 3, 3> q) noexcept {
    guarded_entry([&] { store_six(nn, q, Notation::nye); });
}

void cyclicnotation_(zk::Fixed<double, 6> cn, zk::Fixed<const double, 3, 3> q) noexcept {
    guarded_entry([&] { store_six(cn, q, Notation::cyclic); });
}

void gettensorfromvoigtstiffness_(zk::Fixed<double, 3, 3, 3, 3> c_4th, zk::Fixed<const double, 6, 6> csix) noexcept {
    // The 36 values of csix are spread over the 81 tensor entries.
    guarded_entry([&] { lamina::tensor_from_voigt_stiffness(lamina::load<Mat6>(csix), Vec(c_4th, 81)); });
}

void getvoigtstiffnessfromtensor_(zk::Fixed<double, 6, 6> csix, zk::Fixed<const double, 3, 3, 3, 3> c_4th) noexcept {
    guarded_entry([&] {
        lamina::store(csix, lamina::voigt_stiffness_from_tensor(CVec(c_4th, 81)));
    });
}

}  // extern "C"
