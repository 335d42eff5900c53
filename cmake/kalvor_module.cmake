# kalvor_module(kalvor.utils.lists SOURCES a.cpp b.cpp)
# Builds one extension module at its dotted name inside the package tree build/python.
function(kalvor_module dotted)
  cmake_parse_arguments(ARG "" "OUTPUT_ROOT" "SOURCES" ${ARGN})
  if(NOT ARG_OUTPUT_ROOT)
    set(ARG_OUTPUT_ROOT "${KALVOR_PACKAGE_ROOT}")
  endif()
  string(REPLACE "." ";" parts "${dotted}")
  list(POP_BACK parts leaf)
  list(JOIN parts "/" subdir)
  Python3_add_library(${dotted} MODULE WITH_SOABI ${ARG_SOURCES})
  target_link_libraries(${dotted} PRIVATE kalvor_flags)
  set_target_properties(${dotted} PROPERTIES
    OUTPUT_NAME "${leaf}"
    LIBRARY_OUTPUT_DIRECTORY "${ARG_OUTPUT_ROOT}/${subdir}")
  add_dependencies(${dotted} kalvor_host_files)
endfunction()
