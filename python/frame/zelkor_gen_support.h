/* Helpers used by the generated wrapper code. */
#ifndef ZELKOR_GEN_SUPPORT_H
#define ZELKOR_GEN_SUPPORT_H

#include <limits.h>

/* An array extent computed in npy_intp from the integer arguments: beyond
   the library's integer range it becomes the largest npy_intp, which NumPy
   refuses to create and no given array matches; a negative extent stays
   negative, as the runtime expects. */
static inline npy_intp zk_extent(npy_intp v)
{
    return v > 2147483647 ? NPY_MAX_INTP : v;
}

static inline npy_intp zk_abs_intp(npy_intp v)
{
    return v < 0 ? -v : v;
}

/* Integer arithmetic of checks, extents and text lengths that 64 bits might
   not hold (python/tools/zelkor_gen/checked.py): the value, or 0 with *ovf
   set when it is out of range (a zero divisor included). */
static inline long long zk_ck_add(int *ovf, long long a, long long b)
{
    long long r;
    if (__builtin_add_overflow(a, b, &r)) { *ovf = 1; return 0; }
    return r;
}

static inline long long zk_ck_sub(int *ovf, long long a, long long b)
{
    long long r;
    if (__builtin_sub_overflow(a, b, &r)) { *ovf = 1; return 0; }
    return r;
}

static inline long long zk_ck_mul(int *ovf, long long a, long long b)
{
    long long r;
    if (__builtin_mul_overflow(a, b, &r)) { *ovf = 1; return 0; }
    return r;
}

static inline long long zk_ck_div(int *ovf, long long a, long long b)
{
    if (b == 0 || (b == -1 && a == LLONG_MIN)) { *ovf = 1; return 0; }
    return a / b;
}

static inline long long zk_ck_mod(int *ovf, long long a, long long b)
{
    if (b == 0 || (b == -1 && a == LLONG_MIN)) { *ovf = 1; return 0; }
    return a % b;
}

static inline long long zk_ck_abs(int *ovf, long long a)
{
    if (a == LLONG_MIN) { *ovf = 1; return 0; }
    return a < 0 ? -a : a;
}

/* A text length computed from the arguments: negative, beyond the range of
   int or overflowed, it is -2, which the text conversion refuses (-1 would
   ask it to take the length from the value). */
static inline int zk_text_length(long long v, int ovf)
{
    return (ovf || v < 0 || v > INT_MAX) ? -2 : (int)v;
}

/* Column-major position of the element that the generated default-fill loop
   is at: its index vector holds the last dimension first. */
static inline npy_intp zk_forcomb_linear(const int *idx, PyArrayObject *arr)
{
    int nd = PyArray_NDIM(arr);
    const npy_intp *d = PyArray_DIMS(arr);
    npy_intp lin = 0, stride = 1;
    for (int k = 0; k < nd; ++k) {
        lin += (npy_intp)idx[nd - 1 - k] * stride;
        stride *= d[k];
    }
    return lin;
}

static inline npy_intp zk_list_pos(npy_intp k, npy_intp count)
{
    return k < count ? k : count - 1;
}

/* Value of element _i of an omitted optional array whose default lists
   several values: the k-th value for element k, the last one beyond them. */
#define ZK_LIST_DEFAULT(T, ARR, ...)                                         \
    (((const T[]){__VA_ARGS__})[zk_list_pos(zk_forcomb_linear(_i, (ARR)),    \
                                            (npy_intp)(sizeof((const T[]){__VA_ARGS__}) / sizeof(T)))])

/* Value of element _i of a hidden result array filled as a copy of the
   input array SRC, which has the same extents. */
#define ZK_COPY_OF(SRC, ARR) ((SRC)[zk_forcomb_linear(_i, (ARR))])

/* True when every entry of idx(1..count) lies within 1 .. hi (the index
   arrays of the masked copies must not reach outside either array). */
static inline int zk_indices_within(const int *idx, npy_intp count, npy_intp hi)
{
    for (npy_intp i = 0; i < count; ++i)
        if (idx[i] < 1 || idx[i] > hi) return 0;
    return 1;
}

/* True when every count(1..n) is at least 1 and together they cover at
   least total points (the bottom and top search of the section points). */
static inline int zk_counts_cover(const int *count, npy_intp n, npy_intp total)
{
    long long sum = 0;
    for (npy_intp i = 0; i < n; ++i) {
        if (count[i] < 1) return 0;
        sum += count[i];
    }
    return sum >= total;
}

/* True when the ply range first..last is empty or lies within 1 .. n. */
static inline int zk_ply_range_within(const int *range, npy_intp n)
{
    return range[0] > range[1] || (range[0] >= 1 && range[1] <= n);
}

/* True when the heights that the section-point counts need (1 + the sum
   of the positive counts) fit in nzcrd. */
static inline int zk_heights_fit(const int *count, npy_intp n, npy_intp nzcrd)
{
    long long need = 1;
    for (npy_intp i = 0; i < n; ++i)
        if (count[i] > 0) need += count[i];
    return need <= nzcrd;
}

/* True when a block of nnode nodes of ndim coordinates holds what the
   element type jeltype(1) reads: nodes 1 to 4 (type 3, four-node shell) or
   1 to 8 (type 6, eight-node brick), three coordinates each. */
static inline int zk_element_nodes_fit(const int *jeltype, npy_intp nnode, npy_intp ndim)
{
    const npy_intp need = jeltype[0] == 3 ? 4 : jeltype[0] == 6 ? 8 : 0;
    return need == 0 || (nnode >= need && ndim >= 3);
}

/* Reads NumPy's C API at import: 0, or -1 with the exception of the failure
   set and nothing printed (the frame). */
int zelkor_import_array(void);

/* Stores obj (a new reference, taken in every case) under name in the
   module's dictionary d at import; -1 with an exception set when obj could
   not be made (NULL) or not be stored, so that the import fails instead of
   storing a NULL. */
static inline int zk_init_set(PyObject *d, const char *name, PyObject *obj)
{
    int rc;
    if (obj == NULL) {
        if (!PyErr_Occurred())
            PyErr_Format(PyExc_ImportError, "_zelkor: %s could not be made", name);
        return -1;
    }
    rc = PyDict_SetItemString(d, name, obj);
    Py_DECREF(obj);
    return rc;
}

#endif
