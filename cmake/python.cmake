# One interpreter for build and tests: Debian's unless PYTHON says otherwise. The first python3 on
# PATH may be another installation without NumPy or pytest, and mixing two interpreters breaks imports.
if(DEFINED ENV{PYTHON} AND NOT "$ENV{PYTHON}" STREQUAL "")
  set(Python3_EXECUTABLE "$ENV{PYTHON}" CACHE FILEPATH "Interpreter to build against")
elseif(EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter to build against")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter Development.Module)

set(KALVOR_PACKAGE_ROOT "${CMAKE_BINARY_DIR}/python")
set(KALVOR_TEST_MODULE_DIR "${CMAKE_BINARY_DIR}/tests")

# The one optimisation level, for every configuration: CMake's own per-configuration level goes.
# -O3 rather than -O2: its full vectoriser cost model makes strided and reversed slice copies, integer
# sums and minima up to 1.7 times faster in bench/, and nothing measured there slower.
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  string(REGEX REPLACE "(^| )-O[0-9sg]( |$)" " " CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
endforeach()

add_library(kalvor_flags INTERFACE)
# Outside siblings' native contracts live with their stand-ins in host/ and are included the same way.
target_include_directories(kalvor_flags INTERFACE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/host")
# Single-precision results are fixed to the bit: no contraction into FMA, no fast-math, no -march.
target_compile_options(kalvor_flags INTERFACE
  -O3 -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers -Wno-cast-function-type
  -ffp-contract=off -fno-strict-aliasing -fvisibility=hidden -fvisibility-inlines-hidden)
if(KALVOR_SANITIZE)
  target_compile_options(kalvor_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
  target_link_options(kalvor_flags INTERFACE -fsanitize=address,undefined)
endif()
