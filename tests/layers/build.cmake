if(TARGET layers_tests)
  # The layering check reads the real tree.
  target_compile_definitions(layers_tests PRIVATE QM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
