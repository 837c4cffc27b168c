"""The conversion order of a routine's arguments is the order its block
declares them in, or that of its "!zk order:" line (order.py); the routines
of a callback's argument list keep f2py's order."""

from .. import order
from .common import directives, walk_routines

AFTER = ("extents",)  # its checks, depends and copy defaults, which the order must respect


def _declared_order(rout, modname):
    if modname is not None:  # a routine of a module (callbacks keep f2py's order)
        order.apply(rout, modname, directives.orders)


def fix_blocks(blocks):
    for block in blocks:
        walk_routines(block, _declared_order)
