// The command table against the list of commands the web UI may call: each is in the table
// once, granted to the window "main" on our own pages, and recorded by the instrumentation or
// not, as its row says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>

#include "common/log_records.hpp"
#include "common/shell_commands.hpp"
#include "common/test_home.hpp"
#include "main/dispatch.hpp"
#include "manifest/origins.hpp"
#include "offline_store/offline_db.hpp"
#include "platform/opener.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {
namespace {

using testing::kShellCommands;
using testing::ShellCommand;

// Names are counted from the table first and then looked up from the list. Looking up a missing
// name in the map adds it with 0, so the count check fails for it; a table entry that nobody
// listed shows in the size comparison afterwards.
TEST(CommandList, EveryCommandIsInTheTableOnce) {
    ASSERT_EQ(std::size(kShellCommands), 34u);
    std::map<std::string_view, int> in_table;
    for (const CommandEntry& e : command_table()) ++in_table[e.name];
    for (const ShellCommand& row : kShellCommands) {
        EXPECT_EQ(in_table[row.command], 1) << row.command;
        EXPECT_NE(find_command(row.command), nullptr) << row.command;
    }
    EXPECT_EQ(in_table.size(), std::size(kShellCommands)) << "the table holds a command that is not listed";
    // Compares addresses, not names: find_command must hand out the entry in the table itself.
    // With one name in two entries, a lookup returns one of them and the check fails for the
    // other.
    for (const CommandEntry& e : command_table()) EXPECT_EQ(find_command(e.name), &e) << e.name;
    auto known = known_command_names();
    ASSERT_EQ(known.size(), command_table().size());
    for (std::size_t i = 0; i < known.size(); ++i) EXPECT_EQ(known[i], command_table()[i].name);
}

TEST(CommandList, EveryCommandIsGrantedToMainOnOurPagesOnly) {
    const manifest::PermissionTable table = manifest::build_permission_table(own_commands());
    const manifest::GrantTable grants = manifest::resolve_grants(table, manifest::default_capability(table));
    const std::string own(manifest::kAppOrigin);
    // Three calls: window and origin both right, another window on our own origin, and the right
    // window on a foreign origin. Refusing the last two shows that a grant needs both to match.
    for (const ShellCommand& row : kShellCommands) {
        SCOPED_TRACE(row.command);
        EXPECT_TRUE(manifest::check_command(grants, {.command = row.command, .window_label = "main", .origin = own}).ok());
        EXPECT_FALSE(manifest::check_command(grants, {.command = row.command, .window_label = "oauth", .origin = own}).ok());
        EXPECT_FALSE(manifest::check_command(grants, {.command = row.command, .window_label = "main",
                                                      .origin = "https://example.com"})
                         .ok());
    }
}

// Puts the test's folder in place of each {home}, whose 6 characters the replace drops:
// {home}/a.zip with /tmp/t becomes /tmp/t/a.zip. The search starts over after each replacement, so
// `home` must not contain the placeholder itself, and it goes into the JSON text unescaped.
std::string with_home(std::string body, const std::string& home) {
    for (std::size_t at; (at = body.find("{home}")) != std::string::npos;) body.replace(at, 6, home);
    return body;
}

// How many "shell.ipc" outcome records name `command`.
std::size_t outcome_records(std::string_view command) {
    std::size_t n = 0;
    for (const Json& rec : testing::LogRecordsSince({"shell.ipc"}).all()) {
        if (rec.contains("context") && rec["context"].value("cmd", "") == command) ++n;
    }
    return n;
}

TEST(CommandList, OnlyTheLoggedCommandsAreRecorded) {
    testing::TestHome test_home;  // the autostart entry and the export stay in the test's home
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    const std::string home = test_home.root().string();
    ASSERT_TRUE(diagnostics::resolve_logs_dir().ok()) << "the test needs the log writer";
    platform::ScopedOpener opener([](const std::string&) { return Status{}; });
    offline_store::OfflineDb db(offline_store::OfflineKey{});
    process_snapshot::ProcessSnapshotCache cache;
    for (const ShellCommand& row : kShellCommands) {
        SCOPED_TRACE(row.command);
        // Reset for each row, so that the name left by an earlier logged command cannot pass for
        // this one's.
        diagnostics::record_last_invoke("before");
        const std::size_t before = outcome_records(row.command);
        std::promise<CommandResult> replied;
        CommandCall call;
        call.command = row.command;
        call.body = Json::parse(with_home(row.body, home));
        call.context.offline_db = &db;
        call.context.snapshot_cache = &cache;
        // The reply may come from another thread, so a promise carries it here. The callback
        // refers to locals of this round; waiting on the future below keeps them alive until the
        // reply is in.
        call.respond = [&](CommandResult r) { replied.set_value(std::move(r)); };
        ASSERT_TRUE(dispatch_invoke(call));
        const CommandResult reply = replied.get_future().get();
        // A command may fail here for its own reasons. Only unreadable arguments are ruled out,
        // since then the function would not have run and the checks below would say nothing about
        // its records.
        if (!reply.ok()) {
            EXPECT_FALSE(reply.error().starts_with("invalid args")) << "the arguments must reach the function: " << reply.error();
        }
        // The entry says what the dispatcher does with it, and both agree with the list.
        const bool logged = find_command(row.command)->logged == Logged::yes;
        EXPECT_EQ(logged, row.logged);
        EXPECT_EQ(outcome_records(row.command), before + (logged ? 1 : 0));
        EXPECT_EQ(diagnostics::current_last_invoke(), logged ? row.command : "before");
    }
}

}  // namespace
}  // namespace quillmar::main_app
