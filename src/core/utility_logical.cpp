// Logical operators, membership tests, increment, exchange and range tests.
#include <limits>
#include <utility>

#include "core/utility.hpp"
#include "core/entry.hpp"

using zk::lgl;
using zk::to_lgl;

namespace {

// Increment with wrap-around on integer overflow (two's complement), so the
// result is defined for every input.
int wrapping_add(int a, int b) noexcept {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace

extern "C" {

lgl lnor_(const lgl* a, const lgl* b) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl { return to_lgl(zk::utility::lnor(*a, *b)); });
}
lgl lxor_(const lgl* a, const lgl* b) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl { return to_lgl(zk::utility::lxor(*a, *b)); });
}
lgl lnand_(const lgl* a, const lgl* b) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl { return to_lgl(zk::utility::lnand(*a, *b)); });
}

lgl iinlist_(const int* scalar, const int* list, const int* n) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::in_list(*scalar, zk::vec(list, *n)));
    });
}
lgl finlist_(const double* scalar, const double* list, const int* n) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::in_list(*scalar, zk::vec(list, *n)));
    });
}
lgl iexlist_(const int* scalar, const int* list, const int* n) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::ex_list(*scalar, zk::vec(list, *n)));
    });
}
lgl fexlist_(const double* scalar, const double* list, const int* n) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::ex_list(*scalar, zk::vec(list, *n)));
    });
}

void iinc_(int* i, const int* step) noexcept { zk::guarded_entry([&] { *i = wrapping_add(*i, step ? *step : 1); }); }
void finc_(double* f, const double* step) noexcept { zk::guarded_entry([&] { *f += step ? *step : 1.0; }); }

void iswap_(int* a, int* b) noexcept { zk::guarded_entry([&] { std::swap(*a, *b); }); }
void fswap_(double* a, double* b) noexcept { zk::guarded_entry([&] { std::swap(*a, *b); }); }
void cswap_(zk::cplx* a, zk::cplx* b) noexcept { zk::guarded_entry([&] { std::swap(*a, *b); }); }

lgl ibounded_(const int* x, const int* xlow, const int* xup) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::bounded(*x, *xlow, *xup));
    });
}
lgl fbounded_(const double* x, const double* xlow, const double* xup) noexcept {
    return zk::guarded_value<lgl>(lgl{}, [&]() -> lgl {
        return to_lgl(zk::utility::bounded(*x, *xlow, *xup));
    });
}

int ifindlocation_(const int* element, const int* array, const int* ndim, const int* notfound) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return zk::utility::find_location(*element, zk::vec(array, *ndim), notfound ? *notfound : -1);
    });
}

}  // extern "C"
