/*
 * Sends window commands through a fake backend and compares each reply with the operations logged
 * in fake->ops. The fixture starts an app with two windows, main and other, whose close requests
 * its handler treats differently. The log has to be cleared between calls that are compared
 * exactly.
 */
#include "webview/window_commands.hpp"

#include <gtest/gtest.h>

#include "webview/backend.hpp"
#include "webview/fake/fake_backend.hpp"
#include "common/start_fake_app.hpp"

namespace quillmar::webview {
namespace {

const std::string kOrigin(kAppOrigin);

struct WindowCommands : testing::FakeAppTest {
    void SetUp() override {
        AppConfig c = testing::windows_on_our_origin({"main", "other"});
        AppBuilder b;
        b.on_window_event([](Window& w, WindowEvent& e) {
            if (w.label() == "main" && e.kind == WindowEvent::Kind::close_requested) {
                e.prevent_close();
                (void)w.hide();
            }
        });
        start(b, std::move(c));
        // Drops what start logged; the last test expects an empty log without clearing it first.
        fake->ops.clear();
    }
};

TEST_F(WindowCommands, ActOnTheCallingWindowOnly) {
    // Rows run in order and build on each other: the first toggle_maximize makes is_maximized
    // true, the second makes it false again.
    struct Case {
        const char* command;
        Json reply;
        std::vector<std::string> ops;
    } cases[] = {
        {"minimize", nullptr, {"minimize other"}},
        {"is_minimized", true, {}},
        {"toggle_maximize", nullptr, {"toggle-maximize other"}},
        {"is_maximized", true, {}},
        {"toggle_maximize", nullptr, {"toggle-maximize other"}},
        {"is_maximized", false, {}},
        {"start_dragging", nullptr, {"start-dragging other"}},
        {"hide", nullptr, {"hide other"}},
        {"is_visible", false, {}},
        {"show", nullptr, {"show other"}},
    };
    for (const auto& c : cases) {
        fake->ops.clear();
        // The label argument names main, yet the expected operations are on other: the target is
        // the calling window, whatever the arguments say.
        auto r = fake->call("other", kOrigin, std::string("plugin:window|") + c.command, Json{{"label", "main"}});
        EXPECT_EQ(r.status, 200) << c.command << " " << r.body;
        EXPECT_EQ(r.json(), c.reply) << c.command;
        EXPECT_EQ(fake->ops, c.ops) << c.command;
    }
}

TEST_F(WindowCommands, CloseIsAPreventableRequest) {
    auto r = fake->call("main", kOrigin, "plugin:window|close", Json::object());
    EXPECT_EQ(r.status, 200);
    // The request is logged first, then the handler's hide; with the close prevented, no destroy
    // follows.
    EXPECT_EQ(fake->ops, (std::vector<std::string>{"close main", "hide main"}));
    EXPECT_TRUE(app->get_window("main"));
    fake->ops.clear();
    r = fake->call("other", kOrigin, "plugin:window|close", Json::object());
    EXPECT_EQ(r.status, 200);
    // The handler passes over this label, so the close goes on to destroy.
    EXPECT_EQ(fake->ops, (std::vector<std::string>{"close other", "destroy other"}));
    EXPECT_FALSE(app->get_window("other"));
}

TEST_F(WindowCommands, UngrantedAndUnknownCommandsDoNothing) {
    auto r = fake->call("main", "https://evil.example", "plugin:window|minimize", Json::object());
    EXPECT_EQ(r.json(), "Command plugin:window|minimize not allowed by ACL");
    r = fake->call("main", kOrigin, "plugin:window|set_title", Json::object());
    EXPECT_EQ(r.json(), "Command set_title not found");
    // Covers both calls above, as the log is not cleared between them.
    EXPECT_TRUE(fake->ops.empty());
}

}  // namespace
}  // namespace quillmar::webview
