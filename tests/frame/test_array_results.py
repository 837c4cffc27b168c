"""Result adapters of array-valued functions written by the generator."""
import importlib.util
import os

import numpy as np
import pytest

HERE = os.path.dirname(__file__)


@pytest.fixture(scope="module")
def gen():
    path = os.path.join(HERE, "..", "..", "python", "tools", "zelkor_gen", "shims.py")
    module_spec = importlib.util.spec_from_file_location("zelkor_gen_shims_under_test", path)
    mod = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(mod)
    return mod


def _rout(**vars_):
    return {"name": "f", "args": list(vars_), "vars": vars_}


@pytest.mark.parametrize("expr,expected", [
    ("size(p)", "(static_cast<std::ptrdiff_t>(*f2py_p_d0))"),
    ("1 + d", "1 + static_cast<std::ptrdiff_t>(*d)"),
    ("shape(p, 0)*2", "static_cast<std::ptrdiff_t>(*f2py_p_d0)*2"),
])
def test_result_extent_expressions(gen, expr, expected):
    rout = _rout(p={"typespec": "real", "dimension": [":"]},
                 d={"typespec": "integer", "intent": ["in"]})
    assert gen.extent_expr("math", rout, expr, ["p"]) == expected


@pytest.mark.parametrize("expr", ["size(q)", "n + 1", "size(p) ** 2"])
def test_unsupported_result_extents_stop_the_build(gen, expr):
    rout = _rout(p={"typespec": "real", "dimension": [":"]}, q={"typespec": "real", "dimension": ["3"]},
                 n={"typespec": "real"})
    with pytest.raises(SystemExit):
        gen.extent_expr("math", rout, expr, ["p"])


def test_array_results_come_back_whole(zk):
    x = np.array([0.0, 1.0, 2.0])
    for name in ("linearinterpolation", "nearestinterpolation", "cubichermitianinterpolation"):
        r = getattr(zk.math, name)(x, 2 * x, np.array([0.0, 0.5, 2.0]))
        assert r.shape == (3,) and r.dtype == np.float64
        np.testing.assert_allclose(r[[0, 2]], [0.0, 4.0])
    # a non-contiguous p is copied before the call
    p = np.linspace(0.0, 2.0, 10)[::3]
    np.testing.assert_allclose(zk.math.linearinterpolation(x, 2 * x, p), 2 * p)
