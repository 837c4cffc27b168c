// Module types: the kind constants that fix the width of every number of the
// library.  Read-only, also through their Python attributes.
#pragma once

namespace zk::types {

inline constexpr int cb = 1;   // 1-byte logical
inline constexpr int i2 = 2;   // 2-byte integer (unused)
inline constexpr int i4 = 4;   // 4-byte integer of every integer argument and table
inline constexpr int i8 = 8;   // 8-byte integer (text lengths)
inline constexpr int sp = 4;   // single-precision real
inline constexpr int dp = 8;   // 8-byte double of every real datum
inline constexpr int qp = 16;  // quad-precision real (unused)

}  // namespace zk::types
