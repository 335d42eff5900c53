// The eleven operations in key order, their native functions bound by name, and the module tables
// built from them.
#pragma once
#include "kalvor/nodes/vector/vector_ops/operation.hpp"

#include <iterator>

namespace kalvor::vector_ops {

// Lines 2 and 3 of the three-line expressions continue inside "Vector((" after 24 blanks.
#define KV_VECTOR_OPS_NEXT_LINE "\n                        "
// sizeof counts the newline, the 24 blanks and the closing null: 26 in all.
static_assert(sizeof(KV_VECTOR_OPS_NEXT_LINE) == 1 + 1 + 24);

struct OperationRow {
    const char* name;
    const char* label;
    // Serves twice: kindOf reads it to choose the signature under which the function is bound, and
    // the record keeps it as its type text. It must therefore fit the function's real signature.
    const char* type;
    const char* function;  // the name in kalvor.math.vector
    const char* expression;
};

// A row's position is its key in operations and the number in operationItems, from 0 for Add to 10
// for Snap. Inserting a row renumbers those after it, while the names stay valid in
// operationByName.
inline constexpr OperationRow kOperations[] = {
    {"Add", "A + B", "vA_vB", "addVec3", "result = a + b"},
    {"Subtract", "A - B", "vA_vB", "subVec3", "result = a - b"},
    {"Multiply", "A * B", "vA_vB", "multVec3",
     "result = Vector((a[0] * b[0], a[1] * b[1], a[2] * b[2]))"},
    {"Divide", "A / B", "vA_vB", "divideVec3",
     "result = Vector((a[0] / b[0] if b[0] != 0 else 0," KV_VECTOR_OPS_NEXT_LINE
     "a[1] / b[1] if b[1] != 0 else 0," KV_VECTOR_OPS_NEXT_LINE
     "a[2] / b[2] if b[2] != 0 else 0))"},
    {"Cross", "A x B", "vA_vB", "crossVec3", "result = a.cross(b)"},
    {"Project", "A project B", "vA_vB", "projectVec3", "result = a.project(b)"},
    {"Reflect", "A reflect B", "vA_vB", "reflectVec3", "result = a.reflect(b)"},
    {"Normalize", "normalize A", "vA_fLength", "normalizeLengthVec3",
     "result = a.normalized() * length"},
    {"Scale", "scale A", "vA_fFactor", "scaleVec3", "result = a * factor"},
    {"Absolute", "abs A", "vA", "absoluteVec3",
     "result = Vector((abs(a[0]), abs(a[1]), abs(a[2])))"},
    {"Snap", "snap A", "vA_vStep", "snapVec3",
     "result = Vector((round(a.x / step.x) * step.x if step.x != 0 else a.x," KV_VECTOR_OPS_NEXT_LINE
     "round(a.y / step.y) * step.y if step.y != 0 else a.y," KV_VECTOR_OPS_NEXT_LINE
     "round(a.z / step.z) * step.z if step.z != 0 else a.z))"},
};

#undef KV_VECTOR_OPS_NEXT_LINE

inline constexpr std::size_t kOperationCount = std::size(kOperations);

// search text -> operation name
inline constexpr std::pair<const char*, const char*> kSearchItems[] = {
    {"Add Vectors", "Add"},           {"Scale Vector", "Scale"},
    {"Subtract Vectors", "Subtract"}, {"Multiply Vectors", "Multiply"},
    {"Normalize Vector", "Normalize"},
};

// The functions of kOperations, in its order.
inline void* boundFunctions[kOperationCount] = {};

// Looks the function up as type F and stores it as a void pointer, which functionOf later casts
// back to the same F by the record's kind. On failure out keeps its old value.
template <class F>
bool bindAs(kv::Sibling& module, const char* name, void*& out) {
    F* function = nullptr;
    if (!module.function(name, function)) return false;
    noteBound(name, function);
    out = reinterpret_cast<void*>(function);
    return true;
}

inline bool bindVectorFunctions() {
    kv::Sibling module(vector::kModule);
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        const OperationRow& row = kOperations[i];
        bool bound = false;
        // The signature to ask for follows from the row's text: "vA_fLength" gives VectorFloat, so
        // normalizeLengthVec3 is bound as a VectorFloatFunction. A row of kind None leaves bound
        // false and ends the binding.
        switch (kindOf(std::string_view(row.type))) {
        case FunctionKind::SingleVector:
            bound = bindAs<SingleVectorFunction>(module, row.function, boundFunctions[i]);
            break;
        case FunctionKind::DoubleVector:
            bound = bindAs<DoubleVectorFunction>(module, row.function, boundFunctions[i]);
            break;
        case FunctionKind::VectorFloat:
            bound = bindAs<VectorFloatFunction>(module, row.function, boundFunctions[i]);
            break;
        case FunctionKind::None: break;
        }
        if (!bound) return false;
    }
    return true;
}

// ---- the module tables, made in this order once the siblings are bound

inline PyObject* makeOperations() {
    kv::Ref operations = kv::Ref::steal(PyDict_New());
    if (!operations) return nullptr;
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        const OperationRow& row = kOperations[i];
        // Copies the pointers out of boundFunctions, so bindVectorFunctions has to have succeeded
        // first; otherwise the records would have no function.
        kv::Ref made = newOperation(row.name, row.label, row.type, row.expression, boundFunctions[i]);
        kv::Ref key = kv::Ref::steal(PyLong_FromSize_t(i));
        if (!made || !key || PyDict_SetItem(operations.get(), key.get(), made.get()) < 0) return nullptr;
    }
    return operations.release();
}

// Has to be made before operationItems and operationByName, whose makers read the records through
// operationAt.
inline kv::Constant operations{makeOperations};

// The record of key i.
inline OperationObject* operationAt(std::size_t i) {
    kv::Ref key = kv::Ref::steal(PyLong_FromSize_t(i));
    // The record is borrowed from the dict, which keeps it alive; callers must not release it.
    return key ? record(PyDict_GetItemWithError(operations.get(), key.get())) : nullptr;
}

// (name, name, label, key): the enum items of the node's operation property.
inline PyObject* makeOperationItems() {
    kv::Ref items = kv::Ref::steal(PyList_New(0));
    if (!items) return nullptr;
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        OperationObject* op = operationAt(i);
        if (op == nullptr) return nullptr;
        // Key 0 gives ("Add", "Add", "A + B", 0). "O" adds a reference for each borrowed text, and
        // "n" reads a Py_ssize_t, hence the cast.
        kv::Ref item = kv::Ref::steal(Py_BuildValue("(OOOn)", op->name, op->name, op->label,
                                                    static_cast<Py_ssize_t>(i)));
        if (!item || PyList_Append(items.get(), item.get()) < 0) return nullptr;
    }
    return items.release();
}

inline kv::Constant operationItems{makeOperationItems};

// Maps each name to the very record that operations holds, not to a copy, so "Add" and key 0 lead
// to one object. A name used twice would keep only the later row.
inline PyObject* makeOperationByName() {
    kv::Ref byName = kv::Ref::steal(PyDict_New());
    if (!byName) return nullptr;
    for (std::size_t i = 0; i < kOperationCount; ++i) {
        OperationObject* op = operationAt(i);
        if (op == nullptr ||
            PyDict_SetItem(byName.get(), op->name, reinterpret_cast<PyObject*>(op)) < 0)
            return nullptr;
    }
    return byName.release();
}

inline kv::Constant operationByName{makeOperationByName};

// Each value has to be a name from kOperations, as that is what operationByName is keyed by. The
// search text is free and can differ: "Scale Vector" leads to "Scale".
inline PyObject* makeSearchItems() {
    kv::Ref items = kv::Ref::steal(PyDict_New());
    if (!items) return nullptr;
    for (const auto& [text, name] : kSearchItems) {
        kv::Ref value = kv::Ref::steal(PyUnicode_InternFromString(name));
        if (!value || PyDict_SetItemString(items.get(), text, value.get()) < 0) return nullptr;
    }
    return items.release();
}

inline kv::Constant searchItems{makeSearchItems};

}  // namespace kalvor::vector_ops
