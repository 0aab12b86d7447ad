if(TARGET game_art_cache_tests)
  # The art-cache tests serve images from a cpp-httplib server on 127.0.0.1.
  pkg_check_modules(QM_ARTCACHE_TEST_DEPS REQUIRED IMPORTED_TARGET cpp-httplib)
  target_link_libraries(game_art_cache_tests PRIVATE PkgConfig::QM_ARTCACHE_TEST_DEPS)
endif()
