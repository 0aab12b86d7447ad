# Helpers of the web UI's end-to-end suites (tests/e2e, run by scripts/test.d).
add_executable(e2e_page_policy ${CMAKE_SOURCE_DIR}/tests/e2e_support/page_policy.cpp)
target_link_libraries(e2e_page_policy PRIVATE quillmar_lib)
