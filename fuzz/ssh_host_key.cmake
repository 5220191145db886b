tolvane_add_fuzz_target(ssh_host_key
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ssh_host_key.cpp
    DEPS tolvane_ssh
)
