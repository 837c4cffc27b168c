// Load hooks: surface traction under the impactors, edge traction and the
// concentrated load.
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/impactdata.hpp"
#include "core/jobdata.hpp"
#include "mechanics/loads/sldcollection.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/sldcollection.hpp"

namespace zk::sldcollection {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace {

// Components of a direction at most this large are taken as 0.
constexpr double negligible_component = 1e-10;

// A concentrated load is the impactor force divided by this.
constexpr double point_load_scale = 2.5e-7;

bool contains(std::string_view text, std::string_view key) noexcept {
    return text.find(key) != std::string_view::npos;
}

bool halves(std::string_view sname) noexcept {
    return contains(sname, "SYMX") || contains(sname, "SYMY") || contains(sname, "SYM2");
}

void drop_negligible(Vec t) noexcept {
    for (double& x : t)
        if (std::abs(x) <= negligible_component) x = 0.0;
}

// Index of the component of largest magnitude, the first on ties.
int dominant_axis(const double* c) noexcept {
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(c[i]) > std::abs(c[k])) k = i;
    return k;
}

// The integer part of a real holding a code or an element number, as a
// real (comparisons stay defined for NaN and largest_double values).
double integer_part(double v) noexcept { return std::trunc(v); }

// In-plane coordinates in the surface spanned by d1 and d2 (the first two
// columns of dircos): a point is projected onto the plane through the origin
// and expressed in the base d1, d2, as the toolkit's point_on_xy_plane does
// with no rotation; the plane's normal is formed once for all impactors.
class SurfacePlane {
public:
    SurfacePlane(const double* d1, const double* d2) noexcept
        : d1_(d1), d2_(d2), m_{d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]},
          mm_(m_[0] * m_[0] + m_[1] * m_[1] + m_[2] * m_[2]) {}

    Vec2 coordinates(const double* p, const double* o) const noexcept {
        const double pm = (p[0] - o[0]) * m_[0] + (p[1] - o[1]) * m_[1] + (p[2] - o[2]) * m_[2];
        const double t = -pm / mm_;
        double r[3];
        for (int i = 0; i < 3; ++i) r[i] = (p[i] + t * m_[i]) - o[i];
        return {d1_[0] * r[0] + d1_[1] * r[1] + d1_[2] * r[2], d2_[0] * r[0] + d2_[1] * r[1] + d2_[2] * r[2]};
    }

private:
    const double* d1_;
    const double* d2_;
    double m_[3];
    double mm_;
};

// Step-type code of step kstep, or -1 (no listed type) when the step-type
// table does not cover it; that is recorded.
int step_type(int kstep) noexcept {
    using jobdata::stepid;
    if (stepid.allocated() && kstep >= 1 && kstep <= stepid.extent(0)) return stepid(kstep);
    report_error(-3, ErrorText("dsload: no step type of step %d in jobdata.stepid", kstep), "KSTEP", {kstep, 0});
    return -1;
}

// True when noel names an element whose kind (SC6, SC8, C3D) turns the
// traction around; reads the element tables only within their extents.
bool reversed_by_element(int noel) noexcept {
    using elementdata::elemkind;
    using elementdata::elemlist;
    if (noel <= 0 || !elemlist.allocated() || !elemkind.allocated()) return false;
    for (extent_t i = 1; i <= elemlist.extent(0); ++i) {
        if (elemlist(i) != noel) continue;
        if (i > elemkind.extent(0)) return false;
        const int kind = elemkind(i);
        return kind == elementdata::kind_sc6 || kind == elementdata::kind_sc8 || kind == elementdata::kind_c3d;
    }
    return false;
}

// Pressure of impactor k's shape at the point (rcorr, scorr) from its
// centre; the window (lr, ls) and the nearest distance come from its
// record after the bookkeeping.
double impactor_pressure(int code, double force, double radius, double rcorr, double scorr, double radposition,
                         double lr, double ls, double nearest) noexcept {
    const bool in_window = lr >= std::abs(rcorr) && ls >= std::abs(scorr);
    switch (code) {
    case shape_automatic:
        if (radius >= radposition && radius > std::max(lr, ls))
            return hertzian_surface_load(force, rcorr, scorr, 0.0, 0.0, radius, radius);
        return in_window ? parabolic_surface_load(force, rcorr, scorr, 0.0, 0.0, lr, ls) : 0.0;
    case shape_hertzian:
        if (radius >= radposition && radius > nearest)
            return hertzian_surface_load(force, rcorr, scorr, 0.0, 0.0, radius, radius);
        return 0.0;
    case shape_uniform:
        return in_window ? uniform_surface_load(force, lr, ls) : 0.0;
    case shape_pyramidal:
        return in_window ? pyramidal_surface_load(force, rcorr, scorr, 0.0, 0.0, lr, ls) : 0.0;
    case shape_parabolic:
        return in_window ? parabolic_surface_load(force, rcorr, scorr, 0.0, 0.0, lr, ls) : 0.0;
    case shape_cosine:
        return in_window ? cosine_surface_load(force, rcorr, scorr, 0.0, 0.0, lr, ls) : 0.0;
    default:  // point, sine, edge and codes of no shape add nothing
        return 0.0;
    }
}

}  // namespace

double dsload(Vec t_user, int kstep, CVec coords, CMat dircos, CMat cprops, Mat dprops, int noel) noexcept {
    // dircos is a 3 x 3 column-major block: columns r, s and the normal
    Mat3 dc{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) dc(i, j) = dircos(i, j);
    const double* d1 = dc.data();
    const double* d2 = dc.data() + 3;
    const double* d3 = dc.data() + 6;
    const int ir = dominant_axis(d1), is = dominant_axis(d2), inorm = dominant_axis(d3);
    const SurfacePlane plane(d1, d2);

    const auto reflected = math::coordinate_reflection(load<Vec3>(d1), load<Vec3>(d2), load<Vec3>(d3));
    std::copy(reflected.begin(), reflected.end(), t_user.begin());
    drop_negligible(t_user);

    const extent_t nimp = std::min(cprops.cols, dprops.cols);
    if (nimp < 1) return 0.0;
    const int type = step_type(kstep);
    const bool bookkeeping = type == jobdata::step_initialization || type == jobdata::step_structresponse ||
                             type == jobdata::step_impact;
    const bool loading = type == jobdata::step_structresponse || type == jobdata::step_impact;

    static constexpr double straight = 0.0;
    const double* point = coords.data;
    double alpha = 0.0;
    for (extent_t k = 0; k < nimp; ++k) {
        const double contforce = cprops(0, k);
        const double contradius = cprops(1, k);
        const Vec rec = dprops.col(k);  // rows 1..12 as rec[0..11]
        const double oldmindistance = rec[5];
        const double oldmaxdistance = rec[6];
        const double* centre = rec.data + 1;

        // in-plane coordinates relative to the centre, whose own are (0, 0)
        const auto [rcorr, scorr] = plane.coordinates(point, centre);
        const double radposition = std::sqrt(rcorr * rcorr + scorr * scorr);

        const double pr[2] = {point[ir], point[inorm]}, cr[2] = {centre[ir], centre[inorm]};
        const double ps[2] = {point[is], point[inorm]}, cs[2] = {centre[is], centre[inorm]};
        const double lr = math::effective_arc_length(pr, cr, straight);
        const double ls = math::effective_arc_length(ps, cs, straight);

        if (rec[4] == 0.0) rec[4] = noel;
        if (oldmindistance == 0.0) rec[5] = radposition;
        if (oldmaxdistance == 0.0) rec[6] = radposition;

        if (bookkeeping) {
            if (oldmindistance >= radposition) {  // at least as near as the nearest point
                rec[4] = noel;
                rec[5] = rec[6] = radposition;
                rec[7] = lr;
                rec[8] = ls;
            } else if (integer_part(rec[4]) == noel && (rec[5] == rec[6] || radposition >= oldmaxdistance)) {
                rec[6] = radposition;
                rec[9] = lr;
                rec[10] = ls;
            }
        }

        if (loading && contforce != 0.0) {
            const double code = integer_part(rec[0]);
            const int c = code >= double{shape_point} && code <= double{shape_edge} ? static_cast<int>(code) : 0;
            alpha += impactor_pressure(c, contforce, contradius, rcorr, scorr, radposition, rec[7] + rec[9],
                                       rec[8] + rec[10], rec[5]);
        }
    }
    return reversed_by_element(noel) ? -alpha : alpha;
}

double deload(Vec t_user, CMat dircos, std::string_view sname, CMat cprops) noexcept {
    for (int i = 0; i < 3; ++i) {
        const double v = dircos(i, 2);
        t_user[i] = v == 0.0 ? v : -v;
    }
    drop_negligible(t_user);

    const bool symmetric = halves(sname);
    double alpha = 0.0;
    for (extent_t i = 1; i <= cprops.cols; ++i) {
        char number[16];
        const auto end = std::to_chars(number, number + sizeof number, i).ptr;
        if (!contains(sname, std::string_view(number, static_cast<std::size_t>(end - number)))) continue;
        double g = 2.0 * cprops(17, i - 1);
        if (g < DBL_MIN) g = DBL_MIN;
        else if (g > largest_double) g = largest_double;
        alpha += cprops(0, i - 1) / g;
        if (symmetric) alpha *= 0.5;
    }
    return alpha;
}

double cload(double& ldflag, double cforce, std::string_view sname) noexcept {
    if (ldflag == 0.0) {
        static constexpr std::string_view keywords[] = {"POINT",     "UNIFORM",   "PYRAMIDAL", "PARABOLIC", "HERTZIAN",
                                                        "AUTOMATIC", "SINE",      "COSINE",    "EDGE"};
        for (int code = shape_point; code <= shape_edge; ++code)
            if (contains(sname, keywords[code - 1])) ldflag = code;
    }
    if (ldflag == 0.0) {
        report_error(-2, "Warning: No valid load state detected in %S", "LDFLAG");
        return 0.0;
    }
    double f = 0.0;
    if ((ldflag == 1.0 && cforce >= 0.0) || ldflag == -1.0) f = cforce / point_load_scale;
    if (contains(sname, "SYMX")) f *= 0.5;
    if (contains(sname, "SYMY")) f *= 0.5;
    if (contains(sname, "SYM2")) f *= 0.5;
    if (contains(sname, "SYM4")) f *= 0.25;
    return f;
}

}  // namespace zk::sldcollection

namespace sl = zk::sldcollection;

extern "C" {

void deload_(double* alpha, zk::Fixed<double, 3> t_user, const int* /*kstep*/, const int* /*kinc*/,
             zk::Fixed<const double, 2> /*time*/, const int* /*noel*/, const int* /*npt*/,
             zk::Fixed<const double, 3> /*coords*/, zk::Fixed<const double, 3, 3> dircos, const int* /*jltyp*/,
             const char* sname, zk::Fixed<const double, zk::impactdata::record_rows, zk::adjustable> cprops,
             zk::Fixed<double, sl::load_record_rows, zk::adjustable> /*dprops*/, const int* nimp,
             std::size_t sname_len) noexcept {
    zk::guarded_entry([&] {
        *alpha = sl::deload(zk::vec(t_user), zk::mat(dircos), {sname, sname_len},
                            zk::mat(cprops, *nimp));
    });
}

void dsload_(double* alpha, zk::Fixed<double, 3> t_user, const int* kstep, zk::Fixed<const double, 3> coords,
             zk::Fixed<const double, 3, 3> dircos,
             zk::Fixed<const double, zk::impactdata::record_rows, zk::adjustable> cprops,
             zk::Fixed<double, sl::load_record_rows, zk::adjustable> dprops, const int* nimp,
             const int* elemid) noexcept {
    zk::guarded_entry([&] {
        *alpha = sl::dsload(zk::vec(t_user), *kstep, zk::vec(coords), zk::mat(dircos),
                            zk::mat(cprops, *nimp), zk::mat(dprops, *nimp),
                            elemid != nullptr ? *elemid : 0);
    });
}

}  // extern "C"
