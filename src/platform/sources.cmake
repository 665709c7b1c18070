# Sources of the platform subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/config_ini.cpp
  ${CMAKE_CURRENT_LIST_DIR}/encoding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_document.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_versions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mru_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/special_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_signal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tick_counter.cpp
)
