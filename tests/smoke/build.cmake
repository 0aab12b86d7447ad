# The real program under Xvfb (label "xvfb": the sanitizer run skips these).
add_executable(smoke_tests ${CMAKE_SOURCE_DIR}/tests/smoke/smoke_main.cpp)
target_link_libraries(smoke_tests PRIVATE quillmar_lib GTest::gtest X11)
target_include_directories(smoke_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(smoke_tests quillmar)
target_compile_definitions(smoke_tests PRIVATE QM_PROGRAM="$<TARGET_FILE:quillmar>")
# Every TEST of the program becomes a ctest test of its own, each on its own display.
set_target_properties(smoke_tests PROPERTIES CROSSCOMPILING_EMULATOR ${QM_XVFB_TEST})
gtest_discover_tests(smoke_tests DISCOVERY_TIMEOUT 60
                     PROPERTIES LABELS xvfb TIMEOUT 180 ENVIRONMENT QM_TEST_SCREEN=1600x1000x24)

# The start-up benchmark reads the window's pixels through Xlib; benchmark targets are defined
# after this file, so link it at the end of the configuration.
function(qm_link_startup_bench_x11)
  if(TARGET startup_bench)
    target_link_libraries(startup_bench PRIVATE X11)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qm_link_startup_bench_x11)
