# What `cmake --install` puts where, and the Debian package made of it by `cpack`.

include(GNUInstallDirs)

# The README and the documents it links, side by side in the documentation directory (a folder
# doc/ in it would read .../doc/pelvor/doc/): the installed README's links to doc/ lead to its own
# directory instead, so that they resolve where it is installed, and a link that shows its path
# shows the new one (doc.installed_links_resolve).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "[doc/" "[" readme "${readme}")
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
set(PELVOR_DEBIAN_REVISION 1)
set(PELVOR_DEBIAN_VERSION ${PROJECT_VERSION}-${PELVOR_DEBIAN_REVISION})
set(PELVOR_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog.Debian)
file(STRINGS ${PELVOR_CHANGELOG} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^pelvor \\(${PELVOR_DEBIAN_VERSION}\\) ")
    message(FATAL_ERROR "cmake/changelog.Debian: the newest entry is not version "
                        "${PELVOR_DEBIAN_VERSION}: ${newest}")
endif()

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
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
# Stripped as Debian's own tools strip a program: after its symbols, the compilers' .comment and
# .note sections, which nothing reads at run time.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/pelvor\"
                    COMMAND_ERROR_IS_FATAL ANY)
endif()")

# The package is made by Debian's own tools from the tree cpack installs: dpkg-shlibdeps,
# dpkg-gencontrol and dpkg-deb --root-owner-group, as a Debian source package's build makes it
# (cmake/debian_package.cmake). The source package's control file they read holds what the
# package says of itself.
set(PELVOR_MAINTAINER "pelvor maintainers <maintainers@pelvor.invalid>")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/control @ONLY CONTENT
"Source: pelvor
Section: science
Priority: optional
Maintainer: @PELVOR_MAINTAINER@

Package: pelvor
Architecture: any
Depends: \${shlibs:Depends}
Description: solve a fixed nonlinear system by the modified Newton method
 pelvor solves one built-in system of four nonlinear equations by the modified
 Newton method. It prints a table of the iterates and writes the same table to
 the report file pelvor.doc in the current directory, pausing once for a reply
 that it can run as a command.
")
# Linked statically, the program needs no shared library; the package preset links the C library
# shared, as a distribution's package is linked, and its Depends are found.
if(PELVOR_STATIC AND NOT PELVOR_SANITIZE)
    set(PELVOR_SHARED_LIBRARIES OFF)
else()
    set(PELVOR_SHARED_LIBRARIES ON)
endif()
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/debian_package.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/pelvor_cpack.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} @ONLY CONTENT
"# Read by cpack: what cmake/debian_package.cmake makes the package from.
set(PELVOR_DEBIAN_SOURCE_DIR \"@CMAKE_CURRENT_BINARY_DIR@\")
set(PELVOR_CHANGELOG \"@PELVOR_CHANGELOG@\")
set(PELVOR_SHARED_LIBRARIES @PELVOR_SHARED_LIBRARIES@)
")

include(CPack)
