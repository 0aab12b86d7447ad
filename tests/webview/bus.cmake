# Notifications on a real session bus: a program of its own, run under dbus-run-session, which
# starts a private bus for it and ends that bus when the program ends.
find_program(QM_DBUS_RUN_SESSION dbus-run-session)
add_executable(framework_services_bus_tests ${CMAKE_CURRENT_LIST_DIR}/bus/notifications_on_bus.cpp)
target_link_libraries(framework_services_bus_tests PRIVATE quillmar_lib GTest::gtest GTest::gtest_main)
target_include_directories(framework_services_bus_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
if(QM_DBUS_RUN_SESSION)
  add_test(NAME framework_services.notifications_on_session_bus
           COMMAND ${QM_DBUS_RUN_SESSION} -- $<TARGET_FILE:framework_services_bus_tests>)
  set_tests_properties(framework_services.notifications_on_session_bus PROPERTIES LABELS "unit;dbus" TIMEOUT 120)
endif()
