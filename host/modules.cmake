# Native stand-ins for the add-on's outside sibling modules, built with the same kit.
set(H "${CMAKE_CURRENT_LIST_DIR}")

kalvor_module(kalvor.data_structures.lists.utils SOURCES ${H}/kalvor/data_structures/lists/utils.cpp)
