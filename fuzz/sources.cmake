# The fuzz build compiles only the folders the harnesses reach (the parsers and what they use),
# not the window, tray and web-view code. A harness that needs more adds its folder here.
set(QM_FUZZ_SOURCE_DIRS app_data support platform process_snapshot install_files store_install_resolve steam_install diagnostics/redact
    commands/launch)
set(QM_FUZZ_SOURCE_FILES diagnostics/log_writer.cpp diagnostics/log_archive.cpp diagnostics/panic_record.cpp offline_store/sealed_payload.cpp
    main/command_args.cpp support/json_record.cpp webview/updater_feed.cpp webview/updater_signature.cpp
    webview/scheme.cpp manifest/serve_local_file.cpp manifest/serve_app_asset.cpp manifest/embedded_assets.cpp
    manifest/app_manifest.cpp manifest/page_scripts.cpp manifest/permissions.cpp)
set(QM_FUZZ_KEPT)
foreach(src IN LISTS QM_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${src})
  set(keep OFF)
  foreach(dir IN LISTS QM_FUZZ_SOURCE_DIRS)
    if(rel MATCHES "^${dir}/")
      set(keep ON)
    endif()
  endforeach()
  if(rel IN_LIST QM_FUZZ_SOURCE_FILES)
    set(keep ON)
  endif()
  if(keep)
    list(APPEND QM_FUZZ_KEPT ${src})
  endif()
endforeach()
set(QM_SOURCES ${QM_FUZZ_KEPT})
