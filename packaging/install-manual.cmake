# Writes the manual page with the paths it is installed under, then installs it
# compressed. Run at install time (cmake --install, cpack) through the
# settings file the configuration writes, which sets:
#   LUMOV_MANUAL_SOURCE    the page, doc/lumov.1
#   LUMOV_MANUAL_WORK_DIR  where the page is written before it is installed
#   LUMOV_MANUAL_GZIP      gzip
#   LUMOV_INSTALL_BINDIR, LUMOV_INSTALL_DOCDIR, LUMOV_INSTALL_MANDIR
#                          relative to CMAKE_INSTALL_PREFIX unless absolute
# The page defines the strings lumov-bindir and lumov-docdir once each; their
# values become the installed directories.
foreach(kind BINDIR DOCDIR MANDIR)
  set(directory "${LUMOV_INSTALL_${kind}}")
  if(NOT IS_ABSOLUTE "${directory}")
    set(directory "${CMAKE_INSTALL_PREFIX}/${directory}")
  endif()
  set(installed_${kind} "${directory}")
endforeach()

file(READ "${LUMOV_MANUAL_SOURCE}" page)
foreach(kind BINDIR DOCDIR)
  string(TOLOWER "lumov-${kind}" name)
  string(REGEX MATCHALL "\n\\.ds ${name} [^\n]*" definitions "${page}")
  list(LENGTH definitions count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${LUMOV_MANUAL_SOURCE}: ${count} definitions of the string ${name}")
  endif()
  # A backslash is \e in the page, and \\ in a replacement.
  string(REPLACE "\\" "\\e" value "${installed_${kind}}")
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REGEX REPLACE "\n\\.ds ${name} [^\n]*" "\n.ds ${name} ${value}" page "${page}")
endforeach()

# A directory of its own for each destination, so that installs into several
# places at once do not share a file.
string(MD5 destination "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(written "${LUMOV_MANUAL_WORK_DIR}/${destination}/lumov.1")
file(WRITE "${written}" "${page}")
execute_process(COMMAND "${LUMOV_MANUAL_GZIP}" -9nf "${written}" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "${written}.gz" DESTINATION "${installed_MANDIR}/man1"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
