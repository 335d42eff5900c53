# Native stand-ins for the add-on's outside sibling modules, built with the same kit.
set(H "${CMAKE_CURRENT_LIST_DIR}")

# List slice arithmetic.
kalvor_module(kalvor.data_structures.lists.utils SOURCES ${H}/kalvor/data_structures/lists/utils.cpp)

# Math and random stand-ins: conversions, vector, matrix and geometry primitives, seeded values.
kalvor_module(kalvor.math.conversion SOURCES ${H}/kalvor/math/conversion.cpp)
kalvor_module(kalvor.math.vector SOURCES ${H}/kalvor/math/vector.cpp)
kalvor_module(kalvor.math.matrix SOURCES ${H}/kalvor/math/matrix.cpp)
kalvor_module(kalvor.math.geometry SOURCES ${H}/kalvor/math/geometry.cpp)
kalvor_module(kalvor.algorithms.random SOURCES ${H}/kalvor/algorithms/random.cpp)

# The falloff evaluator.
kalvor_module(kalvor.data_structures.falloffs.evaluation SOURCES ${H}/kalvor/data_structures/falloffs/evaluation.cpp)
