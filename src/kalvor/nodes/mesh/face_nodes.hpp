// What the face nodes (extract face transforms, transform faces, detach faces) share: the bound
// vertex and polygon list classes, the one native check of a polygon list against a vertex list,
// the entry points taking (vertices, polygons), the nodes' own index test, their errorMessage,
// sockets, panel and class.
//
// The polygon fields are live lists a script can edit (`polygons.polyStarts[0] = 10**6`), and
// getMaxIndex can be overridden, so no read or write of these modules depends on anything but the
// check, run on the live lists right before the loop it guards, with no Python code in between.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/data_structures/lists/polygon_index_list.hpp"
#include "kit/kit.hpp"

#include <array>
#include <cstdint>

namespace kalvor::face_nodes {

using core_lists::Matrix4x4List;
using core_lists::UIntegerList;
using core_lists::Vector3DList;
using Polygons = polygon_index_list::PolygonIndexListObject;

inline core_lists::ListClass<Vector3> vectorLists;
inline polygon_index_list::PolygonIndexListClass polygonLists;

// ---- the check

enum class Verdict {
    Sound,
    Inconsistent,  // the layout: starts and lengths of different lengths, a run outside `indices`
    OutOfRange,    // an index read is not below the vertex count
};

enum class Reads {
    Runs,        // the corners of polygons 0 .. used - 1
    AllIndices,  // every entry of `indices`, polygons or not (detaching copies them all)
};

// Whether reading `polygons` as `reads` says stays inside `indices` and inside `vertexCount`
// vertices. Sums are 64-bit, so no start or length can wrap past the end.
inline Verdict check(const Polygons* polygons, Py_ssize_t used, Py_ssize_t vertexCount, Reads reads) {
    const UIntegerList* starts = polygons->polyStarts;
    const UIntegerList* lengths = polygons->polyLengths;
    const UIntegerList* indices = polygons->indices;
    if (starts->length != lengths->length || used < 0 || used > starts->length) return Verdict::Inconsistent;
    const auto vertices = static_cast<std::uint64_t>(vertexCount);
    const std::uint32_t* index = indices->data;
    bool beyond = false;
    if (reads == Reads::AllIndices) {
        for (Py_ssize_t i = 0; i < indices->length; ++i) beyond |= index[i] >= vertices;
        return beyond ? Verdict::OutOfRange : Verdict::Sound;
    }
    const auto available = static_cast<std::uint64_t>(indices->length);
    for (Py_ssize_t k = 0; k < used; ++k) {
        const std::uint64_t start = starts->data[k], length = lengths->data[k];
        if (start + length > available) return Verdict::Inconsistent;
        for (std::uint64_t j = start; j < start + length; ++j) beyond |= index[j] >= vertices;
    }
    return beyond ? Verdict::OutOfRange : Verdict::Sound;
}

// The module functions' error for a verdict other than Sound; returns the error marker.
inline PyObject* raiseFor(Verdict verdict) {
    if (verdict == Verdict::Inconsistent)
        return kv::raise(PyExc_ValueError, "polygon index list is inconsistent");
    return kv::raise(PyExc_IndexError, "polygon vertex index out of range");
}

// ---- the node

namespace names {
inline kv::Constant getMaxIndex{kv::intern<"getMaxIndex">};
inline kv::Constant noMessage{kv::intern<"">};
inline kv::Constant invalidIndices{kv::intern<"Invalid polygon indices">};
}  // namespace names

inline bool makeConstants() {
    return kv::makeConstants({&names::getMaxIndex, &names::noMessage, &names::invalidIndices});
}

// The tree's test: no polygon, or the largest index below len(vertices), the polygon count asked
// first so that getMaxIndex runs only when there is a polygon. 1 passed, 0 not, -1 with the error.
inline int passesIndexTest(PyObject* vertices, PyObject* polygons) {
    Py_ssize_t polygonCount = PyObject_Length(polygons);
    if (polygonCount <= 0) return polygonCount < 0 ? -1 : 1;
    kv::Ref largest = kv::Ref::steal(PyObject_CallMethodNoArgs(polygons, names::getMaxIndex.get()));
    if (!largest) return -1;
    Py_ssize_t vertexCount = PyObject_Length(vertices);
    kv::Ref count = vertexCount < 0 ? kv::Ref() : kv::Ref::steal(PyLong_FromSsize_t(vertexCount));
    if (!count) return -1;
    return PyObject_RichCompareBool(largest.get(), count.get(), Py_LT);
}

// ---- entry points taking (vertices, polygons)

// The node's execute; each module names its function's own parameters.
inline constexpr kv::Signature<2> executeSignature{"execute", {"vertices", "polygons"}, 2};

// Both lists, positional or by keyword, checked in order; false with TypeError.
inline bool bindLists(const kv::Signature<2>& signature, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames, Vector3DList*& vertices, Polygons*& polygons) {
    std::array<PyObject*, 2> given;
    if (!signature.bind(args, nargs, kwnames, given)) return false;
    vertices = vectorLists.argument(given[0], signature.name(0));
    polygons = vertices ? polygonLists.argument(given[1], signature.name(1)) : nullptr;
    return polygons != nullptr;
}

// What a module makes of the lists: a new object, or null with the error set or, when the polygons
// cannot be read, with none and `verdict` saying why.
using Make = PyObject*(Vector3DList* vertices, Polygons* polygons, Verdict& verdict);

// The module function: polygons that cannot be read raise.
inline PyObject* callFunction(Make* make, const kv::Signature<2>& signature, PyObject* const* args,
                              Py_ssize_t nargs, PyObject* kwnames) {
    Vector3DList* vertices = nullptr;
    Polygons* polygons = nullptr;
    if (!bindLists(signature, args, nargs, kwnames, vertices, polygons)) return nullptr;
    Verdict verdict = Verdict::Sound;
    PyObject* result = make(vertices, polygons, verdict);
    return result != nullptr || verdict == Verdict::Sound ? result : raiseFor(verdict);
}

struct NodeRun {
    Make* make;
    PyObject* (*refused)();   // the outputs for polygons the node refuses
    bool inconsistentRaises;  // a layout it cannot even copy raises rather than being refused
};

// The node's execute: errorMessage cleared, the tree's test, then `make`. Polygons that the test or
// the check refuse give "Invalid polygon indices" and the refused outputs.
inline PyObject* executeNode(PyObject* node, const NodeRun& run, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    Vector3DList* vertices = nullptr;
    Polygons* polygons = nullptr;
    if (!bindLists(executeSignature, args, nargs, kwnames, vertices, polygons) ||
        !kv::setErrorMessage(node, names::noMessage.get()))
        return nullptr;
    int passed = passesIndexTest(vertices->object(), polygons->object());
    if (passed < 0) return nullptr;
    if (passed) {
        Verdict verdict = Verdict::Sound;
        PyObject* result = run.make(vertices, polygons, verdict);
        if (result != nullptr || verdict == Verdict::Sound) return result;
        if (verdict == Verdict::Inconsistent && run.inconsistentRaises) return raiseFor(verdict);
    }
    return kv::setErrorMessage(node, names::invalidIndices.get()) ? run.refused() : nullptr;
}

// ---- the class

struct Socket {
    bool output;
    const char* dataType;
    const char* name;
    const char* identifier;
    bool dataIsModified = false;
};

template <const auto& sockets>
PyObject* pyCreate(PyObject* node, PyObject*) {
    for (const Socket& socket : sockets) {
        kv::Ref made = socket.output ? kv::newOutput(node, socket.dataType, socket.name, socket.identifier)
                       : socket.dataIsModified
                           ? kv::newInput(node, socket.dataType, socket.name, socket.identifier,
                                          {{"dataIsModified", true}})
                           : kv::newInput(node, socket.dataType, socket.name, socket.identifier);
        if (!made) return nullptr;
    }
    return kv::newNone();
}

inline PyObject* pyDraw(PyObject* node, PyObject* layout) {
    return kv::drawErrorLabel(node, layout) ? kv::newNone() : nullptr;
}

using Execute = PyObject*(PyObject* node, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

template <const auto& sockets, Execute* pyExecute, const auto& signature = executeSignature>
inline PyMethodDef nodeMethods[] = {
    {"create", kv::method<pyCreate<sockets>>(), METH_NOARGS, nullptr},
    {"draw", kv::method<pyDraw>(), METH_O, nullptr},
    {"execute", kv::method<pyExecute>(), METH_FASTCALL | METH_KEYWORDS, kv::methodDoc<signature>},
    {nullptr, nullptr, 0, nullptr},
};

// The module function, then the node class with its one property.
inline bool publish(PyObject* module, PyMethodDef* functions, const char* name, const char* label,
                    const PyMethodDef* methods) {
    return PyModule_AddFunctions(module, functions) == 0 &&
           kv::publishNodeClass(module, {.name = name,
                                         .label = label,
                                         .properties = {{"errorMessage", "StringProperty"}},
                                         .methods = methods});
}

}  // namespace kalvor::face_nodes
