#pragma once
// A question the program itself asks the user in a native dialog over one of its windows, outside
// any page: a page can neither see, answer nor dismiss it.
//
//   app.ask("main", {.title = "Confirm launch", .heading = "Launch this program?", .message = "...",
//                    .details = "Program:\n  \"/usr/bin/x\"", .accept = "_Launch", .cancel = "_Cancel",
//                    .accept_delay = std::chrono::seconds(1)},
//           [](bool yes) { ... });   // main thread, exactly once
//
// Every text is shown as plain text, never as markup. Cancel is the default answer (Enter and
// Escape cancel); closing the dialog, or its window going away, answers no.
#include <chrono>
#include <string>

namespace quillmar::webview {

struct ConfirmDialog {
    std::string title;    // the dialog window's title
    std::string heading;  // the question, in bold
    std::string message;  // a paragraph below it
    std::string details;  // shown exactly, in a fixed-width font, selectable and scrollable
    std::string accept;   // the button that answers yes ("_" marks its access key)
    std::string cancel;   // the button that answers no
    // The accept button stays inactive this long after the dialog appears, so that a click or key
    // meant for the window below cannot answer a question that appeared under it.
    std::chrono::milliseconds accept_delay{0};
};

}  // namespace quillmar::webview
