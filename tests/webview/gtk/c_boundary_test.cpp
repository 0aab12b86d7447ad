// Callbacks that GLib calls from its C frames: what they throw is reported as a panic at the
// callback's place and goes no further, and the C caller gets the fallback.
#include "webview/gtk/c_boundary.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmar::webview {
namespace {
namespace c_boundary_test {

struct Seen {
    std::vector<support::PanicInfo> panics;
    support::PanicHook previous = support::take_panic_hook();
    Seen() {
        support::set_panic_hook([this](const support::PanicInfo& i) { panics.push_back(i); });
    }
    ~Seen() { support::set_panic_hook(previous); }
};

// One callback, run by a GLib main loop of its own (a C frame between us and it).
struct Dispatch {
    void (*body)();
    int calls = 0;
    bool returned = false;
};

gboolean guarded_source(gpointer data) {
    auto* d = static_cast<Dispatch*>(data);
    ++d->calls;
    return c_boundary([&] {
        d->body();
        return G_SOURCE_CONTINUE;
    }, G_SOURCE_REMOVE);
}

gboolean guarded_void_source(gpointer data) {
    auto* d = static_cast<Dispatch*>(data);
    ++d->calls;
    c_boundary([&] { d->body(); });
    return G_SOURCE_REMOVE;
}

// Runs `cb` from a source of a fresh context, on three turns of its loop: a source that asks to
// be removed is dispatched once.
void run_in_glib(GSourceFunc cb, Dispatch& d) {
    GMainContext* context = g_main_context_new();
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, cb, &d, nullptr);
    g_source_attach(source, context);
    for (int i = 0; i < 3; ++i) g_main_context_iteration(context, FALSE);
    d.returned = true;
    g_source_destroy(source);
    g_source_unref(source);
    g_main_context_unref(context);
}

TEST(CBoundary, WhatACallbackThrowsIsReportedOnceAndTheCCallerGetsTheFallback) {
    struct Case {
        const char* name;
        void (*body)();
        std::optional<std::string> message;
    } cases[] = {
        {"a plain exception", [] { throw std::runtime_error("tray host went away"); }, "tray host went away"},
        {"a panic", [] { support::panic("menu item without a tray"); }, "menu item without a tray"},
        {"not an exception class", [] { throw 7; }, std::nullopt},
    };
    for (const Case& c : cases) {
        for (GSourceFunc cb : {guarded_source, guarded_void_source}) {
            Seen seen;
            Dispatch d{c.body};
            run_in_glib(cb, d);
            EXPECT_TRUE(d.returned) << c.name;
            EXPECT_EQ(d.calls, 1) << c.name << ": the source was not removed";
            ASSERT_EQ(seen.panics.size(), 1u) << c.name;
            EXPECT_EQ(seen.panics[0].message, c.message) << c.name;
            // Reported at the guarded callback (or the panic), not inside the guard.
            EXPECT_NE(seen.panics[0].file.find("c_boundary_test.cpp"), std::string::npos) << seen.panics[0].file;
        }
    }
}

TEST(CBoundary, ACallbackThatReturnsGivesItsOwnValue) {
    Seen seen;
    Dispatch d{[] {}};
    run_in_glib(guarded_source, d);
    EXPECT_EQ(d.calls, 3) << "G_SOURCE_CONTINUE keeps the source";
    EXPECT_TRUE(seen.panics.empty());
}

}  // namespace c_boundary_test
}  // namespace
}  // namespace quillmar::webview
