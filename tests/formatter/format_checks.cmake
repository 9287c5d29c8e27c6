# A constant format that cannot be walked soundly does not compile. Each case compiles one format
# and a statement's walk of it (malformed_formats/constant_format_case.cpp), in a target left out
# of the build; its test builds that target and expects the static assertion that says what is
# wrong, in GCC's words or Clang's, so that an error of another kind does not pass. The sound case
# is the control: it must build.

function(pelvor_format_check name expected)
    set(target format_check_${name})
    add_library(${target} OBJECT EXCLUDE_FROM_ALL
                ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/malformed_formats/constant_format_case.cpp)
    target_compile_definitions(${target} PRIVATE FORMAT_CASE_${name})
    # Compiled as the formatter layer's own code is.
    target_link_libraries(${target} PRIVATE pelvor_formatter pelvor_program_flags)
    set(test formatter.format_checks.${name})
    add_test(NAME ${test}
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target}
                     --config $<CONFIG>)
    # The builds share one build tree: one at a time.
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK pelvor_build_tree TIMEOUT 300)
    if(expected)
        # The static assertion's message as GCC shows it, and as Clang does, after the condition.
        set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION
            "static assertion failed: constant format: ${expected};static_assert failed due to requirement '[^']*' \"constant format: ${expected}")
    endif()
endfunction()

# (case, the message expected; none for a format that must compile)
pelvor_format_check(well_formed "")
pelvor_format_check(nested_too_deep "a malformed byte code")
pelvor_format_check(undecodable "a malformed byte code")
pelvor_format_check(unknown_descriptor "a malformed byte code")
pelvor_format_check(unbalanced_groups "a malformed byte code")
pelvor_format_check(reversion_without_data "no data descriptor from the reversion point to the end")
pelvor_format_check(record_too_long "a record of the statement longer than the record holds")
