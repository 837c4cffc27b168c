// Linear buckling of a delaminated sub-laminate, the sequential buckling
// analysis of a ply stack and the buckling records of the damage data sets.
#include <algorithm>
#include <cstddef>

#include "core/entry.hpp"
#include "failure/delamination/sublaminate.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/sublaminate.hpp"

namespace zk::sublaminate {

namespace {

// Start value of the running minimum of a pass, and the bound below which a
// pass has found a buckled sub-laminate.
constexpr double max_eps = 1e20;
// A pass ends with its running minimum still at max_eps when no delaminated interface in the
// window gave a strain below it, and the test against this smaller bound then stops the sequence.
constexpr double check_eps = 1e19;
// buk_data_from_dds pre-fills every integer slot with this value. delaminated_buckling_analysis
// zeroes only the first min(columns, plies - 1) columns of a block, so the columns past a
// section's used plies, and all blocks of an unused section, keep -1.
constexpr int nil = -1;

// abd is the 6 x 6 ABD stiffness and abdinv its inverse. dred is the 3 x 3 reduced bending
// stiffness that sub_kk consumes.
struct Laminate {
    Mat6 abd, abdinv;
    Mat3 dred;
};

// All three matrices come from the same A, B and D blocks. The inverse is computed once here, so
// sub_kg receives the stiffness and its compliance as a matched pair.
Laminate laminate_of(const laminate::Stack& s) {
    const laminate::ABD m = laminate::abd_matrices(s);
    Laminate l;
    l.abd = laminate::abd_matrix(m.a, m.b, m.d);
    math::matrix_inverse(l.abd, l.abdinv);
    l.dred = laminate::reduced_bending_stiffness(m.a, m.b, m.d);
    return l;
}

// dsize is one column of plydelamination: the sizes along the two delamination axes, then the
// angle. Only the two sizes are tested, and both must reach min_size.
bool delaminated(CVec dsize) noexcept { return dsize[0] >= min_size && dsize[1] >= min_size; }

}  // namespace

// a11 comes from the stack in laminate axes. kk and kg come from the same plies turned into the
// delamination axes. eps is the laminate strain a11 * (1/mu) under the critical factor 1/mu of the
// given load. nx is that factor per unit thickness.
Buckling sub_lam_buckling_strain(const Vec3& dsize, const Vec3& nglob, const laminate::Stack& s, int dshape) {
    const double a = dsize[0], b = dsize[1], theta = dsize[2];
    const std::ptrdiff_t n = s.size();
    const double t = s.height();
    // Membrane compliance in laminate axes, plies at their own angles.
    const double a11 = laminate_of(s).abdinv(0, 0);
    // The sub-laminate in the delamination axes.
    SmallBuffer<double, 64> turned(n);
    // Subtracting the delamination angle puts each ply into the delamination axes. For example, a
    // 45 degree ply under a 45 degree delamination becomes a 0 degree ply.
    for (std::ptrdiff_t k = 0; k < n; ++k) turned[k] = s.orientation[k] - theta;
    const Laminate l = laminate_of(laminate::Stack(s.elastic, CVec(turned.data(), n), s.thickness));
    const Mat6 kk = sub_kk(l.dred, a, b, dshape);
    // With the (-1, 0, 0) that analyse passes, sub_kg receives (1, 0, 0).
    const Vec3 load{-nglob[0], -nglob[1], -nglob[2]};
    const Mat6 kg = sub_kg(load, l.abd, l.abdinv, a, b, theta, dshape);
    // Dominant eigenvalue mu of kk^-1 kg: the load factor of smallest
    // magnitude is 1/mu.
    Mat6 kkinv{}, m{};
    math::matrix_inverse(kk, kkinv);
    math::matrix_product(kkinv, kg, m);
    Vec6 start;
    start.fill(1.0);
    Buckling r;
    // The power iteration starts from a vector of ones, writes the buckling mode into r.mode and
    // returns the dominant eigenvalue.
    const double mu = math::power_iteration(r.mode, m, power_maxiter, start, power_tolerance);
    // For example, a11 = 2e-8, mu = 1e-4 and t = 2 give eps = 2e-4 and nx = 5000.
    r.eps = a11 / mu;
    r.nx = 1.0 / (mu * t);
    return r;
}

// A window of plies first..last starts as the whole stack. Each pass splits it at every
// delaminated interface inside it and records the sub-laminate that buckles at the smallest
// strain. The window then shrinks to the side that did not buckle. A last record covers the plies
// that remain. The result is the smallest strain of the first pass.
double delaminated_buckling_analysis(Mat realrec, MatView<int> intrec, double comprstrength,
                                     const laminate::Stack& s, CMat plydelamination,
                                     VecView<const int> plydshape) {
    const int n = static_cast<int>(s.size());
    const std::ptrdiff_t capacity = std::min(realrec.cols, intrec.cols);
    // Only the first n - 1 columns are cleared, within capacity. Columns past them keep what the
    // caller put there.
    for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(capacity, n - 1); ++j) {
        std::fill_n(realrec.col(j).begin(), real_record, 0.0);
        std::fill_n(intrec.col(j).begin(), int_record, 0);
    }
    // ints holds the interface, the first ply, the last ply and the side (0 for the lower
    // sub-laminate, 1 for the upper).
    struct Record {
        std::array<int, int_record> ints{};
        Buckling buckling;
        CVec dsize;
    };
    // Plies first..last (1-based) over the delamination of interface iface.
    auto analyse = [&](int first, int last, int iface) {
        // Column iface - 1 holds the delamination of interface iface, which lies between plies
        // iface and iface + 1.
        const CVec d = plydelamination.col(iface - 1);
        // s.sub takes a 0-based start and a count. For example, plies 3..5 give sub(2, 3).
        const Buckling r = sub_lam_buckling_strain(Vec3{d[0], d[1], d[2]}, Vec3{-1.0, 0.0, 0.0},
                                                   s.sub(first - 1, last - first + 1), plydshape[iface - 1]);
        return r;
    };
    std::ptrdiff_t column = 0;
    auto store = [&](const Record& rec) {
        // A record beyond the lists' columns is not kept.
        if (column >= capacity) return;
        // The real record holds eps, nx relative to comprstrength, nx, the three delamination
        // values and then the six mode values.
        const Vec real = realrec.col(column);
        real[0] = rec.buckling.eps;
        real[1] = rec.buckling.nx / comprstrength;
        real[2] = rec.buckling.nx;
        for (int k = 0; k < 3; ++k) real[3 + k] = rec.dsize[k];
        for (int k = 0; k < 6; ++k) real[6 + k] = rec.buckling.mode[k];
        std::copy(rec.ints.begin(), rec.ints.end(), intrec.col(column).begin());
        ++column;
    };

    // Only the first pass writes epsbuck. Each better candidate overwrites it, so it ends as that
    // pass's minimum.
    double epsbuck = 0.0;
    int first = 1, last = n;
    bool first_pass = true;
    // Every pass removes at least one ply from the window.
    while (last > first) {
        double running = max_eps;
        Record best;
        for (int i = first; i < last; ++i) {
            // i runs from first to last - 1, so both the lower plies first..i and the upper plies
            // i+1..last are non-empty.
            if (!delaminated(plydelamination.col(i - 1))) continue;
            const Buckling lower = analyse(first, i, i);
            // The comparison is strict, so on equal strains the earlier candidate is kept: the
            // lower side before the upper, and the smaller interface first.
            if (lower.eps < running) {
                running = lower.eps;
                best = {{i, first, i, 0}, lower, plydelamination.col(i - 1)};
                if (first_pass) epsbuck = lower.eps;
            }
            const Buckling upper = analyse(i + 1, last, i);
            if (upper.eps < running) {
                running = upper.eps;
                best = {{i, i + 1, last, 1}, upper, plydelamination.col(i - 1)};
                if (first_pass) epsbuck = upper.eps;
            }
        }
        if (!(running < check_eps)) break;
        store(best);
        first_pass = false;
        // An upper buckle keeps plies first..i, and a lower buckle keeps plies i+1..last. For
        // example, window 1..8 with the upper side buckling at interface 3 becomes window 1..3.
        if (best.ints[3] == 1)
            last = best.ints[0];
        else
            first = best.ints[0] + 1;
    }

    // The plies left, over the larger of the bounding delaminations (the
    // upper one on a tie); none bounds them when nothing buckled.
    int bound = 0;
    // Starting below zero lets the upper interface win whenever only it has a non-negative size
    // product.
    double area = -1.0;
    if (first > 1) {
        // Column first - 2 is interface first - 1, just below the window. Column last - 1 is
        // interface last, just above it.
        const CVec d = plydelamination.col(first - 2);
        if (d[0] * d[1] >= 0.0) {
            bound = first - 1;
            area = d[0] * d[1];
        }
    }
    if (last < n) {
        const CVec d = plydelamination.col(last - 1);
        // The >= makes the upper interface win a tie in area.
        if (d[0] * d[1] >= 0.0 && d[0] * d[1] >= area) bound = last;
    }
    if (bound > 0) {
        store({{bound, first, last, 0}, analyse(first, last, bound), plydelamination.col(bound - 1)});
    } else if (column < capacity) {
        const Vec real = realrec.col(column);
        std::fill_n(real.begin(), real_record, 0.0);
        real[1] = 1.0;
        real[2] = comprstrength;
        const VecView<int> ints = intrec.col(column);
        ints[0] = first;
        ints[1] = first;
        ints[2] = last;
        ints[3] = 0;
        epsbuck = 0.0;
    }
    return epsbuck;
}

// Each section isec and damage set idmg owns block idmg + ndmg * isec of nplies - 1 record
// columns. For example, ndmg = 2, isec = 1 and idmg = 0 give block 2. Ply data are strided by
// nplies per section, with 9 elastic values per ply. The delamination data and ply shapes are
// strided by damage set only, so every section reads the same ones. The returned strain is
// discarded.
void buk_data_from_dds(double* bukrealdatalist, int* bukintdatalist, const double* delamdds, const int* plydshape,
                       const double* comprstrength, const double* plyelastic, const double* plyorientation,
                       const double* plythickness, const int* sectionlist, int ndmg, int nplies, int nsec,
                       int defint) {
    const std::ptrdiff_t np = extent(nplies), ncol = extent(nplies - 1), nd = extent(ndmg), ns = extent(nsec);
    // The whole output is preset, so columns and sections that no analysis reaches keep nil and 0.
    std::fill_n(bukintdatalist, int_record * ncol * nd * ns, nil);
    std::fill_n(bukrealdatalist, real_record * ncol * nd * ns, 0.0);
    for (std::ptrdiff_t isec = 0; isec < ns; ++isec) {
        const std::ptrdiff_t used = laminate::used_plies(VecView<const int>(sectionlist + np * isec, np), defint);
        if (used < 0) continue;  // an unused section
        const laminate::Stack stack(CMat(plyelastic + 9 * np * isec, 9, used),
                                    CVec(plyorientation + np * isec, used), CVec(plythickness + np * isec, used));
        for (std::ptrdiff_t idmg = 0; idmg < nd; ++idmg) {
            const std::ptrdiff_t block = idmg + nd * isec;
            delaminated_buckling_analysis(Mat(bukrealdatalist + real_record * ncol * block, real_record, ncol),
                                          MatView<int>(bukintdatalist + int_record * ncol * block, int_record, ncol),
                                          comprstrength[isec], stack, CMat(delamdds + 3 * ncol * idmg, 3, ncol),
                                          VecView<const int>(plydshape + ncol * idmg, ncol));
        }
    }
}

}  // namespace zk::sublaminate

extern "C" {

// A null defint is passed on as zk::not_supplied_int. Every other pointer is dereferenced.
void getbukdatafromdds_(zk::Fixed<double, 12, zk::adjustable, zk::adjustable, zk::adjustable> bukrealdatalist,
                        zk::Fixed<int, 4, zk::adjustable, zk::adjustable, zk::adjustable> bukintdatalist,
                        zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> delamdds, const int* plydshape,
                        const double* comprstrength,
                        zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> plyelastic,
                        const double* plyorientation, const double* plythickness, const int* sectionlist,
                        const int* ndmg, const int* nplies, const int* nsec, const int* defint) noexcept {
    zk::guarded_entry([&] {
        zk::sublaminate::buk_data_from_dds(bukrealdatalist, bukintdatalist, delamdds, plydshape, comprstrength,
                                           plyelastic, plyorientation, plythickness, sectionlist, *ndmg, *nplies,
                                           *nsec, defint ? *defint : zk::not_supplied_int);
    });
}

}  // extern "C"
