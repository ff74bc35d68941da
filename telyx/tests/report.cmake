# The report's Dial and Callback tests dial through the modem simulator.
if(TARGET report_dial_uitest)
  target_link_libraries(report_dial_uitest PRIVATE modemsim)
endif()

# Pictures of the report and its options dialog for a person to look at (run under xvfb-run;
# not a test).
add_executable(report_screenshots ${CMAKE_CURRENT_LIST_DIR}/screenshots/report_screenshots.cpp)
target_link_libraries(report_screenshots PRIVATE telyx_ui Qt6::Test)
