#pragma once
// Our callbacks that GTK, GLib, GIO or WebKit call run inside c_boundary: nothing may unwind
// through their C frames. What escapes is reported as a panic of the calling thread (at the
// callback's own place) and the callback gives `fallback` back to the C caller instead.
//
//   gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
//       return c_boundary([&] { return close_requested(data) ? TRUE : FALSE; }, TRUE);
//   }
//   c_boundary([&] { answered(yes); });   // a callback with nothing to give back
#include <exception>
#include <source_location>
#include <utility>

#include "support/panic.hpp"

namespace quillmar::webview {

template <class F, class R>
R c_boundary(F&& f, R fallback, std::source_location where = std::source_location::current()) {
    try {
        return std::forward<F>(f)();
    } catch (...) {
        support::report_escaped_exception(std::current_exception(), where);
        return fallback;
    }
}

template <class F>
void c_boundary(F&& f, std::source_location where = std::source_location::current()) {
    try {
        std::forward<F>(f)();
    } catch (...) {
        support::report_escaped_exception(std::current_exception(), where);
    }
}

}  // namespace quillmar::webview
