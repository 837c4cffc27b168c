// The entries of the other solver conventions that are bridges of module
// wrapper around a UMAT routine (umat_lamina, umat_shokrieh).
#include "core/entry.hpp"
#include "solver/toplevel.hpp"
#include "solver/wrapper.hpp"

using zk::wrapper::as_routine;

// A USERMAT entry that is abq_umat_to_ansys_usermat around the UMAT routine
// `law`, its whole argument list handed on unchanged.
#define ZK_USERMAT_THROUGH_BRIDGE(entry, law)                                                                      \
    void entry(const int* matid, const int* elemid, const int* kdomintpt, const int* klayer, const int* ksectpt,   \
               const int* ldstep, const int* isubst, int* keycut, const int* ndirect, const int* nshear,             \
               const int* ncomp, const int* nstatev, const int* nprop, const double* time, const double* dtime,      \
               const double* temp, const double* dtemp, double* stress, double* ustatev, double* dsdepl,             \
               double* sedel, double* sedpl, double* epseq, const double* strain, const double* dstrain,             \
               const double* epspl, const double* prop, const double* coords, double* var0,                         \
               const double* defgrad_t, const double* defgrad, double* tsstif, double* epszz, double* var1,          \
               double* var2, double* var3, double* var4, double* var5, double* var6, double* var7, double* var8)     \
        noexcept {                                                                                                 \
        zk::guarded_entry([&] {                                                                                    \
            abq_umat_to_ansys_usermat_(as_routine<&law, zk_umat_routine>, matid, elemid, kdomintpt, klayer,        \
                                       ksectpt, ldstep, isubst, keycut, ndirect, nshear, ncomp, nstatev, nprop,    \
                                       time, dtime, temp, dtemp, stress, ustatev, dsdepl, sedel, sedpl, epseq,     \
                                       strain, dstrain, epspl, prop, coords, var0, defgrad_t, defgrad, tsstif,     \
                                       epszz, var1, var2, var3, var4, var5, var6, var7, var8);                     \
        });                                                                                                        \
    }

extern "C" {

ZK_USERMAT_THROUGH_BRIDGE(usermat_lamina_, umat_lamina_)
ZK_USERMAT_THROUGH_BRIDGE(usermat_shokrieh_, umat_shokrieh_)

void upermat_lamina_(double* stressnew, double* statenew, const double* stressold, const double* stateold,
                     const double* straininc, const double* props, const double* steptime, const double* totaltime,
                     const double* dt, const int* matid, const int* npoint, const int* ndir, const int* nshr,
                     const int* nstatev, const int* nprops) noexcept {
    zk::guarded_entry([&] {
        abq_umat_to_peridigm_upermat_(as_routine<&umat_lamina_, zk_umat_routine>, stressnew, statenew, stressold,
                                      stateold, straininc, props, steptime, totaltime, dt, matid, npoint, ndir,
                                      nshr, nstatev, nprops);
    });
}

}  // extern "C"

#undef ZK_USERMAT_THROUGH_BRIDGE
