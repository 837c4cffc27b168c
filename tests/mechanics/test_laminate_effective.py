"""Effective 3-D stiffness of a stack of layers (module laminate) against
NumPy: Voigt and Reuss averages, and the layered forms of Chou, Sun and
the mixed-form average."""
import numpy as np
import pytest

from fixtures.plies import CFRP_ROUND as PLY

NAMES = {"voigt": "getvoigteffectivestiffness", "reuss": "getreusseffectivestiffness",
         "sun": "getsuneffectivestiffness", "chou": "getchoueffectivestiffness",
         "henry": "gethenryeffectivestiffness"}


def voigt_stiffness(zk, props, angle_d):
    """The ply stiffness turned about axis 3, in Voigt order."""
    c = zk.lamina.getnyeoffaxissc(angle_d, np.array(props, float), 6, 1)  # Nye order
    p = [0, 1, 2, 5, 4, 3]
    return c[np.ix_(p, p)]


def layers(*cs):
    return np.asfortranarray(np.stack(cs, axis=2))


def effective(zk, name, v, c):
    return getattr(zk.laminate, NAMES[name])(np.array(v, float), c)


def close(a, b, rtol=1e-10):
    np.testing.assert_allclose(a, b, rtol=rtol, atol=rtol * np.abs(b).max())


def coupled_layer():
    """A full positive-definite layer stiffness coupling 11 with 23 and 33 with 13."""
    m = np.random.default_rng(12).normal(size=(6, 6))
    return m @ m.T + 6 * np.eye(6)


@pytest.mark.parametrize("name", list(NAMES))
def test_one_layer_and_identical_layers_return_the_layer(zk, name):
    c = voigt_stiffness(zk, PLY, 30.0)
    close(effective(zk, name, [1.0], layers(c)), c)
    close(effective(zk, name, [0.3, 0.7], layers(c, c)), c)


def test_mixed_form_reproduces_a_layer_with_every_coupling(zk):
    c = coupled_layer()
    close(effective(zk, "henry", [1.0], layers(c)), c)
    close(effective(zk, "henry", [0.4, 0.6], layers(c, c)), c)


def test_voigt_and_reuss_against_numpy(zk):
    rng = np.random.default_rng(3)
    cs = [coupled_layer() + np.diag(rng.uniform(1, 5, 6)) for _ in range(4)]
    v = rng.dirichlet(np.ones(4))
    close(effective(zk, "voigt", v, layers(*cs)), sum(vk * ck for vk, ck in zip(v, cs)))
    close(effective(zk, "reuss", v, layers(*cs)), np.linalg.inv(sum(vk * np.linalg.inv(ck) for vk, ck in zip(v, cs))))


def test_layered_forms_agree_for_plies_turned_about_the_stacking_axis(zk):
    cs = [voigt_stiffness(zk, PLY, a) for a in (30.0, -45.0, 0.0)]
    v = [0.3, 0.5, 0.2]
    st = layers(*cs)
    chou, sun, henry = (effective(zk, n, v, st) for n in ("chou", "sun", "henry"))
    reuss, voigt = effective(zk, "reuss", v, st), effective(zk, "voigt", v, st)
    close(sun, chou, 1e-9)
    close(henry, chou, 1e-9)
    assert chou[2, 2] == pytest.approx(1 / sum(vk / ck[2, 2] for vk, ck in zip(v, cs)), rel=1e-12)
    close(chou[3:5, 3:5], reuss[3:5, 3:5], 1e-9)
    assert reuss[0, 0] < chou[0, 0] < voigt[0, 0]
    assert not chou[3:5, [0, 1, 2, 5]].any()


def test_fractions_summing_to_more_than_one_are_used_as_given(zk):
    c = voigt_stiffness(zk, PLY, 30.0)
    close(effective(zk, "voigt", [0.5, 0.7], layers(c, c)), 1.2 * c)
    close(effective(zk, "reuss", [0.5, 0.7], layers(c, c)), c / 1.2)
    cs = layers(*(voigt_stiffness(zk, PLY, a) for a in (30.0, -45.0, 0.0)))
    v = [0.3, 0.5, 0.4]
    chou, henry = effective(zk, "chou", v, cs), effective(zk, "henry", v, cs)
    assert chou[2, 2] == pytest.approx(1.44 * henry[2, 2], rel=1e-12)
    np.testing.assert_allclose(chou[[0, 1, 5], 2], 1.2 * henry[[0, 1, 5], 2], rtol=1e-12)


def test_singular_layer_is_recorded(zk, record):
    out = effective(zk, "reuss", [1.0], layers(np.zeros((6, 6))))
    assert out.shape == (6, 6)
    assert record() == (-2, "Matrix inverse becomes numerically singular!")
