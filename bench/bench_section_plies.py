"""Section geometry per ply, from 40 to 30,000 plies: laminate.getsectionzcoord
(one section), laminate.getsectionstrain and the section card reader
(iohandling.getsectiondatafromfile, one section of n plies) measured side by
side for both sizes, best of interleaved rounds.  The time per ply should stay
flat: target ratio (per ply at 30,000) / (per ply at 40) <= 2 for each.

Run by hand: .venv/bin/python bench/bench_section_plies.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import pathlib
import tempfile
import timeit

import numpy as np

import _zelkor
from fixtures.plies import QUASI_ISOTROPIC

lam, io = _zelkor.laminate, _zelkor.iohandling
SIZES = (40, 30_000)
ROUNDS = 7


def section_card(n, rng):
    def values(fmt, v):
        return "".join(" ".join(fmt % x for x in v[i:i + 8]) + "\n" for i in range(0, n, 8))
    return ("++Begin Section, SecID=1\n+Material\n" + values("%d", rng.integers(1, 4, n)) +
            "+Orientation\n" + values("%g", rng.choice(QUASI_ISOTROPIC, n)) +
            "+Thickness\n" + values("%.4f", rng.uniform(0.1, 0.3, n)) +
            "+Extension\n1 0\n+Strength\n1200\n++End Section\n")


def reset_sections():
    for name in ("secidlist", "seflags", "xcstrength", "plythickness", "plyorientation", "plyzcoord",
                 "sehmatrix", "sefmatrix"):
        setattr(_zelkor.sectiondata, name, None)
    _zelkor.materialdata.matidlist = None
    _zelkor.sectiondata.nsec = 1
    _zelkor.sectiondata.nplies = 1


def main():
    rng = np.random.default_rng(4)
    se = rng.normal(size=6)
    with tempfile.TemporaryDirectory() as d:
        kernels = {}
        for n in SIZES:
            t = rng.uniform(0.1, 0.3, n)
            o = rng.choice(QUASI_ISOTROPIC, n)
            sl = np.ones((n, 1), np.int32, order="F")
            tt = np.asfortranarray(t[:, None])
            ws = pathlib.Path(d) / str(n)
            ws.mkdir()
            (ws / "SectionCard.zlk").write_text(section_card(n, rng))
            deck = str(ws / "job.inp")

            def read(ws=ws, deck=deck):
                reset_sections()
                io.getsectiondatafromfile(deck, str(ws))

            read()
            assert _zelkor.sectiondata.plyzcoord.shape == (2 * n + 1, 1)
            number = max(1, 200_000 // n)
            kernels[n] = {"getsectionzcoord": (lambda sl=sl, tt=tt: lam.getsectionzcoord(sl, tt), number),
                          "getsectionstrain": (lambda o=o, t=t: lam.getsectionstrain(se, o, t), number),
                          "section card": (read, max(1, number // 50))}
        best = {(n, name): float("inf") for n in SIZES for name in kernels[n]}
        for _ in range(ROUNDS):
            for name in kernels[SIZES[0]]:
                for n in SIZES:
                    fn, number = kernels[n][name]
                    best[n, name] = min(best[n, name], timeit.timeit(fn, number=number) / number / n)
    reset_sections()
    small, large = SIZES
    for name in kernels[small]:
        ratio = best[large, name] / best[small, name]
        print("%-17s per ply: %9.1f ns at %d plies, %9.1f ns at %d plies; ratio %.2f (target <= 2)"
              % (name, 1e9 * best[small, name], small, 1e9 * best[large, name], large, ratio))


if __name__ == "__main__":
    main()
