# Helpers of the web UI's end-to-end suites (tests/e2e, run by scripts/test.d).
add_executable(e2e_page_policy ${CMAKE_SOURCE_DIR}/tests/e2e_support/page_policy.cpp)
target_link_libraries(e2e_page_policy PRIVATE quillmar_lib)
# A panel's tray on the suite's session bus: the real program's StatusNotifierItem registers with
# it, and a test picks the icon's menu items through it.
add_executable(e2e_tray_host ${CMAKE_SOURCE_DIR}/tests/e2e_support/tray_host.cpp)
target_link_libraries(e2e_tray_host PRIVATE PkgConfig::QM_DEPS)
target_include_directories(e2e_tray_host PRIVATE ${CMAKE_SOURCE_DIR}/tests)
