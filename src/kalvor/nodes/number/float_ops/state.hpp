// The module's process-wide objects: the Operation class and its table, the bound DoubleList, the
// shared operation tables, the imported helpers and the interned names.
#pragma once
#include "kalvor/data_structures/lists/core_lists.hpp"
#include "kalvor/nodes/number/float_ops.hpp"
#include "kalvor/nodes/number/float_ops/operation_table.hpp"
#include "kalvor/nodes/vectorization.hpp"
#include "kit/kit.hpp"

namespace kalvor::float_ops {

inline PyTypeObject operationType =
    kv::makeType(kv::qualified<kModule, "Operation">, sizeof(OperationObject));
inline OperationTable operationTable{};

inline core_lists::ListClass<double> doubleList;

// The function of each row of kRows, in row order, once the start-up has bound them.
inline std::array<UntypedFunction, kRows.size()> rowFunctions{};

inline kv::Constant orderedDict{kv::imported<"collections", "OrderedDict">};
// Made at start-up and published; the node reads its own references, not the module attributes.
inline PyObject* operationByName = nullptr;

namespace names {
inline kv::Constant operation{kv::intern<"operation">};
inline kv::Constant inputs{kv::intern<"inputs">};
inline kv::Constant outputs{kv::intern<"outputs">};
inline kv::Constant dataType{kv::intern<"dataType">};
inline kv::Constant floatList{kv::intern<"Float List">};
inline kv::Constant label{kv::intern<"label">};
inline kv::Constant input{kv::intern<"input">};
inline kv::Constant output{kv::intern<"output">};
inline kv::Constant newSocketEffect{kv::intern<"newSocketEffect">};
inline kv::Constant both{kv::intern<"_execute_A_B_Both">};
inline kv::Constant left{kv::intern<"_execute_A_B_Left">};
inline kv::Constant right{kv::intern<"_execute_A_B_Right">};
}  // namespace names

inline bool makeConstants() {
    return kv::makeConstants({&orderedDict, &vectorization::effectClass, &names::operation, &names::inputs,
                              &names::outputs, &names::dataType, &names::floatList, &names::label,
                              &names::input, &names::output, &names::newSocketEffect,
                              &names::both, &names::left, &names::right});
}

}  // namespace kalvor::float_ops
