# One line per deliverable: the module's dotted name and its sources.
set(K "${CMAKE_CURRENT_LIST_DIR}")

# List foundation
kalvor_module(kalvor.build_probe SOURCES ${K}/build_probe.cpp)
kalvor_module(kalvor.utils.lists SOURCES ${K}/utils/lists.cpp)
kalvor_module(kalvor.data_structures.lists.rawlist SOURCES ${K}/data_structures/lists/rawlist.cpp)

# Typed lists; their classes compile in groups side by side, one file per group
file(GLOB KALVOR_CORE_LIST_GROUPS CONFIGURE_DEPENDS "${K}/data_structures/lists/core_lists/*.cpp")
kalvor_module(kalvor.data_structures.lists.core_lists SOURCES ${K}/data_structures/lists/core_lists.cpp ${KALVOR_CORE_LIST_GROUPS})

# Math and numeric algorithms
kalvor_module(kalvor.math.number SOURCES ${K}/math/number.cpp)
kalvor_module(kalvor.math.quaternion SOURCES ${K}/math/quaternion.cpp)

# List views
kalvor_module(kalvor.data_structures.list_stubs.list_stub SOURCES ${K}/data_structures/list_stubs/list_stub.cpp)
kalvor_module(kalvor.data_structures.list_stubs.rawlist_stub SOURCES ${K}/data_structures/list_stubs/rawlist_stub.cpp)

# Orientation forms, list math, matrix builder
kalvor_module(kalvor.math.orientation_forms SOURCES ${K}/math/orientation_forms.cpp)
kalvor_module(kalvor.math.list_math SOURCES ${K}/math/list_math.cpp)
kalvor_module(kalvor.algorithms.matrix_builder SOURCES ${K}/algorithms/matrix_builder.cpp)

# Direction rotation, value noise, string hash
kalvor_module(kalvor.algorithms.rotations.direction_rotation SOURCES ${K}/algorithms/rotations/direction_rotation.cpp)
kalvor_module(kalvor.algorithms.value_noise SOURCES ${K}/algorithms/value_noise.cpp)
kalvor_module(kalvor.algorithms.hashing.string_hash SOURCES ${K}/algorithms/hashing/string_hash.cpp)

# Interpolation
kalvor_module(kalvor.data_structures.interpolation_core SOURCES ${K}/data_structures/interpolation_core.cpp)
kalvor_module(kalvor.algorithms.interpolations.implementations SOURCES ${K}/algorithms/interpolations/implementations.cpp)
kalvor_module(kalvor.algorithms.interpolations.presets SOURCES ${K}/algorithms/interpolations/presets.cpp)

# Falloffs
kalvor_module(kalvor.data_structures.falloffs.falloff_core SOURCES ${K}/data_structures/falloffs/falloff_core.cpp)
kalvor_module(kalvor.nodes.falloff.uniform_falloff SOURCES ${K}/nodes/falloff/uniform_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.jitter_falloff SOURCES ${K}/nodes/falloff/jitter_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.seeded_falloff SOURCES ${K}/nodes/falloff/seeded_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.radial_falloff SOURCES ${K}/nodes/falloff/radial_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.table_falloff SOURCES ${K}/nodes/falloff/table_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.lag_falloff SOURCES ${K}/nodes/falloff/lag_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.reshape_falloff SOURCES ${K}/nodes/falloff/reshape_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.eased_falloff SOURCES ${K}/nodes/falloff/eased_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.blend_falloffs SOURCES ${K}/nodes/falloff/blend_falloffs.cpp)
kalvor_module(kalvor.nodes.falloff.index_pattern_falloff SOURCES ${K}/nodes/falloff/index_pattern_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.axial_falloff SOURCES ${K}/nodes/falloff/axial_falloff.cpp)
kalvor_module(kalvor.nodes.falloff.object_driven_falloff SOURCES ${K}/nodes/falloff/object_driven_falloff.cpp)

# Polygon index lists and mesh bundles
kalvor_module(kalvor.data_structures.lists.polygon_index_list SOURCES ${K}/data_structures/lists/polygon_index_list.cpp)
kalvor_module(kalvor.data_structures.meshes.mesh_bundle SOURCES ${K}/data_structures/meshes/mesh_bundle.cpp)

# Vector nodes
kalvor_module(kalvor.nodes.vector.list_op_helpers SOURCES ${K}/nodes/vector/list_op_helpers.cpp)
kalvor_module(kalvor.nodes.vector.vector_ops SOURCES ${K}/nodes/vector/vector_ops.cpp)
kalvor_module(kalvor.nodes.vector.random_triple SOURCES ${K}/nodes/vector/random_triple.cpp)
kalvor_module(kalvor.nodes.vector.displace_vectors SOURCES ${K}/nodes/vector/displace_vectors.cpp)

# Number and boolean nodes
kalvor_module(kalvor.nodes.number.float_ops SOURCES ${K}/nodes/number/float_ops.cpp)
# Its written-out loops round (floor, ceil) and take roots with vector instructions, which the
# compiler uses only when it may assume no floating-point trap is enabled and errno unread; none
# is, nothing reads it, and the results are the same.
target_compile_options(kalvor.nodes.number.float_ops PRIVATE -fno-trapping-math -fno-math-errno)
kalvor_module(kalvor.nodes.number.random_scalar SOURCES ${K}/nodes/number/random_scalar.cpp)
kalvor_module(kalvor.nodes.number.range_remap SOURCES ${K}/nodes/number/range_remap.cpp)
kalvor_module(kalvor.nodes.number.scalar_range SOURCES ${K}/nodes/number/scalar_range.cpp)
kalvor_module(kalvor.nodes.boolean.scalar_to_boolean SOURCES ${K}/nodes/boolean/scalar_to_boolean.cpp)

# Splines
kalvor_module(kalvor.data_structures.splines.spline_core SOURCES ${K}/data_structures/splines/spline_core.cpp)
kalvor_module(kalvor.data_structures.splines.linear_spline SOURCES ${K}/data_structures/splines/linear_spline.cpp)
kalvor_module(kalvor.data_structures.splines.cubic_spline SOURCES ${K}/data_structures/splines/cubic_spline.cpp)
kalvor_module(kalvor.data_structures.splines.curve_export SOURCES ${K}/data_structures/splines/curve_export.cpp)

# Mesh and spline nodes
kalvor_module(kalvor.nodes.mesh.replicate_mesh_bundle SOURCES ${K}/nodes/mesh/replicate_mesh_bundle.cpp)
kalvor_module(kalvor.nodes.spline.edges_to_splines SOURCES ${K}/nodes/spline/edges_to_splines.cpp)
kalvor_module(kalvor.nodes.mesh.extract_face_transforms SOURCES ${K}/nodes/mesh/extract_face_transforms.cpp)
kalvor_module(kalvor.nodes.mesh.transform_faces SOURCES ${K}/nodes/mesh/transform_faces.cpp)
kalvor_module(kalvor.nodes.mesh.detach_faces SOURCES ${K}/nodes/mesh/detach_faces.cpp)

# Matrix and object nodes
kalvor_module(kalvor.nodes.matrix.shift_matrix SOURCES ${K}/nodes/matrix/shift_matrix.cpp)
kalvor_module(kalvor.nodes.object.object_transform_output SOURCES ${K}/nodes/object/object_transform_output.cpp)
kalvor_module(kalvor.nodes.matrix.merge_matrices SOURCES ${K}/nodes/matrix/merge_matrices.cpp)
kalvor_module(kalvor.nodes.matrix.displace_matrices SOURCES ${K}/nodes/matrix/displace_matrices.cpp)

# Mesh generation
kalvor_module(kalvor.algorithms.mesh_generation.line SOURCES ${K}/algorithms/mesh_generation/line.cpp)
kalvor_module(kalvor.algorithms.mesh_generation.revolve SOURCES ${K}/algorithms/mesh_generation/revolve.cpp)
kalvor_module(kalvor.algorithms.mesh_generation.loft SOURCES ${K}/algorithms/mesh_generation/loft.cpp)

# List algorithms
kalvor_module(kalvor.algorithms.lists.repeat SOURCES ${K}/algorithms/lists/repeat.cpp)
kalvor_module(kalvor.algorithms.lists.reverse SOURCES ${K}/algorithms/lists/reverse.cpp)
kalvor_module(kalvor.algorithms.lists.shuffle SOURCES ${K}/algorithms/lists/shuffle.cpp)
kalvor_module(kalvor.algorithms.lists.sample SOURCES ${K}/algorithms/lists/sample.cpp)
