# A C program built against the public header and the shared library prints the check values.
add_executable(kxcomio_c_api ${CMAKE_CURRENT_LIST_DIR}/c_api_check.c)
target_link_libraries(kxcomio_c_api PRIVATE kxcomio)
set_target_properties(kxcomio_c_api PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
target_compile_options(kxcomio_c_api PRIVATE -pedantic)
add_test(NAME kxcomio_c_api COMMAND kxcomio_c_api)
set_tests_properties(kxcomio_c_api PROPERTIES PASS_REGULAR_EXPRESSION
  "version=256\n123456789 crc16=31C3 crc32=340BC6D9\nabc crc16=9DD6 crc32=CADBBE3D\nerror=0\n")
