tolvane_add_fuzz_target(xml_parser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_parser.cpp
    DEPS tolvane_xml
)
