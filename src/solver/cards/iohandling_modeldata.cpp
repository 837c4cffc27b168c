// The solver's printed model data "<job>.dat": the element and node tables
// that size and fill the element and nodal tables of an explicit analysis.
//
// Element table: the records after the first one holding the heading
// "E L E M E N T   D E F I N I T I O N S" (any case).  An element record
// begins with a positive element number, then the type name, one further
// word and the node numbers.  Records that do not begin with a number are
// passed over until the first element record; after it the first such record
// (a blank one included) ends the table.  Node table: the same after
// "N O D E   D E F I N I T I O N S"; a node record holds the node number and
// at least three coordinates; it ends at a record without a number or at a
// node number below the largest one read.
//
// Every counted element is registered (the table is not cut at an element
// whose number equals the count), coordinates are kept for every node
// number, and tables of other extents left by an earlier read are made
// again.  A record whose node numbers or coordinates are not numbers is
// skipped with a note.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/elementdata.hpp"
#include "core/nodaldata.hpp"
#include "core/sectiondata.hpp"
#include "core/entry.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
namespace ed = zk::elementdata;
namespace nd = zk::nodaldata;

namespace {

constexpr const char* routine = "getabqdatafromfile";
constexpr std::string_view element_heading = "E L E M E N T   D E F I N I T I O N S";
constexpr std::string_view node_heading = "N O D E   D E F I N I T I O N S";

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The node count and degrees of freedom of a counted element type; count 0
// when the name gives none.
struct TypeExtents {
    bool counted = false;
    int nodes = 0;
    int dof = 6;
};

TypeExtents type_extents(std::string_view type) {
    type = tx::trim(type.substr(0, 8));
    TypeExtents t;
    if (type.empty()) return t;
    const auto digit_at = [&](std::size_t pos) {  // character pos (from 1) as a digit, else -1
        return pos <= type.size() && is_digit(type[pos - 1]) ? type[pos - 1] - '0' : -1;
    };
    if (type[0] == 'S') {
        t.counted = true;
        for (std::size_t pos : {2u, 5u, 3u})
            if (digit_at(pos) >= 0) {
                t.nodes = digit_at(pos);
                break;
            }
    } else if (type[0] == 'C' && type.substr(1, 2) != "IN") {
        t.counted = true;
        const std::string_view tail = type.size() > 3 ? type.substr(3) : std::string_view{};
        tx::IntRead r = tx::str2int(tail);
        if (r.status != 0 && !tail.empty()) r = tx::str2int(tail.substr(0, tail.size() - 1));
        if (r.status == 0 && r.value > 0) t.nodes = r.value;
    }
    t.dof = type.back() == '5' ? 5 : 6;
    return t;
}

// An element or node record: a positive number as its first word.
struct Entry {
    int number = 0;
    std::vector<std::string_view> rest;  // the words after it
};

std::optional<Entry> entry_of(std::string_view record) {
    const std::string_view r = tx::skip_leading_blanks(field(record, data_width));
    const auto blank = r.find_first_of(" \t");
    const std::string_view first = r.substr(0, std::min(blank, r.size()));
    const tx::IntRead id = tx::str2int(first.substr(0, std::min<std::size_t>(first.size(), 80)));
    if (first.empty() || id.status != 0 || id.value < 1) return std::nullopt;
    const std::string_view rest = blank == std::string_view::npos ? std::string_view{} : r.substr(blank);
    return Entry{id.value, record_words(field(tx::skip_leading_blanks(rest), 80))};
}

bool has_heading(std::string_view record, std::string_view heading) {
    return tx::occurs(tx::skip_leading_blanks(field(record, data_width)), heading);
}

// Moves the unit past the heading; false at the end of the file.
bool find_heading(int unit, std::string_view heading) {
    std::string_view record;
    while (read_record(unit, record) == Read::record)
        if (has_heading(record, heading)) return true;
    return false;
}

// Calls f(entry) for every record of the table after the heading; f returns
// false to end the table.  Returns false when the file ended inside it.
template <class F>
bool for_table(int unit, std::string_view heading, F&& f) {
    if (!find_heading(unit, heading)) return false;
    bool started = false;
    std::string_view record;
    while (read_record(unit, record) == Read::record) {
        const auto e = entry_of(record);
        if (!e) {
            if (started) return true;
            continue;
        }
        started = true;
        if (!f(*e)) return true;
    }
    return false;
}

// The element and nodal tables with the extents of the read (made again
// when an earlier read left others), cleared where the read fills them.
void make_tables(int ndof, int nnodes, int nelem) {
    allocate_with(ed::elemlist, nelem);
    allocate_with(ed::elemkind, nelem);
    allocate_with(ed::elemnodes, nnodes, nelem);
    allocate_with(ed::elemcurvatures, 2, nelem);
    allocate_with(ed::elemreforientation, 7, nelem);
    allocate_with(sectiondata::nsectionpoints, nelem);
    allocate_with(nd::nodesmotion, ndof, nnodes, nelem);
    allocate_with(nd::nodalcoords, 3, nnodes, nelem);
    allocate_with(nd::tnodalmatrices, 3, 3, 8, nelem);
    allocate_with(nd::tcurvmatrices, 3, 3, nelem);
    ed::elemkind.fill(0);
    ed::elemnodes.fill(0);
    sectiondata::nsectionpoints.fill(0);
    nd::nodesmotion.fill(0.0);
    nd::nodalcoords.fill(0.0);
}

void skipped_record(const char* what, int number) {
    errorhandling::report(-2, "Note: %s skipped %s %d: not all of its values are numbers", routine, what, number);
}

}  // namespace

std::vector<std::string_view> record_words(std::string_view record) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < record.size()) {
        while (i < record.size() && (record[i] == ' ' || record[i] == '\t' || record[i] == ',')) ++i;
        const std::size_t start = i;
        while (i < record.size() && record[i] != ' ' && record[i] != '\t' && record[i] != ',') ++i;
        if (i > start) words.push_back(record.substr(start, i - start));
    }
    return words;
}

void get_element_data_extents(int& iele, int& inodes, int& idof, std::string_view elemtype) {
    const TypeExtents t = type_extents(elemtype);
    if (!t.counted) return;
    if (iele < INT_MAX) ++iele;
    inodes = std::max(inodes, t.nodes);
    idof = std::max(idof, t.dof);
}

void get_abq_data_from_file(std::string_view filepath) {
    Unit owned;
    int unit = get_unit_number(filepath);
    if (unit < 0) {
        owned = Unit::open(tx::ctrim_view(filepath));
        if (!owned) return;
        unit = owned.id();
    }

    // counting pass, from where the unit stands
    int iele = 0, inodes = 0, idof = 0;
    const bool closed = for_table(unit, element_heading, [&](const Entry& e) {
        if (!e.rest.empty()) get_element_data_extents(iele, inodes, idof, e.rest[0]);
        return true;
    });
    if (!closed || iele == 0) return;

    ed::nelem = iele;
    nd::nnodes = std::max(inodes, 1);
    nd::ndof = std::max(idof, 1);
    make_tables(nd::ndof, nd::nnodes, ed::nelem);

    // element pass
    rewind(unit);
    int registered = 0;
    for_table(unit, element_heading, [&](const Entry& e) {
        if (e.rest.empty() || !type_extents(e.rest[0]).counted) return true;
        const std::string_view type = e.rest[0].substr(0, 8);
        const int kind = elementhandling::abq_element_kind(type);
        std::vector<int> nodes;
        for (std::size_t w = 2; w < e.rest.size(); ++w) {
            const tx::IntRead n = tx::str2int(e.rest[w]);
            if (n.status != 0) {
                skipped_record("element", e.number);
                return true;
            }
            nodes.push_back(n.value);
        }
        ++registered;
        ed::elemlist(registered) = e.number;
        ed::elemkind(registered) = kind;
        if (kind >= ed::kind_s4 && kind <= ed::kind_stri) {
            const auto m = std::min<extent_t>(static_cast<extent_t>(nodes.size()), ed::elemnodes.extent(0));
            for (extent_t i = 1; i <= m; ++i) ed::elemnodes(i, registered) = nodes[static_cast<std::size_t>(i - 1)];
        }
        return registered < ed::nelem;
    });

    // node pass
    rewind(unit);
    std::vector<int> ids;
    std::vector<double> xyz;
    int largest = 0;
    for_table(unit, node_heading, [&](const Entry& e) {
        if (e.number < largest) return false;
        if (e.rest.size() < 3) return true;
        largest = e.number;
        double c[3];
        for (int i = 0; i < 3; ++i)
            if (!read_first_value(e.rest[static_cast<std::size_t>(i)], c[i])) {
                skipped_record("node", e.number);
                return true;
            }
        ids.push_back(e.number);
        xyz.insert(xyz.end(), c, c + 3);
        return true;
    });
    owned.close();
    if (!ids.empty())
        elementhandling::nodal_coordinates(CMat(xyz.data(), 3, static_cast<extent_t>(ids.size())),
                                           VecView<const int>(ids));
}

}  // namespace zk::iohandling

namespace io = zk::iohandling;

