# The layers include one way only (cmake/layers.cmake): program/ -> report/ -> runtime/ ->
# platform/, report/ -> formatter/, program/ -> solver/, and whatever lies below a layer it
# includes. Two checks hold them to it.
#
# Every ordered pair of layers is a case: a file that includes one header of the second layer,
# compiled as the first layer's own code is (with that layer's target linked). It is built on
# demand by the test, never by the ordinary build. An include against the layers must fail for the
# reason that the header is out of reach, and one that follows them must build, so the check cannot
# pass because of something else.
#
# A file of the source tree itself could still reach past its layer with an include the compiler
# finds next to the file, "../runtime/io_error.hpp" in report/ for instance. So the second check
# reads every include of every source: a quoted include names a folder the file's layer reaches
# (tests/ and fuzz/ reach their own helpers besides) and never "..", and the formatter and the
# solver include nothing in angle brackets but the standard library's headers.

# A header of each layer that compiles on its own.
set(PELVOR_LAYER_HEADER_platform platform/console.hpp)
set(PELVOR_LAYER_HEADER_runtime runtime/end_program.hpp)
set(PELVOR_LAYER_HEADER_formatter formatter/record.hpp)
set(PELVOR_LAYER_HEADER_report report/screen.hpp)
set(PELVOR_LAYER_HEADER_solver solver/vectors.hpp)
set(PELVOR_LAYER_HEADER_program program/startup.hpp)

# pelvor_layer_check(NAME layer header ALLOWED|FORBIDDEN)
function(pelvor_layer_check name layer header verdict)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/layer_checks/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
    add_library(layer_check_${name} OBJECT EXCLUDE_FROM_ALL ${source})
    target_link_libraries(layer_check_${name} PRIVATE pelvor_${layer} pelvor_program_flags)
    add_test(NAME layers.${name}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --config $<CONFIG>
                     --target layer_check_${name})
    # The builds share one build tree: one at a time.
    set_tests_properties(layers.${name} PROPERTIES RESOURCE_LOCK pelvor_build_tree)
    if(verdict STREQUAL "FORBIDDEN")
        # The compiler's own words for a header it cannot find: GCC's, then Clang's.
        string(REPLACE "." "\\." header "${header}")
        set_tests_properties(layers.${name} PROPERTIES PASS_REGULAR_EXPRESSION
                             "${header}: No such file or directory;'${header}' file not found")
    endif()
endfunction()

get_property(layers GLOBAL PROPERTY PELVOR_LAYERS)
foreach(layer ${layers})
    get_property(reach GLOBAL PROPERTY PELVOR_REACH_${layer})
    foreach(other ${layers})
        if(other STREQUAL layer)
            continue()
        endif()
        if(NOT DEFINED PELVOR_LAYER_HEADER_${other})
            message(FATAL_ERROR "tests/layer_checks.cmake: no header named for layer ${other}")
        endif()
        if(other IN_LIST reach)
            set(verdict ALLOWED)
        else()
            set(verdict FORBIDDEN)
        endif()
        pelvor_layer_check(${layer}_includes_${other} ${layer} ${PELVOR_LAYER_HEADER_${other}}
                           ${verdict})
    endforeach()
endforeach()

# The include scan: one test for the whole tree, given every layer's reach.
# Lists go as commas: a test's command splits an argument at its semicolons.
list(JOIN layers "," layer_names)
set(scan_arguments -DPELVOR_SOURCE_ROOT=${PROJECT_SOURCE_DIR} -DPELVOR_LAYERS=${layer_names})
foreach(layer ${layers})
    get_property(reach GLOBAL PROPERTY PELVOR_REACH_${layer})
    list(JOIN reach "," reach)
    list(APPEND scan_arguments -DPELVOR_REACH_${layer}=${reach})
endforeach()
add_test(NAME layers.includes_stay_in_reach
         COMMAND ${CMAKE_COMMAND} ${scan_arguments} -P ${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake)
# The scan's own fixture: a tree with one include of each kind it must refuse.
add_test(NAME layers.include_scan_refuses_each_escape
         COMMAND ${CMAKE_COMMAND} -DPELVOR_SCAN_SELF_TEST=ON ${scan_arguments}
                 -P ${CMAKE_CURRENT_LIST_DIR}/include_scan.cmake)
