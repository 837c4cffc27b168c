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

#include <cstddef>

#include "core/entry.hpp"
#include "core/fortran.hpp"

extern "C" {
// A material routine with the implicit-solver UMAT argument list (the name's
// length last), as the bridges call it: in three dimensions.
using zk_umat_routine = void (*)(zk::Fixed<double, 6> stress, double* statev, zk::Fixed<double, 6, 6> ddsdde,
                                 double* sse, double* spd, double* scd, double* rpl, zk::Fixed<double, 6> ddsddt,
                                 zk::Fixed<double, 6> drplde, double* drpldt, zk::Fixed<double, 6> stran,
                                 zk::Fixed<double, 6> dstran, zk::Fixed<double, 2> time, double* dtime, double* temp,
                                 double* dtemp, zk::Fixed<double, 1> predef, zk::Fixed<double, 1> dpred, char* materl,
                                 int* ndi, int* nshr, int* ntens, int* nstatv, double* props, int* nprops,
                                 zk::Fixed<double, 3> coords, zk::Fixed<double, 3, 3> drot, double* pnewdt,
                                 double* celent, zk::Fixed<double, 3, 3> dfgrd0, zk::Fixed<double, 3, 3> dfgrd1,
                                 int* noel, int* npt, int* kslay, int* kspt, zk::Fixed<int, 4> jstep, int* kinc,
                                 std::size_t materl_len);
// A material routine with the ANSYS USERMAT argument list, in three
// dimensions.
using zk_usermat_routine = void (*)(int* matid, int* elemid, int* kdomintpt, int* klayer, int* ksectpt, int* ldstep,
                                    int* isubst, int* keycut, int* ndirect, int* nshear, int* ncomp, int* nstatev,
                                    int* nprop, double* time, double* dtime, double* temp, double* dtemp,
                                    zk::Fixed<double, 6> stress, double* ustatev, zk::Fixed<double, 6, 6> dsdepl,
                                    double* sedel, double* sedpl, double* epseq, zk::Fixed<double, 6> strain,
                                    zk::Fixed<double, 6> dstrain, zk::Fixed<double, 6> epspl, double* prop,
                                    zk::Fixed<double, 3> coords, double* var0, zk::Fixed<double, 3, 3> defgrad_t,
                                    zk::Fixed<double, 3, 3> defgrad, zk::Fixed<double, 2> tsstif, double* epszz,
                                    double* var1, double* var2, double* var3, double* var4, double* var5, double* var6,
                                    double* var7, double* var8);
// A MUESLI-style material routine: a material id, then the UMAT list.
using zk_muesli_routine = void (*)(int* matid, zk::Fixed<double, 6> stress, double* statev,
                                   zk::Fixed<double, 6, 6> ddsdde, double* sse, double* spd, double* scd, double* rpl,
                                   zk::Fixed<double, 6> ddsddt, zk::Fixed<double, 6> drplde, double* drpldt,
                                   zk::Fixed<double, 6> stran, zk::Fixed<double, 6> dstran, zk::Fixed<double, 2> time,
                                   double* dtime, double* temp, double* dtemp, zk::Fixed<double, 1> predef,
                                   zk::Fixed<double, 1> dpred, char* materl, int* ndi, int* nshr, int* ntens,
                                   int* nstatv, double* props, int* nprops, zk::Fixed<double, 3> coords,
                                   zk::Fixed<double, 3, 3> drot, double* pnewdt, double* celent,
                                   zk::Fixed<double, 3, 3> dfgrd0, zk::Fixed<double, 3, 3> dfgrd1, int* noel, int* npt,
                                   int* kslay, int* kspt, zk::Fixed<int, 4> jstep, int* kinc, std::size_t materl_len);

// Block of npoint points (arrays npoint x (ndir + nshr) and npoint x nstatev,
// column-major, Nye order): statenew = stateold, then per point dfunc with
// the point's old stress, its strain increment as dstran, a zero total
// strain and a copy of its state variables; stressnew = stressold + the
// condensed stress that dfunc returns, statenew = its state variables.
// matid is not used.
void abq_umat_to_peridigm_upermat_(zk_umat_routine dfunc, double* stressnew, double* statenew,
                                   const double* stressold, const double* stateold, const double* straininc,
                                   const double* props, const double* steptime, const double* totaltime,
                                   const double* dt, const int* matid, const int* npoint, const int* ndir,
                                   const int* nshr, const int* nstatev, const int* nprops) noexcept;
// One USERMAT point through a UMAT dfunc: stress and dsdepl (ncomp, cyclic
// for 6 components) from what dfunc returns, ustatev and sedel handed to it
// as they are; keycut, sedpl, epseq = 0; tsstif = (G13, G23) and, for plane
// stress (ndirect 2, ncomp 3), epszz from the constants of the inverted 3-D
// tangent.  dfunc sees jstep = (ldstep, 2147483647, 1, 0).
void abq_umat_to_ansys_usermat_(zk_umat_routine dfunc, const int* matid, const int* elemid, const int* kdomintpt,
                                const int* klayer, const int* ksectpt, const int* ldstep, const int* isubst,
                                int* keycut, const int* ndirect, const int* nshear, const int* ncomp,
                                const int* nstatev, const int* nprop, const double* time, const double* dtime,
                                const double* temp, const double* dtemp, double* stress, double* ustatev,
                                double* dsdepl, double* sedel, double* sedpl, double* epseq, const double* strain,
                                const double* dstrain, const double* epspl, const double* prop,
                                zk::Fixed<const double, 3> coords, double* var0,
                                zk::Fixed<const double, 3, 3> defgrad_t, zk::Fixed<const double, 3, 3> defgrad,
                                zk::Fixed<double, 2> tsstif, double* epszz, double* var1, double* var2, double* var3,
                                double* var4, double* var5, double* var6, double* var7, double* var8) noexcept;
// One UMAT point through a USERMAT dfunc: stress and ddsdde (ntens, Nye) from
// what dfunc returns, statev and sse handed to it as they are; spd = scd = 0,
// pnewdt = 1; the material id is the "m" tag of materl (1 when absent or
// below 1).
void ansys_usermat_to_abq_umat_(zk_usermat_routine dfunc, double* stress, double* statev, double* ddsdde, double* sse,
                                double* spd, double* scd, const double* rpl, const double* ddsddt, const double* drplde,
                                const double* drpldt, const double* stran, const double* dstran,
                                zk::Fixed<const double, 2> time, const double* dtime, const double* temp,
                                const double* dtemp, zk::Fixed<const double, 1> predef,
                                zk::Fixed<const double, 1> dpred, const char* materl, const int* ndi, const int* nshr,
                                const int* ntens, const int* nstatv, const double* props, const int* nprops,
                                zk::Fixed<const double, 3> coords, zk::Fixed<const double, 3, 3> drot, double* pnewdt,
                                const double* celent, zk::Fixed<const double, 3, 3> dfgrd0,
                                zk::Fixed<const double, 3, 3> dfgrd1, const int* noel, const int* npt, const int* kslay,
                                const int* kspt, zk::Fixed<const int, 4> jstep, const int* kinc,
                                std::size_t materl_len) noexcept;
// One UMAT point through a MUESLI dfunc: stress and ddsdde (ntens) from what
// dfunc returns; statev, sse, spd, scd, pnewdt and the other UMAT arguments
// handed to it as they are (the name as 80 characters).
void muesli_to_abq_umat_(zk_muesli_routine dfunc, double* stress, double* statev, double* ddsdde, double* sse,
                         double* spd, double* scd, const double* rpl, const double* ddsddt, const double* drplde,
                         const double* drpldt, const double* stran, const double* dstran,
                         zk::Fixed<const double, 2> time, const double* dtime, const double* temp, const double* dtemp,
                         zk::Fixed<const double, 1> predef, zk::Fixed<const double, 1> dpred, const char* materl,
                         const int* ndi, const int* nshr, const int* ntens, const int* nstatv, const double* props,
                         const int* nprops, zk::Fixed<const double, 3> coords, zk::Fixed<const double, 3, 3> drot,
                         double* pnewdt, const double* celent, zk::Fixed<const double, 3, 3> dfgrd0,
                         zk::Fixed<const double, 3, 3> dfgrd1, const int* noel, const int* npt, const int* kslay,
                         const int* kspt, zk::Fixed<const int, 4> jstep, const int* kinc, const int* matid,
                         std::size_t materl_len) noexcept;
}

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

}  // namespace zk::wrapper

// A USERMAT entry that is abq_umat_to_ansys_usermat around the UMAT routine
// `law`, its whole argument list handed on unchanged:
//   extern "C" { ZK_USERMAT_THROUGH_BRIDGE(usermat_lamina_, umat_lamina_) }
#define ZK_USERMAT_THROUGH_BRIDGE(entry, law)                                                                      \
    void entry(const int* matid, const int* elemid, const int* kdomintpt, const int* klayer, const int* ksectpt,   \
               const int* ldstep, const int* isubst, int* keycut, const int* ndirect, const int* nshear,           \
               const int* ncomp, const int* nstatev, const int* nprop, const double* time, const double* dtime,    \
               const double* temp, const double* dtemp, double* stress, double* ustatev, double* dsdepl,           \
               double* sedel, double* sedpl, double* epseq, const double* strain, const double* dstrain,           \
               const double* epspl, const double* prop, zk::Fixed<const double, 3> coords, double* var0,           \
               zk::Fixed<const double, 3, 3> defgrad_t, zk::Fixed<const double, 3, 3> defgrad,                     \
               zk::Fixed<double, 2> tsstif, double* epszz, double* var1, double* var2, double* var3, double* var4, \
               double* var5, double* var6, double* var7, double* var8)                                             \
        noexcept {                                                                                                 \
        zk::guarded_entry([&] {                                                                                    \
            abq_umat_to_ansys_usermat_(zk::wrapper::as_routine<&law, zk_umat_routine>, matid, elemid, kdomintpt,   \
                                       klayer, ksectpt, ldstep, isubst, keycut, ndirect, nshear, ncomp, nstatev,   \
                                       nprop, time, dtime, temp, dtemp, stress, ustatev, dsdepl, sedel, sedpl,     \
                                       epseq, strain, dstrain, epspl, prop, coords, var0, defgrad_t, defgrad,      \
                                       tsstif, epszz, var1, var2, var3, var4, var5, var6, var7, var8);             \
        });                                                                                                        \
    }
