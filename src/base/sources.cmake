# Sources of the ground below the subsystems: class registry, global store, parameters.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cmd_line_params.cpp
  ${CMAKE_CURRENT_LIST_DIR}/global_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rtti_util.cpp
)
