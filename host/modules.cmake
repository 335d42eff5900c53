# Native stand-ins for the add-on's outside sibling modules, built with the same kit.
set(H "${CMAKE_CURRENT_LIST_DIR}")

# List slice arithmetic.
kalvor_module(kalvor.data_structures.lists.utils SOURCES ${H}/kalvor/data_structures/lists/utils.cpp)

# Math and random stand-ins: conversions, vector, matrix and geometry primitives, seeded values.
kalvor_module(kalvor.math.conversion SOURCES ${H}/kalvor/math/conversion.cpp)
