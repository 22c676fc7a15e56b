# The version record of a Windows file, like Tolvane.exe's: the project's
# version, U.S. English with the Unicode code page, the target's name as the
# internal and product name, its file name, and what it is, as Explorer
# shows them.
#   marlock_version_info(TARGET FILE_TYPE DESCRIPTION)
#   FILE_TYPE: VFT_APP or VFT_DLL
function(marlock_version_info target file_type description)
  if(file_type STREQUAL "VFT_DLL")
    set(file_name ${target}.dll)
  else()
    set(file_name ${target}.exe)
  endif()
  set(version_text ${MARLOCK_VERSION_TEXT})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionInfo.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
