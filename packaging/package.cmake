# Manual page, documents, install rules and the Debian package of lumov.
include(GNUInstallDirs)

# The package's build: the program compiled and linked as Debian builds its
# packages, with the flags dpkg-buildflags gives (all hardening on unless
# DEB_BUILD_MAINT_OPTIONS says otherwise). Not for the tests, which are built
# without optimisation.
# A cross build's package is for the target: its Debian architecture (arm64,
# armhf) from the toolchain's triplet, which the build flags are for too.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  find_program(DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  execute_process(COMMAND ${DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE LUMOV_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${LUMOV_DEBIAN_ARCHITECTURE})
  set(ENV{DEB_HOST_ARCH} ${LUMOV_DEBIAN_ARCHITECTURE})
endif()

if(LUMOV_DEBIAN_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  if(NOT DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(LUMOV_DPKG_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  foreach(target ${LUMOV_LIBRARIES} lumov)
    target_compile_options(${target} PRIVATE ${LUMOV_DPKG_CPPFLAGS} ${LUMOV_DPKG_CXXFLAGS})
  endforeach()
  target_link_options(lumov PRIVATE ${LUMOV_DPKG_LDFLAGS})
endif()

# The manual page and the change log name the program's version.
file(STRINGS doc/lumov.1 LUMOV_MANUAL_TITLE REGEX "^\\.TH ")
if(NOT LUMOV_MANUAL_TITLE MATCHES "\"lumov ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "doc/lumov.1: the .TH line does not name lumov ${PROJECT_VERSION}")
endif()
file(STRINGS doc/changelog LUMOV_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT LUMOV_CHANGELOG_TOP MATCHES "^lumov \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog: the first entry is not for version ${PROJECT_VERSION}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/doc/lumov.1 ${CMAKE_SOURCE_DIR}/doc/changelog)

# Installed documents are compressed as Debian wants them: gzip -9n (no name
# and no time stamp, so that the package is reproducible).
find_program(GZIP gzip REQUIRED)
set(LUMOV_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${LUMOV_DOC_DIR})
set(LUMOV_COMPRESSED_DOCS)
foreach(document doc/changelog README.md)
  get_filename_component(name ${document} NAME)
  add_custom_command(OUTPUT ${LUMOV_DOC_DIR}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${document} ${LUMOV_DOC_DIR}/${name}
    COMMAND ${GZIP} -9nf ${LUMOV_DOC_DIR}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${document}
    VERBATIM)
  list(APPEND LUMOV_COMPRESSED_DOCS ${LUMOV_DOC_DIR}/${name}.gz)
endforeach()
add_custom_target(documents ALL DEPENDS ${LUMOV_COMPRESSED_DOCS})

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS lumov RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual names the paths it is installed under, so it is written when the
# prefix is known: at install time (cmake --install --prefix, or /usr in the
# package), from the same build directory.
file(CONFIGURE OUTPUT ${LUMOV_DOC_DIR}/install-manual.cmake @ONLY CONTENT [[
# Written by the configuration: installs the manual page (see @CMAKE_SOURCE_DIR@/packaging/install-manual.cmake).
set(LUMOV_MANUAL_SOURCE "@CMAKE_SOURCE_DIR@/doc/lumov.1")
if(NOT DEFINED LUMOV_MANUAL_WORK_DIR)
  set(LUMOV_MANUAL_WORK_DIR "@LUMOV_DOC_DIR@/installed")
endif()
set(LUMOV_MANUAL_GZIP "@GZIP@")
set(LUMOV_INSTALL_BINDIR "@CMAKE_INSTALL_BINDIR@")
set(LUMOV_INSTALL_DOCDIR "@CMAKE_INSTALL_DOCDIR@")
set(LUMOV_INSTALL_MANDIR "@CMAKE_INSTALL_MANDIR@")
include("@CMAKE_SOURCE_DIR@/packaging/install-manual.cmake")
]])
install(SCRIPT ${LUMOV_DOC_DIR}/install-manual.cmake)
install(FILES doc/copyright ${LUMOV_COMPRESSED_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY samples/area DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Only for the Debian package: installed by cpack, never by cmake --install.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lumov COMPONENT debian-package EXCLUDE_FROM_ALL)

# cpack -G DEB (or the target "package") builds lumov_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumov)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumov Developers")
set(CPACK_PACKAGE_CONTACT "Lumov Developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert GT Power file lists into ProDoor listings")
file(READ packaging/description CPACK_PACKAGE_DESCRIPTION)
string(STRIP "${CPACK_PACKAGE_DESCRIPTION}" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The files of every install rule, and those of the package only.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian-package;/")
# Installed with CMAKE_INSTALL_PREFIX /usr into a staging DESTDIR, so that the
# manual names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The test of the installed manual page runs the install's script itself.
set(LUMOV_MANUAL_TEST_DEFINITIONS
    "LUMOV_CMAKE_COMMAND=\"${CMAKE_COMMAND}\""
    "LUMOV_INSTALL_MANUAL_SCRIPT=\"${LUMOV_DOC_DIR}/install-manual.cmake\""
    "LUMOV_INSTALL_BINDIR=\"${CMAKE_INSTALL_BINDIR}\""
    "LUMOV_INSTALL_DOCDIR=\"${CMAKE_INSTALL_DOCDIR}\""
    "LUMOV_INSTALL_MANDIR=\"${CMAKE_INSTALL_MANDIR}\"")
set_source_files_properties(tests/manual_page_test.cpp PROPERTIES
                            COMPILE_DEFINITIONS "${LUMOV_MANUAL_TEST_DEFINITIONS}")
