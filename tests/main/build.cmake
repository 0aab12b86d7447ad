if(TARGET main_tests)
  # The start-up scenarios run in child processes: exit codes and standard error are the program's.
  add_executable(startup_child ${CMAKE_SOURCE_DIR}/tests/main/startup_child.cpp)
  target_link_libraries(startup_child PRIVATE quillmar_lib)
  target_include_directories(startup_child PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(main_tests startup_child)

  # The artwork command's tests serve images from a cpp-httplib server on 127.0.0.1.
  pkg_check_modules(QM_MAIN_TEST_DEPS REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(main_tests PRIVATE PkgConfig::QM_MAIN_TEST_DEPS)
endif()
