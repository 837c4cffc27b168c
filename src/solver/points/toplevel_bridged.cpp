// The entries of the other solver conventions that are bridges of module
// wrapper around a UMAT routine (umat_lamina, umat_shokrieh).
#include "core/entry.hpp"
#include "solver/bridges/wrapper.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "solver/points/toplevel_prony.hpp"
#include "solver/points/toplevel_shokrieh.hpp"
#include "zelkor_entries/toplevel.hpp"

extern "C" {

ZK_USERMAT_THROUGH_BRIDGE(usermat_lamina_, umat_lamina_)
ZK_USERMAT_THROUGH_BRIDGE(usermat_prony_, umat_prony_)
ZK_USERMAT_THROUGH_BRIDGE(usermat_shokrieh_, umat_shokrieh_)

void upermat_lamina_(ZK_UPERMAT_ARGS(zk::convention::Entry)) noexcept {
    // the bridge with umat_lamina's point called directly: it writes every
    // output it has on every call, so nothing is reset between the points
    zk::guarded_entry([&] {
        zk::wrapper::peridigm_points(
            [&](zk::wrapper::Umat3D& u, double* statev) {
                return [v = zk::wrapper::umat_view(u, zk::Vec(statev, u.nstatv), zk::CVec(props, u.nprops))] { zk::toplevel::umat_lamina(v); };
            },
            zk::convention::upermat_view(ZK_UPERMAT_NAMES));
    });
}

}  // extern "C"
