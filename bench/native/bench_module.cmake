# Native loops for the benchmarks, built beside the package like the test module.
file(GLOB KALVOR_BENCH_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
kalvor_module(_kvbench OUTPUT_ROOT "${CMAKE_BINARY_DIR}/bench" SOURCES ${KALVOR_BENCH_SOURCES})
