tolvane_add_fuzz_target(link_label_markup
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_label_markup.cpp
    DEPS tolvane_ui_widgets_data
)
