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
