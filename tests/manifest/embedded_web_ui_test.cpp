// The table generated into this build: the web UI, or the fixture site without it. Both hold
// the full page set.
#include <gtest/gtest.h>

#include <set>

#include "manifest/embedded_assets.hpp"
#include "manifest/page_scripts.hpp"

namespace quillmar::manifest {
namespace {

// This list is meant to be complete: the tests also compare its length with the number of HTML
// assets, so a page added to the site needs a line here as well.
const char* const kPages[] = {
    "/index.html",          "/login/index.html",    "/register/index.html",
    "/forgot-password/index.html", "/reset-password/index.html", "/auth/callback/index.html",
    "/dashboard/index.html", "/games/index.html",   "/friends/index.html",
    "/sessions/index.html", "/sessions/new/index.html", "/sessions/new/shortlist/index.html",
    "/account/index.html",  "/404.html",            "/404/index.html",
    "/_not-found/index.html",
};

TEST(EmbeddedWebUi, HoldsEveryPageWithItsHashEntry) {
    const EmbeddedAssetTable& t = embedded_web_ui();
    std::set<std::string_view> pages_with_hashes;
    for (const auto& p : t.page_hashes) pages_with_hashes.insert(p.page_key);
    for (const char* page : kPages) {
        EXPECT_NE(find_asset(t, page), nullptr) << page;
        EXPECT_TRUE(pages_with_hashes.contains(page)) << page;
    }
    // The loop above proves that the listed pages exist. Equal counts prove the other direction,
    // that the table holds no page missing from the list.
    std::size_t html = 0;
    for (const auto& a : t.assets)
        if (a.key.ends_with(".html")) ++html;
    EXPECT_EQ(html, std::size(kPages));
    EXPECT_EQ(t.page_hashes.size(), std::size(kPages));
}

TEST(EmbeddedWebUi, NotFoundAliasesShareOneStream) {
    const EmbeddedAssetTable& t = embedded_web_ui();
    const EmbeddedAsset* a = find_asset(t, "/404.html");
    ASSERT_NE(a, nullptr);
    for (const char* alias : {"/404/index.html", "/_not-found/index.html"}) {
        const EmbeddedAsset* b = find_asset(t, alias);
        ASSERT_NE(b, nullptr);
        // Comparing the pointers, not the contents, shows that the bytes are stored once and
        // merely reached by several keys.
        EXPECT_EQ(a->data, b->data) << alias;
        EXPECT_EQ(a->size, b->size) << alias;
    }
}

TEST(EmbeddedWebUi, EveryStreamDecodesAndEveryScriptIsHashed) {
    const EmbeddedAssetTable& t = embedded_web_ui();
    std::set<std::string> script_hashes;
    std::size_t script_files = 0;
    for (std::size_t i = 0; i < t.assets.size(); ++i) {
        const auto& a = t.assets[i];
        // Strictly less also rules out duplicate keys, which a sorted table could otherwise hold
        // side by side.
        if (i > 0) {
            EXPECT_LT(t.assets[i - 1].key, a.key);  // sorted, so lookup is a binary search
        }
        // lookup_asset returns the decompressed bytes, or nothing when it fails, so the ASSERT
        // must come before the dereference.
        auto bytes = lookup_asset(t, a.key);
        ASSERT_TRUE(bytes) << a.key;
        EXPECT_EQ(bytes->size(), a.decompressed_size) << a.key;
        if (a.key.ends_with(".js")) {
            script_hashes.insert(script_hash(*bytes));
            ++script_files;
        }
        EXPECT_FALSE(a.key.ends_with(".map")) << a.key;
    }
    // A set hides duplicates, so the count is compared separately. With three script files of
    // which two are equal, both sets hold two hashes while the table must list three.
    std::set<std::string> listed(t.global_script_hashes.begin(), t.global_script_hashes.end());
    EXPECT_EQ(listed, script_hashes);
    EXPECT_EQ(t.global_script_hashes.size(), script_files);  // one per file, equal files alike
}

TEST(EmbeddedWebUi, PageHashesMatchThePagesAsStored) {
    const EmbeddedAssetTable& t = embedded_web_ui();
    for (const auto& p : t.page_hashes) {
        auto html = lookup_asset(t, p.page_key);
        ASSERT_TRUE(html) << p.page_key;
        std::vector<std::string> expected;
        // The hashes are computed anew from the stored HTML with the library's own functions. A
        // page altered after the generator hashed it would differ here. The vectors are compared
        // in order, so the hashes must follow the scripts through the page.
        for (auto s : inline_scripts(*html)) expected.push_back(script_hash(s));
        EXPECT_EQ(std::vector<std::string>(p.hashes.begin(), p.hashes.end()), expected) << p.page_key;
        // A page's policy hashes are those of the script files plus those of its own inline
        // scripts.
        auto all = page_csp_hashes(t, p.page_key);
        EXPECT_EQ(all.size(), t.global_script_hashes.size() + p.hashes.size());
    }
    // An unknown page is not an error: it gets the hashes of the script files and nothing more.
    EXPECT_EQ(page_csp_hashes(t, "/no-such.html").size(), t.global_script_hashes.size());
}

TEST(EmbeddedWebUi, AMissingKeyIsNone) {
    EXPECT_EQ(find_asset(embedded_web_ui(), "/nope"), nullptr);
    EXPECT_FALSE(lookup_asset(embedded_web_ui(), "/nope"));
    EXPECT_FALSE(lookup_asset(embedded_web_ui(), "index.html"));  // keys start with "/"
}

}  // namespace
}  // namespace quillmar::manifest
