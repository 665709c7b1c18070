# Cost per value of date format detection and date text normalisation.
if(benchmark_FOUND)
  add_executable(parsing_bench ${CMAKE_CURRENT_LIST_DIR}/parsing/date_parsing_bench.cpp)
  target_link_libraries(parsing_bench PRIVATE ferrox_core benchmark::benchmark)
endif()
