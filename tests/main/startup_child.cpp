// A test-only program: runs the real start-up on the fake web-view backend, in the scenario
// named by its first argument, and prints the window operations it saw (one "op ..." line
// each). The remaining arguments are the program's own command line.
//
//   startup_child run --autostart      # loop ready, setup, then the tray's Quit
//   startup_child second               # a second start that hands its arguments over
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "main/run_app.hpp"
#include "support/panic.hpp"
#include "webview/fake/fake_backend.hpp"

using namespace quillmar;

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string scenario = argv[1];
    std::vector<std::string> args{argv[0]};
    for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);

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
    } else if (scenario != "run") {
        return 64;
    }
    parts.backend = [fake] {
        webview::Backend b = fake->backend();
        auto loop = b.run_loop;
        b.run_loop = [fake, loop] {
            loop();  // windows, then setup
            for (const auto& op : fake->ops) std::printf("op %s\n", op.c_str());
            std::fflush(stdout);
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
