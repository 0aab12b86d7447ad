/*
 * Checks the values that go into the app manifest: the content security policy text, the window
 * and plugin settings, and the built-in icon. The policy and icon tests call their functions
 * directly, while the fixture tests read one shared manifest built from the embedded asset table
 * and the own command table. Expected text is written out by hand, except for the deployment
 * values, which come from the build settings. A build with another API origin therefore still
 * matches the expected policy, and it is the test of the defaults that notices the change.
 */
#include "manifest/app_manifest.hpp"

#include <gtest/gtest.h>

#include <quillmar/build_settings.hpp>

#include "main/command_table.hpp"

namespace quillmar::manifest {
namespace {

namespace bs = build_settings;

TEST(ContentSecurityPolicy, IsTheExactOneLineText) {
    // Three directives name the captcha origin: connect-src, script-src and frame-src. Building it
    // once keeps them equal.
    const std::string captcha = std::string("https://") + bs::kCaptchaHost;
    // The comparison is byte for byte, so the order of the directives, the single spaces and the
    // missing semicolon at the end all count. Adjacent literals are joined by the compiler first;
    // the first + then compiles because its right-hand side is a std::string, while two plain
    // literals could not be added.
    const std::string expected =
        "default-src 'self' ipc: http://ipc.localhost https://ipc.localhost quillmar-app:; "
        "base-uri 'self'; "
        "form-action 'self'; "
        "object-src 'none'; "
        "img-src 'self' asset: http://asset.localhost https://asset.localhost https: data: blob: "
        "http://localhost:3001; "
        "media-src 'self' asset: http://asset.localhost https:; "
        "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost http://127.0.0.1:* http://localhost:* "
        "ws://127.0.0.1:* ws://localhost:* " +
        std::string(bs::kApiOrigin) + " https://*." + bs::kSigninServiceDomain + " wss://*." +
        bs::kSigninServiceDomain + " https://*." + bs::kSteamStaticCdnDomain + " https://*." +
        bs::kSteamImageCdnDomain + " https://" + bs::kGameDbImageHost + " " + captcha +
        "; "
        "script-src 'self' 'unsafe-inline' " +
        captcha +
        "; "
        "style-src 'self' 'unsafe-inline'; "
        "font-src 'self' https: data:; "
        "frame-src 'self' " +
        captcha + "; frame-ancestors 'none'";
    EXPECT_EQ(content_security_policy(), expected);
}

TEST(ContentSecurityPolicy, DefaultDeploymentValues) {
    // The documented defaults; a build with other values changes only these.
    EXPECT_STREQ(bs::kApiOrigin, "https://api.quillmar.app");
    EXPECT_STREQ(bs::kSigninServiceDomain, "supabase.co");
    EXPECT_STREQ(bs::kCaptchaHost, "challenges.cloudflare.com");
}

class BuiltManifest : public ::testing::Test {
protected:
    // The manifest is built on the first call and then shared by the tests of this fixture. It is
    // handed out as const, so one test cannot change what the next one reads.
    static const AppManifest& m() {
        static const AppManifest manifest = build_app_context(embedded_web_ui(), main_app::own_commands());
        return manifest;
    }
};

TEST_F(BuiltManifest, Identity) {
    EXPECT_EQ(m().product_name, "Quillmar");
    EXPECT_EQ(m().version, "1.1.0");
    EXPECT_EQ(m().identifier, "com.quillmar.desktop");
    EXPECT_EQ(m().package.name, "Quillmar");
    // The outer parentheses keep the commas inside the braces from being taken as separators of
    // macro arguments.
    EXPECT_EQ(m().package.version, (SemanticVersion{1, 1, 0, "", ""}));
    EXPECT_EQ(m().package.description, "Quillmar desktop shell");
    EXPECT_EQ(m().package.package_name, "quillmar-desktop");
    EXPECT_EQ(m().package.authors, "");
    EXPECT_FALSE(m().global_script_api);
}

TEST_F(BuiltManifest, OneFramelessMainWindow) {
    ASSERT_EQ(m().windows.size(), 1u);
    const WindowSettings* w = m().window("main");
    // An ASSERT ends the test here, since the lines below dereference the pointer. The optional
    // minimum size is guarded in the same way.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->title, "Quillmar");
    EXPECT_EQ(w->url, "index.html");
    EXPECT_EQ(w->inner_size.width, 1280);
    EXPECT_EQ(w->inner_size.height, 800);
    ASSERT_TRUE(w->min_inner_size);
    EXPECT_EQ(w->min_inner_size->width, 1024);
    EXPECT_EQ(w->min_inner_size->height, 768);
    EXPECT_FALSE(w->max_inner_size);
    EXPECT_FALSE(w->decorations);
    EXPECT_FALSE(w->center);
    EXPECT_TRUE(w->visible && w->resizable && w->closable && w->shadow);
    EXPECT_FALSE(w->incognito);
    EXPECT_FALSE(w->use_https_scheme);
    // Window lookup is case-sensitive: the label "main" exists, "Main" finds nothing and gives
    // null.
    EXPECT_EQ(m().window("Main"), nullptr);
}

TEST_F(BuiltManifest, SecurityPolicy) {
    EXPECT_EQ(m().security.csp, content_security_policy());
    EXPECT_FALSE(m().security.dev_csp);
    EXPECT_TRUE(m().security.csp_modification.script_src);
    EXPECT_TRUE(m().security.csp_modification.style_src);
    EXPECT_FALSE(m().security.isolation);
    EXPECT_TRUE(m().security.headers.empty());
    EXPECT_EQ(m().security.capabilities, std::vector<std::string>{"default"});
    EXPECT_TRUE(m().security.asset_protocol.enabled);
    // The scope is kept with $APP_DATA_ROOT still in it, not as a folder of the machine that runs
    // the test.
    EXPECT_EQ(m().security.asset_protocol.scope, std::vector<std::string>{"$APP_DATA_ROOT/library/files/**"});
}

TEST_F(BuiltManifest, PluginSettings) {
    EXPECT_EQ(m().deep_link_schemes(), std::vector<std::string>{"quillmar"});
    // The endpoint is the API origin plus a fixed path, so it moves along when a build sets
    // another origin.
    EXPECT_EQ(m().updater_endpoints(),
              std::vector<std::string>{std::string(bs::kApiOrigin) + "/public/desktop-updater/latest.json"});
    EXPECT_EQ(m().updater_pubkey(), bs::kUpdaterPubkey);
    EXPECT_EQ(m().updater_install_mode(), "passive");
    EXPECT_EQ(m().development.dev_url.host, "localhost");
    EXPECT_EQ(m().development.dev_url.port, 3001);
}

TEST_F(BuiltManifest, KeepsItsOwnCopyOfTheAssetTable) {
    ASSERT_TRUE(m().assets);
    // The manifest has a table object of its own, but the copy is shallow: both tables point at
    // the same array of assets, so no embedded bytes are duplicated.
    EXPECT_NE(m().assets.get(), &embedded_web_ui());
    EXPECT_EQ(m().assets->assets.data(), embedded_web_ui().assets.data());
    EXPECT_EQ(m().assets->assets.size(), embedded_web_ui().assets.size());
}

TEST(DefaultWindowIcon, IsA32x32RgbaImageOnATransparentBackground) {
    const Icon& icon = default_window_icon();
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // Four bytes per pixel: 32 * 32 * 4 = 4096.
    EXPECT_EQ(icon.rgba.size(), 4096u);
    // Pixels lie row by row as R, G, B, A, so alpha is the fourth byte. For (16, 2) that is (2 *
    // 32 + 16) * 4 + 3 = 323.
    auto alpha = [&](int x, int y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
    auto pixel = [&](int x, int y) {
        const auto* p = &icon.rgba[(y * 32 + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(alpha(0, 0), 0);    // outside the rounded corner
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 2), 255);  // the amber square
    auto amber = pixel(16, 2);
    // A margin instead of an exact colour leaves room for another shade of amber, yet swapped red
    // and blue channels would still fail.
    EXPECT_GT(amber[0], amber[2] + 100);  // red well above blue
    EXPECT_EQ(pixel(16, 16), (std::array<int, 3>{255, 255, 255}));  // the play triangle
}

}  // namespace
}  // namespace quillmar::manifest
