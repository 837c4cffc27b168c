// The section card "SectionCard": sections, their plies, material ids,
// orientations, thicknesses, stress-recovery switches and compressive
// strengths.
//
// A section's index is the position of its block among the accepted blocks;
// its id is only stored in secidlist.  A block whose id text holds no integer
// is skipped whole (an error is recorded): it takes no index and changes no
// table.  Tables that existed before the call keep their extents: a block
// longer than a column is clipped and a section beyond the columns is
// skipped, each with a note.
#include <algorithm>
#include <string>

#include "core/entry.hpp"
#include "core/materialdata.hpp"
#include "core/sectiondata.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
namespace sec = zk::sectiondata;
using zk::materialdata::matidlist;

namespace {

constexpr const char* routine = "GetSectionDataFromFile";

// Allocates the section group (when plyorientation is absent, every member
// anew, whatever an earlier caller left in it).
void allocate_group() {
    const int nsec = sec::nsec, nplies = sec::nplies;
    sec::xcstrength.allocate(nsec);
    sec::secidlist.allocate(nsec);
    matidlist.allocate(nplies, nsec);
    sec::plyorientation.allocate(nplies, nsec);
    sec::plythickness.allocate(nplies, nsec);
    sec::plyzcoord.allocate(2 * static_cast<extent_t>(nplies) + 1, nsec);
    sec::seflags.allocate(2, nsec);
    sec::sehmatrix.allocate(2, 2, nsec);
    sec::sefmatrix.allocate(2 * static_cast<extent_t>(nplies) + 1, 4, nsec);
    matidlist.fill(static_cast<long long>(nplies) * nsec == 1 ? 1 : not_supplied_int);
}

// Reads the data block into column isec of the table, as far as it reaches.
template <class T>
int read_column(int unit, Table<T, 2>& table, int isec) {
    const int size = get_size_of_data(unit, "*+");
    get_data_points(unit, table_column(table, isec));
    return size;
}

// value into rows 1..n of column isec, as far as the column reaches.
template <class T>
void copy_single(Table<T, 2>& table, int isec, long long n, T value) {
    VecView<T> column = table_column(table, isec);
    if (n > column.size()) {
        errorhandling::report(-2, "Note: %s copied a single value to %lld of %lld plies", routine,
                         static_cast<long long>(column.size()), n);
        n = column.size();
    }
    std::fill_n(column.begin(), n, value);
}

// The through-thickness coordinates of every section from the plies in use
// (the section list is the material-id table).  Tables of other extents,
// left by an earlier caller, are read only as far as all three agree.
void section_z_coordinates() {
    if (!sec::plyzcoord.allocated() || !matidlist.allocated() || !sec::plythickness.allocated()) return;
    const extent_t nplies = std::min({matidlist.extent(0), sec::plythickness.extent(0),
                                      (sec::plyzcoord.extent(0) - 1) / 2});
    const extent_t nsec = std::min({matidlist.extent(1), sec::plythickness.extent(1), sec::plyzcoord.extent(1)});
    laminate::section_z_coord(Mat(sec::plyzcoord.data(), 2 * nplies + 1, nsec, sec::plyzcoord.extent(0)),
                              MatView<const int>(matidlist.data(), nplies, nsec, matidlist.extent(0)),
                              CMat(sec::plythickness.data(), nplies, nsec, sec::plythickness.extent(0)));
}

}  // namespace

void get_section_data_from_file(std::string_view filepath, std::string_view workspace) {
    const Unit card = open_card(workspace, "SectionCard", filepath);
    if (!card) return;
    const int unit = card.id();

    // counting pass
    sec::nsec = std::max(sec::nsec, get_number_of_keywords(unit, "++BEGIN SECTION", 15));
    std::string_view record;
    while (read_record(unit, record) == Read::record)
        if (tx::match(field(record, keyword_width), "+Orientation"))
            sec::nplies = std::max(sec::nplies, get_size_of_data(unit, "*+"));
    rewind(unit);

    if (!sec::plyorientation.allocated()) allocate_group();

    // reading pass
    int isec = 1;
    bool in_block = false, skipping = false;
    int secid = 0;
    int nmat = 0, nlay = 0, nply = 0;
    while (read_record(unit, record) == Read::record) {
        const auto [keyword, options] = split_keyword_record(record);
        if (tx::match(keyword, "++Begin Section")) {
            const auto id = option_integer(options, 6);
            skipping = !id;
            in_block = !skipping;
            if (id) {
                secid = *id;
            } else {
                errorhandling::report(-3, "Error: %s: ++Begin Section without an integer id skipped", routine);
            }
        } else if (in_block && tx::match(keyword, "+Material")) {
            nmat = read_column(unit, matidlist, isec);
        } else if (in_block && tx::match(keyword, "+Orientation")) {
            nlay = read_column(unit, sec::plyorientation, isec);
        } else if (in_block && tx::match(keyword, "+Thickness")) {
            nply = read_column(unit, sec::plythickness, isec);
        } else if (in_block && tx::match(keyword, "+Extension")) {
            read_column(unit, sec::seflags, isec);
        } else if (in_block && tx::match(keyword, "+Strength") && !tx::match(options, "TYPE=INSITU")) {
            double strength = 0.0;
            if (read_record(unit, record) == Read::record && read_first_value(record, strength)) {
                if (sec::xcstrength.contains(isec)) sec::xcstrength(isec) = strength;
            } else {
                // the record is left for the reader: it may be the next keyword
                backspace(unit);
                report_read_error(routine);
            }
        } else if (tx::match(keyword, "++End Section")) {
            if (!skipping) {
                if (isec > sec::plyorientation.extent(1))
                    errorhandling::report(-2, "Note: %s skipped section %d beyond the tables", routine, isec);
                if (sec::secidlist.contains(isec)) sec::secidlist(isec) = secid;
                if (nmat == 1 && matidlist.contains(1, isec))
                    copy_single(matidlist, isec, std::max(nlay, 1), matidlist(1, isec));
                if (nply == 1 && sec::plythickness.contains(1, isec))
                    copy_single(sec::plythickness, isec, nlay, sec::plythickness(1, isec));
                ++isec;
            }
            in_block = false;
            skipping = false;
        }
    }
    section_z_coordinates();
}

}  // namespace zk::iohandling

