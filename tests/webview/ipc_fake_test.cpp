/*
 * Drives IPC calls from a page through to their replies on a fake backend, without a real web
 * view. The fixture starts an app with one window, a permission check, an event plugin and a
 * command handler; the last three record what reached them, so a case can compare the reply with
 * what actually ran. A call names its window, origin, command and body, and has to pass the
 * permission check before a plugin or the handler sees it. Replies made on another thread arrive
 * once fake->drain() has run.
 */
#include <gtest/gtest.h>

#include <thread>

#include "webview/app.hpp"
#include "webview/backend.hpp"
#include "webview/fake/fake_backend.hpp"
#include "common/start_fake_app.hpp"

namespace quillmar::webview {
namespace {

using testing::kOrigin;

struct IpcFake : testing::FakeAppTest {
    std::vector<std::string> handled;  // commands that reached the handler
    std::vector<CallOrigin> asked;     // what the permission check saw (copied)
    std::vector<std::string> asked_text;
    // Filled by the later command. Holding this copy keeps that call open after the handler has
    // returned.
    Responder kept;                    // for the asynchronous cases

    void SetUp() override {
        AppConfig c;
        WindowConfig w;
        w.label = "main";
        c.windows.push_back(w);
        c.permission_check = [this](const CallOrigin& o) {
            asked_text.push_back(std::string(o.command) + "|" + std::string(o.window_label) + "|" + std::string(o.origin));
            // Both parts are needed: a foreign page inside main has the right label, and the app's
            // own origin can be open in another window.
            return o.window_label == "main" && is_app_origin(o.origin);
        };
        AppBuilder b;
        b.plugin({"event", nullptr, [this](Invoke& call) {
                      // Recorded before the command is judged, so handled also shows the ones
                      // turned down. Returning false means that the plugin does not know the
                      // command, and the caller gets the not-found reply.
                      handled.push_back(call.command);
                      if (call.command != "plugin:event|listen") return false;
                      call.responder.respond(OrderedJson(1));
                      return true;
                  }});
        b.invoke_handler([this](Invoke& call) {
            handled.push_back(call.command);
            if (call.command == "echo") {
                call.responder.respond(call.json() ? support::to_ordered(*call.json()) : OrderedJson("raw"));
                return true;
            }
            if (call.command == "bytes") {
                const auto* raw = std::get_if<RawBody>(&call.body);
                call.responder.respond(OrderedJson(raw ? raw->bytes : std::string("json")));
                return true;
            }
            if (call.command == "fail") {
                call.responder.respond(err("Invalid Steam App ID."));
                return true;
            }
            if (call.command == "later") {
                kept = call.responder;
                return true;
            }
            if (call.command == "drop") return true;  // never answers
            if (call.command == "throw") throw std::runtime_error("handler bug");
            return false;
        });
        start(b, std::move(c));
    }
};

TEST_F(IpcFake, RefusesBeforeTheHandlerRuns) {
    struct Case {
        const char* label;
        std::string origin;
    } cases[] = {
        {"signin", kOrigin},                          // a window that is not "main"
        {"main2", kOrigin},
        {"", kOrigin},                                // a view of no window of ours
        {"main", "https://evil.example"},             // a foreign page or frame in "main"
        {"main", ""},                                 // no Origin header
        {"main", kOrigin + ".evil.example"},
        {"main", "quillmar-app://localhost:8080"},
    };
    for (const auto& c : cases) {
        auto r = fake->call(c.label, c.origin, "echo", Json{{"a", 1}});
        EXPECT_EQ(r.status, 400) << c.label << " " << c.origin;
        EXPECT_EQ(r.json(), "Command echo not allowed by ACL") << c.label << " " << c.origin;
    }
    EXPECT_TRUE(handled.empty());
    // The check was asked about the first row, so that refusal is its answer and not an earlier
    // failure.
    EXPECT_EQ(asked_text.front(), "echo|signin|" + kOrigin);
}

TEST_F(IpcFake, AllowedCallsRoundTrip) {
    // The three bytes are U+2028 in UTF-8, which JSON allows unescaped inside a string; it has to
    // come back unchanged.
    auto r = fake->call("main", kOrigin, "echo", Json{{"a", {1, 2}}, {"s", "\xE2\x80\xA8"}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), (Json{{"a", {1, 2}}, {"s", "\xE2\x80\xA8"}}));
    EXPECT_EQ(*find_header(r.headers, "access-control-allow-origin"), kOrigin);
    EXPECT_EQ(*find_header(r.headers, "Content-Type"), "application/json");

    r = fake->call("main", kOrigin, "fail", Json::object());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json(), "Invalid Steam App ID.");
}

TEST_F(IpcFake, CommandNamesArePercentDecodedAndMatchedExactly) {
    auto r = fake->call("main", kOrigin, "ech%6F", Json::object());
    EXPECT_EQ(r.status, 200);
    for (const char* name : {"Echo", "echo%20", "ech", "echo-x"}) {
        r = fake->call("main", kOrigin, name, Json::object());
        EXPECT_EQ(r.status, 400) << name;
    }
    EXPECT_EQ(fake->call("main", kOrigin, "Echo", Json::object()).json(), "Command Echo not found");
    // %20 decodes to a space that belongs to the name, so the text has two spaces: one from the
    // name and one from the sentence.
    EXPECT_EQ(fake->call("main", kOrigin, "echo%20", Json::object()).json(), "Command echo  not found");
}

TEST_F(IpcFake, PluginCommandsGoToTheirPlugin) {
    auto r = fake->call("main", kOrigin, "plugin:event|listen", Json::object());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), 1);
    EXPECT_EQ(fake->call("main", kOrigin, "plugin:event|nope", Json::object()).json(), "Command nope not found");
    EXPECT_EQ(fake->call("main", kOrigin, "plugin:updater|check", Json::object()).json(), "Command check not found");
    // The updater command is not in the list: a command for a plugin that was not added is refused
    // without being offered to the invoke handler.
    EXPECT_EQ(handled, (std::vector<std::string>{"plugin:event|listen", "plugin:event|nope"}));
}

TEST_F(IpcFake, BodiesAreJsonOrRawBytes) {
    std::string empty_objects = "[{}";
    // Makes 20,000 empty objects in 60,001 bytes: 3 for the opening, 19,999 times 3, and the
    // closing bracket.
    for (int i = 1; i < 20'000; ++i) empty_objects += ",{}";
    empty_objects += "]";
    struct Case {
        std::string body;
        std::string type;
        int status;
        // Compared for status 200; in the refused rows it is filler.
        Json reply;
    } cases[] = {
        {"", "application/json", 200, Json::object()},
        {"  ", "text/plain", 200, Json::object()},
        {std::string(1 << 20, ' ') + "\u3000\n", "application/json", 200, Json::object()},  // parsed off the window's thread
        {"[1,2]", "application/json", 200, Json{1, 2}},
        {"\x01\x02", "application/octet-stream", 200, "\x01\x02"},
        {"{\"a\":", "application/json", 400, nullptr},
        {std::string(1000, '[') + std::string(1000, ']'), "application/json", 400, nullptr},
        // Short, but parsed it would take some 20 times its size.
        {empty_objects, "application/json", 400, nullptr},
    };
    for (const auto& c : cases) {
        // bytes hands back the raw body itself, which echo does not. The refused rows have a JSON
        // type and so run under echo, the name in the expected error text.
        const char* cmd = c.type == "application/octet-stream" ? "bytes" : "echo";
        // A large body is parsed on a thread of its own, whose result comes back to the loop.
        std::shared_ptr<FakeBackend::Reply> started = fake->start_call("main", kOrigin, cmd, c.body, c.type);
        // Runs the work queued for the main thread until a status appears, for up to 5000 rounds
        // of at least 1 ms. A call answered at once skips the loop, and the inner test saves a
        // sleep after the answer.
        for (int i = 0; i < 5000 && started->status == 0; ++i) {
            fake->drain();
            if (started->status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const FakeBackend::Reply& r = *started;
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 20);
        if (c.status == 200) {
            EXPECT_EQ(r.json(), c.reply);
        } else {
            EXPECT_TRUE(r.json().get<std::string>().starts_with("Invalid IPC body for command echo: ")) << r.body;
        }
    }
}

// A call takes its place as it arrives: one whose body is still being read holds up the calls
// sent after it; refusals, which run nothing, are answered at once.
TEST_F(IpcFake, ACallWhoseBodyIsStillBeingReadHoldsUpTheLaterOnes) {
    // The body of this call stays open until arrived() below, so the second call has its whole
    // body and still waits with status 0.
    FakeBackend::ReadingCall first = fake->start_reading_call("main", kOrigin, "echo");
    auto second = fake->start_call("main", kOrigin, "echo", "[2]", "application/json");
    auto refused = fake->start_call("other", kOrigin, "echo", "[3]", "application/json");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(second->status, 0);
    EXPECT_TRUE(handled.empty());

    // One arrival releases both calls before it returns, with no drain in between. The replies
    // tell them apart, as both commands have the same name.
    first.arrived(BodyRead{.bytes = "[1]"});
    EXPECT_EQ(handled, (std::vector<std::string>{"echo", "echo"}));
    EXPECT_EQ(first.reply->json(), Json::parse("[1]"));
    EXPECT_EQ(second->json(), Json::parse("[2]"));
}

// A body that did not come whole is never handed on: the call fails, and the next one runs.
TEST_F(IpcFake, ABodyThatDidNotComeWholeRunsNothing) {
    struct Case {
        // What the reader of the body reports. too_large is a flag, so the limit can be tried
        // without 64 MiB of data.
        BodyRead read;
        const char* reply;
    } cases[] = {
        {{.bytes = "", .failure = "Connection reset by peer"},
         "IPC body for command echo could not be read: Connection reset by peer"},
        {{.bytes = "", .too_large = true}, "IPC body for command echo is larger than 64 MiB"},
    };
    for (Case& c : cases) {
        handled.clear();
        FakeBackend::ReadingCall call = fake->start_reading_call("main", kOrigin, "echo");
        auto next = fake->start_call("main", kOrigin, "echo", "[2]", "application/json");
        call.arrived(std::move(c.read));
        EXPECT_EQ(call.reply->status, 400);
        EXPECT_EQ(call.reply->json(), c.reply);
        // One entry for two calls of the same name: the [2] in the reply to next shows that it was
        // the second that ran.
        EXPECT_EQ(handled, std::vector<std::string>{"echo"});
        EXPECT_EQ(next->json(), Json::parse("[2]"));
    }
}

TEST_F(IpcFake, PreflightAndOtherMethodsRunNothing) {
    auto r = fake->call_raw("main", kOrigin, "echo", "", "application/json", "OPTIONS");
    EXPECT_EQ(r.status, 204);
    EXPECT_EQ(*find_header(r.headers, "Access-Control-Allow-Origin"), kOrigin);
    // Without an allow-origin header in the answer, a browser does not let the foreign page go on
    // to the real call.
    r = fake->call_raw("main", "https://evil.example", "echo", "", "application/json", "OPTIONS");
    EXPECT_FALSE(find_header(r.headers, "Access-Control-Allow-Origin"));
    r = fake->call_raw("main", kOrigin, "echo", "", "application/json", "GET");
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(handled.empty());
    // OPTIONS and GET are settled before the permission check, not just before the handler.
    EXPECT_TRUE(asked_text.empty());
}

TEST_F(IpcFake, ResponderAnswersOnceFromAnyThread) {
    auto reply = fake->start_call("main", kOrigin, "later", "{}", "application/json");
    EXPECT_EQ(reply->status, 0);  // not answered yet
    // The thread has its own copy of the responder. Copies share one call, so the second respond
    // changes nothing.
    std::thread t([responder = kept] {
        responder.respond(OrderedJson("first"));
        responder.respond(err("second"));
    });
    t.join();
    EXPECT_EQ(reply->status, 0);  // handed to the main thread, not finished on the worker
    fake->drain();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->json(), "first");
    EXPECT_TRUE(kept.responded());
    kept = Responder();  // the last copy goes: no second reply
    fake->drain();
    EXPECT_EQ(reply->json(), "first");
}

TEST_F(IpcFake, UnansweredCallsStillGetAReply) {
    // Both commands reach the handler and end without a respond: drop returns true, throw leaves
    // by an exception. The page needs a status even so, or its call would stay pending.
    auto r = fake->call("main", kOrigin, "drop", Json::object());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json(), "Command drop ended without a reply");
    r = fake->call("main", kOrigin, "throw", Json::object());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json(), "Command throw ended without a reply");
}

TEST(IpcTexts, NamesTheCommand) {
    EXPECT_EQ(not_allowed_text("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
    // The plugin part is cut off up to the bar; a name without a bar, like the last one below,
    // stays whole. The not-allowed text above keeps the full name.
    EXPECT_EQ(not_found_text("plugin:window|set_title"), "Command set_title not found");
    EXPECT_EQ(not_found_text("diag_logx"), "Command diag_logx not found");
    EXPECT_EQ(not_found_text("plugin:window"), "Command plugin:window not found");
}

}  // namespace
}  // namespace quillmar::webview
