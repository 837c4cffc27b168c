// The bridges between solver conventions.
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/callback.hpp"
#include "core/entry.hpp"
#include "core/stringhandling.hpp"
#include "core/views.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/micromechanic.hpp"
#include "numerics/math.hpp"
#include "solver/cards/iohandling.hpp"
#include "solver/bridges/wrapper.hpp"
#include "zelkor_entries/wrapper.hpp"

namespace zk::wrapper {

namespace {

namespace eh = elementhandling;

// The wrapped routine sees inputs it must not write: the conventions share
// the caller's read-only arguments with it.
template <class T>
T* writable(const T* p) noexcept {
    return const_cast<T*>(p);
}
template <class T, std::ptrdiff_t... E>
Fixed<T, E...> writable(Fixed<const T, E...> p) noexcept {
    return const_cast<T*>(p.data());
}

// One call of a UMAT routine with the bridge's 3-D arguments and the
// caller's state variables, energy and properties.
template <class Umat>
void call_umat(const Umat& dfunc, Umat3D& u, double* statev, double* sse, double* props) {
    dfunc(u.in.stress.data(), statev, u.ddsdde.data(), sse, &u.spd, &u.scd, &u.rpl, u.ddsddt.data(),
          u.drplde.data(), &u.drpldt, u.in.strain.data(), u.in.dstrain.data(), u.time, &u.dtime, &u.temp,
          &u.dtemp, u.predef, u.dpred, u.materl, &u.ndi, &u.nshr, &u.ntens, &u.nstatv, props, &u.nprops, u.coords,
          u.drot.data(), &u.pnewdt, &u.celent, u.dfgrd0.data(), u.dfgrd1.data(), &u.noel, &u.npt, &u.kslay,
          &u.kspt, u.jstep, &u.kinc, name_length);
}

// One USERMAT point through a UMAT routine dfunc: the point's components
// expanded to three dimensions in Nye order, dfunc on the bridge's storage
// with the point's state variables, energy and properties, its stress and
// tangent back in the point's order and count, the transverse stiffness and
// thickness strain from the constants of the 3-D tangent.
template <class Umat>
void usermat_through_umat(const convention::Usermat& v, const Umat& dfunc) {
    v.keycut = 0;
    v.sedpl = 0.0;
    v.epseq = 0.0;
    const int n = v.ncomp;
    Umat3D u;
    if (n == 6)
        u.in = {convention::nye_of(v.stress), convention::nye_of(v.strain), convention::nye_of(v.dstrain)};
    else
        u.in = expand(v.stress, v.strain, v.dstrain);
    u.time[0] = v.time;
    u.time[1] = largest_double;
    u.dtime = v.dtime;
    u.temp = v.temp;
    u.dtemp = v.dtemp;
    u.nstatv = v.nstatev;
    u.nprops = v.nprop;
    std::copy_n(v.coords.data(), 3, u.coords);
    u.dfgrd0 = load<Mat3>(v.defgrad_t);
    u.dfgrd1 = load<Mat3>(v.defgrad);
    u.noel = v.elemid;
    u.npt = v.kdomintpt;
    u.kslay = v.klayer;
    u.kspt = v.ksectpt;
    u.jstep[0] = v.ldstep;
    u.kinc = v.isubst;
    call_umat(dfunc, u, v.ustatev.data, &v.sedel, writable(v.prop.data));

    if (n == 6) {
        convention::store_nye(v.stress, u.in.stress);
        convention::store_nye(v.dsdepl, u.ddsdde);
    } else {
        condense(v.stress, v.dsdepl, u.in.stress, u.ddsdde);
    }

    // transverse stiffness and thickness strain from the constants of the
    // 3-D tangent (a singular one is recorded by the inversion and its
    // result used all the same); a zero tangent (no material, or a call
    // the routine refused) has none: zeros
    const bool stiff = std::any_of(u.ddsdde.begin(), u.ddsdde.end(), [](double x) { return x != 0.0; });
    micromechanic::Eng9 c{};
    if (stiff) {
        Mat6 compliance{};
        math::matrix_inverse(u.ddsdde, compliance);
        c = micromechanic::eng_consts_from_compliance(to_notation(compliance, Notation::nye, Notation::voigt));
    }
    const double e1 = c[0], e2 = c[1], e3 = c[2], g23 = c[3], g13 = c[4], nu23 = c[6], nu13 = c[7];
    v.tsstif[0] = g13;
    if (v.ndirect == 2 && n == 3)
        v.epszz = stiff ? eh::plane_stress_eps_zz(e3, e3 * nu13 / e1, e3 * nu23 / e2, v.stress[0], v.stress[1]) : 0.0;
    if ((v.ndirect == 2 || v.ndirect == 3) && (n <= 4 || n == 6)) v.tsstif[1] = g23;
}

// One UMAT point through a USERMAT routine dfunc: the point's components
// expanded to three dimensions in cyclic order, dfunc with the point's state
// variables, energy and properties, its stress and tangent back in Nye
// order and the point's count; spd = scd = 0, pnewdt = 1; the material id
// is the "m" tag of the name (1 when absent or below 1).
template <class Usermat>
void umat_through_usermat(const convention::Umat& u, const Usermat& dfunc) {
    u.pnewdt = 1.0;
    u.spd = 0.0;
    u.scd = 0.0;
    int matid = iohandling::get_xid_from_string(stringhandling::trim(u.materl), 'm', -1);
    if (matid < 1) matid = 1;
    const eh::Input3D in = expand(u.stress, u.stran, u.dstran);
    Vec6 s = to_notation(in.stress, Notation::nye, Notation::cyclic);
    Vec6 e = to_notation(in.strain, Notation::nye, Notation::cyclic);
    Vec6 de = to_notation(in.dstrain, Notation::nye, Notation::cyclic);
    Mat6 dsdepl{};
    Vec6 epspl{};
    double tsstif[2] = {0.0, 0.0};
    double epszz = 0.0, sedpl = 0.0, epseq = 0.0;
    double var[9] = {};
    int elemid = u.noel, kdomintpt = u.npt, klayer = u.kslay, ksectpt = u.kspt, ldstep = u.jstep[0], isubst = u.kinc;
    int keycut = 0, ndirect = 3, nshear = 3, ncomp = 6, nstatev = u.nstatv, nprop = u.nprops;
    double t = u.time[0], dt = u.dtime, tp = u.temp, dtp = u.dtemp;
    Mat3 f0 = load<Mat3>(u.dfgrd0), f1 = load<Mat3>(u.dfgrd1);
    double x[3] = {u.coords[0], u.coords[1], u.coords[2]};
    dfunc(&matid, &elemid, &kdomintpt, &klayer, &ksectpt, &ldstep, &isubst, &keycut, &ndirect, &nshear, &ncomp,
          &nstatev, &nprop, &t, &dt, &tp, &dtp, s.data(), u.statev.data, dsdepl.data(), &u.sse, &sedpl, &epseq,
          e.data(), de.data(), epspl.data(), writable(u.props.data), x, &var[0], f0.data(), f1.data(), tsstif,
          &epszz, &var[1], &var[2], &var[3], &var[4], &var[5], &var[6], &var[7], &var[8]);
    condense(u.stress, u.ddsdde, to_notation(s, Notation::cyclic, Notation::nye),
             to_notation(dsdepl, Notation::cyclic, Notation::nye));
}

}  // namespace

}  // namespace zk::wrapper

using namespace zk;
using namespace zk::wrapper;

extern "C" {

void abq_umat_to_peridigm_upermat_(zk_umat_routine dfunc, ZK_UPERMAT_ARGS(convention::Entry)) noexcept {
    guarded_entry([&] {
        const Callback call(dfunc);
        double* const p = writable(props);
        // a routine of the caller may read what it writes: each point starts
        // from the same values
        peridigm_points(
            [&](Umat3D& u, double* statev) {
                return [&u, statev, &call, p] {
                    u.reset_outputs();
                    call_umat(call, u, statev, &u.sse, p);
                };
            },
            zk::convention::upermat_view(ZK_UPERMAT_NAMES));
    });
}

void abq_umat_to_ansys_usermat_(zk_umat_routine dfunc, ZK_USERMAT_ARGS(convention::Entry)) noexcept {
    guarded_entry([&] { usermat_through_umat(convention::usermat_view(ZK_USERMAT_NAMES), Callback(dfunc)); });
}

void ansys_usermat_to_abq_umat_(zk_usermat_routine dfunc, ZK_UMAT_ARGS(convention::Entry),
                                std::size_t materl_len) noexcept {
    guarded_entry([&] {
        umat_through_usermat(convention::umat_view(ZK_UMAT_POINT_NAMES, zk::span(jstep), *kinc, materl_len),
                             Callback(dfunc));
    });
}

// The MUESLI routine receives its own three-dimensional ddsddt, drplde, ndi
// and nshr in the places of the caller's, which the bridge leaves unread.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
void muesli_to_abq_umat_(zk_muesli_routine dfunc, ZK_UMAT_ARGS(convention::Entry), const int* matid,
                         std::size_t materl_len) noexcept {
    guarded_entry([&] {
        const int n = *ntens;
        eh::Input3D in = expand(CVec(stress, n), CVec(stran, n), CVec(dstran, n));
        Mat6 ddsdde3d{};
        Vec6 ddsddt3d{}, drplde3d{};
        // the caller's name as the 80 characters the convention passes
        char name[name_length];
        std::fill_n(name, name_length, ' ');
        std::copy_n(materl, std::min(materl_len, name_length), name);
        int id = *matid, ndi = 3, nshr = 3, n3 = 6;
        const Callback call(dfunc);
        call(&id, in.stress.data(), statev, ddsdde3d.data(), sse, spd, scd, writable(rpl), ddsddt3d.data(),
             drplde3d.data(), writable(drpldt), in.strain.data(), in.dstrain.data(), writable(time), writable(dtime),
             writable(temp), writable(dtemp), writable(predef), writable(dpred), name, &ndi, &nshr, &n3,
             writable(nstatv), writable(props), writable(nprops), writable(coords), writable(drot), pnewdt,
             writable(celent), writable(dfgrd0), writable(dfgrd1), writable(noel), writable(npt), writable(kslay),
             writable(kspt), writable(jstep), writable(kinc), name_length);
        condense(Vec(stress, n), Mat(ddsdde, n, n), in.stress, ddsdde3d);
    });
}
#pragma GCC diagnostic pop

}  // extern "C"
