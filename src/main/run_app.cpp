#include "main/run_app.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "app_data/app_data_root.hpp"
#include "commands/platform/startup_preferences.hpp"
#include "commands/secrets_store/secret_files.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/log_writer.hpp"
#include "diagnostics/panic_record.hpp"
#include "main/assembly.hpp"
#include "main/command_lanes.hpp"
#include "main/context_thread.hpp"
#include "main/startup.hpp"
#include "offline_store/offline_db.hpp"
#include "platform/app_data_dir.hpp"
#include "platform/http_client.hpp"
#include "platform/user_sealer.hpp"
#include "support/panic.hpp"
#include "webview/gtk/gtk_backend.hpp"

namespace quillmar::main_app {

namespace {

constexpr int kExitPanic = 101;
constexpr int kExitOfflineKey = 1;
// How long the end of the run waits for the calls and log archives still under way.
constexpr std::chrono::seconds kExitGrace{5};

// The sealer's bare failure names neither the file nor a way out; where the platform can say
// which file is at fault, one more line does.
void print_key_advice(const std::string& error) {
    if (error != platform::kUnsealFailed && error != platform::kSealFailed) return;
    auto file = commands::secrets_store::key_blob_path(commands::secrets_store::kOfflineKeyName);
    if (!file) return;
    if (auto advice = platform::sealed_file_advice(*file)) print_line("[quillmar] " + *advice);
}

int start(std::vector<std::string> argv, RunParts parts) {
    // 1. The configuration, on its own thread.
    std::optional<ShellContext> ctx;
    auto build = parts.build_context ? parts.build_context : build_shell_context;
    if (!run_on_context_thread([&] { ctx = build(); })) {
        print_line(kContextPanickedLine);
        return kExitPanic;
    }

    // 2-4. The run's identity.
    const RunIdentity id = make_run_identity(ctx->version);

    // 5. Diagnostics; a run without a log goes on.
    Status diag = diagnostics::init_diagnostics(id.app_version, id.environment, id.platform, id.correlation_id);
    if (!diag) print_line("[quillmar] diagnostics init failed: " + diag.error());

    // 6-7. The panic hook, then the first record.
    diagnostics::install_panic_hook();
    log_app_boot(id);

    // 8. The offline store's key.
    auto key = commands::secrets_store::get_or_create_secret(commands::secrets_store::kOfflineKeyName, 32);
    if (key && key->size() != offline_store::OfflineKey{}.size()) {
        key = err("offline key has " + std::to_string(key->size()) + " bytes, expected 32");
    }
    if (!key) {
        log_offline_key_load_failed(key.error());
        print_line("[quillmar] Failed to load offline encryption key: " + key.error());
        print_key_advice(key.error());
        return kExitOfflineKey;
    }
    offline_store::OfflineKey key_bytes{};
    std::copy(key->begin(), key->end(), key_bytes.begin());
    auto offline_db = std::make_shared<offline_store::OfflineDb>(key_bytes);
    log_offline_store_ready();

    // 9-10. What the machine and the start look like.
    log_startup_snapshot();
    const commands::platform_commands::StartupPreferences prefs = commands::platform_commands::load_startup_preferences();
    const StartupFlags flags{prefs.launch_on_startup, prefs.start_minimized, is_launched_from_autostart(argv)};
    log_startup_flags(flags);

    // The web view's storage (local storage with the page's caches) and its cache stay in the
    // private root, not in WebKit's default folders (named after the program) that every user
    // can read; what earlier runs left there moves in once.
    if (auto root = app_data::resolve_app_data_root()) {
        const std::filesystem::path program = std::filesystem::path(argv.empty() ? "" : argv[0]).filename();
        const std::filesystem::path dirs[2] = {*root / "webview" / "data", *root / "webview" / "cache"};
        const std::optional<std::filesystem::path> earlier[2] = {platform::local_app_data_dir(), platform::user_cache_dir()};
        for (int i = 0; i < 2; ++i) {
            if (earlier[i] && !program.empty()) app_data::move_folder_once(*earlier[i] / program, dirs[i]);
        }
        // Without a runtime folder of the user's the single-instance guard lives in the private root.
        ctx->app.instance_fallback_dir = *root;
        if (auto data = app_data::resolve_app_data_dir("webview/data")) ctx->app.website_data.data = *data;
        if (auto cache = app_data::resolve_app_data_dir("webview/cache")) ctx->app.website_data.cache = *cache;
    }

    // 11. Assembly.
    FrameworkServices services = parts.services ? parts.services(*ctx, argv) : FrameworkServices{};
    webview::AppBuilder builder = assemble_app({
        .argv = std::move(argv),
        .flags = {flags.launch_on_startup, flags.launched_from_autostart},
        .offline_db = std::move(offline_db),
        .deep_links = std::move(services.deep_links),
        .plugins = std::move(services.plugins),
    });

    // 12. Build; a second start hands its arguments over here and runs no loop.
    webview::Backend backend = parts.backend ? parts.backend() : webview::make_gtk_backend();
    auto app = builder.build(std::move(ctx->app), std::move(backend));
    if (!app) support::panic("error while running Quillmar: " + app.error());

    // 13. The event loop; it ends only through exit().
    const int code = (*app)->run();

    // Calls still running now finish what they write to the disk first. One that is still running
    // after that (a download waiting for its time-out, say) would find the application and the
    // program's statics torn down under it: the process ends at once instead, as a crash there
    // would, which everything on the disk is made to survive.
    const bool settled = settle_lanes_for_exit(kExitGrace);
    if (!diagnostics::wait_for_log_archives(kExitGrace) || !settled) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace

int run_app_with(std::vector<std::string> argv, RunParts parts) {
    try {
        return start(std::move(argv), std::move(parts));
    } catch (...) {
        // A panic has been reported by the hook where it was raised; anything else is now.
        support::report_escaped_exception(std::current_exception());
        return kExitPanic;
    }
}

int run_app(int argc, char** argv) {
    // The shell's own requests go through the proxy the web view uses; tests keep it off.
    platform::set_default_http_proxy(platform::HttpProxy::system);
    RunParts parts;
    parts.services = [](const ShellContext& ctx, const std::vector<std::string>& args) {
        return ctx.manifest ? make_framework_services(*ctx.manifest, args) : FrameworkServices{};
    };
    return run_app_with(std::vector<std::string>(argv, argv + argc), std::move(parts));
}

}  // namespace quillmar::main_app
