// Conversions between the stress states of solver elements (plane stress,
// plane strain, axisymmetric, solid) and the 3-D vectors in Nye order on
// which the material laws work.  Fixed-size throughout: these run at every
// material point.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "numerics/small_lu.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

// Nye slots (0-based) of the element components.
constexpr int plane_stress_slots[3] = {0, 1, 3};        // 11, 22, 12
// Element component c goes to Nye slot axisymmetric_slots[c]. Input (11, 22, 33, 12) of an
// axisymmetric element lands in slots 0, 2, 1, 4. Output reads those same slots back as (11, 33,
// 22, 13).
constexpr int axisymmetric_slots[4] = {0, 2, 1, 4};     // 11, 33, 22, 13 (axes 2 and 3 swapped)

// x = a^-1 b by LU factorisation with partial pivoting; false (x then 0)
// when a pivot is exactly zero.
bool solve6(const Mat6& a, const Vec6& b, Vec6& x) noexcept {
    // When the factorisation reports a zero pivot, x is set to zeros and solve is skipped. A
    // caller that ignores the result therefore still gets a defined, all-zero x.
    const auto f = math::lu_factor<math::LuScale::reciprocal>(a);
    x = f.ok ? b : Vec6{};
    if (f.ok) f.solve(x);
    return f.ok;
}

// Writes exactly N values through out's iterators. Callers first match out's size to N
// (elem_output_from_3d checks n), so no bounds are tested here.
template <int N>
void copy_into(Vec out, const SVec<N>& v) noexcept {
    std::copy(v.begin(), v.end(), out.begin());
}
template <int N>
void copy_into(Mat out, const SMat<N>& m) noexcept {
    // Fills only the top-left N x N block, column by column. out must have at least N rows and N
    // columns.
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) out(i, j) = m(i, j);
}

}  // namespace

// ---- element -> 3-D ----------------------------------------------------------------

Input3D input_from_plane_stress(const Vec3& stress, const Vec3& stran, const Vec3& dstran, const Vec6& transverse,
                                bool itnsflag, bool itshrflag) noexcept {
    // Every slot not written below stays 0. Stress (10, 20, 5) without flags becomes (10, 20, 0,
    // 5, 0, 0).
    Input3D out;
    for (int c = 0; c < 3; ++c) {
        out.stress[plane_stress_slots[c]] = stress[c];
        out.strain[plane_stress_slots[c]] = stran[c];
        out.dstrain[plane_stress_slots[c]] = dstran[c];
    }
    // transverse is (gamma13, gamma23, eps33, s13, s23, s33) by index 0..5, so indices 5 and 2
    // supply the 33 stress and strain.
    if (itnsflag) {
        out.stress[2] = transverse[5];
        out.strain[2] = transverse[2];
    }
    // In this Nye order 12 sits in slot 3, so slots 4 and 5 take the 13 and 23 components.
    // Stresses come from transverse[3..4] and strains from transverse[0..1].
    if (itshrflag) {
        out.stress[4] = transverse[3];
        out.stress[5] = transverse[4];
        out.strain[4] = transverse[0];
        out.strain[5] = transverse[1];
    }
    // dstrain slots 2, 4 and 5 stay 0 whatever the flags.
    return out;
}

Input3D input_from_plane_strain(const Vec4& stress, const Vec4& stran, const Vec4& dstran, bool isaxial) noexcept {
    // Axisymmetric: the tensor [[x1, x4, 0], [x4, x2, 0], [0, 0, x3]] in the
    // base with axes 2 and 3 swapped is (x1, x3, x2, 0, x4, 0) in Nye order.
    static constexpr int plain[4] = {0, 1, 2, 3}, axial[4] = {0, 2, 1, 4};
    // With isaxial, x = (1, 2, 3, 4) gives (1, 3, 2, 0, 4, 0); otherwise (1, 2, 3, 4, 0, 0). Slots
    // 4 and 5 stay 0 in both cases.
    const int* slot = isaxial ? axial : plain;
    Input3D out;
    for (int c = 0; c < 4; ++c) {
        out.stress[slot[c]] = stress[c];
        out.strain[slot[c]] = stran[c];
        out.dstrain[slot[c]] = dstran[c];
    }
    return out;
}

bool input_from_elem(Input3D& out, CVec stress, CVec strain, CVec dstrain, const Vec6& transverse, bool itnsflag,
                     bool itshrflag, bool isaxial) noexcept {
    const std::ptrdiff_t n = stress.size();
    // All three views must have the stress view's length. A mismatch returns false before out is
    // touched.
    if (strain.size() != n || dstrain.size() != n) return false;
    // Copies all of v into a fixed N-vector. The switch below picks N equal to n, so the copy fits
    // exactly.
    const auto load = [&]<int N>(CVec v) {
        SVec<N> s;
        std::copy(v.begin(), v.end(), s.begin());
        return s;
    };
    switch (n) {
        case 3:
            out = input_from_plane_stress(load.operator()<3>(stress), load.operator()<3>(strain),
                                          load.operator()<3>(dstrain), transverse, itnsflag, itshrflag);
            return true;
        case 4:
            out = input_from_plane_strain(load.operator()<4>(stress), load.operator()<4>(strain),
                                          load.operator()<4>(dstrain), isaxial);
            return true;
        case 6:
            // Solid elements are already in Nye order. transverse, the flags and isaxial play no
            // part here.
            out = {load.operator()<6>(stress), load.operator()<6>(strain), load.operator()<6>(dstrain)};
            return true;
        default:
            // Any other component count leaves out as it was.
            return false;
    }
}

// ---- 3-D -> element ----------------------------------------------------------------

PlaneStressOutput plane_stress_output(const Vec6& stress3d, const Mat6& tangent3d) noexcept {
    PlaneStressOutput out;
    // A zero (3,3) entry of the tangent skips the condensation and falls through to a plain copy
    // of the (11, 22, 12) components.
    if (tangent3d(2, 2) != 0.0) {
        Vec6 e{};
        // On a failed solve e stays zero, so the returned stress is all zero while the tangent is
        // still filled.
        if (!solve6(tangent3d, stress3d, e))
            errorhandling::report_error(-2, "Matrix inverse becomes numerically singular!");
        // The plane tangent comes from lamina::reduced_stiffness with argument 1. The stress is
        // then rebuilt as that tangent times the strains in e. stress3d therefore reaches the
        // result only through e, not by copying.
        out.tangent = lamina::reduced_stiffness(tangent3d, 1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) out.stress[i] += out.tangent(i, j) * e[plane_stress_slots[j]];
        return out;
    }
    for (int i = 0; i < 3; ++i) {
        out.stress[i] = stress3d[plane_stress_slots[i]];
        // The same slot map is used for rows and columns. tangent(i, j) is the 3-D entry coupling
        // components plane_stress_slots[i] and plane_stress_slots[j].
        for (int j = 0; j < 3; ++j) out.tangent(i, j) = tangent3d(plane_stress_slots[i], plane_stress_slots[j]);
    }
    return out;
}

PlaneStrainOutput plane_strain_output(const Vec6& stress3d, const Mat6& tangent3d, bool isaxial) noexcept {
    static constexpr int plain[4] = {0, 1, 2, 3};
    // Without isaxial the first four Nye slots (11, 22, 33, 12) are taken in order.
    const int* m = isaxial ? axisymmetric_slots : plain;
    PlaneStrainOutput out;
    for (int i = 0; i < 4; ++i) {
        out.stress[i] = stress3d[m[i]];
        // Rows and columns are permuted alike, so the result keeps any symmetry of tangent3d.
        for (int j = 0; j < 4; ++j) out.tangent(i, j) = tangent3d(m[i], m[j]);
    }
    return out;
}

bool elem_output_from_3d(Vec stresselem, Mat tangentelem, const Vec6& stress3d, const Mat6& tangent3d,
                         bool isaxial) noexcept {
    const std::ptrdiff_t n = stresselem.size();
    // tangentelem must be n x n. Otherwise false is returned and nothing is written.
    if (tangentelem.rows != n || tangentelem.cols != n) return false;
    switch (n) {
        case 3: {
            const PlaneStressOutput o = plane_stress_output(stress3d, tangent3d);
            copy_into(stresselem, o.stress);
            copy_into(tangentelem, o.tangent);
            return true;
        }
        case 4: {
            const PlaneStrainOutput o = plane_strain_output(stress3d, tangent3d, isaxial);
            copy_into(stresselem, o.stress);
            copy_into(tangentelem, o.tangent);
            return true;
        }
        case 6:
            // A 6-component element takes stress3d and tangent3d unchanged; isaxial is not used.
            copy_into(stresselem, stress3d);
            copy_into(tangentelem, tangent3d);
            return true;
        default:
            // Counts other than 3, 4 and 6 return false with both outputs untouched.
            return false;
    }
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

namespace {
template <int N>
zk::SVec<N> loadv(zk::Fixed<const double, N> p) noexcept {
    // Copies the N doubles behind the fixed-size pointer into a value vector, so later work does
    // not read the caller's memory.
    return zk::load<zk::SVec<N>>(p);
}
zk::Mat6 load6x6(zk::Fixed<const double, 6, 6> p) noexcept {
    return zk::load<zk::Mat6>(p);
}
void store(const eh::Input3D& in, zk::Fixed<double, 6> stress3d, zk::Fixed<double, 6> strain3d,
           zk::Fixed<double, 6> dstrain3d) noexcept {
    zk::store(stress3d, in.stress);
    zk::store(strain3d, in.strain);
    zk::store(dstrain3d, in.dstrain);
}
// The output sizes follow V::dim, M::nrows and M::ncols. One overload therefore serves both the 3
// x 3 plane-stress and the 4 x 4 plane-strain results.
template <class V, class M>
void store(const V& s, const M& t, zk::Fixed<double, V::dim> stress,
           zk::Fixed<double, M::nrows, M::ncols> tangent) noexcept {
    zk::store(stress, s);
    zk::store(tangent, t);
}
}  // namespace

extern "C" void get3dstressfromplanestress_(zk::Fixed<const double, 3> stress, zk::Fixed<const double, 3> stran,
                                            zk::Fixed<const double, 3> dstran, zk::Fixed<const double, 6> transverse,
                                            zk::Fixed<double, 6> stress3d, zk::Fixed<double, 6> stran3d,
                                            zk::Fixed<double, 6> dstran3d, const int* itnsflag,
                                            const int* itshrflag) noexcept {
    zk::guarded_entry([&] {
        // Both flags are read as ints, any non-zero value meaning set.
        store(eh::input_from_plane_stress(loadv<3>(stress), loadv<3>(stran), loadv<3>(dstran), loadv<6>(transverse),
                                          *itnsflag != 0, *itshrflag != 0),
              stress3d, stran3d, dstran3d);
    });
}

extern "C" void get3dstressfromplanestrain_(zk::Fixed<const double, 4> stress, zk::Fixed<const double, 4> stran,
                                            zk::Fixed<const double, 4> dstran, zk::Fixed<double, 6> stress3d,
                                            zk::Fixed<double, 6> stran3d, zk::Fixed<double, 6> dstran3d,
                                            const zk::lgl* isaxial) noexcept {
    zk::guarded_entry([&] {
        // isaxial is dereferenced here, and any non-zero value selects the axisymmetric mapping.
        store(eh::input_from_plane_strain(loadv<4>(stress), loadv<4>(stran), loadv<4>(dstran), *isaxial != 0),
              stress3d, stran3d, dstran3d);
    });
}

extern "C" void get3dstressfromhex_(zk::Fixed<const double, 6> stress, zk::Fixed<const double, 6> stran,
                                    zk::Fixed<const double, 6> dstran, zk::Fixed<double, 6> stress3d,
                                    zk::Fixed<double, 6> stran3d, zk::Fixed<double, 6> dstran3d) noexcept {
    zk::guarded_entry([&] {
        zk::copy(stress, stress3d);
        zk::copy(stran, stran3d);
        zk::copy(dstran, dstran3d);
    });
}

extern "C" void getplanestressoutputfrom3d_(zk::Fixed<double, 3> stressps, zk::Fixed<double, 3, 3> tangentps,
                                            zk::Fixed<const double, 6> stress3d,
                                            zk::Fixed<const double, 6, 6> tangent3d) noexcept {
    zk::guarded_entry([&] {
        const auto o = eh::plane_stress_output(loadv<6>(stress3d), load6x6(tangent3d));
        store(o.stress, o.tangent, stressps, tangentps);
    });
}

extern "C" void getplanestrainoutputfrom3d_(zk::Fixed<double, 4> stresspl, zk::Fixed<double, 4, 4> tangentpl,
                                            zk::Fixed<const double, 6> stress3d,
                                            zk::Fixed<const double, 6, 6> tangent3d, const zk::lgl* isaxial) noexcept {
    zk::guarded_entry([&] {
        // A null isaxial counts as false, which selects the plane-strain slots (11, 22, 33, 12).
        const auto o = eh::plane_strain_output(loadv<6>(stress3d), load6x6(tangent3d), isaxial != nullptr && *isaxial != 0);
        store(o.stress, o.tangent, stresspl, tangentpl);
    });
}

extern "C" void gethexoutputfrom3d_(zk::Fixed<double, 6> stresshex, zk::Fixed<double, 6, 6> tangenthex,
                                    zk::Fixed<const double, 6> stress3d,
                                    zk::Fixed<const double, 6, 6> tangent3d) noexcept {
    zk::guarded_entry([&] {
        zk::copy(stress3d, stresshex);
        zk::copy(tangent3d, tangenthex);
    });
}

extern "C" void get3dinputfromelem_(zk::Fixed<double, 6> stress3d, zk::Fixed<double, 6> strain3d,
                                    zk::Fixed<double, 6> dstrain3d, const double* stress_nye, const double* strain_nye,
                                    const double* dstrain_nye, const int* ncomp, zk::Fixed<const double, 6> transverse,
                                    const int* itnsflag, const int* itshrflag, const zk::lgl* isaxial) noexcept {
    zk::guarded_entry([&] {
        // A null transverse becomes zeros. Null flags and a null isaxial each count as false.
        const zk::Vec6 tr = transverse ? loadv<6>(transverse) : zk::Vec6{};
        eh::Input3D in;
        // All three arrays share the single count *ncomp, so the size check in input_from_elem
        // always passes. Only a count other than 3, 4 or 6 fails, and then the outputs keep their
        // previous contents.
        if (eh::input_from_elem(in, zk::vec(stress_nye, *ncomp), zk::vec(strain_nye, *ncomp),
                                zk::vec(dstrain_nye, *ncomp), tr, itnsflag && *itnsflag != 0,
                                itshrflag && *itshrflag != 0, isaxial && *isaxial != 0))
            store(in, stress3d, strain3d, dstrain3d);
    });
}

extern "C" void getelemoutputfrom3d_(double* stresselem, double* tangentelem, zk::Fixed<const double, 6> stress3d,
                                     zk::Fixed<const double, 6, 6> tangent3d, const int* n,
                                     const zk::lgl* isaxial) noexcept {
    zk::guarded_entry([&] {
        // The matrix view is built as *n x *n, so only *n itself decides the case. A count other
        // than 3, 4 or 6 writes nothing.
        eh::elem_output_from_3d(zk::vec(stresselem, *n), zk::mat(tangentelem, *n, *n), loadv<6>(stress3d),
                                load6x6(tangent3d), isaxial && *isaxial != 0);
    });
}
