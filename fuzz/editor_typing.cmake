tolvane_add_fuzz_target(editor_typing
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_typing.cpp
    DEPS tolvane_ui_editor
)
