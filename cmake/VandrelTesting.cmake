# A GUI test: runs on its own Xvfb display. ATSPI adds a private session bus
# with the accessibility bus, for tests that read what a screen reader reads.
function(vandrel_add_gui_test name)
  cmake_parse_arguments(ARG "ATSPI" "" "COMMAND" ${ARGN})
  set(wrapper ${CMAKE_SOURCE_DIR}/testing/with-display.sh)
  if(ARG_ATSPI)
    add_test(NAME ${name} COMMAND ${wrapper} --atspi ${ARG_COMMAND})
  else()
    add_test(NAME ${name} COMMAND ${wrapper} ${ARG_COMMAND})
  endif()
endfunction()

# A walk through the real program with a real Orca beside it (testing/orca):
# the script gets the launcher, then ARGS. Skipped where Orca is missing.
function(vandrel_add_orca_test name script)
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/testing/orca/with-orca.sh /usr/bin/python3 ${script}
    $<TARGET_FILE:vandrel-presentation> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endfunction()
