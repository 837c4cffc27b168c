"""Fracture and kink planes of the ply criteria in NumPy: the friction
constants of a fracture angle, the fibre misalignment at failure, the angles
a plane sweep visits, the tractions on a plane through the fibre axis and the
plane indices of LaRC05 and Puck."""
import math

import numpy as np

DEG = 0.017453292519943295  # one degree as the library takes it
# The most steps across the range that the library's sweep takes.
MAX_SWEEP_SAMPLES = 10 ** 6


def friction(xc22, x12, a0=53 * DEG, st=None):
    """(S_T, eta_T, eta_L) of the fracture angle a0 under transverse
    compression; S_T from XC22 unless given."""
    eta_t = -1 / math.tan(2 * a0)
    if st is None:
        st = xc22 * math.cos(a0) * (math.cos(a0) / math.tan(2 * a0) + math.sin(a0))
    return st, eta_t, x12 * eta_t / st


def misalignment_at_failure(x12, xc11, eta_l):
    """phi_c of the kink band (ValueError or ZeroDivisionError where it is
    undefined)."""
    r = x12 / xc11
    return math.atan((1 - math.sqrt(1 - 4 * (r + eta_l) * r)) / (2 * (r + eta_l)))


def initial_misalignment(x12, xc11, g12, eta_l):
    """phi_0 = phi_c - XC11 phi_c / G12."""
    phic = misalignment_at_failure(x12, xc11, eta_l)
    return phic - xc11 * phic / g12


def sweep_angles(step_deg, lo=0.0, hi=math.pi):
    """The angles the library's sweep visits: accumulated steps up to the
    bound.  ValueError for a step the library does not take (not positive,
    or more than MAX_SWEEP_SAMPLES steps across) and, as the library, for
    one whose additions stop moving before the bound."""
    dx = step_deg * DEG
    if not (dx > 0.0 and (hi - lo) / dx <= MAX_SWEEP_SAMPLES):
        raise ValueError("sweep step %r not usable" % step_deg)
    out, x = [], lo
    for _ in range(2 * MAX_SWEEP_SAMPLES + 8):
        if not x <= hi:
            return np.array(out)
        out.append(x)
        x += dx
    raise ValueError("sweep step %r does not reach the bound" % step_deg)


def tractions(s, theta):
    """(sn, tl, tt) of the six stress components s (s11 unused) on the plane
    through the fibre axis with normal (0, -sin, cos)."""
    _, s22, s33, s12, s13, s23 = s
    c, si = np.cos(theta), np.sin(theta)
    return (s33 * c * c + s22 * si * si - 2 * s23 * si * c, s13 * c - s12 * si,
            (c * c - si * si) * s23 + (s33 - s22) * si * c)


def larc05_plane(s, theta, xt22, xc22, x12, a0=53 * DEG):
    """The matrix index of LaRC05 on the planes theta."""
    sn, tl, tt = tractions(s, theta)
    st, et, el = friction(xc22, x12, a0)
    return (tt / (st - et * sn)) ** 2 + (tl / (x12 - el * sn)) ** 2 + (np.maximum(sn, 0) / xt22) ** 2


def puck_plane(s, theta, xt22, xc22, x12, gp=(0.3, 0.2, 0.15, 0.15)):
    """Puck's index on the planes theta; gp: p_perp_par tension and
    compression, p_perp_perp tension and compression."""
    sn, tl, tt = tractions(s, theta)
    ra = xc22 / (2 * (1 + gp[3]))
    t2 = tt * tt + tl * tl
    pos = sn >= 0
    p = np.where(pos, gp[2] * tt ** 2 / ra + gp[0] * tl ** 2 / x12, gp[3] * tt ** 2 / ra + gp[1] * tl ** 2 / x12)
    p = np.divide(p, t2, out=np.zeros_like(p), where=t2 > 0)
    return p * sn + np.sqrt(np.where(pos, ((1 / xt22 - p) * sn) ** 2, (p * sn) ** 2) + (tt / ra) ** 2
                            + (tl / x12) ** 2)
