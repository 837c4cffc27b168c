"""#line directives in the generated module wrapper C (<module>module.c): the
head of each routine's wrapper function stands at the line of its block in
python/<module>.pyf (join.Places), so that a compiler message about it and a
debugger's view of the function name the block; the function's body, the
documentation and the tables keep the lines of the generated file.

(The library entries, their declarations and the C++ shims carry their own
#line directives: entries.py, shims.py.)"""

import re

from . import shims


def mark_wrapper(path, module_name, places):
    """Writes the #line directives into the wrapper C file at path."""
    heads = {"f2py_rout_%s_%s_%s" % (module_name, module, routine): place
             for (module, routine), place in places.routines.items()}
    with open(path) as f:
        lines = f.read().split("\n")
    out = []
    head = None
    for line in lines:
        m = re.match(r"static PyObject \*(\w+)\(", line)
        if m and m.group(1) in heads:
            head = heads[m.group(1)]
            out.append(shims.line_directive(head))
        out.append(line)
        if head is not None and line.endswith("{"):
            out.append(None)  # the body keeps the file's own lines
            head = None
    with open(path, "w") as f:
        f.write("\n".join(shims.line_directive((path, k + 2)) if line is None else line
                          for k, line in enumerate(out)))
