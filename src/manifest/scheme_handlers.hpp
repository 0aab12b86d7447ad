#pragma once
// The handlers the application registers for its own two schemes, bound to the manifest.
//
//   config.app_scheme = manifest::app_scheme_handler(shared_manifest);
//   config.asset_scheme = manifest::asset_scheme_handler(shared_manifest);
#include <filesystem>
#include <functional>
#include <memory>

#include "manifest/app_manifest.hpp"
#include "support/result.hpp"
#include "webview/scheme.hpp"

namespace quillmar::manifest {

// The embedded web UI with the manifest's policy.
webview::SchemeHandler app_scheme_handler(std::shared_ptr<const AppManifest> manifest);

// Cached artwork within the manifest's asset scope. The application-data root is resolved on
// each request (the folder may be created or moved while the program runs); when it cannot be,
// the answer is status 500.
using AppDataRootResolver = std::function<Result<std::filesystem::path>()>;
webview::SchemeHandler asset_scheme_handler(std::shared_ptr<const AppManifest> manifest,
                                            AppDataRootResolver resolve_root = {});

}  // namespace quillmar::manifest
