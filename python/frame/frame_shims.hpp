// Support for the generated module initialisers (_zelkor_init.cpp).
#pragma once

#include <type_traits>

#include "core/table.hpp"

namespace zk {

// Address handed to a module's setup routine: the storage of a variable, the
// shape handler of an allocatable table or the entry of a routine.
template <class T>
void* entry_address(T* p) noexcept {
    if constexpr (std::is_function_v<T>)
        return reinterpret_cast<void*>(p);
    else
        return const_cast<void*>(static_cast<const void*>(p));
}

}  // namespace zk

#define ZK_VARIABLE(mod, var) (&zk::mod::var)
// The shape handler of an allocatable table zk::<mod>::<var> (a zk::Table).
#define ZK_SHAPE_HANDLER(mod, var) (&zk::table_shape_handler<zk::mod::var>)
