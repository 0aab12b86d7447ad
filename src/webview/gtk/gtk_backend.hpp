#pragma once
// The real backend: GTK 3 windows holding WebKitGTK 4.1 web views, a GtkStatusIcon tray and
// the Unix-socket single-instance guard. Every GTK and WebKit call of the program lives in
// this folder, and runs on the thread that calls run_loop().
#include "webview/backend.hpp"

namespace quillmar::webview {

Backend make_gtk_backend();

}  // namespace quillmar::webview
