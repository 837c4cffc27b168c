/* Callbacks of the library routines, as the generated wrappers use them.
 *
 * A failing Python callback stops the library routine that called it: the
 * trampoline calls zk_callback_abandon and returns; the library unwinds its
 * own frames and its entry returns to the wrapper, which then raises the
 * pending exception.  Nothing jumps across the library's frames.
 *
 * A capsule given in place of a Python function reaches the library only
 * when it holds the entry of a routine of the system whose argument list is
 * the callback's (the capsule of that routine object's `_cpointer`).
 *
 * The function may keep any array it is given and use it at any later
 * time: an array over the caller's storage is a view that holds the
 * caller's array, one over the library routine's own storage (released when
 * the routine returns) is an array of its own, copied back after the call
 * (zk_cb_array).  An array of its own that nothing but the trampoline's
 * argument list references any more (the function kept nothing of it) is
 * filled again and handed at the next evaluation instead of a new one
 * (zk_cb_own). */
#ifndef ZELKOR_CALLBACKS_H
#define ZELKOR_CALLBACKS_H

#include <stdint.h>
#include <string.h>

/* Library (src/core/callback.cpp): asks the library routine that made the
   current callback to abandon its work and return. */
extern void zk_callback_abandon(void);

/* Generated (_zelkor_init.cpp): 1 when address is the entry of a routine of
   the system that may serve as the callback of the given trampoline. */
extern int zk_callback_routine_known(const char *trampoline, const void *address);

/* The routine held by a capsule given as callback `argname`, or NULL with
   the module's error set when the capsule holds no such routine. */
static void *zk_callback_from_capsule(PyObject *capsule, const char *trampoline,
                                      const char *argname, PyObject *error)
{
    void *address = NULL;
    if (PyCapsule_IsValid(capsule, NULL))
        address = PyCapsule_GetPointer(capsule, NULL);
    if (address != NULL && zk_callback_routine_known(trampoline, address))
        return address;
    PyErr_Format(error,
                 "capsule given for call-back %s does not hold a routine with its argument list.",
                 argname);
    return NULL;
}

/* Stores the object made for slot idx of a callback's argument list with
   set (PyTuple_SetItem).  An object that could not be made (NULL: the
   material name is not valid UTF-8, say) is not stored: the store fails
   with the exception of that attempt pending, where set would store the
   NULL, report success and hand the function a list with a hole.  Like
   set, the store takes the reference to value whether it succeeds or not. */
static inline int zk_cb_arglist_store(int (*set)(PyObject *, Py_ssize_t, PyObject *), PyObject *list,
                                      Py_ssize_t idx, PyObject *value)
{
    if (value == NULL) {
        if (!PyErr_Occurred())
            PyErr_SetString(PyExc_SystemError, "an argument of a call-back could not be made");
        return -1;
    }
    return set(list, idx, value);
}

/* Makes the argument list of a callback record the trampoline's own to
   fill again.  A function may keep the list it was called with (an
   exception class keeps it as the new exception's arguments), and
   PyTuple_SetItem refuses a tuple referenced elsewhere: the function keeps
   that list as it was, and the record gets a fresh one with the same items
   (the record's owner releases whichever the record holds).  0, or -1 with
   the exception set when no list can be made. */
static inline int zk_cb_arglist_own(PyTupleObject **list)
{
    PyObject *kept = (PyObject *)*list;
    PyObject *fresh;
    Py_ssize_t i, n;
    if (Py_REFCNT(kept) == 1)
        return 0;
    n = PyTuple_GET_SIZE(kept);
    fresh = PyTuple_New(n);
    if (fresh == NULL)
        return -1;
    for (i = 0; i < n; i++) {
        PyObject *item = PyTuple_GET_ITEM(kept, i);
        Py_INCREF(item);
        PyTuple_SET_ITEM(fresh, i, item);
    }
    *list = (PyTupleObject *)fresh;
    Py_DECREF(kept);
    return 0;
}

/* An array of its own (every array of a callback with a copy-back
   directive, and those over the library routine's own storage): the array
   handed to the Python function in the current evaluation, its buffer and
   size as filled. */
typedef struct {
    PyArrayObject *arr;
    void *data;
    npy_intp nbytes;
} zk_cb_owned;

/* The array in slot idx of a trampoline's argument list (list), put there
   at its previous evaluation of the same call (the callback's record keeps
   the list from one evaluation to the next), when it may be filled again
   and handed in place of a new array of its own of rank extents dims,
   element type descr (a built-in type's) and Fortran order unless c_order;
   NULL otherwise.  It may when nothing but the list references it and it is
   as a new array would be:
     - a function that kept it, a view of it, a memoryview or any other
       export of its buffer (each holds a reference to it), or a weak
       reference to it, leaves it to the function;
     - it is an ndarray with the descriptor descr (no other byte order, no
       metadata), the extents dims and the strides of a new array, writeable
       and aligned, owning its buffer and without a base, with no other
       flag.  Such an array is the only holder of its buffer (the one it was
       made with, or the one NumPy reallocated for it when the function
       resized it; a buffer assigned to it becomes its base), whose size its
       extents and element type give. */
static inline PyArrayObject *zk_cb_reusable(PyObject *list, Py_ssize_t idx, int rank, const npy_intp *dims,
                                            const PyArray_Descr *descr, int c_order)
{
    const int own_flags = NPY_ARRAY_OWNDATA | NPY_ARRAY_ALIGNED | NPY_ARRAY_WRITEABLE;
    const int contiguity = NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_F_CONTIGUOUS;
    PyObject *item;
    PyArrayObject *arr;
    npy_intp stride = descr->elsize;
    int k;
    if (list == NULL || !PyTuple_Check(list) || idx < 0 || idx >= PyTuple_GET_SIZE(list))
        return NULL;
    item = PyTuple_GET_ITEM(list, idx);
    if (Py_REFCNT(item) != 1 || !PyArray_CheckExact(item))
        return NULL;
    arr = (PyArrayObject *)item;
    if (((PyArrayObject_fields *)arr)->weakreflist != NULL || PyArray_BASE(arr) != NULL
        || PyArray_DESCR(arr) != descr || PyArray_NDIM(arr) != rank
        || (PyArray_FLAGS(arr) & ~contiguity) != own_flags
        || !PyArray_CHKFLAGS(arr, c_order ? NPY_ARRAY_C_CONTIGUOUS : NPY_ARRAY_F_CONTIGUOUS))
        return NULL;
    /* the strides a new array of these extents gets, unit extents included
       (an array without elements, whose strides NumPy sets apart, is made
       anew: it costs nothing) */
    for (k = 0; k < rank; k++) {
        const int j = c_order ? rank - 1 - k : k;
        if (dims[j] == 0 || PyArray_DIMS(arr)[j] != dims[j] || PyArray_STRIDES(arr)[j] != stride
            || __builtin_mul_overflow(stride, dims[j], &stride))
            return NULL;
    }
    return arr;
}

/* The array of its own handed to the Python function for the library's
   storage at src (rank extents dims, NumPy type type_num, Fortran order
   unless c_order), as slot idx of the trampoline's argument list (list):
   the array in that slot from the previous evaluation when nothing else
   references it (zk_cb_reusable), else a new one; filled from the
   library's values and kept in *own, so that zk_cb_copy_back copies the
   function's writes back after the call.  NULL with the exception set when
   the array cannot be made. */
static inline PyArrayObject *zk_cb_own(zk_cb_owned *own, PyObject *list, Py_ssize_t idx, int rank,
                                       npy_intp *dims, int type_num, int c_order, const void *src)
{
    PyArray_Descr *descr = PyArray_DescrFromType(type_num);
    PyArrayObject *arr;
    if (descr == NULL)
        return NULL;
    arr = zk_cb_reusable(list, idx, rank, dims, descr, c_order);
    if (arr != NULL) {
        Py_DECREF(descr);
        Py_INCREF(arr);
    } else {
        arr = (PyArrayObject *)PyArray_NewFromDescr(&PyArray_Type, descr, rank, dims, NULL, NULL,
                                                    c_order ? 0 : NPY_ARRAY_FARRAY, NULL);  /* steals descr */
        if (arr == NULL)
            return NULL;
    }
    own->nbytes = PyArray_NBYTES(arr);
    own->data = PyArray_DATA(arr);
    if (own->nbytes > 0)
        memcpy(own->data, src, (size_t)own->nbytes);
    Py_INCREF(arr);
    Py_XSETREF(own->arr, arr);
    return arr;
}

/* Copies the array's buffer back into the library's storage at dst, byte
   for byte as a view of that storage would have received the function's
   writes (whatever shape, strides or element type it gave the array).  A
   buffer the function replaced or resized is not copied. */
static inline void zk_cb_copy_back(const zk_cb_owned *own, void *dst)
{
    if (own->arr == NULL || own->nbytes <= 0 || PyArray_DATA(own->arr) != own->data
        || PyArray_NBYTES(own->arr) != own->nbytes)
        return;
    memcpy(dst, own->data, (size_t)own->nbytes);
}

/* The array among storage (the array objects of the wrapper's call, ended by
   NULL) whose buffer holds the nbytes bytes at data, or NULL. */
static inline PyArrayObject *zk_cb_storage_holding(PyArrayObject *const *storage, const void *data,
                                                   npy_intp nbytes)
{
    const uintptr_t at = (uintptr_t)data;
    for (; *storage != NULL; storage++) {
        PyArrayObject *arr = *storage;
        const uintptr_t start = (uintptr_t)PyArray_DATA(arr);
        const npy_intp size = PyArray_NBYTES(arr);
        if (!PyArray_IS_C_CONTIGUOUS(arr) && !PyArray_IS_F_CONTIGUOUS(arr))
            continue;  /* its buffer is not the span of its elements */
        if (at >= start && nbytes <= size && at - start <= (uintptr_t)(size - nbytes))
            return arr;
    }
    return NULL;
}

/* The array a trampoline hands the Python function for the library's
   storage at data (rank extents dims, NumPy type type_num, Fortran order
   unless c_order) as slot idx of its argument list (list).  When that
   storage lies inside an array of the wrapper's call (storage: the call's
   arrays, ended by NULL; NULL outside a call), the caller's array: a view of
   it that holds it as its base, writeable only when that array is.
   Otherwise the storage is the library routine's own, released when it
   returns: an array of its own (zk_cb_own), filled from the library's values
   and kept in *own, so that zk_cb_copy_back copies the function's writes
   back after the call.  NULL with the exception set when the array cannot
   be made. */
static inline PyArrayObject *zk_cb_array(PyArrayObject *const *storage, zk_cb_owned *own, PyObject *list,
                                         Py_ssize_t idx, int rank, npy_intp *dims, int type_num, int c_order,
                                         void *data)
{
    PyArray_Descr *descr = PyArray_DescrFromType(type_num);
    PyArrayObject *holder = NULL, *arr;
    npy_intp nbytes;
    int k;
    if (descr == NULL)
        return NULL;
    nbytes = descr->elsize;
    Py_DECREF(descr);
    for (k = 0; k < rank && nbytes > 0; k++)
        if (dims[k] < 0 || __builtin_mul_overflow(nbytes, dims[k], &nbytes))
            nbytes = -1;  /* no storage holds it; NumPy refuses the array below */
    if (storage != NULL && nbytes > 0)
        holder = zk_cb_storage_holding(storage, data, nbytes);
    if (holder != NULL) {
        int flags = c_order ? NPY_ARRAY_CARRAY : NPY_ARRAY_FARRAY;
        if (!PyArray_ISWRITEABLE(holder))
            flags &= ~NPY_ARRAY_WRITEABLE;
        arr = (PyArrayObject *)PyArray_New(&PyArray_Type, rank, dims, type_num, NULL, data, 0, flags, NULL);
        if (arr == NULL)
            return NULL;
        Py_INCREF(holder);
        if (PyArray_SetBaseObject(arr, (PyObject *)holder) < 0) {  /* steals holder */
            Py_DECREF(arr);
            return NULL;
        }
        return arr;
    }
    return zk_cb_own(own, list, idx, rank, dims, type_num, c_order, data);
}

#endif
