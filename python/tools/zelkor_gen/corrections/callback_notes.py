"""Callback notes: the "!zk note:" lines of a callback block are added to the
callback's entry in the routine documentation ("Call-back functions")."""

from numpy.f2py import capi_maps, cb_rules

from .common import directives, wrap


def _c_text(line):
    return line.replace("\\", "\\\\").replace('"', '\\"')


def _buildcallback(buildcallback, rout, um):
    buildcallback(rout, um)
    name = "cb_%s_in_%s" % (rout["name"], um)
    lines = directives.notes.get(name)
    if lines:
        entry = capi_maps.lcb2_map[name]
        entry["docstr"] = entry["docstr"] + "".join('\\n"\n"        %s' % _c_text(x) for x in lines)


def install():
    wrap(cb_rules, "buildcallback", _buildcallback)
