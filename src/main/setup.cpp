/*
 * Finishes start-up on the running application: context menu, tray icon, visibility after an
 * autostart, deep-link schemes. The tray comes before the visibility rule because its outcome
 * decides how the window is put away. A failed tray or registration is logged and printed, and the
 * steps after it still run.
 */
#include "main/setup.hpp"

#include "diagnostics/log_writer.hpp"
#include "main/main_window.hpp"
#include "main/startup.hpp"
#include "main/tray.hpp"

namespace quillmar::main_app {

void setup_app(webview::App& app, SetupCapture flags, const DeepLinkService* deep_links,
               std::shared_ptr<QuitRequest> quit) {
    if (auto main = app.get_window(kMainWindowLabel)) disable_default_context_menu_body(*main);

    // Both are needed: a start by hand leaves the window as configured, and so does an autostart
    // with the preference off.
    const bool hide_at_start = flags.launch_on_startup && flags.launched_from_autostart;
    Status tray = build_tray_icon(app, std::move(quit));
    if (tray) {
        (void)diagnostics::write_log_record("INFO", kStartupModule, "tray_installed");
        // This checks tray_shown() again, so an icon created but not shown yet gives a minimised
        // window, not a hidden one.
        if (hide_at_start) hide_main_window(app);
    } else {
        (void)diagnostics::write_log_record("ERROR", kStartupModule, "tray_install_failed",
                                            std::string("QM-SHELL-TRAY-001"), Json{{"message", tray.error()}});
        print_line("[quillmar] failed to create tray icon: " + tray.error());
        if (hide_at_start) {
            if (auto main = app.get_window(kMainWindowLabel)) (void)main->minimize();
        }
    }

    if (deep_links && deep_links->register_all) {
        Status registered = deep_links->register_all(app);
        if (registered) {
            (void)diagnostics::write_log_record("INFO", kStartupModule, "deep_link_registered");
        } else {
            (void)diagnostics::write_log_record("WARN", kStartupModule, "deep_link_register_failed",
                                                std::string("QM-SHELL-DEEPLINK-001"),
                                                Json{{"message", registered.error()}});
            print_line("[quillmar] deep link register_all: " + registered.error());
        }
    }
}

}  // namespace quillmar::main_app
