# What `cmake --install` puts where, and the Debian package CPack makes of it.

include(GNUInstallDirs)

# The README and the documents it links, side by side in the documentation directory (a folder
# doc/ in it would read .../doc/pelvor/doc/): the installed README's links to doc/ lead to its own
# directory instead, so that they resolve where it is installed (doc.installed_links_resolve).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "](doc/" "](" readme "${readme}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/installed/README.md.new "${readme}")
file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/installed/README.md.new
     ${CMAKE_CURRENT_BINARY_DIR}/installed/README.md ONLY_IF_DIFFERENT)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/installed/README.md
              ${PROJECT_SOURCE_DIR}/doc/architecture.md ${PROJECT_SOURCE_DIR}/doc/faults.md
              ${PROJECT_SOURCE_DIR}/doc/performance.md ${PROJECT_SOURCE_DIR}/doc/testing.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(WIN32)
    # The Windows program is copied as it is, with its papers; a Debian package is for Linux only.
    install(FILES ${PROJECT_SOURCE_DIR}/doc/pelvor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    return()
endif()

# The package's version: the program's, and the revision of its packaging. The Debian changelog's
# newest entry must name it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(PELVOR_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(PELVOR_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian)
file(STRINGS ${PELVOR_CHANGELOG} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^pelvor \\(${PELVOR_DEBIAN_VERSION}\\) ")
    message(FATAL_ERROR "cmake/changelog.Debian: the newest entry is not version "
                        "${PELVOR_DEBIAN_VERSION}: ${newest}")
endif()

# Every time stamp of the package is the newest changelog entry's, as Debian's own tools date a
# package: the date of its trailer line ("Wed, 23 Dec 2026 12:00:00 +0000") as seconds since the
# epoch, which CPack reads from SOURCE_DATE_EPOCH. A SOURCE_DATE_EPOCH set by the caller wins.
file(STRINGS ${PELVOR_CHANGELOG} trailer REGEX "^ -- " LIMIT_COUNT 1)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT trailer MATCHES
   "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "cmake/changelog.Debian: no date in the newest entry's trailer: ${trailer}")
endif()
list(FIND month_names ${CMAKE_MATCH_2} month) # 0 for January
# Days from 1970-01-01 to the date, counted in years that begin on the 1st of March, so that the
# leap day is the last day of a year.
set(year ${CMAKE_MATCH_3})
if(month LESS 2)
    math(EXPR year "${year} - 1")
endif()
math(EXPR day_of_year "(153 * ((${month} + 10) % 12) + 2) / 5 + ${CMAKE_MATCH_1} - 1")
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${day_of_year} - 719468")
math(EXPR PELVOR_SOURCE_DATE_EPOCH
     "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/pelvor_cpack.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT
"# Read by cpack: the package's time stamps, from cmake/changelog.Debian's newest entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} @PELVOR_SOURCE_DATE_EPOCH@)
endif()
")

# The copyright file in Debian's machine-readable format, made from LICENSE: its holder line and
# its terms, every line indented by one blank and an empty line written as ".".
set(PELVOR_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELVOR_LICENSE} ${PELVOR_CHANGELOG})
file(READ ${PELVOR_LICENSE} license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission is hereby granted.*)$")
    message(FATAL_ERROR "LICENSE: no copyright line followed by the terms")
endif()
set(holder ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: pelvor

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")

# The manual page and the changelog go out compressed, as Debian wants them, and the same bytes
# from every build: gzip -n leaves out the name and the time.
find_program(PELVOR_GZIP gzip REQUIRED)
set(compressed)
foreach(source ${PROJECT_SOURCE_DIR}/doc/pelvor.1 ${PELVOR_CHANGELOG})
    cmake_path(GET source FILENAME name)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${copy}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                       COMMAND ${PELVOR_GZIP} -9nf ${copy}
                       DEPENDS ${source} VERBATIM)
    list(APPEND compressed ${copy}.gz)
endforeach()
add_custom_target(pelvor_compressed ALL DEPENDS ${compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/pelvor.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What only the package carries: its changelog, and what lintian is told of it (each override
# with its reason). A plain `cmake --install` leaves them out.
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pelvor
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};pelvor;ALL;/"
                                 "${CMAKE_BINARY_DIR};pelvor;debian;/")

set(CPACK_PACKAGE_NAME pelvor)
set(CPACK_PACKAGE_VENDOR "pelvor project")
set(CPACK_PACKAGE_CONTACT "pelvor maintainers <maintainers@pelvor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "solve a fixed nonlinear system by the modified Newton method")
set(CPACK_PACKAGE_DESCRIPTION
    "pelvor solves one built-in system of four nonlinear equations by the modified
Newton method. It prints a table of the iterates and writes the same table to
the report file pelvor.doc in the current directory, pausing once for a reply
that it can run as a command.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# Stripped as Debian's own tools strip a program: after its symbols, the compilers' .comment and
# .note sections, which nothing reads at run time.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/pelvor\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
if(PELVOR_STATIC AND NOT PELVOR_SANITIZE)
    # Linked statically: the program needs no shared library at all. The package preset links
    # the C library shared instead, as a distribution's package is linked.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
