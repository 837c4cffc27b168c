"""Holds the library's small vocabularies to one form each; fails naming the
file and line of every departure.

  - error-record messages are built by errorhandling::ErrorText /
    errorhandling::report (src/core/errorhandling.*), never in a local buffer;
  - the largest double has one definition (zk::largest_double) and no alias;
  - a count is clamped at zero by zk::extent, not by std::max(n, 0);
  - fixed lengths in typed interfaces are zk value types and views (SVec,
    SMat, SVecView), not std::span of a fixed extent, references to C arrays
    or std::array aliases;
  - one spelling for fixed sizes: no std::array<double, N> in a header
    outside src/core/views.hpp, nor in a .cpp outside its anonymous
    namespaces (the file's private kernels); the names of src/core/views.hpp
    (Vec3, Mat6, Props9, ...) are defined there only, and no other header or
    file names a fixed size by its size (using Vec7 = SVec<7>);
  - the C++ interface of src/numerics/math.hpp takes views, not raw double
    pointers: a `double*` parameter stands only in its extern "C" entry
    declarations;
  - no function of src is longer than 120 lines.

Run as bash tools/lint-vocabulary [ROOT] (tools/lint-vocabulary takes the
arguments), or python tools/lint_vocabulary.py [ROOT]; ROOT defaults to the
checkout.
"""
import pathlib
import re
import sys

CHECKOUT = pathlib.Path(__file__).resolve().parent.parent
FUNCTION_LIMIT = 120

# (what, pattern, files where it may stand)
RULES = [
    ("message text built in a local buffer (use errorhandling::ErrorText or report)",
     r"char\s+\w+\s*\[[^\]]*message_length", {"src/core/errorhandling.hpp", "src/core/errorhandling.cpp"}),
    ("printf into a buffer outside the message builder and the report and trace writers",
     r"\bv?snprintf\b",
     {"src/core/errorhandling.cpp",       # the message builder
      "src/core/trace.cpp",               # trace fields
      "src/core/process_end.hpp",         # process-ending texts
      "src/core/views.hpp",               # the checked view's line
      "src/pchip/pchip_xerror.cpp",       # the package's own error summary lines
      "src/failure/delamination/delisio_strip.cpp",  # number forms of the strip report
      "src/boxbeam/boxbeam_format.cpp",   # report number forms
      "src/boxbeam/boxbeam_report.cpp",   # process-ending texts of the report
      "src/boxbeam/boxbeam_shear.cpp"}),  # process-ending text of an open cell
    ("a message helper of its own (use errorhandling::report)", r"\breport_formatted\b", set()),
    ("the largest double defined again (use zk::largest_double)",
     r"numeric_limits<double>::max\(\)|\bDBL_MAX\b|1\.7976931348623157e\+?308", {"src/core/fortran.hpp"}),
    ("another name for the largest double (use zk::largest_double)",
     r"constexpr\s+double\s+\w+\s*=\s*-?\s*(zk::)?largest_double\s*;|using\s+[\w:]*::huge\s*;", set()),
    ("a std::span of fixed extent (use zk::SVecView for storage written in place, zk::SVec for values)",
     r"std::span<\s*(const\s+)?(double|int)\s*,(?!\s*std::dynamic_extent\b)", {"src/core/views.hpp"}),
    ("a reference to a C array in a typed header (use zk::SVec or zk::SVecView)",
     r"\b(double|int)\s*\(\s*&\s*\w*\s*\)\s*\[", set(), r"\.hpp$"),
    ("another name for a fixed-size std::array of doubles (use zk::SVec / zk::SMat)",
     r"\busing\s+\w+\s*=\s*std::array<\s*double\b", set()),
    ("an extent clamped by hand (use zk::extent)",
     r"std::max(<[^>]*>)?\([^()]*(\([^()]*\))?[^()]*,\s*0[lLuU]*\)|std::max(<[^>]*>)?\(0[lLuU]*,", set()),
]


def strip(text):
    """The text with comments, strings and character literals blanked (lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):  # 1'000 digit separators
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


FUNCTION_HEAD = re.compile(r"\)\s*(const|noexcept(\([^()]*\))?|override|final|mutable|->\s*[\w:<>,\s*&]+|"
                           r"requires[^{;]*)*\s*$")
NOT_FUNCTION = re.compile(r"(=|\b(if|for|while|switch|catch|return))\s*\(?[^;{}]*$")


VOCABULARY_HEADER = "src/core/views.hpp"
FIXED_ARRAY = re.compile(r"std::array<\s*(const\s+)?double\b")
ANONYMOUS_NAMESPACE = re.compile(r"\bnamespace\s*\{")
# a type or alias defined: using X = ..., struct X {, class X : ..., enum class X;
DEFINITION = re.compile(r"\b(?:using\s+(\w+)\s*=|(?:struct|class|enum(?:\s+class)?)\s+(\w+)\s*(?::(?!:)|\{|;))")


def vocabulary_names(code):
    """The types and aliases that the vocabulary header defines."""
    return {a or b for a, b in DEFINITION.findall(code)}


def private_spans(code):
    """(start, end) offsets of the bodies of the anonymous namespaces (code stripped)."""
    spans, depth, opened = [], 0, []
    i, n = 0, len(code)
    while i < n:
        m = ANONYMOUS_NAMESPACE.match(code, i)
        if m:
            opened.append((depth, m.end()))
            depth += 1
            i = m.end()
            continue
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if opened and opened[-1][0] == depth:
                spans.append((opened.pop()[1], i))
        i += 1
    return spans


RAW_POINTER_HEADER = "src/numerics/math.hpp"
RAW_POINTER = re.compile(r"\bdouble\s*\*")
EXTERN_C = re.compile(r'\bextern\s+"\s*"\s*\{')  # string contents are blanked by strip()


def raw_pointers_outside_entries(code):
    """Lines of code (stripped) with a double* outside extern "C" blocks."""
    found, depth, extern_depths, line = [], 0, [], 1
    flagged = set()
    i, n = 0, len(code)
    while i < n:
        m = EXTERN_C.match(code, i)
        if m:
            extern_depths.append(depth)
            depth += 1
            i = m.end()
            continue
        c = code[i]
        if c == "\n":
            line += 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if extern_depths and extern_depths[-1] == depth:
                extern_depths.pop()
        elif not extern_depths and line not in flagged:
            p = RAW_POINTER.match(code, i)
            if p and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
                found.append(line)
                flagged.add(line)
        i += 1
    return found


def long_functions(rel, code):
    """Functions of more than FUNCTION_LIMIT lines: (line, length)."""
    stack, line, found = [], 1, []
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        elif c == "{":
            head = code[max(0, i - 400):i]
            head = re.split(r"[;{}]", head)[-1]
            kind = "block"
            if "fn" not in (k for k, _ in stack):
                if re.search(r"\b(namespace|struct|class|union|enum)\b[^()]*$", head) or head.rstrip().endswith('extern "C"'):
                    kind = "scope"
                elif FUNCTION_HEAD.search(head) and not NOT_FUNCTION.search(head.strip().splitlines()[0] if head.strip() else ""):
                    kind = "fn"
            stack.append((kind, line))
        elif c == "}" and stack:
            kind, start = stack.pop()
            if kind == "fn" and line - start + 1 > FUNCTION_LIMIT:
                found.append((start, line - start + 1))
    return found


def fixed_size_departures(rel, code, lines, vocabulary):
    """(line, what) of the departures from the one spelling of fixed sizes."""
    if rel == VOCABULARY_HEADER:
        return []
    found = []
    spans = private_spans(code) if rel.endswith(".cpp") else []
    for m in FIXED_ARRAY.finditer(code):
        if not any(a <= m.start() < b for a, b in spans):
            found.append((code.count("\n", 0, m.start()) + 1,
                          "a std::array of doubles (use zk::SVec / zk::SMat of src/core/views.hpp; only a .cpp's "
                          "anonymous namespace may keep one)"))
    for k, text in enumerate(lines, 1):
        for a, b in DEFINITION.findall(text):
            name = a or b
            if name in vocabulary:
                found.append((k, f"{name} defined again (it is the vocabulary's, src/core/views.hpp)"))
            elif a and re.fullmatch(r"S?(Vec|Mat)\d+", name):
                found.append((k, f"a fixed size named by its size outside src/core/views.hpp ({name}; define it there)"))
    return sorted(found)


def main(argv):
    import usage  # beside this file
    parser = usage.parser(__doc__)
    parser.add_argument("root", nargs="?", type=pathlib.Path, default=CHECKOUT, metavar="ROOT",
                        help="the checkout whose sources are read (default: this one)")
    root = parser.parse_args(argv).root
    if not (root / VOCABULARY_HEADER).is_file():
        print(f"vocabulary lint: {root} is no checkout of the library (no {VOCABULARY_HEADER})", file=sys.stderr)
        return 2
    failures = 0
    vocabulary = vocabulary_names(strip((root / VOCABULARY_HEADER).read_text()))
    for path in sorted((root / "src").rglob("*.[ch]pp")):
        rel = path.relative_to(root).as_posix()
        code = strip(path.read_text())
        lines = code.splitlines()
        for k, what in fixed_size_departures(rel, code, lines, vocabulary):
            print(f"{rel}:{k}: {what}")
            failures += 1
        for what, pattern, allowed, *only in RULES:
            if rel in allowed or (only and not re.search(only[0], rel)):
                continue
            rx = re.compile(pattern)
            for k, text in enumerate(lines, 1):
                if rx.search(text):
                    print(f"{rel}:{k}: {what}")
                    failures += 1
        if rel == RAW_POINTER_HEADER:
            for k in raw_pointers_outside_entries(code):
                print(f"{rel}:{k}: a raw double* parameter outside the extern \"C\" entries (take a zk view)")
                failures += 1
        for start, length in long_functions(rel, code):
            print(f"{rel}:{start}: function of {length} lines (at most {FUNCTION_LIMIT}; cut it into named stages)")
            failures += 1
    if failures:
        print(f"vocabulary lint: {failures} departures", file=sys.stderr)
        return 1
    print("vocabulary lint: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
