"""Ordinals: 11th, 12th, 13th, 111th (f2py writes 11st, 12nd, 13rd)."""

import re

from numpy.f2py import capi_maps

from .common import wrap


def ordinal(n):
    if n % 100 in (11, 12, 13):
        return "%dth" % n
    return "%d%s" % (n, {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th"))


_NTH = re.compile(r"^(\d+)(?:st|nd|rd|th) (argument|keyword)$")


class _OrdinalMap(dict):
    """sign2map result whose 'nth' entry is written with correct ordinals."""

    def __setitem__(self, key, value):
        if key == "nth" and isinstance(value, str):
            m = _NTH.match(value)
            if m:
                value = "%s %s" % (ordinal(int(m.group(1))), m.group(2))
        super().__setitem__(key, value)


def _sign2map(sign2map, a, var):
    return _OrdinalMap(sign2map(a, var))


def install():
    wrap(capi_maps, "sign2map", _sign2map)
