tolvane_add_fuzz_target(connection_string
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_string.cpp
    DEPS tolvane_data_access
)
