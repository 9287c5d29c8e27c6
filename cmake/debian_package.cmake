# Run by cpack once it has installed the package's files into its staging tree: makes the Debian
# package of them with Debian's own tools, as a source package's build does. dpkg-shlibdeps
# finds the program's Depends, dpkg-gencontrol writes the control file (the version from the
# changelog, the installed size from the tree) and dpkg-deb --root-owner-group builds the
# archive: every member owned by root, the outer archive's members 0644.
#
# The package is the same bytes whoever builds it, wherever and whenever, under any umask: what
# the caller's umask and clock left in the staging tree is set here. Every directory is 0755 (the
# files have the modes their install rules give), and every time stamp is the newest changelog
# entry's, as dpkg-parsechangelog reads it; a SOURCE_DATE_EPOCH set by the caller wins.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND dpkg-parsechangelog -l ${PELVOR_CHANGELOG} -STimestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

set(root ${CPACK_TEMPORARY_DIRECTORY})
set(work ${CPACK_TOPLEVEL_DIRECTORY}/dpkg)
file(REMOVE_RECURSE ${work} ${root}/DEBIAN)
file(MAKE_DIRECTORY ${work} ${root}/DEBIAN)

# dpkg-shlibdeps and dpkg-gencontrol read the source package's control file as debian/control
# of the directory they run in. A program linked statically needs no shared library at all.
if(PELVOR_SHARED_LIBRARIES)
    execute_process(COMMAND dpkg-shlibdeps -T${work}/substvars -e${root}/usr/bin/pelvor
                    WORKING_DIRECTORY ${PELVOR_DEBIAN_SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
else()
    file(WRITE ${work}/substvars "shlibs:Depends=\n")
endif()
execute_process(COMMAND dpkg-gencontrol -ppelvor -l${PELVOR_CHANGELOG} -T${work}/substvars
                        -f${work}/files -P${root}
                WORKING_DIRECTORY ${PELVOR_DEBIAN_SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)

# The checksums of every file, by its path in the package, in the order of the paths.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
list(FILTER files EXCLUDE REGEX "^DEBIAN/")
list(SORT files)
set(md5sums "")
foreach(file ${files})
    file(MD5 ${root}/${file} md5)
    string(APPEND md5sums "${md5}  ${file}\n")
endforeach()
file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")

file(CHMOD ${root}/DEBIAN/control ${root}/DEBIAN/md5sums
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD_RECURSE ${root} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND find ${root} -exec touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} {} +
                COMMAND_ERROR_IS_FATAL ANY)

# dpkg-deb names the package itself (name_version_architecture.deb); cpack copies it out. Its
# archives are compressed by gzip, whose stream depends on nothing but the bytes and the level.
execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${root} ${work}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB CPACK_EXTERNAL_BUILT_PACKAGES ${work}/*.deb)
