# The layers include one way only: program/ -> report/ -> runtime/ -> platform/, and program/ ->
# solver/. Each case is a file that includes one header, compiled as a layer's own code is (with
# that layer's target linked); it is built on demand by the test, never by the ordinary build. An
# include against the layers must fail for the reason that the header is out of reach, and one
# that follows them must build, so the check cannot pass because of something else.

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
        string(REPLACE "." "\\." pattern "${header}: No such file or directory")
        set_tests_properties(layers.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${pattern}")
    endif()
endfunction()

pelvor_layer_check(platform_includes_runtime platform runtime/end_program.hpp FORBIDDEN)
pelvor_layer_check(platform_includes_solver platform solver/vectors.hpp FORBIDDEN)
pelvor_layer_check(runtime_includes_report runtime report/screen.hpp FORBIDDEN)
pelvor_layer_check(runtime_includes_program runtime program/startup.hpp FORBIDDEN)
pelvor_layer_check(report_includes_program report program/pause_and_stop.hpp FORBIDDEN)
pelvor_layer_check(report_includes_solver report solver/output_requests.hpp FORBIDDEN)
pelvor_layer_check(solver_includes_platform solver platform/console.hpp FORBIDDEN)
pelvor_layer_check(solver_includes_report solver report/units.hpp FORBIDDEN)

pelvor_layer_check(runtime_includes_platform runtime platform/console.hpp ALLOWED)
pelvor_layer_check(report_includes_runtime report runtime/io_error.hpp ALLOWED)
pelvor_layer_check(report_includes_platform report platform/file.hpp ALLOWED)
pelvor_layer_check(program_includes_report program report/screen.hpp ALLOWED)
pelvor_layer_check(program_includes_solver program solver/driver.hpp ALLOWED)
pelvor_layer_check(program_includes_platform program platform/signals.hpp ALLOWED)
