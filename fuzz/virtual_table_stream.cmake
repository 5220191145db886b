tolvane_add_fuzz_target(virtual_table_stream
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/virtual_table_stream.cpp
    DEPS tolvane_data_memory
)
