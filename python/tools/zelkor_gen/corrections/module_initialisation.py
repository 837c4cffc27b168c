"""Module initialisation: the initialiser stores what it makes (the version
texts, the documentation, the module's error, the module objects) into the
module's dictionary without looking whether it could be made, so a NULL from
exhausted memory would be stored and released; every store is checked
(zk_init_set, which also takes the reference a module object's store kept
for ever), and a failure ends the import with its exception.  NumPy's C API
is read by the frame (zelkor_import_array), which keeps exhausted memory and
an interrupt as raised, unprinted: NumPy's import_array() prints every
failure and replaces it by ImportError (a failed allocation became
"numpy.core.multiarray failed to import").
"""

import re

from numpy.f2py import f90mod_rules, rules

from .common import patch, read, refuse, wrap

_INIT_STORE = re.compile(r"PyDict_SetItemString\(d, (\"[\w#]+\"|f2py_routine_defs\[i\]\.name), ([\w#]+)\);\n"
                         r"(\s*)Py_DECREF\(\2\);\n")
_IMPORT_ARRAY = ("    import_array();\n"
                 "    if (PyErr_Occurred())\n"
                 "        {PyErr_SetString(PyExc_ImportError, \"can't initialize module #modulename# "
                 "(failed to import numpy)\"); return m;}\n")
_IMPORT_ARRAY_KEEPING_ITS_ERROR = "    if (zelkor_import_array() < 0)\n        goto zk_init_failed;\n"
_F90_STORE = re.compile(r"^\tPyDict_SetItemString\(d, (\"\w+\"), (PyFortranObject_New\(\w+,\w+\))\);$")


def _f90_buildhooks(buildhooks, m):
    ret, wrap_ = buildhooks(m)
    hooks = ret.get("initf90modhooks") or []
    for k, line in enumerate(hooks):
        if not read(line, _F90_STORE, "module hooks"):
            refuse("f2py's module hooks changed: %r" % line)
        hooks[k] = patch(line, _F90_STORE, r"\tif (zk_init_set(d, \1, \2) < 0) goto zk_init_failed;", "module hooks")
    return ret, wrap_


def install():
    body = rules.module_rules["modulebody"]
    body = patch(body, "    m = #modulename#_module = PyModule_Create(&moduledef);\n",
                 "    m = #modulename#_module = PyModule_Create(&moduledef);\n"
                 "    if (m == NULL)\n        return NULL;\n", "module rules")
    body = patch(body, _IMPORT_ARRAY, _IMPORT_ARRAY_KEEPING_ITS_ERROR, "module rules")
    body = patch(body, _INIT_STORE, r"if (zk_init_set(d, \1, \2) < 0)\n\3    goto zk_init_failed;\n",
                 "module rules", count=5)
    if re.search(r"\bPyDict_SetItemString\(", body):
        refuse("f2py's module rules changed: a store of the initialiser of another form")
    body = patch(body, "    return m;\n}\n",
                 "    return m;\n"
                 "zk_init_failed:\n"
                 "    #modulename#_module = NULL;\n"
                 "    Py_DECREF(m);\n"
                 "    return NULL;\n}\n", "module rules")
    rules.module_rules["modulebody"] = body
    wrap(f90mod_rules, "buildhooks", _f90_buildhooks)
