tolvane_add_fuzz_target(sql_params
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sql_params.cpp
    DEPS tolvane_data_access
)
