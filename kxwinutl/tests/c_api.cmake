# The whole public header compiles as C, and a C program linked with the shared library runs.
add_executable(kxwinutl_c_api ${CMAKE_CURRENT_LIST_DIR}/c_api_check.c)
target_link_libraries(kxwinutl_c_api PRIVATE kxwinutl)
set_target_properties(kxwinutl_c_api PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
target_compile_options(kxwinutl_c_api PRIVATE -pedantic)
add_test(NAME kxwinutl_c_api COMMAND kxwinutl_c_api)
set_tests_properties(kxwinutl_c_api PROPERTIES PASS_REGULAR_EXPRESSION "kept=1 text=page free=0\n")
