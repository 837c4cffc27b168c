"""The wrapper generator's handling of callback arguments, checked on small
signature files: argument lists beside the module block, trampolines that
never jump across library frames, and the routines a capsule may hold.
Run as a script, the module runs its tests under pytest."""
import os
import subprocess
import sys

import pytest

if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    usage.parser(__doc__).parse_args()
    sys.exit(pytest.main([__file__]))

from subprocess_bound import SUBPROCESS_SECONDS  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")

MATH = """
! callback argument lists
python module bdsafe__user__routines
    !zk capsule: interaction.contactlaw
    interface
        subroutine dfunc(fa,d0,a,args,na,nfun)
            real(kind=8) :: fa
            real(kind=8) :: d0
            real(kind=8) :: a
            real(kind=8), dimension(na) :: args
            integer(kind=4) :: na
            integer(kind=4) :: nfun
        end subroutine dfunc
    end interface
end python module bdsafe__user__routines
python module fpsafe__user__routines
    !zk capsule: nlcollection.recu_nlhahntsai
    interface
        subroutine dfunc(xnew,fargs,na,nfun)
            real(kind=8) :: xnew
            real(kind=8), dimension(na) :: fargs
            integer(kind=4) :: na
            integer(kind=4) :: nfun
        end subroutine dfunc
    end interface
end python module fpsafe__user__routines
module math
    subroutine bdsafe(dfunc,x1,x2,root,args,xacc,maxit,na,nfun,istat)
        use bdsafe__user__routines
        fortranname bdsafe
        external dfunc
        real(kind=8), intent(in) :: x1
        real(kind=8), intent(in) :: x2
        real(kind=8), intent(out) :: root
        real(kind=8), dimension(na), intent(in) :: args
        real(kind=8), intent(in) :: xacc
        integer(kind=4), intent(in) :: maxit
        integer(kind=4), optional, intent(in), check(shape(args,0)==na), depend(args) :: na=shape(args,0)
        integer(kind=4), intent(in) :: nfun
        integer(kind=4), intent(out) :: istat
    end subroutine bdsafe
    subroutine fpsafe(dfunc,xs,args,xacc,maxit,na,nfun,istat)
        use fpsafe__user__routines
        fortranname fpsafe
        external dfunc
        real(kind=8), intent(in,out) :: xs
        real(kind=8), dimension(na), intent(in) :: args
        real(kind=8), intent(in) :: xacc
        integer(kind=4), intent(in) :: maxit
        integer(kind=4), optional, intent(in), check(shape(args,0)==na), depend(args) :: na=shape(args,0)
        integer(kind=4), intent(in) :: nfun
        integer(kind=4), intent(out) :: istat
    end subroutine fpsafe
end module math
"""

CONTACTLAW = """
module interaction
    subroutine contactlaw(fx,dfx,xold,args,numargs,clflag)
        fortranname contactlaw
        real(kind=8), intent(out) :: fx
        real(kind=8), intent(out) :: dfx
        real(kind=8), intent(in) :: xold
        real(kind=8), dimension(numargs), intent(in) :: args
        integer(kind=4), optional, intent(in), check(shape(args,0)==numargs), depend(args) :: numargs=shape(args,0)
        integer(kind=4), intent(in) :: clflag
    end subroutine contactlaw
end module interaction
"""

WRONG_MAP = """
module nlcollection
    subroutine recu_nlhahntsai(dout,args,na)
        fortranname fphahntsai
        real(kind=8), intent(out) :: dout
        real(kind=8), dimension(na), intent(in) :: args
        integer(kind=4), optional, intent(in), depend(args) :: na=shape(args,0)
    end subroutine recu_nlhahntsai
end module nlcollection
"""


# Runs the driver of the generator at argv[1] on argv[3:], after the Python
# code argv[2] (which may change f2py's rules first).
RUN = """
import runpy, sys
tools, prelude = sys.argv[1:3]
exec(prelude)
sys.argv = [tools + "/zelkor_f2py.py"] + sys.argv[3:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


def run_driver(tmp_path, files, tools=None, prelude=""):
    """Runs the driver (of the generator in the folder tools, else ours)
    on the signature files {module: text}, after the Python code prelude."""
    src, out = tmp_path / "python", tmp_path / "gen"
    src.mkdir()
    (src / "modules.txt").write_text("".join(name + "\n" for name in files))
    for name, text in files.items():
        (src / (name + ".pyf")).write_text(text)
        (tmp_path / "src" / "lib").mkdir(parents=True, exist_ok=True)
        (tmp_path / "src" / "lib" / (name + ".hpp")).write_text("")
    driver = [DRIVER] if tools is None and not prelude else \
        ["-c", RUN, str(tools or os.path.dirname(DRIVER)), prelude]
    r = subprocess.run([sys.executable] + driver + [str(src), str(out), str(tmp_path / "src")],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    return r, out


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    r, out = run_driver(tmp_path_factory.mktemp("cb"), {"math": MATH, "interaction": CONTACTLAW})
    assert r.returncode == 0, r.stderr + r.stdout
    assert "unknown need" not in r.stderr
    return ((out / "_zelkor.pyf").read_text(), (out / "_zelkormodule.c").read_text(),
            (out / "_zelkor_init.cpp").read_text(),
            {m: (out / "zelkor_entries" / (m + ".hpp")).read_text() for m in ("math", "interaction")})


def test_argument_lists_stand_before_the_extension_block(generated):
    pyf = generated[0]
    ext = pyf.index("python module _zelkor\n")
    assert pyf.index("python module bdsafe__user__routines") < ext
    assert pyf.index("python module fpsafe__user__routines") < ext
    assert "python module bdsafe__user__routines" not in pyf[ext:]
    assert "        use bdsafe__user__routines\n" in pyf[ext:]


def test_trampolines_never_jump(generated):
    c = generated[1]
    assert "longjmp(" not in c and "setjmp(" not in c
    assert c.count("zk_callback_abandon();") == 2
    assert "Call-back cb_dfunc_in_bdsafe__user__routines failed." in c


def test_capsules_are_checked_before_the_library_sees_them(generated):
    c = generated[1]
    assert "F2PyCapsule_AsVoidPtr(dfunc_cb.capi)" not in c
    assert "F2PyCapsule_AsVoidPtr(cb->capi)" not in c
    assert ('dfunc_cptr = zk_callback_from_capsule(dfunc_cb.capi, "cb_dfunc_in_bdsafe__user__routines", '
            '"dfunc", _zelkor_error);') in c
    assert "if (dfunc_cptr != NULL && create_cb_arglist(dfunc_cb.capi," in c
    # the trampoline's own capsule branch (module-attribute fallback) as well
    assert ("cb_dfunc_in_fpsafe__user__routines_cptr = zk_callback_from_capsule(cb->capi, "
            '"cb_dfunc_in_fpsafe__user__routines", "dfunc", _zelkor_error);') in c


def test_entries_take_the_trampoline_type(generated):
    hpp = generated[3]["math"]
    assert ("using cb_dfunc_in_fpsafe__user__routines_typedef = void (*)(double*, double*, int*, int*);"
            in hpp)
    assert ("void bdsafe_(cb_dfunc_in_bdsafe__user__routines_typedef dfunc, const double* x1, const double* x2, "
            "double* root, const double* args, const double* xacc, const int* maxit, const int* na, "
            "const int* nfun, int* istat) noexcept;" in hpp)


def test_known_capsule_routines(generated):
    cpp = generated[2]
    known = cpp[cpp.index('extern "C" int zk_callback_routine_known'):]
    assert 'std::strcmp(trampoline, "cb_dfunc_in_bdsafe__user__routines")' in known
    assert "zk::entry_address(&contactlaw_)" in known
    # nlcollection is not in this build: no routine for fpsafe
    assert "cb_dfunc_in_fpsafe__user__routines" not in known
    assert ("void contactlaw_(double* fx, double* dfx, const double* xold, const double* args, const int* numargs, "
            "const int* clflag) noexcept;" in generated[3]["interaction"])


def test_known_routine_with_another_argument_list_is_refused(tmp_path):
    r, _ = run_driver(tmp_path, {"math": MATH, "nlcollection": WRONG_MAP})
    assert r.returncode != 0
    assert "nlcollection.recu_nlhahntsai does not have the argument list of the callback" in r.stderr + r.stdout


def test_only_argument_lists_may_stand_beside_the_module(tmp_path):
    r, _ = run_driver(tmp_path, {"math": "python module other\nend python module other\n" + MATH})
    assert r.returncode != 0
    assert "only <routine>__user__routines blocks" in r.stderr + r.stdout


def test_callback_without_argument_list_is_refused(tmp_path):
    text = MATH.replace("        use bdsafe__user__routines\n", "")
    r, _ = run_driver(tmp_path, {"math": text})
    assert r.returncode != 0
    assert "callback dfunc has no argument list" in r.stderr + r.stdout


@pytest.mark.parametrize("callback_args,capsule_args,ok", [
    ("dimension(na)", "dimension(numargs)", True),
    ("dimension(4)", "dimension(numargs)", True),  # the capsule's count gives the extent
    ("dimension(4)", "dimension(4)", True),
    ("dimension(4)", "dimension(3)", False),
    ("dimension(na)", "dimension(3)", False),  # the capsule would read 3 of any count
])
def test_capsule_fixes_the_extents_the_callback_fixes(tmp_path, callback_args, capsule_args, ok):
    math = MATH.replace("real(kind=8), dimension(na) :: args", "real(kind=8), %s :: args" % callback_args)
    law = CONTACTLAW.replace("dimension(numargs), intent(in) :: args", "%s, intent(in) :: args" % capsule_args)
    assert "%s :: args" % callback_args in math and "%s, intent(in) :: args" % capsule_args in law
    r, _ = run_driver(tmp_path, {"math": math, "interaction": law})
    assert (r.returncode == 0) == ok, r.stderr + r.stdout
    if not ok:
        assert "interaction.contactlaw does not have the argument list of the callback" in r.stderr + r.stdout


@pytest.mark.parametrize("change,message", [
    (("module math\n", "module math\n    !zk capsule: interaction.contactlaw\n"),
     "a capsule or note directive must stand inside a __user__routines block"),
    (("!zk capsule: interaction.contactlaw", "!zk capsule: contactlaw"), "expected <module>.<routine>"),
    (("fpsafe__user__routines\n    !zk capsule", "fpsafe__user__routines\n    !zk capsule: math.bdsafe\n    !zk capsule"),
     "math.bdsafe does not have the argument list of the callback"),
])
def test_misplaced_or_wrong_capsule_directives_stop_the_build(tmp_path, change, message):
    text = MATH.replace(*change)
    assert text != MATH
    r, _ = run_driver(tmp_path, {"math": text, "interaction": CONTACTLAW})
    assert r.returncode != 0
    assert message in r.stderr + r.stdout


ELASTICITY = open(os.path.join(ROOT, "python", "elasticity.pyf")).read()
TANGENT = "cb_getstressfromelasticity_in_getnumericaltangent__user__routines"


def _function(c, head):
    start = c.index(head)
    return c[start:c.index("\nreturn;\n}\n", start)]


def test_real_twin_keeps_the_record_and_texts(tmp_path):
    r, out = run_driver(tmp_path, {"elasticity": ELASTICITY})
    assert r.returncode == 0, r.stderr + r.stdout
    c, cpp = (out / "_zelkormodule.c").read_text(), (out / "_zelkor_init.cpp").read_text()
    cmplx = _function(c, "static void %s (" % TANGENT)
    real = _function(c, "static void %s_real (" % TANGENT)
    assert "NPY_CDOUBLE" in cmplx and "NPY_CDOUBLE" not in real and "complex_double" not in real
    assert real.count("NPY_DOUBLE") == 3
    for text in ("get_active_%s()" % TANGENT, "Call-back %s failed." % TANGENT,
                 "cb: Callback getstressfromelasticity not defined (as an argument or module _zelkor attribute).",
                 "Failed to convert _zelkor.getstressfromelasticity_extra_args to tuple.",
                 "Callback getstressfromelasticity argument list is not set."):
        assert text in cmplx and text in real
    # the trampolines' own capsule branches each take their mode's list
    assert 'zk_callback_from_capsule(cb->capi, "%s",' % TANGENT in cmplx
    assert 'zk_callback_from_capsule(cb->capi, "%s.real",' % TANGENT in real
    # the wrapper accepts either mode's capsules, then checks the mode's list before the call
    assert '(getstressfromelasticity_cb.capi, "%s.any",' % TANGENT in c
    assert "if (nmflag != 1) {" in c and "= (%s_typedef)%s_real;" % (TANGENT, TANGENT) in c
    known = cpp[cpp.index('extern "C" int zk_callback_routine_known'):]
    lists = {k: known.split('"%s"' % k)[1].split("\n    if")[0] for k in (TANGENT, TANGENT + ".real")}
    assert "cgetstressfromanisotropichyperelasticity_" in lists[TANGENT]
    assert "fgetstressfromanisotropichyperelasticity_" not in lists[TANGENT]
    for lib in ("fgetstressfromanisotropichyperelasticity_", "getstressfromorthotropicelasticity_",
                "getstressfromnonlinearisotropic_", "getstressfromisotropicviscoelasticity_"):
        assert lib in lists[TANGENT + ".real"]
    assert "cgetstressfromanisotropichyperelasticity_" not in lists[TANGENT + ".real"]


def test_real_capsules_need_a_twin(tmp_path):
    r, _ = run_driver(tmp_path, {"elasticity": ELASTICITY.replace("    !zk real twin: nmflag != 1\n", "")})
    assert r.returncode != 0
    assert "real capsules need a '!zk real twin:' directive" in r.stderr + r.stdout


def test_copy_back_gives_the_function_arrays_of_its_own(tmp_path):
    text = MATH.replace("python module bdsafe__user__routines\n",
                        "python module bdsafe__user__routines\n    !zk copy back: args\n", 1)
    r, out = run_driver(tmp_path, {"math": text, "interaction": CONTACTLAW})
    assert r.returncode == 0, r.stderr + r.stdout
    c = (out / "_zelkormodule.c").read_text()
    owned = _function(c, "static void cb_dfunc_in_bdsafe__user__routines (")
    viewed = _function(c, "static void cb_dfunc_in_fpsafe__user__routines (")
    assert ("zk_cb_own(&zk_own_args,(PyObject *)capi_arglist,capi_i,\n          1,args_Dims,NPY_DOUBLE,0,args);"
            in owned) and "(char*)args" not in owned
    # copied back right after the call, before anything is taken back; released on every path
    call = owned.index("capi_return = PyObject_CallObject(cb->capi,(PyObject *)capi_arglist);")
    back = owned.index("zk_cb_copy_back(&zk_own_args, args);")
    assert call < back < owned.index("capi_j = PyTuple_Size(capi_return);")
    assert owned.count("Py_CLEAR(zk_own_args.arr);") == 2
    assert "zk_cb_own(&" not in viewed and "zk_cb_array(cb->zk_storage, &zk_own_fargs," in viewed


@pytest.mark.parametrize("change, message", [
    (("python module bdsafe__user__routines\n", "python module bdsafe__user__routines\n    !zk copy back: nothing\n"),
     "copy back directive names nothing, no argument of the callback"),
    (("module math\n", "module math\n    !zk copy back: args\n"),
     "a capsule or note directive must stand inside a __user__routines block"),
])
def test_wrong_copy_back_directives_stop_the_build(tmp_path, change, message):
    r, _ = run_driver(tmp_path, {"math": MATH.replace(*change, 1), "interaction": CONTACTLAW})
    assert r.returncode != 0
    assert message in r.stderr + r.stdout


def test_family_member_capsule_stands_in_for_its_model(tmp_path):
    law = CONTACTLAW.replace("end module interaction\n",
                             "    !zk family contactlaw: otherlaw\nend module interaction\n")
    r, out = run_driver(tmp_path, {"math": MATH, "interaction": law})
    assert r.returncode == 0, r.stderr + r.stdout
    cpp = (out / "_zelkor_init.cpp").read_text()
    # a member's capsule stands in wherever its model's may
    known = cpp[cpp.index('extern "C" int zk_callback_routine_known'):]
    assert "zk::entry_address(&contactlaw_)), static_cast<const void*>(zk::entry_address(&otherlaw_))" in known


def test_family_of_a_callback_routine_stops_the_build(tmp_path):
    r, _ = run_driver(tmp_path, {"math": MATH.replace("end module math\n", "    !zk family bdsafe: bdsafe2\n"
                                                      "end module math\n"), "interaction": CONTACTLAW})
    assert r.returncode != 0
    assert "bdsafe takes a callback; write the member out" in r.stderr + r.stdout


# The corrections applied to f2py's rules as they are, or with one store into a
# callback's argument list that bypasses the checked store CAPI_ARGLIST_SETITEM
# (where f2py's argument rules and the trampoline's body might hold one, or a
# template of a step after the one that checks the stores).
GUARD = """
import importlib
import sys
sys.path.insert(0, sys.argv[1])
from numpy.f2py import cb_rules

def into_argument_rule(store):
    for rule in cb_rules.cb_arg_rules:
        items = rule.get("pyobjfrom")
        for item in items if isinstance(items, list) else [items]:
            for cond, text in (item.items() if isinstance(item, dict) else ()):
                if isinstance(text, str) and "CAPI_ARGLIST_SETITEM(capi_i++," in text:
                    item[cond] = text.replace("CAPI_ARGLIST_SETITEM(capi_i++,", store + " capi_i++,", 1)
                    return
    raise AssertionError("no argument store of f2py's callback rules to change")

def into_body(store):
    body = cb_rules.cb_routine_rules["body"]
    assert "#pyobjfrom#\\n" in body
    cb_rules.cb_routine_rules["body"] = body.replace("#pyobjfrom#\\n", "#pyobjfrom#\\n    %s 0, Py_None);\\n" % store)

def into_template(where, store):
    step, name = where.split(".")
    module = importlib.import_module("zelkor_gen.corrections." + step)
    text = getattr(module, name)
    assert text.count("CAPI_ARGLIST_SETITEM(capi_i++,") == 1
    setattr(module, name, text.replace("CAPI_ARGLIST_SETITEM(capi_i++,", store + " capi_i++,"))

where, store = sys.argv[2:4]
if where == "argument rule":
    into_argument_rule(store)
elif where == "body":
    into_body(store)
elif where != "nowhere":
    into_template(where, store)
from zelkor_gen import corrections
corrections.install()
print("installed")
"""
OUTSIDE = "the callback rules hold an argument list store outside CAPI_ARGLIST_SETITEM: "


def run_guard(where, store):
    return subprocess.run([sys.executable, "-c", GUARD, os.path.join(ROOT, "python", "tools"), where, store],
                          capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)


def test_corrections_install_on_f2pys_callback_rules():
    r = run_guard("nowhere", "")
    assert r.returncode == 0 and r.stdout == "installed\n", r.stderr


@pytest.mark.parametrize("where,store", [
    ("argument rule", "PyTuple_SetItem((PyObject *)capi_arglist,"),
    ("argument rule", "PyTuple_SET_ITEM((PyObject *)capi_arglist,"),
    ("argument rule", "PyList_SetItem((PyObject *)capi_arglist_list,"),
    ("body", "PyTuple_SetItem((PyObject *)capi_arglist,"),
    ("body", "PyList_SET_ITEM((PyObject *)capi_arglist_list,"),
    # steps installed after the one that checks the stores
    ("callback_owned_arrays._OWNED_SCALAR", "PyTuple_SetItem((PyObject *)capi_arglist,"),
    ("callback_storage._STORAGE_SCALAR", "PyTuple_SetItem((PyObject *)capi_arglist,"),
])
def test_store_outside_the_checked_store_stops_the_build(where, store):
    r = run_guard(where, store)
    assert r.returncode == 1 and r.stdout == "", r.stdout + r.stderr
    last = r.stderr.strip().splitlines()[-1]
    assert last.startswith(OUTSIDE) and last.endswith("(step callback_arglists)"), r.stderr
    assert store.split("(")[0] + "(" in last, r.stderr
