// Section geometry: the through-thickness heights of every section, the ply
// strains of a section strain vector and the bottom and top stresses of the
// plies from the section points of a shell.
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "zelkor_entries/laminate.hpp"

namespace zk::laminate {

// Returns how many entries precede the first marker, or -1 when every entry is the marker, an
// empty section included. With marker M, {3, 5, M, 4} gives 2, {M, 4} gives 0, {1, 2} gives 2 and
// {M, M} gives -1.
std::ptrdiff_t used_plies(VecView<const int> section, int marker) noexcept {
    std::ptrdiff_t first = -1;
    bool any = false;
    for (std::ptrdiff_t k = 0; k < section.size(); ++k) {
        if (section[k] == marker) {
            if (first < 0) first = k;
        } else {
            any = true;
        }
    }
    if (!any) return -1;
    return first < 0 ? section.size() : first;
}

void section_z_coord(Mat plyzcoord, MatView<const int> sectionlist, CMat plythickness, int marker) noexcept {
    for (std::ptrdiff_t j = 0; j < plyzcoord.cols; ++j)
        for (std::ptrdiff_t i = 0; i < plyzcoord.rows; ++i) plyzcoord(i, j) = 0.0;
    for (std::ptrdiff_t isec = 0; isec < sectionlist.cols; ++isec) {
        const std::ptrdiff_t m = used_plies(sectionlist.col(isec), marker);
        if (m < 1) continue;  // unused section, or a marker in slot 1: zeros
        const CVec t = plythickness.col(isec).sub(0, m);
        const Vec z = plyzcoord.col(isec);
        // Ply k writes rows 2k to 2k+2, so m plies fill 2m + 1 rows and the rest of the column
        // stays zero.
        for_each_ply_faces(t, 0.0, [&](std::ptrdiff_t k, const PlyFaces& f) {
            z[2 * k] = f.bottom;
            z[2 * k + 1] = f.middle;
            z[2 * k + 2] = f.top;  // the bottom of the next ply overwrites it
        });
    }
}

void ply_strain(Mat plystrain, const Vec6& se, CVec plyzcoord) noexcept {
    // Each height gets the first three entries of se plus that height times the last three, in
    // section axes with no ply rotation.
    for (std::ptrdiff_t i = 0; i < plyzcoord.size(); ++i)
        for (int c = 0; c < 3; ++c) plystrain(c, i) = se[c] + plyzcoord[i] * se[c + 3];
}

// Unlike ply_strain, this writes three columns per ply (bottom, middle, top at 3k + p), measures
// heights from reference and rotates into ply axes with engineering shear. At 90 degrees, ignoring
// rounding, (ex, ey, gxy) becomes (ey, ex, -gxy).
void section_strain(Mat plystrain, const Vec6& se, CVec orientation, CVec thickness, double reference) noexcept {
    constexpr double deg = 0.017453292519943295;
    for_each_ply_faces(thickness, 0.0, [&](std::ptrdiff_t k, const PlyFaces& f) {
        const double c = std::cos(orientation[k] * deg), s = std::sin(orientation[k] * deg);
        const double heights[3] = {f.bottom, f.middle, f.top};
        for (int p = 0; p < 3; ++p) {
            const double z = heights[p] - reference;
            const double ex = se[0] + z * se[3], ey = se[1] + z * se[4], gxy = se[2] + z * se[5];
            const std::ptrdiff_t col = 3 * k + p;
            plystrain(0, col) = c * c * ex + s * s * ey + s * c * gxy;
            plystrain(1, col) = s * s * ex + c * c * ey - s * c * gxy;
            plystrain(2, col) = -2 * s * c * ex + 2 * s * c * ey + (c * c - s * s) * gxy;
        }
    });
}

// Copies the six stresses at each ply's bottom and top section point into columns 2j and 2j + 1.
// Counts {3, 3, 3} over 9 points pick points 0, 2, 3, 5, 6 and 8.
void ply_bottom_top_stress(Mat sbt, CMat sestress, VecView<const int> plysectionpoint) noexcept {
    for (std::ptrdiff_t j = 0; j < sbt.cols; ++j)
        for (std::ptrdiff_t i = 0; i < sbt.rows; ++i) sbt(i, j) = 0.0;
    const std::ptrdiff_t n = plysectionpoint.size(), nzcrd = sestress.cols;
    if (n < 1 || nzcrd < 1) {
        errorhandling::report_error_value(-3, "GetPlyBottomTopStress: no plies or section points, count =",
                                          n < 1 ? n : nzcrd);
        return;
    }
    long long total = 0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        if (plysectionpoint[j] < 1) {
            errorhandling::report_error_value(-3, "GetPlyBottomTopStress: a ply without section points, count =",
                                              plysectionpoint[j]);
            return;
        }
        total += plysectionpoint[j];
    }
    // The counts must reach every section point; counts summing past nzcrd are accepted, and the
    // loop below stops early.
    if (total < nzcrd) {
        errorhandling::report_error_value(-3, "GetPlyBottomTopStress: counts cover fewer section points, sum =",
                                          static_cast<long>(total));
        return;
    }
    auto copy = [&](std::ptrdiff_t to, std::ptrdiff_t from) {
        for (int i = 0; i < 6; ++i) sbt(i, to) = sestress(i, from);
    };
    // The laminate's bottom and top always come from the first and last section point, whatever
    // the counts say.
    copy(0, 0);
    copy(2 * n - 1, nzcrd - 1);
    long long c = 0;
    for (std::ptrdiff_t j = 0; j + 1 < n; ++j) {
        c += plysectionpoint[j];  // last point of ply j + 1 (1-based)
        // Stops before reading a point past the last one; columns not reached stay zero, apart
        // from the last, which is already copied.
        if (c > nzcrd - 1) break;
        copy(2 * j + 1, c - 1);
        copy(2 * j + 2, c);
    }
}

}  // namespace zk::laminate

using namespace zk;

extern "C" {

void getplystrain_(zk::Fixed<double, 3, zk::adjustable> plystrain, zk::Fixed<const double, 6> se,
                   const double* plyzcoord, const int* nzcrd) noexcept {
    guarded_entry([&] {
        laminate::ply_strain(Mat(plystrain, 3, *nzcrd), lamina::load<Vec6>(se), CVec(plyzcoord, *nzcrd));
    });
}

void getplybottomtopstress_(zk::Fixed<double, 6, zk::adjustable> sbt,
                            zk::Fixed<const double, 6, zk::adjustable> sestress, const int* plysectionpoint,
                            const int* nzcrd, const int* nplies) noexcept {
    guarded_entry([&] {
        laminate::ply_bottom_top_stress(Mat(sbt, 6, 2 * extent(*nplies)), CMat(sestress, 6, *nzcrd),
                                        VecView<const int>(plysectionpoint, *nplies));
    });
}

void getsectionstrain_(zk::Fixed<double, 3, zk::adjustable> plystrain, zk::Fixed<const double, 6> se,
                       const double* plyorientation, const double* plythickness, const int* nplies,
                       const double* reference) noexcept {
    guarded_entry([&] {
        laminate::section_strain(Mat(plystrain, 3, 3 * extent(*nplies)), lamina::load<Vec6>(se),
                                 CVec(plyorientation, *nplies), CVec(plythickness, *nplies),
                                 reference ? *reference : 0.0);
    });
}

void getsectionzcoord_(double* plyzcoord, const int* sectionlist, const double* plythickness, const int* nplies,
                       const int* nsec, const int* defint) noexcept {
    guarded_entry([&] {
        laminate::section_z_coord(Mat(plyzcoord, 2 * extent(*nplies) + 1, *nsec),
                                  MatView<const int>(sectionlist, *nplies, *nsec), CMat(plythickness, *nplies, *nsec),
                                  defint ? *defint : laminate::default_marker);
    });
}

}  // extern "C"
