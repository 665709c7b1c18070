# Sources of the database metadata and SQL subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/db_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_null.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_struct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_dictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_table_struct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_db_dictionary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_db_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_creator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_fit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_field_type_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_field_type_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_create_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_info_mapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_creator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_table_definition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_table_cloner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scoped_sql_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/create_dest_table_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/create_table_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dest_table_creator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/new_table_creator.cpp
)
