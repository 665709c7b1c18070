# Sources of the conversion wizard.
target_sources(ferrox_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/convert_ui_package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_wizard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_convert_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_convert_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dest_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/execute_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_map_controller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_query_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/open_table_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_all_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_summary_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt_progress_controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_wizard_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/select_source_db_schema_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_saver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_view_configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_table_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_set_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_controllers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wizard_object_factory.cpp
)
