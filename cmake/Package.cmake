# The Debian package: `cmake --build BUILD --target package` writes
# BUILD/korchid_VERSION_ARCH.deb with what `cmake --install` installs under /usr, and the
# copyright, changelog and compressed man pages Debian asks for (deb-files.cmake adds them).
# Its dependencies come from the programs themselves (dpkg-shlibdeps), also in a cross build.
set(KORCHID_MAINTAINER "K-ORCHID maintainers <maintainers@users.noreply.c-seed-cbfb3260.example>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korchid)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "K-ORCHID")
set(CPACK_PACKAGE_CONTACT "${KORCHID_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "K-ORCHID bulletin board intro with FM music")
# The long description: CPack puts the summary above it, indents it and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION
    "An advertisement intro for the bulletin board system K-ORCHID, as it ran on a
386 with a VGA card and an OPL2 FM sound card: a light travels over a
bump-mapped wave surface in mode 13h (320 x 200, 256 colours, 70 Hz), the
board's name and number stand out as relief, caption lines rise and sink, the
colours drift, and FM music plays from the timer interrupt.

The package has korchid (the intro in a window, with its music), and
the tools korchid-capture (pictures, WAV, VGM and video of the intro),
korchid-play (plays or renders a music module), korchid-modbuild (builds
a module from a score) and opl2-render (renders an OPL2 register stream).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korchid_VERSION_ARCH.deb
# Not "games": Debian puts a game's programs in /usr/games, and these are in /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)  # the toolchain file names it when cross compiling
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set(KORCHID_DEB_ARCH ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
set(KORCHID_DEB_SOURCE_DIR ${PROJECT_SOURCE_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake.in ${CMAKE_BINARY_DIR}/CPackProject.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProject.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb-files.cmake)
include(CPack)
