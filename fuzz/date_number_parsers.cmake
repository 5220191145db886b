tolvane_add_fuzz_target(date_number_parsers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/date_number_parsers.cpp
    DEPS tolvane_core_read
)
