# The dialer's window tests talk to the modem simulator through the real port layer.
foreach(t dialer_uitest macro_list_uitest settings_uitest)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE modemsim)
  endif()
endforeach()

# Pictures of the dialer, macro list and settings windows for a person to look at (run under
# xvfb-run; not a test).
add_executable(dialer_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/dialer_screenshots.cpp)
target_link_libraries(dialer_screenshots PRIVATE telyx_ui Qt6::Test)
