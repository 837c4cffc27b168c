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

extern "C" PyArrayObject* zelkor_ndarray_from_pyobj(const int type_num, const int elsize_,
                                                    npy_intp* dims, const int rank, int intent,
                                                    PyObject* obj, const char* errmess) {
    // An input that is also a result and is to be worked on in place must be
    // writeable; otherwise it is copied like any other input.
    const bool in_place_result = (intent & F2PY_INTENT_OUT) && !(intent & F2PY_INTENT_INOUT) &&
                                 !(intent & F2PY_INTENT_COPY) && !(intent & F2PY_INTENT_HIDE);
    if (in_place_result && obj != nullptr && PyArray_Check(obj) &&
        !PyArray_ISWRITEABLE(reinterpret_cast<PyArrayObject*>(obj)))
        intent |= F2PY_INTENT_COPY;

    // An input array given as some other object: the runtime hands its dtype
    // to PyArray_FromAny, which takes it over, and releases it once more when
    // the conversion fails (a text that is not ASCII for an array of
    // characters, a word for an array of numbers).  For the freshly made
    // dtype of an array of characters that corrupts the heap; for the others
    // it drains the reference count of NumPy's built-in dtypes.  Such objects
    // are converted here, and the runtime is given the array.
    // (None for a required array goes that way too; for an optional one it
    // asks for the default.)
    if (obj != nullptr && !PyArray_Check(obj) && !(obj == Py_None && (intent & F2PY_OPTIONAL)) &&
        (type_num != NPY_STRING || elsize_ > 0) &&
        !(intent & (F2PY_INTENT_HIDE | F2PY_INTENT_INOUT | F2PY_INTENT_INPLACE | F2PY_INTENT_CACHE))) {
        PyArray_Descr* descr =
            type_num == NPY_STRING ? PyArray_DescrNewFromType(NPY_STRING) : PyArray_DescrFromType(type_num);
        if (descr == nullptr) return nullptr;
        if (type_num == NPY_STRING) descr->elsize = elsize_;
        const int flags = ((intent & F2PY_INTENT_C) ? NPY_ARRAY_CARRAY : NPY_ARRAY_FARRAY) | NPY_ARRAY_FORCECAST;
        PyObject* converted = PyArray_FromAny(obj, descr, 0, 0, flags, nullptr);  // takes descr
        if (converted == nullptr) return nullptr;
        PyArrayObject* arr = ndarray_from_pyobj(type_num, elsize_, dims, rank, intent, converted, errmess);
        // The runtime returns an input array it can use as it is without a
        // reference of its own (unless it is also a result); the caller then
        // owns `converted`.
        if (!(reinterpret_cast<PyObject*>(arr) == converted && !(intent & F2PY_INTENT_OUT))) Py_DECREF(converted);
        return arr;
    }
    return ndarray_from_pyobj(type_num, elsize_, dims, rank, intent, obj, errmess);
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
