/*
 * Binds the manifest to the two request handlers: one answers from embedded assets, the other from
 * files below the application-data root. Both lambdas share ownership of the manifest, so it lives
 * as long as they do.
 */
#include "manifest/scheme_handlers.hpp"

#include "app_data/app_data_root.hpp"
#include "manifest/origins.hpp"
#include "manifest/serve_app_asset.hpp"
#include "manifest/serve_local_file.hpp"

namespace quillmar::manifest {
namespace {
webview::SchemeResponse empty_answer(int status) {
    return {status,
            {{"X-Content-Type-Options", "nosniff"}, {"Access-Control-Allow-Origin", std::string(kAppOrigin)}},
            ""};
}
}  // namespace

webview::SchemeHandler app_scheme_handler(std::shared_ptr<const AppManifest> manifest) {
    return [manifest](const webview::SchemeRequest& request) {
        const EmbeddedAssetTable& table = manifest->assets ? *manifest->assets : embedded_web_ui();
        return serve_app_asset(table, manifest->security.csp, request);
    };
}

webview::SchemeHandler asset_scheme_handler(std::shared_ptr<const AppManifest> manifest,
                                            AppDataRootResolver resolve_root) {
    // Replaced before the capture, because calling an empty std::function throws.
    if (!resolve_root) resolve_root = app_data::resolve_app_data_root;
    return [manifest, resolve_root](const webview::SchemeRequest& request) {
        // Checked first, so a disabled protocol answers 403 without resolving the root; a root
        // that fails to resolve gives 500.
        if (!manifest->security.asset_protocol.enabled) return empty_answer(403);
        auto root = resolve_root();
        if (!root) return empty_answer(500);
        return serve_local_file(request, asset_scope_root(manifest->security.asset_protocol, *root));
    };
}

}  // namespace quillmar::manifest
