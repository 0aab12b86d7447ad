#pragma once
// Starting an app on the fake backend the way a test does: built from `b` and `config`, its loop
// run once (setup done, windows created); a configuration that does not build fails the test.
//
//   testing::start_fake_app(b, std::move(config), *fake, app);
//   testing::start_fake_app(b, testing::windows_on_our_origin({"main", "other"}), *fake, app);
//   struct IpcFake : testing::FakeAppTest { void SetUp() override { ...; start(b, std::move(c)); } };
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "webview/app.hpp"
#include "webview/fake/fake_backend.hpp"

namespace quillmar::testing {

// The app's own origin, as its pages' requests carry it.
inline const std::string kOrigin{webview::kAppOrigin};

// Windows of these labels, whose pages may call anything from the app's own origin.
inline webview::AppConfig windows_on_our_origin(std::initializer_list<const char*> labels) {
    webview::AppConfig c;
    for (const char* label : labels) {
        webview::WindowConfig w;
        w.label = label;
        c.windows.push_back(w);
    }
    c.permission_check = [](const webview::CallOrigin& o) { return webview::is_app_origin(o.origin); };
    return c;
}

// `fake` must be owned by a shared_ptr (its backend refers back to it).
inline void start_fake_app(webview::AppBuilder& b, webview::AppConfig config, webview::FakeBackend& fake,
                           std::unique_ptr<webview::App>& app) {
    auto built = b.build(std::move(config), fake.backend());
    ASSERT_TRUE(built.ok()) << built.error();
    app = std::move(built).value();
    app->run();
}

// A fixture whose app runs on the fake backend. Its fake and app are made first and go last; a
// fixture with a home that must outlive the app declares its own fake and app after the home and
// calls start_fake_app.
struct FakeAppTest : ::testing::Test {
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;

    void start(webview::AppBuilder& b, webview::AppConfig config) { start_fake_app(b, std::move(config), *fake, app); }
};

}  // namespace quillmar::testing
