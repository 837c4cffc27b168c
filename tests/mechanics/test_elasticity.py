"""Total-strain laws, tensor laws and the paraboloid plasticity of module
elasticity, against closed forms and NumPy transcripts."""
import math
import re
import textwrap

import numpy as np
import pytest

from conftest import run_python
from fixtures.plies import CFRP_ROUND as PLY


@pytest.fixture
def el(zk):
    return zk.elasticity


def isotropic(e, nu, shear):
    c = np.zeros((6, 6))
    f = e / ((1 - 2 * nu) * (1 + nu))
    c[:3, :3] = nu * f
    np.fill_diagonal(c[:3, :3], (1 - nu) * f)
    c[3:, 3:] = np.eye(3) * shear
    return c


def strain_tensor(x):
    return np.array([[x[0], x[3] / 2, x[4] / 2], [x[3] / 2, x[1], x[5] / 2], [x[4] / 2, x[5] / 2, x[2]]])


def nye(s):
    return np.array([s[0, 0], s[1, 1], s[2, 2], s[0, 1], s[0, 2], s[1, 2]])


def trace_lines(text):
    """(label, numbers) per line: the trailing tokens that read as numbers, and the text before them."""
    out = []
    for line in text.splitlines():
        tokens = line.split()
        k = len(tokens)
        while k > 0 and re.fullmatch(r"[-+]?(\d[\d.]*(E[-+]?\d+)?|\.\d+|Infinity|NaN)", tokens[k - 1]):
            k -= 1
        out.append((" ".join(tokens[:k]), [float(v) for v in tokens[k:]]))
    return out


# ---- anisotropic twins ------------------------------------------------------------------------------------------

def packed(c, order):
    n = c.shape[0]
    if order == "rows":
        return np.array([c[i, j] for i in range(n) for j in range(i, n)])
    return np.array([c[i, j] for j in range(n) for i in range(j + 1)])


def random_symmetric(n, seed):
    a = np.random.default_rng(seed).uniform(-1, 1, (n, n))
    return a + a.T + n * np.eye(n)


@pytest.mark.parametrize("n", [1, 2, 3, 4, 6, 7])
def test_twins_each_in_its_own_packed_order(el, n):
    c = random_symmetric(n, n)
    x = np.random.default_rng(10 + n).uniform(-1, 1, n)
    real = el.real_getstressfromanisotropichyperelasticity(x, packed(c, "rows"), 3)
    cmplx = el.cmplx_getstressfromanisotropichyperelasticity(x, packed(c, "columns"), 3)
    np.testing.assert_allclose(real, c @ x, rtol=1e-13, atol=1e-13)
    np.testing.assert_allclose(cmplx, c @ x, rtol=1e-13, atol=1e-13)
    assert cmplx.dtype == np.complex128 and not cmplx.imag.any()
    if n >= 3:  # the real twin's order in the complex twin builds another matrix
        wrong = el.cmplx_getstressfromanisotropichyperelasticity(x, packed(c, "rows"), 3)
        assert not np.allclose(wrong, c @ x)


def test_twins_read_the_documented_3x3_matrices(el):
    p = np.arange(1.0, 7.0)
    for j in range(3):
        e = np.eye(3)[j]
        assert el.real_getstressfromanisotropichyperelasticity(e, p, 3).tolist() == [[1, 2, 3], [2, 4, 5],
                                                                                     [3, 5, 6]][j]
        assert el.cmplx_getstressfromanisotropichyperelasticity(e, p, 3).real.tolist() == [[1, 2, 4], [2, 3, 5],
                                                                                           [4, 5, 6]][j]


def test_full_unsymmetric_matrix_as_given_and_complex_columns(el):
    c = np.random.default_rng(3).uniform(-2, 2, (6, 6))
    props = c.flatten(order="F")
    x = np.random.default_rng(4).uniform(-1, 1, 6)
    np.testing.assert_allclose(el.real_getstressfromanisotropichyperelasticity(x, props, 3), c @ x, rtol=1e-13)
    h = 1e-20
    for j in range(6):
        s = el.cmplx_getstressfromanisotropichyperelasticity(x + 1j * h * np.eye(6)[j], props, 3)
        np.testing.assert_allclose(s.real, c @ x, rtol=1e-13)
        np.testing.assert_allclose(s.imag / h, c[:, j], rtol=1e-13)


@pytest.mark.parametrize("routine", ["real_getstressfromanisotropichyperelasticity",
                                     "cmplx_getstressfromanisotropichyperelasticity"])
def test_twins_refuse_short_props(el, zerror, routine):
    with pytest.raises(zerror, match="nprops"):
        getattr(el, routine)(np.ones(4), np.ones(9), 3)


# ---- orthotropic law, tension/compression choice ----------------------------------------------------------------

@pytest.mark.parametrize("props, ntens", [(PLY, 6), (PLY, 4), (PLY, 3), (PLY[:2], 6), (np.r_[PLY, 0.02, 0.02, 0.4], 6)])
def test_orthotropic_law_is_the_on_axis_stiffness(zk, el, props, ntens):
    x = np.random.default_rng(ntens).uniform(-0.01, 0.01, ntens)
    c = zk.lamina.getgeneralizednyeonaxissc(props, ntens, 1, unsymm=True)
    np.testing.assert_allclose(el.getstressfromorthotropicelasticity(x, props, 3), c @ x, rtol=1e-12)


def test_orthotropic_rejected_form_records_and_gives_zero(el, record):
    assert not el.getstressfromorthotropicelasticity(np.ones(6), np.ones(7), 3).any()
    assert record() == (-2, "Unsupported number of properties or dimensions in GetGeneralizedNyeOnAxisSC.")


def test_components_tension_compression(el):
    r = el.getcomponentstensioncompression(np.arange(1.0, 10.0), np.array([1, -1, 0, 5, 5, 5.0]))
    assert r.tolist() == [1, 4, 6, 7, 8, 9]
    r = el.getcomponentstensioncompression(np.arange(1.0, 10.0), np.array([np.nan, 1e-300, -0.0, 0, 0, 0]))
    assert r.tolist() == [2, 3, 6, 7, 8, 9]


# ---- nonlinear isotropic law ------------------------------------------------------------------------------------

def nonlinear_isotropic(x, p):
    """Transcript of the law: returns the stress and the number of "Iteration " lines."""
    eini, gamman, gini, nuini, gammas = p
    ns, nn = np.linalg.norm(x[3:]), np.linalg.norm(x[:3])
    g = gini / (1 + gammas * ns)
    emod = lambda nu: eini / (1 + gamman * nn / math.sqrt(1 + nu * nu))
    pois = lambda e: min(nuini + 4e-5 * (eini - e), 0.46)
    tol = float(np.float32(0.01))
    e1 = emod(nuini); nu1 = pois(e1); e2 = emod(nu1); nu2 = pois(e2)
    lines = 0
    while abs(nu1 - nu2) / nu2 > tol and abs(e1 - e2) / e2 > tol and lines <= 5:
        e1, nu1 = e2, nu2
        e2 = emod(nu2)
        lines += 1
        nu2 = pois(e2)
    return isotropic(e2, nu2, g) @ x, lines


@pytest.mark.parametrize("x, p", [
    (np.zeros(6), [1000, 50, 400, 0.5, 10]),
    (np.array([0.02, -0.01, 0.005, 0.01, 0, 0.003]), [3000, 40, 1100, 0.35, 20]),
    (np.array([0.5, 0.4, 0.3, 0, 0, 0]), [3000, 900, 1100, 0.3, 20]),
    (np.array([1.0, 0, 0, 0, 0, 0.1]), [2e4, 1, 1100, 0.0, 20]),  # one further pass
])
def test_nonlinear_isotropic_against_transcript(el, capfd, x, p):
    s = el.getstressfromnonlinearisotropic(x, np.array(p, float), 3)
    expected, lines = nonlinear_isotropic(x, p)
    out = capfd.readouterr().out.splitlines()
    assert [(t, v) for t, v in trace_lines("\n".join(out))] == [("Iteration", [k]) for k in range(lines)]
    np.testing.assert_allclose(s, expected, rtol=1e-12, atol=1e-300)
    assert lines == (1 if p[0] == 2e4 else 0)
    if not x.any():
        assert not s.any()


# ---- dev/vol law --------------------------------------------------------------------------------------------------

GT, KT, GS = 2541.75978925, 4871.70629979, 2692.3559712
BRANCHES = [  # modulus, rate, creep, creep rate, limit
    (2541.75978925, 13.8361690875, 71171243.2236, 1074682.92535, 0.0586801786795),
    (2844.74195527, 10.8020389124, 94899909.3371, 1084488.43482, 0.0568363759446),
    (4871.70629979, 13.732719812, 189806025.077, 1484162.32322, float(np.float32(0.0591222197))),
    (7992.37025439, 10.7642249043, 759238107.839, 3077414.06005, 0.0570360383455),
    (2692.3559712, 19.3641099237, 4447152.2077, 88218.6212448, 0.04327625),
]


def test_devvol_zero_strain_gives_the_tension_tangent(el):
    s, c = el.getstressfromdevvoldecomposition(np.zeros(6), np.r_[0, 0, 0, 0, 1.0], 3)
    assert not s.any()
    expected = np.zeros((6, 6))
    expected[:3, :3] = KT - GT / 3
    np.fill_diagonal(expected[:3, :3], KT + 2 * GT / 3)
    expected[3:, 3:] = np.eye(3) * GS / 2
    np.testing.assert_allclose(c, expected, rtol=1e-15)


@pytest.mark.parametrize("b", BRANCHES)
def test_devvol_branches_meet_at_their_limits(b):
    m, rate, creep, crate, limit = b
    assert abs(m * math.exp(-rate * limit) - creep / (1 + crate * limit)) <= 1e-4 * m * math.exp(-rate * limit)


def devvol(x):
    eps = strain_tensor(x)
    tr = np.trace(eps)
    dev = eps - tr / 3 * np.eye(3)
    br = lambda b, n: b[0] * math.exp(-b[1] * n) if n <= b[4] else b[2] / (1 + b[3] * n)
    gb, kb = (BRANCHES[0], BRANCHES[2]) if tr >= 0 else (BRANCHES[1], BRANCHES[3])
    g = br(gb, np.linalg.norm(np.diag(dev)))
    k = br(kb, np.linalg.norm(np.diag(eps)))
    gs = br(BRANCHES[4], math.sqrt(eps[0, 1] ** 2 + eps[0, 2] ** 2 + eps[1, 2] ** 2))
    s = np.where(np.eye(3) > 0, g * dev + k * tr * np.eye(3), gs * eps)
    return nye(s), g, k, gs


@pytest.mark.parametrize("x", [[0.01, 0.002, -0.003, 0.02, -0.01, 0.004], [-0.05, -0.02, 0.0, 0.1, 0, 0],
                               [0.2, 0.1, 0.1, 0.3, 0.2, 0.1]])
def test_devvol_stress_and_frozen_tangent(el, x):
    x = np.array(x)
    s, c = el.getstressfromdevvoldecomposition(x, np.r_[9, 9, 9, 9, 1.0], 3)
    expected, g, k, gs = devvol(x)
    np.testing.assert_allclose(s, expected, rtol=1e-12)
    assert c[0, 0] == pytest.approx(k + 2 * g / 3) and c[0, 1] == pytest.approx(k - g / 3)
    assert c[3, 3] == pytest.approx(gs / 2)


def test_devvol_other_variant_records_and_keeps_the_normal_block(el, record):
    s, c = el.getstressfromdevvoldecomposition(np.zeros(6), np.r_[0, 0, 0, 0, 2.0], 3)
    assert not s.any() and not c[3:, 3:].any() and c[0, 0] == pytest.approx(KT + 2 * GT / 3)
    status, message = record()
    assert status == -2 and "props(5)=2" in message


# ---- tensor laws and the visco-elastic law ------------------------------------------------------------------------

DEV2 = np.array([[0.01, 0.003], [0.003, -0.01]])


def test_tensor_laws(el):
    lame = el.getlamestress(0.02, DEV2, 100.0, 300.0)
    assert not lame[2].any() and not lame[:, 2].any()
    np.testing.assert_allclose(lame[:2, :2], 200 * DEV2 + 6 * np.eye(2))
    for law in (el.getkaestnerstress, el.getkrausestress):
        np.testing.assert_allclose(law(0.3, 0.1, 0.02, DEV2, 100.0, 0.0, 0.0, 300.0), lame)
    np.testing.assert_allclose(el.getkaestnerstress(0.3, -0.1, 0.02, DEV2, 100.0, 2.0, 4.0, 300.0)[:2, :2],
                               200 / 1.6 * DEV2 + 6 / 1.4 * np.eye(2))
    np.testing.assert_allclose(el.getkrausestress(-0.3, 0.1, 0.02, DEV2, 100.0, 2.0, 4.0, 300.0)[:2, :2],
                               200 * math.exp(-0.6) * DEV2 + 6 * math.exp(-0.4) * np.eye(2))
    # num 0: nu kept, both moduli follow geff
    geff = 100 / (1 + math.sqrt(2) * 2 * 0.3)
    keff = 2 * geff * 1.3 / (3 * 0.4)
    np.testing.assert_allclose(el.getstressfromnonconstpoisson(0.3, 9.0, 0.02, DEV2, 1e3, 100.0, 0.3, 0.0, 2.0)[:2, :2],
                               2 * geff * DEV2 + keff * 0.02 * np.eye(2))
    capped = el.getstressfromnonconstpoisson(0.0, 0.0, 1.0, np.zeros((3, 3)), 1e3, 100.0, 0.49, 0.0, 0.0)
    assert capped[0, 0] == pytest.approx(2 * 100 * 1.47 / (3 * 0.06))


def test_tensor_law_extent_checks(el, zerror):
    with pytest.raises(zerror, match=r"\(shape\(endstrandev, 0\) == ndi\) failed for 1st keyword ndi.*ndi=3"):
        el.getlamestress(0.0, DEV2, 1.0, 1.0, ndi=3)
    with pytest.raises(zerror):
        el.getkrausestress(0, 0, 0, np.zeros((4, 4)), 1, 1, 1, 1)
    with pytest.raises(zerror, match=r"shape\(endstrandev, 1\) == ndi"):
        el.getlamestress(0.0, np.zeros((3, 2)), 1.0, 1.0)


E, NU, GAMMA = 3000.0, 0.35, 5.0
G, K = E / (2 * (1 + NU)), E / (3 * (1 - 2 * NU))
GG, GK = math.sqrt(1.5) * GAMMA / (1 + NU), GAMMA / (1 - 2 * NU)


@pytest.mark.parametrize("model, x, expected", [
    (0, [1e-3, 1e-3, 1e-3, 0, 0, 0], [3 * K * 1e-3] * 3 + [0] * 3),
    (2, [1e-3, 1e-3, 1e-3, 0, 0, 0], [3 * K * 1e-3 * math.exp(-GK * 3e-3)] * 3 + [0] * 3),
    (0, [0, 0, 0, 2e-3, 0, 0], [0, 0, 0, 2 * G * 1e-3, 0, 0]),
    (1, [0, 0, 0, 2e-3, 0, 0], [0, 0, 0, 2 * G * 1e-3 / (1 + GG * math.sqrt(2) * 1e-3), 0, 0]),
    (3, [0, 0, 0, 0, 0, 0], [0] * 6),
])
def test_viscoelastic_closed_forms(el, model, x, expected):
    s = el.getstressfromisotropicviscoelasticity(np.array(x), np.array([E, GAMMA, NU, 0.0, model]), 3)
    np.testing.assert_allclose(s, expected, rtol=1e-12, atol=1e-14)


def test_viscoelastic_model_0_is_linear_whatever_gamma(el):
    x = np.array([0.01, -0.002, 0.003, 0.004, -0.001, 0.002])
    s = el.getstressfromisotropicviscoelasticity(x, np.array([E, 99.0, NU, 7.0, 0.0]), 3)
    np.testing.assert_allclose(s, isotropic(E, NU, G) @ x, rtol=1e-12)


def test_viscoelastic_unknown_model_records_and_gives_zero(el, record):
    assert not el.getstressfromisotropicviscoelasticity(np.ones(6), np.array([E, 1, NU, 0, 4.0]), 3).any()
    status, message = record()
    assert status == -2 and "model 4" in message


THREE_D = ["getstressfromnonlinearisotropic", "getstressfromisotropicviscoelasticity",
           "getstressfromdevvoldecomposition"]


@pytest.mark.parametrize("routine", THREE_D)
@pytest.mark.parametrize("strain, props, ndi, what", [(np.zeros(4), np.ones(5), 3, "ntens"),
                                                      (np.zeros(6), np.ones(5), 2, "ndi"),
                                                      (np.zeros(6), np.ones(4), 3, "nprops")])
def test_three_dimensional_laws_refuse_other_sizes(el, zerror, routine, strain, props, ndi, what):
    with pytest.raises(zerror, match=what):
        getattr(el, routine)(strain, props, ndi)


# ---- cubic law --------------------------------------------------------------------------------------------------

@pytest.fixture
def alpha_curves(zk):
    """Sets the Alpha curves of materialdata from {1: (x, y), ...} (the same
    curve at both temperatures 250 and 350 K); released after the test."""
    md = zk.materialdata

    def release():
        md.temperatures = None
        for k in (1, 2, 3):
            setattr(md, "alpha%dprops" % k, None)
            setattr(md, "nalpha%ddata" % k, 0)

    def set_curves(curves):
        md.temperatures = np.array([250.0, 350.0])
        for k, (x, y) in curves.items():
            t = np.stack([np.column_stack([x, y])] * 2)
            setattr(md, "alpha%dprops" % k, np.asfortranarray(t))
            setattr(md, "nalpha%ddata" % k, len(x))

    release()
    yield set_curves
    release()


X = np.array([-1.0, 0.0, 1.0])


@pytest.mark.parametrize("x", [[0.01, -0.02, 0.004, 0.006, 0.002, -0.01], [-0.01, -0.02, 0.0, 0, 0, 0.03]])
def test_cubic_law_with_constant_curves(el, alpha_curves, x):
    alpha_curves({1: (X, [5.0] * 3), 2: (X, [7.0] * 3), 3: (X, [11.0] * 3)})
    x = np.array(x)
    eps = strain_tensor(x)
    vol = np.trace(eps) / 3 * np.eye(3)
    devnormal = np.diag(np.diag(eps)) - vol
    devshear = eps - np.diag(np.diag(eps))
    s = el.getstressfromcubicelasticity(x, np.array([300.0, 0.5]), 3, np.zeros((6, 6)), 1)
    np.testing.assert_allclose(s, nye(0.5 * (5 * vol + 7 * devnormal + 11 * devshear)), rtol=1e-13)


def test_cubic_law_compression_reads_negative_abscissae(el, alpha_curves):
    # coefficient = abscissa: the volumetric and normal curves see the signed norms, the shear curve |.|
    alpha_curves({1: (X, X), 2: (X, X), 3: (X, X)})
    x = np.array([-0.03, -0.01, 0.0, 0.02, 0, 0])
    eps = strain_tensor(x)
    tr = np.trace(eps)
    vol = tr / 3 * np.eye(3)
    devnormal = np.diag(np.diag(eps)) - vol
    devshear = eps - np.diag(np.diag(eps))
    a1, a2, a3 = -np.linalg.norm(vol), -np.linalg.norm(devnormal), np.linalg.norm(devshear)
    s = el.getstressfromcubicelasticity(x, np.array([300.0, 1.0]), 3, np.zeros((6, 6)), 1)
    np.testing.assert_allclose(s, nye(a1 * vol + a2 * devnormal + a3 * devshear), rtol=1e-12)


def test_cubic_law_without_curves_records_and_gives_zero(el, alpha_curves, record):
    s = el.getstressfromcubicelasticity(np.ones(6), np.array([300.0, 1.0]), 3, np.zeros((6, 6)), 1)
    assert not s.any() and record()[0] == -3


def test_cubic_law_ends_the_process_on_bad_abscissae():
    code = textwrap.dedent("""
        import numpy as np, _zelkor as z
        md = z.materialdata
        md.temperatures = np.array([250.0, 350.0])
        for k in (1, 2, 3):
            setattr(md, "alpha%dprops" % k, np.asfortranarray(np.stack([np.column_stack([[0, 0, 1.], [1, 2, 3.]])] * 2)))
            setattr(md, "nalpha%ddata" % k, 3)
        z.elasticity.getstressfromcubicelasticity(np.ones(6), np.array([300.0, 1.0]), 3, np.zeros((6, 6)), 1)
        print("survived")
    """)
    r = run_python(code)
    assert r.returncode == 1 and "survived" not in r.stdout
    assert "SLATEC" in r.stdout or "INTERP" in r.stdout


# ---- paraboloid plasticity ------------------------------------------------------------------------------------------

def mises2(s):
    return 0.5 * ((s[0] - s[1]) ** 2 + (s[1] - s[2]) ** 2 + (s[2] - s[0]) ** 2) + 3 * (s[3] ** 2 + s[4] ** 2 + s[5] ** 2)


def f_yield(s, a0, a1):
    return mises2(s) - a0 - a1 * (s[0] + s[1] + s[2]) / 3


def g_potential(s, alpha):
    return mises2(s) + alpha / 9 * (s[0] + s[1] + s[2]) ** 2


def central(fun, s, h=1e-5):
    return np.array([(fun(s + h * e) - fun(s - h * e)) / (2 * h) for e in np.eye(6)])


@pytest.mark.parametrize("s", [[1.0, 2, 3, 4, 5, 6], [-3.0, 0.5, 2, -1, 0.25, 7], [2.0, 2, 2, 0, 0, 0]])
def test_gradients_match_central_differences(el, s):
    s = np.array(s)
    np.testing.assert_allclose(el.getderivatef(s, 123.0, 4.0), central(lambda t: f_yield(t, 0, 4.0), s), atol=1e-6)
    np.testing.assert_allclose(el.getderivateg(s, 0.7), central(lambda t: g_potential(t, 0.7), s), atol=1e-6)
    assert el.getderivatef(s, 1.0, 4.0).tolist() == el.getderivatef(s, 99.0, 4.0).tolist()


@pytest.mark.parametrize("short, full", [([1.0, 2, 3], [1.0, 2, 0, 3, 0, 0]), ([1.0, 2, 3, 4], [1.0, 2, 3, 4, 0, 0])])
def test_gradients_of_short_vectors_are_the_leading_components(el, short, full):
    assert el.getderivatef(np.array(short), 0, 2.0).tolist() == el.getderivatef(np.array(full), 0, 2.0)[:len(short)].tolist()
    assert el.getderivateg(np.array(short), 3.0).tolist() == el.getderivateg(np.array(full), 3.0)[:len(short)].tolist()


def test_gradient_sizes_are_checked(el, zerror):
    with pytest.raises(zerror, match="nstress"):
        el.getderivatef(np.ones(5), 1.0, 1.0)
    with pytest.raises(zerror, match="nstress"):
        el.getderivateg(np.ones(2), 1.0)


ET, EC, GM, NUT, NUC = 1000.0, 1500.0, 400.0, 0.25, 0.3


def plastic_props(a0=100.0, a1=0.0, alpha=0.5):
    return np.array([ET, EC, GM, NUT, NUC, a0, a1, alpha])


def predictor(el, s11, props, e=ET, nu=NUT, sign=1):
    """A strain increment whose elastic predictor is (s11, 0, ...)."""
    return np.linalg.solve(isotropic(e, nu, 2 * GM), [s11, 0, 0, 0, 0, 0]) * np.r_[1, 1, 1, 2, 2, 2]


def run_plasticity(el, capfd, eq, dstran, props, stran=np.zeros(6)):
    s, c = el.getstressfromplastitcity(eq, stran, dstran, props, 3, 8, 293.0)
    return s, c, trace_lines(capfd.readouterr().out)


def test_plasticity_elastic_step_trace(el, capfd):
    eq = np.array(0.25)
    s, c, lines = run_plasticity(el, capfd, eq, predictor(el, 9.0, None), plastic_props())
    labels = [t for t, _ in lines]
    assert labels == ["START PLASTICITY CALCULATION", "E", "G", "nu", "a0", "a1", "alpha", "S11 Yield",
                      "Elastic predictor", "Stiffness Matrix", "", "Elastic Stresses", "Fliessen?", "Stresses",
                      "newEqPlasticStrain", "Tangente", ""]
    d = dict(lines[:9])
    assert (d["E"], d["G"], d["nu"], d["S11 Yield"]) == ([ET], [GM], [NUT], [10.0])
    assert lines[12][1][0] == pytest.approx(-19.0)
    np.testing.assert_allclose(lines[10][1], isotropic(ET, NUT, 2 * GM).flatten(order="F"))
    np.testing.assert_allclose(s, [9, 0, 0, 0, 0, 0], atol=1e-12)
    np.testing.assert_allclose(c, isotropic(ET, NUT, 2 * GM))
    assert eq[()] == 0.25 and lines[14][1] == [0.25]


def test_plasticity_plastic_step(el, capfd):
    eq = np.array(0.1)
    props = plastic_props(a1=3.0, alpha=0.4)
    s, c, lines = run_plasticity(el, capfd, eq, predictor(el, 11.0, None), props)
    labels = [t for t, _ in lines]
    k = labels.index("Plastic Corrector")
    passes = labels.count("dlambda_np1")
    assert labels[k + 1:k + 1 + 2 * passes] == ["dlambda_np1", "flow"] * passes
    assert labels[k + 1 + 2 * passes:] == ["Plastic Stress", "plastische Iterationen", "plastic strain update",
                                          "plastic strain update", "plastic strain update", "Stresses",
                                          "newEqPlasticStrain", "Tangente", ""]
    n = int(dict(lines)["plastische Iterationen"][0])
    flow = [v[0] for t, v in lines if t == "flow"]
    assert n == passes and (abs(flow[-1]) <= float(np.float32(1e-4)) or n == 10)
    assert abs(f_yield(s, 100.0, 3.0)) <= 1e-4
    # the third estimate stays: |C^-1 (elastic - returned)| with tensor shears
    cm = isotropic(ET, NUT, 2 * GM)
    elastic = np.array([11.0, 0, 0, 0, 0, 0])
    assert eq[()] == pytest.approx(0.1 + np.linalg.norm(np.linalg.solve(cm, elastic - s)), rel=1e-9)
    np.testing.assert_allclose(dict(lines)["Plastic Stress"], elastic - s, atol=1e-9)
    df = central(lambda t: f_yield(t, 100.0, 3.0), s)
    dg = central(lambda t: g_potential(t, 0.4), s)
    sc = (cm @ dg) @ dg / ((df @ cm) @ dg)
    np.testing.assert_allclose(c, (1 - sc) * cm, rtol=1e-6, atol=1e-9)


def test_plasticity_negative_trace_uses_compression_constants(el, capfd):
    dstran = predictor(el, -9.0, None, EC, NUC)
    s, c, lines = run_plasticity(el, capfd, np.array(0.0), dstran, plastic_props())
    d = dict(lines)
    assert (d["E"], d["nu"]) == ([EC], [NUC])
    np.testing.assert_allclose(c, isotropic(EC, NUC, 2 * GM))


def test_plasticity_alpha_zero_gives_plastic_poisson_one_half(el, capfd):
    eq = np.array(0.0)
    s, c, lines = run_plasticity(el, capfd, eq, predictor(el, 12.0, None), plastic_props(alpha=0.0))
    second = [v[0] for t, v in lines if t == "plastic strain update"][1]
    cm = isotropic(ET, NUT, 2 * GM)
    depl = np.linalg.solve(cm.T, np.array([12.0, 0, 0, 0, 0, 0]) - s)
    assert second == pytest.approx(np.linalg.norm(depl) / math.sqrt(1.25), rel=1e-9)


def test_plasticity_float_argument_loses_the_update(el, capfd):
    s, c = el.getstressfromplastitcity(0.0, np.zeros(6), predictor(el, 11.0, None), plastic_props(), 3, 8, 0.0)
    assert abs(f_yield(s, 100.0, 0.0)) <= 1e-4


@pytest.mark.parametrize("kw, match", [(dict(props=np.ones(7)), "props"), (dict(ndi=2), "ndi"),
                                       (dict(stran=np.zeros(4), dstran=np.zeros(4)), "ntens")])
def test_plasticity_refuses_other_sizes(el, zerror, kw, match):
    args = dict(neweqplasticstrain=0.0, stran=np.zeros(6), dstran=np.zeros(6), props=plastic_props(), ndi=3,
                nprops=8, temp=0.0)
    args.update(kw)
    with pytest.raises(zerror, match=match):
        el.getstressfromplastitcity(**args)
