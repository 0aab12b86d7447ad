if(TARGET platform_tests)
  # The TLS test runs a cpp-httplib HTTPS server with a certificate made in the test (OpenSSL).
  pkg_check_modules(QM_HTTP_CLIENT_TEST_DEPS REQUIRED IMPORTED_TARGET cpp-httplib openssl)
  target_link_libraries(platform_tests PRIVATE PkgConfig::QM_HTTP_CLIENT_TEST_DEPS)
endif()
