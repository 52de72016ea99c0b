# The Windows package: cpack (-G ZIP) builds lumov-VERSION-win64.zip, one
# folder holding lumov.exe (linked statically: no DLL to install beside it),
# the README, the manual as text and the example area.
find_program(LUMOV_MANDOC mandoc REQUIRED)
find_program(LUMOV_COL col REQUIRED)

# The manual names where its files are: in the zip, beside one another.
file(READ doc/lumov.1 LUMOV_MANUAL_PAGE)
string(REGEX REPLACE "\n\\.ds lumov-bindir [^\n]*" "\n.ds lumov-bindir the folder of lumov.exe"
       LUMOV_MANUAL_PAGE "${LUMOV_MANUAL_PAGE}")
string(REGEX REPLACE "\n\\.ds lumov-docdir [^\n]*" "\n.ds lumov-docdir the folder of lumov.exe"
       LUMOV_MANUAL_PAGE "${LUMOV_MANUAL_PAGE}")
set(LUMOV_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
file(WRITE ${LUMOV_DOC_DIR}/lumov.1 "${LUMOV_MANUAL_PAGE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/lumov.1)
# Plain text: col takes out the overstrikes that mark bold and underlined words.
add_custom_command(OUTPUT ${LUMOV_DOC_DIR}/lumov.txt
  COMMAND sh -c "\"$0\" -T utf8 -O width=78 \"$1\" | \"$2\" -bx > \"$3\""
          ${LUMOV_MANDOC} ${LUMOV_DOC_DIR}/lumov.1 ${LUMOV_COL} ${LUMOV_DOC_DIR}/lumov.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/lumov.1
  VERBATIM)
add_custom_target(manual_text ALL DEPENDS ${LUMOV_DOC_DIR}/lumov.txt)

install(TARGETS lumov RUNTIME DESTINATION .)
install(FILES README.md ${LUMOV_DOC_DIR}/lumov.txt DESTINATION .)
install(DIRECTORY samples/area DESTINATION examples)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lumov)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Lumov Developers")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
