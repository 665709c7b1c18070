# Copy of a large table reader -> values-array writer beside mysqldump | mysql: rows per second,
# the ratio of the two and peak memory.
add_executable(bench_engine_copy ${CMAKE_CURRENT_SOURCE_DIR}/engine/copy_rows.cpp)
target_link_libraries(bench_engine_copy PRIVATE ferrox_core)
target_include_directories(bench_engine_copy PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
