// Writes the data the Python tests read from the build tree of the extension
// they test (tests/build_tree.py) into the directory named by its argument:
//
//   criterion_tables.json  the rows of the failure-mode criterion tables
//                          (tests/cpp/support/criterion_rows.hpp), one object
//                          {"mode", "code", "name", "layout"} per row in table
//                          order
//   build.json             {"compiler", "compile flags"}: the compiler and the
//                          compile flags of the library in this build
//                          ("library_build.hpp", written by CMakeLists.txt)
//
// Built with the C++ tests and run by the build (target zelkor_test_data);
// nothing of it is part of the extension.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "library_build.hpp"
#include "support/criterion_rows.hpp"

namespace {

// s as a JSON string.
std::string json(std::string_view s) {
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

std::string criterion_tables() {
    std::string s = "[\n";
    bool first = true;
    for (const testsupport::CriterionRow& row : testsupport::criterion_rows()) {
        s += first ? " " : ",\n ";
        s += "{\"mode\": " + json(row.mode) + ", \"code\": " + std::to_string(row.code) + ", \"name\": " +
             json(row.name) + ", \"layout\": " + json(row.layout) + "}";
        first = false;
    }
    return s + "\n]\n";
}

std::string build() {
    return "{\n \"compiler\": " + json(testsupport::library_build::compiler) +
           ",\n \"compile flags\": " + json(testsupport::library_build::flags) + "\n}\n";
}

bool write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out) return true;
    std::fprintf(stderr, "write_build_data: cannot write %s\n", file.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argc > 0 ? argv[0] : "write_build_data");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        return write(dir / "criterion_tables.json", criterion_tables()) && write(dir / "build.json", build()) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_build_data: %s\n", e.what());
        return 1;
    }
}
