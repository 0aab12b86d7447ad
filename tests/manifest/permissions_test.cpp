/*
 * Follows the access rules from the command table to the verdict on a single call. The command
 * table gives the permission table, the default capability picks from it, resolve_grants turns the
 * choice into a grant table, and check_command judges a call by command, window label and origin.
 * The first tests pin the contents of these tables, the later ones the verdicts. Both tables are
 * built once and shared, so a test that needs a different one works on a copy or an empty table.
 */
#include "manifest/permissions.hpp"

#include <gtest/gtest.h>

#include <set>

#include "common/shell_commands.hpp"
#include "main/command_table.hpp"
#include "manifest/origins.hpp"

namespace quillmar::manifest {
namespace {

// Built, as the program builds it, from the command table.
const PermissionTable& own_table() {
    static const PermissionTable table = build_permission_table(main_app::own_commands());
    return table;
}

const GrantTable& grants() {
    // Built on first use. This also makes sure that the permission table it is resolved from
    // exists by then.
    static const GrantTable g = resolve_grants(own_table(), default_capability(own_table()));
    return g;
}

const std::string kOwnOrigin(kAppOrigin);

TEST(GrantTable, HoldsExactlyTheGrantedKeysAndEntries) {
    const GrantTable& g = grants();
    EXPECT_TRUE(g.has_app_acl);
    EXPECT_TRUE(g.denied.empty());
    // Counted by hand so that the totals check each other: 151 keys, of which 31 have two entries
    // and 120 have one, give 120 + 62 = 182.
    std::size_t entries = 0, two_entry_keys = 0;
    for (const auto& [key, list] : g.allowed) {
        entries += list.size();
        if (list.size() == 2) ++two_entry_keys;
        ASSERT_LE(list.size(), 2u) << key;
        for (const auto& e : list) {
            EXPECT_EQ(e.origin, OriginKind::local) << key;
            // The size is asserted first because the next line reads element 0.
            ASSERT_EQ(e.windows.size(), 1u) << key;
            EXPECT_EQ(e.windows[0].text, "main") << key;
            EXPECT_TRUE(e.webviews.empty()) << key;
            EXPECT_FALSE(e.scope_id) << key;
        }
    }
    EXPECT_EQ(g.allowed.size(), 151u);
    EXPECT_EQ(entries, 182u);
    EXPECT_EQ(two_entry_keys, 31u);
    // These samples tie the number of entries to particular commands, since the totals alone would
    // stay right if a second entry moved from one command to another.
    EXPECT_EQ(g.allowed.at("plugin:process|exit").size(), 1u);
    EXPECT_EQ(g.allowed.at("plugin:process|restart").size(), 2u);
    EXPECT_EQ(g.allowed.at("plugin:event|emit_to").size(), 2u);
    EXPECT_EQ(g.allowed.at("plugin:window|is_maximized").size(), 2u);
    EXPECT_EQ(g.allowed.at("plugin:window|toggle_maximize").size(), 1u);
    EXPECT_EQ(g.allowed.at("plugin:deep-link|get_current").size(), 1u);
}

TEST(GrantTable, GrantsPerPluginAsDocumented) {
    std::map<std::string, int> per_plugin;
    for (const auto& [key, list] : grants().allowed) {
        std::string plugin = "own";
        // "plugin:" has 7 characters. In "plugin:window|close" the bar is at index 13, so 13 - 7 =
        // 6 characters are taken: "window". A key without the prefix is one of the app's own
        // commands.
        if (key.starts_with("plugin:")) plugin = key.substr(7, key.find('|') - 7);
        ++per_plugin[plugin];
    }
    // The numbers add up to the 151 keys of the test above, so a new grant changes both tests.
    const std::map<std::string, int> expected = {
        {"own", 34},  {"app", 7},   {"deep-link", 1}, {"event", 4},        {"image", 5},
        {"menu", 22}, {"notification", 16}, {"path", 8}, {"process", 2}, {"resources", 1},
        {"tray", 11}, {"updater", 4}, {"webview", 4},   {"window", 32},
    };
    EXPECT_EQ(per_plugin, expected);
}

TEST(PermissionTable, OwnPermissionsAllowEveryShellCommandExactlyOnce) {
    const PermissionTable& table = own_table();
    EXPECT_EQ(table.size(), 15u);
    const PermissionManifest& own = table.at(std::string(kAppAclKey));
    // The app's own manifest has no default set, so its permissions have to be named one by one.
    EXPECT_FALSE(own.default_set);
    // A multiset keeps repeats, so a command allowed by two permissions is counted twice and fails
    // the check for exactly one.
    std::multiset<std::string> allowed;
    for (const auto& [id, p] : own.permissions) {
        EXPECT_EQ(p.identifier, id);
        EXPECT_TRUE(p.denied_commands.empty()) << id;
        allowed.insert(p.allowed_commands.begin(), p.allowed_commands.end());
    }
    // The total matches the 34 own keys in the grant table, so no permission allows a command that
    // goes ungranted.
    EXPECT_EQ(allowed.size(), 34u);
    for (const auto& c : testing::kShellCommands) EXPECT_EQ(allowed.count(c.command), 1u) << c.command;
    // A permission allows its commands in the command table's order.
    EXPECT_EQ(own.permissions.at("allow-launch-game").allowed_commands,
              (std::vector<std::string>{"launch_game", "is_process_running", "is_executable_path_running",
                                        "resolve_steam_app_executable", "resolve_store_executable"}));
    std::vector<std::string> permissions;
    for (const auto& [id, p] : own.permissions) permissions.push_back(id);
    // The names come out in alphabetical order, so a new permission belongs at its sorted place
    // and not at the end.
    EXPECT_EQ(permissions, (std::vector<std::string>{"allow-cache-game-artwork", "allow-diagnostics",
                                                     "allow-epic-oauth-exchange", "allow-launch-game",
                                                     "allow-local-game-checks", "allow-offline-store",
                                                     "allow-open-system-browser", "allow-secure-auth-storage",
                                                     "allow-startup-preferences", "allow-steam-openid-start"}));
    // Framework manifests hold an allow and a deny permission per command.
    const PermissionManifest& window = table.at("core:window");
    EXPECT_EQ(window.permissions.at("allow-start-dragging").allowed_commands,
              std::vector<std::string>{"start_dragging"});
    EXPECT_EQ(window.permissions.at("deny-start-dragging").denied_commands,
              std::vector<std::string>{"start_dragging"});
    // at() throws for a missing key, so this also shows that the "core" manifest exists, though
    // without permissions of its own.
    EXPECT_TRUE(table.at("core").permissions.empty());
}

TEST(CommandCheck, EveryShellCommandPassesFromMainOnOurPages) {
    for (const auto& c : testing::kShellCommands) {
        Status s = check_command(grants(), {.command = c.command, .window_label = "main", .origin = kOwnOrigin});
        EXPECT_TRUE(s.ok()) << c.command;
    }
    EXPECT_TRUE(check_command(grants(), {.command = "plugin:window|minimize", .window_label = "main",
                                         .origin = kOwnOrigin})
                    .ok());
}

TEST(CommandCheck, RefusesEveryOtherCaller) {
    struct Case {
        const char* what;
        const char* command;
        const char* window;
        std::string origin;
    };
    // The first nine cases ask for auth_get_token, which is granted to main on our origin, so it
    // is the window or the origin that gets them refused. The origin must match exactly: one
    // trailing slash is enough. "null" is the text browsers give for an opaque origin.
    const Case cases[] = {
        {"a window named main2", "auth_get_token", "main2", kOwnOrigin},
        {"a window named Main", "auth_get_token", "Main", kOwnOrigin},
        {"a sign-in window", "auth_get_token", "oauth-discord-1734339000000", kOwnOrigin},
        {"no window label", "auth_get_token", "", kOwnOrigin},
        {"a foreign site in main", "auth_get_token", "main", "https://evil.example"},
        {"an opaque origin in main", "auth_get_token", "main", "null"},
        {"no origin in main", "auth_get_token", "main", ""},
        {"our host on another scheme", "auth_get_token", "main", "http://localhost"},
        {"our origin with a path", "auth_get_token", "main", kOwnOrigin + "/"},
        {"an ungranted framework command", "plugin:window|set_title", "main", kOwnOrigin},
        {"an unknown plugin", "plugin:shell|execute", "main", kOwnOrigin},
        {"an unknown own command", "no_such_command", "main", kOwnOrigin},
        {"a framework command from a sign-in window", "plugin:window|close", "oauth-epic-1", kOwnOrigin},
    };
    for (const auto& c : cases) {
        Status s = check_command(grants(), {.command = c.command, .window_label = c.window, .origin = c.origin});
        ASSERT_FALSE(s.ok()) << c.what;
        // The message names the command but not which check refused it, so the text has the same
        // form in all cases.
        EXPECT_EQ(s.error(), std::string("Command ") + c.command + " not allowed by ACL") << c.what;
    }
}

TEST(CommandCheck, ChannelFetchNeedsNoGrant) {
    // Both the window and the origin would be refused for a granted command, so the pass can come
    // only from the command's name.
    EXPECT_TRUE(check_command(grants(), {.command = kChannelFetchCommand, .window_label = "oauth-x", .origin = "null"})
                    .ok());
}

TEST(CommandCheck, OwnCommandsPassUncheckedOnlyWithoutAnAppAcl) {
    // An empty table has has_app_acl unset. Own commands then pass from whatever window and
    // origin, while plugin commands still need a grant.
    GrantTable g;  // no own manifest
    EXPECT_TRUE(check_command(g, {.command = "anything", .window_label = "x", .origin = ""}).ok());
    EXPECT_FALSE(check_command(g, {.command = "plugin:window|close", .window_label = "main", .origin = kOwnOrigin}).ok());
}

TEST(CommandCheck, DenyEntriesWin) {
    // A copy, because the shared table must stay as it is for the other tests.
    GrantTable g = grants();
    // The allow entry stays and the same entry is added as a denial, so both match the call and
    // the denial must decide.
    g.denied["auth_get_token"] = g.allowed.at("auth_get_token");
    EXPECT_FALSE(check_command(g, {.command = "auth_get_token", .window_label = "main", .origin = kOwnOrigin}).ok());
}

TEST(GlobPattern, MatchesWholeLabelsCaseSensitively) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    // A pattern must cover the whole label, so "main" matches neither "main2" nor "xmain". A star
    // also matches nothing at all, a question mark needs exactly one character, and ! after the
    // bracket negates the class. A ] right after the opening bracket is a member of the class, and
    // a backslash makes the star literal.
    const Case cases[] = {
        {"main", "main", true},      {"main", "Main", false},       {"main", "main2", false},
        {"main", "xmain", false},    {"main", "", false},           {"oauth-*", "oauth-discord-1", true},
        {"oauth-*", "oauth-", true}, {"oauth-*", "oauth", false},   {"*-link-*", "oauth-discord-link-5", true},
        {"m?in", "main", true},      {"m?in", "min", false},        {"[mM]ain", "Main", true},
        {"[!m]ain", "main", false},  {"[!m]ain", "rain", true},     {"w[0-9]", "w7", true},
        {"w[0-9]", "wx", false},     {"a\\*", "a*", true},          {"a\\*", "ab", false},
        {"*", "", true},             {"**a", "bba", true},          {"[]]", "]", true},
    };
    for (const auto& c : cases) {
        auto g = compile_glob(c.pattern);
        ASSERT_TRUE(g) << c.pattern;
        EXPECT_EQ(glob_matches(*g, c.label), c.matches) << c.pattern << " vs " << c.label;
    }
    // An unclosed class or a backslash at the end has no meaning, so compiling gives no pattern
    // instead of one that matches something unexpected.
    for (const char* bad : {"[abc", "a\\", "[!"}) EXPECT_FALSE(compile_glob(bad)) << bad;
}

TEST(ResolveGrants, AnUnknownPermissionIsAProgrammingError) {
    Capability c = default_capability(own_table());
    c.permissions.push_back("core:window:allow-fly");
    // An unknown name must throw and not be skipped, or a misspelt permission would simply leave
    // its command refused at run time.
    EXPECT_ANY_THROW(resolve_grants(own_table(), c));
    // Starts from a new default capability, so that the unclosed bracket in the label is the sole
    // cause of the second throw.
    Capability bad_label = default_capability(own_table());
    bad_label.windows = {"[main"};
    EXPECT_ANY_THROW(resolve_grants(own_table(), bad_label));
}

}  // namespace
}  // namespace quillmar::manifest
