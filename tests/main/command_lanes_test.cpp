// The lanes the commands run on: the calling thread only hands calls over; one lane runs its calls
// in dispatch order and replies in that order; a call that hangs holds up only its own lane; the
// export waits for the state calls sent before it; the end of the run finishes what is on the
// disk and reports what it had to leave.
#include "main/command_lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "common/art_server.hpp"
#include "common/dispatch_wait.hpp"
#include "common/offline_fixture.hpp"
#include "main/dispatch.hpp"
#include "platform/boot_clock.hpp"
#include "platform/thread.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {
namespace {

using namespace std::chrono_literals;

// Replies in the order they arrive, from whichever threads answer.
struct Replies {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::pair<std::string, CommandResult>> got;  // (call's tag, reply)

    std::function<void(CommandResult)> to(std::string tag) {
        return [this, tag](CommandResult r) {
            std::lock_guard lock(mu);
            got.emplace_back(tag, std::move(r));
            cv.notify_all();
        };
    }
    bool wait_for(std::size_t n, std::chrono::milliseconds limit = 20s) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, limit, [&] { return got.size() >= n; });
    }
    std::vector<std::string> tags() {
        std::lock_guard lock(mu);
        std::vector<std::string> out;
        for (const auto& [tag, r] : got) out.push_back(tag);
        return out;
    }
    std::size_t count() {
        std::lock_guard lock(mu);
        return got.size();
    }
};

// A gate a body waits at until the test opens it.
struct Gate {
    std::promise<void> open_promise;
    std::shared_future<void> opened = open_promise.get_future().share();
    std::atomic<bool> reached{false};
    std::atomic<int> waiting{0};
    void pass() {
        ++waiting;
        reached = true;
        opened.wait();
    }
    // Until `n` bodies wait at the gate at once.
    bool wait_waiting(int n) {
        for (int i = 0; i < 2000 && waiting < n; ++i) std::this_thread::sleep_for(1ms);
        return waiting >= n;
    }
    void open() { open_promise.set_value(); }
    // The body's thread may reach the gate after a call of another lane has replied.
    bool wait_reached() {
        for (int i = 0; i < 2000 && !reached; ++i) std::this_thread::sleep_for(1ms);
        return reached;
    }
};

// Entries of the test's own, each on the lane it names; "run" records which calls ran, in order,
// and on which thread.
struct LaneTable {
    std::mutex mu;
    std::vector<std::pair<std::uint32_t, std::thread::id>> ran;
    Gate gate, export_gate;
    std::atomic<bool> export_started{false};

    CommandEntry recorder(std::string_view name, Lane lane) {
        return {name, {}, Logged::no,
                [this](const CommandArgs& a, const CommandContext&) -> BoundCommand {
                    std::uint32_t n = QM_TRY(read_u32(a, "n"));
                    return [this, n] {
                        std::lock_guard lock(mu);
                        ran.emplace_back(n, std::this_thread::get_id());
                        return CommandResult(OrderedJson(n));
                    };
                },
                lane};
    }
    std::vector<CommandEntry> entries{
        recorder("state_step", Lane::state),
        recorder("artwork_step", Lane::artwork),
        {"artwork_hangs", {}, Logged::no, bind_command([this] {
             gate.pass();
             return CommandResult(OrderedJson("late"));
         }),
         Lane::artwork},
        {"state_hangs", {}, Logged::no, bind_command([this] {
             gate.pass();
             return CommandResult(OrderedJson("late"));
         }),
         Lane::state},
        {"launch_asks", {}, Logged::no, bind_command([this] {
             gate.pass();  // the confirmation, open until the user answers
             return CommandResult(OrderedJson("launched"));
         }),
         Lane::launches},
        {"export", {}, Logged::no, bind_command([this] {
             export_started = true;
             export_gate.pass();
             return CommandResult(OrderedJson("zip"));
         }),
         Lane::export_zip},
    };

    void dispatch(const std::string& name, Json body, Replies& replies, std::string tag) {
        CommandCall call{.command = name, .body = std::move(body), .context = {}, .respond = replies.to(std::move(tag))};
        ASSERT_TRUE(dispatch_invoke_with(entries, call)) << name;
    }
};

TEST(CommandLanes, CallsOfOneLaneRunAndReplyInDispatchOrderOffTheCallingThread) {
    LaneTable t;
    Replies replies;
    std::vector<std::string> expected;
    for (std::uint32_t n = 0; n < 40; ++n) {
        t.dispatch("state_step", Json{{"n", n}}, replies, std::to_string(n));
        expected.push_back(std::to_string(n));
    }
    ASSERT_TRUE(replies.wait_for(40));
    EXPECT_EQ(replies.tags(), expected);
    std::lock_guard lock(t.mu);
    ASSERT_EQ(t.ran.size(), 40u);
    for (std::uint32_t n = 0; n < 40; ++n) {
        EXPECT_EQ(t.ran[n].first, n);
        EXPECT_EQ(t.ran[n].second, t.ran[0].second) << "one thread per lane";
    }
    EXPECT_NE(t.ran[0].second, std::this_thread::get_id());
}

TEST(CommandLanes, AHangingCallHoldsUpOnlyTheLaterCallsOfItsLane) {
    LaneTable t;
    Replies replies;
    t.dispatch("state_hangs", Json::object(), replies, "hangs");
    t.dispatch("state_step", Json{{"n", 1}}, replies, "same lane");
    t.dispatch("artwork_step", Json{{"n", 2}}, replies, "other lane");
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_EQ(replies.tags(), std::vector<std::string>{"other lane"});
    EXPECT_TRUE(t.gate.wait_reached());

    t.gate.open();
    ASSERT_TRUE(replies.wait_for(3));
    EXPECT_EQ(replies.tags(), (std::vector<std::string>{"other lane", "hangs", "same lane"}));
}

// Art downloads run up to three at once, as many as the downloads themselves may: a host that
// never answers holds one of them, and the others go on; a fourth call waits for a free one.
TEST(CommandLanes, TheArtLaneRunsThreeCallsAtOnce) {
    LaneTable t;
    Replies replies;
    t.dispatch("artwork_hangs", Json::object(), replies, "silent 1");
    t.dispatch("artwork_hangs", Json::object(), replies, "silent 2");
    t.dispatch("artwork_step", Json{{"n", 1}}, replies, "beside them");
    ASSERT_TRUE(replies.wait_for(1));
    EXPECT_EQ(replies.tags(), std::vector<std::string>{"beside them"});
    ASSERT_TRUE(t.gate.wait_waiting(2));

    t.dispatch("artwork_hangs", Json::object(), replies, "silent 3");
    ASSERT_TRUE(t.gate.wait_waiting(3));
    t.dispatch("artwork_step", Json{{"n", 2}}, replies, "fourth");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(replies.count(), 1u) << "a fourth call ran beside three";

    t.gate.open();
    ASSERT_TRUE(replies.wait_for(5));
    EXPECT_EQ(t.gate.waiting, 3);
}

// The export packs what the state calls before it logged, and holds up none after it.
TEST(CommandLanes, TheExportStartsAfterTheStateCallsBeforeItAndHoldsUpNoneAfter) {
    LaneTable t;
    Replies replies;
    t.dispatch("state_hangs", Json::object(), replies, "state before");
    t.dispatch("export", Json::object(), replies, "export");
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(t.export_started) << "the export ran before the state call dispatched ahead of it";

    t.gate.open();
    ASSERT_TRUE(replies.wait_for(1));
    ASSERT_TRUE(t.export_gate.wait_reached());
    t.dispatch("state_step", Json{{"n", 3}}, replies, "state after");
    ASSERT_TRUE(replies.wait_for(2));
    EXPECT_EQ(replies.tags(), (std::vector<std::string>{"state before", "state after"}));

    t.export_gate.open();
    ASSERT_TRUE(replies.wait_for(3));
    EXPECT_EQ(replies.tags().back(), "export");
}

TEST(CommandLanes, TheEndOfTheRunFinishesTheStateCallsAndNamesACallItCannotWaitFor) {
    EXPECT_TRUE(settle_lanes_for_exit(0ms)) << "nothing dispatched yet";

    LaneTable t;
    Replies replies;
    // Queued behind one another on the state lane: both finish within the grace.
    t.dispatch("state_hangs", Json::object(), replies, "state");
    t.dispatch("state_step", Json{{"n", 1}}, replies, "queued");
    std::thread opener([&] {
        std::this_thread::sleep_for(100ms);
        t.gate.open();
    });
    EXPECT_TRUE(settle_lanes_for_exit(20s));
    opener.join();
    EXPECT_EQ(replies.tags(), (std::vector<std::string>{"state", "queued"}));

    // A download waiting for its time-out is not waited for.
    LaneTable hanging;
    hanging.dispatch("artwork_hangs", Json::object(), replies, "download");
    ASSERT_TRUE(hanging.gate.wait_reached());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(settle_lanes_for_exit(20s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "it waited for the download";
    hanging.gate.open();
    ASSERT_TRUE(replies.wait_for(3));
}

// The window has closed with a launch's confirmation still open: its answer never comes, so the
// end of the run does not wait for it, and says a call is left (what it uses must not be torn
// down). Once the launch has ended, nothing is left.
TEST(CommandLanes, TheEndOfTheRunLeavesALaunchAwaitingItsConfirmationAndSaysSo) {
    LaneTable t;
    Replies replies;
    t.dispatch("launch_asks", Json::object(), replies, "launch");
    ASSERT_TRUE(t.gate.wait_reached());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(settle_lanes_for_exit(20s)) << "a launch still running was not reported";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "it waited for the confirmation";

    t.gate.open();
    ASSERT_TRUE(replies.wait_for(1));
    bool settled = false;
    for (int i = 0; i < 2000 && !settled; ++i) {
        settled = settle_lanes_for_exit(0ms);
        if (!settled) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(settled) << "the launch's thread never ended";
}

// A system out of threads: the call is answered with the reason instead of running on the
// dispatching thread, the main thread, which a launch's confirmation needs free.
TEST(CommandLanes, WithoutAThreadALaunchIsRefusedAndRunsNothingOnTheCaller) {
    std::atomic<bool> ran{false};
    const std::vector<CommandEntry> table{{"launch_step", {}, Logged::no, bind_command([&] {
                                               ran = true;
                                               return CommandResult(OrderedJson(1));
                                           }),
                                           Lane::launches}};
    platform::ScopedThreadStarter none([](const std::string&, std::size_t, std::function<void()>) {
        return Status(err("Resource temporarily unavailable (os error 11)"));
    });
    Replies replies;
    CommandCall call{.command = "launch_step", .body = Json::object(), .context = {}, .respond = replies.to("launch")};
    ASSERT_TRUE(dispatch_invoke_with(table, call));
    ASSERT_TRUE(replies.wait_for(1, 5s));
    EXPECT_FALSE(ran);
    std::lock_guard lock(replies.mu);
    ASSERT_FALSE(replies.got[0].second.ok());
    EXPECT_EQ(replies.got[0].second.error(),
              "Command launch_step could not run: no thread could be started for it (Resource temporarily "
              "unavailable (os error 11))");
}

// A lane value that names no lane (cast from a number) runs nowhere, on no lane's thread in its
// place, and the caller is told why.
TEST(CommandLanes, AValueThatNamesNoLaneRunsNothingAndSaysWhy) {
    std::atomic<bool> ran{false};
    std::promise<std::string> why;
    run_on_lane(static_cast<Lane>(200), [&] { ran = true; }, [&](const std::string& reason) { why.set_value(reason); });
    std::future<std::string> told = why.get_future();
    ASSERT_EQ(told.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(told.get(), "no lane 200");
    EXPECT_FALSE(ran);
}

// ---- the program's own table ----

TEST(CommandLanes, EveryCommandOfTheProgramRunsOffTheDispatchingThread) {
    for (const CommandEntry& e : command_table()) EXPECT_NE(e.lane, Lane::caller) << e.name;
}

// The dispatcher returns while an art download is still waiting for its server.
TEST(CommandLanes, DispatchReturnsWhileTheArtDownloadWaits) {
    testing::TestHome home;
    testing::FreshState fresh;
    testing::ArtServer server;
    server.route("/cover.jpg", testing::ArtServer::image("JPEG"));
    server.hold("/cover.jpg");
    std::atomic<bool> dispatched{false};
    std::atomic<bool> dispatched_while_held{false};
    std::thread watcher([&] {
        if (server.wait_held(1)) dispatched_while_held = dispatched.load();
        server.release(1);
    });
    std::promise<CommandResult> replied;
    CommandCall call;
    call.command = "cache_game_artwork";
    call.body = Json{{"input", {{"gameId", "held-game"}, {"coverUrl", server.url("/cover.jpg")}}}};
    call.respond = [&](CommandResult r) { replied.set_value(std::move(r)); };
    ASSERT_TRUE(dispatch_invoke(call));
    dispatched = true;
    watcher.join();
    EXPECT_TRUE(dispatched_while_held) << "the dispatching thread was held until the server answered";
    const CommandResult reply = replied.get_future().get();
    ASSERT_TRUE(reply.ok()) << reply.error();
    EXPECT_TRUE(reply.value()["coverPath"].is_string());
}

// An image host that accepts and never answers holds up its own download only: the covers of the
// other games come meanwhile.
TEST(CommandLanes, ASilentArtHostHoldsUpOnlyItsOwnDownload) {
    testing::TestHome home;
    testing::FreshState fresh;
    testing::ArtServer server;
    server.route("/silent.jpg", testing::ArtServer::image("LATE"));
    server.route("/cover.jpg", testing::ArtServer::image("JPEG"));
    server.hold("/silent.jpg");
    Replies replies;
    auto artwork = [&](const std::string& game, const std::string& path) {
        CommandCall call{.command = "cache_game_artwork",
                         .body = Json{{"input", {{"gameId", game}, {"coverUrl", server.url(path)}}}},
                         .context = {},
                         .respond = replies.to(game)};
        ASSERT_TRUE(dispatch_invoke(call));
    };
    artwork("silent-game", "/silent.jpg");
    ASSERT_TRUE(server.wait_held(1));
    artwork("game-2", "/cover.jpg");
    artwork("game-3", "/cover.jpg");
    EXPECT_TRUE(replies.wait_for(2, 10s)) << "the other covers waited for the silent host";
    std::vector<std::string> first = replies.tags();  // the two run side by side: either may be first
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"game-2", "game-3"}));

    server.release(1);
    ASSERT_TRUE(replies.wait_for(3));
    std::lock_guard lock(replies.mu);
    for (const auto& [game, reply] : replies.got) {
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_TRUE(reply.value()["coverPath"].is_string()) << game;
    }
}

// Two calls for one game at once, as two cards of it may make: the second waits for the first
// and finds its image on disk, so the image is fetched once.
TEST(CommandLanes, TwoCallsForOneGameAtOnceFetchItsCoverOnce) {
    testing::TestHome home;
    testing::FreshState fresh;
    testing::ArtServer server;
    server.route("/cover.jpg", testing::ArtServer::image("JPEG"));
    server.hold("/cover.jpg");
    Replies replies;
    for (const char* tag : {"first", "second"}) {
        CommandCall call{.command = "cache_game_artwork",
                         .body = Json{{"input", {{"gameId", "one-game"}, {"coverUrl", server.url("/cover.jpg")}}}},
                         .context = {},
                         .respond = replies.to(tag)};
        ASSERT_TRUE(dispatch_invoke(call));
    }
    ASSERT_TRUE(server.wait_held(1));
    std::this_thread::sleep_for(100ms);  // time for a second request, were one to be sent
    server.release(2);
    ASSERT_TRUE(replies.wait_for(2));
    EXPECT_EQ(server.count("/cover.jpg"), 1);
    std::lock_guard lock(replies.mu);
    for (const auto& [tag, reply] : replies.got) {
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_TRUE(reply.value()["coverPath"].is_string()) << tag;
    }
}

// A file check asks the disk, which may hang on a stuck mount: it shares no lane with the tokens,
// the offline store and the logs, so neither holds up the other.
TEST(CommandLanes, AFileCheckAndTheStateCallsHoldNeitherUp) {
    LaneTable t;
    Replies replies;
    t.dispatch("state_hangs", Json::object(), replies, "state");
    ASSERT_TRUE(t.gate.wait_reached());
    CommandCall check{.command = "is_existing_file_path", .body = Json{{"path", "/"}}, .context = {},
                      .respond = replies.to("file check")};
    ASSERT_TRUE(dispatch_invoke(check));
    EXPECT_TRUE(replies.wait_for(1, 5s)) << "the file check waited for the state lane";
    t.gate.open();
    ASSERT_TRUE(replies.wait_for(2));
    EXPECT_EQ(replies.tags(), (std::vector<std::string>{"file check", "state"}));
}

// What the page does without waiting between calls keeps its order: each read sees the write
// dispatched before it, and the replies come in dispatch order.
class ProgramLanes : public testing::OfflineTest {};

TEST_F(ProgramLanes, ThePagesSequencesKeepTheirOrder) {
    process_snapshot::ProcessSnapshotCache cache;
    platform::ScopedBootClock boot({.monotonic_ms = [] { return std::int64_t{9000}; },
                                    .boot_id = []() -> Result<std::string> { return std::string("boot-lanes"); }});
    const std::string entries = Json::array({{{"userGameId", "ug-1"}, {"gameId", "g-1"}, {"dataJson", "{\"n\":1}"}}}).dump();
    const struct {
        const char* command;
        Json body;
        Json expected;
    } steps[] = {
        {"offline_switch_user", {{"userId", "u-lanes"}}, nullptr},
        {"offline_set_library", {{"entriesJson", entries}}, nullptr},
        {"offline_get_library", Json::object(), Json::array({"{\"n\":1}"})},
        {"offline_set_play_session", {{"sessionJson", "{\"s\":1}"}}, nullptr},
        {"offline_get_play_session", Json::object(), {{"sessionJson", "{\"s\":1}"}, {"sinceSavedMs", 0}}},
        {"auth_set_token", {{"token", "token-1"}}, nullptr},
        {"auth_get_token", Json::object(), "token-1"},
        {"set_startup_preferences", {{"preferences", {{"launchOnStartup", false}, {"startMinimized", false}}}},
         {{"launchOnStartup", false}, {"startMinimized", false}}},
        {"get_startup_preferences", Json::object(), {{"launchOnStartup", false}, {"startMinimized", false}}},
        {"offline_switch_user", {{"userId", nullptr}}, nullptr},
        {"offline_get_library", Json::object(), Json::array()},
        {"offline_get_play_session", Json::object(), nullptr},
    };
    Replies replies;
    std::vector<std::string> order;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        CommandCall call{.command = steps[i].command, .body = steps[i].body, .context = {}, .respond = replies.to(std::to_string(i))};
        call.context.offline_db = &store_;
        call.context.snapshot_cache = &cache;
        ASSERT_TRUE(dispatch_invoke(call));
        order.push_back(std::to_string(i));
    }
    ASSERT_TRUE(replies.wait_for(std::size(steps)));
    EXPECT_EQ(replies.tags(), order);
    std::lock_guard lock(replies.mu);
    for (const auto& [tag, reply] : replies.got) {
        const auto& step = steps[std::stoul(tag)];
        SCOPED_TRACE(step.command);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(Json::parse(reply.value().dump()), step.expected);
    }
}

}  // namespace
}  // namespace quillmar::main_app
