// The real run's framework services come from the configuration: the deep-link schemes, the
// plugins in their order, and a second start's links reaching the page through the shell's
// own second-instance rule.
#include <gtest/gtest.h>

#include "common/fake_app.hpp"
#include "main/assembly.hpp"
#include "main/command_table.hpp"
#include "main/framework_services.hpp"
#include "main/main_window.hpp"
#include "manifest/embedded_assets.hpp"
#include "offline_store/offline_db.hpp"
#include "webview/deep_link.hpp"

namespace quillmar::main_app {
namespace {

TEST(FrameworkServicesWiring, BuiltFromTheConfiguration) {
    const manifest::AppManifest m = manifest::build_app_context(manifest::embedded_web_ui(), main_app::own_commands());
    FrameworkServices fw = make_framework_services(m, {"/opt/quillmar/quillmar", "quillmar:/sessions/"});
    ASSERT_TRUE(fw.deep_links);
    EXPECT_EQ(fw.deep_links->plugin.name, "deep-link");
    // The deep-link plugin is held in deep_links and is not part of this list, so the three
    // counted here are the others, in the order they are to be registered.
    ASSERT_EQ(fw.plugins.size(), 3u);
    EXPECT_EQ(fw.plugins[0].name, "notification");
    EXPECT_EQ(fw.plugins[1].name, "updater");
    EXPECT_EQ(fw.plugins[2].name, "process");
}

TEST(FrameworkServicesWiring, StartAndSecondStartLinksReachThePage) {
    const manifest::AppManifest m = manifest::build_app_context(manifest::embedded_web_ui(), main_app::own_commands());
    FrameworkServices fw = make_framework_services(m, {"/opt/quillmar/quillmar", "quillmar:/sessions/"});
    quillmar::testing::FakeApp app({fw.deep_links->plugin});

    EXPECT_EQ(app.call("plugin:deep-link|get_current", Json::object()).json(), Json::array({"quillmar:/sessions/"}));
    // Reading the link also takes it: the first call returned the start's link, so the second gets
    // null and a page cannot handle the same link twice.
    EXPECT_TRUE(app.call("plugin:deep-link|get_current", Json::object()).json().is_null());

    // The second start's link goes two ways, as an event for a page that is already listening and
    // as the new current link for one that asks later. Both carry an array of links, and the
    // program path in front is dropped.
    handle_second_instance(*app.app, {{"/opt/quillmar/quillmar", "quillmar:/friends/"}, "/"}, fw.deep_links.get());
    EXPECT_EQ(app.events(std::string(webview::kDeepLinkNewUrlEvent)),
              std::vector<Json>{Json::array({"quillmar:/friends/"})});
    EXPECT_EQ(app.call("plugin:deep-link|get_current", Json::object()).json(), Json::array({"quillmar:/friends/"}));
}

}  // namespace
}  // namespace quillmar::main_app
