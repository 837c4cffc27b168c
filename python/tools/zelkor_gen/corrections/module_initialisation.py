"""Module initialisation: every store of the initialiser is checked.

The initialiser stores what it makes (the version texts, the
documentation, the module's error, the module objects) into the module's
dictionary without looking whether it could be made: a NULL from exhausted
memory would be stored and released.  Every store is checked
(zk_init_set, which also takes the reference a module object's store
kept for ever), and a failure ends the import with its exception.
"""

import re

from numpy.f2py import f90mod_rules, rules

from .common import patch, wrap

_INIT_STORE = re.compile(r"PyDict_SetItemString\(d, (\"[\w#]+\"|f2py_routine_defs\[i\]\.name), ([\w#]+)\);\n"
                         r"(\s*)Py_DECREF\(\2\);\n")
_F90_STORE = re.compile(r"^\tPyDict_SetItemString\(d, (\"\w+\"), (PyFortranObject_New\(\w+,\w+\))\);$")


def _f90_buildhooks(buildhooks, m):
    ret, wrap_ = buildhooks(m)
    hooks = ret.get("initf90modhooks") or []
    for k, line in enumerate(hooks):
        if _F90_STORE.match(line) is None:
            raise SystemExit("f2py's module hooks changed: %r" % line)
        hooks[k] = _F90_STORE.sub(r"\tif (zk_init_set(d, \1, \2) < 0) goto zk_init_failed;", line)
    return ret, wrap_


def install():
    body = rules.module_rules["modulebody"]
    body = patch(body, "    m = #modulename#_module = PyModule_Create(&moduledef);\n",
                 "    m = #modulename#_module = PyModule_Create(&moduledef);\n"
                 "    if (m == NULL)\n        return NULL;\n", "module rules")
    body, n = _INIT_STORE.subn(r"if (zk_init_set(d, \1, \2) < 0)\n\3    goto zk_init_failed;\n", body)
    if n != 5 or re.search(r"\bPyDict_SetItemString\(", body):
        raise SystemExit("f2py's module rules changed: %d stores of the initialiser found, 5 expected" % n)
    body = patch(body, "    return m;\n}\n",
                 "    return m;\n"
                 "zk_init_failed:\n"
                 "    #modulename#_module = NULL;\n"
                 "    Py_DECREF(m);\n"
                 "    return NULL;\n}\n", "module rules")
    rules.module_rules["modulebody"] = body
    wrap(f90mod_rules, "buildhooks", _f90_buildhooks)
