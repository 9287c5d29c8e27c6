# Checks of the documents against the tree they describe. Run as a script:
#   cmake -DCHECK=faults_names -DFAULTS=doc/faults.md -DCTEST=ctest -DBUILD=build-ci -P doc_checks.cmake
#     Every test that doc/faults.md names is a test of the build: a name in backquotes that
#     begins with a test folder's prefix ("e2e.", "runtime.", ...) is a CTest test's name, or
#     stops where one of them goes on with "." or "/" (a suite, a class, a parameterised test).
#   cmake -DCHECK=links -DROOT=<dir> -P doc_checks.cmake
#     Every relative link of every Markdown file below ROOT (an installed documentation
#     directory, say) leads to a file or directory that is there, and a link whose text is a
#     document's path leads to that path.
#   cmake -DCHECK=installed -DBUILD=build-ci -DPREFIX=<dir> -DDOCDIR=share/doc/pelvor -P ...
#     The build installed into PREFIX (emptied first): its README is there, and every link of
#     the documents installed with it resolves there.
# With -DCHECK=self_test it runs both over small fixtures of its own, one good name or link and
# one of each kind it must refuse, and fails unless it finds exactly those.

cmake_minimum_required(VERSION 3.25)

set(PELVOR_TEST_PREFIXES e2e formatter layers program report runtime solver doc)

# The names a document gives in backquotes that look like tests' names.
function(named_tests document out)
    file(READ ${document} text)
    list(JOIN PELVOR_TEST_PREFIXES "|" prefixes)
    string(REGEX MATCHALL "`(${prefixes})\\.[A-Za-z0-9_./]+`" names "${text}")
    list(TRANSFORM names STRIP)
    list(TRANSFORM names REPLACE "`" "")
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The names of `names` that no test of `tests` has, whole or as a prefix.
function(unknown_tests names tests out)
    set(unknown "")
    foreach(name ${names})
        set(found FALSE)
        string(LENGTH "${name}" length)
        foreach(test ${tests})
            string(LENGTH "${test}" test_length)
            if(test_length LESS length)
                continue()
            endif()
            string(SUBSTRING "${test}" 0 ${length} start)
            string(SUBSTRING "${test}" ${length} 1 next)
            if(start STREQUAL name AND (next STREQUAL "" OR next MATCHES "^[./ ]$"))
                set(found TRUE)
                break()
            endif()
        endforeach()
        if(NOT found)
            list(APPEND unknown ${name})
        endif()
    endforeach()
    set(${out} "${unknown}" PARENT_SCOPE)
endfunction()

# The relative links of the Markdown files below root that lead nowhere, as "file: target", and
# those whose text is a document's path other than the link's own target, as "file: text ->
# target": a reader who goes by the text looks for another file.
function(faulty_links root broken_out misnamed_out)
    set(broken "")
    set(misnamed "")
    file(GLOB_RECURSE documents ${root}/*.md)
    foreach(document ${documents})
        file(READ ${document} text)
        file(RELATIVE_PATH name ${root} ${document})
        cmake_path(GET document PARENT_PATH folder)
        string(REGEX MATCHALL "\\]\\([^) ]+\\)" links "${text}")
        # Without the ], which a list's elements cannot begin with.
        string(REPLACE "](" "(" links "${links}")
        foreach(link ${links})
            string(REGEX REPLACE "^\\(([^)#]*).*\\)$" "\\1" target "${link}")
            if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
                continue() # an anchor of the same page, or a web or mail address
            endif()
            if(NOT EXISTS ${folder}/${target})
                list(APPEND broken "${name}: ${target}")
            endif()
        endforeach()
        string(REGEX MATCHALL "\\[[^] ]+\\.md\\]\\([^) ]+\\)" links "${text}")
        foreach(link ${links})
            string(REGEX REPLACE "^\\[([^]]+)\\]\\(([^)]+)\\)$" "\\1" shown "${link}")
            string(REGEX REPLACE "^\\[([^]]+)\\]\\(([^)]+)\\)$" "\\2" target "${link}")
            if(NOT shown STREQUAL target)
                list(APPEND misnamed "${name}: ${shown} -> ${target}")
            endif()
        endforeach()
    endforeach()
    set(${broken_out} "${broken}" PARENT_SCOPE)
    set(${misnamed_out} "${misnamed}" PARENT_SCOPE)
endfunction()

if(CHECK STREQUAL "faults_names")
    execute_process(COMMAND ${CTEST} --test-dir ${BUILD} --show-only
                    OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${listing}")
    list(TRANSFORM tests REPLACE "^Test +#[0-9]+: " "")
    named_tests(${FAULTS} names)
    if(NOT names)
        message(FATAL_ERROR "${FAULTS} names no test")
    endif()
    unknown_tests("${names}" "${tests}" unknown)
    if(unknown)
        list(JOIN unknown "\n  " unknown)
        message(FATAL_ERROR "${FAULTS} names tests the build does not have:\n  ${unknown}")
    endif()
elseif(CHECK STREQUAL "links")
    faulty_links(${ROOT} broken misnamed)
    if(broken)
        list(JOIN broken "\n  " broken)
        message(FATAL_ERROR "links that lead nowhere below ${ROOT}:\n  ${broken}")
    endif()
    if(misnamed)
        list(JOIN misnamed "\n  " misnamed)
        message(FATAL_ERROR "links whose text names another file, below ${ROOT}:\n  ${misnamed}")
    endif()
elseif(CHECK STREQUAL "installed")
    file(REMOVE_RECURSE ${PREFIX})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    if(NOT EXISTS ${PREFIX}/${DOCDIR}/README.md)
        message(FATAL_ERROR "the install put no README.md into ${DOCDIR}")
    endif()
    faulty_links(${PREFIX}/${DOCDIR} broken misnamed)
    if(broken)
        list(JOIN broken "\n  " broken)
        message(FATAL_ERROR "installed links that lead nowhere, below ${DOCDIR}:\n  ${broken}")
    endif()
    if(misnamed)
        list(JOIN misnamed "\n  " misnamed)
        message(FATAL_ERROR "installed links whose text names another file, below ${DOCDIR}:\n"
                            "  ${misnamed}")
    endif()
elseif(CHECK STREQUAL "self_test")
    set(root ${CMAKE_CURRENT_BINARY_DIR}/doc_checks_fixture)
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/faults.md
         "| a | `e2e.m.C.test_x` [case]; `runtime.Cases/Traps`; `program.Suite.Test` |\n"
         "| b | `e2e.m.C.test_gone`; `runtime.Cases/Tr`; `e2e.m.C`; `formatter/record.hpp` |\n")
    set(tests "e2e.m.C.test_x" "runtime.Cases/Traps.Name/case  # GetParam() = case"
              "program.Suite.Test")
    named_tests(${root}/faults.md names)
    unknown_tests("${names}" "${tests}" unknown)
    file(WRITE ${root}/README.md "[a](doc/a.md) [b](doc/missing.md) [c](https://x.invalid/y)\n"
                                 "[doc/a.md](doc/a.md) [doc/a.md](a.md) [a.md](doc/a.md)\n")
    file(WRITE ${root}/doc/a.md "[up](../README.md#top) [here](#top) [gone](b.md)\n")
    faulty_links(${root} broken misnamed)
    file(REMOVE_RECURSE ${root})
    set(expected_unknown "e2e.m.C.test_gone" "runtime.Cases/Tr")
    set(expected_broken "README.md: a.md" "README.md: doc/missing.md" "doc/a.md: b.md")
    set(expected_misnamed "README.md: doc/a.md -> a.md" "README.md: a.md -> doc/a.md")
    list(SORT broken)
    if(NOT unknown STREQUAL expected_unknown OR NOT broken STREQUAL expected_broken
       OR NOT misnamed STREQUAL expected_misnamed)
        message(FATAL_ERROR "the document checks found, in their fixture:\n"
                            "  unknown tests: ${unknown}\n  broken links: ${broken}\n"
                            "  misnamed links: ${misnamed}")
    endif()
else()
    message(FATAL_ERROR "doc_checks.cmake: CHECK is faults_names, links, installed or self_test")
endif()
