"""tools/lint-vocabulary holds fixed sizes to the one spelling of
src/core/views.hpp: it names every std::array of doubles outside the
vocabulary header and a .cpp's anonymous namespaces, every vocabulary name
defined again and every fixed size named by its size elsewhere, and passes
what the library writes instead."""
import pathlib
import shutil
import subprocess

from subprocess_bound import SUBPROCESS_SECONDS

ROOT = pathlib.Path(__file__).resolve().parents[2]
LINT = ROOT / "tools" / "lint-vocabulary"

HEADER = """\
#pragma once
#include <array>
#include "core/views.hpp"
namespace zk::module {
using Vec4 = SVec<4>;                           // 5: the vocabulary's name again
using Vec7 = SVec<7>;                           // 6: a size named by its size
using Props9 = SVec<9>;                         // 7: the vocabulary's name again
struct Mat3 { double a; };                      // 8: the vocabulary's type again
std::array<double, 2> centre(const Vec3& p);    // 9: a plain array in an interface
void limits(const std::array<const double, 3>& a,
            std::array<double, 2>& b);          // 10, 11
using Factors = SVec<9>;                        // a name of its own: passes
using zk::Props9;                               // the same name brought in: passes
std::array<Vec2, 4> corners();                  // an array of vocabulary values: passes
std::array<int, 6> order();                     // not doubles: passes
// std::array<double, 5> in a comment: passes
}  // namespace zk::module
"""

SOURCE = """\
#include "module/module.hpp"
namespace zk::module {
namespace {
std::array<double, 3> kernel(const double* p) { return {p[0], p[1], p[2]}; }  // private: passes
struct Inner { std::array<double, 4> x{}; };                                  // private: passes
}  // namespace
std::array<double, 2> centre(const Vec3& p) {   // 7: a typed interface
    const auto k = kernel(p.data());
    std::array<double, 2> r{k[0], k[1]};        // 9: outside the private kernels
    return r;
}
namespace { constexpr std::array<double, 2> table{1.0, 2.0}; }  // private: passes
}  // namespace zk::module
extern "C" void centre_(double* r) { std::array<double, 2> c{}; r[0] = c[0]; }  // 14
"""


def run_lint(tmp_path, files):
    (tmp_path / "src" / "core").mkdir(parents=True)
    shutil.copy(ROOT / "src" / "core" / "views.hpp", tmp_path / "src" / "core" / "views.hpp")
    for name, text in files.items():
        path = tmp_path / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    return subprocess.run(["bash", str(LINT), str(tmp_path)], capture_output=True, text=True,
                          timeout=SUBPROCESS_SECONDS)


def departures(result):
    return sorted((line.split(":")[0], int(line.split(":")[1])) for line in result.stdout.splitlines()
                  if not line.startswith("vocabulary lint"))


def test_departures_from_the_fixed_size_vocabulary_are_named(tmp_path):
    r = run_lint(tmp_path, {"module/module.hpp": HEADER, "module/module_topic.cpp": SOURCE})
    assert r.returncode == 1
    header, source = "src/module/module.hpp", "src/module/module_topic.cpp"
    assert departures(r) == sorted([(header, k) for k in (5, 6, 7, 8, 9, 10, 11)] +
                                   [(source, k) for k in (7, 9, 14)])
    text = r.stdout
    assert f"{header}:5: Vec4 defined again" in text
    assert f"{header}:6: a fixed size named by its size outside src/core/views.hpp (Vec7" in text
    assert f"{header}:8: Mat3 defined again" in text
    assert f"{source}:7: a std::array of doubles" in text


def test_the_vocabulary_header_itself_and_its_spelling_pass(tmp_path):
    clean = """\
#pragma once
#include <array>
#include "core/views.hpp"
namespace zk::module {
using Factors = SVec<9>;
Vec2 centre(const Vec3& p);
inline constexpr Vec4 inclinations{0.3, 0.2, 0.15, 0.15};
std::array<Mat3, 8> frames();
}  // namespace zk::module
"""
    r = run_lint(tmp_path, {"module/module.hpp": clean})
    assert (r.returncode, r.stdout.strip()) == (0, "vocabulary lint: clean")
