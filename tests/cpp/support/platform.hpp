// The platform a C++ test runs on, as recorded test data keep it: what
// decides the bits of the library's results (the machine, the processor
// features by which the C library picks its variants of sin, cos, atan, exp
// and the like, the C library, the compiler and the compile flags of the
// library in this build tree, "library_build.hpp") and, only named, the
// processor model and the shared BLAS and LAPACK in the process (the library
// links its own).  A test of recorded bits prints the recording platform
// beside this one when they differ (see platform_report).
#pragma once

#include <gnu/libc-version.h>
#include <link.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "library_build.hpp"

namespace testsupport {

// One field of a platform: its name and value.
struct PlatformField {
    const char* name;
    const char* value;
};

using Platform = std::vector<std::pair<std::string, std::string>>;

// The fields that decide the bits of results; the others only name (a
// difference in them alone is no other platform).
inline bool decides_bits(const std::string& field) {
    return field == "machine" || field == "processor features" || field == "C library" || field == "compiler" ||
           field == "compile flags";
}

namespace detail {

inline std::string processor_model() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) break;
            const auto first = line.find_first_not_of(" \t", colon + 1);
            return first == std::string::npos ? std::string() : line.substr(first);
        }
    }
    return "unknown";
}

inline std::string processor_features() {
    std::string s;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("fma")) s += "fma ";
    if (__builtin_cpu_supports("avx2")) s += "avx2 ";
    if (__builtin_cpu_supports("avx512f")) s += "avx512f ";
#endif
    return s.empty() ? "none of fma, avx2, avx512f" : s.substr(0, s.size() - 1);
}

inline int add_blas_object(dl_phdr_info* info, std::size_t, void* data) {
    const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    const std::string base = std::filesystem::path(path).filename().string();
    if (base.find("blas") != std::string::npos || base.find("lapack") != std::string::npos) {
        std::error_code ec;
        const auto real = std::filesystem::canonical(path, ec);
        static_cast<std::set<std::string>*>(data)->insert(ec ? path : real.string());
    }
    return 0;
}

inline std::string shared_blas_lapack() {
    std::set<std::string> found;
    dl_iterate_phdr(add_blas_object, &found);
    std::string s;
    for (const std::string& p : found) s += (s.empty() ? "" : " ") + p;
    return s.empty() ? "none (linked in or not used)" : s;
}

}  // namespace detail

// The running platform, fields in a fixed order.
inline Platform running_platform() {
    utsname u{};
    const std::string machine = uname(&u) == 0 ? u.machine : "unknown";
    return {{"machine", machine},
            {"processor", detail::processor_model()},
            {"processor features", detail::processor_features()},
            {"C library", std::string("glibc ") + gnu_get_libc_version()},
            {"compiler", library_build::compiler},
            {"compile flags", library_build::flags},
            {"shared BLAS/LAPACK", detail::shared_blas_lapack()}};
}

template <std::size_t N>
Platform platform_of(const PlatformField (&fields)[N]) {
    Platform p;
    for (const PlatformField& f : fields) p.emplace_back(f.name, f.value);
    return p;
}

inline bool has_field(const Platform& p, const std::string& name) {
    for (const auto& f : p)
        if (f.first == name) return true;
    return false;
}

inline std::string value_of(const Platform& p, const std::string& name, const char* missing) {
    for (const auto& [k, v] : p)
        if (k == name) return v;
    return missing;
}

// Whether results recorded on `recorded` are expected bit for bit on
// `running`: every field that decides bits agrees.
inline bool same_platform(const Platform& recorded, const Platform& running) {
    std::set<std::string> names;
    for (const auto& f : recorded) names.insert(f.first);
    for (const auto& f : running) names.insert(f.first);
    for (const std::string& n : names)
        if (decides_bits(n) && value_of(recorded, n, "(not kept)") != value_of(running, n, "(not known)"))
            return false;
    return true;
}

// Lines that set the recording platform beside the running one: both values
// of a field where they differ, '*' where that field decides bits.
inline std::string platform_report(const Platform& recorded, const Platform& running) {
    std::vector<std::string> names;
    for (const auto& f : running) names.push_back(f.first);
    for (const auto& f : recorded)
        if (!has_field(running, f.first)) names.push_back(f.first);
    std::size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    std::string s = "platform (* where the recording's differs from this one in what decides bits):\n";
    for (const std::string& n : names) {
        const std::string was = value_of(recorded, n, "(not kept)"), is = value_of(running, n, "(not known)");
        const std::string pad(width - n.size(), ' ');
        if (was == is) {
            s += "    " + n + pad + "  " + is + "\n";
        } else {
            s += (decides_bits(n) ? "  * " : "    ") + n + pad + "  recorded on: " + was + "\n";
            s += "    " + std::string(width, ' ') + "  running on:  " + is + "\n";
        }
    }
    return s;
}

}  // namespace testsupport
