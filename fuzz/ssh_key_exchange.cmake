tolvane_add_fuzz_target(ssh_key_exchange
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ssh_key_exchange.cpp
    DEPS tolvane_ssh
)
