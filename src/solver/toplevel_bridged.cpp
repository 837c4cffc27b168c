// The entries of the other solver conventions that are bridges of module
// wrapper around a UMAT routine (umat_lamina, umat_shokrieh).
#include "core/entry.hpp"
#include "solver/toplevel.hpp"
#include "solver/wrapper.hpp"

using zk::wrapper::as_routine;

extern "C" {

ZK_USERMAT_THROUGH_BRIDGE(usermat_lamina_, umat_lamina_)
ZK_USERMAT_THROUGH_BRIDGE(usermat_prony_, umat_prony_)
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
