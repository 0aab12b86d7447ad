# A process that takes the single-instance guard, for the tests that need two real processes.
add_executable(webview_instance_helper ${CMAKE_SOURCE_DIR}/tests/webview/unix/instance_helper.cpp)
target_link_libraries(webview_instance_helper PRIVATE quillmar_lib)
if(TARGET webview_tests)
  add_dependencies(webview_tests webview_instance_helper)
endif()

# Notifications on a real session bus: a program of its own, run under dbus-run-session, which
# starts a private bus for it and ends that bus when the program ends.
find_program(QM_DBUS_RUN_SESSION dbus-run-session)
add_executable(webview_bus_tests ${CMAKE_SOURCE_DIR}/tests/webview/gtk/notifications_on_bus.cpp
                                 ${CMAKE_SOURCE_DIR}/tests/common/process_home.cpp)
target_link_libraries(webview_bus_tests PRIVATE quillmar_lib GTest::gtest GTest::gtest_main)
target_include_directories(webview_bus_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set(QM_TEST_DBUS_SERVICES ${CMAKE_BINARY_DIR}/test-dbus-services)
file(MAKE_DIRECTORY ${QM_TEST_DBUS_SERVICES})
configure_file(${CMAKE_SOURCE_DIR}/tests/webview/gtk/private_bus.conf.in ${CMAKE_BINARY_DIR}/test-private-bus.conf @ONLY)
if(QM_DBUS_RUN_SESSION)
  add_test(NAME webview.notifications_on_session_bus
           COMMAND ${QM_DBUS_RUN_SESSION} --config-file=${CMAKE_BINARY_DIR}/test-private-bus.conf --
                   $<TARGET_FILE:webview_bus_tests>)
  set_tests_properties(webview.notifications_on_session_bus PROPERTIES LABELS "unit;dbus" TIMEOUT 120)
endif()

# The GTK backend under Xvfb: a demo application and the smoke tests that drive it.
add_executable(webview_demo_app ${CMAKE_SOURCE_DIR}/tests/webview/gtk/demo_app.cpp)
target_link_libraries(webview_demo_app PRIVATE quillmar_lib)
add_executable(webview_gtk_smoke ${CMAKE_SOURCE_DIR}/tests/webview/gtk/gtk_smoke.cpp)
target_link_libraries(webview_gtk_smoke PRIVATE quillmar_lib GTest::gtest)
target_include_directories(webview_gtk_smoke PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(webview_gtk_smoke PRIVATE QM_TEST_BIN_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(webview_gtk_smoke webview_demo_app)
foreach(t IpcRoundTripAndRefusals LargeIpcBodies TrayAndWindows SecondInstanceHandsOver Automation AutomationOutlivesAClosingPopup
          ConfirmDialog TheMainWindowFollowsNoRedirectIntoTheAppAndFramesNoAppPage)
  add_test(NAME WebviewGtk.${t} COMMAND xvfb-run -a $<TARGET_FILE:webview_gtk_smoke> --gtest_filter=GtkSmoke.${t})
  # xvfb-run -a can pick the same display for two simultaneous runs: one at a time.
  set_tests_properties(WebviewGtk.${t} PROPERTIES LABELS xvfb TIMEOUT 120 RESOURCE_LOCK xvfb)
endforeach()
# The tray's hosts are looked for on the program's own private session bus (see its main).
add_test(NAME WebviewGtk.StatusNotifierItemAnswersItsHost
         COMMAND xvfb-run -a $<TARGET_FILE:webview_gtk_smoke> --gtest_filter=GtkSmoke.StatusNotifierItemAnswersItsHost)
# A laptop's screen, where the window asked for does not fit under a panel.
add_test(NAME WebviewGtk.WindowFitsTheWorkArea
         COMMAND xvfb-run -a -s "-screen 0 1366x768x24" $<TARGET_FILE:webview_gtk_smoke>
                 --gtest_filter=GtkSmoke.WindowFitsTheWorkArea)
set_tests_properties(WebviewGtk.StatusNotifierItemAnswersItsHost WebviewGtk.WindowFitsTheWorkArea
                     PROPERTIES LABELS xvfb TIMEOUT 120 RESOURCE_LOCK xvfb)
