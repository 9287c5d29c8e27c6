# The test-only program that the runtime tests start as a subprocess: the real run-time, with no
# mock, so the traps, the reports and the exit statuses are the ones the program produces.
add_executable(runtime_probe ${CMAKE_CURRENT_SOURCE_DIR}/program/runtime_probe.cpp)
target_link_libraries(runtime_probe PRIVATE pelvor_core)
target_compile_options(runtime_probe PRIVATE -fno-exceptions -fno-rtti)

foreach(probed runtime_tests program_tests)
    if(TARGET ${probed})
        add_dependencies(${probed} runtime_probe)
        target_compile_definitions(${probed} PRIVATE PROBE_PATH="$<TARGET_FILE:runtime_probe>")
    endif()
endforeach()
