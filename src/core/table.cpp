// Reference-counted storage blocks of the shared tables.
#include "core/table.hpp"
#include "core/process_end.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace zk {
namespace {

// Placed in front of the data; its size keeps the data maximally aligned.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    // Number of holders of the block; it starts at 1 and the block is freed by the release that
    // takes it from 1 to 0.
    std::atomic<long> refs;
};

// Steps back over the header from a data address, so it is valid only for addresses that
// block_allocate returned.
BlockHeader* header_of(const void* data) noexcept {
    return reinterpret_cast<BlockHeader*>(
        const_cast<char*>(static_cast<const char*>(data)) - sizeof(BlockHeader));
}

[[noreturn]] void allocation_failure(const char* text) noexcept { zk::end_process(text); }

}  // namespace

// Multiplies element_size by each extent, checking before every step that the product stays within
// the largest long long; for example, 8-byte elements with extents 3 and 4 give 96 bytes. Any
// extent of 0 gives 0 bytes but still a block with its header.
void* block_allocate(std::size_t element_size, std::span<const extent_t> extents) noexcept {
    // Byte count as a signed 64-bit value; the header is added on top.
    constexpr auto limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    unsigned long long bytes = element_size;
    for (extent_t e : extents) {
        const auto n = static_cast<unsigned long long>(zk::extent(e));
        if (n != 0 && bytes > limit / n)
            allocation_failure("Integer overflow when calculating the amount of memory to allocate\n");
        bytes *= n;
    }
    // The header must fit on top of the data bytes within the same limit.
    if (bytes > limit - sizeof(BlockHeader))
        allocation_failure("Integer overflow when calculating the amount of memory to allocate\n");
    // calloc zero-fills both the header and the data, which gives tables their zeroed new storage.
    void* raw = std::calloc(1, static_cast<std::size_t>(bytes) + sizeof(BlockHeader));
    if (raw == nullptr) end_allocation_failure(static_cast<std::size_t>(bytes));
    auto* h = new (raw) BlockHeader{};
    h->refs.store(1, std::memory_order_relaxed);
    return reinterpret_cast<char*>(raw) + sizeof(BlockHeader);
}

void block_retain(const void* data) noexcept {
    if (data != nullptr) header_of(data)->refs.fetch_add(1, std::memory_order_relaxed);
}

void block_release(const void* data) noexcept {
    if (data == nullptr) return;
    BlockHeader* h = header_of(data);
    // fetch_sub returns the previous count, so 1 means this call dropped the last reference;
    // acq_rel orders every earlier use of the data before the free.
    if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        h->~BlockHeader();
        std::free(h);
    }
}

// Releasing leaves each table in the list, so a job table can be allocated again for the next
// analysis.
void release_job_tables() noexcept {
    for (const detail::JobTableLink* l = detail::job_tables; l != nullptr; l = l->next) l->release(l->table);
}

long block_references(const void* data) noexcept {
    return data != nullptr ? header_of(data)->refs.load(std::memory_order_relaxed) : 0;
}

}  // namespace zk
