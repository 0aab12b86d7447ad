# A real web view under Xvfb loads every embedded page with its served policy (only the real web
# UI has the pages; the fixture site of -DQM_WEBUI=OFF does not).
if(QM_WEBUI)
add_executable(manifest_pages_csp_xvfb ${CMAKE_SOURCE_DIR}/tests/manifest/pages_csp_xvfb.cpp)
target_link_libraries(manifest_pages_csp_xvfb PRIVATE quillmar_lib)
target_include_directories(manifest_pages_csp_xvfb PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME manifest.pages_load_without_csp_violations COMMAND ${QM_XVFB_TEST} $<TARGET_FILE:manifest_pages_csp_xvfb>)
set_tests_properties(manifest.pages_load_without_csp_violations PROPERTIES LABELS xvfb TIMEOUT 280)
endif()
