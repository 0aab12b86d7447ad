# A real web view under Xvfb loads every embedded page with its served policy (only the real web
# UI has the pages; the fixture site of -DQM_WEBUI=OFF does not).
if(QM_WEBUI)
add_executable(manifest_pages_csp_xvfb ${CMAKE_SOURCE_DIR}/tests/manifest/pages_csp_xvfb.cpp)
target_link_libraries(manifest_pages_csp_xvfb PRIVATE quillmar_lib)
set(QM_MANIFEST_XVFB_HOME ${CMAKE_BINARY_DIR}/test-home/manifest-xvfb)
add_test(NAME manifest.pages_load_without_csp_violations
  COMMAND ${CMAKE_COMMAND} -E env HOME=${QM_MANIFEST_XVFB_HOME} XDG_DATA_HOME=${QM_MANIFEST_XVFB_HOME}/data
          XDG_CONFIG_HOME=${QM_MANIFEST_XVFB_HOME}/config XDG_CACHE_HOME=${QM_MANIFEST_XVFB_HOME}/cache
          xvfb-run -a $<TARGET_FILE:manifest_pages_csp_xvfb>)
set_tests_properties(manifest.pages_load_without_csp_violations PROPERTIES LABELS xvfb TIMEOUT 280)
endif()
