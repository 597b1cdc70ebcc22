# Build options and the compiler settings shared by every target of ours.

option(BC_BUILD_TESTS "Build the test suite" ON)
option(BC_BUILD_BENCHMARKS "Build the benchmarks" ON)
set(BC_SANITIZE "" CACHE STRING "Sanitizers for a checking build: empty, 'address;undefined' or 'thread'")

# Never -ffast-math: the (v + 1) - 1 rounding of the filter states must
# survive, and so must the exact order of every sum.
add_compile_options(-fno-fast-math)

if(BC_SANITIZE)
    string(REPLACE ";" "," _bc_san "${BC_SANITIZE}")
    add_compile_options(-fsanitize=${_bc_san} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_bc_san})

    # clang links its AddressSanitizer runtime statically into executables
    # only, so the plug-in modules (linked with --no-undefined) would find no
    # runtime at all. Everything uses the shared runtime instead, found
    # through an rpath.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND BC_SANITIZE MATCHES "address")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                        OUTPUT_VARIABLE _bc_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(_bc_asan_runtime_dir "${_bc_asan_runtime}" DIRECTORY)
        add_link_options(-shared-libsan "LINKER:-rpath,${_bc_asan_runtime_dir}")
    endif()
endif()

# Warnings for the project's own targets.
set(BC_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
    -Wno-unused-parameter)
add_library(bc_warnings INTERFACE)
target_compile_options(bc_warnings INTERFACE ${BC_WARNING_FLAGS})

# Exact single-precision arithmetic for the DSP sources: no fused
# multiply-adds, no excess precision, no re-association.
# BC_EXACT_FLOAT_FLAGS is for sources compiled into a target with other
# code (the processor's chain inside the plug-in's shared code).
set(BC_EXACT_FLOAT_FLAGS -ffp-contract=off)
add_library(bc_exact_float INTERFACE)
target_compile_options(bc_exact_float INTERFACE ${BC_EXACT_FLOAT_FLAGS})
# GCC 12 refuses -fexcess-precision=standard for C++; on SSE targets there is no
# excess precision to remove anyway.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fexcess-precision=standard BC_HAS_EXCESS_PRECISION_FLAG)
if(BC_HAS_EXCESS_PRECISION_FLAG)
    list(APPEND BC_EXACT_FLOAT_FLAGS -fexcess-precision=standard)
    target_compile_options(bc_exact_float INTERFACE -fexcess-precision=standard)
endif()

# libFuzzer targets for the saved state and the input files (clang only), in
# a sanitizer build (build-asan/ in tools/sanitize.sh). Only our own code that
# reads untrusted input carries the coverage instrumentation
# (BC_FUZZ_COVERAGE_FLAGS, applied per source file): the framework and the
# signal processing run uninstrumented, so the fuzzers spend their time on
# inputs, not on tracing comparisons they cannot influence.
option(BC_BUILD_FUZZERS "Build the libFuzzer targets (needs clang)" OFF)
set(BC_FUZZ_COVERAGE_FLAGS "")
if(BC_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "BC_BUILD_FUZZERS needs clang (configure with CC=clang CXX=clang++)")
    endif()
    set(BC_FUZZ_COVERAGE_FLAGS -fsanitize=fuzzer-no-link)
endif()
