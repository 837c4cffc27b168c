"""Gradual fatigue degradation of one stress component (degradation.gradualdegradation)
against a NumPy transcription of the normalised residual-strength and
residual-stiffness laws of Shokrieh and Lessard."""
import numpy as np
import pytest

from conftest import trace_items

HUGE = np.finfo(float).max
L4 = np.log10(4.0)

LAW = dict(xctratio=1.5, a=1.0, b=-0.1, u=1.0, v=1.0, alpha_t=2.0, alpha_c=1.5, beta_t=1.2, beta_c=0.8,
           gamma=1.7, lambda_=0.9)
STATE = ("speak_t", "sbottom_t", "speak_c", "sbottom_c", "nm", "de", "df_t", "df_c", "cjump_nf")


def call(zk, st, law, n, cjimp, degr_fac, dmgflag, isshear=False, noel=1, lim=0.1):
    """Runs gradualdegradation on 0-d arrays made of st; returns the written-back state."""
    a = {k: np.array(float(st[k])) for k in STATE}
    zk.degradation.gradualdegradation(
        a["speak_t"], a["sbottom_t"], a["speak_c"], a["sbottom_c"], law["xctratio"], law["a"], law["b"], law["u"],
        law["v"], a["nm"], n, cjimp, law["alpha_t"], law["alpha_c"], law["beta_t"], law["beta_c"], law["gamma"],
        law["lambda_"], a["de"], a["df_t"], a["df_c"], degr_fac, dmgflag, isshear, noel, a["cjump_nf"], lim)
    return {k: float(v) for k, v in a.items()}


def oracle(st, law, n, cjimp, degr_fac, dmgflag, isshear=False, lim=0.1):
    """The laws transcribed with NumPy; returns (state, n_eq, Nf)."""
    with np.errstate(all="ignore"):
        return _oracle(dict(st), {k: np.float64(v) for k, v in law.items()}, np.float64(n), np.float64(cjimp),
                       np.float64(degr_fac), dmgflag, isshear, np.float64(lim))


def _oracle(st, law, n, cjimp, degr_fac, dmgflag, isshear, lim):
    st = {k: np.float64(v) for k, v in st.items()}
    for k in ("sbottom_t", "speak_t", "sbottom_c", "speak_c"):
        if st[k] == 0.0:
            st[k] = 1e-8
    so, su = max(st["sbottom_t"], st["speak_t"]), min(st["sbottom_t"], st["speak_t"])
    kappa = su / so
    smc = abs(min(st["sbottom_c"], st["speak_c"]))
    c = abs(law["xctratio"])
    sa, q = (so - su) / 2, (so + su) / 2
    f = min(sa / ((1 - q) ** law["u"] * (c + q) ** law["v"]), law["a"] * 10 ** law["b"])
    lgnf = np.log10(f / law["a"]) / law["b"]
    nf = min(np.power(10.0, lgnf), HUGE)
    if 0 <= kappa < 1:
        side = "t"
    elif kappa > 1:
        side = "c"
    elif kappa < 0:
        side = "t" if smc <= abs(so) else "c"
    else:
        side = None
    s_side = {"t": so, "c": smc}
    exps = {"t": (law["alpha_t"], law["beta_t"]), "c": (law["alpha_c"], law["beta_c"])}

    def x(big_n):
        return (np.log10(big_n) + L4) / (lgnf + L4)

    def R(big_n, sd, s):
        al, be = exps[sd]
        return (1 - x(big_n) ** be) ** (1 / al) * (1 - s) + s

    def S(big_n, s):
        return (1 - x(big_n) ** law["lambda_"]) ** (1 / law["gamma"]) * (1 - s) + s

    n_eq = 0.0
    if dmgflag == 1:
        st["nm"] = max(st["nm"] + cjimp / nf, st["nm"])
        big_n = max(st["nm"] * nf, 1.0)
        if side is not None:
            g, o = ("df_t", "df_c") if side == "t" else ("df_c", "df_t")
            if nf <= big_n:
                st[g] = degr_fac
                if not isshear:
                    st[o] = min(st[o], degr_fac)
                st["de"] = degr_fac if side == "t" else min(degr_fac, st["de"])
            else:
                st[g] = min(R(big_n, side, s_side[side]), st[g])
                if not isshear:
                    st[o] = min(st[g], st[o])
                st["de"] = min(S(big_n, s_side[side]), st["de"])
        return st, n_eq, nf
    if degr_fac >= st["de"] or degr_fac >= st["df_t"] or degr_fac >= st["df_c"]:
        st["nm"], st["cjump_nf"] = 1.0, HUGE
        return st, nf, nf
    if nf >= 1e20:
        st["cjump_nf"] = nf
        return st, n_eq, nf
    other = "c" if side == "t" else "t"
    s, s_o = s_side[side], (smc if side == "t" else abs(so))
    al, be = exps[side]
    g_name, o_name = ("df_t", "df_c") if side == "t" else ("df_c", "df_t")
    done = n - cjimp
    if done == 0:
        n_eq = 0.0
    elif s > 1 or done >= nf:
        n_eq = nf
    else:
        d = st[g_name]
        n_eq = min(HUGE - cjimp, 10 ** ((1 - ((d - s) / (1 - s)) ** al) ** (1 / be) * (lgnf + L4) - L4))
    st["nm"] = min((n_eq + cjimp) / nf, 1.0)
    big_n = max(st["nm"] * nf, 1.0)
    if nf <= big_n:
        g = min(st[g_name], degr_fac)
    else:
        g = min(st[g_name], R(big_n, side, s))
        st[o_name] = min(st[o_name], R(big_n, other, s_o))
    st[g_name] = g
    lgnj = min((lgnf + L4) * (1 - ((g - lim - s) / (1 - s)) ** al) ** (1 / be) - L4, 308.25471555991675)
    if nf <= big_n:
        st["de"] = min(st["de"], degr_fac)
    elif law["lambda_"] != law["beta_t"] or law["gamma"] != law["alpha_t"]:
        st["de"] = min(S(big_n, s), st["de"])
    else:
        st["de"] = min((g + st[o_name]) / 2, st["de"])
    jump = min(max(10 ** lgnj - n_eq - cjimp, 0.0), HUGE)
    st["cjump_nf"] = HUGE if jump == 0 else jump
    return st, n_eq, nf


def state(speak_t, sbottom_t, speak_c, sbottom_c, nm=0.0, de=1.0, df_t=1.0, df_c=1.0):
    return dict(speak_t=speak_t, sbottom_t=sbottom_t, speak_c=speak_c, sbottom_c=sbottom_c, nm=nm, de=de,
                df_t=df_t, df_c=df_c, cjump_nf=-7.0)


SAME_EXPONENTS = dict(LAW, gamma=LAW["alpha_t"], lambda_=LAW["beta_t"])

CASES = {
    # name: (state, law, n, cjimp, degr_fac)
    "tension": (state(0.6, 0.06, -0.05, -0.01, df_t=0.95, df_c=0.97), LAW, 1000.0, 100.0, 0.01),
    "compression": (state(-0.05, -0.5, -0.6, -0.06, df_t=0.96, df_c=0.94), LAW, 1000.0, 100.0, 0.01),
    "sign change, tension larger": (state(0.5, -0.2, -0.3, -0.01), LAW, 1000.0, 100.0, 0.01),
    "sign change, compression larger": (state(0.5, -0.2, -0.7, -0.01, df_c=0.9), LAW, 1000.0, 100.0, 0.01),
    "fully damaged": (state(0.6, 0.06, -0.1, -0.01, de=0.01), LAW, 1000.0, 100.0, 0.01),
    "fatigue limit": (state(0.4, 0.4, -0.1, -0.01), LAW, 1000.0, 100.0, 0.01),
    "first jump, n = cjimp": (state(0.6, 0.06, -0.1, -0.01), LAW, 100.0, 100.0, 0.01),
    "same exponents": (state(0.6, 0.06, -0.1, -0.01, df_t=0.95, df_c=0.9), SAME_EXPONENTS, 1000.0, 100.0, 0.01),
    "life used up": (state(0.7, 0.07, -0.1, -0.01, nm=0.9), LAW, 6e5, 1e5, 0.01),
    "peak above strength": (state(1.2, 0.1, -0.1, -0.01), LAW, 1000.0, 100.0, 0.01),
    "zero stresses": (state(0.6, 0.0, 0.0, -0.02), LAW, 1000.0, 100.0, 0.01),
}


@pytest.mark.parametrize("dmgflag", [1, 2])
@pytest.mark.parametrize("name", list(CASES))
def test_against_transcription(zk, record, name, dmgflag):
    st, law, n, cjimp, degr_fac = CASES[name]
    got = call(zk, st, law, n, cjimp, degr_fac, dmgflag)
    want, _, _ = oracle(st, law, n, cjimp, degr_fac, dmgflag)
    for k in STATE:
        assert got[k] == pytest.approx(want[k], rel=1e-12, abs=1e-300, nan_ok=True), k
    assert record()[0] == 0


def test_cases_reach_their_branches():
    """The table above covers what its names say (checked on the transcription)."""
    nf = {k: oracle(*v, 2)[2] for k, v in CASES.items()}
    assert nf["fatigue limit"] == HUGE
    assert oracle(*CASES["fully damaged"], 2)[0]["cjump_nf"] == HUGE
    assert oracle(*CASES["first jump, n = cjimp"], 2)[1] == 0.0
    st, law, n, cjimp, degr_fac = CASES["life used up"]
    assert oracle(st, law, n, cjimp, degr_fac, 1)[0]["df_t"] == degr_fac   # Nf reached within the cycle
    peak = oracle(*CASES["peak above strength"], 2)
    assert peak[1] == nf["peak above strength"]
    assert np.isnan(peak[0]["cjump_nf"])  # the laws beyond the strength: NaN, as they stand
    assert 0 < oracle(*CASES["tension"], 2)[1] < nf["tension"]            # equivalent cycles from the strength


def test_fully_damaged_and_fatigue_limit_change_little(zk):
    st = state(0.6, 0.06, -0.1, -0.01, nm=0.3, de=0.01, df_t=0.5, df_c=0.6)
    got = call(zk, st, LAW, 1000.0, 100.0, 0.01, 2)
    assert (got["nm"], got["cjump_nf"]) == (1.0, HUGE)
    assert (got["de"], got["df_t"], got["df_c"]) == (0.01, 0.5, 0.6)
    st = state(0.4, 0.4, -0.1, -0.01, nm=0.3, de=0.8, df_t=0.5, df_c=0.6)
    got2 = call(zk, st, LAW, 1000.0, 100.0, 0.01, 2)
    assert got2["cjump_nf"] == HUGE and got2["nm"] == 0.3 and got2["de"] == 0.8
    got1 = call(zk, st, LAW, 1000.0, 100.0, 0.01, 1)
    assert (got1["de"], got1["df_t"], got1["df_c"], got1["nm"]) == (0.8, 0.5, 0.6, 0.3)


def test_zero_peak_written_back(zk):
    a = [np.array(0.0) for _ in range(4)]
    rest = [np.array(v) for v in (0.0, 1.0, 1.0, 1.0, 0.0)]
    zk.degradation.gradualdegradation(*a, 1.5, 1.0, -0.1, 1.0, 1.0, rest[0], 100.0, 100.0, 2.0, 1.5, 1.2, 0.8, 1.7,
                                      0.9, rest[1], rest[2], rest[3], 0.01, 2, 0, 0, rest[4], 0.1)
    assert [float(x) for x in a] == [1e-8] * 4
    # a plain float is converted and receives nothing
    zk.degradation.gradualdegradation(0.0, 0.0, 0.0, 0.0, 1.5, 1.0, -0.1, 1.0, 1.0, 0.0, 100.0, 100.0, 2.0, 1.5, 1.2,
                                      0.8, 1.7, 0.9, 1.0, 1.0, 1.0, 0.01, 2, 0, 0, 0.0, 0.1)


def test_lambda_by_keyword_and_shear_truth_value(zk):
    st, law, n, cjimp, degr_fac = CASES["tension"]
    a = {k: np.array(float(st[k])) for k in STATE}
    kw = dict(a, xctratio=law["xctratio"], a=law["a"], b=law["b"], u=law["u"], v=law["v"], n=n, cjimp=cjimp,
              alpha_t=law["alpha_t"], alpha_c=law["alpha_c"], beta_t=law["beta_t"], beta_c=law["beta_c"],
              gamma=law["gamma"], degr_fac=degr_fac, dmgflag=1, isshear=[1], noel=0, lim=0.1)
    kw["lambda"] = law["lambda_"]
    assert zk.degradation.gradualdegradation(**kw) is None
    want, _, _ = oracle(st, law, n, cjimp, degr_fac, 1, isshear=True)
    for k in STATE:
        assert float(a[k]) == pytest.approx(want[k], rel=1e-12), k
    assert want["df_c"] == st["df_c"]  # a shear component leaves the other factor to the caller


def test_shear_shares_one_factor(zk):
    """One 0-d array as df_t and df_c: the library works on its own copies
    and the values are written back in order, so the array ends with df_c."""
    st, law, n, cjimp, degr_fac = CASES["tension"]
    a = {k: np.array(float(st[k])) for k in STATE}
    shared = np.array(0.95)
    zk.degradation.gradualdegradation(a["speak_t"], a["sbottom_t"], a["speak_c"], a["sbottom_c"], law["xctratio"],
                                      law["a"], law["b"], law["u"], law["v"], a["nm"], n, cjimp, law["alpha_t"],
                                      law["alpha_c"], law["beta_t"], law["beta_c"], law["gamma"], law["lambda_"],
                                      a["de"], shared, shared, degr_fac, 2, 1, 0, a["cjump_nf"], 0.1)
    want, _, _ = oracle(dict(st, df_t=0.95, df_c=0.95), law, n, cjimp, degr_fac, 2, isshear=True)
    assert float(shared) == pytest.approx(want["df_c"], rel=1e-12)


def test_unknown_flag(zk, record, capfd, debug_element):
    debug_element(7)
    st = state(0.6, 0.0, -0.1, -0.01, nm=0.2, de=0.9, df_t=0.8, df_c=0.7)
    got = call(zk, st, LAW, 1000.0, 100.0, 0.01, 3, noel=7)
    assert record() == (-2, "Error: Default case in subroutine GradualDegradation. Please check your input pa")
    assert got == dict(st, sbottom_t=1e-8)
    eh = zk.errorhandling
    assert eh.errintv.shape == (1,) and eh.errrealv.shape == (1,) and eh.errasciim.shape == (8, 1)
    items = trace_items(capfd.readouterr().out)
    assert [t for t, _ in items[-9:]] == ["Updated results in GradualDegradation", "n_eq", "(n_eq+cjimp)", "Nf",
                                          "new NM", "cjump_nf", "new dE", "new dF_t", "new dF_c"]
    assert items[-8][1] == 0.0  # no equivalent cycles computed


def test_no_side_records_and_sets_no_limit(zk, record):
    st = state(np.nan, np.nan, -0.1, -0.01, de=0.9, df_t=0.8, df_c=0.7)
    got = call(zk, st, LAW, 1000.0, 100.0, 0.01, 2)
    assert got["cjump_nf"] == HUGE
    assert (got["nm"], got["de"], got["df_t"], got["df_c"]) == (0.0, 0.9, 0.8, 0.7)
    status, text = record()
    assert status == -3 and "GradualDegradation" in text


# ---------------------------------------------------------------- trace

FIRST = ["New Implementation for stiffness degradation", "DmgFlag", "A", "B", "u", "v", "isShear", "kappa",
         "sigma_o", "sigma_u", "smax_t", "smax_c", "a", "q", "c", "f", "NF", "Strength ratio Tension/Compression",
         "current dF_t", "current dF_c", "Cycle jump", "real current/last cycle", "alpha_t (Exp. im Kehrwert)",
         "beta_t (Exp. ohne Kehrwert)", "alpha_c (Exp. im Kehrwert)", "beta_c (Exp. ohne Kehrwert)",
         "gamma (Exp. mit Kehrwert)", "lambda (Exp. ohne Kehrwert)", "lim"]
CLOSING = ["Updated results in GradualDegradation", "n_eq", "(n_eq+cjimp)", "Nf", "new NM", "cjump_nf", "new dE",
           "new dF_t", "new dF_c"]
JUMP = ["(n_eq+cjimp)", "NM", "log_cjump_nf", "cjump_nf", "dF n", "dF n", "dF nach cjump_nf"]


@pytest.mark.parametrize("name, middle", [
    ("tension", ["T-T or T-dominated"] + JUMP),
    ("compression", ["C-C or C-dominated"] + JUMP),
    ("fully damaged", ["Already fully damaged, no cyclic degradation"]),
    ("fatigue limit", ["Fatigue limit exceeded, no cyclic degradation"]),
])
def test_trace_for_debug_element(zk, capfd, debug_element, name, middle):
    debug_element(42)
    st, law, n, cjimp, degr_fac = CASES[name]
    got = call(zk, st, law, n, cjimp, degr_fac, 2, isshear=True, noel=42, lim=0.15)
    want, n_eq, nf = oracle(st, law, n, cjimp, degr_fac, 2, isshear=True, lim=0.15)
    items = trace_items(capfd.readouterr().out)
    assert [t for t, _ in items] == FIRST + middle + CLOSING
    v = dict(items[:len(FIRST)])
    assert v["DmgFlag"] == 2 and type(v["DmgFlag"]) is int and v["isShear"] is True
    so, su = max(st["speak_t"], st["sbottom_t"]), min(st["speak_t"], st["sbottom_t"])
    exact = {"A": law["a"], "B": law["b"], "u": law["u"], "v": law["v"], "sigma_o": so, "sigma_u": su,
             "smax_t": so, "smax_c": abs(min(st["speak_c"], st["sbottom_c"])),
             "Strength ratio Tension/Compression": law["xctratio"], "current dF_t": st["df_t"],
             "current dF_c": st["df_c"], "Cycle jump": cjimp, "real current/last cycle": n - cjimp,
             "alpha_t (Exp. im Kehrwert)": law["alpha_t"], "beta_t (Exp. ohne Kehrwert)": law["beta_t"],
             "alpha_c (Exp. im Kehrwert)": law["alpha_c"], "beta_c (Exp. ohne Kehrwert)": law["beta_c"],
             "gamma (Exp. mit Kehrwert)": law["gamma"], "lambda (Exp. ohne Kehrwert)": law["lambda_"], "lim": 0.15}
    for k, x in exact.items():
        assert v[k] == x, k   # full precision: parses back to the same double
    assert v["kappa"] == su / so and v["NF"] == pytest.approx(nf, rel=1e-12)
    closing = items[-len(CLOSING):]
    expected = [None, n_eq, n_eq + cjimp, nf, want["nm"], want["cjump_nf"], want["de"], want["df_t"], want["df_c"]]
    for (label, value), x in zip(closing[1:], expected[1:]):
        assert value == pytest.approx(x, rel=1e-12), label
    assert [got[k] for k in ("nm", "cjump_nf", "de", "df_t", "df_c")] == [c[1] for c in closing[4:]]


def test_no_trace_for_other_elements(zk, capfd, debug_element):
    debug_element(42)
    st, law, n, cjimp, degr_fac = CASES["tension"]
    for dmgflag in (1, 2, 5):
        call(zk, st, law, n, cjimp, degr_fac, dmgflag, noel=41)
    assert capfd.readouterr().out == ""
    zk.errorhandling.rsxerr(1)
