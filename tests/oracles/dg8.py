"""The strain energy of the eight-coefficient Ritz model of an elliptical
delamination integrated numerically over the ellipse (16 Gauss-Legendre
points in the radius by 64 in the angle, exact for the degree-20 integrand),
and the random laminate stiffness its checks use."""
import numpy as np

_T, _W = np.polynomial.legendre.leggauss(16)
_RHO, _WR = 0.5 * (1 + _T), 0.5 * _W
_TH = 2 * np.pi * np.arange(64) / 64
XI = np.outer(_RHO, np.cos(_TH)).ravel()
ETA = np.outer(_RHO, np.sin(_TH)).ravel()
WQ = np.outer(_WR * _RHO, np.full(64, 2 * np.pi / 64)).ravel()


def model_matrix(abd):
    """The stiffness the model reads: upper triangle, symmetric coupling block."""
    c = np.triu(abd) + np.triu(abd, 1).T
    b = np.array([[abd[0, 3], abd[0, 4], abd[0, 5]], [abd[0, 4], abd[1, 4], abd[1, 5]],
                  [abd[0, 5], abd[1, 5], abd[2, 5]]])
    c[:3, 3:], c[3:, :3] = b, b
    return c


def energy(vec, eps, a, b, abd):
    p1, p2, q1, q2, r1, r2, r3, r4 = vec
    x, y = XI, ETA
    P = 1 - x * x - y * y
    s = r1 + r2 * x * x + r3 * y * y + r4 * x * y
    sx, sy = 2 * r2 * x + r4 * y, 2 * r3 * y + r4 * x
    ux = (p1 * (P - 2 * x * x) - 2 * p2 * x * y) / a
    uy = (-2 * p1 * x * y + p2 * (P - 2 * y * y)) / b
    vx = (q1 * (P - 2 * x * x) - 2 * q2 * x * y) / a
    vy = (-2 * q1 * x * y + q2 * (P - 2 * y * y)) / b
    wx = (-4 * x * P * s + P * P * sx) / a
    wy = (-4 * y * P * s + P * P * sy) / b
    wxx = ((-4 * P + 8 * x * x) * s + 2 * (-4 * x * P) * sx + P * P * 2 * r2) / a ** 2
    wyy = ((-4 * P + 8 * y * y) * s + 2 * (-4 * y * P) * sy + P * P * 2 * r3) / b ** 2
    wxy = (8 * x * y * s - 4 * x * P * sy - 4 * y * P * sx + P * P * r4) / (a * b)
    chi = np.array([eps[0] + ux + wx * wx / 2, eps[1] + vy + wy * wy / 2, eps[2] + uy + vx + wx * wy,
                    -wxx, -wyy, -2 * wxy])
    c = model_matrix(abd)
    return 0.5 * a * b * np.sum(WQ * np.einsum("ip,ij,jp->p", chi, c, chi))


def random_abd(rng, scale=1.0):
    m = rng.normal(size=(6, 6))
    abd = m @ m.T + 6 * np.eye(6)
    abd[3:, :3] = abd[:3, 3:] = (abd[:3, 3:] + abd[:3, 3:].T) / 2
    return scale * abd
