tolvane_add_fuzz_target(ssh_packets
    SOURCES ${PROJECT_SOURCE_DIR}/fuzz/ssh_packets.cpp
    DEPS tolvane_ssh
)
