// Module materialdata: material tables of every ply of every section, the
// temperature axis and the calibration curves of the resin laws.
//
// Index orders.  Per-ply tables: (slot, ply, section), plies 1..nplies from
// the bottom, sections 1..nsec.  Curve tables: (temperature row 1..ntempdata,
// curve point, column).
//
// Temperature blocks of peprops and psprops.  The leading extent of each
// table is R x ntempdata with a fixed block length R (R_e >= 9 for peprops,
// R_s >= 10 for psprops); block t of a column occupies rows (t-1) R + 1 ..
// t R, whatever the number of values a material gives (a strength block of
// n < 10 values fills rows 1..n of its block and leaves the rest 0).  Block 1
// therefore always starts at row 1: "the first nine (ten) rows" of a column
// are the constants (strengths) at the first temperature, and nothing of
// another temperature or ply.  With one temperature and R_e = 9, R_s = 10 the
// table is exactly the nine-row (ten-row) table per ply and section; for
// every other layout, routines that take the whole table as such a table get
// a compact copy of block 1 (Block1View), never the raw storage.
#pragma once

#include <span>
#include <vector>

#include "core/fortran.hpp"
#include "core/table.hpp"

namespace zk::materialdata {

inline int modelid = 0;      // resin law selector of umat_resin
inline int ntempdata = 0;    // entries of temperatures (>= 1 once a card was read)
inline int nflowdata = 0;    // points of the plastic-flow curve
inline int nsecantdata = 0;  // points of the secant-modulus curve
inline int nalpha1data = 0;  // points of the three coefficient curves of the cubic law
inline int nalpha2data = 0;
inline int nalpha3data = 0;
inline int nnormaldata = 0;  // points of the normal and shear nonlinearity curves
inline int nsheardata = 0;

// (nplies, nsec): material id of ply p of section s; 2147483647 = no material.
inline Table<int, 2> matidlist;
// (5, nplies, nsec): failure-initiation criterion code per failure mode
// (1 general, 2 fibre, 3 matrix, 4 delamination, 5 core); 0 = mode off.
inline Table<int, 3> pfflags;
// (5, nplies, nsec): damage-evolution flag per failure mode, same order.
inline Table<int, 3> peflags;
inline Table<double, 1> regularization;  // (n): viscous regularisation values
// (ntempdata): ascending temperatures in kelvin; one entry 1.797...e308 when none given.
inline Table<double, 1> temperatures;
// (12, nplies, nsec): maximum damage values, two sets of six in the mode order
// general, fibre, matrix, delamination, core, buckled delamination; -1.0 = not supplied.
inline Table<double, 3> pelimits;
// (R_e x ntempdata, nplies, nsec): per temperature block E1, E2, E3, nu12,
// nu13, nu23, G12, G13, G23, rows 10..R_e of a block 0 (see above).
inline Table<double, 3> peprops;
// (R_s x ntempdata, nplies, nsec): per temperature block Xt11, Xt22, Xt33,
// Xc11, Xc22, Xc33, X12, X13, X23, ILSS (positive magnitudes; see above).
inline Table<double, 3> psprops;
inline Table<double, 3> pfprops;  // (R_f, nplies, nsec): fracture toughnesses, card order
inline Table<double, 3> phprops;  // (R_h, nplies, nsec): hygrothermal constants, card order
// (R_d, nplies, nsec): failure-criterion parameters; the first 1.797...e308 ends the list.
inline Table<double, 3> pdprops;
// (R_c, 8, nplies, nsec): cure data in eight groups (1 expansion, 2 shrinkage,
// 3 gel point, 4 enthalpy, 5 transition, 6 cure limits, 7 cure rate, 8 cure
// master curve); the first 1.797...e308 of a group ends its values.
inline Table<double, 4> cuprops;
inline Table<double, 1> r_crit;            // (1): critical stress ratio of the resin fatigue law
inline Table<double, 1> i10;               // (1): the value of "+I10"
inline Table<double, 2> equivalentstress;  // (n, 2): equivalent-stress calibration pairs
// Curve tables (ntempdata, points, columns):
inline Table<double, 3> flowprops;    // (.., nflowdata, 3): plastic strain, two flow parameters
inline Table<double, 3> secantprops;  // (.., nsecantdata, 2): equivalent strain, secant modulus
inline Table<double, 3> normalprops;  // (.., nnormaldata, 2): abscissa, value
inline Table<double, 3> shearprops;   // (.., nsheardata, 2): abscissa, value
inline Table<double, 3> alpha1props;  // (.., nalpha1data, 2): abscissa, value
inline Table<double, 3> alpha2props;  // (.., nalpha2data, 2)
inline Table<double, 3> alpha3props;  // (.., nalpha3data, 2)

inline constexpr int elastic_rows = 9;
inline constexpr int strength_rows = 10;

// Length of one temperature block of peprops or psprops: the leading extent
// over the number of temperatures (at least 1).
inline extent_t block_length(const Table<double, 3>& t, int ntemp) noexcept {
    return t.extent(0) / (ntemp > 1 ? ntemp : 1);
}

// First value of block 1 of the column of ply p, section s (indices from 1),
// or null when the table is absent, the indices are outside it or the column
// is shorter than `rows`.
inline const double* block1(const Table<double, 3>& t, int rows, int p, int s) noexcept {
    if (!t.contains(1, p, s) || t.extent(0) < rows) return nullptr;
    return &t(1, p, s);
}

// Block 1 of a per-ply table as a (rows, nplies, nsec) table: the table's own
// storage when its leading extent is `rows`, else a compact copy (rows beyond
// a shorter column read 0).
class Block1View {
public:
    Block1View(const Table<double, 3>& t, int rows)
        : rows_(rows), plies_(t.extent(1)), sections_(t.extent(2)) {
        if (!t.allocated()) return;
        if (t.extent(0) == rows) {
            direct_ = t.data();
            return;
        }
        copy_.assign(static_cast<std::size_t>(rows * plies_ * sections_), 0.0);
        const extent_t n = t.extent(0) < rows ? t.extent(0) : rows;
        for (extent_t s = 1; s <= sections_; ++s)
            for (extent_t p = 1; p <= plies_; ++p)
                for (extent_t r = 1; r <= n; ++r)
                    copy_[static_cast<std::size_t>((r - 1) + rows * ((p - 1) + plies_ * (s - 1)))] = t(r, p, s);
    }
    const double* data() const noexcept { return direct_ != nullptr ? direct_ : copy_.data(); }
    extent_t rows() const noexcept { return rows_; }
    extent_t plies() const noexcept { return plies_; }
    extent_t sections() const noexcept { return sections_; }
    bool empty() const noexcept { return direct_ == nullptr && copy_.empty(); }

private:
    extent_t rows_, plies_, sections_;
    const double* direct_ = nullptr;
    std::vector<double> copy_;
};

}  // namespace zk::materialdata
