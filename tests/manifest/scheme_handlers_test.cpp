/*
 * Checks that the app and asset scheme handlers pick up the manifest they are given. Both are
 * built from one shared manifest and called directly with a hand-made GET request. The asset
 * handler also takes a callback that yields the root folder, so the tests can swap in a temporary
 * folder or an error.
 */
#include "manifest/scheme_handlers.hpp"

#include <gtest/gtest.h>

#include "main/command_table.hpp"
#include "manifest/origins.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::manifest {
namespace {

std::shared_ptr<const AppManifest> built() {
    // The static builds the manifest on the first call, and later calls share it.
    static auto m = std::make_shared<const AppManifest>(build_app_context(embedded_web_ui(), main_app::own_commands()));
    return m;
}

webview::SchemeRequest get(std::string url) {
    webview::SchemeRequest r;
    r.method = "GET";
    r.url = std::move(url);
    return r;
}

TEST(SchemeHandlers, PagesCarryTheManifestPolicy) {
    auto r = app_scheme_handler(built())(get(std::string(kAppOrigin) + "/login/"));
    EXPECT_EQ(r.status, 200);
    auto policy = webview::find_header(r.headers, "Content-Security-Policy");
    ASSERT_TRUE(policy);
    EXPECT_TRUE(policy->starts_with("default-src 'self' ipc:")) << *policy;
    EXPECT_NE(policy->find("frame-src 'self' https://"), std::string::npos);
}

TEST(SchemeHandlers, ArtworkComesFromTheResolvedRoot) {
    quillmar::testing::TempDir tmp;
    const auto root = std::filesystem::weakly_canonical(tmp.path()) / "Quillmar";
    auto cover = tmp.write("Quillmar/library/files/7/cover.jpg", "\xFF\xD8\xFFxyz");
    tmp.write("Quillmar/logs/app.log", "{}");
    auto handler = asset_scheme_handler(built(), [&]() -> Result<std::filesystem::path> { return root; });
    auto encoded = [](const std::filesystem::path& p) {
        std::string out;
        // Turns the whole path into one URL segment: "/a/b" becomes "%2Fa%2Fb".
        for (char c : p.string()) out += c == '/' ? std::string("%2F") : std::string(1, c);
        return std::string(kAssetOrigin) + "/" + out;
    };
    auto ok = handler(get(encoded(cover)));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "\xFF\xD8\xFFxyz");
    // The log exists under the root, so 403 means out of scope, not missing.
    EXPECT_EQ(handler(get(encoded(root / "logs/app.log"))).status, 403);

    auto no_root = asset_scheme_handler(built(), []() -> Result<std::filesystem::path> {
        return err("Cannot resolve LocalAppData");
    });
    // The same cover was served above, so the 500 comes from the root alone.
    auto failed = no_root(get(encoded(cover)));
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.body.empty());
}

}  // namespace
}  // namespace quillmar::manifest
