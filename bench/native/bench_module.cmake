# Native loops for the benchmarks, built beside the package like the test module.
file(GLOB KALVOR_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
kalvor_module(_kvbench OUTPUT_ROOT "${CMAKE_BINARY_DIR}/bench" SOURCES ${KALVOR_BENCH_SOURCES})
# Native loops over the interpolation curves, a module of their own.
kalvor_module(_kvbench_curves OUTPUT_ROOT "${CMAKE_BINARY_DIR}/bench" SOURCES ${CMAKE_CURRENT_LIST_DIR}/curves/interpolation.cpp)
