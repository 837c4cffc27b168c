"""Corrections to NumPy's f2py runtime (numpy/f2py/src/fortranobject.c), the C
code that f2py's modules compile beside their wrappers, applied to the text
that NumPy 1.24.4 installs when the extension is built: the build writes the
corrected copy into its tree (generated/fortranobject.c) and compiles it in
place of NumPy's file.  Each correction replaces a text that must stand in the
file as written; a file without it is refused, naming the text.

  * a routine object's name (`__name__`, "function <name>") is made and
    stored checked: a name that cannot be made or stored fails the object's
    creation with that exception (the runtime stores the NULL, which ends the
    process, and keeps a second reference to every name it stores);
  * a module object stores its routine objects and the views of its
    variables checked: a store that fails fails the object's creation (the
    runtime goes on with the exception pending and an attribute missing);
  * the element description of an array that NumPy could not make (a
    variable's view, an optional or hidden array, a copy of an input array, an
    array made from another object) is not released a second time: NumPy's
    array creation takes it in every case, and the runtime releases it again
    on failure;
  * the element description of a type is checked before it is used (an
    unknown type number fails the call instead of being read through a NULL);
  * the representation of an object takes only a missing `__name__` for one
    without a name ("<fortran object>"): a failure to read it (exhausted
    memory) fails the representation;
  * deleting an attribute of an object's dictionary takes only a missing key
    for a non-existing attribute: any other failure of the deletion
    (exhausted memory) is raised as it is, and the attribute stays.

The frame (python/frame/zelkor_frame.cpp) replaces the runtime's other paths
that use objects they did not check, and they are left as they are here: the
documentation (`__doc__`: fortran_doc and its concatenation in
fortran_getattr), the routine's capsule (`_cpointer`), the look-up of any
other name (a key string made unchecked), the views of tables and the
assignment of data attributes (fortran_setattr's conversions).  Arrays made
anew for the wrappers and callbacks are made by the frame too; the runtime's
array creation only checks the extents of what it is given, except for
intents the module's signatures do not declare (inout, inplace or cache
arrays that are optional or hidden), which the third correction keeps sound.
The rest makes no object it does not check: fortran_setattr's other paths
(a routine refused, other names stored in the dictionary),
fortran_call, F2PyDict_SetItemString; the thread-local fallbacks of the
callbacks (F2PySwapThreadLocalCallbackPtr and its reader) are not used where
C has thread-local storage, and end the process on a failure where they are;
F2PyCapsule_FromVoidPtr and F2PyCapsule_AsVoidPtr, f2py_describe and
copy_ND_array are not called by the module's code.
"""

import os

from .corrections import NUMPY_VERSION  # the corrections' import refuses any other NumPy
from .corrections.common import keep_shipped, patch, run_as

NAME = "fortranobject.c"


def _replace(text, old, new, count=1):
    return patch(text, old, new, "runtime (%s)" % NAME, count=count, source="NumPy's f2py")


# ---------------------------------------------------------------- routine names
#
# PyFortranObject_NewAsAttr stores the name it makes for a routine object
# ("function %s", "scalar %s", "array %s") without looking whether it could
# be made: a NULL from exhausted memory goes into the object's dictionary and
# ends the process; a failed store is ignored; the name's own reference is
# never released.  Here the name is made, checked, stored and checked, its
# reference released, and a failure releases the half-made object and fails
# its creation with the pending exception.

_NAME_STORES = """\
    if (defs->rank == -1) {
      PyDict_SetItemString(fp->dict, "__name__", PyUnicode_FromFormat("function %s", defs->name));
    } else if (defs->rank == 0) {
      PyDict_SetItemString(fp->dict, "__name__", PyUnicode_FromFormat("scalar %s", defs->name));
    } else {
      PyDict_SetItemString(fp->dict, "__name__", PyUnicode_FromFormat("array %s", defs->name));
    }
    return (PyObject *)fp;
"""

_CHECKED_NAME_STORE = """\
    {
      PyObject *name;
      int rc;
      if (defs->rank == -1) {
        name = PyUnicode_FromFormat("function %s", defs->name);
      } else if (defs->rank == 0) {
        name = PyUnicode_FromFormat("scalar %s", defs->name);
      } else {
        name = PyUnicode_FromFormat("array %s", defs->name);
      }
      rc = name == NULL ? -1 : PyDict_SetItemString(fp->dict, "__name__", name);
      Py_XDECREF(name);
      if (rc < 0) {
        Py_DECREF(fp);
        return NULL;
      }
    }
    return (PyObject *)fp;
"""


def _check_routine_names(text):
    return _replace(text, _NAME_STORES, _CHECKED_NAME_STORE)


# ---------------------------------------------------------------- module objects
#
# PyFortranObject_New stores each routine object and each variable's view
# into the module object's dictionary and ignores a failed store: the object
# is returned with the exception pending and the attribute missing, and the
# initialiser goes on with it.  Here a failed store releases what it could not
# store and fails the creation (the runtime's own failure path).

_ENTRY_STORE = """\
            PyDict_SetItemString(fp->dict, fp->defs[i].name, v);
            Py_XDECREF(v);
"""

_CHECKED_ENTRY_STORE = """\
            if (PyDict_SetItemString(fp->dict, fp->defs[i].name, v) < 0) {
                Py_DECREF(v);
                goto fail;
            }
            Py_DECREF(v);
"""


def _check_entry_stores(text):
    return _replace(text, _ENTRY_STORE, _CHECKED_ENTRY_STORE, count=2)  # routines, variables


# ---------------------------------------------------------------- element descriptions
#
# PyArray_NewFromDescr and PyArray_FromAny take the element description they
# are given, also when they fail (they release it then).  The runtime releases
# it once more after such a failure: a variable's view in PyFortranObject_New,
# and in ndarray_from_pyobj an optional or hidden array, the copy of an input
# array and an array made from another object.  A text description (a new
# one) is then freed twice, a built-in one loses a reference it holds for
# NumPy.  Here a failure returns without releasing it.

# The failure paths, each with its second release (the line taken out) and
# the lines around it that tell it from the others.
_SECOND_RELEASE = "Py_DECREF(descr);"
_DESCRIPTION_RELEASES = [
    # PyFortranObject_New: a variable's view
    "            if (v == NULL) {\n"
    "                Py_DECREF(descr);\n"
    "                goto fail;\n",
    # ndarray_from_pyobj: an optional or hidden array
    "        if (arr == NULL) {\n"
    "          Py_DECREF(descr);\n"
    "          return NULL;\n"
    "        }\n"
    "        if (PyArray_ITEMSIZE(arr) != elsize) {\n",
    # ndarray_from_pyobj: the copy of an input array
    "          if (retarr==NULL) {\n"
    "            Py_DECREF(descr);\n",
    # ndarray_from_pyobj: an array made from another object
    "        if (arr == NULL) {\n"
    "          Py_DECREF(descr);\n"
    "          return NULL;\n"
    "        }\n"
    "        if (type_num != NPY_STRING && PyArray_ITEMSIZE(arr) != elsize) {\n",
]


def _release_descriptions_once(text):
    for old in _DESCRIPTION_RELEASES:
        lines = old.split("\n")
        text = _replace(text, old, "\n".join(l for l in lines if l.strip() != _SECOND_RELEASE))
    return text


# ---------------------------------------------------------------- type descriptions
#
# get_descr_from_type_and_elsize (the description of every variable's view
# and of every array the runtime makes) and array_from_pyobj read the
# description of a type number without looking whether NumPy gave one: an
# unknown type number would be read through a NULL.  Here it fails the call
# with NumPy's exception.

_TYPE_DESCRIPTIONS = [
    ("""\
  PyArray_Descr * descr = PyArray_DescrFromType(type_num);
  if (type_num == NPY_STRING) {
""", """\
  PyArray_Descr * descr = PyArray_DescrFromType(type_num);
  if (descr == NULL) {
    return NULL;
  }
  if (type_num == NPY_STRING) {
"""),
    ("""\
  PyArray_Descr* descr = PyArray_DescrFromType(type_num);
  int elsize = descr->elsize;
""", """\
  PyArray_Descr* descr = PyArray_DescrFromType(type_num);
  if (descr == NULL) {
    return NULL;
  }
  int elsize = descr->elsize;
"""),
]


def _check_type_descriptions(text):
    for old, new in _TYPE_DESCRIPTIONS:
        text = _replace(text, old, new)
    return text


# ---------------------------------------------------------------- representation
#
# fortran_repr reads the object's `__name__` and clears whatever the reading
# raised: a failure (exhausted memory) gave "<fortran object>" for a routine
# object.  Here only a missing name (AttributeError: a module object has
# none) gives that text; any other failure fails the representation.

_REPR_NAME = """\
    name = PyObject_GetAttrString((PyObject *)fp, "__name__");
    PyErr_Clear();
"""

_CHECKED_REPR_NAME = """\
    name = PyObject_GetAttrString((PyObject *)fp, "__name__");
    if (name == NULL) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) {
            return NULL;
        }
        PyErr_Clear();
    }
"""


def _check_repr_name(text):
    return _replace(text, _REPR_NAME, _CHECKED_REPR_NAME)


# ---------------------------------------------------------------- deletion
#
# fortran_setattr deletes a name of the object's dictionary and reports any
# failure as "delete non-existing fortran attribute" (AttributeError): a
# deletion that failed otherwise (the key's string not made) was taken for a
# missing attribute, which is still there.  Here only the missing key
# (KeyError) becomes that error.

_DELETION = """\
        int rv = PyDict_DelItemString(fp->dict, name);
        if (rv < 0)
            PyErr_SetString(PyExc_AttributeError,
"""

_CHECKED_DELETION = """\
        int rv = PyDict_DelItemString(fp->dict, name);
        if (rv < 0 && PyErr_ExceptionMatches(PyExc_KeyError))
            PyErr_SetString(PyExc_AttributeError,
"""


def _check_deletion(text):
    return _replace(text, _DELETION, _CHECKED_DELETION)


# ---------------------------------------------------------------- the file

_CORRECTIONS = (_check_routine_names, _check_entry_stores, _release_descriptions_once, _check_type_descriptions,
                _check_repr_name, _check_deletion)


def corrected(text):
    """NumPy's fortranobject.c (its text) with the corrections applied."""
    keep_shipped(text)
    for correction in _CORRECTIONS:
        text = run_as("runtime_source." + correction.__name__.lstrip("_"), (), correction, text)
    return text


def write(source, target):
    """Writes the corrected copy of NumPy's fortranobject.c at source to target."""
    if os.path.basename(source) != NAME:
        raise SystemExit("not f2py's runtime: %s" % source)
    with open(source) as f:
        text = corrected(f.read())
    head = ("/* The f2py runtime of NumPy %s (%s), corrected by\n"
            "   python/tools/zelkor_gen/runtime_source.py; written by the build, not to be edited. */\n"
            % (NUMPY_VERSION, source))
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w") as f:
        f.write(head + text)
