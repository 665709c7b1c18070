# Sources of the connections and logon subsystem.
target_sources(ferrox_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/db_facade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_logon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_object_factory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_logon_option.cpp
  ${CMAKE_CURRENT_LIST_DIR}/known_hosts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logon_option.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mysql_db_logon_option.cpp
  ${CMAKE_CURRENT_LIST_DIR}/password_cipher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_logon_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/server_identity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ssh_connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ssh_connection_option.cpp
)
