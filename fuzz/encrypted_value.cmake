tolvane_add_fuzz_target(encrypted_value
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/encrypted_value.cpp
    DEPS tolvane_data_memory
)
