tolvane_add_fuzz_target(vxeditor_model
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/vxeditor_model.cpp
    DEPS tolvane_ui_vxeditor_data
)
