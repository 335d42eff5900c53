# The native test module: binds the system's types and functions exactly as a sibling module would
# and exposes native-only operations to pytest. Built beside the package, never inside it.
file(GLOB KALVOR_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
kalvor_module(_kvtest OUTPUT_ROOT "${KALVOR_TEST_MODULE_DIR}" SOURCES ${KALVOR_TEST_SOURCES})
target_include_directories(_kvtest PRIVATE "${CMAKE_CURRENT_LIST_DIR}")
# Compiled as the modules whose written-out loops it runs are.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/float_kernels.cpp" PROPERTIES COMPILE_OPTIONS "-fno-trapping-math;-fno-math-errno")
