/* Callbacks of the library routines, as the generated wrappers use them.
 *
 * A failing Python callback stops the library routine that called it: the
 * trampoline calls zk_callback_abandon and returns; the library unwinds its
 * own frames and its entry returns to the wrapper, which then raises the
 * pending exception.  Nothing jumps across the library's frames.
 *
 * A capsule given in place of a Python function reaches the library only
 * when it holds the entry of a routine of the system whose argument list is
 * the callback's (the capsule of that routine object's `_cpointer`). */
#ifndef ZELKOR_CALLBACKS_H
#define ZELKOR_CALLBACKS_H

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

/* Arrays of their own (callbacks with a copy-back directive): fills arr
   from the library's storage at src, keeps a reference to it in *keep and
   returns its size in bytes. */
static inline npy_intp zk_cb_own(PyArrayObject *arr, const void *src, PyArrayObject **keep)
{
    npy_intp nbytes = PyArray_NBYTES(arr);
    if (nbytes > 0)
        memcpy(PyArray_DATA(arr), src, (size_t)nbytes);
    Py_INCREF(arr);
    Py_XSETREF(*keep, arr);
    return nbytes;
}

/* Copies what the function left in its array back into the library's
   storage at dst: the nbytes the array was made with, in column-major
   order.  An array the function has reshaped to another size, or given
   strides of another order, is not copied. */
static inline void zk_cb_copy_back(PyArrayObject *arr, npy_intp nbytes, void *dst)
{
    if (arr == NULL || nbytes <= 0 || PyArray_NBYTES(arr) != nbytes || !PyArray_IS_F_CONTIGUOUS(arr))
        return;
    memcpy(dst, PyArray_DATA(arr), (size_t)nbytes);
}

#endif
