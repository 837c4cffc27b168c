// Scratch storage for the numerical routines: up to N elements live on the
// stack, larger requests go to the heap, so the small matrices of a material
// point never allocate.  A heap request that cannot be met throws
// allocation_failed with its size (for the entry firewall).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "core/process_end.hpp"
#include "core/views.hpp"

namespace zk {

template <class T, std::size_t N>
class SmallBuffer {
public:
    // A buffer of max(count, 1) elements (so that its address is always
    // valid for LAPACK), value-initialised.
    explicit SmallBuffer(std::ptrdiff_t count) {
        std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1u;
        if (n <= N) {
            data_ = inline_.data();
            std::fill_n(data_, n, T{});
        } else {
            try {
                heap_.assign(n, T{});
            } catch (const std::bad_alloc&) {
                throw allocation_failed{n * sizeof(T)};
            } catch (const std::length_error&) {  // beyond what an allocation can be
                throw allocation_failed{n > SIZE_MAX / sizeof(T) ? SIZE_MAX : n * sizeof(T)};
            }
            data_ = heap_.data();
        }
        size_ = n;
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept {
        detail::check_index("SmallBuffer", 1, static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(size_));
        return data_[i];
    }
    const T& operator[](std::size_t i) const noexcept {
        detail::check_index("SmallBuffer", 1, static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(size_));
        return data_[i];
    }

private:
    std::array<T, N> inline_;
    std::vector<T> heap_;
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

// An m x n scratch matrix (zero-filled) seen as a Mat: no heap work up to N
// entries (256: every matrix up to 16 x 16).
template <std::size_t N = 256>
class ScratchMat {
public:
    ScratchMat(std::ptrdiff_t m, std::ptrdiff_t n) : buf_(extent(m) * extent(n)), view_(buf_.data(), m, n) {}
    ScratchMat(const ScratchMat&) = delete;
    ScratchMat& operator=(const ScratchMat&) = delete;

    Mat view() noexcept { return view_; }
    CMat view() const noexcept { return view_; }
    operator Mat() noexcept { return view_; }
    operator CMat() const noexcept { return view_; }
    Vec flat() noexcept { return view_.flat(); }
    CVec flat() const noexcept { return CMat(view_).flat(); }
    double& operator()(std::ptrdiff_t i, std::ptrdiff_t j) noexcept { return view_(i, j); }
    double operator()(std::ptrdiff_t i, std::ptrdiff_t j) const noexcept { return view_(i, j); }
    double* data() noexcept { return view_.data; }
    const double* data() const noexcept { return view_.data; }

private:
    SmallBuffer<double, N> buf_;
    Mat view_;
};

}  // namespace zk
