# The start-up scenarios run in child processes: exit codes and standard error are the program's.
add_executable(startup_child ${CMAKE_SOURCE_DIR}/tests/main/startup_child.cpp)
target_link_libraries(startup_child PRIVATE quillmar_lib)
target_include_directories(startup_child PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(main_tests startup_child)
