// The six token commands as the page calls them: reply, files, and the log records they write,
// read back from the log files.
#include "commands/secrets_store/token_commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/secrets_store/secret_files.hpp"
#include "commands/secrets_store/token_store.hpp"
#include "diagnostics/log_writer.hpp"
#include "main/dispatch.hpp"
#include "platform/clock.hpp"
#include "platform/user_sealer.hpp"
#include "fake_credential_store.hpp"
#include "common/dispatch_wait.hpp"
#include "common/log_records.hpp"
#include "common/test_home.hpp"

namespace quillmar::commands::secrets_store {
namespace {

namespace fs = std::filesystem;

// The test's diagnostics state, its logs in a home of their own that outlives the homes of the
// test's cases.
struct LogCapture {
    testing::TestHome home;
    testing::FreshState fresh;
    std::string error = testing::start_diagnostics();
    std::vector<std::string> lines() const { return testing::read_lines(home.logs() / "app.log"); }
};

std::string ok(const char* cmd) {
    return std::string("DEBUG shell.ipc invoke_ok - {\"cmd\":\"") + cmd + "\",\"durationMs\":0}";
}
std::string failed(const char* cmd, const std::string& message) {
    return std::string("ERROR shell.ipc invoke_failed QM-SHELL-IPC-001 {\"cmd\":\"") + cmd +
           "\",\"durationMs\":0,\"message\":\"" + message + "\"}";
}

struct World {
    testing::TestHome& home;
    testing::FakeCredentialStore& store;
    fs::path file(const char* name) const { return home.secrets() / (std::string(name) + ".bin"); }
};

struct Case {
    const char* what;
    std::function<void(World&)> setup;
    const char* command;
    Json args;
    std::string reply;  // the reply's JSON text, or "error: " and the error text ("*" at the end: a prefix)
    std::vector<std::string> records;
    std::function<void(World&)> check;  // files and entries afterwards
    const char* last_invoke;            // null: unchanged by the call
};

std::string call(const char* command, const Json& args) {
    main_app::CommandCall c{.command = command, .body = args, .context = {}, .respond = {}};
    std::optional<main_app::CommandResult> r = testing::dispatch_and_wait(c);
    EXPECT_TRUE(r) << command;
    if (!r) return "<no reply>";
    return *r ? (*r)->dump() : "error: " + r->error();
}

void store(const char* name, const std::string& value) { ASSERT_TRUE(store_secret(name, value).ok()); }
std::string foreign_blob() {
    testing::TestHome other_user;
    return *platform::seal_for_user("someone else's token");
}
void put_file(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

const std::string kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl";

TEST(TokenCommands, RepliesFilesAndRecordsInOrder) {
    LogCapture capture;
    ASSERT_EQ(capture.error, "");
    const std::string foreign = foreign_blob();
    const auto nothing = [](World&) {};

    Case cases[] = {
        {"set_token stores the token trimmed", nothing, "auth_set_token", {{"token", " \u00a0" + kJwt + "\t "}}, "null",
         {"DEBUG shell.keyring access_token_stored - -", ok("auth_set_token")},
         [](World&) { EXPECT_EQ(*read_secret(kAccessTokenName), std::optional<std::string>(kJwt)); },
         "auth_set_token"},
        {"get_token answers the stored token", [](World&) { store(kAccessTokenName, kJwt); }, "auth_get_token",
         Json::object(), "\"" + kJwt + "\"", {ok("auth_get_token")}, nothing, "auth_get_token"},
        {"get_token with nothing anywhere answers null and makes no file", nothing, "auth_get_token", Json::object(),
         "null", {ok("auth_get_token")},
         [](World& w) { EXPECT_TRUE(fs::is_empty(w.home.secrets())); }, "auth_get_token"},
        {"a blank set_token runs auth_clear_token",
         [](World&) {
             store(kAccessTokenName, kJwt);
             store(kRefreshTokenName, "refresh-token-1");
         },
         "auth_set_token", {{"token", " \u3000 "}}, "null", {ok("auth_clear_token"), ok("auth_set_token")},
         [](World& w) {
             EXPECT_FALSE(fs::exists(w.file(kAccessTokenName)));
             EXPECT_FALSE(fs::exists(w.file(kRefreshTokenName)));
         },
         "auth_clear_token"},
        {"a 9-byte refresh token is stored after a warning", nothing, "auth_set_refresh_token",
         {{"token", " 123456789 "}}, "null",
         {"WARN shell.keyring refresh_token_short_on_store QM-SHELL-KEYRING-002 "
          "{\"minRefreshLength\":10,\"refreshLength\":9}",
          "DEBUG shell.keyring refresh_token_stored - {\"refreshLength\":9}", ok("auth_set_refresh_token")},
         [](World&) { EXPECT_EQ(*read_secret(kRefreshTokenName), std::optional<std::string>("123456789")); },
         "auth_set_refresh_token"},
        {"three 3-byte characters count as 9", nothing, "auth_set_refresh_token", {{"token", "\u20ac\u20ac\u20ac"}},
         "null",
         {"WARN shell.keyring refresh_token_short_on_store QM-SHELL-KEYRING-002 "
          "{\"minRefreshLength\":10,\"refreshLength\":9}",
          "DEBUG shell.keyring refresh_token_stored - {\"refreshLength\":9}", ok("auth_set_refresh_token")},
         nothing, "auth_set_refresh_token"},
        {"a 10-byte refresh token gets no warning", nothing, "auth_set_refresh_token", {{"token", "0123456789"}},
         "null", {"DEBUG shell.keyring refresh_token_stored - {\"refreshLength\":10}", ok("auth_set_refresh_token")},
         nothing, "auth_set_refresh_token"},
        {"a blank refresh token removes only the refresh token",
         [](World&) {
             store(kAccessTokenName, kJwt);
             store(kRefreshTokenName, "refresh-token-1");
         },
         "auth_set_refresh_token", {{"token", ""}}, "null", {ok("auth_set_refresh_token")},
         [](World& w) {
             EXPECT_TRUE(fs::exists(w.file(kAccessTokenName)));
             EXPECT_FALSE(fs::exists(w.file(kRefreshTokenName)));
         },
         "auth_set_refresh_token"},
        {"a legacy refresh token is moved untrimmed",
         [](World& w) { w.store.put("auth_refresh_v1.com.quillmar.desktop", testing::utf16le(" legacy-refresh ")); },
         "auth_get_refresh_token", Json::object(), "\" legacy-refresh \"",
         {"INFO shell.keyring legacy_keyring_migrated_to_dpapi - {\"key\":\"auth_refresh_v1\"}",
          ok("auth_get_refresh_token")},
         [](World& w) {
             EXPECT_TRUE(w.store.entries.empty());
             EXPECT_EQ(*platform::unseal_for_user([&] {
                 std::ifstream in(w.file(kRefreshTokenName), std::ios::binary);
                 return std::string(std::istreambuf_iterator<char>(in), {});
             }()),
                       " legacy-refresh ");
         },
         "auth_get_refresh_token"},
        {"an access token sealed for another user", [&](World& w) { put_file(w.file(kAccessTokenName), foreign); },
         "auth_get_token", Json::object(), "error: CryptUnprotectData failed",
         {"ERROR shell.keyring keychain_read_failed QM-SHELL-KEYRING-001 {\"op\":\"get_access\"}",
          failed("auth_get_token", "CryptUnprotectData failed")},
         nothing, "auth_get_token"},
        {"a refresh token sealed for another user logs only the outcome",
         [&](World& w) { put_file(w.file(kRefreshTokenName), foreign); }, "auth_get_refresh_token", Json::object(),
         "error: CryptUnprotectData failed", {failed("auth_get_refresh_token", "CryptUnprotectData failed")}, nothing,
         "auth_get_refresh_token"},
        {"a credential store that cannot be reached",
         [](World& w) { w.store.fail("auth_jwt_v1.com.quillmar.desktop", platform::kErrorNoSuchLogonSession); },
         "auth_get_token", Json::object(),
         "error: Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION",
         {"ERROR shell.keyring keychain_read_failed QM-SHELL-KEYRING-001 {\"op\":\"get_access\"}",
          failed("auth_get_token",
                 "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION")},
         nothing, "auth_get_token"},
        {"an access token that cannot be written",
         [](World& w) { fs::create_directories(w.home.secrets() / "auth_jwt_v1.bin.tmp"); }, "auth_set_token",
         {{"token", kJwt}}, "error: Is a directory (os error 21)",
         {"ERROR shell.keyring keychain_write_failed QM-SHELL-KEYRING-002 {\"op\":\"set_access\"}",
          failed("auth_set_token", "Is a directory (os error 21)")},
         nothing, "auth_set_token"},
        {"a refresh token that cannot be written",
         [](World& w) { fs::create_directories(w.home.secrets() / "auth_refresh_v1.bin.tmp"); },
         "auth_set_refresh_token", {{"token", "refresh-token-1"}}, "error: Is a directory (os error 21)",
         {"ERROR shell.keyring keychain_write_failed QM-SHELL-KEYRING-002 {\"op\":\"set_refresh\"}",
          failed("auth_set_refresh_token", "Is a directory (os error 21)")},
         nothing, "auth_set_refresh_token"},
        {"clearing with no files succeeds", nothing, "auth_clear_token", Json::object(), "null",
         {ok("auth_clear_token")}, nothing, "auth_clear_token"},
        {"clearing the refresh token with no file succeeds", nothing, "auth_clear_refresh_token", Json::object(),
         "null", {ok("auth_clear_refresh_token")}, nothing, "auth_clear_refresh_token"},
        {"a failed first delete stops auth_clear_token",
         [](World& w) {
             fs::create_directories(w.file(kAccessTokenName) / "inside");
             store(kRefreshTokenName, "refresh-token-1");
         },
         "auth_clear_token", Json::object(), "error: Is a directory (os error 21)",
         {failed("auth_clear_token", "Is a directory (os error 21)")},
         [](World& w) { EXPECT_TRUE(fs::exists(w.file(kRefreshTokenName))); }, "auth_clear_token"},
        {"a missing token argument ends the call before the command", nothing, "auth_set_token", Json::object(),
         "error: invalid args `token` for command `auth_set_token`: *",
         {}, nothing, nullptr},
        {"a token that is not text ends the call before the command", nothing, "auth_set_refresh_token",
         {{"token", 12345678901}},
         "error: invalid args `token` for command `auth_set_refresh_token`: *",
         {}, nothing, nullptr},
    };

    platform::ScopedClock frozen({.system_now = {}, .steady_now = [] { return platform::SteadyTime{}; }});
    for (const auto& c : cases) {
        testing::TestHome home;
        testing::FakeCredentialStore credentials;
        World world{home, credentials};
        c.setup(world);
        diagnostics::record_last_invoke("before");
        const std::size_t before = capture.lines().size();

        const std::string reply = call(c.command, c.args);
        if (c.reply.ends_with('*')) {
            EXPECT_TRUE(reply.starts_with(c.reply.substr(0, c.reply.size() - 1))) << c.what << ": " << reply;
        } else {
            EXPECT_EQ(reply, c.reply) << c.what;
        }

        std::vector<std::string> lines = capture.lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        std::vector<std::string> records;
        for (const auto& line : lines) {
            records.push_back(testing::record_summary(line));
            for (const char* secret : {"eyJ", "123456789", "legacy-refresh", "refresh-token-1", "\u20ac"}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << c.what << ": a token reached the log: " << line;
            }
        }
        EXPECT_EQ(records, c.records) << c.what;
        c.check(world);
        EXPECT_EQ(diagnostics::current_last_invoke(), std::optional<std::string>(c.last_invoke ? c.last_invoke : "before"))
            << c.what;
    }
}

TEST(TokenCommands, AMovedTokenIsReadFromItsFileAfterwards) {
    LogCapture capture;
    ASSERT_EQ(capture.error, "");
    testing::TestHome home;
    testing::FakeCredentialStore credentials;
    credentials.put("auth_jwt_v1.com.quillmar.desktop", testing::utf16le("legacy-access"));
    EXPECT_EQ(call("auth_get_token", Json::object()), "\"legacy-access\"");

    const std::size_t before = capture.lines().size();
    credentials.reads.clear();
    EXPECT_EQ(call("auth_get_token", Json::object()), "\"legacy-access\"");
    EXPECT_TRUE(credentials.reads.empty());
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(Json::parse(lines.back())["event"], "invoke_ok");

    // A blank entry is left for the next store or clear to remove.
    testing::TestHome other;
    testing::FakeCredentialStore blank;
    blank.put("auth_jwt_v1.com.quillmar.desktop", testing::utf16le("  "));
    EXPECT_EQ(call("auth_get_token", Json::object()), "null");
    EXPECT_EQ(blank.entries.size(), 1u);
    EXPECT_EQ(call("auth_clear_token", Json::object()), "null");
    EXPECT_TRUE(blank.entries.empty());
}

}  // namespace
}  // namespace quillmar::commands::secrets_store
