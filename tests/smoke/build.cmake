# The real program under Xvfb (label "xvfb": the sanitizer run skips these).
add_executable(smoke_tests ${CMAKE_SOURCE_DIR}/tests/smoke/smoke_main.cpp)
target_link_libraries(smoke_tests PRIVATE quillmar_lib GTest::gtest X11)
target_include_directories(smoke_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(smoke_tests quillmar)
foreach(t MainWindowRecordsAndSecondStart CommandFromThePageRoundTrips EverythingARunCreatesIsPrivate
          AStartThatCannotHandOverEndsInsteadOfRunningTwice WithoutARuntimeFolderTheGuardHoldsInTheDataRoot)
  add_test(NAME Smoke.${t}
           COMMAND xvfb-run -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:smoke_tests> $<TARGET_FILE:quillmar>
                   --gtest_filter=Smoke.${t})
  set_tests_properties(Smoke.${t} PROPERTIES LABELS xvfb TIMEOUT 180)
endforeach()

# The start-up benchmark reads the window's pixels through Xlib; benchmark targets are defined
# after this file, so link it at the end of the configuration.
function(qm_link_startup_bench_x11)
  if(TARGET startup_bench)
    target_link_libraries(startup_bench PRIVATE X11)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qm_link_startup_bench_x11)
