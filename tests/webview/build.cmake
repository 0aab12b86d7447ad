# A process that takes the single-instance guard, for the tests that need two real processes.
if(TARGET webview_tests)
  add_executable(webview_instance_helper ${CMAKE_SOURCE_DIR}/tests/webview/unix/instance_helper.cpp)
  target_link_libraries(webview_instance_helper PRIVATE quillmar_lib)
  add_dependencies(webview_tests webview_instance_helper)
endif()

# Notifications on a real session bus: a program of its own, run under dbus-run-session, which
# starts a private bus for it and ends that bus when the program ends.
if(QM_UNIT_TESTS)
  find_program(QM_DBUS_RUN_SESSION dbus-run-session)
  add_executable(webview_bus_tests ${CMAKE_SOURCE_DIR}/tests/webview/gtk/notifications_on_bus.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/common/process_home.cpp)
  target_link_libraries(webview_bus_tests PRIVATE quillmar_lib GTest::gtest GTest::gtest_main)
  target_include_directories(webview_bus_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_dependencies(unit_test_programs webview_bus_tests)
  set(QM_TEST_DBUS_SERVICES ${CMAKE_BINARY_DIR}/test-dbus-services)
  file(MAKE_DIRECTORY ${QM_TEST_DBUS_SERVICES})
  configure_file(${CMAKE_SOURCE_DIR}/tests/webview/gtk/private_bus.conf.in ${CMAKE_BINARY_DIR}/test-private-bus.conf @ONLY)
  if(QM_DBUS_RUN_SESSION)
    add_test(NAME webview.notifications_on_session_bus
             COMMAND ${QM_DBUS_RUN_SESSION} --config-file=${CMAKE_BINARY_DIR}/test-private-bus.conf --
                     $<TARGET_FILE:webview_bus_tests>)
    set_tests_properties(webview.notifications_on_session_bus PROPERTIES LABELS "unit;dbus" TIMEOUT 120)
  endif()
endif()

# The GTK backend under Xvfb: a demo application and the smoke tests that drive it.
add_executable(webview_demo_app ${CMAKE_SOURCE_DIR}/tests/webview/gtk/demo_app.cpp)
target_link_libraries(webview_demo_app PRIVATE quillmar_lib)
add_executable(webview_gtk_smoke ${CMAKE_SOURCE_DIR}/tests/webview/gtk/gtk_smoke.cpp)
target_link_libraries(webview_gtk_smoke PRIVATE quillmar_lib GTest::gtest)
target_include_directories(webview_gtk_smoke PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(webview_gtk_smoke PRIVATE QM_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(webview_gtk_smoke webview_demo_app)
# Every TEST of the program becomes a ctest test of its own, each on its own display. The tray's
# hosts are looked for on the program's own private session bus (see its main).
set_target_properties(webview_gtk_smoke PROPERTIES CROSSCOMPILING_EMULATOR ${QM_XVFB_TEST})
gtest_discover_tests(webview_gtk_smoke DISCOVERY_TIMEOUT 60 TEST_FILTER -*.WindowFitsTheWorkArea
                     PROPERTIES LABELS xvfb TIMEOUT 120)
# A laptop's screen, where the window asked for does not fit under a panel.
gtest_discover_tests(webview_gtk_smoke DISCOVERY_TIMEOUT 60 TEST_FILTER *.WindowFitsTheWorkArea
                     PROPERTIES LABELS xvfb TIMEOUT 120 ENVIRONMENT QM_TEST_SCREEN=1366x768x24)
