# Sources of the batch files subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/batch_file_creator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/batch_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crontab_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduled_task.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_scheduler.cpp
)
