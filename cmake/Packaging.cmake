# The Debian packages, made by CPack (scripts/package runs it; it makes the
# Windows zips and installers itself, from the installed files).
set(CPACK_PACKAGE_NAME marlock)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Marlock developers")
set(CPACK_PACKAGE_CONTACT "Marlock developers <marlock@example.org>")
# Each package's description: its summary line, then the text.
set(marlock_description
"converter of Raisonance XA object files (AOMF) to OMF XA files
marlock converts object files of the Raisonance tool chain for the XA
processor family (AOMF, .aof) into the OMF XA files (.abs) that debuggers and
emulators of that family load, and dumps and checks files of both formats.
Tolvane is a small dialog that does the same conversion. The package also
holds the library libMarlock, whose function fConvert converts one file;
marlock-dev holds what programs that call it are built with.")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)

# Two packages: marlock, what users run (the tool, the dialog and the
# library they load), and marlock-dev, what programs that call fConvert
# are built with.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME marlock)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${marlock_description}")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME marlock-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "marlock (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "converter of Raisonance XA object files to OMF XA files - development files
What programs that convert files through fConvert of the library
libMarlock are built with: the header Marlock.h, the link libMarlock.so,
the CMake package Marlock (target Marlock::Marlock) and the pkg-config
file marlock.")
# The dependencies come out of the binaries (dpkg-shlibdeps). The package
# tells others which version of the libraries they need, and which of their
# symbols came when (packaging/debian/shlibs and symbols, kept by hand: a
# change of the exported symbols is a change of the interface). The
# libraries go to the system's library directory: dpkg runs ldconfig once
# after all packages of an installation, through its trigger, and no
# maintainer script of ours runs it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/triggers
  ${PROJECT_SOURCE_DIR}/packaging/debian/shlibs
  ${PROJECT_SOURCE_DIR}/packaging/debian/symbols)
include(CPack)
