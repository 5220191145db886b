tolvane_add_fuzz_target(script_splitter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/script_splitter.cpp
    DEPS tolvane_data_access
)
