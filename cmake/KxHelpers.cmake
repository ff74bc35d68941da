# Helpers shared by every part of the build. A part drops files into its folders and the
# helpers pick them up, so adding a test, a fuzz target or a source file needs no CMake edit.

set(KX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# kx_library(NAME <name> DIR <dir> [DEFINE <macro>] [LIBS ...])
# Builds <name> as a shared library from every source under <dir>/src, exporting only the
# documented calls, and <name>_internal as a static library of the same objects so tests can
# reach the internals that -fvisibility=hidden keeps out of the shared library.
function(kx_library)
  cmake_parse_arguments(A "" "NAME;DIR;DEFINE" "LIBS" ${ARGN})
  # Headers are listed too so that Qt classes declared in them get their meta-object code.
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${A_DIR}/src/*.cpp ${A_DIR}/src/*.c ${A_DIR}/src/*.h ${A_DIR}/include/*.h)
  add_library(${A_NAME}_objects OBJECT ${srcs})
  target_include_directories(${A_NAME}_objects PUBLIC ${A_DIR}/include PRIVATE ${A_DIR}/src)
  if(A_DEFINE)
    target_compile_definitions(${A_NAME}_objects PRIVATE ${A_DEFINE})
  endif()
  target_link_libraries(${A_NAME}_objects PUBLIC ${A_LIBS} Threads::Threads)
  add_library(${A_NAME} SHARED $<TARGET_OBJECTS:${A_NAME}_objects>)
  target_include_directories(${A_NAME} PUBLIC ${A_DIR}/include)
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
  if(NOT KX_SANITIZE AND NOT KX_TSAN AND NOT KX_FUZZ)
    # A call left unresolved must fail the library's own link, not a program's later.
    target_link_options(${A_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  add_library(${A_NAME}_internal STATIC $<TARGET_OBJECTS:${A_NAME}_objects>)
  # The meta-object code is in the objects already.
  set_target_properties(${A_NAME} ${A_NAME}_internal PROPERTIES AUTOMOC OFF)
  target_include_directories(${A_NAME}_internal PUBLIC ${A_DIR}/include ${A_DIR}/src)
  target_link_libraries(${A_NAME}_internal PUBLIC ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# kx_tests(DIR <dir> LIBS ...)
# Every <dir>/*_test.cpp becomes a GoogleTest program; every <dir>/*_uitest.cpp becomes one
# that runs inside a QApplication on the offscreen platform (Qt widget tests).
function(kx_tests)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  file(GLOB uitests CONFIGURE_DEPENDS ${A_DIR}/*_uitest.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${A_DIR}/support/*.cpp)
  # One variable only: the discovered tests' properties are written out as a flat list, so a
  # second variable would be read as a property name. Test data paths are compile definitions.
  set(env "QT_QPA_PLATFORM=offscreen")
  foreach(t ${tests} ${uitests})
    get_filename_component(n ${t} NAME_WE)
    add_executable(${n} ${t} ${helpers})
    target_include_directories(${n} PRIVATE ${A_DIR})
    if(t IN_LIST uitests)
      target_sources(${n} PRIVATE ${KX_CMAKE_DIR}/qt_gtest_main.cpp)
      target_link_libraries(${n} PRIVATE ${A_LIBS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${n} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
      # Plain tests declare no Qt classes: skip the meta-object step.
      set_target_properties(${n} PROPERTIES AUTOMOC OFF)
    endif()
    target_compile_definitions(${n} PRIVATE KX_TEST_DATA_DIR="${A_DIR}/data")
    if(n MATCHES "_large_file_test$")
      # Moving gigabytes takes minutes on two busy cores, and two such tests at once could
      # fill a disk that holds room for one.
      gtest_discover_tests(${n} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 1200 RUN_SERIAL TRUE)
    else()
      gtest_discover_tests(${n} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
    endif()
  endforeach()
endfunction()

# kx_fuzzers(DIR <dir> LIBS ...)
# Every <dir>/*_fuzz.cpp defines LLVMFuzzerTestOneInput. With KX_FUZZ it becomes a libFuzzer
# program; in every build it also becomes <name>_replay, a test that feeds each file of
# <dir>/corpus/<name>/ through the target, so the saved corpus guards against regressions.
function(kx_fuzzers)
  cmake_parse_arguments(A "" "DIR" "LIBS" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${A_DIR}/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n}_replay ${f} ${KX_CMAKE_DIR}/fuzz_replay_main.cpp)
    target_link_libraries(${n}_replay PRIVATE ${A_LIBS})
    set_target_properties(${n}_replay PROPERTIES AUTOMOC OFF)
    add_test(NAME ${n}_replay COMMAND ${n}_replay ${A_DIR}/corpus/${n})
    set_tests_properties(${n}_replay PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
    if(KX_FUZZ)
      add_executable(${n} ${f})
      target_link_libraries(${n} PRIVATE ${A_LIBS})
      target_link_options(${n} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${n} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
