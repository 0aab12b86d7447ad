// A test-only program: runs the real start-up on the fake web-view backend, in the scenario
// named by its first argument, and prints the window operations it saw (one "op ..." line
// each). The remaining arguments are the program's own command line.
//
//   startup_child run --autostart      # loop ready, setup, then the tray's Quit
//   startup_child second               # a second start that hands its arguments over
//   startup_child quit-while-busy URL  # the page asks for an art download from URL and stores a
//                                      # token, and the user quits before either has ended
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "main/run_app.hpp"
#include "support/json.hpp"
#include "support/panic.hpp"
#include "webview/fake/fake_backend.hpp"
#include "webview/scheme.hpp"

using namespace quillmar;

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string scenario = argv[1];
    std::vector<std::string> args{argv[0]};
    int first_arg = 2;
    std::string art_url;
    if (scenario == "quit-while-busy") {
        if (argc < 3) return 64;
        art_url = argv[2];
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
    } else if (scenario != "run" && scenario != "quit-while-busy") {
        return 64;
    }
    parts.backend = [fake, art_url] {
        webview::Backend b = fake->backend();
        auto loop = b.run_loop;
        b.run_loop = [fake, loop, art_url] {
            loop();  // windows, then setup
            for (const auto& op : fake->ops) std::printf("op %s\n", op.c_str());
            std::fflush(stdout);
            if (!art_url.empty()) {
                const std::string origin(webview::kAppOrigin);
                const Json art{{"input", {{"gameId", "busy-game"}, {"coverUrl", art_url}}}};
                fake->start_call("main", origin, "cache_game_artwork", art.dump(), "application/json");
                fake->start_call("main", origin, "auth_set_token", R"({"token":"stored-before-quit"})",
                                 "application/json");
            }
            fake->tray_menu_click("qm_tray_quit");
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
