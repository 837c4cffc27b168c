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

/* Arrays of their own (callbacks with a copy-back directive): the array
   handed to the Python function, its buffer and size as made. */
typedef struct {
    PyArrayObject *arr;
    void *data;
    npy_intp nbytes;
} zk_cb_owned;

/* Fills arr from the library's storage at src and keeps it in *own. */
static inline void zk_cb_own(zk_cb_owned *own, PyArrayObject *arr, const void *src)
{
    own->nbytes = PyArray_NBYTES(arr);
    own->data = PyArray_DATA(arr);
    if (own->nbytes > 0)
        memcpy(own->data, src, (size_t)own->nbytes);
    Py_INCREF(arr);
    Py_XSETREF(own->arr, arr);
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

#endif
