// Scratch storage for the numerical routines: up to N elements live on the
// stack, larger requests go to the heap, so the small matrices of a material
// point never allocate.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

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
            heap_.assign(n, T{});
            data_ = heap_.data();
        }
        size_ = n;
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }

private:
    std::array<T, N> inline_;
    std::vector<T> heap_;
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zk
