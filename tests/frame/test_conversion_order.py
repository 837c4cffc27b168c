"""A call with several unusable arguments raises for the one that comes
first in the routine's documented conversion order."""
import numpy as np
import pytest

BAD_TEXT = "\u00e9"   # no ASCII text: the one-character flags refuse it
X = object()          # neither a number nor an array


def bad(name):
    """Pattern of the failure of parameter name, scalar or array."""
    return r"(\((%s)\) can't be converted to|`%s`|argument`%s')" % (name, name, name)


# (module, routine, positional arguments, keywords, parameter reported)
CASES = [
    ("math", "generalmatrixproduct", (1.0, X, np.eye(2), X, np.zeros((2, 2)), "N", "N"), {}, "beta"),
    ("math", "generalmatrixproduct", (X, np.eye(2), np.eye(2), 1.0, np.zeros((2, 2)), BAD_TEXT, "N"), {}, "sa"),
    ("math", "generalmatrixproduct", (X, np.eye(2), np.eye(2), 1.0, np.zeros((2, 2)), "N", BAD_TEXT), {}, "sb"),
    ("math", "generalmatrixproduct", (1.0, np.eye(2), np.eye(3), 0.0, np.zeros((3, 3)), "N", "N"), {"n": X}, "b"),
    ("math", "matrixproduct", (np.ones((2, 3)), np.ones((3, 2))), {"l": X, "n": X}, "n"),
    ("math", "matrixproduct", (np.ones((2, 3)), np.ones((3, 2))), {"l": X, "n": 3}, "l"),
    ("lamina", "gettvectorfromarbitraryrotation", (X, np.ones(3), 1., 1., 1., 1., 1., 1.), {"tflag": X}, "tflag"),
    ("lamina", "getarbitrarybasesc", (X, X, X, X), {}, "scflag"),
    ("lamina", "getarbitrarybasesc", (X, X, 1, X), {}, "ntflag"),
    ("lamina", "getarbitrarybasesc", (np.ones((5, 5)), X, 1, 1), {}, "sc"),
    ("elasticity", "getstressfromcubicelasticity", (X, X, X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromcubicelasticity", (X, X, 3, X, X), {}, "noel"),
    ("elasticity", "getstressfromorthotropicelasticity", (X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromnonlinearisotropic", (X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromisotropicviscoelasticity", (X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromdevvoldecomposition", (X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromnonconstpoisson", (1., 1., 1., np.eye(3), X, X, X, X, X), {}, "g"),
    ("elasticity", "getstressfromnonconstpoisson", (1., 1., 1., np.eye(3), X, 1., X, X, X), {}, "e"),
    ("elasticity", "getstressfromnonconstpoisson", (1., 1., 1., np.eye(3), 1., 1., X, X, X), {}, "gamma"),
    ("elasticity", "getstressfromplastitcity", (X, X, X, X, X, X, X), {}, "ndi"),
    ("elasticity", "getstressfromplastitcity", (X, X, X, X, 3, X, X), {}, "nprops"),
    ("elasticity", "getstressfromplastitcity", (X, np.ones(6), X, np.ones(8), 3, 8, X), {}, "temp"),
    ("elasticity", "getstressfromplastitcity", (X, np.ones(6), X, np.ones(8), 3, 8, 1.0), {}, "neweqplasticstrain"),
    ("elasticity", "real_getstressfromanisotropichyperelasticity", (X, X, X), {}, "ndi"),
    ("elasticity", "cmplx_getstressfromanisotropichyperelasticity", (X, X, X), {}, "ndi"),
]


@pytest.mark.parametrize("module, routine, args, kwargs, first", CASES)
def test_the_first_argument_in_conversion_order_fails(zk, module, routine, args, kwargs, first):
    with pytest.raises(Exception) as info:
        getattr(getattr(zk, module), routine)(*args, **kwargs)
    assert info.match(bad(first)), str(info.value)
