"""The wrapper generator's storage of callback arguments, checked on small
signature files: the wrapper hands the callback's record the arrays of its
call around the library call only, and the trampoline makes every array
and in/out scalar of a callback without a copy-back directive by
zk_cb_array (a view of the caller's array, or an array of its own copied
back).  What the arrays reach at run time is tested on the routines
(tests/numerics/test_kept_arrays.py)."""
import os
import re

import pytest

from test_generator_callbacks import CONTACTLAW, MATH, _function, run_driver

BDSAFE = "cb_dfunc_in_bdsafe__user__routines"


def test_wrapper_hands_its_arrays_around_the_library_call(tmp_path):
    r, out = run_driver(tmp_path, {"math": MATH, "interaction": CONTACTLAW})
    assert r.returncode == 0, r.stderr + r.stdout
    c = (out / "_zelkormodule.c").read_text()
    for routine in ("bdsafe", "fpsafe"):
        wrapper = c[c.index("static PyObject *f2py_rout__zelkor_math_%s(" % routine):]
        wrapper = wrapper[:wrapper.index(" end of %s *" % routine)]
        storage = wrapper.index("    PyArrayObject *zk_cb_storage[] = {capi_args_as_array, NULL};\n"
                                "    dfunc_cb.zk_storage = zk_cb_storage;\n")
        call = wrapper.index("(*f2py_func)(dfunc_cptr,")
        clear = wrapper.index("    dfunc_cb.zk_storage = NULL;\n")
        assert storage < call < clear < wrapper.index("if (PyErr_Occurred())", call)
        assert wrapper.count("zk_cb_storage") == 2
    # no other wrapper has a storage list
    assert c.count("PyArrayObject *zk_cb_storage[]") == 2
    # the record holds it; the trampolines make their arrays from it
    assert "    PyArrayObject **zk_storage;" in c
    for cb in (BDSAFE, "cb_dfunc_in_fpsafe__user__routines"):
        body = _function(c, "static void %s (" % cb)
        assert "PyArray_New(" not in body and body.count("zk_cb_array(cb->zk_storage, ") == 1


def test_in_out_scalar_is_made_and_copied_back(tmp_path):
    math = MATH.replace("            real(kind=8) :: fa\n", "            real(kind=8), intent(inout) :: fa\n", 1)
    assert math != MATH
    r, out = run_driver(tmp_path, {"math": math, "interaction": CONTACTLAW})
    assert r.returncode == 0, r.stderr + r.stdout
    body = _function((out / "_zelkormodule.c").read_text(), "static void %s (" % BDSAFE)
    made = body.index("zk_cb_array(cb->zk_storage, &zk_own_fa,(PyObject *)capi_arglist,capi_i,\n"
                      "          0,NULL,NPY_DOUBLE,0,(void *)fa_cb_capi);")
    call = body.index("capi_return = PyObject_CallObject(cb->capi,(PyObject *)capi_arglist);")
    back = body.index("zk_cb_copy_back(&zk_own_fa, fa_cb_capi);")
    assert made < call < back and "pyarr_from_p_" not in body
    assert body.count("Py_CLEAR(zk_own_fa.arr);") == 2  # released after the call and on failure


@pytest.mark.parametrize("declaration", ["character*8, dimension(na) :: names", "character*8, intent(inout) :: name"])
def test_texts_the_library_would_share_are_refused(tmp_path, declaration):
    name = re.search(r":: (\w+)$", declaration).group(1)
    math = MATH.replace("subroutine dfunc(fa,d0,a,args,na,nfun)",
                        "subroutine dfunc(fa,d0,a,args,na,nfun,%s)" % name, 1)
    math = math.replace("            integer(kind=4) :: nfun\n",
                        "            integer(kind=4) :: nfun\n            %s\n" % declaration, 1)
    r, _ = run_driver(tmp_path, {"math": math, "interaction": CONTACTLAW})
    assert r.returncode != 0
    assert ("callback dfunc: %s is a text array or an in/out text, which the function would receive as a view of"
            " the library's storage; not supported" % name) in r.stderr + r.stdout


# Every way a trampoline of the built module may make an array for the
# function, as slot capi_i of its argument list: zk_cb_array, or an array of
# its own (copy-back directive).
_MADE = re.compile(r"(?:zk_cb_array\(cb->zk_storage, |zk_cb_own\()&zk_own_\w+,\(PyObject \*\)capi_arglist,capi_i,"
                   r"\s*\d+,(?:\w+_Dims|NULL),NPY_\w+,[01],(?:\(void \*\))?\w+\)")


def test_no_trampoline_of_the_module_hands_bare_storage():
    import build_tree
    with open(build_tree.for_test(build_tree.generated_source)) as f:
        c = f.read()
    python = os.path.join(os.path.dirname(build_tree.__file__), "..", "python")
    trampolines = []
    for name in os.listdir(python):
        if name.endswith(".pyf"):
            with open(os.path.join(python, name)) as f:
                text = f.read()
            for block, body in re.findall(r"^python module (\w+__user__routines)\n(.*?)^end python module", text,
                                          re.M | re.S):
                trampolines += ["cb_%s_in_%s" % (cb, block) for cb in re.findall(r"^\s*subroutine (\w+)\(", body, re.M)]
    twins = re.findall(r"^static void (cb_\w+_real) \(", c, re.M)
    assert len(trampolines) >= 8 and twins
    for cb in trampolines + twins:
        body = _function(c, "static void %s (" % cb)
        made = re.findall(r"PyArrayObject \*tmp_arr = (.*?);", body, re.S)
        assert made and all(_MADE.fullmatch(m) for m in made), (cb, [m for m in made if not _MADE.fullmatch(m)])
        assert "PyArray_New(" not in body and "PyArray_SimpleNew(" not in body
        assert "SimpleNewFromData" not in body and "pyarr_from_p_" not in body
