# Shared build settings and the helpers every area's CMakeLists.txt uses.

set(TOLVANE_WARNINGS -Wall -Wextra)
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
# (-DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF) builds and tests no more than the fuzzers need.
if(TOLVANE_FUZZ)
    enable_testing()
endif()
if(TOLVANE_TESTS OR TOLVANE_FUZZ)
    add_custom_target(fuzz_targets)
endif()
function(tolvane_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
    set(options ${PROJECT_SOURCE_DIR}/fuzz/SanitizerOptions.cpp)
    if(TOLVANE_FUZZ)
        add_executable(fuzz_${name} ${ARG_SOURCES} ${options})
        target_compile_options(fuzz_${name} PRIVATE ${TOLVANE_WARNINGS})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
        add_dependencies(fuzz_targets fuzz_${name})
    endif()
    if(TOLVANE_TESTS OR TOLVANE_FUZZ)
        add_executable(fuzz_${name}_corpus ${ARG_SOURCES} ${options}
                       ${PROJECT_SOURCE_DIR}/fuzz/CorpusRunner.cpp)
        target_compile_options(fuzz_${name}_corpus PRIVATE ${TOLVANE_WARNINGS})
        target_link_libraries(fuzz_${name}_corpus PRIVATE ${ARG_DEPS})
        add_dependencies(fuzz_targets fuzz_${name}_corpus)
        add_test(NAME fuzz_corpus_${name}
                 COMMAND fuzz_${name}_corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
        set_tests_properties(fuzz_corpus_${name} PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
    endif()
endfunction()
