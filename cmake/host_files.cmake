# The stand-in host's Python files (bpy, mathutils, the add-on's package files) are copied into
# build/python beside the native modules, so PYTHONPATH=build/python is all a caller needs.
file(GLOB_RECURSE KALVOR_HOST_PY CONFIGURE_DEPENDS RELATIVE "${PROJECT_SOURCE_DIR}/host"
  "${PROJECT_SOURCE_DIR}/host/*.py")
set(copied "")
foreach(rel IN LISTS KALVOR_HOST_PY)
  set(src "${PROJECT_SOURCE_DIR}/host/${rel}")
  set(dst "${KALVOR_PACKAGE_ROOT}/${rel}")
  add_custom_command(OUTPUT "${dst}" DEPENDS "${src}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${src}" "${dst}" VERBATIM)
  list(APPEND copied "${dst}")
endforeach()
add_custom_target(kalvor_host_files ALL DEPENDS ${copied})
