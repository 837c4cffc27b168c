// The damage data sets: predefined damage extents per ply and mode, their
// growth from failed points, and the marking of the points that lie in them
// (with the knock-down of buckled sub-laminates).
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/bukdata.hpp"
#include "core/damagedata.hpp"
#include "core/datahandling.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/materialdata.hpp"
#include "core/sectiondata.hpp"
#include "failure/damage/damage.hpp"
#include "failure/delamination/sublaminate.hpp"
#include "numerics/imageprocessing.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/damage.hpp"

namespace zk::damage {

namespace {

// -3 with "<routine>: <what> <value>".
void refuse(std::string_view routine, std::string_view what, long value) noexcept {
    // Reports code -3 with a message built from the routine name and the text of what was refused.
    // Both are passed as a length and a pointer through %.*s, so neither string_view needs a
    // terminating null.
    errorhandling::report(-3, "%.*s: %.*s %ld", static_cast<int>(routine.size()), routine.data(),
                          static_cast<int>(what.size()), what.data(), value);
}
// -3 with "<routine>: table <name> not allocated".
void absent(std::string_view routine, std::string_view name) noexcept {
    errorhandling::report(-3, "%.*s: table %.*s not allocated", static_cast<int>(routine.size()), routine.data(),
                          static_cast<int>(name.size()), name.data());
}

// Whether index k (1-based) lies in 1..n; else -3 naming it.
bool within(std::string_view routine, std::string_view what, long k, long n) noexcept {
    // The check is 1-based and inclusive, so n = 0 refuses every k. On failure it reports k
    // itself, which lets the message show the offending index.
    if (k >= 1 && k <= n) return true;
    refuse(routine, what, k);
    return false;
}

// Ply ilay of section isec in the orientation table.
bool ply_in_sections(std::string_view routine, int ilay, int isec) noexcept {
    // Checks that the table is allocated, then ilay against the ply extent and isec against the
    // section extent. The && stops at the first failure, so only one message is reported per call.
    const auto& t = sectiondata::plyorientation;
    if (!t.allocated()) {
        absent(routine, "plyorientation");
        return false;
    }
    return within(routine, "ply index outside the section tables, ilay =", ilay, t.extent(0)) &&
           within(routine, "section index outside the section tables, isec =", isec, t.extent(1));
}

// An extent table holding the half-axes of ply (or interface) k of damages
// 1..ndmg.
bool extent_table(std::string_view routine, std::string_view name, const Table<double, 3>& t, int k,
                  int ndmg) noexcept {
    // Rows 1 and 2 of each column hold the two half-axes, so a table needs at least two rows. k is
    // then checked against the ply extent and ndmg against the damage extent; update_dds passes
    // its single damage index idmg as ndmg.
    if (!t.allocated()) {
        absent(routine, name);
        return false;
    }
    if (t.extent(0) < 2) {
        refuse(routine, "extent table with too few rows, rows =", static_cast<long>(t.extent(0)));
        return false;
    }
    return within(routine, "ply index outside the damage data set, ilay =", k, t.extent(1)) &&
           within(routine, "damage index outside the damage data set, idmg =", ndmg, t.extent(2));
}

// Column j of a 3 x 3 frame.
Vec3 column(const Mat3& m, int j) noexcept { return {m(0, j), m(1, j), m(2, j)}; }

// The frame of a ply: the in-plane columns of refcos turned by the ply's
// orientation about the normal (column 3).
Mat3 ply_frame(const Mat3& refcos, double orientation_d, bool normal_from_cross) noexcept {
    // Only the two in-plane columns are turned; the normal is the rotation axis. With
    // normal_from_cross the third column becomes a × b (update_dds). Without it, refcos's own
    // normal is kept (damage_from_dds).
    const Vec3 normal = column(refcos, 2);
    const Vec3 a = math::coordinate_rotation(normal, column(refcos, 0), orientation_d);
    const Vec3 b = math::coordinate_rotation(normal, column(refcos, 1), orientation_d);
    const Vec3 n = normal_from_cross ? math::cross_product(a, b) : normal;
    // f holds a, b and n as its columns, in that order.
    Mat3 f;
    for (int i = 0; i < 3; ++i) {
        f(i, 0) = a[i];
        f(i, 1) = b[i];
        f(i, 2) = n[i];
    }
    return f;
}

}  // namespace

// Grows the half-axes so they reach the given point; they are never reduced. The negated test also
// returns on NaN, so an unset damage value leaves halfaxis untouched.
void extent_of_projected_damage(Vec2& halfaxis, const Vec3& gpcoords, const Vec3& refcoords,
                                const Mat3& refcos, double theta_d, double mdmg) noexcept {
    if (!(mdmg >= 1.0)) return;
    // d is the point's offset from the reference point, in global components.
    const Vec3 d{gpcoords[0] - refcoords[0], gpcoords[1] - refcoords[1], gpcoords[2] - refcoords[2]};
    const Vec3 e1 = column(refcos, 0), e2 = column(refcos, 1), e3 = column(refcos, 2);
    const Vec3 p = math::coordinate_projection(e1, e2, d, refcoords);
    // t maps the projected offset p into the components of the frame e1, e2, e3.
    const Mat3 t = math::transformation_matrix(e1, e2, e3);
    Vec3 w{};
    for (int i = 0; i < 3; ++i) w[i] = t(i, 0) * p[0] + t(i, 1) * p[1] + t(i, 2) * p[2];
    // turned about the normal, which is the third axis of the frame's own
    // components
    const Mat3 r = math::rotation_matrix({0.0, 0.0, 1.0}, theta_d * math::deg_to_rad);
    for (int k = 0; k < 2; ++k) {
        // v is the component along the k-th axis of the turned frame. Example: with halfaxis (2,
        // 1) and v = 3 for k = 0 and -0.5 for k = 1, the result is (3, 1).
        const double v = r(0, k) * w[0] + r(1, k) * w[1] + r(2, k) * w[2];  // (R^T w)_k
        halfaxis[k] = std::max(halfaxis[k], std::abs(v));
    }
}

// skip answers false before any table is read. When the outline table holds a polygon for this
// ply, mode and damage, that polygon decides. Otherwise the point is tested against the ellipse of
// half-axes a and b.
bool point_in_damage(const Vec3& point, const DamageExtent& e, int modeid, int dmgid, int layid,
                     bool skip) {
    if (skip) return false;
    const auto& outlines = damagedata::dmgpoints;
    if (outlines.allocated()) {
        constexpr std::string_view routine = "PointInDamage";
        // A mode, ply or damage outside the outline table reports -3 and answers false. The
        // ellipse test is not tried in that case.
        if (!within(routine, "ply index outside the outlines, layid =", layid, outlines.extent(1)) ||
            !within(routine, "mode outside the outlines, modeid =", modeid, outlines.extent(2)) ||
            !within(routine, "damage index outside the outlines, dmgid =", dmgid, outlines.extent(3)))
            return false;
        // count is the number of values before the first largest_double filler in the column. For
        // n = 0 the null column is never read.
        const std::ptrdiff_t n = outlines.extent(0);
        const double* column = n > 0 ? &outlines(1, layid, modeid, dmgid) : nullptr;
        std::ptrdiff_t count = 0;
        while (count < n && column[count] != largest_double) ++count;
        // Values come in triplets, so more than five values means at least two whole triplets.
        // Example: count 9 gives m = 3 vertices, while count 10 also gives 3 and the partial
        // triplet is dropped. With five or fewer values the ellipse test below is used.
        if (count > 5) {
            // vertices: the second and third value of every triplet
            const std::ptrdiff_t m = count / 3;
            SmallBuffer<double, 64> xx(m), yy(m);
            for (std::ptrdiff_t k = 0; k < m; ++k) {
                xx[k] = column[3 * k + 1];
                yy[k] = column[3 * k + 2];
            }
            // The point is carried into the damage plane using the damage frame, origin and angle,
            // to match the vertex coordinates.
            const auto xy =
                imageprocessing::point_on_xy_plane(point, e.dmgorigin, e.dmgcos, e.dmgangle);
            // Any non-negative result from polygon counts as inside.
            return imageprocessing::polygon(xy[0], xy[1], CVec(xx.data(), m), CVec(yy.data(), m)) >= 0.0;
        }
    }
    // The ellipse is turned by the damage angle plus the ply angle.
    return imageprocessing::projected_point_in_shape(point, e.a, e.b, e.dmgangle + e.plyangle, e.dmgorigin, e.dmgcos,
                                                      1);
}

// The state values sdv are read in the order general, fibre, matrix, delamination, core. Each
// value of at least 1 widens that mode's half-axes for ply ilay and damage idmg so they reach the
// point gpcoords.
void update_dds(const SVec<5>& sdv, const Vec3& gpcoords, const Vec3& refcoords, const Mat3& refcos, int ilay,
                int isec, int idmg) noexcept {
    using namespace damagedata;
    constexpr std::string_view routine = "UpdateDDS";
    if (!ply_in_sections(routine, ilay, isec)) return;
    const double orientation = sectiondata::plyorientation(ilay, isec);
    const Mat3 g = ply_frame(refcos, orientation, true);
    // The tables are allocated on first use. They are still checked by extent_table below, like
    // tables that already existed.
    if (!damagedds.allocated())
        datahandling::allocate_damage_data(sectiondata::nplies, sectiondata::nsec, ndmg);
    // the interface above the ply exists below the top ply only
    const bool interface = ilay < sectiondata::nplies;
    struct ModeTable {
        Table<double, 3>* table;
        std::string_view name;
    };
    // The nullptr entry drops delamination for the top ply. Its sdv[3] is then ignored by the loop
    // below.
    const ModeTable tables[5] = {{&generaldds, "generaldds"},
                                 {&fiberdds, "fiberdds"},
                                 {&matrixdds, "matrixdds"},
                                 {interface ? &delamdds : nullptr, "delamdds"},
                                 {&coredds, "coredds"}};
    // Every table is checked before any is written, so a bad index leaves all of them unchanged.
    for (const ModeTable& m : tables)
        if (m.table && !extent_table(routine, m.name, *m.table, ilay, idmg)) return;
    for (int k = 0; k < 5; ++k) {
        if (!tables[k].table || !(sdv[k] >= 1.0)) continue;
        Table<double, 3>& t = *tables[k].table;
        // Rows 1 and 2 hold the two half-axes. They are read, grown and written back together.
        Vec2 h{t(1, ilay, idmg), t(2, ilay, idmg)};
        extent_of_projected_damage(h, gpcoords, refcoords, g, orientation, sdv[k]);
        t(1, ilay, idmg) = h[0];
        t(2, ilay, idmg) = h[1];
    }
}

namespace {

// The routine name used in every message of damage_from_dds and build_buckling_records.
constexpr std::string_view from_dds = "GetDamageFromDDS";

// The buckling tables are rebuilt while every entry is 0. A table with no entries also counts as
// all zero.
bool all_zero(const Table<double, 4>& t) noexcept {
    const auto s = t.span();
    return std::all_of(s.begin(), s.end(), [](double v) { return v == 0.0; });
}

// The buckling records of every damage and section, for the stack tables of
// nplies plies and nsec sections; row 3 of delamdds first receives the
// orientation of each ply of section isec.  The tables are copied to the
// compact layout of the buckling analysis (nine elastic rows of the first
// temperature block) and the records copied back.
bool build_buckling_records(int isec, int nplies, int nsec, int ndmg) {
    using namespace sectiondata;
    using materialdata::matidlist;
    using materialdata::peprops;
    auto& real = bukdata::bukrealdatalist;
    auto& ints = bukdata::bukintdatalist;
    auto& delam = damagedata::delamdds;
    // m is the number of interfaces between the nplies plies.
    const int m = nplies - 1;
    struct Need {
        bool ok;
        std::string_view name;
    };
    // Each table must reach nplies plies and nsec sections. peprops must also reach nine elastic
    // rows.
    const Need needs[] = {{xcstrength.contains(nsec), "xcstrength"},
                          {peprops.contains(9, nplies, nsec), "peprops"},
                          {plyorientation.contains(nplies, nsec), "plyorientation"},
                          {plythickness.contains(nplies, nsec), "plythickness"},
                          {matidlist.contains(nplies, nsec), "matidlist"}};
    // The first table that falls short is named and nothing is written.
    for (const Need& n : needs) {
        if (n.ok) continue;
        refuse(from_dds, errorhandling::ErrorText("%.*s does not cover the sections, nsec =",
                                                  static_cast<int>(n.name.size()), n.name.data()),
               nsec);
        return false;
    }
    // Row 3 of every damage's interface column takes the orientation of the ply below, taken from
    // section isec only.
    for (int d = 1; d <= ndmg; ++d)
        for (int i = 1; i <= m; ++i) delam(3, i, d) = plyorientation(i, isec);

    const std::size_t np = nplies, ns = nsec, nd = ndmg, nm = m;
    // Tables are packed by ply first, then section. Example: for np = 4, ply index p = 2 in
    // section s = 1 sits at 6, and its nine elastic values start at 54.
    std::vector<double> elastic(9 * np * ns), orientation(np * ns), thickness(np * ns);
    std::vector<int> sections(np * ns);
    for (std::size_t s = 0; s < ns; ++s)
        for (std::size_t p = 0; p < np; ++p) {
            const int ip = static_cast<int>(p) + 1, is = static_cast<int>(s) + 1;
            for (int r = 0; r < 9; ++r) elastic[9 * (p + np * s) + r] = peprops(r + 1, ip, is);
            orientation[p + np * s] = plyorientation(ip, is);
            thickness[p + np * s] = plythickness(ip, is);
            sections[p + np * s] = matidlist(ip, is);
        }
    // Each interface of each damage gets three values, rows 1 to 3 of delamdds, at r + 3 (i + nm
    // d).
    std::vector<double> delamination(3 * nm * nd);
    for (std::size_t d = 0; d < nd; ++d)
        for (std::size_t i = 0; i < nm; ++i)
            for (int r = 0; r < 3; ++r)
                delamination[r + 3 * (i + nm * d)] =
                    delam(r + 1, static_cast<int>(i) + 1, static_cast<int>(d) + 1);
    const std::vector<int> shapes(nm * nd, sublaminate::ellipse);  // every delamination an ellipse
    std::vector<double> realrec(sublaminate::real_record * nm * nd * ns);
    std::vector<int> intrec(sublaminate::int_record * nm * nd * ns);
    // The sub-laminate analysis fills realrec and intrec with one record per interface, damage and
    // section.
    sublaminate::buk_data_from_dds(realrec.data(), intrec.data(), delamination.data(), shapes.data(),
                                   &xcstrength(1), elastic.data(), orientation.data(), thickness.data(),
                                   sections.data(), ndmg, nplies, nsec);
    for (std::size_t s = 0; s < ns; ++s)
        for (std::size_t d = 0; d < nd; ++d)
            for (std::size_t i = 0; i < nm; ++i) {
                // col orders records by interface, then damage, then section. Example: nm = 3 and
                // nd = 2 put i = 1, d = 1, s = 1 at col 1 + 3 (1 + 2) = 10.
                const std::size_t col = i + nm * (d + nd * s);
                const int ii = static_cast<int>(i) + 1, id = static_cast<int>(d) + 1, is = static_cast<int>(s) + 1;
                for (int r = 0; r < sublaminate::real_record; ++r)
                    real(r + 1, ii, id, is) = realrec[sublaminate::real_record * col + r];
                for (int r = 0; r < sublaminate::int_record; ++r)
                    ints(r + 1, ii, id, is) = intrec[sublaminate::int_record * col + r];
            }
    return true;
}

}  // namespace

// Raises the first six state values for each damage that contains the point. A buckled
// sub-laminate that holds ply ilay lowers the knock-down in slot 12.
void damage_from_dds(Vec sdv, const Vec3& gpcoords, const Mat3& refcos, int ilay, int isec) {
    using namespace damagedata;
    const int nd = ndmg;
    if (nd <= 0) return;  // no damage: nothing is read
    if (!ply_in_sections(from_dds, ilay, isec)) return;
    const auto& orientation = sectiondata::plyorientation;
    // Each damage's column of dmgplane starts with its origin, so at least three rows are needed.
    // At least ndmg columns are also needed.
    if (!dmgplane.allocated()) return absent(from_dds, "dmgplane");
    if (dmgplane.extent(0) < 3) return refuse(from_dds, "too few rows in dmgplane, rows =", dmgplane.extent(0));
    if (!within(from_dds, "fewer damage positions than damages, ndmg =", nd, dmgplane.extent(1))) return;
    struct ModeTable {
        const Table<double, 3>& table;
        std::string_view name;
        int mode;
    };
    // The order fixes the flag slots: the first three entries map to slots 0 to 2, and coredds to
    // slot 4.
    const ModeTable plies[] = {{generaldds, "generaldds", general},
                               {fiberdds, "fiberdds", fibre},
                               {matrixdds, "matrixdds", matrix},
                               {coredds, "coredds", core}};
    // Modes whose tables are not allocated are skipped here and in the loop below.
    for (const ModeTable& m : plies)
        if (m.table.allocated() && !extent_table(from_dds, m.name, m.table, ilay, nd)) return;

    // delaminations and the buckling records of interfaces 1..n-1
    const bool delaminations = delamdds.allocated();
    const int n = sectiondata::nplies;
    const int interfaces = static_cast<int>(extent(n - 1));
    const auto& real = bukdata::bukrealdatalist;
    const auto& ints = bukdata::bukintdatalist;
    if (delaminations && interfaces > 0) {
        if (!bukdata::bukrealdatalist.allocated()) return absent(from_dds, "bukrealdatalist");
        if (!bukdata::bukintdatalist.allocated()) return absent(from_dds, "bukintdatalist");
        // The tables are checked for section isec first. Building the records needs every section,
        // which is checked next.
        if (!delamdds.contains(3, interfaces, nd) || !real.contains(sublaminate::real_record, interfaces, nd, isec) ||
            !ints.contains(sublaminate::int_record, interfaces, nd, isec) ||
            orientation.extent(0) < interfaces)
            return refuse(from_dds, "delamination or buckling tables do not cover the interfaces, nplies =", n);
        // The records are built once for all sections, the first time the real table is found all
        // zero.
        if (all_zero(real)) {
            if (!real.contains(sublaminate::real_record, interfaces, nd, sectiondata::nsec) ||
                !ints.contains(sublaminate::int_record, interfaces, nd, sectiondata::nsec))
                return refuse(from_dds, "buckling tables do not cover the sections, nsec =", sectiondata::nsec);
            if (!build_buckling_records(isec, n, sectiondata::nsec, nd)) return;
        }
    }

    // The ply's frame keeps refcos's normal unchanged.
    const Mat3 f = ply_frame(refcos, orientation(ilay, isec), false);
    const double plyangle = orientation(ilay, isec);
    Vec6 flags;
    // Flags start from the stored values, so a damage can only raise a slot.
    std::copy_n(sdv.begin(), 6, flags.begin());
    double knockdown = 1.0;  // of the last buckled sub-laminate hit
    for (int d = 1; d <= nd; ++d) {
        const double* position = &dmgplane(1, d);
        // the in-plane angle: the last entry before the first filler
        const std::ptrdiff_t rows = dmgplane.extent(0);
        std::ptrdiff_t filler = 0;
        while (filler < rows && position[filler] != -largest_double) ++filler;
        const double angle = filler > 0 ? position[filler - 1] : 0.0;
        const Vec3 origin = load<Vec3>(position);
        auto hit = [&](const Table<double, 3>& t, int k, int mode, double ply_angle) {
            // Rows 1 and 2 of column (k, d) are the half-axes of the ellipse.
            const DamageExtent e{f, origin, angle, ply_angle, t(1, k, d), t(2, k, d)};
            return point_in_damage(gpcoords, e, mode, d, ilay);
        };
        for (int m = 0; m < 3; ++m)
            if (plies[m].table.allocated() && hit(plies[m].table, ilay, plies[m].mode, plyangle)) flags[m] = 1.0;
        if (delaminations) {
            for (int i = 1; i <= interfaces; ++i) {
                // The delamination slot is set only for the interface directly above this ply.
                if (i == ilay && hit(delamdds, i, delam, plyangle)) flags[3] = 1.0;
                // Row 1 of the integer record names interface j.
                const int j = ints(1, i, d, isec);
                // no record (-1, or a column the analysis left empty), and
                // the record of the intact stack, which names no interface
                if (j == -1 || j == 0) continue;
                if (real(1, i, d, isec) == 0.0 && real(2, i, d, isec) == 1.0) continue;
                // An out-of-range j reports -3 and returns before sdv is written. Flags found
                // earlier in this call are then not kept.
                if (!within(from_dds, "buckling record names an interface outside the stack, j =", j, interfaces))
                    return;
                // Rows 2 and 3 of the integer record bound the plies of the sub-laminate. The
                // point is tested against interface j's ellipse, turned by ply j's orientation.
                if (ilay >= ints(2, i, d, isec) && ilay <= ints(3, i, d, isec) &&
                    hit(delamdds, j, delam, orientation(j, isec))) {
                    flags[5] = 1.0;
                    knockdown = real(2, i, d, isec);  // the last hit counts
                }
            }
        }
        if (plies[3].table.allocated() && hit(coredds, ilay, core, plyangle)) flags[4] = 1.0;
    }
    // Slots 0 to 5 only rise, so a damaged point is never cleared.
    for (int k = 0; k < 6; ++k) sdv[k] = std::max(sdv[k], flags[k]);
    // a stored knock-down is kept: the slot never rises above its value
    if (delaminations) sdv[11] = std::min({sdv[11], 1.0, knockdown});
}

}  // namespace zk::damage

extern "C" {

// The half-axes are copied in, grown and copied back. Only halfaxis is written.
void getextentofprojecteddamage_(zk::Fixed<double, 2> halfaxis, zk::Fixed<const double, 3> gpcoords,
                                 zk::Fixed<const double, 3> refcoords, zk::Fixed<const double, 3, 3> refcos,
                                 const double* theta, const double* mdmg) noexcept {
    zk::guarded_entry([&] {
        zk::Vec2 h{halfaxis[0], halfaxis[1]};
        using zk::load;
        zk::damage::extent_of_projected_damage(h, load<zk::Vec3>(gpcoords), load<zk::Vec3>(refcoords),
                                               load<zk::Mat3>(refcos), *theta, *mdmg);
        halfaxis[0] = h[0];
        halfaxis[1] = h[1];
    });
}

// A nonzero skip turns into true and answers false before any table is read.
zk::lgl pointindamage_(zk::Fixed<const double, 3> point, zk::Fixed<const double, 3, 3> dmgcos,
                       zk::Fixed<const double, 3> dmgorigin, const double* dmgangle, const double* plyangle,
                       const double* a, const double* b, const int* modeid, const int* dmgid, const int* layid,
                       const zk::lgl* skip) noexcept {
    return zk::guarded_value(zk::false_v, [&] {
        using zk::load;
        const zk::damage::DamageExtent e{load<zk::Mat3>(dmgcos), load<zk::Vec3>(dmgorigin), *dmgangle, *plyangle, *a,
                                         *b};
        return zk::to_lgl(zk::damage::point_in_damage(load<zk::Vec3>(point), e, *modeid, *dmgid, *layid, *skip != 0));
    });
}

// *ierror is always set to 0. Refusals are reported through errorhandling instead.
void updatedds_(int* ierror, zk::Fixed<const double, 5> sdv, zk::Fixed<const double, 3> gpcoords,
                zk::Fixed<const double, 3> refcoords, zk::Fixed<const double, 3, 3> refcos, const int* ilay,
                const int* isec, const int* idmg) noexcept {
    zk::guarded_entry([&] {
        *ierror = 0;
        using zk::load;
        zk::damage::update_dds(load<zk::SVec<5>>(sdv), load<zk::Vec3>(gpcoords), load<zk::Vec3>(refcoords),
                               load<zk::Mat3>(refcos), *ilay, *isec, *idmg);
    });
}

// sdv holds 12 values: slots 1 to 6 are the flags and slot 12 is the knock-down.
void getdamagefromdds_(zk::Fixed<double, 12> sdv, zk::Fixed<const double, 3> gpcoords,
                       zk::Fixed<const double, 3, 3> refcos, const int* ilay, const int* isec) noexcept {
    zk::guarded_entry([&] {
        zk::damage::damage_from_dds(zk::Vec(sdv, 12), zk::load<zk::Vec3>(gpcoords), zk::load<zk::Mat3>(refcos), *ilay,
                                    *isec);
    });
}

}  // extern "C"
