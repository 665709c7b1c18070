# Sources of the ground below the subsystems: class registry, global store, parameters, the
# text helpers and the INI reader of session files.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cmd_line_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/my_ini_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtti_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
)
