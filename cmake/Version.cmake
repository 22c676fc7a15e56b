# The version, said once in project() of the top CMakeLists.txt, in every
# form the files take it:
#   MARLOCK_VERSION_PARTS  2,3,1,3     (Windows version records)
#   MARLOCK_VERSION_TEXT   2.03.01.03  (their text: every part but the first
#                                       with two digits)
# and, configured into the build folder's include/, MarlockVersion.h with
# the same as MARLOCK_VERSION, MARLOCK_VERSION_PARTS and
# MARLOCK_VERSION_TEXT for the sources, resources and tests.
set(MARLOCK_VERSION_PARTS
  "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
set(MARLOCK_VERSION_TEXT ${PROJECT_VERSION_MAJOR})
foreach(part ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  if(part LESS 10)
    set(part 0${part})
  endif()
  string(APPEND MARLOCK_VERSION_TEXT .${part})
endforeach()
set(MARLOCK_VERSION_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/MarlockVersion.h.in
  ${MARLOCK_VERSION_INCLUDE_DIR}/MarlockVersion.h @ONLY)
