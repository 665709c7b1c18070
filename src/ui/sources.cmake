# Sources of the window.
target_sources(ferrox_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/about_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/background_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/error_report_sender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exception_report_dlg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gui_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_gui_classes.cpp
)
