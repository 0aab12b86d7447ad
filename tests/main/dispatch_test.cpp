/*
 * Drives the dispatcher with hand-made calls and checks what reaches the responder: one answer for
 * a known command, none for an unknown name. A call has two steps, reading the arguments into a
 * bound command and then running that body, and FakeTable lets the tests tell them apart. Its
 * entries without a lane answer before dispatch returns, so a Reply on the stack is enough. Those
 * in Lane::signin answer later from a task, so that test guards its replies with a mutex and waits
 * for them.
 */
#include "main/dispatch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "common/dispatch_wait.hpp"
#include "common/log_records.hpp"
#include "common/test_home.hpp"
#include "diagnostics/log_writer.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {
namespace {

struct Reply {
    int count = 0;
    std::optional<CommandResult> last;
};

// The responder keeps a reference to reply, so reply must outlive the call. It counts as well as
// stores, because a second answer would otherwise just overwrite the first.
CommandCall make_call(std::string name, std::optional<Json> body, Reply& reply) {
    CommandCall call;
    call.command = std::move(name);
    call.body = std::move(body);
    call.respond = [&reply](CommandResult r) {
        ++reply.count;
        reply.last = std::move(r);
    };
    return call;
}

TEST(Dispatch, NamesMatchExactly) {
    // Each name differs from a real command by case, a space or a separator, or is empty or a
    // plugin's, so any trimming or case folding in the lookup would show up here.
    for (const char* name : {"Is_existing_file_path", "is_existing_file_path ", " is_existing_file_path",
                             "is-existing-file-path", "IS_EXISTING_FILE_PATH", "", "plugin:event|emit"}) {
        Reply reply;
        CommandCall call = make_call(name, Json{{"path", "/"}}, reply);
        EXPECT_FALSE(dispatch_invoke(call)) << name;
        EXPECT_EQ(reply.count, 0);
        ASSERT_TRUE(call.respond) << "an unknown call keeps its responder for the not-found answer";
    }
}

// A small table of our own: counts runs, fails, panics, throws, replies from a task and
// records itself.
struct FakeTable {
    // The entries below capture this, so the table must stay where it was built; the atomic member
    // already rules out copying and moving it. It must also outlive any task started from it.
    std::atomic<int> runs = 0;
    // What the breadcrumb read while the arguments were read, and while the body ran.
    std::optional<std::string> crumb_at_bind, crumb_in_body;
    // Declared before released, whose initializer takes its future from it; members are
    // initialised in declaration order.
    std::promise<void> release;  // the task's body waits for it
    std::shared_future<void> released = release.get_future().share();
    std::vector<CommandEntry> entries{
        {"count", {}, Logged::no,
         [this](const CommandArgs& a, const CommandContext&) -> BoundCommand {
             // QM_TRY leaves the binding step with the error when n is missing or not a u32, so no
             // body is made and runs stays unchanged.
             std::uint32_t v = QM_TRY(read_u32(a, "n"));
             return [this, v] {
                 ++runs;
                 return CommandResult(OrderedJson(v + 1));
             };
         }},
        {"fails", {}, Logged::no, bind_command([] { return CommandResult(err("Bearer abc.def stays for the page")); })},
        {"panics", {}, Logged::no, bind_command([]() -> CommandResult { support::panic("boom"); })},
        {"throws", {}, Logged::no,
         [](const CommandArgs&, const CommandContext&) -> BoundCommand { throw std::runtime_error("stray"); }},
        {"later", {}, Logged::no,
         [this](const CommandArgs& a, const CommandContext&) -> BoundCommand {
             std::uint32_t v = QM_TRY(read_u32(a, "n"));
             return [this, v] {
                 // Holds the body back until the test sets release. Arguments are read before this
                 // point, so a call with bad arguments answers without waiting.
                 released.wait();
                 ++runs;
                 return CommandResult(OrderedJson(v));
             };
         },
         Lane::signin},
        {"panics_later", {}, Logged::no, bind_command([]() -> CommandResult { support::panic("boom"); }), Lane::signin},
        {"recorded", {}, Logged::yes,
         [this](const CommandArgs& a, const CommandContext&) -> BoundCommand {
             crumb_at_bind = diagnostics::current_last_invoke();
             const bool fail = QM_TRY(read_u32(a, "fail")) != 0;
             return [this, fail]() -> CommandResult {
                 crumb_in_body = diagnostics::current_last_invoke();
                 if (fail) return err("the body failed");
                 return OrderedJson("done");
             };
         }},
    };
};

// Covers a missing key, a number of the wrong kind (5.0 is refused although it is whole) and a
// call with no JSON body, which is reported as a bytes payload.
TEST(Dispatch, ArgumentErrorEndsTheCallBeforeTheFunctionRuns) {
    FakeTable t;
    struct Case {
        std::optional<Json> body;
        const char* error;
    } cases[] = {
        {Json::object(), "invalid args `n` for command `count`: command count missing required key n"},
        {Json{{"n", 5.0}}, "invalid args `n` for command `count`: invalid type: floating point `5.0`, expected u32"},
        {std::nullopt, "invalid args `n` for command `count`: command count expected a value for key n but the IPC call used a bytes payload"},
    };
    for (auto& c : cases) {
        Reply reply;
        CommandCall call = make_call("count", c.body, reply);
        EXPECT_TRUE(dispatch_invoke_with(t.entries, call));
        ASSERT_EQ(reply.count, 1);
        ASSERT_FALSE(reply.last->ok());
        EXPECT_EQ(reply.last->error(), c.error);
    }
    EXPECT_EQ(t.runs, 0);

    Reply reply;
    // A key the command does not ask for is ignored, and n = 41 comes back as 41 + 1 = 42.
    CommandCall call = make_call("count", Json{{"n", 41}, {"ignored", "x"}}, reply);
    EXPECT_TRUE(dispatch_invoke_with(t.entries, call));
    EXPECT_EQ(t.runs, 1);
    ASSERT_EQ(reply.count, 1);
    EXPECT_EQ(reply.last->value(), OrderedJson(42));
}

// The text is shaped like a credential on purpose: a dispatcher that masked such text in replies
// would fail here.
TEST(Dispatch, ErrorTextReachesThePageUnchanged) {
    FakeTable t;
    Reply reply;
    CommandCall call = make_call("fails", Json::object(), reply);
    ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
    ASSERT_EQ(reply.count, 1);
    EXPECT_EQ(reply.last->error(), "Bearer abc.def stays for the page");
}

TEST(Dispatch, APanickingCommandStillAnswersOnce) {
    FakeTable t;
    int hook_runs = 0;
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([&](const support::PanicInfo&) { ++hook_runs; });
    // "panics" fails in its body and "throws" while its arguments are being bound. Both give the
    // same answer, which names the command and leaves out the panic's own message.
    for (const char* name : {"panics", "throws"}) {
        Reply reply;
        CommandCall call = make_call(name, Json::object(), reply);
        ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
        ASSERT_EQ(reply.count, 1) << name;
        EXPECT_EQ(reply.last->error(), "Command " + std::string(name) + " failed unexpectedly");
    }
    // The hook refers to the local hook_runs, so it must be gone before the test returns.
    support::set_panic_hook(previous);
    EXPECT_EQ(hook_runs, 2) << "the panic hook sees both the panic and the stray exception";
}

TEST(Dispatch, ACommandOfALaneRepliesOnceFromItsLane) {
    FakeTable t;
    std::mutex mu;
    std::condition_variable cv;
    std::vector<CommandResult> replies;
    auto call_later = [&](const char* name, Json body) {
        CommandCall call;
        call.command = name;
        call.body = std::move(body);
        call.respond = [&](CommandResult r) {
            std::lock_guard lock(mu);
            replies.push_back(std::move(r));
            // Notifying under the lock means the waiter cannot see the new reply and move on
            // before notify_all has returned.
            cv.notify_all();
        };
        EXPECT_TRUE(dispatch_invoke_with(t.entries, call));
    };
    auto wait_for = [&](std::size_t n) {
        // The predicate checks the count, so a reply that came before the wait began is not
        // missed; the ten seconds only bound a failing run.
        std::unique_lock lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return replies.size() >= n; });
    };

    // The arguments are read by the task too: their error arrives after dispatch returned.
    call_later("later", Json::object());
    // From here replies can be read without the lock, as no other call is in flight until the next
    // call_later.
    ASSERT_TRUE(wait_for(1));
    EXPECT_TRUE(replies[0].error().starts_with("invalid args `n` for command `later`")) << replies[0].error();

    int hook_runs = 0;
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([&](const support::PanicInfo&) { ++hook_runs; });
    call_later("panics_later", Json::object());
    ASSERT_TRUE(wait_for(2));
    // The hook runs on the task's thread, so it is put back only once the reply is in.
    support::set_panic_hook(previous);
    EXPECT_EQ(replies[1].error(), "Command panics_later failed unexpectedly");
    EXPECT_EQ(hook_runs, 1);

    // This body blocks on released, so the count must still be 2 below. Were it run on the
    // caller's thread, call_later would never return, because release is set only afterwards.
    call_later("later", Json{{"n", 7}});
    {
        std::lock_guard lock(mu);
        EXPECT_EQ(replies.size(), 2u) << "dispatch returns before the task answers";
    }
    t.release.set_value();
    ASSERT_TRUE(wait_for(3));
    std::lock_guard lock(mu);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].value(), OrderedJson(7));
    // One run, not two: the first call of "later" failed on its missing n and never reached the
    // body.
    EXPECT_EQ(t.runs, 1);
}

// A logged entry is recorded around its body alone: reading its arguments happens before the
// breadcrumb is set, and a call whose arguments fail is never recorded.
TEST(Dispatch, ALoggedEntryRecordsItsBodyUnderItsName) {
    testing::TestHome home;
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    testing::LogRecordsSince log({"shell.ipc"});
    FakeTable t;
    log.mark();
    struct Case {
        Json body;
        const char* reply;  // the reply's JSON text, or "error: " and the error text
        const char* event;  // none: no record
    } cases[] = {
        {Json::object(), "error: invalid args `fail` for command `recorded`: command recorded missing required key fail",
         nullptr},
        {Json{{"fail", 0}}, "\"done\"", "invoke_ok"},
        {Json{{"fail", 1}}, "error: the body failed", "invoke_failed"},
    };
    // log.added() covers everything since the single mark, so the expected count grows over the
    // rounds: 0 after the argument error, then 1, then 2.
    std::size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        // Set anew each round, so that reading "before" at bind time proves that this call had not
        // yet touched the breadcrumb.
        diagnostics::record_last_invoke("before");
        Reply reply;
        CommandCall call = make_call("recorded", c.body, reply);
        ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
        ASSERT_EQ(reply.count, 1);
        EXPECT_EQ(reply.last->ok() ? reply.last->value().dump() : "error: " + reply.last->error(), c.reply);
        if (c.event) ++expected;
        const std::vector<Json> recs = log.added();
        ASSERT_EQ(recs.size(), expected);
        if (c.event) {
            EXPECT_EQ(recs.back()["event"], c.event);
            EXPECT_EQ(recs.back()["context"]["cmd"], "recorded");
            EXPECT_EQ(t.crumb_in_body, "recorded");
        } else {
            // crumb_in_body is not checked here, since the body did not run; the breadcrumb itself
            // must be untouched.
            EXPECT_EQ(diagnostics::current_last_invoke(), "before");
        }
        EXPECT_EQ(t.crumb_at_bind, "before") << "the arguments were read inside the span";
    }

    // An unlogged entry leaves neither.
    diagnostics::record_last_invoke("before");
    Reply reply;
    CommandCall call = make_call("count", Json{{"n", 1}}, reply);
    ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
    EXPECT_EQ(log.added().size(), expected);
    EXPECT_EQ(diagnostics::current_last_invoke(), "before");
}

}  // namespace
}  // namespace quillmar::main_app
