// The operation groups every list class is assembled from. Each group may provide
//   fill(table)      its method-table slots,
//   protocol(type)   interpreter slots of the class (iteration, subscription, operators),
//   methods(vector)  Python methods,
//   install(type)    class-level members the module body installs after all classes exist.
// Later groups override what earlier ones filled.
#pragma once
#include "kalvor/data_structures/lists/core_lists/addition.hpp"
#include "kalvor/data_structures/lists/core_lists/aggregates.hpp"
#include "kalvor/data_structures/lists/core_lists/appending.hpp"
#include "kalvor/data_structures/lists/core_lists/comparison.hpp"
#include "kalvor/data_structures/lists/core_lists/construction.hpp"
#include "kalvor/data_structures/lists/core_lists/edge_indices_methods.hpp"
#include "kalvor/data_structures/lists/core_lists/elements.hpp"
#include "kalvor/data_structures/lists/core_lists/filling.hpp"
#include "kalvor/data_structures/lists/core_lists/item_access.hpp"
#include "kalvor/data_structures/lists/core_lists/iteration.hpp"
#include "kalvor/data_structures/lists/core_lists/matrix4x4_methods.hpp"
#include "kalvor/data_structures/lists/core_lists/memory_view.hpp"
#include "kalvor/data_structures/lists/core_lists/repetition.hpp"
#include "kalvor/data_structures/lists/core_lists/reversal.hpp"
#include "kalvor/data_structures/lists/core_lists/search.hpp"
#include "kalvor/data_structures/lists/core_lists/slices.hpp"
#include "kalvor/data_structures/lists/core_lists/storage.hpp"
#include "kalvor/data_structures/lists/core_lists/text_form.hpp"
#include "kalvor/data_structures/lists/core_lists/vector3d_methods.hpp"

#include <tuple>

namespace kalvor::core_lists {

template <class C>
using GroupsOf = std::tuple<Storage<C>, Elements<C>, MemoryViews<C>, Iteration<C>,
                            Construction<C>, Vector3DMethods<C>, Appending<C>, Addition<C>,
                            ItemAccess<C>, Slices<C>, Repetition<C>, Reversal<C>, Filling<C>,
                            TextForm<C>, Search<C>, Comparison<C>, Aggregates<C>,
                            Matrix4x4Methods<C>, EdgeIndicesMethods<C>>;

}  // namespace kalvor::core_lists
