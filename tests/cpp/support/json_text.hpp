// Texts as JSON strings, for the data the C++ test support writes for the
// Python tests (support/criterion_rows.hpp, tests/build_data).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

// s as a JSON string: quotes and backslashes escaped, control characters as
// \u00XX, everything else (UTF-8 included) as it is.
inline std::string json_string(std::string_view s) {
    std::string out = "\"";
    for (const char ch : s) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace testsupport
