// Allocatable shared tables.
//
// A table is a column-major array of rank R whose storage is a
// reference-counted block.  The table holds one reference while it is
// allocated; every array view handed to Python holds another one, so a view
// made before the table was released or reallocated keeps the old block
// alive and never reaches freed memory.
//
// A table is either unallocated or allocated with extents >= 0 (an extent of
// 0 gives an allocated table without elements).  New storage is zero-filled.
// Indices in operator() start at 1, as everywhere in the library.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "core/views.hpp"

namespace zk {

using extent_t = std::ptrdiff_t;  // the 8-byte extents of the shape handlers

// Reference-counted storage blocks.  block_allocate returns the data address
// of a new zero-filled block holding one reference.  When the byte count
// overflows or the memory cannot be had, the process ends with status 1
// after a message on standard error (an allocation failure is not recoverable
// for the library).
void* block_allocate(std::size_t element_size, std::span<const extent_t> extents) noexcept;
void block_retain(const void* data) noexcept;
void block_release(const void* data) noexcept;
long block_references(const void* data) noexcept;  // for tests

// The mark of a job table: declared as `Table<T, R> name{job_table};`, it
// belongs to the running analysis and is released with every other job table
// by release_job_tables() (the end of an analysis).
struct JobTable {};
inline constexpr JobTable job_table{};

namespace detail {
// The job tables of the process, linked as their declarations are initialised.
struct JobTableLink {
    JobTableLink* next = nullptr;
    void* table = nullptr;
    void (*release)(void*) noexcept = nullptr;
};
inline constinit JobTableLink* job_tables = nullptr;
}  // namespace detail

// Releases every table declared with the job_table mark.
void release_job_tables() noexcept;

template <class T, int R>
class Table {
    static_assert(R >= 1 && R <= 7);
    static_assert(std::is_trivially_copyable_v<T>);

public:
    using value_type = T;
    using Extents = std::array<extent_t, R>;
    static constexpr int rank = R;

    constexpr Table() noexcept = default;
    // A job table (see job_table).
    explicit Table(JobTable) noexcept
        : link_{detail::job_tables, this, [](void* t) noexcept { static_cast<Table*>(t)->release(); }} {
        detail::job_tables = &link_;
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table() { release(); }

    bool allocated() const noexcept { return data_ != nullptr; }

    // Allocates (zero-filled) with the given extents; negative extents count
    // as 0.  An existing allocation is released first.
    void allocate(const Extents& ext) noexcept {
        release();
        for (int k = 0; k < R; ++k) ext_[k] = zk::extent(ext[k]);
        data_ = static_cast<T*>(block_allocate(sizeof(T), ext_));
    }
    template <class... I>
        requires(sizeof...(I) == R && (std::is_integral_v<I> && ...))
    void allocate(I... ext) noexcept {
        allocate(Extents{static_cast<extent_t>(ext)...});
    }

    // Creates the table only when it is absent; true when it was created.
    template <class... I>
    bool allocate_if_absent(I... ext) noexcept {
        if (allocated()) return false;
        allocate(ext...);
        return true;
    }

    void release() noexcept {
        if (data_ != nullptr) {
            T* d = data_;
            data_ = nullptr;
            ext_ = {};
            block_release(d);
        }
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }

    // Extent of dimension k (0-based); 0 when unallocated.
    extent_t extent(int k) const noexcept { return ext_[k]; }
    const Extents& extents() const noexcept { return ext_; }

    std::size_t size() const noexcept {
        if (data_ == nullptr) return 0;
        std::size_t n = 1;
        for (auto e : ext_) n *= static_cast<std::size_t>(e);
        return n;
    }

    std::span<T> span() noexcept { return {data_, size()}; }
    std::span<const T> span() const noexcept { return {data_, size()}; }

    void fill(const T& v) noexcept {
        for (T& x : span()) x = v;
    }

    // Column-major element access with indices from 1; checked against the
    // extents in the checked build only (views.hpp): test with contains()
    // where an index may lie outside.
    template <class... I>
        requires(sizeof...(I) == R)
    T& operator()(I... idx) noexcept {
        check(idx...);
        return data_[offset(idx...)];
    }
    template <class... I>
        requires(sizeof...(I) == R)
    const T& operator()(I... idx) const noexcept {
        check(idx...);
        return data_[offset(idx...)];
    }

    // True when the 1-based indices lie inside the allocation.
    template <class... I>
        requires(sizeof...(I) == R)
    bool contains(I... idx) const noexcept {
        if (data_ == nullptr) return false;
        const extent_t ix[R] = {static_cast<extent_t>(idx)...};
        for (int k = 0; k < R; ++k)
            if (ix[k] < 1 || ix[k] > ext_[k]) return false;
        return true;
    }

private:
    template <class... I>
    void check([[maybe_unused]] I... idx) const noexcept {
        if constexpr (checked_views) {
            const extent_t ix[R] = {static_cast<extent_t>(idx)...};
            for (int k = 0; k < R; ++k) detail::check_index("Table", k + 1, ix[k], ext_[k], 1);
        }
    }
    template <class... I>
    std::size_t offset(I... idx) const noexcept {
        const extent_t ix[R] = {static_cast<extent_t>(idx)...};
        extent_t off = 0, stride = 1;
        for (int k = 0; k < R; ++k) {
            off += (ix[k] - 1) * stride;
            stride *= ext_[k];
        }
        return static_cast<std::size_t>(off);
    }

    T* data_ = nullptr;
    Extents ext_{};
    detail::JobTableLink link_{};
};

// ---- shape handlers --------------------------------------------------------
//
// The per-table routine through which the Python attributes report, create,
// re-create and release a table.  Arguments: the rank (in), the extents
// (in: requested, -1 = any; out: those of the allocation), the routine that
// records the data address and the allocated state, and a flag (out, always
// 1).  Requested extents all 0 release the table; a non-negative extent that
// differs from the allocation's releases it; an unallocated table is
// allocated when the first requested extent is at least 1 (later extents
// below 1 count as 0).  All -1 is a pure query.
using set_data_fn = void (*)(char* data, extent_t* allocated);

template <class TableT>
void run_shape_handler(TableT& t, int* /*rank*/, extent_t* s, set_data_fn set_data, int* flag) noexcept {
    constexpr int R = TableT::rank;
    if (t.allocated()) {
        bool all_zero = true, differs = false;
        for (int i = 0; i < R; ++i) {
            if (s[i] != 0) all_zero = false;
            if (s[i] >= 0 && s[i] != t.extent(i)) differs = true;
        }
        if (all_zero || differs) t.release();
    }
    if (!t.allocated() && s[0] >= 1) {
        typename TableT::Extents ext{};
        for (int i = 0; i < R; ++i) ext[i] = s[i] >= 1 ? s[i] : 0;
        t.allocate(ext);
    }
    if (t.allocated())
        for (int i = 0; i < R; ++i) s[i] = t.extent(i);
    *flag = 1;
    extent_t is_allocated = t.allocated() ? 1 : 0;
    set_data(reinterpret_cast<char*>(t.data()), &is_allocated);
}

template <auto& table>
void table_shape_handler(int* rank, extent_t* s, set_data_fn set_data, int* flag) noexcept {
    run_shape_handler(table, rank, s, set_data, flag);
}

}  // namespace zk
