# Sources of the dac subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/array_statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_type.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prepared_statement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/query.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_settings.cpp
)
