tolvane_add_fuzz_target(text_readers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_readers.cpp
    DEPS tolvane_core_read
)
