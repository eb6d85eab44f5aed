# A GUI test: runs on its own Xvfb display. ATSPI adds a private session bus
# with the accessibility bus, for tests that read what a screen reader reads;
# WM a window manager, for tests of what one does (the keyboard for a new
# window, Alt+F4).
function(vandrel_add_gui_test name)
  cmake_parse_arguments(ARG "ATSPI;WM" "" "COMMAND" ${ARGN})
  set(options "")
  if(ARG_ATSPI)
    list(APPEND options --atspi)
  endif()
  if(ARG_WM)
    list(APPEND options --wm)
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/testing/with-display.sh ${options} ${ARG_COMMAND})
endfunction()

# A walk through the real program with a real Orca beside it (testing/orca):
# the script gets the launcher, then ARGS. Skipped where Orca is missing.
function(vandrel_add_orca_test name script)
  add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/testing/orca/with-orca.sh /usr/bin/python3 ${script}
    $<TARGET_FILE:vandrel-presentation> ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endfunction()
