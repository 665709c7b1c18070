# A whole "TableToTable" session of a large table, saved, loaded and run as the command line
# runs it: rows per second, peak memory and the memory in use along the run.
add_executable(bench_session_run ${CMAKE_CURRENT_SOURCE_DIR}/session/session_run.cpp)
target_link_libraries(bench_session_run PRIVATE ferrox_core)
target_include_directories(bench_session_run PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
