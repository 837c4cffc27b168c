"""Textbook classical lamination theory, the orthotropic ply compliance and
the isotropic stiffness: the oracles of the ply, laminate, micromechanics and
material-point stiffness tests and the references of the ply and laminate
benches."""
import numpy as np

# Picks the nine constants in compliance6's order out of a set ordered E1, E2,
# E3, G12, G13, G23, nu12, nu13, nu23 (the resin and fatigue property sets).
FROM_MODULI_FIRST = [0, 1, 2, 6, 7, 8, 3, 4, 5]


def compliance6(p):
    """The 3-D compliance (Nye order, engineering shears) of the nine ply
    constants E1, E2, E3, nu12, nu13, nu23, G12, G13, G23."""
    e1, e2, e3, nu12, nu13, nu23, g12, g13, g23 = p
    s = np.zeros((6, 6))
    s[0, 0], s[1, 1], s[2, 2] = 1 / e1, 1 / e2, 1 / e3
    s[0, 1] = s[1, 0] = -nu12 / e1
    s[0, 2] = s[2, 0] = -nu13 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    s[3, 3], s[4, 4], s[5, 5] = 1 / g12, 1 / g13, 1 / g23
    return s


def ply_stiffness(p, ntens=6):
    """The stiffness (Nye order, engineering shears) of the nine ply
    constants p at a material point of ntens components: the 3-D stiffness
    (6), its first four rows and columns (4: plane strain, axisymmetric) or
    the plane-stress stiffness of 11, 22, 12 (3)."""
    s = compliance6(p)
    if ntens == 3:
        return np.linalg.inv(s[np.ix_([0, 1, 3], [0, 1, 3])])
    return np.linalg.inv(s)[:ntens, :ntens]


def iso_stiffness(e, nu):
    """Isotropic stiffness (Voigt order, engineering shears) of Young's modulus
    e and Poisson's ratio nu."""
    lam, mu = e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu))
    c = np.zeros((6, 6))
    c[:3, :3] = lam
    c[np.arange(3), np.arange(3)] += 2 * mu
    c[np.arange(3, 6), np.arange(3, 6)] = mu
    return c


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
    """A, B and D of a stack by the textbook sums, the Q-bar of every ply at
    once (props: the nine ply constants, one column per ply or one set for
    all plies, columns beyond the plies unused; angles in degrees; heights
    from the mid-plane)."""
    p = props if np.ndim(props) == 1 else np.asarray(props)[:, :len(t)]
    e1, e2, nu12, g12 = p[0], p[1], p[3], p[6]
    d = 1 - nu12 * nu12 * e2 / e1
    q11, q22, q12, q66 = e1 / d, e2 / d, nu12 * e2 / d, g12
    th = np.radians(angles)
    c, s = np.cos(th), np.sin(th)
    c2, s2, sc = c * c, s * s, s * c
    qb = np.empty((len(t), 3, 3))
    qb[:, 0, 0] = q11 * c2 * c2 + 2 * (q12 + 2 * q66) * s2 * c2 + q22 * s2 * s2
    qb[:, 1, 1] = q11 * s2 * s2 + 2 * (q12 + 2 * q66) * s2 * c2 + q22 * c2 * c2
    qb[:, 0, 1] = qb[:, 1, 0] = (q11 + q22 - 4 * q66) * s2 * c2 + q12 * (s2 * s2 + c2 * c2)
    qb[:, 0, 2] = qb[:, 2, 0] = (q11 - q12 - 2 * q66) * sc * c2 + (q12 - q22 + 2 * q66) * sc * s2
    qb[:, 1, 2] = qb[:, 2, 1] = (q11 - q12 - 2 * q66) * sc * s2 + (q12 - q22 + 2 * q66) * sc * c2
    qb[:, 2, 2] = (q11 + q22 - 2 * q12 - 2 * q66) * s2 * c2 + q66 * (s2 * s2 + c2 * c2)
    z = np.concatenate([[0.0], np.cumsum(t)]) - np.sum(t) / 2
    w = np.stack([np.diff(z), np.diff(z**2) / 2, np.diff(z**3) / 3])
    return np.einsum("mk,kij->mij", w, qb)
