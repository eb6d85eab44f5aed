# The table editor in a real window, with speech going to a private server.
set(_tables_speechd ${CMAKE_SOURCE_DIR}/testing/speechd/private-speechd.sh)
set(_tables_out ${CMAKE_CURRENT_BINARY_DIR}/tables)
file(MAKE_DIRECTORY ${_tables_out})
find_program(SOFFICE soffice)
if(SOFFICE)
  set(_tables_soffice ${SOFFICE})
else()
  set(_tables_soffice "")
endif()

add_executable(table_gui_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/table_editor_gui_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/table_rows_gui_test.cpp)
target_include_directories(table_gui_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(table_gui_tests PRIVATE program vpguitest GTest::gtest PkgConfig::GTK3 PkgConfig::LIBZIP)
target_compile_definitions(table_gui_tests PRIVATE
  VANDREL_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus" SOFFICE="${_tables_soffice}")

#   vp_table_test(NAME FILTER [ATSPI] [TIMEOUT s])
function(vp_table_test name filter)
  cmake_parse_arguments(A "ATSPI" "TIMEOUT" "" ${ARGN})
  set(cmd ${_tables_speechd} ${_tables_out}/${name}.speech -- $<TARGET_FILE:table_gui_tests>
    --gtest_filter=${filter})
  if(A_ATSPI)
    vandrel_add_gui_test(${name} ATSPI COMMAND ${cmd})
  else()
    vandrel_add_gui_test(${name} COMMAND ${cmd})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "ALSOFT_DRIVERS=null")
endfunction()

vp_table_test(tables.gui.editor "Editor.*-Editor.TheScreenReader*")
vp_table_test(tables.gui.editor.atk "Editor.TheScreenReader*" ATSPI)
vp_table_test(tables.gui.rows "Rows.*-Rows.SavedDecks*")
vp_table_test(tables.gui.libreoffice "Rows.SavedDecks*" TIMEOUT 600)
set_tests_properties(tables.gui.libreoffice PROPERTIES RESOURCE_LOCK soffice)

# Out of process: the real program through the element menu, read as a screen
# reader reads it.
add_executable(table_deck ${CMAKE_CURRENT_SOURCE_DIR}/table_deck.cpp)
target_link_libraries(table_deck PRIVATE vpdoc)
vandrel_add_gui_test(tables.screen_reader ATSPI COMMAND ${_tables_speechd}
  ${_tables_out}/tables.screen_reader.speech -- /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/table_screen_reader.py
  $<TARGET_FILE:vandrel-presentation> $<TARGET_FILE:table_deck>)
set_tests_properties(tables.screen_reader PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
  ENVIRONMENT "ALSOFT_DRIVERS=null")
