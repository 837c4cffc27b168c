"""Results: a result array (intent(out), an input-and-result copy included)
belongs to the wrapper until Py_BuildValue takes it into the return value,
and a call that fails after it was made (a later conversion or check, a
failing callback) releases it when the wrapper cleans up (f2py releases it
nowhere else and would leave it behind).
"""

from numpy.f2py import auxfuncs, rules

from .common import patch, read, refuse


def install():
    body = rules.routine_rules["body"]
    body = patch(body, "    volatile int f2py_success = 1;\n",
                 "    volatile int f2py_success = 1;\n"
                 "    int capi_results_taken = 0;  /* Py_BuildValue took the results */\n", "routine rules")
    body = patch(body, "        capi_buildvalue = Py_BuildValue(",
                 "        capi_results_taken = 1;\n"
                 "        capi_buildvalue = Py_BuildValue(", "routine rules")
    rules.routine_rules["body"] = body
    for rule in rules.arg_rules:
        clean = rule.get("cleanupfrompyobj")
        if isinstance(clean, list) and clean and isinstance(clean[0], str) \
                and read(clean[0], "/* if (capi_#varname#_as_array == NULL) ... else of #varname# */", "array rules"):
            clean.insert(1, {auxfuncs.isintent_out: "    if (!capi_results_taken) {\n"
                                                    "        Py_XDECREF(capi_#varname#_as_array); }"})
            return
    refuse("f2py's array rules changed: result arrays of failed calls left unreleased")
