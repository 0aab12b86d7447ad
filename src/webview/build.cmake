# The tray's host check reads an X selection directly.
pkg_check_modules(QM_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(quillmar_lib PUBLIC PkgConfig::QM_X11)
