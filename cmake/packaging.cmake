# What `cmake --install` puts where, and the Debian package CPack makes of it.

include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/doc/pelvor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(WIN32)
    return() # the Windows program is copied as it is; a Debian package is for Linux only
endif()

set(CPACK_PACKAGE_NAME pelvor)
set(CPACK_PACKAGE_VENDOR "pelvor project")
set(CPACK_PACKAGE_CONTACT "pelvor maintainers <maintainers@pelvor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "solves a fixed nonlinear system by the modified Newton method and reports the iterates")
set(CPACK_PACKAGE_DESCRIPTION
    "pelvor solves one built-in system of four nonlinear equations by the modified Newton method. It prints a table of the iterates and writes the same table to the report file pelvor.doc in the current directory, pausing once for a reply that it can run as a command.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
if(PELVOR_STATIC AND NOT PELVOR_SANITIZE)
    # Linked statically: the program needs no shared library at all.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
