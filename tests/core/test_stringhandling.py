"""Texts: case, comparison, counting, splitting, editing and conversions."""
import time

import numpy as np
import pytest


@pytest.fixture
def sh(zk):
    return zk.stringhandling


def test_case_folding_touches_only_ascii_letters(sh):
    assert sh.lowercase(b"\xc4BC\tD!", 6) == b"\xc4bc\td!"
    assert sh.uppercase("abc", 5) == b"ABC"      # beyond the text: blanks
    assert sh.uppercase("abcdef", 3) == b"ABC"
    assert sh.lowercase("ABC", 0) == b""


@pytest.mark.parametrize("a,b,expected", [
    ("Word", "WORD   ", 1), (" Word", "word", 0), ("", "    ", 1), ("ab", "abc", 0),
    ("a\tb", "A\tB", 1), ("\xe4", "\xc4", 0),
])
def test_match(sh, a, b, expected):
    a = a.encode("latin-1")
    b = b.encode("latin-1")
    assert sh.match(a, b) == expected


@pytest.mark.parametrize("s,text,csflag,expected", [
    ("abacad", "a", None, 3),
    ("aaa", "aa", None, 2),            # overlapping occurrences count
    ("ab AB Ab", "AB", 1, 1),
    ("ab AB Ab", "AB", 0, 3),
    ("  ABab", "ab", 5, 2),            # any flag but 1 ignores case
    ("abcdef", "   ", None, 7),        # a blank text occurs at every position
    ("ab", "abc", 0, 0),
    ("x y  ", "y ", None, 1),          # trailing blanks of text are dropped
])
def test_tally(sh, s, text, csflag, expected):
    args = (s, text) if csflag is None else (s, text, csflag)
    assert sh.tally(*args) == expected


def test_occurs(sh):
    assert sh.occurs("abc", "   ") == 1
    assert sh.occurs("Material_X", "_x") == 1
    assert sh.occurs("abc", "abcd") == 0


def test_lengths(sh):
    assert (sh.clen("abc   "), sh.clen_trim("abc   ")) == (6, 3)
    assert (sh.clen("     "), sh.clen_trim("     ")) == (5, 0)
    assert (sh.clen(""), sh.clen_trim("")) == (0, 0)
    assert sh.ctrim("abc   ", 5) == b"abc"
    assert sh.ctrim("abcdef", 2) == b"ab"


@pytest.mark.parametrize("record,expected", [
    ("1.0, 2.0, 3.0", 3), ("1.0,,2.0", 3), ("   1.0   2.0", 2), ("1.0\t2.0", 2),
    ("", 0), ("     ", 0), ("7", 1), ("1.0,", 2), ("1 , 2", 3), (",", 1),
])
def test_countitems(sh, record, expected):
    assert sh.countitems(record) == expected


def test_split(sh):
    assert sh.split("key=value", "=", 8) == (b"key", b"value")
    assert sh.split("a=b=c", "=", 4) == (b"a", b"b=c")
    assert sh.split("abc", "=", 5) == (b"abc", b"")
    assert sh.split("long=record", "=", 2) == (b"lo", b"re")
    assert sh.split("a b", "", 3) == (b"a", b"b")      # the delimiter is blank-padded


@pytest.mark.parametrize("s,start,stop,expected", [
    ("CFRP_l@12@_s@3@", "_l@", "@", b"12"),
    ("CFRP_l@12@_s@3@", "_s@", "@", b"3"),
    ("X_l@ 7@", "_l@", "@", b"7"),                  # left-adjusted
    ("X_l@1@_l@2@", "_l@", "@", b"2"),              # the last start key counts
    ("X_l@12", "_l@", "@", b""),                    # no stop key after it
    ("X_s@12@", "_l@", "@", b""),                   # no start key
    ("X_l@@", "_l@", "@", b""),
])
def test_extract(sh, s, start, stop, expected):
    assert sh.extract(s, start, stop, 10) == expected


def test_extract_cuts_to_n(sh):
    assert sh.extract("A_m@123456@", "_m@", "@", 3) == b"123"


@pytest.mark.parametrize("s,text,rep,nout,expected", [
    ("1,2,,3", ",", " ", 10, b"123"),               # a blank replacement deletes
    ("abcabc", "b", "xy", 7, b"axycaxy"),           # grows, cut to nout
    ("aaa", "a", "aa", 10, b"aaaaaa"),              # replacement holds the text: finishes
    ("aaa", "a", "aa", 4, b"aaaa"),
    ("aab", "ab", "b", 5, b"ab"),                   # resumes after the replacement
    ("abc", "   ", "x", 5, b"abc"),                 # a blank text replaces nothing
    ("x y x y", "x y", "Z", 9, b"Z Z"),
    ("abc", "c", "XYZ", 4, b"abXY"),
    ("abc", "abcd", "Q", 6, b"abc"),
])
def test_replacetext(sh, s, text, rep, nout, expected):
    assert sh.replacetext(s, text, rep, nout) == expected


def test_reduceblanks(sh):
    assert sh.reduceblanks("ab   cd", 10) == b"ab cd"
    assert sh.reduceblanks("   ab", 10) == b" ab"
    assert sh.reduceblanks("a  b  c", 3) == b"a b"
    assert sh.reduceblanks("    ", 4) == b""


def test_translate(sh):
    assert sh.translate("banana", [[97, 65]], 6) == b"bAnAnA"
    # first matching row wins; codes taken by their low byte
    assert sh.translate("abc", [[98, 66], [98, 88], [99 + 256, 90 - 512]], 3) == b"aBZ"
    assert sh.translate("ab", np.zeros((0, 2), np.int32), 4) == b"ab"
    assert sh.translate("abc", [[97, 0]], 3) == b""          # a NUL ends the Python result


def test_translate_checks_nc(sh, zerror):
    with pytest.raises(zerror, match=r"\(shape\(codes, 0\) == nc\) failed for 1st keyword nc"):
        sh.translate("abc", [[97, 65]], 3, 2)


def test_spack(sh):
    assert sh.spack("a1b2 c3", "0123456789", 5, 10) == b"123"
    assert sh.spack("a1b2 c3", "0123456789", 2, 10) == b"12"
    assert sh.spack("a1b2 c3", "0123456789", 5, 2) == b"1"   # only the first nx of ex
    assert sh.spack("abc", "c", 0, 1) == b""


def test_inistringwithcharacter(sh):
    assert sh.inistringwithcharacter("*", 4) == b"****"
    assert sh.inistringwithcharacter("xy", 2) == b"xx"
    assert sh.inistringwithcharacter("", 3) == b""


@pytest.mark.parametrize("text,expected", [
    ("  42 ", (42, 0)), ("-7,8", (-7, 0)), ("+3/", (3, 0)), ("2147483647", (2147483647, 0)),
    ("-2147483648", (-2147483648, 0)),
])
def test_str2int_reads(sh, text, expected):
    assert sh.str2int(text) == expected


@pytest.mark.parametrize("text,sign", [
    ("", -1), ("    ", -1), (",5", -1),
    ("1.5", 1), ("12abc", 1), ("-", 1), ("2147483648", 1), ("99999999999999999999", 1), ("\t5", 1),
])
def test_str2int_failures(sh, text, sign):
    integ, istat = sh.str2int(text)
    assert integ == 0
    assert (istat > 0) if sign > 0 else (istat < 0)


@pytest.mark.parametrize("value", [7, 10, 100, 0, -12, 2147483647, -2147483648])
def test_int2str(sh, value):
    assert sh.int2str(value) == (str(value).encode(), 0)


@pytest.mark.parametrize("jrray,aw,jmax,sout,m,expected", [
    ([[1, 2], [3, 4]], "(I3)", 5, 20, 2, b"1324"),       # column by column, values run together
    ([1, 22, 333], "(I0,',')", 10, 30, 1, b"1,22,333,"),
    ([1, 22, 333], "('x'I3)", 10, 30, 1, b"x  1x 22x333"),
    ([5, -5, 12345], "(I3.2)", 10, 30, 1, b"05-05***"),
    ([0, 1], "(I3.0)", 10, 30, 1, b"1"),
    ([7, 8], "(2X,I2)", 10, 30, 1, b"78"),
    ([7], "(i1'''')", 10, 30, 1, b"7'"),             # doubled quote inside a literal
    ([123456], "(I0)", 3, 30, 1, b"123"),                 # each value cut to jmax
    ([1, 2, 3, 4], "(I2,'-')", 4, 5, 1, b"1-2-3"),         # result cut to sout
    ([1, 2], "%d%s%n", 10, 30, 1, b""),                  # not an edit list
    ([1, 2], "(F5.2)", 10, 30, 1, b""),
    ([1, 2], "('abc')", 10, 30, 1, b""),                 # no integer descriptor
    ([1, 2], "(I3", 10, 30, 1, b""),
    ([1, 2], "(I3)", 0, 30, 1, b""),
])
def test_int2aformat(sh, jrray, aw, jmax, sout, m, expected):
    assert sh.int2aformat(jrray, aw, jmax, sout, m) == expected


def test_int2aformat_extents(sh, zerror):
    assert sh.int2aformat(np.array([[1, 2], [3, 4]], order="F"), "(I1)", 1, 9, 2, 2) == b"1324"
    with pytest.raises(zerror, match=r"\(shape\(jrray, 0\) == n\) failed for 1st keyword n"):
        sh.int2aformat([[1, 2], [3, 4]], "(I1)", 1, 9, 2, 3)
    with pytest.raises(ValueError):
        sh.int2aformat([[1, 2], [3, 4]], "(I1)", 1, 9, 3)


def test_character_arrays(sh, zerror):
    ia = sh.str2ascii("A\xff z".encode("latin-1"), 4)
    assert ia.dtype == np.int32 and ia.tolist() == [65, 255, 32, 122]
    with pytest.raises(zerror, match=r"\(n <= slen\(ca\)\) failed for 2nd argument n"):
        sh.str2ascii("abc", 4)                                  # beyond the text
    assert sh.copys2a("abc", 4).tolist() == [b"a", b"b", b"c", b" "]
    ca = np.array([list("abc"), list("xyz")], "c").T          # 3 x 2, first column a b c
    assert sh.copya2s(ca, 3) == b"abc"
    assert sh.copya2s(np.array(list("ab"), "c"), 2) == b"ab"
    with pytest.raises(ValueError):
        sh.copya2s(ca, 2)
    with pytest.raises(zerror):
        sh.copya2s(np.zeros((3, 0), "c"), 3)


def test_output_lengths_zero_or_negative(sh, zerror):
    assert sh.lowercase("abc", 0) == b""
    assert sh.split("a=b", "=", 0) == (b"", b"")
    for n in (-1, -5):
        try:
            assert sh.extract("x_l@1@", "_l@", "@", n) == b""
            assert sh.replacetext("abc", "b", "x", n) == b""
        except zerror:
            pass
    assert sh.str2ascii("abc", 0).shape == (0,)


LONG = "ab" * 200_000 + "x" + " " * 1000


def test_long_texts_finish(sh):
    # repetitive long inputs: every search stays linear in the text lengths
    start = time.time()
    needle = "ab" * 50_000 + "c"
    n = len(LONG)
    assert sh.tally(LONG, needle) == 0
    assert sh.tally(LONG, needle, 0) == 0
    assert sh.occurs(LONG, needle) == 0
    assert sh.extract(LONG, needle, "x", 10) == b""
    assert sh.extract(LONG, "ab", needle, 10) == b""
    assert len(sh.replacetext(LONG, "ab", "abab", n)) == n
    assert sh.replacetext(LONG, needle, "", 20) == LONG[:20].encode()
    assert sh.countitems(LONG) == 1
    assert len(sh.reduceblanks(LONG, n)) == n - 1000
    assert sh.clen(LONG) == n
    assert len(sh.spack(LONG, "b", n, 1)) == 200_000
    assert sh.int2aformat(np.arange(100_000), "(I0,',')", 8, 30, 1) == b"0,1,2,3,4,5,6,7,8,9,10,11,12,1"
    assert time.time() - start < 20


def test_failed_character_array_conversions_leave_the_process_sound():
    from conftest import run_python
    r = run_python(
        "import _zelkor, numpy as np\n"
        "s = _zelkor.stringhandling\n"
        "for _ in range(200):\n"
        "    for v in ('\\xe4\\xf6', ['a', 'b'], 2.5, None, np.zeros((0,))):\n"
        "        try:\n"
        "            s.copya2s(v, 2)\n"
        "        except Exception:\n"
        "            pass\n"
        "print(s.copya2s(['a', 'b'], 2))\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "b'ab'"
