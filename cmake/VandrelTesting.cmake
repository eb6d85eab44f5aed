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
