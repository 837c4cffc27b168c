// The explicit continuum-damage laminae: vumat_cartesian (damaging
// orthotropic continuum in the ply axes) and vumat_bogenfeld (fibre
// softening and inter-fibre damage on a fracture plane).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nonfinite.hpp"
#include "core/utility_arrays.hpp"
#include "failure/criteria/fbcollection.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/damage/damage.hpp"
#include "failure/damage/degradation.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/points/toplevel_damage_laminae.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

constexpr double deg = 180.0 / std::numbers::pi;

// A flag stored as a real: its truncated integer (0 for a value no int holds).
int flag_of(double v) noexcept { return std::abs(v) < 1e9 ? static_cast<int>(std::trunc(v)) : 0; }

// d scaled: shear components (from ndir on) doubled to engineering shears.
double engineering(const VumatBlock& b, std::ptrdiff_t k, int i) noexcept {
    return b.straininc(k, i) * (i >= b.ndir ? 2.0 : 1.0);
}

// Energies of point k: the stress power of the increment and the stored
// energy sse (tensor shears doubled), both per unit mass and multiplied by the
// point status of slot 19.
void store_energies(const VumatBlock& b, std::ptrdiff_t k, double sse) noexcept {
    const int ntens = b.ndir + b.nshr;
    double pse = 0.0;
    for (int i = 0; i < ntens; ++i) pse += 0.5 * (b.stressnew(k, i) + b.stressold(k, i)) * engineering(b, k, i);
    const double status = b.statenew(k, 18), rho = b.density[k];
    b.enerinternnew[k] = b.enerinternold[k] + pse * status / rho;
    b.enerinelasnew[k] = b.enerinternnew[k] - sse * status / rho;
}

// The elastic branch of point k: stressold + C d (C cyclic, engineering
// shears), the thickness strain of a plane-stress point written back when the
// constants are known, the state as copied, no stored energy.
void elastic_point(const VumatBlock& b, const ElasticForm& f, std::ptrdiff_t k) noexcept {
    const int ntens = b.ndir + b.nshr;
    Vec6 ds{};
    for (int i = 0; i < ntens; ++i)
        for (int j = 0; j < ntens; ++j) ds[i] += f.c(i, j) * engineering(b, k, j);
    if (b.ndir == 3 && b.nshr == 1 && f.constants)
        b.straininc(k, 2) = -(f.p[4] / f.p[0]) * ds[0] - (f.p[5] / f.p[1]) * ds[1];
    for (int i = 0; i < ntens; ++i) b.stressnew(k, i) = b.stressold(k, i) + ds[i];
    store_energies(b, k, 0.0);
}

// Point k as it came: stress, state and energies of the old values.
void carry_point(const VumatBlock& b, std::ptrdiff_t k) noexcept {
    for (std::ptrdiff_t j = 0; j < b.stressnew.cols; ++j) b.stressnew(k, j) = b.stressold(k, j);
    for (std::ptrdiff_t j = 0; j < b.statenew.cols; ++j) b.statenew(k, j) = b.stateold(k, j);
    b.enerinternnew[k] = b.enerinternold[k];
    b.enerinelasnew[k] = b.enerinelasold[k];
}

// State columns [first, last) (0-based) of the point's history.
struct Columns {
    int first, last;
};

// After a block: a point that wrote a value that is not finite (its stress,
// an energy, or a value of the history columns that it changed) keeps what
// it had stored: it is carried as it came, and the first one is recorded (-3
// "<routine>: <what> not finite (<value>); state kept").  A value that is
// not finite reaches the stress, the energies or the total strains (state
// columns 21 to 26): those columns are tested whole first, so a block of
// finite values costs one pass over fourteen columns; the points are
// tested one by one only after a value that is not finite.
void keep_finite_points(const VumatBlock& b, const char* routine, std::span<const Columns> history) noexcept {
    const std::ptrdiff_t nb = b.nblock;
    const auto column = [nb](const Mat& m, std::ptrdiff_t j) { return std::span<const double>(&m(0, j), nb); };
    bool finite = all_finite(b.enerinternnew.span()) && all_finite(b.enerinelasnew.span());
    for (std::ptrdiff_t j = 0; finite && j < b.stressnew.cols; ++j) finite = all_finite(column(b.stressnew, j));
    for (int j = 20; finite && j < 26; ++j) finite = all_finite(column(b.statenew, j));
    if (finite) [[likely]]
        return;
    NonFinite first;
    for (std::ptrdiff_t k = 0; k < nb; ++k) {
        NonFinite bad;
        for (std::ptrdiff_t j = 0; j < b.stressnew.cols; ++j) bad.check("stress", b.stressnew(k, j));
        bad.check("internal energy", b.enerinternnew[k]);
        bad.check("inelastic energy", b.enerinelasnew[k]);
        for (const Columns& h : history)
            for (int j = h.first; !bad && j < h.last; ++j)
                bad.check_changed("state variable", b.stateold(k, j), b.statenew(k, j), j + 1);
        if (!bad) continue;
        carry_point(b, k);
        if (!first) first = bad;
    }
    first.report(routine);
}

}  // namespace

// ---- property forms and the frame of a call ------------------------------------

bool elastic_form(ElasticForm& f, const VumatBlock& b, const char* routine) noexcept {
    const int ntens = b.ndir + b.nshr;
    const std::ptrdiff_t n = b.props.size();
    f.constants = true;
    Mat6 nye{};
    bool packed = false;
    if (n == 1) {
        // the ply and section of point 1
        SVec<22> sv{};
        for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t>(22, b.stateold.cols); ++i) sv[i] = b.stateold(0, i);
        if (!constants_from_table(f.p, CVec(sv.data(), std::min<std::ptrdiff_t>(22, b.stateold.cols)), routine))
            return false;
    } else if (n <= 9) {
        if (!lamina::get_nye_properties(f.p, b.props)) return false;
    } else if (n == 21) {
        Mat6 lu{};
        utility::unpacked_triangle(lu, b.props, 'F', false);
        utility::symmetrize(nye, lu);
        packed = true;
        f.constants = false;
    } else {  // E11, E22, E33, G12, G13, G23, nu12, nu13, nu23 of the full form
        const CVec p = b.props;
        f.p = {p[0], p[1], p[2], p[6], p[7], p[8], p[3], p[4], p[5]};
    }
    f.c = {};
    if (std::all_of(b.props.begin(), b.props.end(), [](double v) { return v == 0.0; })) {
        f.constants = false;  // no material: no stiffness (the constants would give no number)
        return true;
    }
    if (ntens == 6) {
        if (!packed) lamina::nye_stiffness(nye, f.p, 6);
        f.c = to_notation(nye, Notation::nye, Notation::cyclic);
    } else if (packed) {
        errorhandling::report(-3, "Unsupported point in %s: a packed stiffness needs six components, ntens = %d",
                              routine, ntens);
        return false;
    } else {
        lamina::nye_stiffness(Mat(f.c.data(), ntens, ntens, 6), f.p, ntens, 0);
    }
    return true;
}

void carry_block(const VumatBlock& b) noexcept {
    for (std::ptrdiff_t j = 0; j < b.stressnew.cols; ++j)
        for (std::ptrdiff_t k = 0; k < b.nblock; ++k) b.stressnew(k, j) = b.stressold(k, j);
    for (std::ptrdiff_t j = 0; j < b.statenew.cols; ++j)
        for (std::ptrdiff_t k = 0; k < b.nblock; ++k) b.statenew(k, j) = b.stateold(k, j);
    for (std::ptrdiff_t k = 0; k < b.nblock; ++k) {
        b.enerinternnew[k] = b.enerinternold[k];
        b.enerinelasnew[k] = b.enerinelasold[k];
    }
}

bool damage_usable(const char* routine, int ndir, int nshr, int nstatev, int nprops, bool cartesian) noexcept {
    const int full = cartesian ? 39 : 29;
    const int need_state = cartesian ? 82 : 47;
    const int ntens = ndir + nshr;
    const char* what = nullptr;
    int value = 0;
    if (cartesian ? (ndir != 3 || nshr != 3) : (ndir < 0 || nshr < 0 || (ntens != 3 && ntens != 4 && ntens != 6))) {
        what = "ndir + nshr =";
        value = ntens;
    } else if (nstatev < need_state) {
        what = "nstatev =";
        value = nstatev;
    } else if (!((nprops >= 1 && nprops <= 9) || nprops == 21 || nprops >= full)) {
        what = "nprops =";
        value = nprops;
    }
    if (what == nullptr) return true;
    errorhandling::report(-3, "Unsupported call of %s: %s %d", routine, what, value);
    return false;
}

// ---- vumat_cartesian ------------------------------------------------------------

namespace {

// Where both damage points start: the block carried (state variables as they
// came), the new stresses and energies cleared.
void start_block(const VumatBlock& b) noexcept {
    carry_block(b);
    for (std::ptrdiff_t k = 0; k < b.nblock; ++k) b.enerinternnew[k] = b.enerinelasnew[k] = 0.0;
    for (std::ptrdiff_t j = 0; j < b.stressnew.cols; ++j)
        for (std::ptrdiff_t k = 0; k < b.nblock; ++k) b.stressnew(k, j) = 0.0;
}

// Modes 1 to 9: 11 tension, 11 compression, 22 tension, 22 compression, 33
// tension, 33 compression, 12, 23, 13 (0-based below).  Normal direction and
// the two interacting shear modes of modes 1 to 6.
constexpr int normal_of[6] = {0, 0, 1, 1, 2, 2};
constexpr int shear1_of[6] = {6, 6, 7, 7, 8, 8};
constexpr int shear2_of[6] = {8, 8, 6, 6, 7, 7};
constexpr double a_shear[6] = {0.0, 0.25, 1.0, 0.0, 1.0, 0.0};
// Shear components in cyclic order (12, 23, 13) and their modes (7, 8, 9).
constexpr double fracture_angle = 53.0, angle_step = 4.0;

struct Cartesian {
    double e11t, e22t, e33, g12, g13, g23, v12, v13, v23;
    double x11t, x22t, x33t, x11c, x22c, x33c, x12, x13, x23, e11c, e22c;
    double alpha_sh, g_ini, damp[3];
    int nls, es, criterion, perm, comp, dmgacc, stiff_deg;
    Vec9 gc{}, wmax{}, strainx0{}, xi{};
    double shearfactor[3] = {1.0, 1.0, 1.0};  // 12, 23, 13
    double sigc_end[3];
};

Cartesian cartesian_props(CVec p) noexcept {
    Cartesian c{};
    c.e11t = p[0], c.e22t = p[1], c.e33 = p[2], c.g12 = p[3], c.g13 = p[4], c.g23 = p[5];
    c.v12 = p[6], c.v13 = p[7], c.v23 = p[8];
    c.x11t = p[9], c.x22t = p[10], c.x33t = p[11];
    c.x11c = std::abs(p[12]), c.x22c = std::abs(p[13]), c.x33c = std::abs(p[14]);
    c.x12 = p[15], c.x13 = p[16], c.x23 = p[17], c.e11c = p[18], c.e22c = p[19];
    c.alpha_sh = p[20], c.g_ini = p[21], c.nls = flag_of(p[22]);
    c.gc = {p[24], p[25], p[26], p[27], p[28], p[28], 0.0, 0.0, 0.0};  // no energies of the shear modes
    c.damp[0] = p[29], c.damp[1] = p[30], c.damp[2] = p[31];
    c.es = flag_of(p[32]), c.criterion = flag_of(p[33]), c.perm = flag_of(p[34]), c.comp = flag_of(p[35]);
    c.dmgacc = flag_of(p[36]), c.stiff_deg = flag_of(p[37]);
    // p[38], strength_deg_flag: the strength coupling table is empty, nothing is reduced
    if (c.nls == 1 || c.nls == 6) {
        for (double& f : c.shearfactor) f = c.g_ini / c.g12;
    } else if (c.nls == 2 || c.nls == 11) {
        c.shearfactor[0] = c.g_ini / c.g12;
        c.shearfactor[1] = c.g_ini / c.g23;
        c.shearfactor[2] = c.g_ini / c.g13;
    }
    c.wmax = {0.999, 0.99, 0.9999, 0.9, 0.0, 0.7, 0.99, 0.999, 0.99};
    if (c.comp == 1) c.wmax[3] = 0.99, c.wmax[5] = 0.8;
    c.sigc_end[0] = 0.25 * c.x11c, c.sigc_end[1] = 0.25 * c.x22c, c.sigc_end[2] = 0.25 * c.x33c;
    c.strainx0 = {c.x11t / c.e11t, c.x11c / c.e11c, c.x22t / c.e22t, c.x22c / c.e22c, c.x33t / c.e33,
                  c.x33c / c.e33,  c.x12 / (2 * c.g12), c.x23 / (2 * c.g23), c.x13 / (2 * c.g13)};
    if (c.es == 1)
        c.xi = c.strainx0;
    else if (c.es == 2)
        c.xi = {c.x11t, c.x11c, c.x22t, c.x22c, c.x33t, c.x33c, c.x12, c.x23, c.x13};
    return c;
}

// The orthotropic stiffness (cyclic order, tensor shears) of the moduli.
Mat6 cartesian_stiffness(const Cartesian& c, double e11, double e22) noexcept {
    const double e33 = c.e33, v12 = c.v12, v13 = c.v13, v23 = c.v23;
    const double v21 = v12 * e22 / e11, v32 = v23 * e33 / e22, v31 = v13 * e33 / e11;
    const double d = (1.0 - v12 * v21 - v23 * v32 - v13 * v31 - 2.0 * v12 * v23 * v31) / (e11 * e22 * e33);
    Mat6 s{};
    s(0, 0) = (1.0 - v23 * v32) / (d * e22 * e33);
    s(1, 1) = (1.0 - v13 * v31) / (d * e11 * e33);
    s(2, 2) = (1.0 - v12 * v21) / (d * e11 * e22);
    s(0, 1) = s(1, 0) = (v21 + v31 * v23) / (d * e22 * e33);
    s(0, 2) = s(2, 0) = (v31 + v21 * v32) / (d * e22 * e33);
    s(1, 2) = s(2, 1) = (v32 + v12 * v31) / (d * e11 * e33);
    s(3, 3) = 2.0 * c.g12 * c.shearfactor[0];
    s(4, 4) = 2.0 * c.g23 * c.shearfactor[1];
    s(5, 5) = 2.0 * c.g13 * c.shearfactor[2];
    return s;
}

// The damages the stiffness uses (11, 22, 33, 12, 23, 13) from the nine
// property damages, tension or compression members by the sign of the total
// strain (0 counts as compression).
Vec6 stiffness_damages(const Vec9& w, const Vec6& st) noexcept {
    return {st[0] > 0.0 ? w[0] : w[1], st[1] > 0.0 ? w[2] : w[3], st[2] > 0.0 ? w[4] : w[5], w[6], w[7], w[8]};
}

// Matzenmiller's degraded stiffness in cyclic order.
Mat6 degraded(const degradation::Matzenmiller& pv, const Vec6& wd) noexcept {
    const Mat6 voigt = degradation::matzenmiller(pv, Vec3{wd[0], wd[1], wd[2]}, wd[4], wd[5], wd[3]);
    return to_notation(voigt, Notation::voigt, Notation::cyclic);
}

// The bilinear softening of a mode: the damage never decreases (a value that
// is not a number keeps the old one).
double evolve(double old, double eps, double r0, double r1) noexcept {
    const double d = r1 * (eps - r0) / (eps * (r1 - r0));
    return std::min(std::fmax(std::fmax(old, 0.0), d), 1.0);
}

// Working values of one point (fixed arrays).
struct CartesianPoint {
    Vec9 effort{}, deg_ctrl{}, s_ctrl{}, fail{}, strainr0{}, strainr1{}, stress_eff{}, dlim{}, rs{}, rs_old{};
    Vec9 strainx1{};
    Vec6 effort6{};
};

// The matrix criteria of the plane families, rows of the matrix table of
// the failure modes: the s22 each judges (the effort of the mode, else the
// effective stress 22) and the last mode it serves (from mode 3, z 2).
struct PlaneFamily {
    int family, matrix_code;
    bool mode_effort;
    int last_mode;
};
constexpr PlaneFamily plane_families[] = {
    {3, 15, false, 2},  // LaRC05
    {4, 11, true, 2},   // Camanho
    {6, 9, true, 3},    // Puck
};

// The fracture-plane criteria of families 3, 4 and 6.  phi: the plane angle
// output (set to -1 before, the angle when the index reaches 1).
double plane_index(const Cartesian& c, const CartesianPoint& w, int family, int z, double& phi) noexcept {
    const Vec6& e6 = w.effort6;
    const Vec9& xi = c.xi;
    if (z <= 1) {
        const fbcollection::PlaneSearch ps{fracture_angle, angle_step, 1, 0};
        const Vec9 x_is{xi[0], xi[2], xi[4], xi[1], xi[3], xi[5], xi[6], xi[8], xi[7]};
        const gpcollection::PlyStress s{w.effort[z], e6[1], e6[2], e6[3], e6[5], e6[4]};
        const double r = fbcollection::larc05_is(s, xi[0], xi[1], xi[2], 70.0, 70.0, c.g12, ps, x_is);
        if (z == 0) return r;
        const double ratio = std::abs(w.effort[1] / xi[1]);  // compression rule of mode 2
        return ratio < 0.5 ? ratio : std::max(ratio, r);
    }
    for (const PlaneFamily& f : plane_families) {
        const damage::MatrixRow* row = damage::matrix_row(f.matrix_code);
        if (f.family != family || z > f.last_mode || !row) continue;
        damage::Strengths x;
        x.xt22 = xi[2], x.xc22 = xi[3], x.x12 = xi[6], x.x23 = xi[7];
        damage::MatrixSettings m;
        m.a0_deg = fracture_angle, m.sainc_deg = angle_step, m.gsflag = 1;
        const Vec6 s{0.0, f.mode_effort ? w.effort[z] : e6[1], e6[2], e6[3], e6[5], e6[4]};
        const mccollection::PlaneResult r = row->index({s, Props9{}, x, m});
        if (r.searched && r.index >= 1.0) phi = r.angle;
        return r.index;
    }
    return 0.0;
}

// Failure evaluation and mode-damage evolution of point k (steps of the
// criterion families); state slots 45 to 82 as the families write them.
void evaluate_modes(const Cartesian& c, CartesianPoint& w, const VumatBlock& b, std::ptrdiff_t k,
                    const Mat6& cstiff) noexcept {
    const int family = c.criterion;
    const bool fam15 = family == 1 || family == 5, fam2 = family == 2, plane = family == 3 || family == 4 ||
                                                                             family == 6;
    if (!fam15 && !fam2 && !plane) return;  // no criterion: no damage
    const int nmodes = fam2 ? 9 : 6;
    auto length = [&](int dir) { return b.charlength(k, dir); };
    for (int z = 0; z < nmodes; ++z) {
        const bool damaged = w.rs_old[z] > 0.0;
        const double a = fam15 ? a_shear[z] : 1.0;
        const int s1 = z < 6 ? shear1_of[z] : 0, s2 = z < 6 ? shear2_of[z] : 0;
        double eps;
        if (fam2)
            eps = std::abs(w.deg_ctrl[z]);
        else
            eps = std::sqrt(w.deg_ctrl[z] * w.deg_ctrl[z] + a * w.deg_ctrl[s1] * w.deg_ctrl[s1] +
                            a * w.deg_ctrl[s2] * w.deg_ctrl[s2]);
        bool onset = false;
        if (fam15) {
            // no effort, no share (also against a zero allowable)
            const auto ratio = [&](int m) { return w.effort[m] == 0.0 ? 0.0 : w.effort[m] / c.xi[m]; };
            w.fail[z] = std::sqrt(ratio(z) * ratio(z) + a * ratio(s1) * ratio(s1) + a * ratio(s2) * ratio(s2));
            b.statenew(k, 71 + z) = w.fail[z];
            onset = !damaged && w.fail[z] >= 1.0;
        } else if (!damaged && w.effort[z] != 0.0 && (fam2 || z < 3 || family == 6)) {
            if (fam2) {
                w.fail[z] = std::abs(w.effort[z] / c.xi[z]);
            } else {
                double phi = -1.0;
                w.fail[z] = plane_index(c, w, family, z, phi);
                b.statenew(k, 71 + z) = w.fail[z];
                if (z == 2 || (z == 3 && family == 6)) b.statenew(k, z == 2 ? 80 : 81) = phi;
            }
            onset = w.fail[z] >= 1.0;
        }
        if (!damaged && !onset) {
            w.rs[z] = 0.0;
            continue;
        }
        if (onset) {
            const double r0 = eps / std::pow(w.fail[z], 0.25);
            double r1, seff = 1.0;
            if (fam2) {
                r1 = std::max(w.strainx1[z] * c.strainx0[z] / r0, 1.1 * r0);
            } else {
                const auto term = [&](int m, double weight) {
                    const double v = weight * w.deg_ctrl[m] * w.s_ctrl[m];
                    return fam15 ? std::abs(v) : v;
                };
                seff = (w.deg_ctrl[z] * w.s_ctrl[z] + term(s1, a) + term(s2, a)) / r0;
                const double gmix = (c.gc[z] * w.s_ctrl[z] * w.s_ctrl[z] + a * c.gc[s1] * w.s_ctrl[s1] * w.s_ctrl[s1] +
                                     a * c.gc[s2] * w.s_ctrl[s2] * w.s_ctrl[s2]) /
                                    (seff * seff);
                r1 = std::max(2.0 * gmix / (std::abs(seff) * length(normal_of[z])), 1.1 * r0);
            }
            // A degenerate onset: a stress effort at its allowable while the
            // mode's strain measure is zero (a Poisson stress under
            // stress-based efforts, say), or no stress in the mode's terms.
            // The bilinear law has no slope there (0 / 0): the mode stays
            // intact, as the damage of a value that is not a number would
            // leave it, and its onset slots keep what they held.  An
            // infinite final strain of a zero element length is kept (no
            // softening).
            if (!(r0 > 0.0 && std::isfinite(r0)) || std::isnan(r1) || !(seff != 0.0 && std::isfinite(seff))) {
                w.rs[z] = 0.0;
                continue;
            }
            if (!fam2) {
                w.stress_eff[z] = seff;
                b.statenew(k, 62 + z) = seff;
            }
            w.strainr0[z] = r0;
            w.strainr1[z] = r1;
            b.statenew(k, 44 + z) = r0;
            b.statenew(k, 53 + z) = r1;
        } else {
            w.strainr0[z] = b.stateold(k, 44 + z);
            w.strainr1[z] = b.stateold(k, 53 + z);
        }
        const double r0 = w.strainr0[z], r1 = w.strainr1[z];
        if (fam15) {
            const int n = normal_of[z];
            const double q = r0 * r1 * cstiff(n, n) / (std::abs(c.sigc_end[n]) * (r1 - r0));
            w.dlim[z] = (r1 / (r1 - r0) - q) / (1.0 - q);
        }
        w.rs[z] = evolve(w.rs_old[z], eps, r0, r1);
    }
}

// The strains of a point through its increment: total, elastic, inelastic
// and the largest shear strains reached (cyclic order, slots 21 to 26, 27 to
// 32 and 39 to 44).
struct CartesianStrains {
    Vec6 st{}, ela{}, in{}, maxtau{};
};

// The first increment (total time 0): the stress of the mean moduli, the
// strain slots set, damages and mode damages zero.
void first_increment(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, CartesianStrains& e) noexcept {
    const Mat6 cs = cartesian_stiffness(c, 0.5 * (c.e11t + c.e11c), 0.5 * (c.e22t + c.e22c));
    for (int i = 0; i < 6; ++i) e.st[i] = b.straininc(k, i);
    for (int i = 0; i < 6; ++i) {
        double s = 0.0;
        for (int j = 0; j < 6; ++j) s += cs(i, j) * e.st[j];
        b.stressnew(k, i) = s;
    }
    for (int i = 0; i < 18; ++i) b.statenew(k, i) = 0.0;
    for (int i = 26; i < 38; ++i) b.statenew(k, i) = 0.0;
    for (int i = 0; i < 6; ++i) b.statenew(k, 20 + i) = b.statenew(k, 38 + i) = e.st[i];
    e.ela = e.st;
}

// The point's history: its strains after the increment, the property
// damages (w_stat) and the mode damages at the start.
void read_history(const VumatBlock& b, std::ptrdiff_t k, CartesianStrains& e, Vec9& w_stat,
                  CartesianPoint& w) noexcept {
    for (int i = 0; i < 6; ++i) {
        e.in[i] = b.stateold(k, 26 + i);
        e.maxtau[i] = b.stateold(k, 38 + i);
        e.st[i] = b.stateold(k, 20 + i) + b.straininc(k, i);
        e.ela[i] = e.st[i] - e.in[i];
    }
    for (int i = 0; i < 9; ++i) {
        w_stat[i] = b.stateold(k, i);
        w.rs_old[i] = b.stateold(k, 9 + i);
    }
}

// The final strains of the smeared crack over the point's lengths.
void crack_final_strains(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, CartesianPoint& w) noexcept {
    const double allow[9] = {c.x11t, c.x11c, c.x22t, c.x22c, c.x33t, c.x33c, c.x12, c.x23, c.x13};
    constexpr int len_of[9] = {0, 0, 1, 1, 2, 2, 1, 2, 1};
    for (int i = 0; i < 9; ++i)
        w.strainx1[i] = std::max(2.0 * c.gc[i] / (allow[i] * b.charlength(k, len_of[i])), 1.1 * c.strainx0[i]);
}

// The nonlinear shear laws (nls 1 or 11: exponential softening; 2: the
// secant law of an undamaged component): the elastic and inelastic shear
// strains, the largest shear stress in slots 36 to 38.
void nonlinear_shear(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, const Mat6& cs, const Vec9& w_stat,
                     CartesianStrains& e) noexcept {
    for (int i = 3; i < 6; ++i) {
        const double eps = e.st[i], el = e.ela[i], sgn = el >= 0.0 ? 1.0 : -1.0;
        const double tau_old = b.stateold(k, 32 + i);
        double shear;
        if (c.nls == 1 || c.nls == 11) {
            const double g2 = 2.0 * c.g_ini;
            const double tau_lin = std::abs(g2 * el);
            const double e0 = sgn * tau_old / g2 + e.in[i] - sgn * e.maxtau[i];
            const double e_eff = eps - e0;
            const double tau = g2 * e_eff * std::exp(-2.0 * c.alpha_sh * std::abs(e_eff));
            if (!(std::abs(tau_old) > std::abs(tau))) e.maxtau[i] = std::abs(e_eff);
            b.statenew(k, 32 + i) = std::max(std::abs(tau_old), std::abs(tau));
            shear = sgn * std::min(tau_lin, std::abs(tau));
            e.ela[i] = shear / g2;
        } else if (c.nls == 2 && !(w_stat[i + 3] > 0.0)) {
            const double cc = cs(i, i), c0 = cc / c.shearfactor[i - 3];
            const double tau_lin = std::abs(cc * el);
            const double e0 = e.in[i] + sgn * tau_old / cc - sgn * tau_old / c0;
            const double tau = (eps - e0) * c0;
            b.statenew(k, 32 + i) = std::max(std::abs(tau_old), std::abs(tau));
            shear = sgn * std::min(tau_lin, std::abs(tau));
            e.ela[i] = shear / cc;
        } else {
            continue;
        }
        e.in[i] = eps - e.ela[i];
    }
}

// The controls and efforts of the nine modes from the elastic strains and
// the trial stress with the old damages.
void mode_efforts(const Cartesian& c, const Mat6& cdeg, const Vec6& ela, CartesianPoint& w) noexcept {
    Vec6 trial{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) trial[i] += cdeg(i, j) * ela[j];
    for (int d = 0; d < 3; ++d) {
        const double ep = std::max(ela[d], 0.0), en = std::min(ela[d], 0.0);
        const double sp = std::max(trial[d], 0.0), sn = std::min(trial[d], 0.0);
        w.deg_ctrl[2 * d] = ep, w.deg_ctrl[2 * d + 1] = en;
        w.s_ctrl[2 * d] = sp, w.s_ctrl[2 * d + 1] = sn;
        if (c.es == 1) w.effort[2 * d] = ep, w.effort[2 * d + 1] = en;
        if (c.es == 2) w.effort[2 * d] = sp, w.effort[2 * d + 1] = sn;
    }
    for (int m = 6; m < 9; ++m) {
        const int i = m - 3;  // cyclic 12, 23, 13
        w.deg_ctrl[m] = ela[i];
        w.s_ctrl[m] = trial[i];
        if (c.es == 1) w.effort[m] = std::min(std::abs(c.xi[m]), std::abs(ela[i]));
        if (c.es == 2) w.effort[m] = trial[i];
    }
    if (c.es == 1) w.effort6 = ela;
    if (c.es == 2) w.effort6 = trial;
}

// The property damages of the mode damages (none without stiffness
// degradation), between 0 and their ceilings.
void property_damages(const Cartesian& c, const CartesianPoint& w, Vec9& w_stat) noexcept {
    if (c.stiff_deg == 1) {
        degradation::Factors rs{};
        for (int i = 0; i < 9; ++i) rs[i] = w.rs[i];
        const degradation::Factors p = degradation::property_damages(rs, c.dmgacc == 1);
        for (int i = 0; i < 9; ++i) w_stat[i] = p[i];
    } else {
        w_stat.fill(0.0);
    }
    for (int i = 0; i < 9; ++i) w_stat[i] = std::min(std::max(w_stat[i], 0.0), c.wmax[i]);
}

// The post-failure rules: the compression plateaus (comp 1, 2) and the
// permanent strains of failed fibres and matrix (perm 1).
void post_failure(const Cartesian& c, const CartesianPoint& w, const Mat6& cs, CartesianStrains& e,
                  Vec6& wd) noexcept {
    Vec6 &st = e.st, &ela = e.ela, &in = e.in;
    if (c.comp == 1 && w.rs[1] > 0.0 && w.rs[1] >= w.dlim[1] && st[0] < 0.0) {
        e.maxtau[0] = std::min(e.maxtau[0], st[0]);
        const double c11 = cs(0, 0);
        const double wc = 1.0 - (c.sigc_end[0] - (e.maxtau[0] - st[0]) * c11 / 10.0) / (c11 * ela[0]);
        wd[0] = std::min(wc, 0.99);
    } else if (c.comp == 2) {
        for (int j = 0; j < 3; ++j) {
            const int m = 2 * j + 1;
            if (!(w.rs[m] > 0.0 && w.rs[m] >= w.dlim[m] && st[j] < 0.0)) continue;
            const double lim = c.sigc_end[j] / (cs(j, j) * (1.0 - w.dlim[m]));
            in[j] = std::max(std::min(st[j] - lim, in[j]), -10.0 * c.strainx0[m]);
            ela[j] = st[j] - in[j];
        }
    }
    if (c.perm == 1) {
        if (w.rs[0] >= 1.0) {
            in[0] = std::min(std::max(in[0], 0.9 * st[0]), 30.0 * c.strainx0[0]);
            const double x = st[0] - in[0];
            ela[0] = std::max(x, 0.0) + std::min(0.5 * std::max(x, -c.strainx0[1]), 0.0);
            if (ela[0] < 0.0) wd[0] = 0.2;  // the crack closes
        }
        if (w.rs[2] >= 1.0) {
            in[1] = std::min(std::max({in[1], 0.0, 0.8 * st[1]}), 50.0 * c.strainx0[2]);
            const double x = st[1] - in[1];
            ela[1] = std::max(x, 0.0) + std::min(std::max(x, -0.75 * c.strainx0[3]), 0.0);
        }
    }
}

// The stress of the degraded stiffness with the strain-rate terms.
void rate_stress(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, const Mat6& cdeg,
                 const Vec6& ela) noexcept {
    Vec6 rate{};
    for (int j = 0; j < 6; ++j) {
        const double r1 = b.straininc(k, j) / b.dt;
        const double m = std::min(std::max(std::abs(r1) - 500.0, 0.0), 5000.0);
        const double r2 = (r1 > 0.0 ? 1.0 : r1 < 0.0 ? -1.0 : 0.0) * m * m;
        rate[j] = ela[j] + c.damp[0] * r1 + c.damp[1] * r2 + c.damp[2] * std::abs(r2) * r1;
    }
    for (int i = 0; i < 6; ++i) {
        double s = 0.0;
        for (int j = 0; j < 6; ++j) s += cdeg(i, j) * rate[j];
        b.stressnew(k, i) = s;
    }
}

// The permanent shear strain of a component whose damage reached its
// ceiling (perm 4, nls 2): the crack-closure sign (slots 33 to 35, 0 = not
// set) is taken from the elastic shear strain when first needed; an open
// crack carries the retained stiffness, a closed one the intact stiffness up
// to the onset stress.
void permanent_shear(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, const Mat6& cs,
                     const CartesianPoint& w, const Vec9& w_stat, CartesianStrains& e) noexcept {
    for (int i = 3; i < 6; ++i) {
        const int m = i + 3;
        if (c.nls != 2 || !(w_stat[m] >= c.wmax[m]) || c.wmax[m] <= 0.0) continue;
        double& sign = b.statenew(k, 29 + i);
        if (sign == 0.0) sign = e.ela[i] >= 0.0 ? 1.0 : -1.0;
        const double cap = 0.9 * w.strainx1[m];
        e.in[i] = sign > 0.0 ? std::min(std::max(e.in[i], 0.9 * e.st[i]), cap)
                             : std::max(std::min(e.in[i], 0.9 * e.st[i]), -cap);
        e.ela[i] = e.st[i] - e.in[i];
        const double open = cs(i, i) * (1.0 - w_stat[m]) * e.ela[i];
        const double closed = std::clamp(cs(i, i) * e.ela[i], -cs(i, i) * c.strainx0[m], cs(i, i) * c.strainx0[m]);
        b.stressnew(k, i) = sign * e.ela[i] >= 0.0 ? open : closed;
    }
}

// The deletion of a point whose fibre damages sum to 1.7901 or more, the
// damages, mode damages and strains into the state.
void store_point(const VumatBlock& b, std::ptrdiff_t k, const Vec9& w_stat, const CartesianPoint& w,
                 const CartesianStrains& e) noexcept {
    if (b.stateold(k, 18) != 0.0 && w_stat[0] + w_stat[1] >= 1.7901) b.statenew(k, 18) = 0.0;
    for (int i = 0; i < 9; ++i) {
        b.statenew(k, i) = w_stat[i];
        b.statenew(k, 9 + i) = w.rs[i];
    }
    for (int i = 0; i < 6; ++i) {
        b.statenew(k, 20 + i) = e.st[i];
        b.statenew(k, 26 + i) = e.in[i];
        b.statenew(k, 38 + i) = e.maxtau[i];
    }
}

// A later increment: history, shear laws, efforts and modes, damages,
// post-failure rules, stress and storage.
void damaged_increment(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k, CartesianPoint& w,
                       CartesianStrains& e) noexcept {
    Vec9 w_stat{};
    read_history(b, k, e, w_stat, w);
    const double e11 = e.st[0] > 0.0 ? c.e11t : c.e11c, e22 = e.st[1] > 0.0 ? c.e22t : c.e22c;
    auto wd = stiffness_damages(w_stat, e.st);
    const degradation::Matzenmiller pv{e11, e22, c.e33, c.g23 * c.shearfactor[1], c.g13 * c.shearfactor[2],
                                       c.g12 * c.shearfactor[0], c.v23, c.v13, c.v12};
    const Mat6 cs = cartesian_stiffness(c, e11, e22);
    crack_final_strains(c, b, k, w);
    nonlinear_shear(c, b, k, cs, w_stat, e);
    mode_efforts(c, degraded(pv, wd), e.ela, w);
    evaluate_modes(c, w, b, k, cs);
    property_damages(c, w, w_stat);
    wd = stiffness_damages(w_stat, e.st);
    post_failure(c, w, cs, e, wd);
    rate_stress(c, b, k, degraded(pv, wd), e.ela);
    if (c.perm == 4) permanent_shear(c, b, k, cs, w, w_stat, e);
    store_point(b, k, w_stat, w, e);
}

// One point of vumat_cartesian: its increment and its energies (the stored
// energy of the elastic strains, the stress power; per unit mass, times the
// point status).
void cartesian_point(const Cartesian& c, const VumatBlock& b, std::ptrdiff_t k) noexcept {
    CartesianPoint w;
    w.dlim.fill(1.0);
    CartesianStrains e;
    if (b.totaltime == 0.0)
        first_increment(c, b, k, e);
    else
        damaged_increment(c, b, k, w, e);
    const double rho = b.density[k], status = b.statenew(k, 18);
    double ela_energy = 0.0, power = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double s = b.stressnew(k, i), mid = 0.5 * (b.stressold(k, i) + s), f = i < 3 ? 1.0 : 2.0;
        ela_energy += (i < 3 ? 0.5 : 1.0) * s * e.ela[i];
        power += f * mid * b.straininc(k, i);
    }
    b.enerinternnew[k] = b.enerinternold[k] + power / rho * status;
    b.enerinelasnew[k] = b.enerinternnew[k] - ela_energy / rho * status;
}

}  // namespace

void vumat_cartesian(const VumatBlock& b) noexcept {
    start_block(b);
    if (b.nblock == 0) return;
    if (b.props.size() >= 39) {
        const Cartesian c = cartesian_props(b.props);
        for (std::ptrdiff_t k = 0; k < b.nblock; ++k) cartesian_point(c, b, k);
        // the damages, the status, the total and inelastic strains, the
        // crack-closure signs and the shear maxima; the onset values of the
        // modes (slots 45 onward) are written only at an onset that is not
        // degenerate (a final strain of a zero element length is infinite)
        static constexpr Columns history[] = {{0, 19}, {20, 44}};
        keep_finite_points(b, "vumat_cartesian", history);
        return;
    }
    ElasticForm f;
    if (!elastic_form(f, b, "vumat_cartesian")) return carry_block(b);
    for (std::ptrdiff_t k = 0; k < b.nblock; ++k) elastic_point(b, f, k);  // no history to keep
}

// ---- vumat_bogenfeld ------------------------------------------------------------

namespace {

struct Bogenfeld {
    double x11t, x22t, x11c, x22c, x12, x13, gc_ft, gc_fc;
    double plane[5];  // angle (set per point), the toughnesses of the plane
};

// Damage of the fracture plane (Bogenfeld's law on the plane values sdv).
double plane_damage(Bogenfeld& g, SVec<4>& sdv, double phi, const Vec6& stress_cyc, const Vec6& eps_cyc,
                    const VumatBlock& b, std::ptrdiff_t k) noexcept {
    g.plane[0] = phi;
    const Vec3 cl{b.charlength(k, 0), b.charlength(k, 1), b.charlength(k, 2)};
    return degradation::bogenfeld(sdv, to_notation(stress_cyc, Notation::cyclic, Notation::voigt),
                                  to_notation(eps_cyc, Notation::cyclic, Notation::voigt), cl, CVec(g.plane, 5));
}

// A fibre mode of vumat_bogenfeld, tension or compression of the fibres:
// everything in which the two differ.  Slots are 0-based state columns.
struct FibreMode {
    int damage;              // its damage in wd and in the state (the other mode's: 1 - damage)
    int onset_strain;        // slot of the onset strain x0
    int final_strain;        // slot of the final strain x1
    int largest_index;       // slot of the largest index reached
    int toughness_slot;      // slot that receives the toughness at the onset (-1: none)
    int onset_stress;        // slot of the onset stress
    double Bogenfeld::*strength;
    double Bogenfeld::*toughness;
    bool compressive;        // strain measure of e11: its compressive part only (else e11 whole)
    double onset_exponent;   // x0 = strain / index^exponent
    double final_factor;     // x1 at least final_factor x0
    double least_length;     // an element length below it takes the least x1 (0: no such rule)
    double cap;              // the largest damage
};
constexpr FibreMode fibre_tension{0, 12, 13, 17, 14, 44, &Bogenfeld::x11t, &Bogenfeld::gc_ft, false, 2.0, 1.2, 0.001,
                                  0.999};
constexpr FibreMode fibre_compression{1,    15,  16,  19,  -1, 45, &Bogenfeld::x11c, &Bogenfeld::gc_fc, true,
                                      0.25, 1.5, 0.0, 0.97};

// The fibre strain measure: sqrt(e11^2 + e12^2 + e13^2) of the elastic
// strain, e11 whole or only its compressive part.
double fibre_strain(const Vec6& el, bool compressive) noexcept {
    const double e11 = compressive ? std::min(el[0], 0.0) : el[0];
    return std::sqrt(e11 * e11 + el[3] * el[3] + el[5] * el[5]);
}

// The index to the onset exponent: a square as the product (exact), other
// exponents by pow.
double onset_power(double ff, double exponent) noexcept { return exponent == 2.0 ? ff * ff : std::pow(ff, exponent); }

// The fibre damages of a point under tension (s11 > 0) or compression (s11
// < 0) of its stress at the start, by the mode's record: the onset by the
// maximum stress (the largest index kept), the bilinear softening from the
// onset strain to the final strain of the crack band, the onset values
// stored.  wd holds the damages (tension, compression, matrix, unused);
// returns the fibre damage of the stiffness.
double fibre_damage(const Bogenfeld& g, const VumatBlock& b, std::ptrdiff_t k, const Vec6& s, const Vec6& el,
                    SVec<4>& wd) noexcept {
    if (!(s[0] > 0.0) && !(s[0] < 0.0)) return wd[1];
    const FibreMode& m = s[0] > 0.0 ? fibre_tension : fibre_compression;
    const int own = m.damage, other = 1 - own;
    double w1 = wd[own];
    const double eps = fibre_strain(el, m.compressive);
    double x0 = b.stateold(k, m.onset_strain), x1 = b.stateold(k, m.final_strain);
    bool evolve_now = wd[own] > 0.0;
    if (!evolve_now) {
        const double ff = std::abs(s[0] / (g.*m.strength));
        b.statenew(k, m.largest_index) = std::max(b.stateold(k, m.largest_index), ff);
        if (ff >= 1.0) {
            const double stress = std::abs(s[0]), gc = g.*m.toughness, l1 = b.charlength(k, 0);
            x0 = eps / onset_power(ff, m.onset_exponent);
            x1 = m.least_length > 0.0 && !(std::abs(l1) >= m.least_length)
                     ? m.final_factor * x0
                     : std::max(2.0 * gc / (l1 * stress), m.final_factor * x0);
            b.statenew(k, m.onset_strain) = x0, b.statenew(k, m.final_strain) = x1;
            if (m.toughness_slot >= 0) b.statenew(k, m.toughness_slot) = gc;
            b.statenew(k, m.onset_stress) = stress;
            evolve_now = true;
        }
    }
    if (evolve_now) {
        const double d = x1 * (1.0 - x0 / eps) / (x1 - x0);
        wd[own] = std::min(std::fmax(std::fmax(b.stateold(k, own), 0.0), d), m.cap);
        w1 = 1.0 - (1.0 - wd[own]) * (1.0 - wd[other]);
    }
    return w1;
}

// The fibre damage w1 of the stiffness: the fibre terms and the fibre
// shears.
void fibre_degradation(Mat6& cd, double w1) noexcept {
    if (w1 == 0.0) return;
    const double r = 1.0 - w1, rs = 1.0 - 2.0 * w1 / 3.0;
    cd(0, 0) *= r, cd(0, 1) *= r, cd(0, 2) *= r, cd(1, 0) *= r, cd(2, 0) *= r;
    cd(3, 3) *= rs, cd(5, 5) *= rs;
}

// The inter-fibre state of a point: the index and plane of the onset on the
// Wiegand fracture plane (while the old index is below 1, from the trial
// stress sdf), then the damage on that plane (slots 7 to 9 and 11 the
// plane's values); phi the plane angle in radians.  iff: Wiegand's
// fracture-plane criterion of the ply (golden search, 5 degrees).
struct InterFibre {
    double f_iff = 0.0;
    bool damaged = false;  // at onset or already failed
    Vec6 sdf{};            // the trial stress (before the onset)
};
InterFibre inter_fibre(Bogenfeld& g, const mccollection::WiegandSearch& iff, const VumatBlock& b, std::ptrdiff_t k,
                       const Vec6& el, const Vec6& trial, double f_old, double& phi, SVec<4>& wd) noexcept {
    InterFibre r{f_old, f_old >= 1.0, {}};
    SVec<4> sdv{};
    if (f_old < 1.0) {
        r.sdf = trial;
        phi = 0.0;
        double phi_frac = -1.0;
        const auto p = iff(gpcollection::PlyStress{0.0, trial[1], trial[2], trial[3], trial[5], trial[4]});
        if (p.searched && p.index >= 1.0) phi_frac = p.angle;
        r.f_iff = std::max(f_old, p.index);
        if (r.f_iff >= 1.0) {
            phi = lamina::phi_measured_from_xz_plane(phi_frac, true);
            sdv = {-1.0, -1.0, -1.0, -1.0};
            wd[2] = plane_damage(g, sdv, phi, trial, el, b, k);
            b.statenew(k, 6) = sdv[0], b.statenew(k, 7) = sdv[1], b.statenew(k, 8) = sdv[2];
            b.statenew(k, 10) = sdv[3];
            r.damaged = true;
        }
    } else {
        sdv = {b.stateold(k, 6), b.stateold(k, 7), b.stateold(k, 8), b.stateold(k, 10)};
        wd[2] = plane_damage(g, sdv, phi, Vec6{}, el, b, k);
    }
    return r;
}

// The crack on the fracture plane phi as a fourth-order damage of the
// stiffness, open or closed by the normal traction of the old stress s.
void crack_degradation(Mat6& cd, const Vec6& s, double phi, double w) noexcept {
    if (w == 0.0) return;
    Vec3 tv{};
    const lamina::StressComponents sc{s[0], s[1], s[2], s[3], s[5], s[4]};
    lamina::traction_on_rotated_face(tv, phi, Vec3{1.0, 0.0, 0.0}, sc, 2);
    const int nn = tv[0] < 0.0 ? -1 : 1;
    const Mat6 v = degradation::tensor_degradation(to_notation(cd, Notation::cyclic, Notation::voigt), phi, w, 2, nn);
    cd = to_notation(v, Notation::voigt, Notation::cyclic);
}

// One point of vumat_bogenfeld: fibre damages, inter-fibre onset and
// damage, the stress of the degraded stiffness, the state and energies.
void bogenfeld_point(Bogenfeld& g, const mccollection::WiegandSearch& iff, const ElasticForm& f, const VumatBlock& b,
                     std::ptrdiff_t k) noexcept {
    constexpr double wmax[4] = {fibre_tension.cap, fibre_compression.cap, 0.99, 0.0};
    Vec6 st{}, el{};
    for (int i = 0; i < 6; ++i) {
        st[i] = b.stateold(k, 20 + i) + b.straininc(k, i);
        el[i] = st[i] - b.stateold(k, 26 + i);
    }
    Mat6 cd = f.c;
    SVec<4> wd{b.stateold(k, 0), b.stateold(k, 1), b.stateold(k, 2), b.stateold(k, 3)};
    double phi = b.stateold(k, 11) / deg;
    const double f_old = b.stateold(k, 9);
    // the fibre checks see the stress at the start of the increment
    Vec6 s{};
    for (int i = 0; i < 6; ++i) b.stressnew(k, i) = s[i] = b.stressold(k, i);
    fibre_degradation(cd, fibre_damage(g, b, k, s, el, wd));
    const Vec6 eng{el[0], el[1], el[2], 2.0 * el[3], 2.0 * el[4], 2.0 * el[5]};
    auto secant = [&](const Mat6& c) {  // c el with the shear strains doubled
        Vec6 out{};
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) out[i] += c(i, j) * eng[j];
        return out;
    };
    const InterFibre r = inter_fibre(g, iff, b, k, el, f_old < 1.0 ? secant(cd) : Vec6{}, f_old, phi, wd);
    if (r.damaged) {
        wd[2] = std::max(std::min(std::max(wd[2], 0.0), 0.99), b.stateold(k, 2));
        crack_degradation(cd, s, phi, wd[2]);
    }
    const Vec6 snew = r.damaged ? secant(cd) : r.sdf;  // else the stiffness is that of the trial
    for (int i = 0; i < 6; ++i) b.stressnew(k, i) = snew[i];
    for (int i = 0; i < 4; ++i) wd[i] = std::min(std::max(wd[i], 0.0), wmax[i]);
    if (wd[0] >= fibre_tension.cap || wd[1] >= fibre_compression.cap) b.statenew(k, 18) = 0.0;
    b.statenew(k, 9) = r.f_iff;
    b.statenew(k, 11) = r.f_iff < 1.0 ? 0.0 : phi * deg;
    b.statenew(k, 46) = std::trunc(b.stateold(k, 46));
    for (int i = 0; i < 4; ++i) b.statenew(k, i) = wd[i];
    for (int i = 0; i < 6; ++i) b.statenew(k, 20 + i) = st[i];
    double sse = 0.0;
    for (int i = 0; i < 6; ++i) sse += 0.5 * snew[i] * st[i] * (i >= 3 ? 2.0 : 1.0);
    store_energies(b, k, sse);
}

}  // namespace

void vumat_bogenfeld(const VumatBlock& b) noexcept {
    start_block(b);
    if (b.nblock == 0) return;
    ElasticForm f;
    if (!elastic_form(f, b, "vumat_bogenfeld")) return carry_block(b);
    const CVec p = b.props;
    const bool full = p.size() > 9 && p.size() != 21;
    const bool zero = std::all_of(p.begin(), p.end(), [](double v) { return v == 0.0; });
    const bool damage = full && !zero && b.totaltime != 0.0 && b.ndir + b.nshr == 6;
    if (!damage) {
        for (std::ptrdiff_t k = 0; k < b.nblock; ++k) elastic_point(b, f, k);  // no history to keep
        return;
    }
    Bogenfeld g{};
    g.x11t = p[9], g.x22t = p[10], g.x11c = std::abs(p[12]), g.x22c = std::abs(p[13]);
    g.x12 = p[15], g.x13 = p[16], g.gc_ft = p[24], g.gc_fc = p[25];
    g.plane[1] = p[26], g.plane[2] = p[27], g.plane[3] = g.plane[4] = p[28];
    const mccollection::WiegandSearch iff(g.x22t, g.x22c, g.x12, 53.0, mccollection::Search{5.0, 1});
    for (std::ptrdiff_t k = 0; k < b.nblock; ++k)
        bogenfeld_point(g, iff, f, b, k);  // a solid point: its trial stress is not used
    // the damages, the inter-fibre index and plane, the fibre onset values
    // and indices, the status and the total strains; the fracture-plane
    // state (slots 7 to 9 and 11) holds what the plane law gives, its 0/0 at
    // zero traction included
    static constexpr Columns history[] = {{0, 6}, {9, 10}, {11, 26}};
    keep_finite_points(b, "vumat_bogenfeld", history);
}

}  // namespace zk::toplevel

using namespace zk;

namespace {

// The block of an explicit call, once its counts are usable; else the
// outputs carry the old values.
template <void (*Law)(const toplevel::VumatBlock&) noexcept, bool Cartesian>
void damage_block(const toplevel::VumatBlock& b) noexcept {
    const char* routine = Cartesian ? "vumat_cartesian" : "vumat_bogenfeld";
    if (toplevel::damage_usable(routine, b.ndir, b.nshr, b.nstatev, b.nprops, Cartesian))
        Law(b);
    else
        toplevel::carry_block(b);
}

}  // namespace

extern "C" {

void vumat_cartesian_(ZK_VUMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::vumat<damage_block<toplevel::vumat_cartesian, true>>(ZK_VUMAT_NAMES, n);
}

void vumat_bogenfeld_(ZK_VUMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::vumat<damage_block<toplevel::vumat_bogenfeld, false>>(ZK_VUMAT_NAMES, n);
}

}  // extern "C"
