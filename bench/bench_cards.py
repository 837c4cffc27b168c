"""Section and damage cards with 1x, 10x and 100x their blocks, read in one
run.  Reading time should grow with the card: targets at most 15x and 150x
the base time.  Run by hand after tools/run-tests has installed the module:
    .venv/bin/python bench/bench_cards.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import pathlib
import tempfile
import timeit

import _zelkor

io = _zelkor.iohandling


def section_card(n):
    block = ("++Begin Section, SecID=%d\n+Material\n1 2 1 2\n+Orientation\n0 45 -45 90\n"
             "+Thickness\n0.125\n+Extension\n1 0\n+Strength\n1200\n++End Section\n")
    return "".join(block % (k + 1) for k in range(n))


def damage_card(n):
    block = ("++Begin Damage, DmgID=%d\n+Position\n100.0 50.0 0.0 30.0\n"
             "+Abstraction, TYPE=General\n1 4.0 2.0 0\n2 5.0 3.0 0\n3 5.0 3.0 0\n4 5.0 3.0 0\n"
             "+Abstraction, TYPE=Delamination\n1 4.0 2.0 0\n2 5.0 3.0 0\n3 5.0 3.0 0\n"
             "+Table, TYPE=Matrix, LayID=2\n0 0 0\n1 0 0\n1 1 0\n++End Damage\n")
    return "".join(block % (k + 1) for k in range(n))


def reset():
    for name in ("secidlist", "seflags", "xcstrength", "plythickness", "plyorientation", "plyzcoord",
                 "sehmatrix", "sefmatrix"):
        setattr(_zelkor.sectiondata, name, None)
    _zelkor.materialdata.matidlist = None
    for name in ("dmgplane", "generaldds", "delamdds", "dmgpoints"):
        setattr(_zelkor.damagedata, name, None)
    _zelkor.bukdata.bukintdatalist = None
    _zelkor.bukdata.bukrealdatalist = None
    _zelkor.sectiondata.nsec = 1
    _zelkor.sectiondata.nplies = 1


def main():
    base_blocks = 20
    with tempfile.TemporaryDirectory() as d:
        ws = pathlib.Path(d)
        deck = str(ws / "job.inp")
        for name, card, read in (
                ("SectionCard", section_card, lambda: io.getsectiondatafromfile(deck, d)),
                ("DamageCard", damage_card, lambda: io.getdamagedatafromfile(deck, d, 4, 1))):
            print(name)
            base = None
            for scale in (1, 10, 100):
                (ws / (name + ".zlk")).write_text(card(base_blocks * scale))

                def run():
                    reset()
                    read()
                number = max(1, 200 // scale)
                t = min(timeit.repeat(run, number=number, repeat=5)) / number
                base = base or t
                target = "" if scale == 1 else "   (target <= %d)" % (scale * 3 // 2)
                print("  %4d blocks %10.3f ms   ratio to x1 %7.2f%s" % (base_blocks * scale, t * 1e3, t / base, target))
    reset()


if __name__ == "__main__":
    main()
