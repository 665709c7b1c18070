# The many-tables wizard's item map page: time to open and to scroll with many tables.
if(FERROX_BUILD_GUI)
  add_executable(bench_item_map ${CMAKE_CURRENT_SOURCE_DIR}/wizard/item_map_open.cpp)
  target_link_libraries(bench_item_map PRIVATE ferrox_gui)
  # A table session run in the table wizard, timed from Next on the summary page.
  add_executable(bench_wizard_copy ${CMAKE_CURRENT_SOURCE_DIR}/wizard/wizard_copy.cpp)
  target_link_libraries(bench_wizard_copy PRIVATE ferrox_gui)
endif()
