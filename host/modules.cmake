# Native stand-ins for the add-on's outside sibling modules, built with the same kit.
set(H "${CMAKE_CURRENT_LIST_DIR}")

# Math and random stand-ins: conversions, vector, matrix and geometry primitives, seeded values.
kalvor_module(kalvor.math.conversion SOURCES ${H}/kalvor/math/conversion.cpp)
