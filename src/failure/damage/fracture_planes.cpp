/*
 * Computes the traction-weighted mixed-mode toughness and the open or closed state of a crack
 * plane, with a C entry for the toughness. The entry checks n itself and then wraps gc with length
 * n. equivalent_mixed_mode_err uses the four-value form only when the length is exactly 4; any
 * other length of at least 3 uses the first three values. crack_status rotates the stress onto the
 * chosen face and reads the sign of its normal traction.
 */
#include <algorithm>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/damage/fracture.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/fracture.hpp"

namespace zk::fracture {

namespace {
double norm2(const Vec3& t) noexcept { return t[0] * t[0] + t[1] * t[1] + t[2] * t[2]; }
}  // namespace

double mixed_mode_err4(const Vec3& t, const double* gc) noexcept {
    // The normal traction is split by sign. For example, t1 = -2 gives tp 0 and tm 2, so gc[1]
    // (compression) weights it and gc[0] does not.
    const double tp = std::max(t[0], 0.0), tm = std::max(-t[0], 0.0);
    return (tp * tp * gc[0] + tm * tm * gc[1] + t[1] * t[1] * gc[2] + t[2] * t[2] * gc[3]) / norm2(t);
}

double mixed_mode_err3(const Vec3& t, const double* gc) noexcept {
    return (t[0] * t[0] * gc[0] + t[1] * t[1] * gc[1] + t[2] * t[2] * gc[2]) / norm2(t);
}

double equivalent_mixed_mode_err(const Vec3& t, CVec gc) noexcept {
    // This checks the length of the view the caller passed, independent of the entry's own check
    // on n.
    if (gc.size() < 3) {
        errorhandling::report_error_value(-3, "Too few toughnesses in GetEquivalentMixedModeERR:",
                                          static_cast<long>(gc.size()));
        return 0.0;
    }
    return gc.size() == 4 ? mixed_mode_err4(t, gc.data) : mixed_mode_err3(t, gc.data);
}

int crack_status(const Vec6& svoigt, const Vec3& nrot, double phi, int baseid) noexcept {
    // The stress is converted from Voigt to Nye order before the face routine uses it.
    const Vec6 s = to_notation(svoigt, Notation::voigt, Notation::nye);
    Vec3 t{};
    // When the face routine fails, the plane is reported open.
    if (!lamina::traction_on_rotated_face(t, phi, nrot, {s[0], s[1], s[2], s[3], s[4], s[5]}, baseid)) return 1;
    // Only a strictly negative normal traction is closed, so zero counts as open.
    return t[0] < 0.0 ? -1 : 1;
}

}  // namespace zk::fracture

using namespace zk;

extern "C" {

void getequivalentmixedmodeerr_(double* geq, zk::Fixed<const double, 3> traction, const double* gc,
                                const int* n) noexcept {
    guarded_entry([&] {
        // This is rejected here so that a view of fewer than three values is never built from gc.
        if (*n < 3) {
            errorhandling::report_error_value(-3, "Too few toughnesses in GetEquivalentMixedModeERR:", *n);
            *geq = 0.0;
            return;
        }
        *geq = fracture::equivalent_mixed_mode_err(lamina::load<Vec3>(traction), CVec(gc, *n));
    });
}

}  // extern "C"
