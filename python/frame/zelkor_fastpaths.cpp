// Fast paths of the frame: the look-up of a routine by name, the call of a
// routine object and the parsing of a call's arguments.  Each answers the
// common, well-formed case directly and hands everything else to the path it
// shortens, so that results and every error text stay those of that path.
//
//   * Routine look-up (`_zelkor.<module>.<routine>`): the runtime would
//     encode the name, search the module's table by name and then look the
//     name up in the object's dictionary as a new string.  A routine object of
//     the module's own table that is stored under its own name is found in
//     the dictionary at once; any other name (data attributes, which are read
//     live from the library's storage, the documentation, added attributes,
//     missing names) takes the frame's full path.  The full path reads and
//     writes by C string: a name that no C string can spell (it holds a NUL
//     character, or cannot be encoded) names no entry and no name of that
//     path, and is looked up, assigned and deleted in the dictionary under
//     the name itself, else by the generic look-up (AttributeError).
//   * Calls: routine objects take vector calls, so that the interpreter hands
//     over its arguments without making a tuple and a dictionary of them.
//     The wrapper receives a marker in place of its argument tuple and its
//     parser takes the call's arguments from where the vector call left them.
//   * Argument parsing: the generated wrappers parse their arguments with
//     zelkor_parse_call in place of PyArg_ParseTupleAndKeywords, given the
//     same format and keyword list.  A call whose positional arguments fit
//     and whose keywords are parameters not given by position, with every
//     required parameter present and every flag an int in range, is taken
//     apart here (keywords matched by identity first, as the names of a
//     call's keywords are interned, else by equality); anything else goes to
//     PyArg_VaParseTupleAndKeywords (with the tuple and dictionary the
//     interpreter would have made), which raises its standard errors.
//   * Whatever path parsed them, the wrapper holds a reference of its own to
//     every object it parsed until it returns (zelkor_release_call): parsing
//     borrows them from the call's tuple and keyword dictionary, and a
//     conversion that runs Python code (an argument's __float__ or
//     __index__) may empty or replace that dictionary while the wrapper
//     still works with the objects.  While the standard parser runs (whose
//     flag conversions may run such code), the keyword values are held too.
#define NO_IMPORT_ARRAY
#include "fortranobject.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <new>
#include <string_view>
#include <vector>

namespace {

// ---- routine look-up -----------------------------------------------------------

// True when v is the routine object of entry `name` of fp's own table (the
// whole name compared: a key may hold a NUL character).
bool is_own_routine(const PyFortranObject* fp, PyObject* v, PyObject* name) {
    if (Py_TYPE(v) != &PyFortran_Type) return false;
    const FortranDataDef* def = reinterpret_cast<PyFortranObject*>(v)->defs;
    const std::less_equal<const FortranDataDef*> not_after;
    if (def == nullptr || !not_after(fp->defs, def) || !not_after(def + 1, fp->defs + fp->len) || def->rank != -1)
        return false;
    Py_ssize_t len = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &len);
    if (text == nullptr) {
        PyErr_Clear();
        return false;
    }
    return std::string_view(def->name) == std::string_view(text, static_cast<std::size_t>(len));
}

// The name as the C string of the by-name paths, or null when no C string
// spells it: it holds a NUL character (the C string would name a shorter
// attribute) or cannot be encoded (no exception set then); null with an
// exception set when the encoding itself failed otherwise.
const char* c_name(PyObject* name) {
    Py_ssize_t len = 0;
    const char* text = PyUnicode_AsUTF8AndSize(name, &len);
    if (text == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) PyErr_Clear();
        return nullptr;
    }
    if (std::memchr(text, '\0', static_cast<std::size_t>(len)) != nullptr) return nullptr;
    return text;
}

bool is_str(PyObject* name) {
    if (PyUnicode_Check(name)) return true;
    PyErr_Format(PyExc_TypeError, "attribute name must be string, not '%.200s'", Py_TYPE(name)->tp_name);
    return false;
}

// The full path: the attribute read by name, as the runtime would call it.
PyObject* getattr_by_name(PyObject* self, PyObject* name) {
    const char* text = c_name(name);
    if (text != nullptr) return PyFortran_Type.tp_getattr(self, const_cast<char*>(text));
    if (PyErr_Occurred()) return nullptr;
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    if (fp->dict != nullptr) {
        PyObject* v = PyDict_GetItemWithError(fp->dict, name);
        if (v != nullptr) {
            Py_INCREF(v);
            return v;
        }
        if (PyErr_Occurred()) return nullptr;
    }
    return PyObject_GenericGetAttr(self, name);
}

PyObject* fast_getattro(PyObject* self, PyObject* name) {
    if (!is_str(name)) return nullptr;
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    if (fp->dict != nullptr && PyUnicode_CheckExact(name)) {
        PyObject* v = PyDict_GetItemWithError(fp->dict, name);
        if (v != nullptr && is_own_routine(fp, v, name)) {
            Py_INCREF(v);
            return v;
        }
        if (v == nullptr && PyErr_Occurred()) return nullptr;  // as the full path's look-up would fail
    }
    return getattr_by_name(self, name);
}

// Assigning (value) or deleting (null) an attribute: by C string as the
// runtime would call it, else in the dictionary under the name itself.
int frame_setattro(PyObject* self, PyObject* name, PyObject* value) {
    if (!is_str(name)) return -1;
    const char* text = c_name(name);
    if (text != nullptr) return PyFortran_Type.tp_setattr(self, const_cast<char*>(text), value);
    if (PyErr_Occurred()) return -1;
    auto* fp = reinterpret_cast<PyFortranObject*>(self);
    if (fp->dict == nullptr && (fp->dict = PyDict_New()) == nullptr) return -1;
    if (value != nullptr) return PyDict_SetItem(fp->dict, name, value);
    if (PyDict_DelItem(fp->dict, name) == 0) return 0;
    if (PyErr_ExceptionMatches(PyExc_KeyError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_AttributeError, "delete non-existing attribute %R", name);
    }
    return -1;
}

// ---- argument parsing ------------------------------------------------------------

constexpr std::size_t max_parameters = 64;

}  // namespace

// The parameters of one wrapper, prepared at its first call: their interned
// names in keyword-list order, their conversion codes and an open-addressing
// table from a name's address to its position.
struct zelkor_call_form {
    std::vector<PyObject*> names;
    std::vector<char> codes;  // 'O' any object, 'T' an instance of a given type, 'i' an int
    std::vector<std::size_t> special;  // the positions of codes other than 'O'
    std::size_t required = 0;
    bool usable = false;  // a form the fast path understands
    std::vector<std::uint8_t> slots;  // position + 1 by hashed name address, 0 empty
    std::size_t mask = 0;

    std::size_t slot_of(const PyObject* key) const {
        const auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 40) & mask;
    }

    // Position of keyword `key` (an exact str) or -1.
    Py_ssize_t find(PyObject* key) const {
        for (std::size_t s = slot_of(key); slots[s] != 0; s = (s + 1) & mask)
            if (names[slots[s] - 1u] == key) return slots[s] - 1;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (PyUnicode_Compare(key, names[i]) == 0) return static_cast<Py_ssize_t>(i);
        return -1;
    }
};

namespace {

// Forms live as long as the module (the wrappers keep their addresses).
std::deque<zelkor_call_form> call_forms;

// Reads the format "<codes>[|<codes>]:<name>" and the keyword list; false
// (with an exception set) when a name cannot be made or the format has a
// code other than O, O! and i or not one code per keyword.  May throw
// std::bad_alloc.
bool prepare(zelkor_call_form& form, const char* format, char** kwlist) {
    bool optional = false;
    bool known = true;  // one code of these per keyword: the parsed objects can be held
    for (const char* p = format; *p != '\0' && *p != ':' && *p != ';'; ++p) {
        if (*p == '|') {
            optional = true;
        } else if (*p == 'O' && p[1] == '!') {
            form.codes.push_back('T');
            ++p;
        } else if (*p == 'O' || *p == 'i') {
            form.codes.push_back(*p);
        } else {
            known = false;
            break;
        }
        if (!optional && *p != '|') form.required = form.codes.size();
    }
    for (std::size_t i = 0; i < form.codes.size(); ++i)
        if (form.codes[i] != 'O') form.special.push_back(i);
    std::size_t count = 0;
    while (kwlist[count] != nullptr) ++count;
    if (!known || count != form.codes.size()) {
        PyErr_Format(PyExc_SystemError, "%s: argument format not understood by zelkor_parse_call", format);
        return false;
    }
    form.usable = count <= max_parameters;
    if (!form.usable) return true;
    form.names.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (kwlist[i][0] == '\0') {  // a positional-only parameter
            form.usable = false;
            return true;
        }
        PyObject* name = PyUnicode_InternFromString(kwlist[i]);
        if (name == nullptr) return false;
        form.names.push_back(name);  // kept for the life of the module
    }
    std::size_t size = 4;
    while (size < 2 * count) size *= 2;
    form.slots.assign(size, 0);
    form.mask = size - 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t s = form.slot_of(form.names[i]);
        while (form.slots[s] != 0) s = (s + 1) & form.mask;
        form.slots[s] = static_cast<std::uint8_t>(i + 1);
    }
    return true;
}

// The value of an int flag, or false when the standard conversion might
// raise or run code of the object.
bool flag_value(PyObject* v, int& out) {
    if (!PyLong_Check(v)) return false;
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(v, &overflow);
    if (overflow != 0 || (value == -1 && PyErr_Occurred()) || value < INT_MIN || value > INT_MAX) {
        PyErr_Clear();
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// The arguments of a call: positional ones and keyword values by name,
// given as a tuple and a dictionary or, from a vector call, as an array whose
// last values belong to the names of kwnames.
struct CallArguments {
    PyObject* args = nullptr;  // tuple, or null for a vector call
    PyObject* kwds = nullptr;  // dictionary or null
    PyObject* const* vector = nullptr;
    Py_ssize_t nargs = 0;
    PyObject* kwnames = nullptr;  // tuple or null
    PyObject* callable = nullptr;  // the routine object of a vector call
};

// The argument of each parameter of a well-formed call (positional ones and
// keywords of parameters not given by position, every required one
// present); false for any other call.
bool arguments_by_parameter(const zelkor_call_form& form, const CallArguments& call, PyObject** given) {
    const std::size_t n = form.names.size();
    PyObject* const* positional = call.vector;
    Py_ssize_t nargs = call.nargs;
    if (call.args != nullptr) {
        if (!PyTuple_Check(call.args)) return false;
        positional = &PyTuple_GET_ITEM(call.args, 0);
        nargs = PyTuple_GET_SIZE(call.args);
    }
    if (static_cast<std::size_t>(nargs) > n) return false;
    std::copy_n(positional, nargs, given);
    std::fill(given + nargs, given + n, nullptr);
    // keywords usually follow the parameters' order: the one after the
    // last is tried first
    std::size_t next = static_cast<std::size_t>(nargs);
    auto take = [&](PyObject* key, PyObject* value) {
        if (!PyUnicode_CheckExact(key)) return false;
        const Py_ssize_t k = next < n && form.names[next] == key ? static_cast<Py_ssize_t>(next) : form.find(key);
        if (k < 0 || given[k] != nullptr) return false;
        given[k] = value;
        next = static_cast<std::size_t>(k) + 1;
        return true;
    };
    if (call.kwds != nullptr) {
        if (!PyDict_CheckExact(call.kwds)) return false;
        Py_ssize_t pos = 0;
        PyObject *key, *value;
        while (PyDict_Next(call.kwds, &pos, &key, &value))
            if (!take(key, value)) return false;
    }
    if (call.kwnames != nullptr)
        for (Py_ssize_t j = 0; j < PyTuple_GET_SIZE(call.kwnames); ++j)
            if (!take(PyTuple_GET_ITEM(call.kwnames, j), call.vector[nargs + j])) return false;
    for (std::size_t i = 0; i < form.required; ++i)
        if (given[i] == nullptr) return false;
    return true;
}

// Parses a well-formed call into the targets of va and holds the objects
// given (held[0 .. k), then a null pointer); false, with nothing written or
// held, for any call the standard parser is to see.
bool parse_well_formed(const zelkor_call_form& form, const CallArguments& call, va_list va, PyObject** held) {
    PyObject* given[max_parameters];
    if (!arguments_by_parameter(form, call, given)) return false;
    const std::size_t n = form.names.size();
    void* targets[max_parameters];
    PyTypeObject* types[max_parameters];
    for (std::size_t i = 0; i < n; ++i) {
        if (form.codes[i] == 'T') types[i] = va_arg(va, PyTypeObject*);
        targets[i] = va_arg(va, void*);
    }
    int flags[max_parameters];
    for (const std::size_t i : form.special) {
        if (given[i] == nullptr) continue;
        if (form.codes[i] == 'T' ? !PyObject_TypeCheck(given[i], types[i]) : !flag_value(given[i], flags[i]))
            return false;
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (given[i] != nullptr && form.codes[i] != 'i') {
            *static_cast<PyObject**>(targets[i]) = given[i];
            Py_INCREF(given[i]);
            held[k++] = given[i];
        }
    held[k] = nullptr;
    for (const std::size_t i : form.special)
        if (given[i] != nullptr && form.codes[i] == 'i') *static_cast<int*>(targets[i]) = flags[i];
    return true;
}

// The standard parser on a vector call: the tuple and dictionary that the
// interpreter would have made (the arguments stay alive with the caller).
int parse_standard_vector(const CallArguments& call, const char* format, char** kwlist, va_list va) {
    PyObject* args = PyTuple_New(call.nargs);
    if (args == nullptr) return 0;
    for (Py_ssize_t i = 0; i < call.nargs; ++i) {
        Py_INCREF(call.vector[i]);
        PyTuple_SET_ITEM(args, i, call.vector[i]);
    }
    PyObject* kwds = nullptr;
    if (call.kwnames != nullptr && PyTuple_GET_SIZE(call.kwnames) > 0) {
        kwds = PyDict_New();
        for (Py_ssize_t j = 0; kwds != nullptr && j < PyTuple_GET_SIZE(call.kwnames); ++j)
            if (PyDict_SetItem(kwds, PyTuple_GET_ITEM(call.kwnames, j), call.vector[call.nargs + j]) < 0)
                Py_CLEAR(kwds);
        if (kwds == nullptr) {
            Py_DECREF(args);
            return 0;
        }
    }
    const int ok = PyArg_VaParseTupleAndKeywords(args, kwds, format, kwlist, va);
    Py_XDECREF(kwds);
    Py_DECREF(args);
    return ok;
}

// The values of a call's keyword dictionary, held in a tuple (which Python
// code may find among the referrers of a value, but cannot empty); false
// with an exception set when it cannot be made.  *values stays null when
// there are none.
bool hold_keyword_values(PyObject* kwds, PyObject** values) {
    *values = nullptr;
    if (kwds == nullptr || !PyDict_Check(kwds) || PyDict_GET_SIZE(kwds) == 0) return true;
    PyObject* held = PyTuple_New(PyDict_GET_SIZE(kwds));
    if (held == nullptr) return false;
    Py_ssize_t pos = 0, i = 0;
    PyObject *key, *value;
    while (i < PyTuple_GET_SIZE(held) && PyDict_Next(kwds, &pos, &key, &value)) {
        Py_INCREF(value);
        PyTuple_SET_ITEM(held, i++, value);
    }
    *values = held;
    return true;
}

// Holds the object parsed for every parameter of code O or O! (the target's
// value: the argument, or the wrapper's own default when it was omitted):
// held[0 .. k) receive them, held[k] a null pointer.  (The standard parser
// does not tell which parameters were given.)
void hold_parsed(const zelkor_call_form& form, PyObject** held, va_list va) {
    std::size_t k = 0;
    for (const char code : form.codes) {
        if (code == 'T') (void)va_arg(va, PyTypeObject*);
        void* target = va_arg(va, void*);
        if (code == 'i') continue;
        PyObject* v = *static_cast<PyObject**>(target);
        if (v == nullptr) continue;
        Py_INCREF(v);
        held[k++] = v;
    }
    held[k] = nullptr;
}

// ---- vector calls of routine objects -------------------------------------------------

// A routine object with the slot that the interpreter reads for a vector
// call (the type's objects are made this large before any exists).
struct VectorRoutine {
    PyFortranObject base;
    vectorcallfunc vectorcall;
};

// Handed to a wrapper as its argument tuple: the arguments are the vector
// call's, kept in `pending` until the wrapper's parser (its first action)
// takes them.
PyObject* vector_marker = nullptr;
thread_local CallArguments pending;

using fortranfunc = PyObject* (*)(PyObject*, PyObject*, PyObject*, void*);

PyObject* routine_vectorcall(PyObject* callable, PyObject* const* args, std::size_t nargsf, PyObject* kwnames) {
    const FortranDataDef& def = reinterpret_cast<PyFortranObject*>(callable)->defs[0];
    if (Py_EnterRecursiveCall(" while calling a Python object")) return nullptr;
    pending = CallArguments{nullptr, nullptr, args, PyVectorcall_NARGS(nargsf), kwnames, callable};
    const auto wrapper = reinterpret_cast<fortranfunc>(reinterpret_cast<void (*)()>(def.func));
    PyObject* result = wrapper(callable, vector_marker, nullptr, def.data);
    pending = CallArguments{};
    Py_LeaveRecursiveCall();
    return result;
}

void set_vectorcall(PyObject* v) {
    auto* r = reinterpret_cast<VectorRoutine*>(v);
    const FortranDataDef* def = r->base.defs;
    const bool routine = r->base.len == 1 && def != nullptr && def->rank == -1 && def->func != nullptr;
    r->vectorcall = routine ? routine_vectorcall : nullptr;
}

// The interpreter passes at most this many arguments on its stack; a call
// with more (every call of a routine with more required parameters) comes
// as a tuple and a dictionary, which the type's call hands on as they are,
// where a vector call would first take the dictionary apart.
constexpr std::size_t stack_arguments = 30;

void choose_call(PyObject* callable, const zelkor_call_form& form) {
    if (form.required > stack_arguments) reinterpret_cast<VectorRoutine*>(callable)->vectorcall = nullptr;
}

// The form of a wrapper at its first call, or null with an exception set.
zelkor_call_form* new_form(const char* format, char** kwlist) {
    bool ok = false;
    try {
        call_forms.emplace_back();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    }
    zelkor_call_form& form = call_forms.back();
    try {
        ok = prepare(form, format, kwlist);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    }
    if (ok) return &form;
    for (PyObject* name : form.names) Py_DECREF(name);
    call_forms.pop_back();
    return nullptr;
}

}  // namespace

// `held` has room for one object per parameter and a null pointer; after a
// successful parse it holds references that zelkor_release_call releases.
extern "C" int zelkor_parse_call(PyObject* args, PyObject* kwds, zelkor_call_form** form, PyObject** held,
                                 const char* format, char** kwlist, ...) {
    CallArguments call{args, kwds};
    if (vector_marker != nullptr && args == vector_marker) {
        call = pending;
        pending = CallArguments{};
    }
    if (*form == nullptr && (*form = new_form(format, kwlist)) == nullptr) return 0;
    if (call.callable != nullptr) choose_call(call.callable, **form);
    va_list va;
    va_start(va, kwlist);
    bool done = false;
    if ((*form)->usable) {
        va_list fast;
        va_copy(fast, va);
        done = parse_well_formed(**form, call, fast, held);
        va_end(fast);
    }
    int ok = 1;
    if (!done) {
        va_list targets;
        va_copy(targets, va);
        PyObject* values = nullptr;  // the keyword values while the standard parser runs
        if (call.args != nullptr)
            ok = hold_keyword_values(call.kwds, &values) &&
                 PyArg_VaParseTupleAndKeywords(call.args, call.kwds, format, kwlist, va);
        else  // the arguments of a vector call are held by its caller throughout
            ok = parse_standard_vector(call, format, kwlist, va);
        if (ok) hold_parsed(**form, held, targets);
        Py_XDECREF(values);
        va_end(targets);
    }
    va_end(va);
    return ok;
}

// Releases what zelkor_parse_call holds.
extern "C" void zelkor_release_call(PyObject** held) {
    for (PyObject** p = held; *p != nullptr; ++p) Py_DECREF(*p);
}

// Before the module's objects are made: room for the vector-call slot.
extern "C" int zelkor_prepare_vectorcall(void) {
    if (vector_marker == nullptr) {
        vector_marker = PyTuple_New(1);
        if (vector_marker == nullptr) return -1;
        Py_INCREF(Py_None);
        PyTuple_SET_ITEM(vector_marker, 0, Py_None);
    }
    if (!(PyFortran_Type.tp_flags & Py_TPFLAGS_HAVE_VECTORCALL)) {
        PyFortran_Type.tp_basicsize = sizeof(VectorRoutine);
        PyFortran_Type.tp_vectorcall_offset = offsetof(VectorRoutine, vectorcall);
        PyFortran_Type.tp_flags |= Py_TPFLAGS_HAVE_VECTORCALL;
    }
    return 0;
}

// After they are made: every routine object of the module's objects takes
// vector calls; any other object is called through the type's call.
extern "C" void zelkor_install_vectorcall(PyObject* module) {
    PyObject* d = PyModule_GetDict(module);
    Py_ssize_t pos = 0;
    PyObject *key, *v;
    while (PyDict_Next(d, &pos, &key, &v)) {
        if (Py_TYPE(v) != &PyFortran_Type) continue;
        set_vectorcall(v);
        PyObject* own = reinterpret_cast<PyFortranObject*>(v)->dict;
        Py_ssize_t inner = 0;
        PyObject *name, *r;
        while (own != nullptr && PyDict_Next(own, &inner, &name, &r))
            if (Py_TYPE(r) == &PyFortran_Type) set_vectorcall(r);
    }
}

// Installs the routine look-up and the assignment by name object (the
// frame's own attribute reading and assignment stay the full path).
extern "C" void zelkor_install_lookup(void) {
    PyFortran_Type.tp_getattro = fast_getattro;
    PyFortran_Type.tp_setattro = frame_setattro;
}
