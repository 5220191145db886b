tolvane_add_fuzz_target(editor_model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_model.cpp
    DEPS tolvane_ui_editor_data
)
