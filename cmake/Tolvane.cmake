# Shared build settings and the helpers every area's CMakeLists.txt uses.

set(TOLVANE_WARNINGS -Wall -Wextra)
option(TOLVANE_WERROR "Fail the build on a compiler warning" OFF)
if(TOLVANE_WERROR)
    list(APPEND TOLVANE_WARNINGS -Werror)
endif()
# Undefined behaviour ends the process that hit it, in the test suite and in the fuzzers alike:
# no check recovers, so a report fails the test or the fuzz run instead of printing and going
# on. gcc leaves the float-to-integer conversion check out of "undefined"; clang has it in.
set(TOLVANE_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(TOLVANE_SANITIZE)
    add_compile_options(${TOLVANE_SANITIZER_FLAGS})
    add_link_options(${TOLVANE_SANITIZER_FLAGS})
endif()
if(TOLVANE_FUZZ)
    # The libraries under test carry the coverage instrumentation the fuzzer steers by; only the
    # fuzz executables link the fuzzer's own main.
    add_compile_options(-fsanitize=fuzzer-no-link ${TOLVANE_SANITIZER_FLAGS})
    add_link_options(${TOLVANE_SANITIZER_FLAGS})
endif()

# tolvane_precompile_headers(<target> <source> ...)
# Most of a file's compile time goes into the Qt, standard library and GoogleTest headers it
# includes, again for every file. The target precompiles once the ones its sources and their
# headers of the same name include (<QString>, <QtCore/QString>, <memory>, <gtest/gtest.h>).
# Other system headers (POSIX, OpenSSL) stay where they are: their macros would reach every file.
function(tolvane_precompile_headers target)
    set(qt "^(Qt[A-Za-z]+/)?Q[A-Za-z0-9]+$")
    set(standard "^[a-z_]+$")
    set(googletest "^g(test|mock)/g(test|mock)\\.h$")
    set(headers)
    foreach(source IN LISTS ARGN)
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
        foreach(file IN ITEMS ${source} ${header})
            if(NOT file MATCHES "\\.(cpp|h)$" OR NOT EXISTS ${file})
                continue()
            endif()
            file(STRINGS ${file} lines REGEX "^#include <")
            foreach(line IN LISTS lines)
                string(REGEX MATCH "<([^>]+)>" include ${line})
                set(name ${CMAKE_MATCH_1})
                if(name MATCHES "${qt}|${standard}|${googletest}")
                    list(APPEND headers <${name}>)
                endif()
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(SORT headers)
    if(headers)
        target_precompile_headers(${target} PRIVATE ${headers})
    endif()
endfunction()

# tolvane_add_library(<name> SOURCES ... [QT Core Widgets ...] [DEPS ...])
# One static library per area; its include root is the repository root, so headers are
# included as "platform/UVariant.h".
function(tolvane_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;QT;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${TOLVANE_WARNINGS})
    set(qtlibs Qt6::Core)
    foreach(component IN LISTS ARG_QT)
        list(APPEND qtlibs Qt6::${component})
    endforeach()
    list(REMOVE_DUPLICATES qtlibs)
    target_link_libraries(${name} PUBLIC ${qtlibs} ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    tolvane_precompile_headers(${name} ${ARG_SOURCES})
endfunction()

# tolvane_add_test(<name> [RESOURCE_LOCK <resource>] SOURCES ... DEPS ...)
# One GoogleTest binary per library, run by CTest. tests/support/TestEnvironment.cpp makes every
# test binary run headless under the C.UTF-8 locale (see there). A binary with its own main()
# names a source file TestMain.cpp.
function(tolvane_add_test name)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/TestEnvironment.cpp)
    target_compile_definitions(${name} PRIVATE TOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Helpers that tests of several libraries share live in tests/support.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_options(${name} PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
    if(NOT "${ARG_SOURCES}" MATCHES "TestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    tolvane_precompile_headers(${name} ${ARG_SOURCES})
    # Tests that share one resource (a table of the database rig) name it, so CTest runs them
    # one at a time.
    set(properties)
    if(ARG_RESOURCE_LOCK)
        set(properties PROPERTIES RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        ${properties})
endfunction()

# tolvane_add_fuzz_target(<name> SOURCES ... DEPS ...)
# With TOLVANE_FUZZ (clang) the target is a libFuzzer binary. In every build with the test suite
# or the fuzzers a regression runner feeds the saved corpus fuzz/corpus/<name>/ through the same
# entry point as a CTest test. The target fuzz_targets builds all of them, so a fuzz build
# (-DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF) builds and tests no more than the fuzzers need. With
# both options (clang) one tree serves the test suite and the fuzzers, as in tools/test.sh.
if(TOLVANE_FUZZ)
    enable_testing()
endif()
if(TOLVANE_TESTS OR TOLVANE_FUZZ)
    add_custom_target(fuzz_targets)
endif()
function(tolvane_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
    if(NOT (TOLVANE_TESTS OR TOLVANE_FUZZ))
        return()
    endif()
    # The entry point compiles once for the fuzzer and the corpus runner.
    add_library(fuzz_${name}_entry OBJECT
        ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/SanitizerOptions.cpp)
    target_compile_options(fuzz_${name}_entry PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(fuzz_${name}_entry PUBLIC ${ARG_DEPS})
    if(TOLVANE_FUZZ)
        add_executable(fuzz_${name})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${name} PRIVATE fuzz_${name}_entry)
        add_dependencies(fuzz_targets fuzz_${name})
    endif()
    add_executable(fuzz_${name}_corpus ${PROJECT_SOURCE_DIR}/fuzz/CorpusRunner.cpp)
    target_compile_options(fuzz_${name}_corpus PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(fuzz_${name}_corpus PRIVATE fuzz_${name}_entry)
    add_dependencies(fuzz_targets fuzz_${name}_corpus)
    add_test(NAME fuzz_corpus_${name}
             COMMAND fuzz_${name}_corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    # tools/test.sh runs the corpora as a step of their own.
    set_tests_properties(fuzz_corpus_${name} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8" LABELS fuzz_corpus)
endfunction()
