# CLI11 and nlohmann-json are header-only: the build machine's copies serve
# every target. When cross-building they are reached through a folder of
# their own, as the build machine's /usr/include would hide the target's C
# library headers.
function(marlock_host_headers variable header)
  if(CMAKE_CROSSCOMPILING)
    find_path(host_dir ${header} PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    get_filename_component(top ${header} DIRECTORY)
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/host-headers)
    file(CREATE_LINK ${host_dir}/${top} ${CMAKE_CURRENT_BINARY_DIR}/host-headers/${top} SYMBOLIC)
    set(${variable} ${CMAKE_CURRENT_BINARY_DIR}/host-headers CACHE PATH "${header}'s folder")
    unset(host_dir CACHE)
  endif()
  find_path(${variable} ${header} REQUIRED)
endfunction()
