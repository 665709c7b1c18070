# Sources of the conversion engine.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/convert_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_converter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_session_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/copy_resume.cpp
  ${CMAKE_CURRENT_LIST_DIR}/copy_verifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_sql.cpp
  ${CMAKE_CURRENT_LIST_DIR}/range_compare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filter_data_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_file_creator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/outputer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_outputer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_strategy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/one_by_one_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/values_array_executor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_pipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/other_executors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_engine_classes.cpp
)
