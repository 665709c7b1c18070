# Sources of the database metadata and SQL subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/table_struct.cpp
)
