# Sources of the platform subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/locale_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tick_counter.cpp
)
