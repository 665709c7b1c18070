# Sources of the session options and session files.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/convert_rows_select_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_type_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_convert_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dest_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_auto_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_map_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/one_item_set_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_option_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simple_item_maps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_dest_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/table_source_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/source_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/task_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delimited_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fields_map_translator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_map_columns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_map_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/n_item_set_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nton_item_map_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_choice_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_contain_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schema_object_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_choice_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/set_table_order.cpp
)
