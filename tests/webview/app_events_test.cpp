/*
 * Calls the listener commands of the app plugin as a page would and reads what is sent back to the
 * pages from the fake backend's ops list. A listener names a channel, is told at once whether the
 * tray icon is shown, and then hears of each change until it is removed or replaced. Messages and
 * tray creation land in the same list, so comparing it whole checks their order and also that
 * nothing else was sent. The tests clear it between steps.
 */
#include "webview/app_events.hpp"

#include <gtest/gtest.h>

#include "common/start_fake_app.hpp"
#include "webview/fake/fake_backend.hpp"

namespace quillmar::webview {
namespace {

using testing::kOrigin;
using Ops = std::vector<std::string>;

struct AppEvents : testing::FakeAppTest {
    void SetUp() override {
        AppBuilder b;
        start(b, testing::windows_on_our_origin({"main", "other"}));
        // Drops the records of start-up, so that a test compares just what its own steps cause.
        fake->ops.clear();
    }
    FakeBackend::Reply listen(const std::string& label, const Json& handler, const Json& event = "tray-shown") {
        return fake->call(label, kOrigin, "plugin:app|register_listener", Json{{"event", event}, {"handler", handler}});
    }
    // The ops record of one message. The channel number is part of the event name: channel 7 of
    // main gives the event "__channel__:7".
    static std::string shown(const std::string& label, int channel, bool value) {
        return "emit " + label + " {\"event\":\"__channel__:" + std::to_string(channel) + "\",\"payload\":{\"shown\":" +
               (value ? "true" : "false") + "}}";
    }
};

TEST_F(AppEvents, TrayShownReachesAListenerAtOnceAndOnEveryChange) {
    // No tray yet: nothing shows an icon.
    auto r = listen("main", "__CHANNEL__:7");
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json(), Json(nullptr));
    EXPECT_EQ(fake->ops, (Ops{shown("main", 7, false)}));

    fake->ops.clear();
    ASSERT_TRUE(app->create_tray(TrayConfig{}).ok());
    fake->tray_host(false);
    fake->tray_host(false);  // no change, no message
    fake->tray_host(true);
    // Creating the tray reports true by itself, before the host has said anything.
    EXPECT_EQ(fake->ops, (Ops{"tray tray-1", shown("main", 7, true), shown("main", 7, false), shown("main", 7, true)}));

    // Each window has its own listener; a later one of the same window (its page reloaded) takes
    // the place of the earlier one.
    ASSERT_EQ(listen("other", "__CHANNEL__:3").status, 200);
    ASSERT_EQ(listen("main", "__CHANNEL__:8").status, 200);
    fake->ops.clear();
    fake->tray_host(false);
    // Channel 7 hears nothing any more, so main gets one message and not two.
    EXPECT_EQ(fake->ops, (Ops{shown("main", 8, false), shown("other", 3, false)}));

    fake->ops.clear();
    r = fake->call("main", kOrigin, "plugin:app|remove_listener", Json{{"event", "tray-shown"}, {"channelId", 8}});
    EXPECT_EQ(r.status, 200) << r.body;
    fake->tray_host(true);
    EXPECT_EQ(fake->ops, (Ops{shown("other", 3, true)}));
}

TEST_F(AppEvents, BadListenersAreRefusedAndChangeNothing) {
    struct Case {
        Json event;
        Json handler;
        std::string error;
    } cases[] = {
        {"back-button", "__CHANNEL__:1", "unknown app event back-button"},
        {1, "__CHANNEL__:1", "unknown app event 1"},
        {"tray-shown", 1, "invalid channel: expected \"__CHANNEL__:<id>\""},
        {"tray-shown", "__CHANNEL__:x", "invalid channel: expected \"__CHANNEL__:<id>\""},
    };
    for (const auto& c : cases) {
        auto r = listen("main", c.handler, c.event);
        EXPECT_EQ(r.status, 400) << c.error;
        EXPECT_EQ(r.json(), Json(c.error));
    }
    auto r = fake->call("main", kOrigin, "plugin:app|remove_listener", Json{{"event", "tray-shown"}, {"channelId", "x"}});
    EXPECT_EQ(r.json(), Json("invalid channelId: expected a number"));
    r = fake->call("main", kOrigin, "plugin:app|app_show", Json::object());
    EXPECT_EQ(r.json(), Json("Command app_show not found"));
    // A listener left behind by a refused call would be told of the new tray here. The single
    // record shows that none was kept, and that no refused call sent a first message either.
    ASSERT_TRUE(app->create_tray(TrayConfig{}).ok());
    EXPECT_EQ(fake->ops, (Ops{"tray tray-1"}));
}

}  // namespace
}  // namespace quillmar::webview
