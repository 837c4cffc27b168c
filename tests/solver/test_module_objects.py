"""Module objects of the solver interface: toplevel, wrapper and iohandling.
Every routine of the three tables that is present sits at its place in table
order, with its name, documentation layout and capsule."""
import ctypes

import pytest

TABLES = {
    "toplevel": (
        "gen_sdvini gen_damage mpc_nullify vdisp_nullify uvarm_report vucharlength_cel uexternaldb_iocontrol "
        "vexternaldb_iocontrol uaccess_iocontrol uel_truss vuel_truss uel_impact vuel_impact usdfld_dmg "
        "vusdfld_dmg umat_porosity umat_hail umat_sensor vumat_sensor umat_lamina vumat_lamina usermat_lamina "
        "hypela_lamina upermat_lamina umat_hyper umat_shokrieh usermat_shokrieh vumat_bogenfeld vumat_cartesian "
        "umat_fiber usermat_fiber umat_krause umat_resin usermat_resin umat_prony usermat_prony uexpan_prony "
        "hetval_prony").split(),
    "wrapper": "abq_umat_to_peridigm_upermat abq_umat_to_ansys_usermat ansys_usermat_to_abq_umat "
               "muesli_to_abq_umat".split(),
    "iohandling": (
        "getfreeunitnumber getunitnumber getfilelength getnumberofkeywords getxidfromstring get2nextkey "
        "getsizeofdata int_getdatapoints real_getdatapoints getxydatapoints rewindfile getelementdataextents "
        "getddsfromfile getstepdatafromfile getsectiondatafromfile getmaterialdatafromfile "
        "getdamagedatafromfile getabqdatafromfile getgausspointreport").split(),
}
FUNCTIONS = {"iohandling": 7}


def test_table_lengths():
    assert [len(TABLES[m]) for m in ("toplevel", "wrapper", "iohandling")] == [38, 4, 19]


def present(zk, modname):
    if not hasattr(zk, modname):
        pytest.skip("module object %s has no routines yet" % modname)
    mod = getattr(zk, modname)
    names = [n for n in TABLES[modname] if n in vars(mod)]
    return mod, names


@pytest.mark.parametrize("modname", list(TABLES))
def test_rows_in_table_order(zk, modname):
    mod, names = present(zk, modname)
    routines = [k for k, v in vars(mod).items() if not k.startswith("_") and callable(v)]
    assert sorted(routines) == sorted(names), "every routine belongs to the table"
    assert mod.__doc__ == "".join(getattr(mod, n).__doc__ for n in names)


@pytest.mark.parametrize("modname", list(TABLES))
def test_routine_objects(zk, modname):
    mod, names = present(zk, modname)
    for name in names:
        f = getattr(mod, name)
        assert f.__name__ == "function %s" % name
        lines = f.__doc__.split("\n")
        assert f.__doc__.endswith("\n")
        assert lines[0].endswith(")") and (" = %s(" % name in lines[0] or lines[0].startswith(name + "("))
        assert lines[1:4] == ["", "Wrapper for ``%s``." % name, ""]
        if lines[4] == "Parameters":
            assert lines[5] == "-" * 10
        assert type(f._cpointer).__name__ == "PyCapsule" and f._cpointer is f._cpointer


def capsule_address(capsule):
    get_name = ctypes.pythonapi.PyCapsule_GetName
    get_name.restype, get_name.argtypes = ctypes.c_char_p, [ctypes.py_object]
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    return get(capsule, get_name(capsule))


@pytest.mark.parametrize("modname", list(TABLES))
def test_capsules_are_distinct(zk, modname):
    mod, names = present(zk, modname)
    addresses = [capsule_address(getattr(mod, n)._cpointer) for n in names]
    assert len(set(addresses)) == len(addresses) and all(addresses)


def test_function_capsule_holds_the_adapter(zk):
    # the adapter of a function takes the result's storage first
    mod, names = present(zk, "iohandling")
    assert names[:FUNCTIONS["iohandling"]] == TABLES["iohandling"][:7]
    adapter = ctypes.CFUNCTYPE(None, *[ctypes.POINTER(ctypes.c_int)] * 3)(
        capsule_address(mod.getfreeunitnumber._cpointer))
    result, first, last = ctypes.c_int(-99), ctypes.c_int(100), ctypes.c_int(110)
    adapter(ctypes.byref(result), ctypes.byref(first), ctypes.byref(last))
    assert result.value == mod.getfreeunitnumber(100, 110)


def test_subroutine_capsule_is_the_routine(zk):
    # hypela_lamina's own argument list: d, g, e, de, s, ... error_code, text length
    mod, _ = present(zk, "toplevel")
    P = ctypes.c_void_p
    ngens = ctypes.c_int(2)
    d = (ctypes.c_double * 4)(*[5.0] * 4)
    g = (ctypes.c_double * 2)(5.0, 5.0)
    s = (ctypes.c_double * 2)(5.0, 5.0)
    code = ctypes.c_int(7)
    routine = ctypes.CFUNCTYPE(None, *[P] * 43, ctypes.c_size_t)(capsule_address(mod.hypela_lamina._cpointer))
    args = [None] * 43
    args[0], args[1], args[4], args[7], args[42] = (ctypes.cast(d, P), ctypes.cast(g, P), ctypes.cast(s, P),
                                                    ctypes.cast(ctypes.pointer(ngens), P),
                                                    ctypes.cast(ctypes.pointer(code), P))
    routine(*args, 0)
    assert list(d) == [0.0] * 4 and list(g) == [0.0] * 2 and list(s) == [0.0] * 2 and code.value == 0


def test_module_doc_lines(zk):
    body = zk.__doc__
    for modname in ("iohandling", "wrapper", "toplevel"):
        if not hasattr(zk, modname):
            continue
        _, names = present(zk, modname)
        line = "  %s --- %s" % (modname, ",".join(n + "()" for n in names))
        assert line in body
    _, names = present(zk, "toplevel")
    assert body.endswith("  toplevel --- %s." % ",".join(n + "()" for n in names))
