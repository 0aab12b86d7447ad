// A test-only program: runs the real start-up on the fake web-view backend, in the scenario
// named by its first argument, and prints the window operations it saw (one "op ..." line
// each). The remaining arguments are the program's own command line.
//
//   startup_child run --autostart      # loop ready, setup, then the tray's Quit, which the page
//                                      # answers by ending the program
//   startup_child second               # a second start that hands its arguments over
//   startup_child quit-while-busy URL  # the page asks for an art download from URL and stores a
//                                      # token, and the user quits before either has ended
//   startup_child quit-with-session tray|signal
//                                      # a user's play session is stored; the tray's Quit or the
//                                      # system's request to end; the page, asked to quit, queues
//                                      # the session's end and clears it without waiting for
//                                      # either, and ends the program
//   startup_child quit-unanswered      # the tray's Quit, and a page that never answers
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/fake_app.hpp"
#include "main/main_window.hpp"
#include "main/run_app.hpp"
#include "support/json.hpp"
#include "support/panic.hpp"
#include "webview/fake/fake_backend.hpp"
#include "webview/process_control.hpp"
#include "webview/scheme.hpp"

using namespace quillmar;

namespace {

const std::string kOrigin(webview::kAppOrigin);

void start_call(webview::FakeBackend& fake, const std::string& command, const Json& args) {
    fake.start_call("main", kOrigin, command, args.dump(), "application/json");
}

// Whether the page of "main" has been asked to quit.
bool asked_to_quit(const webview::FakeBackend& fake) {
    auto main = fake.windows.find("main");
    if (main == fake.windows.end()) return false;
    for (const std::string& m : main->second.messages) {
        if (Json::parse(m)["event"] == main_app::kQuitRequestedEvent) return true;
    }
    return false;
}

// The page's part once asked to quit: its quit steps' calls, not waited for, then the end.
void page_quits(webview::FakeBackend& fake, const std::vector<std::pair<std::string, Json>>& steps) {
    if (!asked_to_quit(fake)) return;
    for (const auto& [command, args] : steps) start_call(fake, command, args);
    start_call(fake, "plugin:process|exit", Json{{"code", 0}});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string scenario = argv[1];
    std::vector<std::string> args{argv[0]};
    int first_arg = 2;
    std::string art_url, quit_by = "tray";
    if (scenario == "quit-while-busy" || scenario == "quit-with-session") {
        if (argc < 3) return 64;
        (scenario == "quit-while-busy" ? art_url : quit_by) = argv[2];
        first_arg = 3;
    }
    for (int i = first_arg; i < argc; ++i) args.emplace_back(argv[i]);

    auto fake = std::make_shared<webview::FakeBackend>();
    main_app::RunParts parts;
    if (scenario == "no-version") {
        parts.build_context = [] {
            main_app::ShellContext ctx = main_app::build_shell_context();
            ctx.version.reset();
            return ctx;
        };
    } else if (scenario == "context-panics") {
        parts.build_context = []() -> main_app::ShellContext { support::panic("asset table is broken"); };
    } else if (scenario == "context-throws") {
        parts.build_context = []() -> main_app::ShellContext { throw std::runtime_error("stray failure"); };
    } else if (scenario == "build-fails") {
        fake->start_error = "cannot open display";
    } else if (scenario == "second") {
        fake->instance_role = webview::InstanceRole::handed_over;
    } else if (scenario == "no-tray") {
        fake->tray_error = "no tray host";
    } else if (scenario != "run" && scenario != "quit-while-busy" && scenario != "quit-with-session" &&
               scenario != "quit-unanswered") {
        return 64;
    }
    // The framework's process plugin, through which the page ends the program.
    parts.services = [](const main_app::ShellContext&, const std::vector<std::string>&) {
        main_app::FrameworkServices s;
        s.plugins.push_back(webview::process_plugin(std::make_shared<const webview::ProcessControl>()));
        return s;
    };
    parts.backend = [fake, art_url, scenario, quit_by] {
        webview::Backend b = fake->backend();
        auto loop = b.run_loop;
        b.run_loop = [fake, loop, art_url, scenario, quit_by] {
            loop();  // windows, then setup
            std::vector<std::pair<std::string, Json>> quit_steps;
            if (!art_url.empty()) {
                start_call(*fake, "cache_game_artwork", Json{{"input", {{"gameId", "busy-game"}, {"coverUrl", art_url}}}});
                start_call(*fake, "auth_set_token", Json{{"token", "stored-before-quit"}});
            }
            if (scenario == "quit-with-session") {
                for (const auto& [command, args] : {std::pair<std::string, Json>{"offline_switch_user", {{"userId", "u-quit"}}},
                                                    {"offline_set_play_session", {{"sessionJson", R"({"game":"g1"})"}}}}) {
                    testing::call_and_wait(*fake, "main", kOrigin, command, args);
                }
                quit_steps = {{"offline_enqueue_telemetry", {{"eventType", "end"}, {"payloadJson", R"({"game":"g1"})"}}},
                              {"offline_set_play_session", {{"sessionJson", nullptr}}}};
            }
            if (quit_by == "signal") {
                fake->system_asks_to_end();
            } else {
                fake->tray_menu_click("qm_tray_quit");
            }
            if (scenario == "quit-unanswered") {
                fake->pass_time(main_app::kQuitBound);
            } else {
                page_quits(*fake, quit_steps);
            }
            for (const auto& op : fake->ops) std::printf("op %s\n", op.c_str());
            std::fflush(stdout);
            return fake->exit_code.value_or(77);
        };
        return b;
    };
    const int code = main_app::run_app_with(std::move(args), std::move(parts));
    if (fake->handed_over) {
        std::printf("handed-over");
        for (const auto& a : fake->handed_over->argv) std::printf(" %s", a.c_str());
        std::printf("\n");
    }
    return code;
}
