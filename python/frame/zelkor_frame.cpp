// The extension's initialiser and the frame around the generated wrappers.
//
// PyInit__zelkor runs the generated initialiser and mends, in this file, the
// places where the generated code or NumPy's f2py runtime does not behave as
// the module must:
//   * an input-and-result array passed in place (copy flag set) is copied when
//     it is read-only, so the library never writes into read-only memory,
//     and one given as another object (a buffer, an object with __array__)
//     is always copied, so that the library never writes into the caller's
//     storage through a view of it;
//   * documentation texts never contain a NUL character, and every object
//     that reading an attribute makes (the documentation, a routine's
//     capsule, the name looked up) is checked before it is stored or used;
//   * a failed import leaves no half-built module behind, and NumPy's C API
//     is read without printing or replacing exhausted memory or an interrupt
//     (zelkor_import_array);
//   * every extent that the runtime settled for an array must be the extent
//     declared for it (the runtime lets an empty or lower-rank array pass
//     with a free extent of 0, so the library would read past it);
//   * a failed conversion of an argument raises its message with the type of
//     the pending exception when that type can carry a message alone, else
//     with the nearest class of its hierarchy that can (a UnicodeEncodeError
//     becomes a UnicodeError), chained to the pending exception; exhausted
//     memory, in the conversion or while its exception is made, is raised as
//     MemoryError, and an exception that is no Exception (KeyboardInterrupt)
//     as it was raised; a conversion tries another way (a sequence's first
//     item) only after an ordinary failure (zelkor_may_fall_back);
//   * arrays returned by a callback are made by the corrected array creation
//     and must have the declared number of elements (the trampoline copies
//     all of them into the library's storage);
//   * a failed check raises its whole message, whatever its length;
//   * an in/out scalar given as an array without an element is refused, and
//     its new value is stored into the first element of a writeable array by
//     NumPy's own conversion to that array's element type and byte order;
//   * data attributes (module variables) are read and assigned here rather
//     than by the runtime: allocatable tables are shown as views that hold a
//     reference to the table's storage block (so a view never reaches freed
//     memory after a release or reallocation), texts are cut to their width
//     and blank-padded, scalars take exactly one value, the kind constants of
//     `types` are read-only, and deleting a data attribute is refused; a
//     scalar or text whose view was removed from the object's dictionary
//     reads as a missing attribute (AttributeError) and is still assigned
//     through its storage.
// The fast paths of routine look-up, routine calls and argument parsing are
// in zelkor_fastpaths.cpp.
#define NO_IMPORT_ARRAY
#include "fortranobject.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "core/table.hpp"

static_assert(std::is_same_v<npy_intp, zk::extent_t>, "shape handlers take npy_intp extents");

extern "C" {
// The generated initialiser (renamed at compile time).
PyObject* zelkor_generated_init(void);

// NumPy's array creation of the f2py runtime.
PyArrayObject* ndarray_from_pyobj(const int type_num, const int elsize_, npy_intp* dims,
                                  const int rank, const int intent, PyObject* obj,
                                  const char* errmess);

// What the generated wrappers call in its place.
PyArrayObject* zelkor_ndarray_from_pyobj(const int type_num, const int elsize_, npy_intp* dims,
                                         const int rank, const int intent, PyObject* obj,
                                         const char* errmess);

// What the runtime's scalar and text conversions raise a failure with, and
// whether the failure pending lets a conversion try another way.
void zelkor_raise_conversion(PyObject* type, const char* message);
int zelkor_may_fall_back(void);

// What the generated wrappers and trampolines call for the checks, the
// returned arrays and the in/out scalars (declared in their support code).
PyArrayObject* zelkor_array_from_pyobj(const int type_num, npy_intp* dims, const int rank, const int intent,
                                       PyObject* obj);
void zk_check_failed(PyObject* type, const char* format, ...);
int zk_inout_logical_from_pyobj(char* v, PyObject* obj, const char* errmess);
int zk_inout_store(PyObject* obj, int type_num, const void* value);

// What the generated initialiser reads NumPy's C API with.
int zelkor_import_array(void);

// The routine look-up and the vector calls of routine objects (zelkor_fastpaths.cpp).
void zelkor_install_lookup(void);
int zelkor_prepare_vectorcall(void);
void zelkor_install_vectorcall(PyObject* module);
}

namespace {

getattrfunc runtime_getattr = nullptr;
setattrfunc runtime_setattr = nullptr;

// Entries whose storage must never be written (the kind constants).
std::vector<const FortranDataDef*> readonly_entries;

FortranDataDef* find_entry(PyFortranObject* fp, const char* name) {
    for (int i = 0; i < fp->len; ++i)
        if (std::strcmp(fp->defs[i].name, name) == 0) return &fp->defs[i];
    return nullptr;
}

bool is_table(const FortranDataDef* d) { return d->rank > 0 && d->func != nullptr; }

bool is_readonly(const FortranDataDef* d) {
    for (const FortranDataDef* r : readonly_entries)
        if (r == d) return true;
    return false;
}

// ---- allocatable tables ------------------------------------------------------

struct HandlerOutcome {
    char* data;
    bool allocated;
};
HandlerOutcome handler_outcome{nullptr, false};

void record_outcome(char* data, npy_intp* allocated) { handler_outcome = {data, *allocated != 0}; }

// Runs the table's shape handler with the requested extents (updated in
// place) and records the outcome as the entry's storage address.
void run_shape_handler(FortranDataDef* d, npy_intp* extents) {
    int rank = d->rank;
    int flag = 0;
    handler_outcome = {nullptr, false};
    d->func(&rank, extents, record_outcome, &flag);
    d->data = handler_outcome.allocated ? handler_outcome.data : nullptr;
}

constexpr const char* block_capsule_name = "_zelkor.table_block";

void release_block_capsule(PyObject* capsule) {
    zk::block_release(PyCapsule_GetPointer(capsule, block_capsule_name));
}

// A view of the table's current allocation; its base object holds a
// reference to the storage block.
PyObject* table_view(FortranDataDef* d) {
    zk::block_retain(d->data);
    PyObject* base = PyCapsule_New(d->data, block_capsule_name, release_block_capsule);
    if (base == nullptr) {
        zk::block_release(d->data);
        return nullptr;
    }
    PyObject* view = PyArray_New(&PyArray_Type, d->rank, d->dims.d, d->type, nullptr, d->data, 0,
                                 NPY_ARRAY_FARRAY, nullptr);
    if (view == nullptr) {
        Py_DECREF(base);
        return nullptr;
    }
    if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(view), base) < 0) {  // steals base
        Py_DECREF(view);
        return nullptr;
    }
    return view;
}

PyObject* read_table(FortranDataDef* d) {
    for (int k = 0; k < d->rank; ++k) d->dims.d[k] = -1;
    run_shape_handler(d, d->dims.d);
    if (d->data == nullptr) Py_RETURN_NONE;
    return table_view(d);
}

int assign_table(FortranDataDef* d, PyObject* value) {
    npy_intp extents[F2PY_MAX_DIMS];
    if (value == Py_None) {
        for (int k = 0; k < d->rank; ++k) extents[k] = 0;
        run_shape_handler(d, extents);
        for (int k = 0; k < d->rank; ++k) d->dims.d[k] = -1;
        return 0;
    }
    PyArray_Descr* descr = PyArray_DescrFromType(d->type);
    if (descr == nullptr) return -1;
    auto* arr = reinterpret_cast<PyArrayObject*>(
        PyArray_FromAny(value, descr, 0, 0, NPY_ARRAY_FARRAY_RO | NPY_ARRAY_FORCECAST, nullptr));
    if (arr == nullptr) return -1;
    if (PyArray_NDIM(arr) != d->rank) {
        PyErr_Format(PyExc_ValueError, "%s: expected a value of rank %d, got one of rank %d", d->name, d->rank,
                     PyArray_NDIM(arr));
        Py_DECREF(arr);
        return -1;
    }
    for (int k = 0; k < d->rank; ++k) extents[k] = PyArray_DIM(arr, k);
    run_shape_handler(d, extents);
    std::memcpy(d->dims.d, extents, sizeof(npy_intp) * static_cast<std::size_t>(d->rank));
    if (d->data != nullptr) {
        npy_intp n = 1;
        for (int k = 0; k < d->rank; ++k) n *= d->dims.d[k];
        if (n == PyArray_SIZE(arr))
            std::memmove(d->data, PyArray_DATA(arr), static_cast<std::size_t>(PyArray_NBYTES(arr)));
    }
    Py_DECREF(arr);
    return 0;
}

// ---- scalars and texts --------------------------------------------------------

int assign_scalar(FortranDataDef* d, PyObject* value) {
    PyArray_Descr* descr = PyArray_DescrFromType(d->type);
    if (descr == nullptr) return -1;
    auto* arr = reinterpret_cast<PyArrayObject*>(
        PyArray_FromAny(value, descr, 0, 0, NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr));
    if (arr == nullptr) return -1;
    if (PyArray_SIZE(arr) != 1) {
        PyErr_Format(PyExc_ValueError, "%s: expected one value, got %zd", d->name,
                     static_cast<Py_ssize_t>(PyArray_SIZE(arr)));
        Py_DECREF(arr);
        return -1;
    }
    std::memcpy(d->data, PyArray_DATA(arr), static_cast<std::size_t>(PyArray_ITEMSIZE(arr)));
    Py_DECREF(arr);
    return 0;
}

// The value as bytes: bytes as they are, str encoded as ASCII, anything else
// through NumPy's conversion to a byte string (one value).
PyObject* text_bytes(const FortranDataDef* d, PyObject* value) {
    if (PyBytes_Check(value)) {
        Py_INCREF(value);
        return value;
    }
    if (PyUnicode_Check(value)) return PyUnicode_AsASCIIString(value);
    PyArray_Descr* descr = PyArray_DescrNewFromType(NPY_STRING);
    if (descr == nullptr) return nullptr;
    auto* arr = reinterpret_cast<PyArrayObject*>(
        PyArray_FromAny(value, descr, 0, 0, NPY_ARRAY_CARRAY_RO | NPY_ARRAY_FORCECAST, nullptr));
    if (arr == nullptr) return nullptr;
    if (PyArray_SIZE(arr) != 1) {
        PyErr_Format(PyExc_ValueError, "%s: expected one text, got %zd", d->name,
                     static_cast<Py_ssize_t>(PyArray_SIZE(arr)));
        Py_DECREF(arr);
        return nullptr;
    }
    const char* p = PyArray_BYTES(arr);
    Py_ssize_t n = static_cast<Py_ssize_t>(PyArray_ITEMSIZE(arr));
    while (n > 0 && p[n - 1] == '\0') --n;
    PyObject* bytes = PyBytes_FromStringAndSize(p, n);
    Py_DECREF(arr);
    return bytes;
}

// The field receives at most its width of characters and a blank in every
// position after them.
int assign_text(FortranDataDef* d, PyObject* value) {
    PyObject* bytes = text_bytes(d, value);
    if (bytes == nullptr) return -1;
    const auto width = static_cast<std::size_t>(d->elsize);
    const auto len = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes));
    const std::size_t n = len < width ? len : width;
    std::memcpy(d->data, PyBytes_AS_STRING(bytes), n);
    std::memset(d->data + n, ' ', width - n);
    Py_DECREF(bytes);
    return 0;
}

// Assigning or deleting an attribute of a module or routine object.
int frame_setattr(PyObject* self, char* name, PyObject* value) {
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    FortranDataDef* d = find_entry(fp, name);
    if (d == nullptr || d->rank < 0) return runtime_setattr(self, name, value);
    if (value == nullptr) {
        PyErr_Format(PyExc_AttributeError, "cannot delete data attribute '%s'", name);
        return -1;
    }
    if (is_readonly(d)) {
        PyErr_Format(PyExc_AttributeError, "'%s' is a constant and cannot be assigned", name);
        return -1;
    }
    if (is_table(d)) return assign_table(d, value);
    if (d->data == nullptr || d->rank != 0) {
        PyErr_Format(PyExc_AttributeError, "data attribute '%s' cannot be assigned", name);
        return -1;
    }
    if (d->type == NPY_STRING) return assign_text(d, value);
    return assign_scalar(d, value);
}

// The kind constants of module `types` become read-only views whose base is
// a read-only buffer, so that neither assignment nor the view can change them.
// A step that fails (exhausted memory) fails the import: the name looked up
// too, which would otherwise leave the constants writeable.
int protect_constants(PyObject* module) {
    PyObject* key = PyUnicode_FromString("types");
    if (key == nullptr) return -1;
    PyObject* types = PyDict_GetItemWithError(PyModule_GetDict(module), key);
    Py_DECREF(key);
    if (types == nullptr) return PyErr_Occurred() ? -1 : 0;
    if (!PyFortran_Check(types)) return 0;
    auto* fp = reinterpret_cast<PyFortranObject*>(types);
    for (int i = 0; i < fp->len; ++i) {
        FortranDataDef* d = &fp->defs[i];
        if (d->rank != 0 || d->data == nullptr) continue;
        try {
            readonly_entries.push_back(d);
        } catch (const std::bad_alloc&) {
            PyErr_NoMemory();
            return -1;
        }
        PyArray_Descr* descr = PyArray_DescrFromType(d->type);
        if (descr == nullptr) return -1;
        PyObject* base = PyMemoryView_FromMemory(d->data, descr->elsize, PyBUF_READ);
        if (base == nullptr) {
            Py_DECREF(descr);
            return -1;
        }
        PyObject* view = PyArray_NewFromDescr(&PyArray_Type, descr, 0, nullptr, nullptr, d->data,
                                              NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_ALIGNED,
                                              nullptr);
        if (view == nullptr) {
            Py_DECREF(base);
            return -1;
        }
        if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(view), base) < 0) {
            Py_DECREF(view);
            return -1;
        }
        const int rc = PyDict_SetItemString(fp->dict, d->name, view);
        Py_DECREF(view);
        if (rc < 0) return -1;
    }
    return 0;
}

// A variable with fixed storage (scalar, text, kind constant) is read as the
// view its object's dictionary holds; a name whose view was taken out of the
// dictionary goes to the generic look-up, which raises AttributeError (the
// runtime would fail without an exception).  Assigning it still writes its
// storage (frame_setattr).
// The value of name in the object's dictionary (a new reference), else what
// missing(key) makes of it; with the name's key made and checked.
template <class Missing>
PyObject* read_named(PyFortranObject* fp, const char* name, Missing missing) {
    PyObject* key = PyUnicode_FromString(name);
    if (key == nullptr) return nullptr;
    PyObject* v = fp->dict != nullptr ? PyDict_GetItemWithError(fp->dict, key) : nullptr;
    if (v != nullptr) {
        Py_INCREF(v);
    } else if (!PyErr_Occurred()) {
        v = missing(key);
    }
    Py_DECREF(key);
    return v;
}

PyObject* read_fixed(PyFortranObject* fp, const char* name) {
    return read_named(fp, name, [fp](PyObject* key) {
        return PyObject_GenericGetAttr(reinterpret_cast<PyObject*>(fp), key);
    });
}

// The documentation of a module or routine object as the runtime renders
// it, one entry after the other, each closed by a newline: a routine's own
// text (or "<name> - no docs available"), a variable's name, element type
// and extents ("x : 'd'-array(3,4)", "x : 'i'-array(-1), not allocated",
// "x : 'S'-scalar").  The runtime writes a stray NUL after "not allocated",
// and goes on with a part it could not make (exhausted memory), which ends
// the process; here the text has no NUL and a part that cannot be made
// fails the reading.
std::string documentation_text(const PyFortranObject* fp) {
    std::string text;
    for (int i = 0; i < fp->len; ++i) {
        const FortranDataDef& def = fp->defs[i];
        if (def.rank == -1) {
            if (def.doc != nullptr) {
                text += def.doc;
            } else {
                text += def.name;
                text += " - no docs available";
            }
        } else {
            PyArray_Descr* descr = PyArray_DescrFromType(def.type);
            if (descr == nullptr) throw std::bad_alloc();
            const char kind = descr->type;
            Py_DECREF(descr);
            text += def.name;
            text += " : '";
            text += kind;
            text += "'-";
            if (def.data == nullptr || def.rank > 0) {
                text += "array(";
                for (int k = 0; k < (def.rank > 0 ? def.rank : 1); ++k) {
                    if (k > 0) text += ',';
                    text += std::to_string(def.dims.d[k]);
                }
                text += ')';
                if (def.data == nullptr) text += ", not allocated";
            } else {
                text += "scalar";
            }
        }
        text += '\n';
    }
    return text;
}

// Reading the documentation: composed at the first reading and stored as the
// object's documentation (a table allocated later keeps the text as it was).
// A look-up that fails (exhausted memory) fails the reading: the text is
// not composed again over the stored one.
PyObject* read_documentation(PyFortranObject* fp, const char* name) {
    return read_named(fp, name, [fp](PyObject* key) -> PyObject* {
        std::string text;
        try {
            text = documentation_text(fp);
        } catch (const std::bad_alloc&) {
            if (!PyErr_Occurred()) PyErr_NoMemory();
            return nullptr;
        }
        PyObject* doc = PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
        if (doc == nullptr) return nullptr;
        if (fp->dict != nullptr && PyDict_SetItem(fp->dict, key, doc) < 0) {
            Py_DECREF(doc);
            return nullptr;
        }
        return doc;
    });
}

// The other names, read as the runtime reads them after its tables, with
// every object made checked (the runtime would store a capsule it could not
// make and look a name up by a string it could not make): the object's own
// dictionary, a routine's capsule `_cpointer` (made at the first reading and
// kept there), else the generic look-up (AttributeError for a missing name).
// `__dict__` stays the runtime's.
PyObject* read_other(PyObject* self, const char* name) {
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    if (std::strcmp(name, "__dict__") == 0) return runtime_getattr(self, const_cast<char*>(name));
    return read_named(fp, name, [self, fp, name](PyObject* key) {
        if (std::strcmp(name, "_cpointer") != 0 || fp->len != 1 || fp->dict == nullptr)
            return PyObject_GenericGetAttr(self, key);
        PyObject* capsule = PyCapsule_New(fp->defs[0].data, nullptr, nullptr);
        if (capsule != nullptr && PyDict_SetItem(fp->dict, key, capsule) < 0) Py_CLEAR(capsule);
        return capsule;
    });
}

// Reading an attribute of a module or routine object.
PyObject* frame_getattr(PyObject* self, char* name) {
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    if (std::strcmp(name, "__doc__") == 0) return read_documentation(fp, name);
    FortranDataDef* d = find_entry(fp, name);
    if (d != nullptr && is_table(d)) return read_table(d);
    if (d != nullptr && d->rank >= 0) return read_fixed(fp, name);
    return read_other(self, name);
}

}  // namespace

namespace {

// The element description the runtime would use for this type and size (new
// reference), or null with an exception set.
PyArray_Descr* descr_for(int type_num, int elsize) {
    PyArray_Descr* d = PyArray_DescrFromType(type_num);
    if (d != nullptr && type_num == NPY_STRING) {
        PyArray_DESCR_REPLACE(d);
        if (d != nullptr) d->elsize = elsize;
    }
    return d;
}

bool usable_as_is(PyArrayObject* arr, int type_num, int elsize, int intent) {
    return !(intent & F2PY_INTENT_COPY) && PyArray_ITEMSIZE(arr) == elsize &&
           PyArray_EquivTypenums(PyArray_TYPE(arr), type_num) &&
           F2PY_CHECK_ALIGNMENT(arr, intent) &&
           ((intent & F2PY_INTENT_C) ? PyArray_ISCARRAY_RO(arr) : PyArray_ISFARRAY_RO(arr));
}

}  // namespace

// Array creation for the generated wrappers.
//
// The runtime's own routine, as NumPy installs it, releases the element
// description twice when NumPy fails to build an array from an object (a text
// for an integer array, exhausted memory), which corrupts reference counts
// (the build's copy is corrected for the intents still left to it:
// python/tools/zelkor_gen/runtime_source.py).  Every array that has to be
// made anew is made here, and the runtime only checks the extents of a ready
// array.  An input that is also a result and is to be
// worked on in place must be writeable; otherwise it is copied.
namespace {

PyArrayObject* create_array(const int type_num, const int elsize_, npy_intp* dims, const int rank, int intent,
                            PyObject* obj, const char* errmess) {
    const bool in_place_result = (intent & F2PY_INTENT_OUT) && !(intent & F2PY_INTENT_INOUT) &&
                                 !(intent & F2PY_INTENT_COPY) && !(intent & F2PY_INTENT_HIDE);
    if (in_place_result && obj != nullptr && PyArray_Check(obj) &&
        !PyArray_ISWRITEABLE(reinterpret_cast<PyArrayObject*>(obj)))
        intent |= F2PY_INTENT_COPY;

    const bool special = intent & (F2PY_INTENT_INOUT | F2PY_INTENT_INPLACE | F2PY_INTENT_CACHE);
    if (special || elsize_ < 0 || (type_num == NPY_STRING && elsize_ == 0) || obj == nullptr) {
        return ndarray_from_pyobj(type_num, elsize_, dims, rank, intent, obj, errmess);
    }
    int elsize = elsize_;  // texts: the declared width; other types: their own size
    if (type_num != NPY_STRING) {
        PyArray_Descr* d = PyArray_DescrFromType(type_num);
        if (d == nullptr) return nullptr;
        elsize = d->elsize;
        Py_DECREF(d);
    }

    const bool create = (intent & F2PY_INTENT_HIDE) || ((intent & F2PY_OPTIONAL) && obj == Py_None);
    if (create) {
        for (int k = 0; k < rank; ++k)
            if (dims[k] < 0)  // the runtime reports undefined extents itself
                return ndarray_from_pyobj(type_num, elsize_, dims, rank, intent, obj, errmess);
        PyArray_Descr* d = descr_for(type_num, elsize);
        if (d == nullptr) return nullptr;
        auto* arr = reinterpret_cast<PyArrayObject*>(PyArray_Zeros(rank, dims, d, !(intent & F2PY_INTENT_C)));
        return arr;  // PyArray_Zeros took the description in every case
    }

    if (PyArray_Check(obj) &&
        usable_as_is(reinterpret_cast<PyArrayObject*>(obj), type_num, elsize, intent))
        return ndarray_from_pyobj(type_num, elsize_, dims, rank, intent, obj, errmess);

    PyArray_Descr* d = descr_for(type_num, elsize);
    if (d == nullptr) return nullptr;
    int flags = ((intent & F2PY_INTENT_C) ? NPY_ARRAY_CARRAY : NPY_ARRAY_FARRAY) | NPY_ARRAY_FORCECAST;
    // A result is never a view of the caller's object (a buffer, or the
    // array that its __array__ returns): the library writes into it.
    if (PyArray_Check(obj) || (intent & F2PY_INTENT_OUT)) flags |= NPY_ARRAY_ENSURECOPY;
    auto* fresh = reinterpret_cast<PyArrayObject*>(PyArray_FromAny(obj, d, 0, 0, flags, nullptr));
    if (fresh == nullptr) return nullptr;  // PyArray_FromAny took the description
    PyArrayObject* r = ndarray_from_pyobj(type_num, elsize_, dims, rank,
                                          intent & ~F2PY_INTENT_COPY,
                                          reinterpret_cast<PyObject*>(fresh), errmess);
    // The caller owns one reference to a result that differs from its object.
    if (r != fresh || (intent & F2PY_INTENT_OUT)) Py_DECREF(fresh);
    return r;
}

// True when every extent settled for the array is its declared extent (an
// extent the runtime chose freely was declared -1).  The runtime writes 1 for
// a declared 0 after checking the element count; no element is read there.
bool settled_as_declared(const npy_intp* declared, const npy_intp* settled, int rank) {
    for (int k = 0; k < rank; ++k)
        if (declared[k] >= 0 && settled[k] != declared[k] && !(declared[k] == 0 && settled[k] == 1)) return false;
    return true;
}

}  // namespace

extern "C" PyArrayObject* zelkor_ndarray_from_pyobj(const int type_num, const int elsize_, npy_intp* dims,
                                                    const int rank, int intent, PyObject* obj,
                                                    const char* errmess) {
    npy_intp declared[F2PY_MAX_DIMS];
    for (int k = 0; k < rank && k < F2PY_MAX_DIMS; ++k) declared[k] = dims[k];
    PyArrayObject* arr = create_array(type_num, elsize_, dims, rank, intent, obj, errmess);
    if (arr == nullptr || rank > F2PY_MAX_DIMS || settled_as_declared(declared, dims, rank)) return arr;
    npy_intp new_size = 1;
    for (int k = 0; k < rank; ++k) new_size *= declared[k] >= 0 ? declared[k] : dims[k];
    PyErr_Format(PyExc_ValueError, "unexpected array size: new_size=%" NPY_INTP_FMT
                 ", got array with arr_size=%" NPY_INTP_FMT "\n",
                 new_size, static_cast<npy_intp>(PyArray_SIZE(arr)));
    // The caller's own array passed as it is comes without a reference of
    // its own, except for a result (the runtime adds one for it).
    if (reinterpret_cast<PyObject*>(arr) != obj || (intent & F2PY_INTENT_OUT)) Py_DECREF(arr);
    return nullptr;
}

// Arrays returned by a callback: made by the corrected creation above (with
// no message of its own, as the runtime's conversion of returned values has
// none), and accepted only with the declared element count, since the
// trampoline copies every element into the library's storage (the runtime
// settles an extent of 1 for a declared 0).  A negative declared extent (a
// library count below 0) holds no element.
extern "C" PyArrayObject* zelkor_array_from_pyobj(const int type_num, npy_intp* dims, const int rank,
                                                  const int intent, PyObject* obj) {
    if (rank < 0 || rank > F2PY_MAX_DIMS) {
        PyErr_SetString(PyExc_ValueError, "returned array of an unsupported rank");
        return nullptr;
    }
    npy_intp expected = 1;
    bool too_many = false;
    for (int k = 0; k < rank; ++k)
        too_many |= __builtin_mul_overflow(expected, dims[k] > 0 ? dims[k] : 0, &expected);
    PyArray_Descr* descr = PyArray_DescrFromType(type_num);
    if (descr == nullptr) return nullptr;
    const int elsize = descr->elsize;
    Py_DECREF(descr);
    PyArrayObject* arr = zelkor_ndarray_from_pyobj(type_num, elsize, dims, rank, intent, obj, "");
    if (arr == nullptr) return nullptr;
    const npy_intp got = PyArray_SIZE(arr);
    if (!too_many && got == expected) return arr;
    PyErr_Format(PyExc_ValueError, "unexpected array size: new_size=%" NPY_INTP_FMT
                 ", got array with arr_size=%" NPY_INTP_FMT "\n", expected, got);
    if (reinterpret_cast<PyObject*>(arr) != obj || (intent & F2PY_INTENT_OUT)) Py_DECREF(arr);
    return nullptr;
}

// A failed check: "<relation> failed for <argument>: <shown value>", built
// at its full length (the runtime's fixed buffer would be overrun by a long
// text shown in it).
extern "C" void zk_check_failed(PyObject* type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* text = n < 0 ? nullptr : static_cast<char*>(PyMem_Malloc(static_cast<std::size_t>(n) + 1));
    if (text == nullptr) {
        va_end(again);
        if (n < 0)
            PyErr_SetString(type, format);
        else
            PyErr_NoMemory();
        return;
    }
    std::vsnprintf(text, static_cast<std::size_t>(n) + 1, format, again);
    va_end(again);
    PyErr_SetString(type, text);
    PyMem_Free(text);
}

// In/out scalars.  An array without an element has no place for the new
// value: a logical given one is refused as the integer conversion refuses
// it (the numeric conversions find no first item).
extern "C" int zk_inout_logical_from_pyobj(char* v, PyObject* obj, const char* errmess) {
    if (PyArray_Check(obj) && PyArray_SIZE(reinterpret_cast<PyArrayObject*>(obj)) < 1) {
        PyErr_SetString(PyExc_IndexError, errmess);
        return 0;
    }
    const int truth = PyObject_IsTrue(obj);
    if (truth < 0) return 0;  // its exception stands
    *v = static_cast<char>(truth);
    return 1;
}

namespace {

// A rank-0 array over `data` with the description `descr` (stolen), or null
// with an exception set; its flags say how `data` lies (alignment), and a
// view with a base is writeable and keeps the base alive.
PyArrayObject* scalar_view(PyArray_Descr* descr, void* data, PyObject* base) {
    auto* view = reinterpret_cast<PyArrayObject*>(
        PyArray_NewFromDescr(&PyArray_Type, descr, 0, nullptr, nullptr, data, 0, nullptr));
    if (view == nullptr) return nullptr;
    PyArray_UpdateFlags(view, NPY_ARRAY_UPDATE_ALL);
    if (base == nullptr) {
        PyArray_CLEARFLAGS(view, NPY_ARRAY_WRITEABLE);
        return view;
    }
    PyArray_ENABLEFLAGS(view, NPY_ARRAY_WRITEABLE);
    Py_INCREF(base);
    if (PyArray_SetBaseObject(view, base) < 0) {  // steals base
        Py_DECREF(view);
        return nullptr;
    }
    return view;
}

}  // namespace

// The store after the call: the library's value (of NumPy type `type_num`
// at `value`) goes into the first element of a writeable array by NumPy's
// conversion (the cast of astype: any element type, byte order, alignment
// and object arrays alike).  1 when stored or when the array has no element
// that may be written, -1 for an object that is not an array (nothing to
// store), -2 without an object; 0 with the conversion's exception set when
// NumPy refuses the conversion (a floating-point error raised under
// numpy.errstate, for one).
extern "C" int zk_inout_store(PyObject* obj, int type_num, const void* value) {
    if (obj == nullptr) return -2;
    if (!PyArray_Check(obj)) return -1;
    auto* arr = reinterpret_cast<PyArrayObject*>(obj);
    if (PyArray_SIZE(arr) < 1 || !PyArray_ISWRITEABLE(arr)) return 1;
    PyArray_Descr* from = PyArray_DescrFromType(type_num);
    if (from == nullptr) return 0;
    PyArrayObject* source = scalar_view(from, const_cast<void*>(value), nullptr);
    if (source == nullptr) return 0;
    PyArray_Descr* to = PyArray_DESCR(arr);
    Py_INCREF(to);
    PyArrayObject* target = scalar_view(to, PyArray_BYTES(arr), obj);
    int ok = 0;
    if (target != nullptr) {
        ok = PyArray_CopyInto(target, source) == 0;
        Py_DECREF(target);
    }
    Py_DECREF(source);
    return ok;
}

// 1 when the failure pending is an ordinary one, an Exception other than
// MemoryError, which a conversion may put aside to try another way (the real
// part of a complex number, the first item of a sequence) and an in/out store
// for the refusal of an earlier one.  Exhausted memory, and an exception that
// is no Exception (KeyboardInterrupt, SystemExit), are raised as they are.
extern "C" int zelkor_may_fall_back(void) {
    PyObject* pending = PyErr_Occurred();
    return pending != nullptr && PyErr_GivenExceptionMatches(pending, PyExc_Exception) &&
           !PyErr_GivenExceptionMatches(pending, PyExc_MemoryError);
}

namespace {

// The pending exception taken out (a new reference, or null when none is
// pending), with its traceback, to be the cause of another.
PyObject* take_pending() {
    PyObject *type, *pending, *traceback;
    PyErr_Fetch(&type, &pending, &traceback);
    PyErr_NormalizeException(&type, &pending, &traceback);
    if (pending != nullptr && traceback != nullptr) PyException_SetTraceback(pending, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return pending;
}

}  // namespace

extern "C" void zelkor_raise_conversion(PyObject* type, const char* message) {
    // an exception that is no Exception (KeyboardInterrupt, SystemExit)
    // stands as it was raised
    PyObject* raised = PyErr_Occurred();
    if (raised != nullptr && !PyErr_GivenExceptionMatches(raised, PyExc_Exception)) return;
    PyObject* pending = take_pending();
    // exhausted memory (in the conversion, or while its exception was made)
    // is raised as MemoryError, whatever type the caller saw pending
    if (pending != nullptr && PyErr_GivenExceptionMatches(pending, PyExc_MemoryError))
        type = reinterpret_cast<PyObject*>(Py_TYPE(pending));
    PyObject* text = PyUnicode_FromString(message);
    if (text == nullptr) {
        Py_XDECREF(pending);
        return;
    }
    // the type itself first, then its bases up to BaseException, which takes
    // any message; only a class's refusal of a message alone (its TypeError)
    // moves on to the next class, any other failure (a MemoryError) is raised
    PyObject* exc = nullptr;
    bool own_type = true;
    PyObject* mro = PyType_Check(type) ? reinterpret_cast<PyTypeObject*>(type)->tp_mro : nullptr;
    const Py_ssize_t classes = mro != nullptr ? PyTuple_GET_SIZE(mro) : 0;
    for (Py_ssize_t k = 0; k < classes && exc == nullptr; ++k) {
        PyObject* cls = PyTuple_GET_ITEM(mro, k);
        if (!PyExceptionClass_Check(cls)) continue;
        exc = PyObject_CallOneArg(cls, text);
        if (exc != nullptr && !PyExceptionInstance_Check(exc)) Py_CLEAR(exc);
        if (exc == nullptr) {
            if (PyErr_Occurred() && !PyErr_ExceptionMatches(PyExc_TypeError)) {
                Py_DECREF(text);
                Py_XDECREF(pending);
                return;
            }
            PyErr_Clear();
            own_type = false;
        }
    }
    if (exc == nullptr) exc = PyObject_CallOneArg(PyExc_TypeError, text);
    Py_DECREF(text);
    if (exc == nullptr) {
        Py_XDECREF(pending);
        return;
    }
    if (!own_type && pending != nullptr) {
        // the pending exception says what failed (the position of the character)
        Py_INCREF(pending);
        PyException_SetCause(exc, pending);
    }
    Py_XDECREF(pending);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
    Py_DECREF(exc);
}

namespace {

// NumPy's C API (the capsule `_ARRAY_API` of numpy.core._multiarray_umath),
// read with the checks of NumPy's _import_array(): capsule, API version and
// feature version, byte order.  0, or -1 with the failure's exception set.
int read_array_api() {
    PyObject* numpy = PyImport_ImportModule("numpy.core._multiarray_umath");
    if (numpy == nullptr) return -1;
    PyObject* c_api = PyObject_GetAttrString(numpy, "_ARRAY_API");
    Py_DECREF(numpy);
    if (c_api == nullptr) return -1;
    if (!PyCapsule_CheckExact(c_api)) {
        Py_DECREF(c_api);
        PyErr_SetString(PyExc_RuntimeError, "_ARRAY_API is not PyCapsule object");
        return -1;
    }
    PyArray_API = static_cast<void**>(PyCapsule_GetPointer(c_api, nullptr));
    Py_DECREF(c_api);
    if (PyArray_API == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "_ARRAY_API is NULL pointer");
        return -1;
    }
    if (PyArray_GetNDArrayCVersion() != NPY_VERSION) {
        PyErr_Format(PyExc_RuntimeError, "module compiled against ABI version 0x%x but this version of numpy is 0x%x",
                     static_cast<unsigned>(NPY_VERSION), PyArray_GetNDArrayCVersion());
        return -1;
    }
    if (PyArray_GetNDArrayCFeatureVersion() < NPY_FEATURE_VERSION) {
        PyErr_Format(PyExc_RuntimeError, "module compiled against API version 0x%x but this version of numpy is 0x%x",
                     static_cast<unsigned>(NPY_FEATURE_VERSION), PyArray_GetNDArrayCFeatureVersion());
        return -1;
    }
    const int order = PyArray_GetEndianness();
#if NPY_BYTE_ORDER == NPY_BIG_ENDIAN
    const bool as_compiled = order == NPY_CPU_BIG;
#elif NPY_BYTE_ORDER == NPY_LITTLE_ENDIAN
    const bool as_compiled = order == NPY_CPU_LITTLE;
#else
    const bool as_compiled = order != NPY_CPU_UNKNOWN_ENDIAN;
#endif
    if (!as_compiled) {
        PyErr_SetString(PyExc_RuntimeError, "FATAL: module compiled for another byte order than detected at runtime");
        return -1;
    }
    return 0;
}

}  // namespace

// NumPy's C API for the generated initialiser, read as NumPy's import_array()
// reads it: an ordinary failure (NumPy missing, or of another binary
// interface) is printed to standard error and replaced by ImportError
// "numpy.core.multiarray failed to import".  Unlike import_array(), exhausted
// memory and an exception that is no Exception are raised as they are,
// unprinted (zelkor_may_fall_back), and a failed attribute read is not turned
// into AttributeError.  0, or -1 with the exception set.
extern "C" int zelkor_import_array(void) {
    if (read_array_api() == 0) return 0;
    if (!zelkor_may_fall_back()) return -1;
    PyErr_Print();
    PyErr_SetString(PyExc_ImportError, "numpy.core.multiarray failed to import");
    return -1;
}

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__zelkor(void) {
    if (runtime_getattr == nullptr) {
        runtime_getattr = PyFortran_Type.tp_getattr;
        PyFortran_Type.tp_getattr = frame_getattr;
        runtime_setattr = PyFortran_Type.tp_setattr;
        PyFortran_Type.tp_setattr = frame_setattr;
        zelkor_install_lookup();
    }
    if (zelkor_prepare_vectorcall() < 0) return nullptr;
    PyObject* m = zelkor_generated_init();
    if (m == nullptr) return nullptr;
    zelkor_install_vectorcall(m);
    if (PyErr_Occurred() || protect_constants(m) < 0) {
        Py_DECREF(m);
        return nullptr;
    }
    return m;
}
