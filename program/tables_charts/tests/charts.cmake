# Chart screens: the chart in progress without a window, the screens in a
# real window, and the whole flow out of process as a screen reader drives it.
set(_chart_tests ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(chart_model_test ${_chart_tests}/chart_model_test.cpp)
target_link_libraries(chart_model_test PRIVATE program GTest::gtest_main)
gtest_discover_tests(chart_model_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
