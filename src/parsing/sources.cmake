# Sources of the parsing subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/date_format_detector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_format_matcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_format_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_locale_translator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defined_values_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/date_time_value.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_date_format_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/number_format_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_util.cpp
)
