# The end-to-end tests' own helpers, built beside the program.

# The Windows tests start the program through a launcher that gives it an environment block of
# the launcher's making: wine gives a process started from the Unix side its own COMSPEC.
if(WIN32)
    add_executable(windows_launcher ${CMAKE_CURRENT_LIST_DIR}/windows_launcher.cpp)
    target_link_libraries(windows_launcher PRIVATE pelvor_flags)
    pelvor_test_program(windows_launcher)
    # A command for the pause that waits, for the console control events sent while it runs.
    add_executable(windows_sleeper ${CMAKE_CURRENT_LIST_DIR}/windows_sleeper.cpp)
    target_link_libraries(windows_sleeper PRIVATE pelvor_flags)
    pelvor_test_program(windows_sleeper)
    return()
endif()

# A library that lowers the limit on open descriptors once the loader is done: a dynamically
# linked program (a sanitizer build) cannot be started under the limit itself. It is no part of
# the program, so no sanitizer is built into it.
add_library(pelvor_lower_nofile MODULE ${CMAKE_CURRENT_LIST_DIR}/lower_nofile.cpp)
target_link_libraries(pelvor_lower_nofile PRIVATE pelvor_flags)
target_compile_options(pelvor_lower_nofile PRIVATE -fno-sanitize=all)
target_link_options(pelvor_lower_nofile PRIVATE -fno-sanitize=all)
set_property(TEST ${e2e_tests_of_test_report_faults} APPEND PROPERTY ENVIRONMENT
             "PELVOR_NOFILE_PRELOAD=$<TARGET_FILE:pelvor_lower_nofile>")
