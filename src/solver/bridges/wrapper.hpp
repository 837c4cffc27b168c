// Module wrapper: bridges between solver conventions.
//
// Each bridge takes a material routine written for one convention (dfunc)
// and runs it under the argument list of another, translating the argument
// list, the component order and the component count on the way in and out:
//
//   abq_umat_to_ansys_usermat     ANSYS USERMAT in, implicit-solver UMAT out
//   abq_umat_to_peridigm_upermat  Peridigm block in, UMAT out once per point
//   ansys_usermat_to_abq_umat     UMAT in, USERMAT out
//   muesli_to_abq_umat            UMAT (+ material id) in, MUESLI UMAT out
//
// The wrapped routine always works in three dimensions: it receives
// six-component vectors in Nye order (11, 22, 33, 12, 13, 23; the USERMAT
// side in cyclic order 11, 22, 33, 12, 23, 13) and 6 x 6 tangents, with
// ndi 3, nshr 3, ntens 6; the bridge expands the caller's 3, 4 or 6
// components (plane stress, axisymmetric, solid) and condenses the result
// back.  Another component count leaves the three-dimensional inputs zero
// and the caller's outputs as they were.  Everything the bridge hands over
// of its own is set (zeros where the calling convention has no
// counterpart), and every argument is writable storage: the bridge's own
// scratch, or the caller's argument where the conventions share it.
//
// dfunc is called through zk::Callback: a routine that asks to abandon
// (a failing Python function) stops the bridge at that call.  The bridges
// record no error of their own; abq_umat_to_ansys_usermat inverts the 3-D
// tangent with MatrixInverse, which records a singular one.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string_view>

#include "core/entry.hpp"
#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/conventions.hpp"
#include "zelkor_entries/wrapper.hpp"

// The entries (extern "C") are declared from python/wrapper.pyf in the
// generated header "zelkor_entries/wrapper.hpp".
//   abq_umat_to_peridigm_upermat_: a block of npoint points (arrays npoint x
//     (ndir + nshr) and npoint x nstatev, column-major, Nye order): statenew =
//     stateold, then per point dfunc with the point's old stress, its strain
//     increment as dstran, a zero total strain and a copy of its state
//     variables; stressnew = stressold + the condensed stress that dfunc
//     returns, statenew = its state variables.  matid is not used.
//   abq_umat_to_ansys_usermat_: one USERMAT point through a UMAT dfunc: stress
//     and dsdepl (ncomp, cyclic for 6 components) from what dfunc returns,
//     ustatev and sedel handed to it as they are; keycut, sedpl, epseq = 0;
//     tsstif = (G13, G23) and, for plane stress (ndirect 2, ncomp 3), epszz
//     from the constants of the inverted 3-D tangent.  dfunc sees jstep =
//     (ldstep, 2147483647, 1, 0).
//   ansys_usermat_to_abq_umat_: one UMAT point through a USERMAT dfunc:
//     stress and ddsdde (ntens, Nye) from what dfunc returns, statev and sse
//     handed to it as they are; spd = scd = 0, pnewdt = 1; the material id is
//     the "m" tag of materl (1 when absent or below 1).
//   muesli_to_abq_umat_: one UMAT point through a MUESLI dfunc: stress and
//     ddsdde (ntens) from what dfunc returns; statev, sse, spd, scd, pnewdt and
//     the other UMAT arguments handed to it as they are (the name as 80
//     characters).

namespace zk::wrapper {

// A library entry with the const-qualified argument list of a convention,
// seen as a routine of that convention's callback type R (the same
// arguments, every one writable): library routines hand their own entries
// to a bridge through it, e.g. as_routine<&umat_lamina_, zk_umat_routine>.
template <auto Entry, class R>
struct EntryAdapter;

template <auto Entry, class... P>
struct EntryAdapter<Entry, void (*)(P...)> {
    static void call(P... args) noexcept { Entry(args...); }
};

template <auto Entry, class R>
inline constexpr R as_routine = &EntryAdapter<Entry, R>::call;

inline constexpr std::size_t name_length = 80;

// What a bridge hands to a UMAT law of its own: writable storage, every
// value set (the three-dimensional counts, identity rotation and
// deformation, zero energies, temperatures and tangents).
struct Umat3D {
    elementhandling::Input3D in{};
    Mat6 ddsdde{};
    Vec6 ddsddt{}, drplde{};
    double sse = 0.0, spd = 0.0, scd = 0.0, rpl = 0.0, drpldt = 0.0;
    double time[2] = {0.0, 0.0};
    double dtime = 0.0, temp = 0.0, dtemp = 0.0;
    double predef[1] = {0.0}, dpred[1] = {0.0};
    char materl[name_length];
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 0, nprops = 0;
    double coords[3] = {1.0, 1.0, 1.0};
    Mat3 drot = Mat3::identity(), dfgrd0 = Mat3::identity(), dfgrd1 = Mat3::identity();
    double pnewdt = 1.0, celent = 1.0;
    int noel = 1, npt = 1, kslay = 1, kspt = 1;
    int jstep[4] = {1, INT_MAX, 1, 0};
    int kinc = 1;

    Umat3D() noexcept {
        constexpr std::string_view name = "ABQ_WRAPPER";
        std::fill_n(materl, name_length, ' ');
        std::copy(name.begin(), name.end(), materl);
    }

    // Back to the start values of what a law may write besides the stress
    // and the state variables: ddsdde, sse, spd, scd and pnewdt (the
    // library's own laws take every other argument const) and ddsddt and
    // drplde (a Python function's copies of them are written back).  Nothing
    // else changes from point to point.
    void reset_outputs() noexcept {
        // element by element: vector stores (a block clear would start a
        // string instruction for every point)
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) ddsdde(i, j) = 0.0;
        ddsddt = Vec6{};
        drplde = Vec6{};
        sse = spd = scd = 0.0;
        pnewdt = 1.0;
    }
};

// The UMAT view of what a bridge hands to a law: u's storage, the state
// variables statev (u.nstatv of them) and the properties props (u.nprops).
inline convention::Umat umat_view(Umat3D& u, Vec statev, CVec props) noexcept {
    return {{u.in.stress.data(), 6}, statev, {u.ddsdde.data(), 6}, u.sse, u.spd, u.scd, u.pnewdt,
            {u.in.strain.data(), 6}, {u.in.dstrain.data(), 6}, props, u.ndi, u.nshr, u.ntens, u.nstatv,
            u.nprops, load<SVec<2>>(u.time), u.dtime, u.temp, u.dtemp, {u.materl, name_length},
            u.coords, u.drot.data(), u.dfgrd0.data(), u.dfgrd1.data(), u.celent, u.noel, u.npt, u.kslay, u.kspt,
            u.jstep, u.kinc};
}

// The 3-D stress, strain and increment of an element's components (plane
// stress 3, axisymmetric 4, solid 6); zeros for another count.
inline elementhandling::Input3D expand(CVec stress, CVec strain, CVec dstrain) noexcept {
    elementhandling::Input3D in{};
    elementhandling::input_from_elem(in, stress, strain, dstrain, Vec6{}, false, false, true);
    return in;
}

// The element's stress and tangent of the 3-D ones; nothing for another
// component count.
inline void condense(Vec stress, Mat tangent, const Vec6& stress3d, const Mat6& tangent3d) noexcept {
    elementhandling::elem_output_from_3d(stress, tangent, stress3d, tangent3d, true);
}

// The Peridigm bridge (abq_umat_to_peridigm_upermat) with a point law:
// `bind(u, statev)`, called once per block, gives the law of the block's
// storage, and law() runs the point that the storage holds.  Per point u
// holds the point's 3-D old stress, its strain increment as dstran and a
// zero total strain, statev a copy of its state variables (u.nstatv of
// them); the law leaves the stress of the increment in u.in.stress (and its
// tangent in u.ddsdde, which condenses it for 3 and 4 components) and the new
// state variables in statev.  Everything else of u is as the block set it
// before every point, apart from the outputs that the law itself writes.
template <class Bind>
void peridigm_points(const Bind& bind, const convention::Upermat& v) {
    const std::ptrdiff_t np = v.npoint, nsv = v.statenew.cols, nc = v.stressnew.cols;
    std::copy_n(v.stressold.data, np * nc, v.stressnew.data);
    std::copy_n(v.stateold.data, np * nsv, v.statenew.data);
    const Mat snew = v.stressnew, vnew = v.statenew;
    const CMat inc = v.straininc;
    SmallBuffer<double, 64> statev(nsv);
    // the inputs of every point, set once
    Umat3D u;
    u.time[0] = v.steptime;
    u.time[1] = v.totaltime;
    u.dtime = v.dt;
    u.nstatv = static_cast<int>(nsv);
    u.nprops = v.nprops;
    const auto law = bind(u, statev.data());
    const bool solid = nc == 6, known = nc == 3 || nc == 4 || solid;
    if (np > 0)
        for (std::ptrdiff_t i = 0; i < nsv; ++i) statev[i] = vnew(0, i);
    for (std::ptrdiff_t k = 0; k < np; ++k) {
        if (solid) {
            for (int i = 0; i < 6; ++i) {
                u.in.stress[i] = snew(k, i);
                u.in.dstrain[i] = inc(k, i);
            }
        } else if (known) {
            Vec6 stress{}, dstrain{};
            const Vec6 zero{};
            for (std::ptrdiff_t i = 0; i < nc; ++i) {
                stress[i] = snew(k, i);
                dstrain[i] = inc(k, i);
            }
            u.in = expand(CVec(stress.data(), nc), CVec(zero.data(), nc), CVec(dstrain.data(), nc));
        } else {
            u.in = elementhandling::Input3D{};  // the law sees zeros
        }
        law();
        // the stress of the increment (the law saw a zero total strain);
        // nothing for an unsupported component count
        if (solid) {
            for (int i = 0; i < 6; ++i) snew(k, i) += u.in.stress[i];
        } else if (known) {
            Vec6 increment{};
            Mat6 unused{};
            condense(Vec(increment.data(), nc), Mat(unused.data(), nc, nc), u.in.stress, u.ddsdde);
            for (std::ptrdiff_t i = 0; i < nc; ++i) snew(k, i) += increment[i];
        }
        // the state variables back, the next point's in
        if (k + 1 < np)
            for (std::ptrdiff_t i = 0; i < nsv; ++i) {
                vnew(k, i) = statev[i];
                statev[i] = vnew(k + 1, i);
            }
        else
            for (std::ptrdiff_t i = 0; i < nsv; ++i) vnew(k, i) = statev[i];
    }
}

}  // namespace zk::wrapper

// A USERMAT entry that is abq_umat_to_ansys_usermat around the UMAT routine
// `law`, its whole argument list handed on unchanged:
//   extern "C" { ZK_USERMAT_THROUGH_BRIDGE(usermat_lamina_, umat_lamina_) }
#define ZK_USERMAT_THROUGH_BRIDGE(entry, law)                                                                      \
    void entry(ZK_USERMAT_ARGS(zk::convention::Entry)) noexcept {                                                  \
        zk::guarded_entry([&] {                                                                                    \
            abq_umat_to_ansys_usermat_(zk::wrapper::as_routine<&law, zk_umat_routine>, ZK_USERMAT_NAMES);          \
        });                                                                                                        \
    }
