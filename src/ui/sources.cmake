# Sources of the window.
target_sources(ferrox_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/create_table_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_info_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_logon_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_object_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_report_sender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception_report_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdi_pager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_logon_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_gui_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_target_logon_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_highlighter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sql_message_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/start_task_dlg.cpp
)
