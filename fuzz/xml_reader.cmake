tolvane_add_fuzz_target(xml_reader
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_reader.cpp
    DEPS tolvane_core_read
)
