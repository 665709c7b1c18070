# Sources of the application frame.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_ferrox_session_object_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/secret_arguments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_object_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_progress.cpp
)
# The version --version prints: the project's own.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/command_line.cpp
  PROPERTIES COMPILE_DEFINITIONS FERROX_VERSION="${PROJECT_VERSION}")
