"""Routine tables of the nine mechanics module objects: each present module
object lists exactly its routines, in table order, with an adapter standing in
the entries of the functions."""
import ctypes

import numpy as np
import pytest

TABLES = {
    "permcollection": "pitansunlinear pitansunnonlinear pisuresh piairbus",
    "interaction": "gethugonoitelasticlimit contactlaw contactstiffness contactradius contactdepth contactarea",
    "nlcollection": "nlgibson nlmahieux pure_nlhahntsai recu_nlhahntsai nlkaestner nlkrause nladam",
    "isscollection": "insituchanglessard insitupuckps insitularc04",
    "micromechanic": (
        "getengconstsfromcompliancematrix getvoigtcompliancematrix geteshelbytensor "
        "getstrainconcentrationtensor getaveragescfromdualequation getporousresincompliancematrix "
        "getfiberbundlecompliancematrix getphasereduction getudstrengthfrombridgingmatrix foye krimmer "
        "ruleofmixture chamis halpintsai hopkinschamis puck abolinsh lth dilute voigt reuss hashinshtrikman "
        "lielens moritanaka generalizedmoritanaka cscs chow mura huang cumulative"),
    "lamina": (
        "gettensorcomponents gettrace getprincipals getrankinestress gettrescastress getmisesstress "
        "gethydrostaticpressure getmisesflow getstassistress getmeanstress getdeviatoricstress getsmallstrain "
        "getgreenstrain getalmansistrain gethardeningfromtable flipvoigtnyenotation flipvoigtcyclicnotation "
        "voigtnotation nyenotation cyclicnotation cauchynotation gettensorfromvoigtstiffness "
        "getvoigtstiffnessfromtensor getrotatedstresses gettvectoronrotatedxyplane "
        "gettvectorfromarbitraryrotation getphimeasuredfromxzplane getnyetransformationmatrix getnyeproperties "
        "getnyecompliancematrix getnyestiffnessmatrix getreducednyestiffnessmatrix getgeneralizednyeonaxissc "
        "getnyeoffaxissc getarbitrarybasesc getstressvector getspecificstrainenergy getmatparambycurvefitting "
        "getoffaxisshearrigidmatrix getinvariantsfromreducedstiffness"),
    "laminate": (
        "getchaidelamfactors getplyzcoord getdangle getdecoupangle geteffectiveplatestiffness getplystrain "
        "getplybottomtopstress getamatrix getbmatrix getdmatrix getvmatrix getengconstsfromabdmatrix "
        "getpartialamatrix getpartialbmatrix getsublaminatestack getsublaminatexmatrix "
        "getarbitrarylaminateintegral getpartialabwithcurvature getpartialcdwithcurvature getabdtilde "
        "getpartialfg getsmallfmatrix getreducedbendingstiffness getabdmatrix getshearcorrectfactors "
        "gethmatrixshearcorrect gethmatriximprovedshear gethmatrixquadrature getarbitrarysmallf "
        "getext2dshearstress getnormalstressfrombottom getnormalstressfromtop "
        "getintegralofmembranenormalstress getsectionstrain getsectionzcoord getsectionfmatrix "
        "getsectionhmatrix getarbitrarysectionfg getvoigteffectivestiffness getreusseffectivestiffness "
        "getsuneffectivestiffness getchoueffectivestiffness gethenryeffectivestiffness"),
    "resin": (
        "equivalentstrain getresinproperties getresinorthotropicproperties getmodulusfromtable "
        "getflowparameters getexternaldata getresinplasticproperties endochroneviscoplasticity"),
    "elasticity": (
        "getcomponentstensioncompression getstressfromcubicelasticity getstressfromorthotropicelasticity "
        "getlamestress getkaestnerstress getkrausestress getstressfromnonconstpoisson "
        "getstressfromnonlinearisotropic getstressfromisotropicviscoelasticity "
        "getstressfromdevvoldecomposition getderivatef getderivateg getstressfromplastitcity "
        "real_getstressfromanisotropichyperelasticity cmplx_getstressfromanisotropichyperelasticity "
        "getnumericaltangent"),
}
TABLES = {m: names.split() for m, names in TABLES.items()}
SIZES = {"permcollection": 4, "interaction": 6, "nlcollection": 7, "isscollection": 3, "micromechanic": 30,
         "lamina": 40, "laminate": 43, "resin": 8, "elasticity": 16}
ADAPTERS = {"gethugonoitelasticlimit", "nlgibson", "nlmahieux", "gettrace", "getrankinestress",
            "gettrescastress", "getmisesstress", "gethydrostaticpressure", "getmatparambycurvefitting",
            "getplyzcoord", "getdangle", "getdecoupangle", "geteffectiveplatestiffness", "getexternaldata",
            "getderivatef", "getderivateg", "getstressfromplastitcity"}


@pytest.fixture
def documented(zk, listed_routines):
    """The routines a module object lists, or None while it is not built."""
    return lambda module: listed_routines(module) if hasattr(zk, module) else None


def test_table_sizes():
    assert {m: len(n) for m, n in TABLES.items()} == SIZES
    assert sum(SIZES.values()) == 157
    assert len({n for names in TABLES.values() for n in names}) == 157


@pytest.mark.parametrize("module", list(TABLES))
def test_present_module_lists_its_rows_in_table_order(zk, documented, module):
    names = documented(module)
    if names is None:
        pytest.skip("module object %s not built yet" % module)
    mod = getattr(zk, module)
    assert names, "a module object needs at least one routine"
    assert names == [n for n in TABLES[module] if n in names], "routines outside the table or out of order"
    assert mod.__doc__ == "".join(getattr(mod, n).__doc__ for n in names)
    for n in names:
        assert getattr(mod, n).__name__ == "function " + n


def test_all_mechanics_routines_once_landed(documented):
    present = {m: documented(m) or [] for m in TABLES}
    if sum(map(len, present.values())) < 157:
        pytest.skip("not every mechanics routine has landed yet")
    assert present == TABLES


def _ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def test_cpointer_of_an_adapter_takes_the_result_slot_first(zk, capsule_address):
    f = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
        capsule_address(zk.lamina.getmisesstress._cpointer))
    result = np.zeros(1)
    stress = np.array([10.0, 0.0, 0.0, 0.0, 0.0, 0.0])
    n = np.array([6], dtype=np.int32)
    f(_ptr(result), _ptr(stress), _ptr(n))
    assert result[0] == 10.0


def test_cpointer_of_a_subroutine_is_the_library_routine(zk, capsule_address):
    f = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
        capsule_address(zk.lamina.getprincipals._cpointer))
    ps = np.zeros(3)
    svoigt = np.array([1.0, 2.0, 0.0])
    n = np.array([3], dtype=np.int32)
    f(_ptr(ps), _ptr(svoigt), _ptr(n))
    assert ps.tolist() == [2.0, 1.0, 0.0]


@pytest.mark.parametrize("module", list(TABLES))
def test_functions_answer_through_their_adapters(zk, documented, module):
    """An adapter entry is a function's: its documentation names a result of the routine's own name."""
    mod = getattr(zk, module, None)
    if mod is None:
        pytest.skip("module object %s not built yet" % module)
    for n in documented(module):
        first = getattr(mod, n).__doc__.split("\n", 1)[0]
        if n in ADAPTERS and n not in ("getexternaldata", "getderivatef", "getderivateg",
                                       "getstressfromplastitcity"):
            assert first.startswith("%s = %s(" % (n, n)), first
