#include "webview/gtk/gtk_backend.hpp"

namespace quillmar::webview {

Backend make_gtk_backend() {
    Backend b;
    b.start = [](BackendHooks, StartOptions) -> Status { return err("the GTK backend is not available yet"); };
    return b;
}

}  // namespace quillmar::webview
