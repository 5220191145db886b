tolvane_add_fuzz_target(session_files
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/session_files.cpp
    DEPS tolvane_core_model
)
