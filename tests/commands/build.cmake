# A sign-in window on the GTK backend under Xvfb, with a loopback server (cpp-httplib).
pkg_check_modules(QM_SIGNIN_XVFB_DEPS REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(commands_signin_xvfb ${CMAKE_SOURCE_DIR}/tests/commands/oauth/signin_xvfb.cpp)
target_link_libraries(commands_signin_xvfb PRIVATE quillmar_lib PkgConfig::QM_SIGNIN_XVFB_DEPS)
target_include_directories(commands_signin_xvfb PRIVATE ${CMAKE_SOURCE_DIR}/tests)
add_test(NAME SigninWindowsGtk.DiscordLoopbackCallbackReachesMain COMMAND ${QM_XVFB_TEST} $<TARGET_FILE:commands_signin_xvfb>)
set_tests_properties(SigninWindowsGtk.DiscordLoopbackCallbackReachesMain PROPERTIES LABELS xvfb TIMEOUT 120)
add_test(NAME SigninWindowsGtk.PopupCallbackClosesRootAndPopup COMMAND ${QM_XVFB_TEST} $<TARGET_FILE:commands_signin_xvfb> popup)
set_tests_properties(SigninWindowsGtk.PopupCallbackClosesRootAndPopup PROPERTIES LABELS xvfb TIMEOUT 120)
