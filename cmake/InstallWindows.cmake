# What the Windows zip archive holds: the programs, Marlock.dll and the help
# file in one folder, as the programs find the DLL and the help there;
# in devel/ what a program needs to call fConvert; README.txt and the
# licence. The files are the stripped ones; their .debug files stay in the
# build.
install(TARGETS Marlock RUNTIME DESTINATION . ARCHIVE DESTINATION devel)
install(TARGETS marlock Tolvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/frontend/Tolvane.HLP DESTINATION .)
install(FILES converter/Marlock.h converter/CString.h DESTINATION devel)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(MARLOCK_ARCHITECTURE 64-bit)
else()
  set(MARLOCK_ARCHITECTURE 32-bit)
endif()
configure_file(packaging/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
# The licence, with Windows' line ends, as Notepad shows them.
configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
