// Module iohandling: the card files, the solver's files and the records in
// them.
//
// Files are reached through formatted-input units numbered 1 to 120, shared
// by the whole process.  Connecting a unit opens an existing regular file
// read-only and maps it into memory; nothing else is ever connected, and no
// path is handed to a shell.  Records are the lines of the file: a record
// ends at LF, a CR directly before the LF is dropped (CRLF reads as LF) and a
// last line without LF is a record too.  Record boundaries are found when
// they are needed, forward from the position or backward from it, so a step
// back costs one record and a search of the tail of a large file touches only
// the tail.
//
// A unit's position is "before record k" (k = 1 .. n + 1) or "after the end
// of the file" (after a read met the end).  A step back from after the end
// puts the unit before record n + 1; a step back before record 1 stays there.
// A read after the end meets the end again.
//
// Readers take a record as a field of fixed width (80 characters for the
// keyword records of the block readers, 256 for the primitives): a longer
// line is cut, a shorter one reads as if padded with blanks.  The data-block
// readers take every record whole, so that no value of a long record is lost.
// Bytes are taken as they are.
//
// A primitive given a unit that is not connected acts as on a read error: it
// records its message, returns 0 or false and stores nothing.
#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/errorhandling.hpp"
#include "core/fortran.hpp"
#include "core/table.hpp"
#include "core/views.hpp"

namespace zk::iohandling {

inline constexpr int first_unit = 1;
inline constexpr int last_unit = 120;
inline constexpr std::size_t keyword_width = 80;  // records of the block readers
inline constexpr std::size_t data_width = 256;    // records of the primitives
inline constexpr std::size_t path_width = 256;    // directories, job names, file paths

// ---- the file layer -------------------------------------------------------

// A file path as the system takes it: NUL-terminated in a buffer of PATH_MAX
// characters (the longest path the system opens).  An empty path, a longer
// one and one holding a NUL name no file (ok() is false).
class SystemPath {
public:
    explicit SystemPath(std::string_view path) noexcept;
    bool ok() const noexcept { return ok_; }
    const char* c_str() const noexcept { return text_; }

private:
    char text_[PATH_MAX] = {};
    bool ok_ = false;
};

// Connects the existing regular file `path` (used as given; a path holding a
// NUL is refused) to `unit`.  False when the unit is out of range or busy, or
// the file cannot be opened for reading.
bool connect(int unit, std::string_view path) noexcept;
void disconnect(int unit) noexcept;
bool connected(int unit) noexcept;

// A connection that closes itself.
class Unit {
public:
    Unit() = default;
    // The file on the first free unit from first_unit to last_unit; an empty
    // handle when no unit is free or the file cannot be opened.
    static Unit open(std::string_view path) noexcept;
    Unit(Unit&& other) noexcept : id_(other.id_) { other.id_ = -1; }
    Unit& operator=(Unit&& other) noexcept;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    ~Unit() { close(); }

    int id() const noexcept { return id_; }  // -1 when empty
    explicit operator bool() const noexcept { return id_ > 0; }
    void close() noexcept;

private:
    friend Unit adopt(int unit) noexcept;
    explicit Unit(int id) noexcept : id_(id) {}
    int id_ = -1;
};

// Takes over the closing of a unit connected with connect().
Unit adopt(int unit) noexcept;

enum class Read { record, end_of_file, error };

// The next record (its bytes without the line end), valid until the unit is
// read again or closed; the unit moves past it.  error: not connected.
Read read_record(int unit, std::string_view& record) noexcept;
// One record back (see above); nothing on an unconnected unit.
void backspace(int unit) noexcept;
void rewind(int unit) noexcept;
// After the end of the file, without reading (as after a read that met it).
void seek_end(int unit) noexcept;

struct Position {
    std::size_t offset = 0;  // start of the next record
    bool after_end = false;
};
Position position(int unit) noexcept;
void set_position(int unit, Position p) noexcept;
// The name of the unit's file (its path after the last "/"); empty when the
// unit is not connected.
std::string_view file_name(int unit) noexcept;
// The line number (from 1) of the record that starts at p.
long long line_at(int unit, Position p) noexcept;

// A record as a field of `width` characters: cut at the width; positions
// beyond the view are blanks.
constexpr std::string_view field(std::string_view record, std::size_t width) noexcept {
    return {record.data(), record.size() < width ? record.size() : width};
}

// ---- record primitives ----------------------------------------------------

// The first unit from `first` to `last` with no file connected; -1 when all
// are busy or the range holds no unit.
int get_free_unit_number(int first, int last) noexcept;
// The unit on which the file `filename` (trailing blanks ignored) is
// connected, compared by file identity; -1 when it is not.
int get_unit_number(std::string_view filename) noexcept;
// Records from the position to the end of the file; rewinds at the end when
// `rwd`, else leaves the unit after the end.
int get_file_length(int fileid, bool rwd = true) noexcept;
// Steps back `nrwd` records (none when nrwd <= 0); stops at the start.
void rewind_file(int fileid, int nrwd) noexcept;
// Whether the first lkey characters of the 256-character record, its leading
// blanks removed, equal those of `keyword` (A-Z folded; blanks beyond either
// text).  lkey <= 0: every record.
bool keyword_prefix_equal(std::string_view record, std::string_view keyword, int lkey) noexcept;
// Records from the position to the end whose prefix equals the keyword's.
int get_number_of_keywords(int fileid, std::string_view keyword, int lkey, bool rwd = true) noexcept;
// Keyword search forward (dirflag != -1) or backward (dirflag == -1) over at
// most `ulimit` records; true for a hit among the first ulimit - 1 records
// read.  With `returnkey` the unit steps back one record afterwards.
bool get2nextkey(int fileid, int dirflag, std::string_view keyword, int lkey, int ulimit,
                 bool returnkey = false) noexcept;
// The integer of the tag "_<xind>@<integer>@" of a material name (the last
// occurrence, any case; xind one of d, i, l, m, s), else `notfound`.
int get_xid_from_string(std::string_view s, char xind, int notfound = -1);

// ---- data blocks ----------------------------------------------------------
//
// Records are read whole.  A block of 2147483647 items or more is not read:
// it records -3 naming the file and the line where the count ran over, and
// gives size 0 (get_size_of_data) or -1 (the readers, which step past it).

// Items of the block from the position up to the first record that begins
// with one of the characters of `skeys`, or the end; the position is kept.
int get_size_of_data(int fileid, std::string_view skeys) noexcept;
// Reads the block (ended by "*" or "+") into outdata(0 .. size-1), at most
// outdata.size() values (a larger block is consumed and a note recorded);
// the unit is left before the record that ended the block.  Returns the
// number of values stored, or -1 after a read error (nothing stored).
int get_data_points(int fileid, VecView<double> outdata);
int get_data_points(int fileid, VecView<int> outdata);
// The block as xydata.rows points of xydata.cols values each, or an error.
void get_xy_data_points(int fileid, Mat xydata);
// Groups of four values: the second and third of group k into rows 1 and 2
// of column k of xdds (at most xdds.cols groups; a note for more).
void get_dds_from_file(int fileid, Mat xdds);

// The first value of a record in free format (a real, E or D exponent).
bool read_first_value(std::string_view record, double& value);
// The words of a record: the runs of characters other than blanks, tabs and
// commas.
std::vector<std::string_view> record_words(std::string_view record);

// ---- the open sequence of the card readers --------------------------------

// "<workspace>/<card>.zlk" (workspace without trailing blanks), else
// `filepath`, on the first free unit; an empty handle when neither opens.  A
// card path longer than 256 characters is not cut: it records a note and the
// deck is read instead.
Unit open_card(std::string_view workspace, std::string_view card, std::string_view filepath);

// ---- what the card readers share --------------------------------------------

// A keyword record of a block reader: its first 80 characters cut at the
// first comma; the keyword field as it stands, the option field without its
// leading blanks.
struct KeywordRecord {
    std::string_view keyword;
    std::string_view options;
};
KeywordRecord split_keyword_record(std::string_view record) noexcept;
// The block id: one free-format integer from the option field after its
// first `skip` characters; none when that text holds no integer.
std::optional<int> option_integer(std::string_view options, std::size_t skip) noexcept;
// Records the read error of a routine (status -2): "Error: Error in <routine>"
// joined directly to "Read operation exited with an error.".
void report_read_error(std::string_view routine) noexcept;

// The column of a table that starts at (1, idx...), as far as the table
// reaches; empty when the table is absent or the indices lie outside it.
template <class T, int R, class... I>
VecView<T> table_column(Table<T, R>& t, I... idx) noexcept {
    static_assert(sizeof...(I) == R - 1);
    if (!t.contains(1, idx...)) return {};
    return {&t(1, idx...), t.extent(0)};
}

// Allocates the table (zero-filled) unless it has these extents already;
// true when it was made.
template <class T, int R, class... I>
bool allocate_with(Table<T, R>& t, I... ext) noexcept {
    const typename Table<T, R>::Extents want{static_cast<extent_t>(ext)...};
    if (t.allocated() && t.extents() == want) return false;
    t.allocate(want);
    return true;
}

// ---- the card readers ---------------------------------------------------------
//
// Each reads "<workspace>/<Card>.zlk", else the same keywords from the input
// deck `filepath`, else returns with nothing changed.  Every write stays
// inside the tables' own extents; a block that does not fit is clipped with a
// note, one that cannot be placed is skipped with an error.

// Step card: debug switches of debugdata, cycle tables of shokriehdata.
void get_step_data_from_file(std::string_view filepath, std::string_view workspace, int nsteps);
// Section card: section counts and the section group of tables.
void get_section_data_from_file(std::string_view filepath, std::string_view workspace);
// Material card: the material tables of every ply of every section (by the
// material ids of matidlist), the temperature axis, the resin curves and
// single values and the curing data; nplies and nsec at least 1.
void get_material_data_from_file(std::string_view filepath, std::string_view workspace, int nplies, int nsec);
// Damage card: ndmg and the damage data sets.
void get_damage_data_from_file(std::string_view filepath, std::string_view workspace, int nplies, int nsec);

// ---- the integration-point report (iohandling_report.cpp) -------------------
//
// A text file of one record per point: element and point number in 8
// columns each (I8), then x, y, z in 25 columns each (F25.8).  A file that
// does not exist yet is created with the header record "NOEL", "NPT", "x",
// "y", "z" right-aligned in the same columns.  Records are only appended; the
// file is never truncated.  The path is used with its trailing blanks and
// one trailing NUL removed; nothing is written when no unit is free, when
// the path is empty, holds a NUL, names no regular file or cannot be opened
// or created.  Errors are not recorded.
void get_gauss_point_report(std::string_view filepath, const Vec3& coord, int noel, int npt) noexcept;
// ---- the solver's printed model data ----------------------------------------------

// Counts one element of a solver element type: a type beginning with "S", or
// with "C" but not "CIN", adds 1 to iele (up to INT_MAX) and raises inodes to
// its node count (when the name gives one) and idof to its degrees of
// freedom (5 when the name ends in "5", else 6); other types change nothing.
void get_element_data_extents(int& iele, int& inodes, int& idof, std::string_view elemtype);
// The element and node tables of the model-data file `filepath` (used as it
// stands when it is connected) into nelem, nnodes, ndof and the element and
// nodal tables; nothing changes when the file cannot be read or holds no
// complete element table.
void get_abq_data_from_file(std::string_view filepath);

}  // namespace zk::iohandling

// The entries (extern "C") are declared from python/iohandling.pyf in the
// generated header "zelkor_entries/iohandling.hpp". Optional arguments may be
// null (absent): rwd (true), notfound of getxidfromstring_ (-1), returnkey of
// get2nextkey_ (no step back).  The card readers take 256-character path
// fields.
