tolvane_add_fuzz_target(rowset_xml
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rowset_xml.cpp
    DEPS tolvane_data_memory
)
