# Sources of the log subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/debug_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception_stat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_appender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_text.cpp
)
