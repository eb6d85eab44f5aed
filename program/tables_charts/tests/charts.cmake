# Chart screens: the chart in progress without a window, the screens in a
# real window, and the whole flow out of process as a screen reader drives it.
set(_chart_tests ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(chart_model_test ${_chart_tests}/chart_model_test.cpp)
target_link_libraries(chart_model_test PRIVATE program GTest::gtest_main)
gtest_discover_tests(chart_model_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The screens in a real window under Xvfb.
add_executable(chart_gui_test ${_chart_tests}/chart_gui_test.cpp)
target_include_directories(chart_gui_test PRIVATE ${_chart_tests})
# The shared fixture is not ours to change: no warnings from it here.
target_include_directories(chart_gui_test SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/program/slides/tests)
target_link_libraries(chart_gui_test PRIVATE program vpguitest PkgConfig::GTK3 PkgConfig::LIBZIP pugixml::pugixml)
vandrel_add_gui_test(chart_gui COMMAND $<TARGET_FILE:chart_gui_test>)
set_tests_properties(chart_gui PROPERTIES TIMEOUT 180 ENVIRONMENT "ALSOFT_DRIVERS=null")

# Whole flows ending in decks that LibreOffice reads back (one soffice at a time).
add_executable(chart_flow_test ${_chart_tests}/chart_flow_test.cpp)
target_include_directories(chart_flow_test PRIVATE ${_chart_tests})
target_include_directories(chart_flow_test SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/program/slides/tests)
target_link_libraries(chart_flow_test PRIVATE program vpguitest PkgConfig::GTK3 PkgConfig::LIBZIP pugixml::pugixml)
target_compile_definitions(chart_flow_test PRIVATE VANDREL_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus")
vandrel_add_gui_test(chart_flow COMMAND $<TARGET_FILE:chart_flow_test>)
set_tests_properties(chart_flow PROPERTIES TIMEOUT 300 RESOURCE_LOCK soffice ENVIRONMENT "ALSOFT_DRIVERS=null")

# Out of process, through the accessibility bus, as a screen reader drives it,
# with a window manager as on a desktop (which decides when focus events come).
vandrel_add_gui_test(chart_atspi ATSPI WM COMMAND /usr/bin/python3 ${_chart_tests}/chart_atspi.py
  $<TARGET_FILE:vandrel-presentation> $<TARGET_FILE:e2e_make_deck>)
set_tests_properties(chart_atspi PROPERTIES TIMEOUT 240 RESOURCE_LOCK soffice ENVIRONMENT "ALSOFT_DRIVERS=null")
