"""Textbook classical lamination theory, the oracle of the ply and laminate
stiffness tests."""
import numpy as np


def clt_q(p):
    """Plane-stress reduced stiffness (11, 22, 12) of the nine ply constants."""
    e1, e2, _, nu12, _, _, g12, _, _ = p
    nu21 = nu12 * e2 / e1
    f = 1 - nu12 * nu21
    return np.array([[e1 / f, nu12 * e2 / f, 0], [nu12 * e2 / f, e2 / f, 0], [0, 0, g12]])


def qbar(q, theta):
    """Rotated reduced stiffness of classical lamination theory (upper triangle; theta in radians)."""
    c, s = np.cos(theta), np.sin(theta)
    q11, q12, q22, q66 = q[0, 0], q[0, 1], q[1, 1], q[2, 2]
    return np.array([
        [q11 * c**4 + 2 * (q12 + 2 * q66) * s**2 * c**2 + q22 * s**4,
         (q11 + q22 - 4 * q66) * s**2 * c**2 + q12 * (s**4 + c**4),
         (q11 - q12 - 2 * q66) * s * c**3 + (q12 - q22 + 2 * q66) * s**3 * c],
        [0, q11 * s**4 + 2 * (q12 + 2 * q66) * s**2 * c**2 + q22 * c**4,
         (q11 - q12 - 2 * q66) * s**3 * c + (q12 - q22 + 2 * q66) * s * c**3],
        [0, 0, (q11 + q22 - 2 * q12 - 2 * q66) * s**2 * c**2 + q66 * (s**4 + c**4)]])


def qbar_full(p, theta_d):
    """The symmetric Q-bar of ply constants p at theta_d degrees."""
    q = qbar(clt_q(p), np.radians(theta_d))
    return np.triu(q) + np.triu(q, 1).T


def clt(props, angles, t):
    """A, B, D of a stack by the textbook sums (props: one column per ply, angles in degrees)."""
    z = np.concatenate([[0.0], np.cumsum(t)]) - np.sum(t) / 2
    out = [np.zeros((3, 3)) for _ in range(3)]
    for k, th in enumerate(angles):
        q = qbar_full(props[:, k], th)
        for n in range(3):
            out[n] += q * (z[k + 1] ** (n + 1) - z[k] ** (n + 1)) / (n + 1)
    return out
