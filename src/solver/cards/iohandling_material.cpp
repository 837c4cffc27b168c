// The material card "MaterialCard": per material block the ply properties,
// the temperature factors, the resin calibration curves and single values
// and the curing data.
//
// Three passes over the card: sizes (the largest block of every counted
// keyword), the temperature axis (the ascending union of the materials'
// temperature lists) and values.  In the value pass a block's data are held
// until its "++End Material" and stored then, in a fixed order; a block that
// is not closed (the last one of the file, or one interrupted by another
// "++Begin Material") stores nothing, and neither does a block whose id text
// holds no integer (an error is recorded).  Every pass sees the same blocks.
//
// One temperature count: ntempdata, the length of the axis (1 when the card
// has no temperature list; temperatures then holds one not-supplied marker),
// sizes and indexes every table.  Block t of a peprops or psprops column
// starts at row (t - 1) R + 1 with R = first extent / ntempdata.
//
// Undefined values are defined: curve points, curve rows and entries of
// regularization and equivalentstress that no block gives are 0 (when the
// reader allocates them); an empty "+Temperature", "+ModelID", "+I10" or
// "TYPE=Ratio" block is ignored; a keyword repeated within a block replaces
// the earlier block; a data block with a read error stores nothing.
//
// Tables that exist before the call keep their extents (when peprops
// exists; after the job-end release every surviving member is created again
// with the card's extents).  A write that a table cannot hold is clipped and
// recorded (-3) naming the table and its extents; a block longer than a
// single-value or fixed destination is clipped with a note (-2).
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <vector>

#include "core/entry.hpp"
#include "core/materialdata.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/cards/iohandling.hpp"
#include "zelkor_entries/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
namespace md = zk::materialdata;

namespace {

constexpr const char* routine = "GetMaterialDataFromFile";
constexpr std::string_view block_end = "*+";

// ---- keywords -----------------------------------------------------------------

enum class Key {
    none, begin, end,
    modelid, temperature, elastic, strength, hygrothermal, fracture,
    initiation, evolution, degradation, properties, factors, regularization,
    curve, equivalentstress, ratio, i10,
    gelpoint, enthalpie, expansion, shrinkage, curelimits, transition, curerate, curemaster,
};

// Calibration curves, in the order their tables are stored.
enum Curve { plasticity, secant, normal, shear, alpha1, alpha2, alpha3, ncurves };

struct CurveTable {
    const char* name;
    Table<double, 3>* table;
    int* points;  // materialdata count of curve points
    int width;    // values per point
};
const std::array<CurveTable, ncurves> curve_tables{{
    {"flowprops", &md::flowprops, &md::nflowdata, 3},
    {"secantprops", &md::secantprops, &md::nsecantdata, 2},
    {"normalprops", &md::normalprops, &md::nnormaldata, 2},
    {"shearprops", &md::shearprops, &md::nsheardata, 2},
    {"alpha1props", &md::alpha1props, &md::nalpha1data, 2},
    {"alpha2props", &md::alpha2props, &md::nalpha2data, 2},
    {"alpha3props", &md::alpha3props, &md::nalpha3data, 2},
}};

// "+Calibration" types in the order an option field naming several is read.
struct CalibrationType {
    const char* text;
    Key key;
    Curve curve;
};
constexpr std::array<CalibrationType, 9> calibration_types{{
    {"TYPE=Secant", Key::curve, secant},
    {"TYPE=Normal", Key::curve, normal},
    {"TYPE=Shear", Key::curve, shear},
    {"TYPE=Ratio", Key::ratio, ncurves},
    {"TYPE=Plasticity", Key::curve, plasticity},
    {"TYPE=EquivalentStress", Key::equivalentstress, ncurves},
    {"TYPE=Alpha1", Key::curve, alpha1},
    {"TYPE=Alpha2", Key::curve, alpha2},
    {"TYPE=Alpha3", Key::curve, alpha3},
}};

// The eight curing groups of cuprops, in group order.
constexpr std::array<Key, 8> cure_groups{Key::gelpoint, Key::enthalpie,  Key::expansion, Key::shrinkage,
                                         Key::curelimits, Key::transition, Key::curerate, Key::curemaster};
constexpr std::array<const char*, 8> cure_keywords{"+GelPoint", "+Enthalpie", "+Expansion", "+Shrinkage",
                                                   "+Curing",   "+Transition", "+Curing",   "+Curing"};

int cure_group(Key k) noexcept {
    const auto it = std::find(cure_groups.begin(), cure_groups.end(), k);
    return it == cure_groups.end() ? 0 : static_cast<int>(it - cure_groups.begin()) + 1;
}

struct Keyword {
    Key key = Key::none;
    Curve curve = ncurves;
    bool curve_record = false;  // a curve type with "T=" exactly once
};

// Options contain a text: left-adjusted and folded, as the option field is compared.
bool contains(std::string_view options, const char* text) { return tx::tally(options, text, false) > 0; }

Keyword classify(std::string_view keyword, std::string_view options) {
    const bool empty = tx::len_trim(options) == 0;
    const auto is = [&](const char* k) { return tx::match(keyword, k); };
    if (is("++Begin Material")) return {Key::begin};
    if (is("++End Material")) return {Key::end};
    if (tx::match(keyword.substr(0, 12), "+Temperature")) return {Key::temperature};
    if (is("+ModelID")) return {Key::modelid};
    if (is("+Elastic")) return {Key::elastic};
    if (is("+Strength")) return {Key::strength};
    if (is("+Hygrothermal")) return {Key::hygrothermal};
    if (is("+Fracture")) return {Key::fracture};
    if (is("+I10")) return {Key::i10};
    if (is("+GelPoint")) return {Key::gelpoint};
    if (is("+Enthalpie")) return {Key::enthalpie};
    if (is("+Expansion")) return {Key::expansion};
    if (is("+Shrinkage")) return {Key::shrinkage};
    if (is("+Transition")) return {Key::transition};
    if (is("+Failure")) {
        if (empty || contains(options, "TYPE=INITIATION")) return {Key::initiation};
        if (contains(options, "TYPE=EVOLUTION")) return {Key::evolution};
        if (contains(options, "TYPE=DEGRADATION")) return {Key::degradation};
        if (contains(options, "TYPE=PROPERTIES")) return {Key::properties};
        return {};
    }
    if (is("+Curing")) {
        if (empty || contains(options, "TYPE=EXPONENTIAL")) return {Key::curelimits};
        if (contains(options, "TYPE=RATE")) return {Key::curerate};
        if (contains(options, "TYPE=MASTER")) return {Key::curemaster};
        return {};
    }
    if (is("+Table")) return contains(options, "TYPE=TEMPERATURE") ? Keyword{Key::factors} : Keyword{};
    if (is("+Regularization")) return contains(options, "TYPE=VISCOUS") ? Keyword{Key::regularization} : Keyword{};
    if (is("+Calibration")) {
        for (const CalibrationType& c : calibration_types) {
            if (!contains(options, c.text)) continue;
            return {c.key, c.curve, c.key == Key::curve && tx::tally(options, "T=", true) == 1};
        }
    }
    return {};
}

// ---- the block frame of every pass ----------------------------------------------

// Reads the card from its start.  on_begin(id) at every "++Begin Material"
// (no id when its text holds no integer: that block is skipped, and any open
// block is dropped); on_keyword(keyword) for each data keyword inside a
// block, with the unit before its data block; on_end() at the
// "++End Material" of an open block.
template <class Begin, class OnKeyword, class End>
void scan_blocks(int unit, Begin&& on_begin, OnKeyword&& on_keyword, End&& on_end) {
    rewind(unit);
    bool in_block = false;
    std::string_view record;
    while (read_record(unit, record) == Read::record) {
        const auto [keyword, options] = split_keyword_record(record);
        const Keyword k = classify(keyword, options);
        if (k.key == Key::begin) {
            const auto id = option_integer(options, 6);
            on_begin(id, options);
            in_block = id.has_value();
        } else if (k.key == Key::end) {
            if (in_block) on_end();
            in_block = false;
        } else if (in_block && k.key != Key::none) {
            on_keyword(k);
        }
    }
}

// ---- pass 1: sizes ----------------------------------------------------------------

struct Sizes {
    int elastic = 9, strength = 10, hygrothermal = 1, fracture = 1, damage = 1, stress = 1, reg = 1, cure = 7;
    std::array<int, ncurves> curve{1, 1, 1, 1, 1, 1, 1};
};

Sizes size_pass(int unit) {
    Sizes s;
    scan_blocks(
        unit,
        [](std::optional<int> id, std::string_view options) {
            if (!id)
                errorhandling::report(-3, "Error: %s: no integer id in \"%.*s\"; block skipped", routine,
                                 static_cast<int>(tx::len_trim(options)), options.data());
        },
        [&](Keyword k) {
            int* count = nullptr;
            switch (k.key) {
                case Key::elastic: count = &s.elastic; break;
                case Key::strength: count = &s.strength; break;
                case Key::hygrothermal: count = &s.hygrothermal; break;
                case Key::fracture: count = &s.fracture; break;
                case Key::properties: count = &s.damage; break;
                case Key::equivalentstress: count = &s.stress; break;
                case Key::regularization: count = &s.reg; break;
                case Key::curerate:
                case Key::curemaster: count = &s.cure; break;
                case Key::curve: count = &s.curve[k.curve]; break;
                default: return;
            }
            *count = std::max(*count, get_size_of_data(unit, block_end));
        },
        [] {});
    return s;
}

// ---- pass 2: the temperature axis ----------------------------------------------

// The block's values; none after a read error.
template <class T>
std::optional<std::vector<T>> read_block_values(int unit) {
    std::vector<T> v(static_cast<std::size_t>(get_size_of_data(unit, block_end)));
    if (get_data_points(unit, VecView<T>(v)) < 0) return std::nullopt;
    return v;
}

// The distinct temperatures of the closed blocks, ascending.
std::vector<double> axis_pass(int unit) {
    std::vector<double> axis;
    std::optional<std::vector<double>> temps;
    scan_blocks(
        unit, [&](std::optional<int>, std::string_view) { temps.reset(); },
        [&](Keyword k) {
            if (k.key == Key::temperature) temps = read_block_values<double>(unit);
        },
        [&] {
            if (temps)
                for (double t : *temps)
                    if (t != largest_double) axis.push_back(t);
            temps.reset();
        });
    std::sort(axis.begin(), axis.end());
    axis.erase(std::unique(axis.begin(), axis.end()), axis.end());
    return axis;
}

// temperatures = the axis, or one marker entry without one; rewritten in
// place when its length is unchanged.
int store_axis(const std::vector<double>& axis) {
    const auto n = static_cast<extent_t>(std::max<std::size_t>(axis.size(), 1));
    if (!md::temperatures.allocated() || md::temperatures.extent(0) != n) md::temperatures.allocate(n);
    md::temperatures.fill(largest_double);
    std::copy(axis.begin(), axis.end(), md::temperatures.data());
    return static_cast<int>(n);
}

// ---- the table group ----------------------------------------------------------------

// Allocates the members of the group with the card's extents: every member
// when `all`, else those that are absent.  Initial values: flags 0, limits
// -1, properties 0, criterion parameters and cure data the marker, curves,
// regularization and equivalentstress 0.
void allocate_group(const Sizes& s, int ntemp, int nplies, int nsec, bool all) {
    const auto make = [all](auto& table, auto value, auto... ext) {
        if (!all && table.allocated()) return;
        table.allocate(ext...);
        table.fill(value);
    };
    const auto t = static_cast<extent_t>(ntemp);
    make(md::pfflags, 0, 5, nplies, nsec);
    make(md::peflags, 0, 5, nplies, nsec);
    make(md::pelimits, -1.0, 12, nplies, nsec);
    make(md::peprops, 0.0, s.elastic * t, nplies, nsec);
    make(md::psprops, 0.0, s.strength * t, nplies, nsec);
    make(md::phprops, 0.0, s.hygrothermal, nplies, nsec);
    make(md::pfprops, 0.0, s.fracture, nplies, nsec);
    make(md::pdprops, largest_double, s.damage, nplies, nsec);
    make(md::secantprops, 0.0, t, md::nsecantdata, 2);
    make(md::flowprops, 0.0, t, md::nflowdata, 3);
    make(md::alpha1props, 0.0, t, md::nalpha1data, 2);
    make(md::alpha2props, 0.0, t, md::nalpha2data, 2);
    make(md::alpha3props, 0.0, t, md::nalpha3data, 2);
    make(md::cuprops, largest_double, s.cure, 8, nplies, nsec);
    make(md::regularization, 0.0, s.reg);
    make(md::equivalentstress, 0.0, std::max(1, s.stress / 2), 2);
    make(md::normalprops, 0.0, t, md::nnormaldata, 2);
    make(md::shearprops, 0.0, t, md::nsheardata, 2);
}

// ---- clipped writes ---------------------------------------------------------------------

template <class T, int R>
void report_too_small(const char* name, const Table<T, R>& t) noexcept {
    using errorhandling::ErrorText;
    ErrorText ext("absent");  // or the extents, "(n1,n2,...)"
    if (t.allocated()) {
        ext = ErrorText("(%lld", static_cast<long long>(t.extent(0)));
        for (int k = 1; k < R; ++k) ext = ErrorText("%s,%lld", ext.text, static_cast<long long>(t.extent(k)));
        ext = ErrorText("%s)", ext.text);
    }
    errorhandling::report(-3, "Error: %s: %s%s too small; clipped", routine, name, ext.text);
}

// Rows first .. first + count - 1 (from 1) of the column of `t` at idx, as
// far as the table holds them; a clip is recorded.
template <class T, int R, class... I>
VecView<T> rows_of(Table<T, R>& t, const char* name, extent_t first, extent_t count, I... idx) noexcept {
    const VecView<T> column = table_column(t, idx...);
    const extent_t end = std::min(first - 1 + count, column.size());
    if (column.empty() || end < first - 1 + count) report_too_small(name, t);
    if (column.empty() || end < first) return {};
    return column.sub(first - 1, end - first + 1);
}

template <class T, class C>
void put(VecView<T> out, const C& values) noexcept {
    std::copy_n(std::begin(values), std::min<std::ptrdiff_t>(out.size(), std::ssize(values)), out.begin());
}

// ---- pass 3: values ---------------------------------------------------------------------

constexpr std::size_t idx(extent_t i) noexcept { return static_cast<std::size_t>(i); }

template <class T>
using Held = std::optional<std::vector<T>>;  // a block's values; none: not given or unreadable

struct CurveBuffer {
    bool given = false, good = true;
    std::vector<double> v;  // (ntemp, columns), column-major
    extent_t columns = 0;
};

// What a material block has given so far.
struct Block {
    int matid = 0;
    int itemp = 1;  // running number of the block's curve records
    Held<int> modelid, initiation, evolution;
    Held<double> elastic, strength, hygrothermal, fracture, degradation, properties;
    Held<double> regularization, equivalentstress, ratio, i10;
    std::array<Held<double>, 8> cure;
    std::array<CurveBuffer, ncurves> curves;
    std::optional<Held<double>> factors;  // set when the block has its own "+Table"
    bool temperatures = false;            // the block gives a temperature list
    std::optional<int> nelastic, nstrength;  // sizes of its "+Elastic" and "+Strength" blocks
};

class ValuePass {
public:
    ValuePass(int unit, const Sizes& s, int ntemp, int nplies, int nsec)
        : unit_(unit), sizes_(s), ntemp_(ntemp), nplies_(nplies), nsec_(nsec),
          nelastic_(s.elastic), nstrength_(s.strength) {}

    void run() {
        const auto& ids = md::matidlist;
        if (ids.extent(0) != nplies_ || ids.extent(1) != nsec_)
            errorhandling::report(-3, "Error: %s: matidlist(%lld,%lld) is not nplies x nsec = %d x %d", routine,
                             static_cast<long long>(ids.extent(0)), static_cast<long long>(ids.extent(1)), nplies_,
                             nsec_);
        scan_blocks(
            unit_,
            [&](std::optional<int> id, std::string_view) {
                block_ = Block{};
                block_.matid = id.value_or(0);
            },
            [&](Keyword k) { read(k); }, [&] { store(); });
    }

private:
    // A block that a fixed destination of `room` values takes; a longer one
    // is clipped with a note naming the keyword.
    template <class T>
    Held<T> read_fixed(extent_t room, const char* keyword) {
        const int size = get_size_of_data(unit_, block_end);
        if (size > room)
            errorhandling::report(-2, "Note: %s kept %lld of %d values of %s", routine, static_cast<long long>(room), size,
                             keyword);
        std::vector<T> v(static_cast<std::size_t>(std::min<extent_t>(size, room)));
        if (get_data_points(unit_, VecView<T>(v)) < 0) return std::nullopt;
        return v;
    }

    void read(Keyword k) {
        Block& b = block_;
        switch (k.key) {
            case Key::modelid: b.modelid = read_fixed<int>(1, "+ModelID"); break;
            case Key::i10: b.i10 = read_fixed<double>(1, "+I10"); break;
            case Key::ratio: b.ratio = read_fixed<double>(1, "TYPE=Ratio"); break;
            case Key::equivalentstress:
                b.equivalentstress = read_fixed<double>(2 * std::max(1, sizes_.stress / 2), "TYPE=EquivalentStress");
                break;
            case Key::temperature: {
                const auto t = read_block_values<double>(unit_);
                b.temperatures = t && !t->empty();
                break;
            }
            case Key::elastic:
                b.nelastic = get_size_of_data(unit_, block_end);
                b.elastic = read_block_values<double>(unit_);
                break;
            case Key::strength:
                b.nstrength = get_size_of_data(unit_, block_end);
                b.strength = read_block_values<double>(unit_);
                break;
            case Key::hygrothermal: b.hygrothermal = read_block_values<double>(unit_); break;
            case Key::fracture: b.fracture = read_block_values<double>(unit_); break;
            case Key::initiation: b.initiation = read_block_values<int>(unit_); break;
            case Key::evolution: b.evolution = read_block_values<int>(unit_); break;
            case Key::degradation: b.degradation = read_block_values<double>(unit_); break;
            case Key::properties: b.properties = read_block_values<double>(unit_); break;
            case Key::factors: b.factors = read_block_values<double>(unit_); break;
            case Key::regularization: b.regularization = read_block_values<double>(unit_); break;
            case Key::curve:
                if (k.curve_record) read_curve(k.curve);
                break;
            default: {
                const int g = cure_group(k.key);
                if (g == 0) break;
                const extent_t rows = md::cuprops.allocated() ? md::cuprops.extent(0) : sizes_.cure;
                if (g <= 6) {
                    b.cure[g - 1] = read_fixed<double>(rows, cure_keywords[g - 1]);
                } else {
                    b.cure[g - 1] = read_block_values<double>(unit_);
                }
            }
        }
    }

    // A curve at one temperature: row ((itemp - 1) mod ntemp) + 1 of the
    // block's buffer of its type.
    void read_curve(Curve c) {
        CurveBuffer& buf = block_.curves[c];
        if (!buf.given) {
            buf.given = true;
            buf.columns = sizes_.curve[c];
            buf.v.assign(idx(ntemp_ * buf.columns), 0.0);
        }
        const extent_t row = (block_.itemp - 1) % ntemp_;
        ++block_.itemp;
        std::vector<double> values(idx(buf.columns));
        const int n = get_data_points(unit_, Vec(values));
        if (n < 0) {
            buf.good = false;
            return;
        }
        for (int m = 0; m < n; ++m) buf.v[idx(row + m * ntemp_)] = values[idx(m)];
    }

    // Runs f(i, j) for every ply i and section j whose material is the block's.
    template <class F>
    void for_matching(F&& f) const {
        const auto& ids = md::matidlist;
        const extent_t np = std::min<extent_t>(nplies_, ids.extent(0)), ns = std::min<extent_t>(nsec_, ids.extent(1));
        for (extent_t j = 1; j <= ns; ++j)
            for (extent_t i = 1; i <= np; ++i)
                if (ids(i, j) == block_.matid) f(i, j);
    }

    void store() {
        Block& b = block_;
        if (b.modelid && !b.modelid->empty()) md::modelid = b.modelid->front();
        const bool thermal = factor_table();
        store_elastic(thermal);
        store_strength(thermal);
        store_small(b.hygrothermal, md::phprops, "phprops", 5);
        store_small(b.fracture, md::pfprops, "pfprops", 5);
        store_small(b.properties, md::pdprops, "pdprops", 5);
        store_small(b.initiation, md::pfflags, "pfflags", 5);
        store_small(b.evolution, md::peflags, "peflags", 5);
        store_limits();
        store_cure();
        for (int c = plasticity; c <= shear; ++c) store_curve(static_cast<Curve>(c));
        store_equivalent_stress();
        for (int c = alpha1; c <= alpha3; ++c) store_curve(static_cast<Curve>(c));
        store_single_values();
        block_ = Block{};
    }

    // The factor of temperature t (1-based) and column c of the factor table.
    double factor(extent_t t, extent_t c) const noexcept {
        const auto ncol = static_cast<extent_t>(factors_->size()) / ntemp_;
        return (*factors_)[idx((t - 1) * ncol + c - 1)];
    }

    // Takes over the block's factor table, temperature list and counts; true
    // when the elastic constants and strengths are to be scaled.
    bool factor_table() {
        Block& b = block_;
        if (b.factors) factors_ = *b.factors;
        if (b.temperatures) temperatures_ = true;
        if (b.nelastic) nelastic_ = *b.nelastic;
        if (b.nstrength) nstrength_ = *b.nstrength;
        return factors_ && temperatures_ && md::temperatures.allocated() &&
               static_cast<long long>(nelastic_ + nstrength_) * ntemp_ == static_cast<long long>(factors_->size());
    }

    void store_elastic(bool thermal) {
        const Block& b = block_;
        if (!b.nelastic) return;
        const int n = *b.nelastic;
        if (n < 2 || n > 9) {
            errorhandling::report(-2, "Error: %s: +Elastic with %d values not stored", routine, n);
            return;
        }
        if (!b.elastic) return;
        auto& pe = md::peprops;
        Props9 nye{};
        if (!lamina::get_nye_properties(nye, CVec(*b.elastic))) return;
        for_matching([&](extent_t i, extent_t j) { put(rows_of(pe, "peprops", 1, 9, i, j), nye); });
        if (!thermal) return;
        const extent_t k = std::max<extent_t>(9, pe.extent(0) / ntemp_);
        for (extent_t t = 1; t <= ntemp_; ++t) {
            Vec9 e{};
            for (int m = 0; m < n; ++m) e[idx(m)] = (*b.elastic)[idx(m)] * factor(t, m + 1);
            Props9 scaled{};
            if (!lamina::get_nye_properties(scaled, CVec(e.data(), n))) return;
            for_matching([&](extent_t i, extent_t j) {
                put(rows_of(pe, "peprops", (t - 1) * k + 1, 9, i, j), scaled);
            });
        }
    }

    void store_strength(bool thermal) {
        const Block& b = block_;
        if (!b.strength || b.strength->size() > 10) return;
        const std::vector<double>& s = *b.strength;
        const auto n = static_cast<extent_t>(s.size());
        auto& ps = md::psprops;
        for_matching([&](extent_t i, extent_t j) { put(rows_of(ps, "psprops", 1, n, i, j), s); });
        if (!thermal || n == 0) return;
        const extent_t ncol = static_cast<extent_t>(factors_->size()) / ntemp_;
        const extent_t k = std::max<extent_t>(10, ps.extent(0) / ntemp_);
        std::vector<double> scaled(s.size());
        for (extent_t t = 1; t <= ntemp_; ++t) {
            for (extent_t m = 1; m <= n; ++m)
                scaled[idx(m - 1)] = s[idx(m - 1)] * factor(t, ncol - n + m);
            for_matching([&](extent_t i, extent_t j) {
                put(rows_of(ps, "psprops", (t - 1) * k + 1, n, i, j), scaled);
            });
        }
    }

    // A block of at most `limit` values into rows 1 .. n of every matching column.
    template <class T>
    void store_small(const Held<T>& values, Table<T, 3>& table, const char* name, std::size_t limit) {
        if (!values || values->size() > limit || values->empty()) return;
        const auto n = static_cast<extent_t>(values->size());
        for_matching([&](extent_t i, extent_t j) { put(rows_of(table, name, 1, n, i, j), *values); });
    }

    // Six limits serve both sets; twelve give both.
    void store_limits() {
        const Held<double>& d = block_.degradation;
        if (!d || (d->size() != 6 && d->size() != 12)) return;
        std::vector<double> limits(*d);
        if (limits.size() == 6) limits.insert(limits.end(), d->begin(), d->end());
        for_matching([&](extent_t i, extent_t j) { put(rows_of(md::pelimits, "pelimits", 1, 12, i, j), limits); });
    }

    // The eight curing groups, only when the block gives all of them; a job
    // of one ply without material ids takes them in column (1, 1).
    void store_cure() {
        const auto& cure = block_.cure;
        if (!std::all_of(cure.begin(), cure.end(), [](const Held<double>& g) { return g.has_value(); })) return;
        const auto store_at = [&](extent_t i, extent_t j) {
            for (int g = 1; g <= 8; ++g) {
                const auto& v = *cure[idx(g - 1)];
                if (!v.empty()) put(rows_of(md::cuprops, "cuprops", 1, static_cast<extent_t>(v.size()), g, i, j), v);
            }
        };
        const auto& ids = md::matidlist;
        const bool no_ids = std::ranges::all_of(ids.span(), [](int id) { return id == not_supplied_int; });
        if (no_ids && nplies_ == 1 && nsec_ == 1) {
            store_at(1, 1);
        } else {
            for_matching(store_at);
        }
    }

    // Every point of the first ntemp rows of the curve table, from the
    // block's buffer (0 where the buffer holds nothing).
    void store_curve(Curve c) {
        const CurveBuffer& buf = block_.curves[c];
        if (!buf.given || !buf.good) return;
        const CurveTable& ct = curve_tables[c];
        Table<double, 3>& t = *ct.table;
        if (t.extent(0) < ntemp_ || t.extent(1) < *ct.points || t.extent(2) < ct.width) report_too_small(ct.name, t);
        const extent_t rows = std::min<extent_t>(ntemp_, t.extent(0));
        const extent_t width = std::min<extent_t>(ct.width, t.extent(2));
        for (extent_t r = 1; r <= rows; ++r)
            for (extent_t p = 1; p <= t.extent(1); ++p)
                for (extent_t q = 1; q <= width; ++q) {
                    const extent_t col = ct.width * (p - 1) + q;  // column of the buffer, from 1
                    t(r, p, q) = col <= buf.columns ? buf.v[idx(r - 1 + (col - 1) * ntemp_)] : 0.0;
                }
    }

    void store_equivalent_stress() {
        const Held<double>& s = block_.equivalentstress;
        if (!s) return;
        auto& t = md::equivalentstress;
        if (t.extent(0) < std::max(1, sizes_.stress / 2) || t.extent(1) < 2) report_too_small("equivalentstress", t);
        for (extent_t p = 1; p <= t.extent(0); ++p)
            for (extent_t q = 1; q <= std::min<extent_t>(2, t.extent(1)); ++q) {
                const std::size_t at = idx(2 * (p - 1) + q - 1);
                t(p, q) = at < s->size() ? (*s)[at] : 0.0;
            }
    }

    void store_single_values() {
        const Block& b = block_;
        if (b.regularization && !b.regularization->empty()) {
            auto& r = md::regularization;
            const auto n = static_cast<extent_t>(b.regularization->size());
            if (r.extent(0) < n) report_too_small("regularization", r);
            put(Vec(r.data(), std::min(n, r.extent(0))), *b.regularization);
        }
        const auto single = [](const Held<double>& v, Table<double, 1>& t) {
            if (!v || v->empty()) return;
            t.allocate_if_absent(1);
            if (t.extent(0) >= 1) t(1) = v->front();
        };
        single(b.ratio, md::r_crit);
        single(b.i10, md::i10);
    }

    int unit_;
    Sizes sizes_;
    extent_t ntemp_;
    int nplies_, nsec_;
    Block block_;
    // carried from block to block
    Held<double> factors_;
    bool temperatures_ = false;
    int nelastic_, nstrength_;
};

}  // namespace

void get_material_data_from_file(std::string_view filepath, std::string_view workspace, int nplies, int nsec) {
    if (nplies < 1 || nsec < 1) {
        errorhandling::report(-2, "Error: %s: nplies %d and nsec %d must be at least 1", routine, nplies, nsec);
        return;
    }
    const Unit card = open_card(workspace, "MaterialCard", filepath);
    if (!card) return;
    const int unit = card.id();

    const Sizes sizes = size_pass(unit);
    const int ntemp = store_axis(axis_pass(unit));
    md::ntempdata = ntemp;
    md::nflowdata = std::max(1, sizes.curve[plasticity] / 3);
    md::nsecantdata = std::max(1, sizes.curve[secant] / 2);
    md::nnormaldata = std::max(1, sizes.curve[normal] / 2);
    md::nsheardata = std::max(1, sizes.curve[shear] / 2);
    md::nalpha1data = std::max(1, sizes.curve[alpha1] / 2);
    md::nalpha2data = std::max(1, sizes.curve[alpha2] / 2);
    md::nalpha3data = std::max(1, sizes.curve[alpha3] / 2);

    allocate_group(sizes, ntemp, nplies, nsec, !md::peprops.allocated());
    if (!md::matidlist.allocated()) return;
    ValuePass(unit, sizes, ntemp, nplies, nsec).run();
}

}  // namespace zk::iohandling

extern "C" void getmaterialdatafromfile_(const char* filepath, const char* workspace, const int* nplies,
                                         const int* nsec, std::size_t filepath_len,
                                         std::size_t workspace_len) noexcept {
    zk::guarded_entry([&] {
        zk::iohandling::get_material_data_from_file({filepath, filepath_len}, {workspace, workspace_len}, *nplies,
                                                    *nsec);
    });
}
