# A shipped Windows file without its debug information: it is linked through
# separate_debug_info.sh, which then moves the debug sections to FILE.debug
# beside it, strips the file of them and of its symbols, and adds a
# .gnu_debuglink naming FILE.debug, where a debugger finds them. A linker
# launcher rather than a POST_BUILD command, as CMake (3.25) attaches those
# only to targets of the calling directory.
function(marlock_separate_debug_info target)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/separate_debug_info.sh)
  set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER
    sh ${script} ${CMAKE_OBJCOPY} ${CMAKE_STRIP})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
