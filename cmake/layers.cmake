# The program's layers, one static library each, and the flags its code is compiled with. Read by
# the project itself and by the fuzz targets' project (fuzz/), so both build the same sources.
#
#   pelvor_program  ->  pelvor_report  ->  pelvor_runtime  ->  pelvor_platform
#         |                  \->  pelvor_formatter
#         \->  pelvor_solver
#
# The formatter (formats, the walker, the field editors, records) and the solver are libraries of
# their own: they include nothing of the program and nothing of the operating system.
#
# A layer's headers are reachable only through its target: each layer exports an include root of
# its own (a directory in the build tree holding one link, named after the folder, to the folder
# itself), and no target sees the source tree as a whole. A file that includes a header of a layer
# it does not link, "report/screen.hpp" in runtime/ for instance, does not build.

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR OUTPUT_VARIABLE PELVOR_SOURCE_ROOT)
cmake_path(GET PELVOR_SOURCE_ROOT PARENT_PATH PELVOR_SOURCE_ROOT)

# The include root that makes "<folder>/..." reach <folder> of the source tree and nothing else.
function(pelvor_include_root folder out)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PELVOR_SOURCE_ROOT}/${folder} ${root}/${folder} SYMBOLIC)
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# The flags of all the project's own code, tests included: warnings (fatal with
# PELVOR_WARNINGS_AS_ERRORS), and the same digits and the same traps on every platform: no
# contraction of a*b+c into one rounding, no fast-math.
add_library(pelvor_flags INTERFACE)
target_compile_options(pelvor_flags INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${PELVOR_WARNINGS_AS_ERRORS}>:-Werror>
                       -ffp-contract=off -fno-fast-math)
# The program traps floating-point faults, and where the machine cannot trap it tests the flags
# after each step: the compiler must neither drop nor move an operation that can raise one.
# GCC assumes so by default; Clang only when told (-ftrapping-math: strict exception behaviour).
target_compile_options(pelvor_flags INTERFACE -ftrapping-math)
# Where the compiler computes in registers wider than double (32-bit x86 with the x87 unit), every
# variable is stored to its own type before it is used again, so what the program keeps and shows
# is rounded as on a machine that computes in double. GCC 12's C++ compiler has no
# -fexcess-precision=standard; -ffloat-store is its means. The probe is quiet, since either of
# its answers is a result: the line below says which one this compiler gave.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("#if __FLT_EVAL_METHOD__ == 0\n#error computes in double\n#endif\nint main() {}"
                          PELVOR_WIDE_FLOATING_POINT)
unset(CMAKE_REQUIRED_QUIET)
if(PELVOR_WIDE_FLOATING_POINT)
    message(STATUS "Floating-point arithmetic: wider than double, every variable stored to its type (-ffloat-store)")
    target_compile_options(pelvor_flags INTERFACE -ffloat-store)
else()
    message(STATUS "Floating-point arithmetic: in double")
endif()

# The program's own code runs without exceptions or run-time type information: nothing in it
# throws, and leaving them out keeps the C++ run-time's start-up away.
add_library(pelvor_program_flags INTERFACE)
target_link_libraries(pelvor_program_flags INTERFACE pelvor_flags)
target_compile_options(pelvor_program_flags INTERFACE -fno-exceptions -fno-rtti)

# pelvor_layer(NAME folder SOURCES globs... [DEPENDS layers...])
function(pelvor_layer folder)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;DEPENDS")
    list(TRANSFORM layer_SOURCES PREPEND ${PELVOR_SOURCE_ROOT}/)
    file(GLOB sources CONFIGURE_DEPENDS ${layer_SOURCES})
    list(REMOVE_ITEM sources ${PELVOR_SOURCE_ROOT}/program/main.cpp)
    add_library(pelvor_${folder} STATIC ${sources})
    pelvor_include_root(${folder} root)
    target_include_directories(pelvor_${folder} PUBLIC ${root})
    target_link_libraries(pelvor_${folder} PRIVATE pelvor_program_flags PUBLIC ${layer_DEPENDS})
    # The folders the layer's code may include: its own and those of every layer below it.
    set(reach ${folder})
    foreach(dependency ${layer_DEPENDS})
        string(REPLACE "pelvor_" "" below ${dependency})
        get_property(below_reach GLOBAL PROPERTY PELVOR_REACH_${below})
        list(APPEND reach ${below_reach})
    endforeach()
    list(REMOVE_DUPLICATES reach)
    set_property(GLOBAL PROPERTY PELVOR_REACH_${folder} ${reach})
    set_property(GLOBAL APPEND PROPERTY PELVOR_LAYERS ${folder})
endfunction()

if(WIN32)
    set(PELVOR_PLATFORM_DIR platform/windows)
else()
    set(PELVOR_PLATFORM_DIR platform/posix)
endif()

# The only code that calls the operating system: the platform's own files, and the few that read
# the same on every platform.
pelvor_layer(platform SOURCES ${PELVOR_PLATFORM_DIR}/*.cpp platform/*.cpp)
pelvor_layer(runtime SOURCES runtime/*.cpp DEPENDS pelvor_platform)
pelvor_layer(formatter SOURCES formatter/*.cpp)
pelvor_layer(report SOURCES report/*.cpp DEPENDS pelvor_runtime pelvor_formatter)
pelvor_layer(solver SOURCES solver/*.cpp)
# Everything of the program but its entry point, so the tests link the real code.
pelvor_layer(program SOURCES program/*.cpp DEPENDS pelvor_report pelvor_solver)
