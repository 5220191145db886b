# Runs in CTest before the tests, from the script tolvane_add_test writes for a test binary: lists
# the binary's suites and adds one CTest test per suite, which runs the suite's cases in one
# process. A process per case would spend more time starting under the sanitizers (mapping the
# libraries, the shadow memory, the leak check at the end) than most cases take to run. The
# listing is kept beside the binary and made again only when the binary or this file changes.
set(tolvane_add_test_suites_script "${CMAKE_CURRENT_LIST_FILE}")

# tolvane_add_test_suites(<executable> <working directory> <locks> <user schema regex>
#                         <user schema locks> <tests file>)
# <locks> is the CTest resource lock of every suite (empty for none); a suite whose name matches
# <user schema regex> holds <user schema locks> instead.
function(tolvane_add_test_suites executable working_directory locks user_schema_suites
         user_schema_locks tests_file)
    if(NOT EXISTS "${executable}")
        get_filename_component(name "${executable}" NAME)
        add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
        return()
    endif()
    if(NOT EXISTS "${tests_file}" OR "${executable}" IS_NEWER_THAN "${tests_file}"
       OR "${tolvane_add_test_suites_script}" IS_NEWER_THAN "${tests_file}")
        execute_process(COMMAND "${executable}" --gtest_list_tests
            WORKING_DIRECTORY "${working_directory}"
            OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
            TIMEOUT 120)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR
                "Listing the tests of ${executable} failed (${result}):\n${listing}${errors}")
        endif()
        # A suite's line is its name and a dot, perhaps with the type it runs for as a comment; a
        # case's line is indented. Only names matter: other semicolons would split the list.
        string(REPLACE ";" "," listing "${listing}")
        string(REPLACE "\n" ";" lines "${listing}")
        set(suites)
        set(suite)
        foreach(line IN LISTS lines)
            if(line MATCHES "^([^ ]+)\\.( +#.*)?$")
                set(suite "${CMAKE_MATCH_1}")
            elseif(suite AND line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_"
                   AND NOT suite MATCHES "(^|/)DISABLED_")
                list(APPEND suites "${suite}")
            endif()
        endforeach()
        list(REMOVE_DUPLICATES suites)
        set(content)
        foreach(suite IN LISTS suites)
            set(suite_locks "${locks}")
            if(user_schema_suites AND suite MATCHES "${user_schema_suites}")
                set(suite_locks "${user_schema_locks}")
            endif()
            string(APPEND content
                "add_test([==[${suite}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*]==])\n"
                "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY "
                "[==[${working_directory}]==]")
            if(suite_locks)
                string(APPEND content " RESOURCE_LOCK [==[${suite_locks}]==]")
            endif()
            string(APPEND content ")\n")
        endforeach()
        file(WRITE "${tests_file}" "${content}")
    endif()
    include("${tests_file}")
endfunction()
