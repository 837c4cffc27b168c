"""Mean-field micromechanics in NumPy: the dilute and Mori-Tanaka strain
concentration tensors (Voigt order, engineering shear strains)."""
import numpy as np

I6 = np.eye(6)


def dilute(s, ci, cm):
    """Dilute concentration tensor (I + S Cm^-1 (Ci - Cm))^-1 of an inclusion
    of stiffness ci and Eshelby tensor s in a host of stiffness cm."""
    return np.linalg.inv(I6 + s @ np.linalg.inv(cm) @ (ci - cm))


def mori_tanaka(t, c):
    """Mori-Tanaka concentration tensor T ((1 - c) I + c T)^-1 of the dilute
    tensor t at the inclusion fraction c."""
    return t @ np.linalg.inv((1 - c) * I6 + c * t)
