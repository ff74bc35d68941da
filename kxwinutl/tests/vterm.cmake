# Cross-check of the VT100 emulation against libvterm, an outside reference terminal.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
if(VTERM_FOUND)
  add_executable(emu_vterm_check ${CMAKE_CURRENT_LIST_DIR}/emu_vterm_check.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/support/emu_terminal.cpp)
  target_include_directories(emu_vterm_check PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(emu_vterm_check PRIVATE kxwinutl_internal PkgConfig::VTERM GTest::gtest_main)
  gtest_discover_tests(emu_vterm_check DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
else()
  message(STATUS "libvterm not found: emu_vterm_check not built")
endif()
