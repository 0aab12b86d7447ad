#include "main/dispatch.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "common/temp_dir.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {
namespace {

struct Reply {
    int count = 0;
    std::optional<CommandResult> last;
};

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

TEST(CommandTable, HoldsOnlyKnownNamesOnce) {
    auto known = known_command_names();
    EXPECT_EQ(known.size(), 32u);
    std::set<std::string_view> known_set(known.begin(), known.end());
    EXPECT_EQ(known_set.size(), 32u);
    std::set<std::string_view> seen;
    for (const CommandEntry& e : command_table()) {
        EXPECT_TRUE(known_set.count(e.name)) << e.name;
        EXPECT_TRUE(seen.insert(e.name).second) << "twice: " << e.name;
        EXPECT_EQ(find_command(e.name), &e);
    }
    EXPECT_NE(find_command("is_existing_file_path"), nullptr);
}

TEST(Dispatch, NamesMatchExactly) {
    for (const char* name : {"Is_existing_file_path", "is_existing_file_path ", " is_existing_file_path",
                             "is-existing-file-path", "IS_EXISTING_FILE_PATH", "", "plugin:event|emit"}) {
        Reply reply;
        CommandCall call = make_call(name, Json{{"path", "/"}}, reply);
        EXPECT_FALSE(dispatch_invoke(call)) << name;
        EXPECT_EQ(reply.count, 0);
        ASSERT_TRUE(call.respond) << "an unknown call keeps its responder for the not-found answer";
    }
}

// A small table of our own: counts runs, fails, panics, throws and replies later.
struct FakeTable {
    int runs = 0;
    std::function<void(CommandResult)> later;
    std::vector<CommandEntry> entries{
        {"count", {},
         [this](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto v = read_u32(a, "n");
             if (!v) return CommandResult(std::move(v).take_error());
             ++runs;
             return CommandResult(OrderedJson(*v + 1));
         }},
        {"fails", {}, [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return CommandResult(err("Bearer abc.def stays for the page"));
         }},
        {"panics", {}, [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             support::panic("boom");
         }},
        {"throws", {}, [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             throw std::runtime_error("stray");
         }},
        {"later", {},
         [this](const CommandArgs&, CommandContext& ctx) -> std::optional<CommandResult> {
             later = ctx.respond_later;
             return std::nullopt;
         }},
    };
};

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
    CommandCall call = make_call("count", Json{{"n", 41}, {"ignored", "x"}}, reply);
    EXPECT_TRUE(dispatch_invoke_with(t.entries, call));
    EXPECT_EQ(t.runs, 1);
    ASSERT_EQ(reply.count, 1);
    EXPECT_EQ(reply.last->value(), OrderedJson(42));
}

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
    for (const char* name : {"panics", "throws"}) {
        Reply reply;
        CommandCall call = make_call(name, Json::object(), reply);
        ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
        ASSERT_EQ(reply.count, 1) << name;
        EXPECT_EQ(reply.last->error(), "Command " + std::string(name) + " failed unexpectedly");
    }
    support::set_panic_hook(previous);
    EXPECT_EQ(hook_runs, 2) << "the panic hook sees both the panic and the stray exception";
}

TEST(Dispatch, LateReplyIsSentOnceOnly) {
    FakeTable t;
    Reply reply;
    CommandCall call = make_call("later", Json::object(), reply);
    ASSERT_TRUE(dispatch_invoke_with(t.entries, call));
    EXPECT_EQ(reply.count, 0) << "dispatch returns before the task answers";
    ASSERT_TRUE(t.later);
    t.later(CommandResult(OrderedJson(nullptr)));
    t.later(CommandResult(err("second")));
    EXPECT_EQ(reply.count, 1);
    EXPECT_TRUE(reply.last->ok());
}

// ---- is_existing_file_path ----

class ExistingFilePath : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "game.exe") << "x";
        std::filesystem::create_directory(dir / "folder");
        std::filesystem::create_symlink(dir / "game.exe", dir / "link.exe");
        std::filesystem::create_symlink(dir / "gone.exe", dir / "dangling.exe");
        std::filesystem::create_symlink(dir / "folder", dir / "folderlink");
    }
    std::optional<CommandResult> ask(const Json& body) {
        Reply reply;
        CommandCall call = make_call("is_existing_file_path", body, reply);
        EXPECT_TRUE(dispatch_invoke(call));
        EXPECT_EQ(reply.count, 1);
        return reply.last;
    }
    testing::TempDir dir;
};

TEST_F(ExistingFilePath, AnswersForFilesOnly) {
    const std::string d = dir.path().string();
    struct Case {
        std::string path;
        bool expected;
    } cases[] = {
        {d + "/game.exe", true},
        {"  \t" + d + "/game.exe \u00a0\u3000\n", true},
        {d + "/link.exe", true},
        {d + "/folder", false},
        {d + "/folderlink", false},
        {d + "/dangling.exe", false},
        {d + "/missing.exe", false},
        {d + "/game.exe/inner", false},  // ENOTDIR
        {d + "/game.exe" + std::string("\0tail", 5), false},
        {"", false},
        {"   \u2003 ", false},
    };
    for (const auto& c : cases) {
        auto r = ask(Json{{"path", c.path}});
        ASSERT_TRUE(r && r->ok()) << c.path;
        EXPECT_EQ(r->value(), OrderedJson(c.expected)) << c.path;
    }
}

TEST_F(ExistingFilePath, RelativePathsUseTheCurrentFolder) {
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto r = ask(Json{{"path", "game.exe"}});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r->value(), OrderedJson(true));
}

TEST_F(ExistingFilePath, PathArgumentIsRequiredText) {
    for (const Json& body : {Json::object(), Json{{"path", nullptr}}, Json{{"path", 3}}}) {
        auto r = ask(body);
        ASSERT_TRUE(r && !r->ok()) << body.dump();
        EXPECT_TRUE(r->error().starts_with("invalid args `path` for command `is_existing_file_path`: ")) << r->error();
    }
}

}  // namespace
}  // namespace quillmar::main_app
