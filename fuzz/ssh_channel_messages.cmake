tolvane_add_fuzz_target(ssh_channel_messages
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ssh_channel_messages.cpp
    DEPS tolvane_ssh
)
