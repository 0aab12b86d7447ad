/*
 * Assembles the framework's plugins and the deep-link service that the application is started
 * with. The deep-link part is kept in its own field, because start-up also calls its functions
 * directly; the notification, updater and process plugins go into the plugin list. The updater and
 * process control share one program path, looked up once.
 */
#include "main/framework_services.hpp"

#include "webview/deep_link.hpp"
#include "webview/gtk/deep_link_xdg.hpp"
#include "webview/gtk/notifications_dbus.hpp"
#include "webview/gtk/process_restart.hpp"
#include "webview/notifications.hpp"
#include "webview/process_control.hpp"
#include "webview/updater.hpp"

namespace quillmar::main_app {

FrameworkServices make_framework_services(const manifest::AppManifest& m, const std::vector<std::string>& argv) {
    FrameworkServices s;

    auto links = webview::make_deep_links({.schemes = m.deep_link_schemes()}, argv,
                                          webview::make_xdg_deep_link_registrar("Quillmar", "quillmar-handler.desktop"));
    // The plugin and both functions work on the same links object; the lambdas hold their own copy
    // of the handle, so it outlasts this function.
    auto service = std::make_shared<DeepLinkService>();
    service->plugin = webview::deep_link_plugin(links);
    service->handle_cli_args = [links](webview::App& app, const std::vector<std::string>& args) {
        webview::handle_deep_link_args(app, *links, args);
    };
    service->register_all = [links](webview::App&) { return webview::register_deep_link_schemes(*links); };
    s.deep_links = service;

    s.plugins.push_back(webview::notification_plugin(
        std::make_shared<webview::NotificationService>(webview::make_dbus_notification_service({}))));

    auto program = webview::current_program_path();
    // An unknown program path becomes an empty one, and both plugins below are still created with
    // it.
    const std::filesystem::path program_path = program ? *program : std::filesystem::path();
    // A manifest without a version is presented to the updater as "0.0.0".
    s.plugins.push_back(webview::updater_plugin(webview::make_updater({
        .endpoints = m.updater_endpoints(),
        .pubkey = m.updater_pubkey(),
        .current_version = m.version.value_or("0.0.0"),
        .target = program_path,
    })));
    s.plugins.push_back(webview::process_plugin(std::make_shared<const webview::ProcessControl>(
        webview::ProcessControl{.program = program_path, .start_after_exit = [](const std::filesystem::path& p) {
                                    return webview::start_program_after_exit(p);
                                }})));
    return s;
}

}  // namespace quillmar::main_app
