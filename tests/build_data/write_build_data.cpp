// Writes the data the Python tests read from the build tree of the extension
// they test (tests/build_tree.py) into the directory named by its argument:
//
//   build.json  {"compiler", "compile flags"}: the compiler and the compile
//               flags of the library in this build ("library_build.hpp",
//               written by CMakeLists.txt)
//
// Built with the C++ tests and run by the build (target zelkor_test_data);
// nothing of it is part of the extension.
//
// -h or --help prints the usage; an option it does not know is refused
// (status 2, the usage on standard error), and neither writes anything.
//
// With --criterion-tables <file> it writes instead the library's criterion
// tables (support/criterion_rows.hpp) as the Python tests read them from the
// checkout, tests/failure/criterion_tables.json, which the GoogleTest
// CriterionTables compares with the library's rows; from the checkout:
//
//   build/wheel/zelkor_build_data --criterion-tables tests/failure/criterion_tables.json
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "library_build.hpp"
#include "support/criterion_rows.hpp"
#include "support/json_text.hpp"

namespace {

std::string build() {
    return "{\n \"compiler\": " + testsupport::json_string(testsupport::library_build::compiler) +
           ",\n \"compile flags\": " + testsupport::json_string(testsupport::library_build::flags) + "\n}\n";
}

// Writes text into file; a failure is told on standard error under the
// program's name.
bool write(const char* name, const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", name, file.c_str());
    return false;
}

void usage(std::FILE* to, const char* name) {
    std::fprintf(to,
                 "usage: %s <directory>\n"
                 "         writes <directory>/build.json: the compiler and compile flags of the library\n"
                 "       %s --criterion-tables <file>\n"
                 "         writes the library's criterion tables (tests/failure/criterion_tables.json)\n",
                 name, name);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 0 ? argv[0] : "zelkor_build_data";
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        usage(stdout, name);
        return 0;
    }
    const bool tables = first == "--criterion-tables";
    // An argument that begins with '-' is an option, never a directory or
    // file to write (./-name names one): an option this program does not
    // know is refused.
    const char* unknown = !tables && first.starts_with("-") ? argv[1]
                          : tables && argc > 2 && argv[2][0] == '-' ? argv[2]
                                                                     : nullptr;
    if (unknown || argc != (tables ? 3 : 2)) {
        if (unknown) std::fprintf(stderr, "%s: unknown option %s\n", name, unknown);
        usage(stderr, name);
        return 2;
    }
    try {
        if (tables)
            return write(name, argv[2], testsupport::criterion_tables_json(testsupport::criterion_rows())) ? 0 : 1;
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        return write(name, dir / "build.json", build()) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}
