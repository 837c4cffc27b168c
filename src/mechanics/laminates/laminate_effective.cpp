// Effective 3-D stiffness of a stack of layers: uniform strain (Voigt),
// uniform stress (Reuss) and the layered forms of Chou, Sun and a mixed-form
// average of the out-of-plane block.
#include <utility>

#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/math.hpp"

namespace zk::laminate {

namespace {

// Combines the 6 x 6 Voigt-order stiffnesses of a stack of layers, weighted by the fractions v,
// into one effective stiffness by several rules. Layer k is read from columns 6k..6k+5 of layers,
// and the indices are split into the in-plane set (11, 22, 12) and the out-of-plane set (33, 23,
// 13). The layered rules average condensed in-plane terms directly and the through-thickness terms
// in compliance form. With one layer and v = 1, each rule gives back the layer's own value in
// every entry it sets.
constexpr int in_plane[3] = {0, 1, 5};      // 11, 22, 12
constexpr int out_of_plane[3] = {2, 3, 4};  // 33, 23, 13

Mat6 layer(CMat layers, std::ptrdiff_t k) noexcept {
    Mat6 c;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) c(i, j) = layers(i, 6 * k + j);
    return c;
}

// The uniform-stress average of the 2 x 2 transverse shear blocks.
template <class Det>
void shear_pair(Mat6& out, CVec v, CMat layers, Det det) noexcept {
    // Sums v_k times the adjugate entries of each 2 x 2 shear block (slots 3, 4) over its
    // determinant, that is, the summed compliances with the diagonal swapped, then inverts that
    // sum by the 2 x 2 cofactor rule. Example, one layer with C44 = c, C55 = e, C45 = 0 and v = 1:
    // a44 = 1/e, a55 = 1/c and d = 1/(ce), so out(3,3) = c.
    double a44 = 0, a55 = 0, a45 = 0;
    for (std::ptrdiff_t k = 0; k < v.size(); ++k) {
        const Mat6 c = layer(layers, k);
        const double d = det(c);
        a44 += v[k] * c(3, 3) / d, a55 += v[k] * c(4, 4) / d, a45 += v[k] * c(3, 4) / d;
    }
    const double d = a44 * a55 - a45 * a45;
    out(3, 3) = a44 / d, out(4, 4) = a55 / d, out(3, 4) = out(4, 3) = a45 / d;
}

double shear_determinant(const Mat6& c) noexcept { return c(3, 3) * c(4, 4) - c(3, 4) * c(3, 4); }

// The in-plane terms of the layered model and lambda33, lambda_i3, <1>.
struct Layered {
    double l33 = 0, s = 0;
    double li3[3] = {0, 0, 0};
};
// Condenses the 33 term out of each layer as C_ij - C_i3 C_j3 / C33, averages that, and adds back
// li3_a li3_b / l33 built from the averaged terms.
Layered layered_in_plane(Mat6& out, CVec v, CMat layers) noexcept {
    Layered l;
    double avg[3][3] = {};
    for (std::ptrdiff_t k = 0; k < v.size(); ++k) {
        const Mat6 c = layer(layers, k);
        l.s += v[k];
        l.l33 += v[k] / c(2, 2);
        for (int a = 0; a < 3; ++a) {
            const int i = in_plane[a];
            l.li3[a] += v[k] * c(i, 2) / c(2, 2);
            for (int b = 0; b < 3; ++b) {
                const int j = in_plane[b];
                avg[a][b] += v[k] * (c(i, j) - c(i, 2) * c(j, 2) / c(2, 2));
            }
        }
    }
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) out(in_plane[a], in_plane[b]) = avg[a][b] + l.li3[a] * l.li3[b] / l.l33;
    return l;
}

// Blocks of a 6 x 6 matrix by index sets.
Mat3 block(const Mat6& c, const int (&r)[3], const int (&s)[3]) noexcept {
    Mat3 b;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) b(i, j) = c(r[i], s[j]);
    return b;
}
void put(Mat6& c, const int (&r)[3], const int (&s)[3], const Mat3& b) noexcept {
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c(r[i], s[j]) = b(i, j);
}

}  // namespace

Mat6 voigt_effective_stiffness(CVec v, CMat layers) noexcept {
    Mat6 out{};
    for (std::ptrdiff_t k = 0; k < v.size(); ++k) out = out + v[k] * layer(layers, k);
    return out;
}

Mat6 reuss_effective_stiffness(CVec v, CMat layers) noexcept {
    Mat6 s{};
    for (std::ptrdiff_t k = 0; k < v.size(); ++k) s = s + v[k] * inverse(layer(layers, k));
    return inverse(s);
}

Mat6 chou_effective_stiffness(CVec v, CMat layers) noexcept {
    Mat6 out{};
    const Layered l = layered_in_plane(out, v, layers);
    // When the fractions sum to 1, s is 1 and out(2,2) is the harmonic mean of the layers' C33.
    out(2, 2) = l.s * l.s / l.l33;
    for (int a = 0; a < 3; ++a) out(in_plane[a], 2) = out(2, in_plane[a]) = l.s * l.li3[a] / l.l33;
    shear_pair(out, v, layers, [](const Mat6& c) {
        SMat<2> shear;
        shear(0, 0) = c(3, 3), shear(1, 0) = c(4, 3), shear(0, 1) = c(3, 4), shear(1, 1) = c(4, 4);
        return math::lu_fact_determinant(shear);
    });
    return out;
}

Mat6 sun_effective_stiffness(CVec v, CMat layers) noexcept {
    Mat6 out{};
    const std::ptrdiff_t n = v.size();
    if (n < 1) return out;
    double l33 = 0;
    for (std::ptrdiff_t k = 0; k < n; ++k) l33 += v[k] / layers(2, 6 * k + 2);
    out(2, 2) = 1 / l33;
    const Mat6 c1 = layer(layers, 0);
    // The C_i3 terms come first because the in-plane pairs below read out(i, 2). Every correction
    // is measured against the first layer c1, so layer 0 contributes only v_0 C_i3.
    for (int a = 0; a < 3; ++a) {
        const int i = in_plane[a];
        double ci3 = 0;
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            const Mat6 c = layer(layers, k);
            ci3 += v[k] * c(i, 2);
            if (k > 0) ci3 += v[k] * (c(2, 2) - out(2, 2)) * (c1(i, 2) - c(i, 2)) / c(2, 2);
        }
        out(i, 2) = out(2, i) = ci3;
    }
    static constexpr int pairs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 5}, {1, 5}, {5, 5}};
    for (const auto& p : pairs) {
        const int i = p[0], j = p[1];
        double cij = 0;
        for (std::ptrdiff_t k = 0; k < n; ++k) {
            const Mat6 c = layer(layers, k);
            cij += v[k] * c(i, j);
            if (k > 0) cij += v[k] * (c(i, 2) - out(i, 2)) * (c1(j, 2) - c(j, 2)) / c(2, 2);
        }
        out(i, j) = out(j, i) = cij;
    }
    shear_pair(out, v, layers, shear_determinant);
    return out;
}

// S_k inverts each layer's out-of-plane block. The volume-weighted sums of S_k, C_po S_k, S_k C_op
// and the condensed block C_pp - C_po S_k C_op are then combined around C_oo = (sum S_k)^-1.
Mat6 henry_effective_stiffness(CVec v, CMat layers) noexcept {
    Mat3 s{}, l{}, r{}, kk{};
    for (std::ptrdiff_t k = 0; k < v.size(); ++k) {
        const Mat6 c = layer(layers, k);
        const Mat3 sk = inverse(block(c, out_of_plane, out_of_plane));
        const Mat3 cpo = block(c, in_plane, out_of_plane), cop = block(c, out_of_plane, in_plane);
        s = s + v[k] * sk;
        l = l + v[k] * mul(cpo, sk);
        r = r + v[k] * mul(sk, cop);
        kk = kk + v[k] * (block(c, in_plane, in_plane) - mul(cpo, mul(sk, cop)));
    }
    const Mat3 coo = inverse(s);
    Mat6 out{};
    put(out, out_of_plane, out_of_plane, coo);
    put(out, in_plane, out_of_plane, mul(l, coo));
    put(out, out_of_plane, in_plane, mul(coo, r));
    put(out, in_plane, in_plane, kk + mul(l, mul(coo, r)));
    return out;
}

}  // namespace zk::laminate
