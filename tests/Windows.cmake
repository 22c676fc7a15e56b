# The test suites of the Windows build (included from CMakeLists.txt here).
# Cross-built, GoogleTest comes from its Debian source package and is built
# along; the suites of the library and of the command-line tool run under
# wine64 through the toolchain's emulator (cmake/toolchains/wine-run), each
# as one test, since every start of wine takes a moment. The 32-bit build has
# no emulator: its suites are built, not run.
if(CMAKE_CROSSCOMPILING)
  set(MARLOCK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest's source, built for the target (Debian package googletest)")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE) # it has Windows threads of its own
  add_subdirectory(${MARLOCK_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

# What the suites need on Windows besides their sources: standard error in
# binary mode and the library's fatal messages on it (WindowsConsole.cpp).
add_library(marlock_test_console OBJECT WindowsConsole.cpp)
target_link_libraries(marlock_test_console PRIVATE MarlockPlatform)

add_executable(marlock_tests ${marlock_test_sources}
  $<TARGET_OBJECTS:marlock_test_console>)
target_link_libraries(marlock_tests PRIVATE marlock_core GTest::gtest_main)

# The tool is found beside the test program (both go to the build's bin/).
add_executable(marlock_cli_tests CliTest.cpp CliInspectTest.cpp CliDiffTest.cpp CliJsonTest.cpp
  CliSymbolsTest.cpp CliMapTest.cpp CliImageTest.cpp CliWholeFileTest.cpp
  ${PROJECT_SOURCE_DIR}/bench/AomfGenerator.cpp
  $<TARGET_OBJECTS:marlock_test_console>)
target_link_libraries(marlock_cli_tests PRIVATE marlock_core GTest::gtest_main)
target_include_directories(marlock_cli_tests PRIVATE ${NLOHMANN_JSON_INCLUDE_DIR}
  ${PROJECT_SOURCE_DIR}/bench ${MARLOCK_VERSION_INCLUDE_DIR})
# The tests run under wine, whose drive Z: is the build machine's root.
target_compile_definitions(marlock_cli_tests PRIVATE MARLOCK_BINARY="$<TARGET_FILE_NAME:marlock>"
  MARLOCK_EXAMPLE_AOF="Z:${PROJECT_SOURCE_DIR}/examples/blink.aof")
add_dependencies(marlock_cli_tests marlock)
# The tool's handler of console events, tested in place: wine sends those
# events to no other process.
target_sources(marlock_cli_tests PRIVATE ${PROJECT_SOURCE_DIR}/cli/Files.cpp
               ${PROJECT_SOURCE_DIR}/cli/Interrupt.cpp)
target_include_directories(marlock_cli_tests PRIVATE ${PROJECT_SOURCE_DIR}/cli)

# The dialog logic with its scripted toolkit.
add_executable(tolvane_tests FrontendTest.cpp)
target_link_libraries(tolvane_tests PRIVATE tolvane_logic tolvane_help_topics GTest::gtest_main)

# The compiled resources of Tolvane.exe agree with the tables they were
# written from; its main dialog keeps its size under its manifest; the three
# shipped files carry their version records.
add_executable(tolvane_resource_tests TolvaneResourceTest.cpp)
target_link_libraries(tolvane_resource_tests PRIVATE tolvane_logic GTest::gtest_main version)
target_compile_definitions(tolvane_resource_tests PRIVATE
  TOLVANE_PROGRAM="$<TARGET_FILE_NAME:Tolvane>"
  MARLOCK_LIBRARY="$<TARGET_FILE_NAME:Marlock>"
  MARLOCK_TOOL="$<TARGET_FILE_NAME:marlock>")
add_dependencies(tolvane_resource_tests Tolvane marlock)

# The Win32 backend on real windows.
add_executable(tolvane_win32_tests TolvaneWin32Test.cpp)
target_link_libraries(tolvane_win32_tests PRIVATE tolvane_win32 GTest::gtest_main)

find_program(MARLOCK_OBJDUMP NAMES ${CMAKE_OBJDUMP} objdump)
if(CMAKE_CROSSCOMPILING_EMULATOR OR NOT CMAKE_CROSSCOMPILING)
  foreach(suite marlock_tests marlock_cli_tests tolvane_tests tolvane_resource_tests
          tolvane_win32_tests)
    add_test(NAME ${suite} COMMAND ${suite} --gtest_brief=1)
    set_tests_properties(${suite} PROPERTIES TIMEOUT 900)
  endforeach()
endif()
# The resource suite creates the main dialog, and the backend's suite its
# windows, for which wine needs an X display: a virtual one. They run alone,
# as the wine programs running beside them would share wine's desktop with
# them, made without a display.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set_target_properties(tolvane_resource_tests tolvane_win32_tests PROPERTIES
    CROSSCOMPILING_EMULATOR
    "xvfb-run;-a;-s;-screen 0 1024x768x24 -nolisten tcp;${CMAKE_CROSSCOMPILING_EMULATOR}")
  set_tests_properties(tolvane_resource_tests tolvane_win32_tests PROPERTIES RUN_SERIAL TRUE)
endif()

# Marlock.dll exports fConvert alone, and Tolvane.exe imports it from there
# when it is loaded; the three files are shipped without debug information.
# Checked on the files themselves, for both architectures.
add_test(NAME MarlockDllExportsOnlyFConvert
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/windows_exports.sh ${MARLOCK_OBJDUMP}
          $<TARGET_FILE:Marlock> $<TARGET_FILE:Tolvane> $<TARGET_FILE:marlock>)

# ASLR, DEP and no link time in the headers of the shipped files.
add_test(NAME WindowsFilesAreHardened
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/pe_flags.sh ${MARLOCK_OBJDUMP}
          $<TARGET_FILE:Marlock> $<TARGET_FILE:Tolvane> $<TARGET_FILE:marlock>)

# The program file's icon at every size Explorer shows, the dialogs' icons
# as they were.
add_test(NAME TolvaneExeIcons
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/exe_icons.sh $<TARGET_FILE:Tolvane>)

# Tolvane.exe on a virtual screen under wine, in a wine prefix of its own:
# the main dialog and its About box, help from both, the controls' pop-ups,
# closing with the help open, and no help file; screenshots land in
# artefacts/.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(TOLVANE_ARTEFACTS ${PROJECT_BINARY_DIR}/artefacts)
  file(MAKE_DIRECTORY ${TOLVANE_ARTEFACTS})
  # A screen with room for the help window beside the dialogs.
  add_test(NAME TolvaneExeUnderWine
    COMMAND xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp"
            sh ${CMAKE_CURRENT_SOURCE_DIR}/tolvane_wine.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:Tolvane> ${TOLVANE_ARTEFACTS})
  set_tests_properties(TolvaneExeUnderWine PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
