// Lines of a node's getExecutionCode produced one at a time as the tree's program iterates, so the
// node's properties are read then, not when getExecutionCode is called:
//
//   PyObject* nextLine(PyObject* node, int& step) {   // step starts at 0
//       switch (step++) {
//       case 0: return PyUnicode_FromString("try:");
//       ...
//       default: return nullptr;                      // the end: null without an error
//       }
//   }
//   PyObject* getExecutionCode(PyObject* node, PyObject*) { return kv::lazyLines(node, nextLine); }
#pragma once
#include "kit/ref.hpp"
#include "kit/type.hpp"

namespace kv {

using NextLine = PyObject* (*)(PyObject* node, int& step);

namespace detail {

struct LineIterator {
    PyObject_HEAD
    PyObject* node;
    NextLine next;
    int step;
};

inline PyObject* nextOf(PyObject* self) {
    auto* lines = reinterpret_cast<LineIterator*>(self);
    if (lines->node == nullptr) return nullptr;  // exhausted
    Ref node = Ref::borrow(lines->node);  // the step may run code that clears the iterator
    PyObject* line = lines->next(node.get(), lines->step);
    if (line == nullptr && !PyErr_Occurred()) Py_CLEAR(lines->node);
    return line;
}

inline int traverseLines(PyObject* self, visitproc visit, void* arg) {
    Py_VISIT(reinterpret_cast<LineIterator*>(self)->node);
    return 0;
}

inline int clearLines(PyObject* self) {
    Py_CLEAR(reinterpret_cast<LineIterator*>(self)->node);
    return 0;
}

inline void releaseLines(PyObject* self) {
    PyObject_GC_UnTrack(self);
    clearLines(self);
    PyObject_GC_Del(self);
}

// One type per module that uses it, made ready on first use.
inline PyTypeObject* lineIteratorType() {
    static PyTypeObject type = [] {
        PyTypeObject made = makeType("kalvor.LineIterator", sizeof(LineIterator),
                                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);
        made.tp_iter = PyObject_SelfIter;
        made.tp_iternext = kv::slot<nextOf>();
        made.tp_traverse = kv::slot<traverseLines>();
        made.tp_clear = kv::slot<clearLines>();
        made.tp_dealloc = kv::slot<releaseLines>();
        return made;
    }();
    if (!(type.tp_flags & Py_TPFLAGS_READY) && PyType_Ready(&type) < 0) return nullptr;
    return &type;
}

}  // namespace detail

// Lines 1 to 5 of a call the program runs guarded, after the node's own "try:" (line 0): the
// message cleared, the call, and on an exception the message set and the output's default value.
// Null without an error past them.
inline PyObject* guardedCallLine(int line, const char* call) {
    switch (line) {
    case 1: return PyUnicode_FromString("    self.errorMessage = ''");
    case 2: return PyUnicode_FromString(call);
    case 3: return PyUnicode_FromString("except Exception as e:");
    case 4: return PyUnicode_FromString("    self.errorMessage = str(e)");
    case 5: return PyUnicode_FromString("    result = self.outputs[0].getDefaultValue()");
    default: return nullptr;
    }
}

// A new iterator over the lines `next` makes for `node`, or null with the error set.
inline PyObject* lazyLines(PyObject* node, NextLine next) {
    PyTypeObject* type = detail::lineIteratorType();
    if (type == nullptr) return nullptr;
    auto* lines = PyObject_GC_New(detail::LineIterator, type);
    if (lines == nullptr) return nullptr;
    lines->node = Py_NewRef(node);
    lines->next = next;
    lines->step = 0;
    PyObject_GC_Track(lines);
    return reinterpret_cast<PyObject*>(lines);
}

}  // namespace kv
