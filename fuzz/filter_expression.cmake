tolvane_add_fuzz_target(filter_expression
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/filter_expression.cpp
    DEPS tolvane_data_memory
)
