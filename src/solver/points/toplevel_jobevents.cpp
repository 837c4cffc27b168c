// The job events: the start of an analysis (input-deck scan, impactor
// tables, card readers, section matrices), the set-up and end of every
// increment (impactor motion, per-element storage, the fatigue cycle number
// of the message file, clearing of the stress recovery), the end of the
// analysis, and the explicit solver's events on top of them.
//
// Step records of the deck: the key (the text before the first comma, blanks
// around it removed) is "*STEP" in any case; every such record is counted
// and stands for the next analysis step, typed by the first ZLK keyword of
// its options.  A sensor instance is a "*STEP" or "*INSTANCE" record whose
// options hold "ZLK_SENSORELEMENT"; the three numbers after it are its load
// centre (missing ones are 0, recorded).
//
// A step-type test needs the step table: without it no step is of any type
// (nothing recorded); a step number outside it records an error.  Tables of
// the impactors sized for another number of impactors are made again at the
// start.  A deck path whose extension would not fit 256 characters is not
// cut: the deck counts as missing.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/damagedata.hpp"
#include "core/datahandling.hpp"
#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/shokriehdata.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/signalprocessing.hpp"
#include "solver/cards/iohandling.hpp"
#include "solver/points/toplevel_jobevents.hpp"
#include "solver/points/toplevel_plasticity.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace io = zk::iohandling;
namespace tx = zk::stringhandling;
namespace ed = zk::elementdata;
namespace sd = zk::sectiondata;
using errorhandling::report_error;
using errorhandling::report_error_value;

namespace {

constexpr int nwin = 5;  // slots of an impactor's force window

// The events' own state between calls.
Table<double, 2> window;  // (nwin, nimp): the latest contact forces of each impactor
Table<int, 1> denom;      // (nimp): filled slots of each window
int nshell = 0;           // shell elements of the last element-reference capture

// A fixed text field up to its first NUL, trailing blanks removed.
std::string_view field_text(const char (&f)[256]) noexcept {
    return tx::trim(std::string_view(f, strnlen(f, sizeof f)));
}

// The job's file of this extension; empty (no file) while no job path is set.
std::string job_file(std::string_view extension) {
    const std::string_view stem = field_text(jobdata::jobfilepath);
    return stem.empty() ? std::string() : std::string(stem).append(extension);
}

// The type of step kstep; none without a step table or outside it (recorded).
std::optional<int> step_type(int kstep) noexcept {
    const auto& st = jobdata::stepid;
    if (!st.allocated()) return std::nullopt;
    if (!st.contains(kstep)) {
        report_error_value(-3, "UEXTERNALDB_IOControl: step outside the step table, kstep =", kstep);
        return std::nullopt;
    }
    return st(kstep);
}

// The impactors that the tables hold.
int impactors() noexcept {
    const auto& c = impactdata::cprops;
    if (c.extent(0) < impactdata::record_rows) return 0;
    return static_cast<int>(std::clamp<extent_t>(loaddata::nimp, 0, c.extent(1)));
}

// The table with these extents, cleared.
template <class T, int R, class... I>
void make(Table<T, R>& t, I... ext) {
    io::allocate_with(t, ext...);
    t.fill(T{});
}

// ---- job start ------------------------------------------------------------------------

bool is_key(std::string_view keyword, const char* key) { return tx::match(tx::skip_leading_blanks(keyword), key); }
bool has_option(std::string_view options, const char* text) { return tx::tally(options, text, false) > 0; }

int step_code(std::string_view options) {
    static constexpr std::array<const char*, 6> keywords{"ZLK_INITIALIZATION", "ZLK_FATIGUE",    "ZLK_STRUCTRESPONSE",
                                                         "ZLK_IMPACT",         "ZLK_RELAXATION", "ZLK_DIC"};
    for (std::size_t code = 0; code < keywords.size(); ++code)
        if (has_option(options, keywords[code])) return static_cast<int>(code);
    return jobdata::step_fatigue;
}

// The three numbers after sensor instance k, in free format over as many
// records as they take; a record of the deck's keywords ("*") ends them.
Vec3 sensor_centre(int unit, int k) {
    Vec3 c{};
    int got = 0;
    bool bad = false;
    std::string_view record;
    while (got < 3 && !bad && io::read_record(unit, record) == io::Read::record) {
        const std::string_view r = io::field(record, io::keyword_width);
        if (tx::skip_leading_blanks(r).starts_with('*')) {
            io::backspace(unit);
            break;
        }
        for (std::string_view w : io::record_words(r)) {
            if (got == 3) break;
            if (!io::read_first_value(w, c[static_cast<std::size_t>(got)])) {
                bad = true;
                break;
            }
            ++got;
        }
    }
    if (got < 3)
        errorhandling::report(-2, "Error: UEXTERNALDB_IOControl: sensor %d has %d of 3 coordinates; 0 taken", k, got);
    for (int i = got; i < 3; ++i) c[static_cast<std::size_t>(i)] = 0.0;
    return c;
}

// Step types, sensor instances and the impactor tables from the deck.
void scan_deck(int unit) {
    jobdata::solverid = 1;
    std::vector<int> types;
    std::vector<Vec3> sensors;
    std::string_view record;
    while (io::read_record(unit, record) == io::Read::record) {
        const auto [keyword, options] = io::split_keyword_record(record);
        const bool step = is_key(keyword, "*STEP");
        if (step) types.push_back(step_code(options));
        if ((step || is_key(keyword, "*INSTANCE")) && has_option(options, "ZLK_SENSORELEMENT"))
            sensors.push_back(sensor_centre(unit, static_cast<int>(sensors.size()) + 1));
    }
    jobdata::nsteps = static_cast<int>(std::min<std::size_t>(types.size(), INT_MAX));
    jobdata::stepid.allocate(jobdata::nsteps);
    std::copy_n(types.begin(), jobdata::nsteps, jobdata::stepid.data());

    const int n = static_cast<int>(std::min<std::size_t>(sensors.size(), INT_MAX));
    loaddata::nimp = n;
    make(impactdata::cprops, impactdata::record_rows, n);
    make(denom, n);
    make(window, nwin, n);
    make(loaddata::dprops, 12, n);
    for (int k = 1; k <= n; ++k) {
        impactdata::start_record(k);
        const auto& centre = sensors[static_cast<std::size_t>(k - 1)];
        for (int i = 0; i < 3; ++i) loaddata::dprops(i + 2, k) = centre[static_cast<std::size_t>(i)];
    }
}

void report_no_deck() {
    report_error(-3, errorhandling::join_message("Cannot process any input file. Execution stops.",
                                                 " Please check paths and your input deck format."));
}

// The section shear matrices from block 1 of the elastic table, when the
// section and material tables are there and agree.
void section_matrices() {
    const auto& ids = materialdata::matidlist;
    const auto& pe = materialdata::peprops;
    if (!ids.allocated() || !pe.allocated() || !sd::plyorientation.allocated() || !sd::plythickness.allocated() ||
        !sd::plyzcoord.allocated() || !sd::sefmatrix.allocated() || !sd::sehmatrix.allocated())
        return;
    const extent_t np = ids.extent(0), ns = ids.extent(1), nz = 2 * np + 1;
    using E2 = Table<double, 2>::Extents;
    using E3 = Table<double, 3>::Extents;
    if (sd::plyorientation.extents() != E2{np, ns} || sd::plythickness.extents() != E2{np, ns} ||
        sd::plyzcoord.extents() != E2{nz, ns} || sd::sefmatrix.extents() != E3{nz, 4, ns} ||
        sd::sehmatrix.extents() != E3{2, 2, ns} || pe.extent(0) < 9 || pe.extent(1) != np || pe.extent(2) != ns) {
        report_error(-3, "UEXTERNALDB_IOControl: section and material tables disagree; no section matrices");
        return;
    }
    std::vector<double> elastic(static_cast<std::size_t>(9 * np * ns));
    for (extent_t j = 1; j <= ns; ++j)
        for (extent_t i = 1; i <= np; ++i)
            std::copy_n(&pe(1, i, j), 9, elastic.begin() + 9 * ((j - 1) * np + i - 1));
    const laminate::Sections sec{MatView<const int>(ids.data(), np, ns), CMat(sd::plyorientation.data(), np, ns),
                                 CMat(sd::plythickness.data(), np, ns), elastic.data()};
    laminate::section_f_matrix(Mat(sd::sefmatrix.data(), nz, 4 * ns), sec, CMat(sd::plyzcoord.data(), nz, ns));
    laminate::section_h_matrix(Mat(sd::sehmatrix.data(), 2, 2 * ns), sec);
}

void job_start() {
    loaddata::nimp = 0;
    damagedata::ndmg = 0;
    sd::nsec = 1;
    sd::nplies = 1;
    debugdata::nupdate = 1;
    reset_hail_cutoff();  // umat_hail's hydrostatic cut-off belongs to one analysis

    const std::string_view stem = field_text(jobdata::jobfilepath);
    std::string deck;
    io::Unit unit;
    if (!stem.empty() && stem.size() + 4 <= io::path_width) {
        deck = job_file(".pes");
        unit = io::Unit::open(deck);
        if (!unit) {
            deck = job_file(".inp");
            unit = io::Unit::open(deck);
        }
    }
    if (unit && !jobdata::stepid.allocated()) {
        scan_deck(unit.id());
    } else {
        report_no_deck();
    }
    unit.close();

    const std::string_view outdir = field_text(jobdata::joboutdir);
    io::get_step_data_from_file(deck, outdir, jobdata::nsteps);
    io::get_section_data_from_file(deck, outdir);
    io::get_material_data_from_file(deck, outdir, sd::nplies, sd::nsec);
    io::get_damage_data_from_file(deck, outdir, sd::nplies, sd::nsec);
    section_matrices();
}

// ---- increment set-up ----------------------------------------------------------------

bool any_kind(bool (*test)(int)) {
    const auto& k = ed::elemkind;
    const extent_t n = std::min<extent_t>(ed::nelem, k.extent(0));
    for (extent_t e = 1; e <= n; ++e)
        if (test(k(e))) return true;
    return false;
}

bool solid_kind(int kind) { return kind > ed::kind_sc6; }
bool recovered_shell(int kind) { return (kind >= ed::kind_s4 && kind <= ed::kind_s8r5) || kind == ed::kind_stri; }

void reset_impactors(std::optional<int> type) {
    if (type != jobdata::step_impact) return;
    auto& c = impactdata::cprops;
    const int n = impactors();
    bool pressing = true;
    for (int k = 1; k <= n; ++k) pressing = pressing && c(1, k) >= 0.0;
    for (int k = 1; k <= n; ++k) {
        if (pressing && !(c(7, k) > 0.0)) continue;
        if (pressing) c(1, k) = 0.0;
        c(2, k) = c(3, k) = c(13, k) = 0.0;
    }
}

// sestress, and the transverse-stress tables when there are shells whose
// stresses are recovered; false when the set-up ends here.
bool ply_stress_storage(int kstep, std::optional<int> type) {
    if (!sd::nsectionpoints.allocated() || sd::sestress.allocated() || kstep <= 1 || !type ||
        *type == jobdata::step_initialization || *type == jobdata::step_structresponse ||
        *type == jobdata::step_relaxation || *type == jobdata::step_dic)
        return true;
    const auto sp = sd::nsectionpoints.span();
    const extent_t points = sp.empty() ? 0 : extent(*std::max_element(sp.begin(), sp.end()));
    const extent_t rows = points * sd::nplies;
    sd::sestress.allocate(6, rows, any_kind(solid_kind) ? 27 : 4, ed::nelem);
    if (ed::nelem <= 0 || !any_kind(recovered_shell)) return false;
    const extent_t nz = sd::plyzcoord.allocated() ? sd::plyzcoord.extent(0) : 2 * static_cast<extent_t>(sd::nplies) + 1;
    sd::tnormalstress.allocate_if_absent(nz, ed::nelem);
    sd::tshearstress.allocate_if_absent(rows, 2, 4, ed::nelem);
    sd::tshearstress.fill(0.0);
    return true;
}

// The cycle number of a fatigue step under cycle-jump algorithm 5: the
// second word of the last "CYCLE" record of the message file.
void cycle_number(int kstep, std::optional<int> type) {
    auto& cycles = shokriehdata::cycles;
    auto& props = shokriehdata::cycleprops;
    if (!cycles.allocated() || !props.allocated() || type != jobdata::step_fatigue) return;
    if (!props.contains(3, kstep) || !cycles.contains(1, kstep)) {
        report_error_value(-3, "UEXTERNALDB_IOControl: step outside the cycle tables, kstep =", kstep);
        return;
    }
    if (props(3, kstep) != 5.0) return;
    double& cycle = cycles(1, kstep);
    const io::Unit msg = io::Unit::open(job_file(".msg"));
    const int records = msg ? io::get_file_length(msg.id(), false) : 0;
    if (!msg || !io::get2nextkey(msg.id(), -1, "CYCLE", 5, records < INT_MAX ? records + 1 : records, true)) {
        cycle = std::max(cycle, 1.0);
        return;
    }
    std::vector<std::string> words;
    std::string_view record;
    while (words.size() < 3 && io::read_record(msg.id(), record) == io::Read::record)
        for (std::string_view w : io::record_words(io::field(record, io::data_width)))
            if (words.size() < 3) words.emplace_back(w);
    if (words.size() < 3) return;
    double value = 0.0;
    if (io::read_first_value(words[1], value)) {
        cycle = value;
    } else {
        errorhandling::report(-2, "Error: UEXTERNALDB_IOControl: no cycle number in \"%.40s\"", words[1].c_str());
    }
}

void increment_setup(int kstep) {
    const std::optional<int> type = step_type(kstep);
    reset_impactors(type);
    if (ed::elemkind.allocated() && !ed::elemlength.allocated() && any_kind(solid_kind)) {
        ed::elemlength.allocate(3, ed::nelem);
        ed::elemlength.fill(-1.0);
    }
    if (!ply_stress_storage(kstep, type)) return;
    cycle_number(kstep, type);
}

// ---- end of increment ----------------------------------------------------------------

// One time step of every impactor's rigid-body motion under its contact force.
void move_impactors(double dt) {
    auto& c = impactdata::cprops;
    const int n = impactors();
    io::allocate_with(denom, n);  // windows for another number of impactors start anew
    io::allocate_with(window, nwin, n);
    constexpr double g = impactdata::gravity;
    for (int k = 1; k <= n; ++k) {
        const double f = c(1, k), r = c(2, k), m = c(7, k), u = c(4, k), v = c(5, k), a = c(6, k);
        if ((f == 0.0 && r == 0.0 && c(3, k) == 0.0 && u == 0.0 && v == 0.0 && a == 0.0) || m == 0.0) continue;
        const double alpha = c(8, k), beta = c(9, k), gamma = c(10, k);
        const auto all = [&](double x) { return alpha == x && beta == x && gamma == x; };
        if (!all(0.0)) {
            double u1 = 0.0, v1 = 0.0, a1 = 0.0;
            if (all(-1.0)) {  // central difference
                const double vm = c(19, k) + 0.5 * (c(20, k) + dt) * a;
                a1 = g - f / m;
                v1 = vm + 0.5 * dt * a1;
                u1 = u + dt * vm;
                c(19, k) = vm;
                c(20, k) = dt;
            } else if (all(-2.0)) {  // weighted
                const double w = c(20, k);
                a1 = g - f / m;
                v1 = v + dt * ((1.0 - w) * a + w * a1);
                u1 = u + dt * v + 0.5 * dt * dt * a1;
            } else {  // HHT-alpha with Newmark's beta and gamma
                a1 = g - ((1.0 + alpha) * f - alpha * c(11, k)) / m;
                v1 = v + dt * ((1.0 - gamma) * a + gamma * a1);
                u1 = u + dt * v + dt * dt * ((0.5 - beta) * a + beta * a1);
            }
            c(4, k) = u1;
            c(5, k) = v1;
            c(6, k) = a1;
        }
        c(11, k) = f;
        c(12, k) = r;
        c(13, k) = 0.0;
        c(14, k) = std::max(c(14, k), f);
        c(15, k) = std::max(c(15, k), c(3, k));
        int& filled = denom(k);
        const double average = signalprocessing::weighted_moving_average(f, &window(1, k), filled, nwin, nullptr);
        if (average > f && filled == nwin) c(16, k) = 1.0;
    }
}

void clear_transverse_stresses() noexcept {
    sd::tnormalstress.fill(0.0);
    sd::tshearstress.fill(0.0);
}

// The motions of node slots 5 and above of the four-node shells.
void clear_node_motions() noexcept {
    auto& nm = nodaldata::nodesmotion;
    const auto& kind = ed::elemkind;
    if (!nm.allocated() || !kind.allocated()) return;
    for (extent_t e = 1; e <= nm.extent(2); ++e) {
        if (!kind.contains(e) || kind(e) < ed::kind_s4 || kind(e) > ed::kind_s4r5) continue;
        for (extent_t node = 5; node <= nm.extent(1); ++node)
            for (extent_t d = 1; d <= nm.extent(0); ++d) nm(d, node, e) = 0.0;
    }
}

void increment_end(double dtime, int kstep, int kinc, bool explicit_flag) {
    const std::optional<int> type = step_type(kstep);
    if (impactdata::cprops.allocated()) {
        if (type == jobdata::step_structresponse) {
            for (int k = 1; k <= impactors(); ++k) impactdata::cprops(14, k) = impactdata::cprops(15, k) = 0.0;
        } else if (type == jobdata::step_impact) {
            move_impactors(dtime);
        }
    }
    // the explicit protocol clears only every nupdate-th increment end
    const long long n = debugdata::nupdate;
    if (explicit_flag && n != 0 && (kinc + 1LL) % n != 0) return;
    clear_transverse_stresses();
    clear_node_motions();
}

void analysis_end() noexcept {
    window.release();
    denom.release();
    nshell = 0;
    datahandling::deallocate_job_tables();
}

}  // namespace

void job_event(int lop, double dtime, int kstep, int kinc, bool explicit_flag) {
    switch (lop) {
        case 0:
        case 4: job_start(); break;
        case 1:
            if (!explicit_flag) increment_setup(kstep);
            break;
        case 7: increment_setup(kstep); break;
        case 2: increment_end(dtime, kstep, kinc, explicit_flag); break;
        case 3: analysis_end(); break;
        default: break;
    }
}

void access_event(int lop) {
    if (lop == 2) clear_transverse_stresses();
    if (lop == 3) datahandling::deallocate_job_tables();
}

void explicit_job_event(int k, int kstep, int kinc, double dtime, int mpi_rank) {
    static constexpr std::array<int, 7> iop{0, 5, 7, 1, 2, 6, 3};
    if (k < 0 || k > 6) {
        report_error_value(-3, "VUEXTERNALDB_IOControl: unsupported event code, k =", k);
        return;
    }
    const bool step_end_or_increment_end = k == 4 || k == 5;
    if (mpi_rank != 0 && (!jobdata::stepid.allocated() || !step_end_or_increment_end)) return;
    if (mpi_rank == 0 && k == 1) jobdata::stepcount = std::max(jobdata::stepcount, kstep);
    job_event(iop[static_cast<std::size_t>(k)], dtime, kstep, kinc, true);
    if (mpi_rank == 0 && k == 0) {
        io::get_abq_data_from_file(job_file(".dat"));
        return;
    }
    // the element reference data at the end of an initialisation step
    if (k == 5 && kstep >= 1 && step_type(kstep) == jobdata::step_initialization)
        nshell = elementhandling::element_reference_data(1).nshell;
}

}  // namespace zk::toplevel

namespace tl = zk::toplevel;

extern "C" {

void uexternaldb_iocontrol_(const int* lop, const int* /*lrestart*/, zk::Fixed<const double, 2> /*time*/,
                            const double* dtime, const int* kstep, const int* kinc, const int* exflag) noexcept {
    zk::guarded_entry([&] { tl::job_event(*lop, *dtime, *kstep, *kinc, exflag != nullptr && *exflag == 1); });
}

void vuexternaldb_iocontrol_(const int* k, const int* i_array, const int* niarray, const double* r_array,
                             const int* nrarray, const int* mpi_rank) noexcept {
    zk::guarded_entry([&] {
        if (*niarray < 4 || *nrarray < 3) {
            zk::errorhandling::report_error(-3, "VUEXTERNALDB_IOControl: i_array needs 4 and r_array 3 entries");
            return;
        }
        tl::explicit_job_event(*k, i_array[2], i_array[3], r_array[2], mpi_rank != nullptr ? *mpi_rank : 0);
    });
}

}  // extern "C"
