tolvane_add_fuzz_target(settings_store
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
    DEPS tolvane_platform
)
