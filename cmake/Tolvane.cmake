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

# tolvane_compile_apart(<target> <source> ...)
# Keeps the sources (paths from the repository root) out of the target's unity batches; the
# target need not exist in every build (the tests).
function(tolvane_compile_apart target)
    if(NOT TARGET ${target})
        return()
    endif()
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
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

# tolvane_add_test(<name> [UI] [CLI] [RESOURCE_LOCK <resource>] [USER_SCHEMA_SUITES <regex>]
#                  SOURCES ... DEPS ...)
# One GoogleTest binary per library, run by CTest. tests/support/TestEnvironment.cpp makes every
# test binary run headless under the C.UTF-8 locale (see there). UI binaries start from the
# widget tests' main() (tests/support/UiTestMain.cpp); CLI binaries have the recording fake CLI
# library and the rig's logon (tests/support/CliTestSupport.h); a binary with a main() of its own
# names a source file TestMain.cpp. What tests/support compiles is compiled once for all.
function(tolvane_add_test name)
    cmake_parse_arguments(ARG "UI;CLI" "RESOURCE_LOCK;USER_SCHEMA_SUITES" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_definitions(${name} PRIVATE TOLVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Helpers that tests of several libraries share live in tests/support.
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_compile_options(${name} PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} tolvane_test_environment GTest::gtest
        GTest::gmock Threads::Threads)
    if(ARG_CLI)
        target_link_libraries(${name} PRIVATE tolvane_cli_test_support)
        add_dependencies(${name} tolvane_fake_cli)
    endif()
    if(ARG_UI)
        target_link_libraries(${name} PRIVATE tolvane_ui_test_main)
        target_compile_definitions(${name} PRIVATE
            TOLVANE_ARTIFACT_DIR="${PROJECT_BINARY_DIR}/artifacts")
    elseif(NOT "${ARG_SOURCES}" MATCHES "TestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    tolvane_precompile_headers(${name} ${ARG_SOURCES})
    # CTest runs each suite as a process of its own (cmake/AddTestSuites.cmake), once it has
    # listed the binary. Suites that share one resource (a table of the database rig) name it,
    # so CTest runs them one at a time. Suites that make, drop or list tables of fixed names in
    # the rig user's own schema, which every connection of the rig sees, hold one lock more: two
    # such suites at once would see each other's tables come and go.
    set(user_schema_locks)
    if(ARG_USER_SCHEMA_SUITES)
        set(user_schema_locks ${ARG_RESOURCE_LOCK} rig_user_schema)
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    string(CONCAT content
        "include([==[${PROJECT_SOURCE_DIR}/cmake/AddTestSuites.cmake]==])\n"
        "tolvane_add_test_suites([==[$<TARGET_FILE:${name}>]==] [==[${CMAKE_CURRENT_SOURCE_DIR}]==]\n"
        "    [==[${ARG_RESOURCE_LOCK}]==] [==[${ARG_USER_SCHEMA_SUITES}]==]\n"
        "    [==[${user_schema_locks}]==] [==[$<TARGET_FILE:${name}>_suites_tests.cmake]==])\n")
    file(GENERATE OUTPUT ${script} CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# tolvane_add_fuzz_target(<name> SOURCES ... DEPS ...)
# With TOLVANE_FUZZ (clang) the target is a libFuzzer binary, and it runs its own saved corpus
# fuzz/corpus/<name>/ as a CTest test (-runs=0 runs every saved input once and mutates none).
# In a build with the test suite but without the fuzzers a regression runner feeds the corpus
# through the same entry point instead, so the regression run needs neither clang nor libFuzzer.
# The target fuzz_targets builds all of them, so a fuzz build (-DTOLVANE_FUZZ=ON
# -DTOLVANE_TESTS=OFF) builds and tests no more than the fuzzers need. With both options (clang)
# one tree serves the test suite and the fuzzers, as in tools/test.sh.
if(TOLVANE_FUZZ)
    enable_testing()
endif()
if(TOLVANE_TESTS OR TOLVANE_FUZZ)
    add_custom_target(fuzz_targets)
    # The sanitizer settings every fuzz binary starts with, compiled once for all.
    add_library(fuzz_sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/fuzz/SanitizerOptions.cpp)
    if(NOT TOLVANE_FUZZ)
        add_library(fuzz_corpus_runner OBJECT ${PROJECT_SOURCE_DIR}/fuzz/CorpusRunner.cpp)
        target_compile_options(fuzz_corpus_runner PRIVATE ${TOLVANE_WARNINGS})
    endif()
endif()
function(tolvane_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT (TOLVANE_TESTS OR TOLVANE_FUZZ))
        return()
    endif()
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    if(TOLVANE_FUZZ)
        add_executable(fuzz_${name} ${ARG_SOURCES})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        add_test(NAME fuzz_corpus_${name} COMMAND fuzz_${name} -runs=0 ${corpus})
    else()
        add_executable(fuzz_${name} ${ARG_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE fuzz_corpus_runner)
        add_test(NAME fuzz_corpus_${name} COMMAND fuzz_${name} ${corpus})
    endif()
    target_compile_options(fuzz_${name} PRIVATE ${TOLVANE_WARNINGS})
    target_link_libraries(fuzz_${name} PRIVATE fuzz_sanitizer_options ${ARG_DEPS})
    add_dependencies(fuzz_targets fuzz_${name})
    # tools/test.sh runs the corpora as a step of their own.
    set_tests_properties(fuzz_corpus_${name} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8" LABELS fuzz_corpus)
endfunction()
