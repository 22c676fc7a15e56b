# What `cmake --install` and the Debian packages put on a Linux system, in
# two components: runtime (the package marlock) and dev (marlock-dev).

# The tool with its manual page and the library; for programs that call
# fConvert, the header, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)
install(TARGETS Marlock MarlockPlatform EXPORT MarlockTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS marlock RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES converter/Marlock.h converter/CString.h platform/MessagePresenter.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/marlock COMPONENT dev)
install(EXPORT MarlockTargets NAMESPACE Marlock::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Marlock COMPONENT dev)
configure_package_config_file(cmake/MarlockConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MarlockConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Marlock)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/MarlockConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MarlockConfig.cmake
  ${PROJECT_BINARY_DIR}/MarlockConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Marlock COMPONENT dev)
configure_file(cmake/marlock.pc.in ${PROJECT_BINARY_DIR}/marlock.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/marlock.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Manual pages and the changelog are installed compressed, as Debian wants
# them; -n leaves the time out, so that two builds give the same bytes.
function(marlock_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9 -n -c ${source} > ${output}
    DEPENDS ${source} VERBATIM)
endfunction()
# The manual pages carry the project's version.
configure_file(${PROJECT_SOURCE_DIR}/cli/marlock.1.in ${PROJECT_BINARY_DIR}/marlock.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/frontend/Tolvane.1.in ${PROJECT_BINARY_DIR}/Tolvane.1 @ONLY)
marlock_gzip(${PROJECT_BINARY_DIR}/marlock.1 ${PROJECT_BINARY_DIR}/marlock.1.gz)
marlock_gzip(${PROJECT_BINARY_DIR}/Tolvane.1 ${PROJECT_BINARY_DIR}/Tolvane.1.gz)
marlock_gzip(${PROJECT_SOURCE_DIR}/packaging/debian/changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/marlock.1.gz
  ${PROJECT_BINARY_DIR}/Tolvane.1.gz ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/marlock.1.gz ${PROJECT_BINARY_DIR}/Tolvane.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
# `man tolvane` finds the page of the lower-case command.
install(CODE "
  set(page \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/tolvane.1.gz\")
  message(STATUS \"Installing: \${page} -> Tolvane.1.gz\")
  file(CREATE_LINK Tolvane.1.gz \"\${page}\" SYMBOLIC)" COMPONENT runtime)
# Where lintian is wrong about this package, with the reason.
install(FILES packaging/debian/marlock.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME marlock COMPONENT runtime)
# Each package carries its copyright and changelog.
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz packaging/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marlock COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz packaging/debian/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/marlock-dev COMPONENT dev)

# The dialog program Tolvane: the program with its help book beside it in a
# folder of its own (the program finds the book by its own name, and a book
# is no program), called through a link in the programs' folder; a desktop
# entry with its icon.
set(MARLOCK_TOLVANE_DIR lib/marlock)
if(CMAKE_INSTALL_RPATH)
  file(RELATIVE_PATH libraries_from_tolvane /${MARLOCK_TOLVANE_DIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(Tolvane PROPERTIES INSTALL_RPATH "$ORIGIN/${libraries_from_tolvane}")
endif()
install(TARGETS Tolvane RUNTIME DESTINATION ${MARLOCK_TOLVANE_DIR} COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/frontend/Tolvane.HLP
  DESTINATION ${MARLOCK_TOLVANE_DIR} COMPONENT runtime)
# The program's name, and in lower case as users type it.
file(RELATIVE_PATH tolvane_link_target /${CMAKE_INSTALL_BINDIR} /${MARLOCK_TOLVANE_DIR}/Tolvane)
foreach(name Tolvane tolvane)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${name}\")
    message(STATUS \"Installing: \${link} -> ${tolvane_link_target}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ${tolvane_link_target} \"\${link}\" SYMBOLIC)" COMPONENT runtime)
endforeach()
# On the desktop: the menu entry, which opens .aof files; the file types;
# what software centres show.
install(FILES frontend/resources/org.marlock.Tolvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
install(FILES frontend/resources/marlock.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages COMPONENT runtime)
install(FILES frontend/resources/org.marlock.Tolvane.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT runtime)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_BINARY_DIR}/frontend/icons/tolvane-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME tolvane.png COMPONENT runtime)
endforeach()
install(FILES frontend/resources/icons/tolvane.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT runtime)
