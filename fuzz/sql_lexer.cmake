tolvane_add_fuzz_target(sql_lexer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sql_lexer.cpp
    DEPS tolvane_data_memory
)
