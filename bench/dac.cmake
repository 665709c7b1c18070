# Streaming read of a large table through TQuery: rows per second and peak memory.
add_executable(bench_dac_stream ${CMAKE_CURRENT_SOURCE_DIR}/dac/stream_rows.cpp)
target_link_libraries(bench_dac_stream PRIVATE ferrox_core)
