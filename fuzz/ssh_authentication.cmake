tolvane_add_fuzz_target(ssh_authentication
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ssh_authentication.cpp
    DEPS tolvane_ssh
)
