#pragma once
// The GTK form of a ConfirmDialog (webview/confirm_dialog.hpp): a dialog modal to one of our
// windows (that window only: the others go on working), its texts set as plain text (never
// markup), Cancel focused and the default.
//
//   show_native_confirm_dialog(parent, dialog, [](bool yes) { ... });   // main thread
//
// `answered` runs once, on the main thread: true only for the accept button; Cancel, Escape,
// the close button and the dialog's destruction (with its parent window, say) answer false.
#include <functional>

#include "webview/confirm_dialog.hpp"

typedef struct _GtkWindow GtkWindow;

namespace quillmar::webview {

void show_native_confirm_dialog(GtkWindow* parent, const ConfirmDialog& dialog, std::function<void(bool)> answered);

}  // namespace quillmar::webview
