// The damage card "DamageCard": predefined damages with their positions,
// elliptical extents per ply and failure mode, and outline tables.
//
// Each table is created when first needed and never resized: a table that
// exists before the call is used with its own extents.  A block that cannot
// be placed (a damage number outside 1 to ndmg or outside an existing table,
// a "+Table" without a layer in 1 to nplies or without a mode word) is
// skipped with an error; a block longer than its place is clipped with a
// note.
#include <array>
#include <string>

#include "core/bukdata.hpp"
#include "core/damagedata.hpp"
#include "core/entry.hpp"
#include "core/stringhandling.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
namespace dm = zk::damagedata;
namespace bk = zk::bukdata;

namespace {

constexpr const char* routine = "GetDamageDataFromFile";

struct Mode {
    const char* word;
    Table<double, 3>* table;
    const char* name;
    bool interfaces;  // one column per ply interface
};

// "+Abstraction" mode words, searched case-sensitively in this order.
const std::array<Mode, 6> abstraction_modes{{{"General", &dm::generaldds, "generaldds", false},
                                             {"Fiber", &dm::fiberdds, "fiberdds", false},
                                             {"Matrix", &dm::matrixdds, "matrixdds", false},
                                             {"Core", &dm::coredds, "coredds", false},
                                             {"Delamination", &dm::delamdds, "delamdds", true},
                                             {"User", &dm::userdds, "userdds", false}}};

// "+Table" mode words and their index in dmgpoints.
constexpr std::array<const char*, 6> outline_modes{"General", "Fiber", "Matrix", "Delamination", "Core", "User"};
constexpr std::size_t mode_word_at = 5;  // the word begins at character 6 of the mode part

bool damage_outside(int dmgid, extent_t columns, const char* table) {
    if (dmgid >= 1 && dmgid <= columns) return false;
    errorhandling::report(-2, "Error: %s: damage %d beyond %s(:,%lld); skipped", routine, dmgid, table,
                     static_cast<long long>(columns));
    return true;
}

void read_position(int unit, int dmgid, int npos) {
    if (dm::dmgplane.allocate_if_absent(npos, dm::ndmg)) dm::dmgplane.fill(-largest_double);
    if (damage_outside(dmgid, dm::dmgplane.extent(1), "dmgplane")) return;
    get_data_points(unit, table_column(dm::dmgplane, dmgid));
}

void read_abstraction(int unit, const Mode& mode, int dmgid, int nplies, int nsec) {
    const extent_t columns = mode.interfaces ? extent_t{nplies} - 1 : extent_t{nplies};
    if (mode.interfaces) {
        if (columns < 1) return;  // one ply has no interface
        if (dm::delamdds.allocate_if_absent(3, columns, dm::ndmg)) {
            bk::bukintdatalist.allocate(4, columns, dm::ndmg, nsec);
            bk::bukrealdatalist.allocate(12, columns, dm::ndmg, nsec);
        }
    } else {
        mode.table->allocate_if_absent(3, nplies, dm::ndmg);
    }
    Table<double, 3>& t = *mode.table;
    if (damage_outside(dmgid, t.extent(2), mode.name)) return;
    get_dds_from_file(unit, Mat(&t(1, 1, dmgid), t.extent(0), t.extent(1)));
}

void read_outline(int unit, std::string_view options, int dmgid, int nplies, int nxypoints) {
    if (dm::dmgpoints.allocate_if_absent(nxypoints, nplies, 6, dm::ndmg)) dm::dmgpoints.fill(largest_double);
    const auto [first, rest] = tx::split(options, ',');
    const std::string_view second = tx::skip_leading_blanks(rest);
    const bool layer_first = first.find("LayID") != std::string_view::npos || first.find("Layer") != std::string_view::npos;
    const std::string_view layer_part = layer_first ? first : second;
    const std::string_view mode_part = layer_first ? second : first;
    const auto layer = option_integer(layer_part, 6);
    int mode = 0;
    for (std::size_t k = 0; k < outline_modes.size() && mode == 0; ++k)
        if (mode_part.find(outline_modes[k]) == mode_word_at) mode = static_cast<int>(k) + 1;
    if (!layer || *layer < 1 || *layer > nplies || *layer > dm::dmgpoints.extent(1)) {
        errorhandling::report(-2, "Error: %s: +Table without a layer in 1 to %d; skipped", routine, nplies);
        return;
    }
    if (mode == 0) {
        errorhandling::report(-2, "Error: %s: +Table without a mode word at character 6; skipped", routine);
        return;
    }
    if (damage_outside(dmgid, dm::dmgpoints.extent(3), "dmgpoints")) return;
    get_data_points(unit, table_column(dm::dmgpoints, *layer, mode, dmgid));
}

}  // namespace

void get_damage_data_from_file(std::string_view filepath, std::string_view workspace, int nplies, int nsec) {
    const Unit card = open_card(workspace, "DamageCard", filepath);
    if (!card) return;
    const int unit = card.id();
    dm::ndmg = get_number_of_keywords(unit, "++BEGIN DAMAGE", 14);

    // sizing pass
    int npos = 4, nxypoints = 1;
    bool in_block = false;
    std::string_view record;
    while (read_record(unit, record) == Read::record) {
        const auto [keyword, options] = split_keyword_record(record);
        if (tx::match(keyword, "++Begin Damage")) {
            in_block = true;
        } else if (in_block && tx::match(keyword, "+Position")) {
            npos = std::max(npos, get_size_of_data(unit, "*+"));
        } else if (in_block && tx::match(keyword, "+Table")) {
            nxypoints = std::max(nxypoints, get_size_of_data(unit, "*+"));
        } else if (tx::match(keyword, "++End Damage")) {
            in_block = false;
        }
    }
    rewind(unit);

    // reading pass
    in_block = false;
    int dmgid = 0;
    while (read_record(unit, record) == Read::record) {
        const auto [keyword, options] = split_keyword_record(record);
        if (tx::match(keyword, "++Begin Damage")) {
            const auto id = option_integer(options, 6);
            in_block = false;
            if (!id) {
                errorhandling::report(-3, "Error: %s: ++Begin Damage without an integer id skipped", routine);
            } else if (*id < 1 || *id > dm::ndmg) {
                errorhandling::report(-2, "Error: %s: damage %d outside 1 to %d; skipped", routine, *id, dm::ndmg);
            } else {
                dmgid = *id;
                in_block = true;
            }
        } else if (in_block && tx::match(keyword, "+Position")) {
            read_position(unit, dmgid, npos);
        } else if (in_block && tx::match(keyword, "+Abstraction")) {
            for (const Mode& mode : abstraction_modes) {
                if (options.find(mode.word) == std::string_view::npos) continue;
                read_abstraction(unit, mode, dmgid, nplies, nsec);
                break;
            }
        } else if (in_block && tx::match(keyword, "+Table")) {
            read_outline(unit, options, dmgid, nplies, nxypoints);
        } else if (tx::match(keyword, "++End Damage")) {
            in_block = false;
        }
    }
}

}  // namespace zk::iohandling

