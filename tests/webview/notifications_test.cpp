// Notifications: the page's three commands over a stand-in service, and the D-Bus service when
// there is no bus or a peer that never answers (the send fails cleanly and in bounded time).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>

#include "common/fake_app.hpp"
#include "common/test_home.hpp"
#include "platform/thread.hpp"
#include "webview/gtk/notifications_dbus.hpp"
#include "webview/notifications.hpp"

namespace quillmar::webview {
namespace {

using namespace std::chrono_literals;
using namespace quillmar::testing;

// The service's functions hold a pointer to this object, so it must outlive the service and the
// app that uses it: the tests declare it before their FakeApp. `present` is read at each call, and
// `sent` gains an entry only for a send that succeeds, so an empty `sent` means that nothing got
// through.
struct StandIn {
    bool present = true;
    std::vector<std::pair<std::string, std::string>> sent;
    std::shared_ptr<NotificationService> service() {
        auto s = std::make_shared<NotificationService>();
        s->available = [this] { return present; };
        s->send = [this](const std::string& title, const std::string& body) -> Status {
            if (!present) return err("Could not show the notification: no session bus: notifications cannot be shown");
            sent.emplace_back(title, body);
            return ok_status();
        };
        return s;
    }
};

TEST(NotificationPlugin, PermissionFollowsWhetherAServiceIsThere) {
    for (bool present : {true, false}) {
        StandIn standin;
        standin.present = present;
        FakeApp app({notification_plugin(standin.service())});
        EXPECT_EQ(app.call("plugin:notification|is_permission_granted", Json::object()).json(), present);
        EXPECT_EQ(app.call("plugin:notification|request_permission", Json::object()).json(),
                  present ? "granted" : "denied");
    }
}

// A send that works is answered with status 200 and a JSON null.
TEST(NotificationPlugin, NotifySendsTitleAndBody) {
    StandIn standin;
    FakeApp app({notification_plugin(standin.service())});
    auto r = app.call("plugin:notification|notify", Json{{"options", {{"title", "Starting soon: Hades"}, {"body", "In 5 minutes."}}}});
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(r.json().is_null());
    // `body` is optional, unlike `title`: left out, it reaches the service as an empty string, as
    // the second pair below shows.
    auto no_body = app.call("plugin:notification|notify", Json{{"options", {{"title", "Only a title"}}}});
    EXPECT_EQ(no_body.status, 200) << no_body.body;
    using Sent = std::vector<std::pair<std::string, std::string>>;
    // Comparing the whole list also checks the order and that neither call was sent twice.
    EXPECT_EQ(standin.sent, (Sent{{"Starting soon: Hades", "In 5 minutes."}, {"Only a title", ""}}));
}

// A system out of threads: each call is answered with the reason, and nothing is sent.
TEST(NotificationPlugin, WithoutAThreadEachCallSaysWhy) {
    StandIn standin;
    FakeApp app({notification_plugin(standin.service())});
    // Put in place after the app is built, so the calls below are what meets the failure. The
    // starter never runs the function it is given; it only returns the error whose text must turn
    // up in each reply.
    platform::ScopedThreadStarter none([](const std::string&, std::size_t, std::function<void()>) {
        return Status(err("Resource temporarily unavailable (os error 11)"));
    });
    // The title makes the arguments valid for notify too, which leaves the missing thread as the
    // reason for the refusal.
    for (const char* name : {"is_permission_granted", "request_permission", "notify"}) {
        auto r = app.call(std::string("plugin:notification|") + name, Json{{"options", {{"title", "Starting soon"}}}});
        EXPECT_EQ(r.status, 400) << name;
        // The reply names the command without its plugin prefix and puts the starter's own error
        // text in the brackets.
        EXPECT_EQ(r.json(), "Command " + std::string(name) +
                                " could not run: no thread could be started for it (Resource temporarily "
                                "unavailable (os error 11))");
    }
    EXPECT_TRUE(standin.sent.empty());
}

// The first four cases go one step further into the arguments each time: no options, options that
// are not an object, no title, a title that is not text. The last three name commands this plugin
// does not answer, and their error gives the bare command name.
TEST(NotificationPlugin, BadArgumentsAndUnusedCommandsAreRefused) {
    StandIn standin;
    FakeApp app({notification_plugin(standin.service())});
    struct Case {
        const char* command;
        Json args;
        const char* error_part;
    } cases[] = {
        {"plugin:notification|notify", Json::object(), "invalid args `options`"},
        {"plugin:notification|notify", Json{{"options", "hi"}}, "invalid args `options`"},
        {"plugin:notification|notify", Json{{"options", {{"body", "b"}}}}, "missing `title`"},
        {"plugin:notification|notify", Json{{"options", {{"title", 5}}}}, "`title` must be text"},
        {"plugin:notification|show", Json::object(), "Command show not found"},
        {"plugin:notification|batch", Json::object(), "Command batch not found"},
        {"plugin:notification|permission_state", Json::object(), "Command permission_state not found"},
    };
    for (const auto& c : cases) {
        auto r = app.call(c.command, c.args);
        EXPECT_EQ(r.status, 400) << c.command;
        EXPECT_NE(r.json().get<std::string>().find(c.error_part), std::string::npos) << r.body;
    }
    EXPECT_TRUE(standin.sent.empty());
}

// Both places a bus could be found are taken away: the address variable is unset and the runtime
// folder is an empty one made for this test.
TEST(DbusNotifications, WithoutAnyBusTheSendFailsAtOnce) {
    TempDir run;
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().c_str());  // no "bus" socket in it
    auto service = std::make_shared<NotificationService>(make_dbus_notification_service({}));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(service->available());
    Status s = service->send("Title", "Body");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Could not show the notification: no session bus: notifications cannot be shown");
    // The limit covers available() and send() together, so neither may sit out a time-out when
    // there is nothing to connect to.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    // The same service behind the plugin: the missing bus becomes "denied" for the permission and
    // a 400 with the reason for notify.
    FakeApp app({notification_plugin(service)});
    EXPECT_EQ(app.call("plugin:notification|request_permission", Json::object()).json(), "denied");
    auto r = app.call("plugin:notification|notify", Json{{"options", {{"title", "T"}, {"body", "B"}}}});
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.json().get<std::string>().find("no session bus"), std::string::npos);
}

// A socket that takes connections and never says a word.
struct SilentPeer {
    // `dir` must stay declared before `path`, whose initializer uses it. The socket is named "bus"
    // because that is the name looked for in the runtime folder, which BusFoundInTheRuntimeFolder
    // relies on.
    TempDir dir;
    int fd = -1;
    std::string path = (dir / "bus").string();
    SilentPeer() {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        // Listening is enough without accept: the kernel completes connections into the backlog,
        // so a client connects and writes but never reads an answer. A failure aborts because
        // gtest's ASSERT macros cannot be used in a constructor.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) std::abort();
    }
    ~SilentPeer() { ::close(fd); }
};

// Connecting succeeds here, so the wait for an answer is what has to end. With a time-out of 300
// ms, the failed send and the failed available() must both be over within 3 s.
TEST(DbusNotifications, APeerThatNeverAnswersTimesOut) {
    SilentPeer peer;
    DbusNotificationOptions o;
    o.bus_address = "unix:path=" + peer.path;
    o.timeout = 300ms;
    auto service = make_dbus_notification_service(o);
    const auto started = std::chrono::steady_clock::now();
    Status s = service.send("Title", "Body");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("no answer within the time-out"), std::string::npos) << s.error();
    EXPECT_FALSE(service.available());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// With no address variable set, the address is built from the runtime folder: a folder /x holding
// the socket "bus" gives "unix:path=/x/bus".
TEST(DbusNotifications, BusFoundInTheRuntimeFolder) {
    SilentPeer peer;
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv runtime("XDG_RUNTIME_DIR", peer.dir.path().c_str());
    auto a = session_bus_address({});
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, "unix:path=" + peer.path);
}

}  // namespace
}  // namespace quillmar::webview
