tolvane_add_fuzz_target(key_storage
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/key_storage.cpp
    DEPS tolvane_ssh
)
