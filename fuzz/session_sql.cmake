tolvane_add_fuzz_target(session_sql
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/session_sql.cpp
    DEPS tolvane_core_db
)
