// The extension's initialiser and the frame around the generated wrappers.
//
// PyInit__zelkor runs the generated initialiser and mends, in this file, the
// places where the generated code or NumPy's f2py runtime does not behave as
// the module must:
//   * an input-and-result array passed in place (copy flag set) is copied when
//     it is read-only, so the library never writes into read-only memory;
//   * documentation texts never contain a NUL character;
//   * a failed import leaves no half-built module behind.
#define NO_IMPORT_ARRAY
#include "fortranobject.h"

#include <cstring>
#include <string>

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
}

namespace {

getattrfunc runtime_getattr = nullptr;

// Reading an attribute of a module or routine object.  The documentation of
// an unallocated table carries a stray NUL in the runtime's rendering; the
// text is composed once, cleaned, and stored as the object's documentation.
PyObject* frame_getattr(PyObject* self, char* name) {
    if (std::strcmp(name, "__doc__") == 0) {
        auto* fp = reinterpret_cast<PyFortranObject*>(self);
        if (fp->dict != nullptr) {
            PyObject* stored = PyDict_GetItemString(fp->dict, name);
            if (stored != nullptr) {
                Py_INCREF(stored);
                return stored;
            }
        }
        PyObject* doc = runtime_getattr(self, name);
        if (doc == nullptr || !PyUnicode_Check(doc)) return doc;
        Py_ssize_t len = 0;
        const char* text = PyUnicode_AsUTF8AndSize(doc, &len);
        if (text == nullptr) {
            Py_DECREF(doc);
            return nullptr;
        }
        if (std::memchr(text, '\0', static_cast<std::size_t>(len)) == nullptr) return doc;
        std::string clean;
        clean.reserve(static_cast<std::size_t>(len));
        for (Py_ssize_t i = 0; i < len; ++i)
            if (text[i] != '\0') clean.push_back(text[i]);
        Py_DECREF(doc);
        PyObject* fixed = PyUnicode_FromStringAndSize(clean.data(), static_cast<Py_ssize_t>(clean.size()));
        if (fixed == nullptr) return nullptr;
        if (fp->dict != nullptr && PyDict_SetItemString(fp->dict, name, fixed) < 0) {
            Py_DECREF(fixed);
            return nullptr;
        }
        return fixed;
    }
    return runtime_getattr(self, name);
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
// The runtime's own routine releases the element description twice when
// NumPy fails to build an array from an object (a text for an integer array,
// exhausted memory), which corrupts reference counts.  Every array that has
// to be made anew is therefore made here, and the runtime only checks the
// extents of a ready array.  An input that is also a result and is to be
// worked on in place must be writeable; otherwise it is copied.
extern "C" PyArrayObject* zelkor_ndarray_from_pyobj(const int type_num, const int elsize_,
                                                    npy_intp* dims, const int rank, int intent,
                                                    PyObject* obj, const char* errmess) {
    const bool in_place_result = (intent & F2PY_INTENT_OUT) && !(intent & F2PY_INTENT_INOUT) &&
                                 !(intent & F2PY_INTENT_COPY) && !(intent & F2PY_INTENT_HIDE);
    if (in_place_result && obj != nullptr && PyArray_Check(obj) &&
        !PyArray_ISWRITEABLE(reinterpret_cast<PyArrayObject*>(obj)))
        intent |= F2PY_INTENT_COPY;

    const bool special = intent & (F2PY_INTENT_INOUT | F2PY_INTENT_INPLACE | F2PY_INTENT_CACHE);
    if (special || elsize_ < 0 || obj == nullptr) {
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
    if (PyArray_Check(obj)) flags |= NPY_ARRAY_ENSURECOPY;
    auto* fresh = reinterpret_cast<PyArrayObject*>(PyArray_FromAny(obj, d, 0, 0, flags, nullptr));
    if (fresh == nullptr) return nullptr;  // PyArray_FromAny took the description
    PyArrayObject* r = ndarray_from_pyobj(type_num, elsize_, dims, rank,
                                          intent & ~F2PY_INTENT_COPY,
                                          reinterpret_cast<PyObject*>(fresh), errmess);
    // The caller owns one reference to a result that differs from its object.
    if (r != fresh || (intent & F2PY_INTENT_OUT)) Py_DECREF(fresh);
    return r;
}

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__zelkor(void) {
    if (runtime_getattr == nullptr) {
        runtime_getattr = PyFortran_Type.tp_getattr;
        PyFortran_Type.tp_getattr = frame_getattr;
    }
    PyObject* m = zelkor_generated_init();
    if (m == nullptr) return nullptr;
    if (PyErr_Occurred()) {
        Py_DECREF(m);
        return nullptr;
    }
    return m;
}
