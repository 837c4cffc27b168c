// The step card "StepCard": debug switches and fatigue cycle tables.
//
// Switches are held per step block in lists and stored at "++End Step";
// cycle tables are stored at once.  Holding lists start at zero; "+Debug"
// keeps one value; later "+Verbose" and "+Update" blocks are clipped to the
// list that the first one created; an empty list stores nothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <vector>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/shokriehdata.hpp"
#include "core/stringhandling.hpp"
#include "solver/cards/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
namespace dd = zk::debugdata;
namespace sd = zk::shokriehdata;

namespace {

using List = std::optional<std::vector<int>>;

// Reads the data block into the holding list, creating it with `size`
// entries (the block's own size when size < 0) when absent.
void hold(int unit, List& list, int size) {
    if (!list) list.emplace(static_cast<std::size_t>(size >= 0 ? size : get_size_of_data(unit, "*+")), 0);
    get_data_points(unit, VecView<int>(list->data(), static_cast<std::ptrdiff_t>(list->size())));
}

void store(const List& list, int& value) {
    if (list && !list->empty()) value = list->front();
}

enum class CycleType { general, individual, direct };

// "+Cycle" of type general (and the second half of direct): cycleprops is
// replaced by the block spread over the steps, column by column.
void read_general_cycles(int unit, int nsteps) {
    const int size = get_size_of_data(unit, "*+");
    const int rows = size / nsteps;
    std::vector<double> work(static_cast<std::size_t>(size));
    if (get_data_points(unit, Vec(work.data(), size)) < 0) return;
    sd::cycleprops.allocate(rows, nsteps);  // the surplus (fewer than nsteps values) is dropped
    std::copy_n(work.begin(), sd::cycleprops.size(), sd::cycleprops.data());
}

// "+Cycle" of type individual: the block fills cycles from the first step
// whose cycle-jump algorithm is at least 3, column after column.
void read_individual_cycles(int unit, int nsteps) {
    if (!sd::cycleprops.allocated() || sd::cycleprops.extent(0) < 6 || sd::cycleprops.extent(1) < nsteps) {
        errorhandling::report(-2, "Error: GetStepDataFromFile: TYPE=INDIVIDUAL needs cycleprops of 6 x %d", nsteps);
        return;
    }
    double largest = 0.0;
    for (extent_t j = 1; j <= sd::cycleprops.extent(1); ++j) largest = std::max(largest, sd::cycleprops(6, j));
    if (!(largest < 2147483647.0)) {
        errorhandling::report(-2, "Error: GetStepDataFromFile: cycle count %g in cycleprops row 6", largest);
        return;
    }
    const auto r = static_cast<extent_t>(std::lround(largest));
    sd::cycles.allocate_if_absent(r, nsteps);
    for (int j = 1; j <= nsteps; ++j) {
        if (sd::cycleprops(3, j) < 3.0) continue;
        // the whole block from (1, j) on, as far as the table reaches
        VecView<double> rest;
        if (sd::cycles.contains(1, j))
            rest = {&sd::cycles(1, j), sd::cycles.extent(0) * (sd::cycles.extent(1) - j + 1)};
        get_data_points(unit, rest);
    }
}

void read_cycles(int unit, CycleType type, int nsteps) {
    if (type != CycleType::individual && nsteps < 1) {
        errorhandling::report(-2, "Error: GetStepDataFromFile: +Cycle block with nsteps = %d skipped", nsteps);
        return;
    }
    switch (type) {
        case CycleType::direct:
            if (sd::cycles.allocate_if_absent(1, nsteps)) sd::cycles.fill(1.0);
            read_general_cycles(unit, nsteps);
            break;
        case CycleType::general:
            read_general_cycles(unit, nsteps);
            break;
        case CycleType::individual:
            read_individual_cycles(unit, nsteps);
            break;
    }
}

}  // namespace

void get_step_data_from_file(std::string_view filepath, std::string_view workspace, int nsteps) {
    const Unit card = open_card(workspace, "StepCard", filepath);
    if (!card) return;
    const int unit = card.id();
    dd::fdebug = 0;
    dd::nupdate = 1;
    dd::edebug = 0;
    dd::ndebug = 0;
    dd::verbose = 0;
    dd::unitid = -3;

    bool in_block = false;
    List element, nodal, file, verbose, update;
    int nverbose = 0;
    std::string_view record;
    while (read_record(unit, record) == Read::record) {
        const auto [keyword, options] = split_keyword_record(record);
        const bool blank = tx::len_trim(options) == 0;
        if (tx::match(keyword, "++Begin Step")) {
            static_cast<void>(option_integer(options, 7));  // the step id is not used
            in_block = true;
        } else if (in_block && tx::match(keyword, "+Debug") && tx::match(options, "TYPE=ELEMENT")) {
            hold(unit, element, 1);
        } else if (in_block && tx::match(keyword, "+Debug") && tx::match(options, "TYPE=NODAL")) {
            hold(unit, nodal, 1);
        } else if (in_block && tx::match(keyword, "+Debug") && tx::match(options, "TYPE=FILE")) {
            hold(unit, file, 1);
        } else if (in_block && tx::match(keyword, "+Verbose")) {
            nverbose = get_size_of_data(unit, "*+");
            hold(unit, verbose, nverbose);
        } else if (tx::match(keyword, "+Update") && (blank || (in_block && tx::match(options, "TYPE=INC")))) {
            hold(unit, update, -1);
        } else if (tx::match(keyword, "+Cycle") && blank) {
            read_cycles(unit, CycleType::general, nsteps);
        } else if (in_block && tx::match(keyword, "+Cycle") && tx::tally(options, "TYPE=GENERAL", false) > 0) {
            read_cycles(unit, CycleType::general, nsteps);
        } else if (in_block && tx::match(keyword, "+Cycle") && tx::match(options, "TYPE=INDIVIDUAL")) {
            read_cycles(unit, CycleType::individual, nsteps);
        } else if (in_block && tx::match(keyword, "+Cycle") && tx::match(options, "TYPE=DIRECT")) {
            read_cycles(unit, CycleType::direct, nsteps);
        } else if (tx::match(keyword, "++End Step")) {
            store(update, dd::nupdate);
            store(element, dd::edebug);
            store(nodal, dd::ndebug);
            store(file, dd::fdebug);
            if (verbose && !verbose->empty()) {
                dd::verbose = (*verbose)[0];
                dd::unitid = nverbose > 1 && verbose->size() > 1 ? (*verbose)[1] : -3;
            }
            element.reset();
            nodal.reset();
            file.reset();
            verbose.reset();
            update.reset();
            in_block = false;
        }
    }
}

}  // namespace zk::iohandling

