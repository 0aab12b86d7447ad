/*
 * Runs the commands of the diagnostics table through run_command and checks which arguments they
 * take, what JSON they reply and what they log. A helper finds the entry by name, parses the body
 * text and runs the entry with an empty context, so no dispatcher or window takes part. Where a
 * command could open a browser or a folder, a fake opener is installed first and notes its targets
 * in a local list. Argument errors are told from the commands' own failures by their "invalid
 * args" beginning. The last test marks the log before each call and looks at the "shell.ipc"
 * records added since.
 */
#include <gtest/gtest.h>

#include "commands/platform/startup_preferences.hpp"
#include "main/dispatch.hpp"
#include "platform/opener.hpp"
#include "common/logging_test.hpp"

namespace quillmar::main_app {
namespace {

// Searches the diagnostics table alone, not the full one. Malformed `body_json` throws from the
// parser before the command is run, so a row needs valid JSON even when its arguments are wrong.
// `body` is handed over by address and lives until run_command has returned.
CommandResult call(std::string_view name, const char* body_json) {
    for (const CommandEntry& e : diagnostics_commands()) {
        if (e.name != name) continue;
        const Json body = Json::parse(body_json);
        return run_command(e, {.command = name, .body = &body}, CommandContext{});
    }
    return err("no such command");
}

// Turns success into an empty text, so a call that unexpectedly succeeds fails the checks on the
// error's beginning instead of reading an error that is not there.
std::string error_of(const CommandResult& r) { return r.ok() ? std::string() : r.error(); }

TEST(DiagnosticsCommandTable, HoldsItsEightCommandsOnce) {
    std::vector<std::string_view> names;
    for (const CommandEntry& e : diagnostics_commands()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"diag_log", "diag_logs_status", "diag_open_logs_folder",
                                                    "diag_get_correlation_id", "export_diagnostics_zip",
                                                    "open_url_in_system_browser", "set_startup_preferences",
                                                    "get_startup_preferences"}));
}

// The reader's own wording is the dispatcher's; what matters here is which calls fail, and that
// the text names the key, the command and the member.
TEST(DiagnosticsCommandTable, ArgumentErrorsNameKeyCommandAndMember) {
    // Records may also come as arrays read by position, and several rows use that: three elements
    // are too many for the two preferences, two are too few for diag_log, which then lacks `event`
    // in third place, and seven exceed its six fields.
    struct Case {
        const char* command;
        const char* body;
        const char* names;  // what the reason must mention; none: the arguments are read
    } cases[] = {
        {"set_startup_preferences", R"({})", "preferences"},
        {"set_startup_preferences", R"({"preferences":{"launchOnStartup":true}})", "`startMinimized`"},
        {"set_startup_preferences", R"({"preferences":{"startMinimized":true}})", "`launchOnStartup`"},
        {"set_startup_preferences", R"({"preferences":{"launchOnStartup":"true","startMinimized":true}})", "string"},
        {"set_startup_preferences", R"({"preferences":{"launchOnStartup":null,"startMinimized":true}})", "null"},
        {"set_startup_preferences", R"({"preferences":null})", "null"},
        {"set_startup_preferences", R"({"preferences":[true,true,true]})", "3"},
        {"diag_log", R"({"record":{"module":"ui.app"}})", "`level`"},
        {"diag_log", R"({"record":{"level":"INFO","event":"x"}})", "`module`"},
        {"diag_log", R"({"record":{"level":"INFO","module":"ui.app"}})", "`event`"},
        {"diag_log", R"({"record":{"level":"INFO","module":"ui.app","event":7}})", "7"},
        {"diag_log", R"({"record":{"level":"INFO","module":"ui.app","event":"x","errorCode":5}})", "5"},
        {"diag_log", R"({"record":{"level":"INFO","module":"ui.app","event":"x","stack":{}}})", "map"},
        {"diag_log", R"({"record":["INFO","ui.app"]})", "`event`"},
        {"diag_log", R"({"record":["INFO","ui.app","x",null,null,null,null]})", "7"},
        {"diag_log", R"({"record":"INFO"})", "string"},
        {"open_url_in_system_browser", R"({"URL":"https://example.com"})", "url"},
        {"open_url_in_system_browser", R"({"url":7})", "7"},
        {"export_diagnostics_zip", R"({"destination":false})", "false"},
    };
    std::vector<std::string> opened;
    platform::ScopedOpener fake([&](const std::string& t) {
        opened.push_back(t);
        return Status{};
    });
    for (const Case& c : cases) {
        const std::string e = error_of(call(c.command, c.body));
        // The argument that the command reads. The beginning of the text must name this key, not
        // the member inside it that was wrong: for a diag_log body without `level` it says
        // `record`, and `level` comes later, in the reason.
        const std::string key = std::string(c.command) == "diag_log"                  ? "record"
                                : std::string(c.command) == "set_startup_preferences" ? "preferences"
                                : std::string(c.command) == "export_diagnostics_zip"  ? "destination"
                                                                                       : "url";
        // rfind with position 0 can match at the very beginning only, which makes it a starts-with
        // check.
        EXPECT_EQ(e.rfind("invalid args `" + key + "` for command `" + c.command + "`: ", 0), 0u) << c.body << " -> " << e;
        EXPECT_NE(e.find(c.names), std::string::npos) << c.body << " -> " << e;
    }
    EXPECT_TRUE(opened.empty());
}

TEST(DiagnosticsCommandTable, DiagLogRecordsThatPassTheReader) {
    // The first row gives the required members alone. The others add nulls, an unknown member, a
    // context that is an array, and the positional form with three and with six elements.
    for (const char* body : {
             R"({"record":{"level":"INFO","module":"ui.app","event":"x"}})",
             R"({"record":{"level":"INFO","module":"ui.app","event":"x","errorCode":null,"context":null,"stack":null,"extra":1}})",
             R"({"record":{"level":"INFO","module":"ui.app","event":"x","context":[1,"two",{"a":false}]}})",
             R"({"record":["INFO","ui.app","x"]})",
             R"({"record":["INFO","ui.app","x","QM-UI-1",{"a":1},"trace"]})",
         }) {
        // Read and handed to the writer: its answer, if any, is not an argument error.
        EXPECT_EQ(error_of(call("diag_log", body)).rfind("invalid args", 0), std::string::npos) << body;
    }
}

TEST(DiagnosticsCommandTable, RepliesHaveTheirJsonShapes) {
    testing::TestHome home;
    testing::FreshState fresh;
    std::vector<std::string> opened;
    platform::ScopedOpener fake([&](const std::string& t) {
        opened.push_back(t);
        return Status{};
    });
    // The opener must get the address without the spaces around it, and success without a value is
    // the JSON null.
    auto url = call("open_url_in_system_browser", R"({"url":" https://example.com/x "})");
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->dump(), "null");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/x"});
    EXPECT_EQ(error_of(call("open_url_in_system_browser", R"({"url":"ftp://x"})")), "Only http(s) URLs are allowed.");

    auto got = call("get_startup_preferences", "{}");
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->dump(), R"({"launchOnStartup":false,"startMinimized":true})");  // a new home: the defaults
    // Sent by position. startMinimized goes from its default true to false, so the reply shows the
    // values that were sent and not the defaults.
    auto set = call("set_startup_preferences", R"({"preferences":[false,false]})");
    ASSERT_TRUE(set.ok()) << set.error();
    EXPECT_EQ(set->dump(), R"({"launchOnStartup":false,"startMinimized":false})");
}

// The records the instrumented commands write, read back from app.log.
class DiagnosticsCommandRecords : public testing::LoggingTest {
protected:
    DiagnosticsCommandRecords() : LoggingTest({"shell.ipc"}) {}
};

TEST_F(DiagnosticsCommandRecords, OneRecordPerCallThatReachesTheCommand) {
    std::vector<std::string> opened;
    platform::ScopedOpener fake([&](const std::string& t) {
        opened.push_back(t);
        return Status{};
    });
    // A null event stands for two situations: arguments that could not be read, and commands that
    // write no outcome record, which are diag_get_correlation_id and diag_log here. A URL that is
    // blank or has its scheme in capitals is readable text, so it reaches the function and fails
    // there with a record.
    struct Case {
        const char* command;
        const char* body;
        const char* event;  // none: the call never reached the command function
    } cases[] = {
        {"open_url_in_system_browser", R"({"url":"https://example.com"})", "invoke_ok"},
        {"open_url_in_system_browser", R"({"url":"  "})", "invoke_failed"},
        {"open_url_in_system_browser", R"({"url":"HTTPS://example.com"})", "invoke_failed"},
        {"open_url_in_system_browser", R"({})", nullptr},
        {"open_url_in_system_browser", R"({"url":null})", nullptr},
        {"diag_logs_status", R"({})", "invoke_ok"},
        {"diag_open_logs_folder", R"({})", "invoke_ok"},
        {"get_startup_preferences", R"({})", "invoke_ok"},
        {"set_startup_preferences", R"({"preferences":{"launchOnStartup":1,"startMinimized":true}})", nullptr},
        {"diag_get_correlation_id", R"({})", nullptr},
        {"diag_log", R"({"record":{"level":"DEBUG","module":"ui.ipc","event":"ui_probe"}})", nullptr},
    };
    for (const Case& c : cases) {
        // Moves the starting point up for each row, so `added` holds the records of this call
        // alone.
        log_.mark();
        (void)call(c.command, c.body);
        std::vector<Json> added = log_.added();
        if (!c.event) {
            EXPECT_TRUE(added.empty()) << c.command << " " << c.body;
            continue;
        }
        ASSERT_EQ(added.size(), 1u) << c.command << " " << c.body;
        EXPECT_EQ(added[0]["event"], c.event) << c.body;
        EXPECT_EQ(added[0]["context"]["cmd"], c.command);
    }
    // The rows after get_startup_preferences add nothing, so the last record in the log is its
    // invoke_ok, which has no message.
    auto failed = log_.all();
    EXPECT_EQ(failed.back()["context"].value("message", ""), "");  // the last one was a success or none
}

}  // namespace
}  // namespace quillmar::main_app
