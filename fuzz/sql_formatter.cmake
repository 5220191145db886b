tolvane_add_fuzz_target(sql_formatter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sql_formatter.cpp
    DEPS tolvane_data_access
)
