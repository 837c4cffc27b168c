// Ritz coefficient tables and the sub-laminate bending and geometric
// stiffness matrices.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/sublaminate.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/sublaminate.hpp"

namespace zk::sublaminate {

namespace {

// One upper-triangle entry (row, column, 1-based) num/den of a table.
struct Entry {
    // row and col are 1-based and name an upper-triangle entry. table() mirrors each one into the
    // lower triangle.
    int row, col;
    // The value is kept as an exact ratio and divided only in double precision when the table is
    // built.
    long long num, den;
};

// Within each shape, the Ny table is the Nx table with indices 5 and 6 exchanged. Likewise, D22 is
// D11 with the pairs 2/3 and 5/6 exchanged.
inline constexpr Entry ellipse_nx[] = {{1, 1, 1, 3}, {1, 6, 1, 30}, {2, 2, 1, 10}, {3, 3, 1, 30}, {4, 4, 1, 120}, {5, 5, 1, 40}, {6, 6, 1, 120}};
inline constexpr Entry ellipse_ny[] = {{1, 1, 1, 3}, {1, 5, 1, 30}, {2, 2, 1, 30}, {3, 3, 1, 10}, {4, 4, 1, 120}, {5, 5, 1, 120}, {6, 6, 1, 40}};
inline constexpr Entry ellipse_nxy[] = {{1, 4, -1, 30}, {2, 3, 1, 15}, {4, 5, 1, 120}, {4, 6, 1, 120}};
inline constexpr Entry ellipse_d11[] = {{1, 1, 4, 1}, {1, 5, 1, 2}, {1, 6, 1, 2}, {2, 2, 5, 2}, {3, 3, 1, 2}, {4, 4, 1, 4}, {5, 5, 27, 20}, {5, 6, 1, 20}, {6, 6, 3, 20}};
inline constexpr Entry ellipse_d22[] = {{1, 1, 4, 1}, {1, 5, 1, 2}, {1, 6, 1, 2}, {2, 2, 1, 2}, {3, 3, 5, 2}, {4, 4, 1, 4}, {5, 5, 3, 20}, {5, 6, 1, 20}, {6, 6, 27, 20}};
inline constexpr Entry ellipse_d12_66[] = {{1, 1, 8, 3}, {1, 5, 1, 3}, {1, 6, 1, 3}, {2, 2, 1, 1}, {3, 3, 1, 1}, {4, 4, 3, 10}, {5, 5, 11, 30}, {5, 6, 1, 6}, {6, 6, 11, 30}};
inline constexpr Entry ellipse_d16[] = {{2, 3, 2, 1}, {4, 5, 4, 5}, {4, 6, 2, 5}};
inline constexpr Entry ellipse_d26[] = {{2, 3, 2, 1}, {4, 5, 2, 5}, {4, 6, 4, 5}};
// The rectangle tables follow the same pairing between Nx and Ny, and between D11 and D22, as the
// ellipse ones.
inline constexpr Entry rectangle_nx[] = {{1, 1, 32768, 33075}, {1, 6, 32768, 363825}, {2, 2, 32768, 99225}, {3, 3, 32768, 363825}, {4, 4, 32768, 1091475}, {5, 5, 32768, 363825}, {6, 6, 32768, 1576575}};
inline constexpr Entry rectangle_ny[] = {{1, 1, 32768, 33075}, {1, 5, 32768, 363825}, {2, 2, 32768, 363825}, {3, 3, 32768, 99225}, {4, 4, 32768, 1091475}, {5, 5, 32768, 1576575}, {6, 6, 32768, 363825}};
inline constexpr Entry rectangle_nxy[] = {{1, 4, -16384, 99225}, {2, 3, 16384, 99225}, {4, 5, 16384, 1091475}, {4, 6, 16384, 1091475}};
inline constexpr Entry rectangle_d11[] = {{1, 1, 16384, 1575}, {1, 5, 16384, 11025}, {1, 6, 16384, 17325}, {2, 2, 16384, 2205}, {3, 3, 16384, 17325}, {4, 4, 16384, 24255}, {5, 5, 16384, 3675}, {5, 6, 16384, 121275}, {6, 6, 16384, 75075}};
inline constexpr Entry rectangle_d22[] = {{1, 1, 16384, 1575}, {1, 5, 16384, 17325}, {1, 6, 16384, 11025}, {2, 2, 16384, 17325}, {3, 3, 16384, 2205}, {4, 4, 16384, 24255}, {5, 5, 16384, 75075}, {5, 6, 16384, 121275}, {6, 6, 16384, 3675}};
inline constexpr Entry rectangle_d12_66[] = {{1, 1, 65536, 11025}, {2, 2, 65536, 33075}, {3, 3, 65536, 33075}, {4, 4, 65536, 99225}, {5, 5, 65536, 121275}, {6, 6, 65536, 121275}};
inline constexpr Entry rectangle_d16[] = {{1, 4, -32768, 11025}, {2, 3, 32768, 11025}, {4, 5, 32768, 33075}, {4, 6, 32768, 121275}};
inline constexpr Entry rectangle_d26[] = {{1, 4, -32768, 11025}, {2, 3, 32768, 11025}, {4, 5, 32768, 121275}, {4, 6, 32768, 33075}};
// The tangential-rectangle tables keep the same pairing, with the 5/6 and 2/3 slots exchanged
// between their x and y tables.
inline constexpr Entry tangential_nx[] = {{1, 1, 64, 45}, {1, 5, 64, 225}, {1, 6, 64, 315}, {2, 2, 64, 75}, {3, 3, 64, 315}, {4, 4, 64, 525}, {5, 5, 704, 1575}, {5, 6, 64, 1575}, {6, 6, 64, 945}};
inline constexpr Entry tangential_ny[] = {{1, 1, 64, 45}, {1, 5, 64, 315}, {1, 6, 64, 225}, {2, 2, 64, 315}, {3, 3, 64, 75}, {4, 4, 64, 525}, {5, 5, 64, 945}, {5, 6, 64, 1575}, {6, 6, 704, 1575}};
inline constexpr Entry tangential_nxy[] = {{1, 4, -64, 225}, {2, 3, 64, 225}, {4, 5, 64, 1575}, {4, 6, 64, 1575}};
inline constexpr Entry tangential_d11[] = {{1, 1, 64, 15}, {1, 5, 64, 15}, {1, 6, 64, 105}, {2, 2, 64, 5}, {3, 3, 64, 105}, {4, 4, 64, 35}, {5, 5, 448, 25}, {5, 6, 64, 105}, {6, 6, 64, 315}};
inline constexpr Entry tangential_d22[] = {{1, 1, 64, 15}, {1, 5, 64, 105}, {1, 6, 64, 15}, {2, 2, 64, 105}, {3, 3, 64, 5}, {4, 4, 64, 35}, {5, 5, 64, 315}, {5, 6, 64, 105}, {6, 6, 448, 25}};
inline constexpr Entry tangential_d12_66[] = {{1, 1, 64, 9}, {1, 5, 64, 45}, {1, 6, 64, 45}, {2, 2, 64, 15}, {3, 3, 64, 15}, {4, 4, 64, 25}, {5, 5, 704, 315}, {5, 6, 64, 225}, {6, 6, 704, 315}};
inline constexpr Entry tangential_d16[] = {{1, 4, -64, 15}, {2, 3, 64, 15}, {4, 5, 64, 25}, {4, 6, 64, 105}};
inline constexpr Entry tangential_d26[] = {{1, 4, -64, 15}, {2, 3, 64, 15}, {4, 5, 64, 105}, {4, 6, 64, 25}};

// Unlisted entries stay zero, and a diagonal entry is written twice with the same value. For
// example, {1, 6, 1, 30} sets (0, 5) and (5, 0) to 1/30.
constexpr Mat6 table(std::span<const Entry> entries) {
    Mat6 m{};
    for (const Entry& e : entries) {
        const double v = static_cast<double>(e.num) / static_cast<double>(e.den);
        m(e.row - 1, e.col - 1) = v;
        m(e.col - 1, e.row - 1) = v;
    }
    return m;
}

// [shape - 1][table]: Nx, Ny, Nxy, D11, D22, D12 + 2 D66, D16, D26.
constexpr Mat6 tables[3][8] = {
    {table(ellipse_nx), table(ellipse_ny), table(ellipse_nxy), table(ellipse_d11), table(ellipse_d22),
     table(ellipse_d12_66), table(ellipse_d16), table(ellipse_d26)},
    {table(rectangle_nx), table(rectangle_ny), table(rectangle_nxy), table(rectangle_d11), table(rectangle_d22),
     table(rectangle_d12_66), table(rectangle_d16), table(rectangle_d26)},
    {table(tangential_nx), table(tangential_ny), table(tangential_nxy), table(tangential_d11),
     table(tangential_d22), table(tangential_d12_66), table(tangential_d16), table(tangential_d26)},
};

// Slot 0..2 of a geometric code, -1 for an unknown one.
constexpr int kg_slot(int code) noexcept {
    // Both codes of each pair select the same geometric slot: 0 for Nx, 1 for Ny and 2 for Nxy.
    switch (code) {
    case 1: case 11: return 0;
    case 2: case 22: return 1;
    case 3: case 33: return 2;
    default: return -1;
    }
}

// Slot 3..7 of a bending code, -1 for an unknown one.
constexpr int kk_slot(int code) noexcept {
    // The bending slots start at 3 because tables[shape - 1] holds the three geometric tables
    // first. For example, codes 4 and 16 both select slot 6 (D16).
    switch (code) {
    case 1: case 11: return 3;
    case 2: case 22: return 4;
    case 3: case 33: return 5;
    case 4: case 16: return 6;
    case 5: case 26: return 7;
    default: return -1;
    }
}

// shape must already be a valid table row, because only slot is checked here. On an unknown code
// the output is zeroed, error -2 is reported and false is returned.
bool fill(Mat6& out, int shape, int slot, const char* message) noexcept {
    if (slot < 0) {
        out = Mat6{};
        errorhandling::report_error(-2, message);
        return false;
    }
    out = tables[shape - 1][slot];
    return true;
}

// Shapes 0 to 3 pass. Any other value reports -2, and the caller then returns a zero matrix.
bool valid_shape(int dshape, const char* message) noexcept {
    if (dshape >= 0 && dshape <= 3) return true;
    errorhandling::report_error(-2, message);
    return false;
}

// Mat6 is indexed flat over its 36 entries, so this is the element-wise m += f * t.
void add_scaled(Mat6& m, const Mat6& t, double f) noexcept {
    for (int i = 0; i < 36; ++i) m[i] += f * t[i];
}

constexpr const char* kk_message =
    "Error: Default case in subroutine GetSubKK. DShape has to be an integer between";
constexpr const char* kg_message =
    "Error: Default case in subroutine GetSubKG. DShape has to be an integer between";

}  // namespace

// A shape outside the table range gives a zero matrix and false without reporting anything.
// Otherwise fill reports the unknown-code case with the message for this kind and shape.
bool coefficient_table(Mat6& out, int shape, Table which, int code) noexcept {
    // Messages by table kind and shape, cut to the message field.
    static constexpr const char* messages[2][3] = {
        {"Error: Default case in subroutine GetKGEllipse. Please check your input paramete",
         "Error: Default case in subroutine GetKGRectangle. Please check your input parame",
         "Error: Default case in subroutine GetKGRectTang. Please check your input paramet"},
        {"Error: Default case in subroutine GetKKEllipse. Please check your input paramete",
         "Error: Default case in subroutine GetKKRectangle. Please check your input parame",
         "Error: Default case in subroutine GetKKRectTang. Please check your input paramet"}};
    if (shape < ellipse || shape > tangential_rectangle) {  // no table: nothing to name
        out = Mat6{};
        return false;
    }
    const bool bending = which == Table::bending;
    // bending converts to 0 or 1 and picks the message row: geometric first, bending second.
    return fill(out, shape, bending ? kk_slot(code) : kg_slot(code), messages[bending][shape - 1]);
}

// kk = D11 b/a^3 T11 + D22 a/b^3 T22 + (D12 + 2 D66)/(a b) T12_66 + D16/a^2 T16 + D26/b^2 T26,
// taken from dred. For example, a = b = 10 and D11 = 1000 give a T11 factor of 1000 * 10 / 1000 =
// 10.
Mat6 sub_kk(const Mat3& dred, double a, double b, int dshape) noexcept {
    Mat6 kk{};
    // When dshape is none or out of range, the result is the zero matrix. Only the out-of-range
    // case reports an error.
    if (dshape == none || !valid_shape(dshape, kk_message)) return kk;
    const Mat6(&t)[8] = tables[dshape - 1];
    add_scaled(kk, t[3], dred(0, 0) * b / (a * a * a));
    add_scaled(kk, t[4], dred(1, 1) * a / (b * b * b));
    add_scaled(kk, t[5], (dred(0, 1) + 2.0 * dred(2, 2)) / (a * b));
    add_scaled(kk, t[6], dred(0, 2) / (a * a));
    add_scaled(kk, t[7], dred(1, 2) / (b * b));
    return kk;
}

// Only the upper-left 3 x 3 membrane blocks of abdinv and abd are used. The load is turned into
// strains and then into membrane forces, and these scale the Nx, Ny and Nxy tables.
Mat6 sub_kg(const Vec3& nglob, const Mat6& abd, const Mat6& abdinv, double a, double b, double dangle,
            int dshape) noexcept {
    Mat6 kg{};
    if (dshape == none || !valid_shape(dshape, kg_message)) return kg;
    // The load in the delamination axes (stress transformation).
    Mat3 t;
    // dangle is in degrees and is converted to radians here.
    lamina::nye_transformation(t, dangle * std::numbers::pi / 180.0, 3, 0, 0);
    Vec3 nrot{}, e{}, n{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) nrot[i] += t(i, k) * nglob[k];
    // Membrane strains of the load, then the membrane forces of the sub-laminate.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) e[i] += abdinv(i, k) * nrot[k];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) n[i] += abd(i, k) * e[k];
    const Mat6(&tb)[8] = tables[dshape - 1];
    // Nx is scaled by b/a and Ny by a/b. For example, a = 20, b = 10 and n[0] = -5 give a factor
    // of -2.5.
    add_scaled(kg, tb[0], b / a * n[0]);
    add_scaled(kg, tb[1], a / b * n[1]);
    add_scaled(kg, tb[2], n[2]);
    return kg;
}

}  // namespace zk::sublaminate

namespace {

// The matrix is stored whether or not coefficient_table found a table. On failure it holds zeros.
void table_entry(zk::Fixed<double, 6, 6> out, const int* code, int shape, zk::sublaminate::Table which) noexcept {
    zk::guarded_entry([&] {
        zk::Mat6 m;
        zk::sublaminate::coefficient_table(m, shape, which, *code);
        zk::store(out, m);
    });
}

}  // namespace

extern "C" {

using zk::sublaminate::Table;
using Coefficients = zk::Fixed<double, 6, 6>;
// Shapes 1, 2 and 3 select the ellipse, rectangle and tangential-rectangle rows of tables, in that
// order.
void getkkellipse_(Coefficients kk, const int* kktype) noexcept { table_entry(kk, kktype, 1, Table::bending); }
void getkkrectangle_(Coefficients kk, const int* kktype) noexcept { table_entry(kk, kktype, 2, Table::bending); }
void getkkrecttang_(Coefficients kk, const int* kktype) noexcept { table_entry(kk, kktype, 3, Table::bending); }
void getkgellipse_(Coefficients kg, const int* kgtype) noexcept { table_entry(kg, kgtype, 1, Table::geometric); }
void getkgrectangle_(Coefficients kg, const int* kgtype) noexcept { table_entry(kg, kgtype, 2, Table::geometric); }
void getkgrecttang_(Coefficients kg, const int* kgtype) noexcept { table_entry(kg, kgtype, 3, Table::geometric); }

// dred is read into a Mat3, and the result is written back through the 6 x 6 view.
void getsubkk_(zk::Fixed<double, 6, 6> subkk, zk::Fixed<const double, 3, 3> dred, const double* a, const double* b,
               const int* dshape) noexcept {
    zk::guarded_entry([&] {
        const zk::Mat6 m = zk::sublaminate::sub_kk(zk::load<zk::Mat3>(dred), *a, *b, *dshape);
        zk::store(subkk, m);
    });
}

// Every array is copied into fixed-size values before sub_kg runs, and the result is stored back
// into subkg.
void getsubkg_(zk::Fixed<double, 6, 6> subkg, zk::Fixed<const double, 3> nglob, zk::Fixed<const double, 6, 6> abd,
               zk::Fixed<const double, 6, 6> abdinv, const double* a, const double* b, const double* dangle,
               const int* dshape) noexcept {
    zk::guarded_entry([&] {
        const zk::Mat6 m = zk::sublaminate::sub_kg(zk::load<zk::Vec3>(nglob), zk::load<zk::Mat6>(abd),
                                                   zk::load<zk::Mat6>(abdinv), *a, *b, *dangle, *dshape);
        zk::store(subkg, m);
    });
}

}  // extern "C"
