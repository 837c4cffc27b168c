// Rotation matrices, change of base and second- and fourth-order tensor
// rotations.
#include <cmath>

#include "numerics/math.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {

Mat3 rotation_matrix(const Vec3& n, double alpha_r) noexcept {
    const double s = std::sin(alpha_r);
    const double c = std::cos(alpha_r);
    const double omc = 1.0 - c;
    Mat3 t{};
    t(0, 0) = n[0] * n[0] + (1.0 - n[0] * n[0]) * c;
    t(1, 1) = n[1] * n[1] + (1.0 - n[1] * n[1]) * c;
    t(2, 2) = n[2] * n[2] + (1.0 - n[2] * n[2]) * c;
    t(1, 0) = n[0] * n[1] * omc + n[2] * s;
    t(0, 1) = n[0] * n[1] * omc - n[2] * s;
    t(2, 0) = n[0] * n[2] * omc - n[1] * s;
    t(0, 2) = n[0] * n[2] * omc + n[1] * s;
    t(2, 1) = n[1] * n[2] * omc + n[0] * s;
    t(1, 2) = n[1] * n[2] * omc - n[0] * s;
    return t;
}

Mat3 transformation_matrix(const Vec3& nx, const Vec3& ny, const Vec3& nz) noexcept {
    Mat3 t{};
    for (int j = 0; j < 3; ++j) {
        t(0, j) = nx[j];
        t(1, j) = ny[j];
        t(2, j) = nz[j];
    }
    return t;
}

namespace {

// out = R^T in R for the second-order tensor in (3 x 3, column-major).
void congruence_2nd(const double* in, double* out, const Mat3& rot) noexcept {
    // W(p,j) = sum_q in(p,q) R(q,j), then out(i,j) = sum_p R(p,i) W(p,j)
    const CMat a{in, 3, 3};
    Mat3 w{};
    for (int j = 0; j < 3; ++j)
        for (int p = 0; p < 3; ++p) {
            double s = 0.0;
            for (int q = 0; q < 3; ++q) s += a(p, q) * rot(q, j);
            w(p, j) = s;
        }
    Mat3 r{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            double s = 0.0;
            for (int p = 0; p < 3; ++p) s += rot(p, i) * w(p, j);
            r(i, j) = s;
        }
    for (std::size_t q = 0; q < 9; ++q) out[q] = r[q];
}

}  // namespace

Mat3 tensor_transformation_2nd(const Mat3& in, const Mat3& tbase) noexcept {
    // tbase in tbase^T, the congruence with R = tbase^T
    Mat3 rot{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) rot(i, j) = tbase(j, i);
    Mat3 out;
    congruence_2nd(in.data(), out.data(), rot);
    return out;
}

Mat3 tensor_multiplication(const Tensor4& t4, const Mat3& t2) noexcept {
    Mat3 r{};
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k) {
            const double v = t2(k, l);
            const double* blk = &t4(0, 0, k, l);
            for (std::size_t q = 0; q < 9; ++q) r[q] += blk[q] * v;
        }
    return r;
}

Mat3 tensor_rotation_2nd(const Mat3& in, double angle_r, const Vec3& axis) noexcept {
    // out(i,j) = sum_pq R(p,i) R(q,j) in(p,q)
    Mat3 out;
    congruence_2nd(in.data(), out.data(), rotation_matrix(axis, angle_r));
    return out;
}

Tensor4 tensor_rotation_4th(const Tensor4& in, double angle_r, const Vec3& axis) noexcept {
    const Mat3 rot = rotation_matrix(axis, angle_r);
    // The 81-term sum per component factorises into four contractions over
    // one index each (243 products per stage instead of 6561 per tensor).
    // Each stage contracts the first index and moves the new one last, so
    // after four stages the index order is (i, j, k, l) again.
    // Every stage writes all 81 components: stages 0 and 2 into a, 1 and 3
    // into out.
    Tensor4 a, out;
    const double* src = in.data();
    for (int stage = 0; stage < 4; ++stage) {
        Tensor4& dst = (stage % 2 == 0) ? a : out;
        // dst(q, r, s, i) = sum_p R(p, i) src(p, q, r, s)
        for (int i = 0; i < 3; ++i) {
            const double r0 = rot(0, i);
            const double r1 = rot(1, i);
            const double r2 = rot(2, i);
            for (int m = 0; m < 27; ++m) {
                const double* col = src + 3 * m;
                dst[static_cast<std::size_t>(m + 27 * i)] = r0 * col[0] + r1 * col[1] + r2 * col[2];
            }
        }
        src = dst.data();
    }
    return out;
}

Vec3 euler_rotation(const Mat3& r) noexcept {
    const double r31 = r(2, 0);
    double psi, theta, phi;
    if (r31 == 1.0) {
        psi = std::atan2(-r(0, 1), -r(0, 2));
        return {psi * rad_to_deg, -90.0, 0.0};
    }
    if (r31 == -1.0) {
        psi = std::atan2(r(0, 1), r(0, 2));
        return {psi * rad_to_deg, 90.0, 0.0};
    }
    const double a = std::asin(r31);
    theta = -a;
    const double c = std::cos(a);
    psi = std::atan2(r(2, 1) / c, r(2, 2) / c);
    phi = std::atan2(r(1, 0) / c, r(0, 0) / c);
    return {psi * rad_to_deg, theta * rad_to_deg, phi * rad_to_deg};
}

}  // namespace zk::math

extern "C" {

void getrotationmatrix_(zk::Fixed<double, 3, 3> trot, zk::Fixed<const double, 3> n, const double* alpha_r) noexcept {
    zk::guarded_entry([&] {
        store(trot, zk::math::rotation_matrix(zk::load<zk::Vec3>(n), *alpha_r));
    });
}

void gettransformationmatrix_(zk::Fixed<double, 3, 3> tbase, zk::Fixed<const double, 3> nx,
                              zk::Fixed<const double, 3> ny, zk::Fixed<const double, 3> nz) noexcept {
    zk::guarded_entry([&] {
        using zk::Vec3, zk::load;
        store(tbase, zk::math::transformation_matrix(load<Vec3>(nx), load<Vec3>(ny), load<Vec3>(nz)));
    });
}



void tensorrotation2nd_(zk::Fixed<const double, 3, 3> input_2nd, zk::Fixed<double, 3, 3> output_2nd,
                        const double* angle_r, zk::Fixed<const double, 3> n0) noexcept {
    zk::guarded_entry([&] {
        const zk::Vec3 axis = n0 ? zk::load<zk::Vec3>(n0) : zk::math::default_axis;
        store(output_2nd, zk::math::tensor_rotation_2nd(zk::load<zk::Mat3>(input_2nd), *angle_r, axis));
    });
}

void tensorrotation4th_(zk::Fixed<const double, 3, 3, 3, 3> input_4th, zk::Fixed<double, 3, 3, 3, 3> output_4th,
                        const double* angle_r, zk::Fixed<const double, 3> n0) noexcept {
    zk::guarded_entry([&] {
        const zk::Vec3 axis = n0 ? zk::load<zk::Vec3>(n0) : zk::math::default_axis;
        store(output_4th, zk::math::tensor_rotation_4th(zk::load<zk::Tensor4>(input_4th), *angle_r, axis));
    });
}

void geteulerrotation_(zk::Fixed<double, 3> eul, zk::Fixed<const double, 3, 3> r) noexcept {
    zk::guarded_entry([&] {
        store(eul, zk::math::euler_rotation(zk::load<zk::Mat3>(r)));
    });
}

}  // extern "C"
