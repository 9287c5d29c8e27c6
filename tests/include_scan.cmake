# Reads every include of the project's C++ sources and fails on one that reaches past its layer
# (see layer_checks.cmake). Run as a script:
#   cmake -DPELVOR_SOURCE_ROOT=... -DPELVOR_LAYERS=a,b -DPELVOR_REACH_a=a,b ... -P include_scan.cmake
# With -DPELVOR_SCAN_SELF_TEST=ON it scans a small tree of its own instead, one file for each kind
# of include it must refuse and one that it must accept, and fails unless it finds exactly those.
#
# The rules, for a file in a folder with a reach (a layer's folder, tests/<layer>, tests/probe/,
# fuzz/, bench/):
#   - a quoted include names a folder of the reach first: "formatter/record.hpp", never a bare
#     "record.hpp", which the compiler finds next to the file whatever the layers say;
#   - no part of it is "..";
#   - in the formatter and the solver, an include in angle brackets is a header of the C++ standard
#     library (no ".h", no folder): they reach nothing of the operating system either.

cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" PELVOR_LAYERS "${PELVOR_LAYERS}")
foreach(layer ${PELVOR_LAYERS})
    string(REPLACE "," ";" PELVOR_REACH_${layer} "${PELVOR_REACH_${layer}}")
endforeach()

# The folders scanned, each with its reach and whether it is held to the standard library.
function(scan_tree root out)
    set(problems "")
    set(folders "")
    foreach(layer ${PELVOR_LAYERS})
        list(APPEND folders ${layer})
        set(reach_${layer} ${PELVOR_REACH_${layer}})
        list(APPEND folders tests/${layer})
        set(reach_tests/${layer} ${PELVOR_REACH_${layer}} tests)
    endforeach()
    list(APPEND folders tests/probe tests/e2e fuzz bench)
    set(reach_tests/probe ${PELVOR_REACH_program} tests)
    set(reach_tests/e2e "")
    set(reach_fuzz ${PELVOR_REACH_program} fuzz tests)
    set(reach_bench formatter program)
    foreach(folder ${folders})
        if(NOT IS_DIRECTORY ${root}/${folder})
            continue()
        endif()
        if(folder MATCHES "^tests/")
            file(GLOB sources ${root}/${folder}/*.cpp ${root}/${folder}/*.hpp)
        else()
            file(GLOB_RECURSE sources ${root}/${folder}/*.cpp ${root}/${folder}/*.hpp)
        endif()
        foreach(source ${sources})
            file(RELATIVE_PATH name ${root} ${source})
            file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
            foreach(line ${lines})
                if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
                    set(path ${CMAKE_MATCH_1})
                    string(REGEX MATCH "^[^/]*" first "${path}")
                    if(path MATCHES "(^|/)\\.\\.(/|$)")
                        list(APPEND problems "${name}: \"${path}\" climbs out of its folder")
                    elseif(NOT path MATCHES "/")
                        list(APPEND problems "${name}: \"${path}\" names no folder")
                    elseif(NOT first IN_LIST reach_${folder})
                        list(APPEND problems "${name}: \"${path}\" is out of the reach of ${folder}/")
                    endif()
                elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
                    set(path ${CMAKE_MATCH_1})
                    if(folder MATCHES "^(formatter|solver)$" AND path MATCHES "[./]")
                        list(APPEND problems
                             "${name}: <${path}> is not a header of the C++ standard library")
                    endif()
                else()
                    list(APPEND problems "${name}: an include the scan cannot read: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(${out} "${problems}" PARENT_SCOPE)
endfunction()

if(PELVOR_SCAN_SELF_TEST)
    set(root ${CMAKE_CURRENT_BINARY_DIR}/include_scan_fixture)
    file(REMOVE_RECURSE ${root})
    file(WRITE ${root}/formatter/climbs.cpp "#include \"../runtime/io_error.hpp\"\n")
    file(WRITE ${root}/formatter/bare.hpp "#include \"record.hpp\"\n")
    file(WRITE ${root}/formatter/other_layer.cpp "#include \"report/screen.hpp\"\n")
    file(WRITE ${root}/formatter/system.cpp "#include <unistd.h>\n")
    file(WRITE ${root}/runtime/deep/climbs.cpp "#include \"runtime/../report/screen.hpp\"\n")
    file(WRITE ${root}/tests/solver/upward_test.cpp "#include \"program/startup.hpp\"\n")
    file(WRITE ${root}/report/fine.cpp
         "#include <unistd.h>\n#include \"formatter/record.hpp\"\n#include \"report/screen.hpp\"\n")
    scan_tree(${root} problems)
    file(REMOVE_RECURSE ${root})
    set(expected
        "formatter/bare.hpp: \"record.hpp\" names no folder"
        "formatter/climbs.cpp: \"../runtime/io_error.hpp\" climbs out of its folder"
        "formatter/other_layer.cpp: \"report/screen.hpp\" is out of the reach of formatter/"
        "formatter/system.cpp: <unistd.h> is not a header of the C++ standard library"
        "runtime/deep/climbs.cpp: \"runtime/../report/screen.hpp\" climbs out of its folder"
        "tests/solver/upward_test.cpp: \"program/startup.hpp\" is out of the reach of tests/solver/")
    list(SORT problems)
    if(NOT problems STREQUAL expected)
        list(JOIN problems "\n  " found)
        message(FATAL_ERROR "the include scan found, in its fixture:\n  ${found}")
    endif()
    return()
endif()

scan_tree(${PELVOR_SOURCE_ROOT} problems)
if(problems)
    list(JOIN problems "\n  " found)
    message(FATAL_ERROR "includes past their layer:\n  ${found}")
endif()
