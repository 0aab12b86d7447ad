if(TARGET diagnostics_tests)
  # A process that writes a record that rotates a full log and then ends at once, as a crash would.
  add_executable(log_writer_child ${CMAKE_SOURCE_DIR}/tests/diagnostics/log_writer_child.cpp)
  target_link_libraries(log_writer_child PRIVATE quillmar_lib)
  add_dependencies(diagnostics_tests log_writer_child)
endif()
