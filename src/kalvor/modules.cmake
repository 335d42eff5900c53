# One line per deliverable: the module's dotted name and its sources.
set(K "${CMAKE_CURRENT_LIST_DIR}")

# List foundation
kalvor_module(kalvor.build_probe SOURCES ${K}/build_probe.cpp)
kalvor_module(kalvor.utils.lists SOURCES ${K}/utils/lists.cpp)
kalvor_module(kalvor.data_structures.lists.rawlist SOURCES ${K}/data_structures/lists/rawlist.cpp)

# Typed lists
kalvor_module(kalvor.data_structures.lists.core_lists SOURCES ${K}/data_structures/lists/core_lists.cpp)

# Math and numeric algorithms
kalvor_module(kalvor.math.number SOURCES ${K}/math/number.cpp)
kalvor_module(kalvor.math.quaternion SOURCES ${K}/math/quaternion.cpp)

# List views
kalvor_module(kalvor.data_structures.list_stubs.list_stub SOURCES ${K}/data_structures/list_stubs/list_stub.cpp)
kalvor_module(kalvor.data_structures.list_stubs.rawlist_stub SOURCES ${K}/data_structures/list_stubs/rawlist_stub.cpp)

# Polygon index lists and mesh bundles
kalvor_module(kalvor.data_structures.lists.polygon_index_list SOURCES ${K}/data_structures/lists/polygon_index_list.cpp)
kalvor_module(kalvor.data_structures.meshes.mesh_bundle SOURCES ${K}/data_structures/meshes/mesh_bundle.cpp)
