/*
 * Runs serve_app_asset against a small table of assets and checks which page a path finds, the
 * content type it gets and the policy sent with it. SetUp fills the table and the script hashes,
 * and get() sends each path under the app origin with kPolicy as the base policy. The expected
 * policies are that base plus hashes and nonces. The closing tests call the nonce, key and
 * decoding helpers directly, without the fixture.
 */
#include "manifest/serve_app_asset.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "asset_fixture.hpp"
#include "manifest/nonce_placeholders.hpp"
#include "manifest/origins.hpp"

namespace quillmar::manifest {
namespace {

std::string page(const std::string& marker, const std::string& extra = "") {
    return "<!DOCTYPE html><html lang=\"en\"><head>" + extra + "</head><body>" + marker + "</body></html>";
}

// Carries the style placeholder, so the body served must differ from the body stored. It is added
// under two keys because both "/404.html" and "/404/" have to find it.
const std::string kNotFound = page("not-found", "<style nonce=\"" + std::string(STYLE_NONCE_PLACEHOLDER) + "\">b{}</style>");

class ServeAppAsset : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* key : {"/index.html", "/login/index.html", "/dashboard/index.html",
                                "/sessions/new/shortlist/index.html"})
            fixture.add(key, page(key));
        fixture.add("/404.html", kNotFound);
        fixture.add("/404/index.html", kNotFound);
        fixture.add("/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        fixture.add("/assets/app.js", "export {}");
        fixture.add("/assets/app.css", "body{}");
        // The length is given because the data holds NUL bytes: 4 letters and 4 more bytes make 8.
        // Without it the string would end after "wOF2".
        fixture.add("/assets/inter.woff2", std::string("wOF2\0\1\0\0", 8));
        fixture.add("/assets/broken.js", "export {}", /*corrupt=*/true);
        fixture.add("/scripted/index.html",
                    page("scripted", "<script nonce=\"" + std::string(SCRIPT_NONCE_PLACEHOLDER) + "\">1</script>"));
        fixture.global_hash("'sha256-global1'");
        fixture.global_hash("'sha256-global2'");
        fixture.page_hashes("/index.html", {"'sha256-index1'"});
        fixture.page_hashes("/sessions/new/shortlist/index.html", {"'sha256-s1'", "'sha256-s2'"});
    }

    webview::SchemeResponse get(const std::string& path) {
        webview::SchemeRequest r;
        r.method = "GET";
        r.url = std::string(kAppOrigin) + path;
        return serve_app_asset(fixture.table(), kPolicy, r);
    }

    static std::string header(const webview::SchemeResponse& r, const std::string& name) {
        return webview::find_header(r.headers, name).value_or("<none>");
    }

    static constexpr const char* kPolicy = "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'";
    testing::AssetFixture fixture;
};

TEST_F(ServeAppAsset, PathsFindTheirPage) {
    struct Case {
        const char* path;
        const char* served;  // the marker text of the page served
    };
    // Query and fragment are cut off, and an encoded slash or backslash separates parts just like
    // a plain one. A parent-folder part is not resolved: "/login/../dashboard" gets the start
    // page, not the dashboard. Paths that find nothing also get the start page with status 200, so
    // a wrong lookup shows up only in the body, not in the status.
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index", "/index.html"},
        {"/login/", "/login/index.html"},
        {"/login", "/login/index.html"},
        {"/login/index", "/login/index.html"},
        {"/login/index.html", "/login/index.html"},
        {"/login?v=1", "/login/index.html"},
        {"/login/?v=1#top", "/login/index.html"},
        {"/login#a?b", "/login/index.html"},
        {"/login%2Findex.html", "/login/index.html"},
        {"/login%5Cindex.html", "/login/index.html"},
        {"/login\\index.html", "/login/index.html"},
        {"/dashboard//", "/dashboard/index.html"},
        {"//dashboard", "/dashboard/index.html"},
        {"/sessions/new/shortlist/", "/sessions/new/shortlist/index.html"},
        {"/no/such/page/", "/index.html"},
        {"/login/../dashboard", "/index.html"},
        {"/%FF%FE", "/index.html"},
        {"/%zz", "/index.html"},
        {"/404/", "not-found"},
        {"/404.html", "not-found"},
        {"/404", "not-found"},
        {"/assets/broken.js", "/index.html"},  // a stream that does not decode counts as missing
    };
    for (const auto& c : cases) {
        auto r = get(c.path);
        EXPECT_EQ(r.status, 200) << c.path;
        // The body tags are part of the search because "/index.html" is also the tail of
        // "/login/index.html", so a bare search for it would accept the wrong page.
        EXPECT_NE(r.body.find(std::string("<body>") + c.served + "</body>"), std::string::npos)
            << c.path << " served " << r.body;
        EXPECT_EQ(header(r, "Content-Type"), "text/html") << c.path;
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), std::string(kAppOrigin)) << c.path;
    }
}

TEST_F(ServeAppAsset, ContentTypesAndNoPolicyForFiles) {
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/favicon.svg", "image/svg+xml"},
        {"/assets/app.js", "text/javascript"},
        {"/assets/app.css", "text/css"},
        {"/assets/inter.woff2", "application/font-woff"},
    };
    for (const auto& c : cases) {
        auto r = get(c.path);
        EXPECT_EQ(r.status, 200) << c.path;
        EXPECT_EQ(header(r, "Content-Type"), c.type) << c.path;
        // Only the pages carry a policy in these tests; a script, style, font or icon goes out
        // without one.
        EXPECT_EQ(header(r, "Content-Security-Policy"), "<none>") << c.path;
    }
    EXPECT_EQ(get("/assets/app.js").body, "export {}");
}

// Content and extension both count. A leading doctype turns "/a.js" into text/html, yet "/a.svg"
// keeps its image type with the same start. Text that matches nothing falls back to text/html, as
// does a path whose only dot is in a folder name.
TEST_F(ServeAppAsset, ContentTypeRules) {
    EXPECT_EQ(app_asset_content_type("/a.svg", "<!doctype html>"), "image/svg+xml");
    EXPECT_EQ(app_asset_content_type("/a.js", "<!DOCTYPE html><p>"), "text/html");
    EXPECT_EQ(app_asset_content_type("/a.txt", "plain words"), "text/html");
    EXPECT_EQ(app_asset_content_type("/a.woff", "wOFFxxxx"), "application/font-woff");
    EXPECT_EQ(app_asset_content_type("/dir.v2/file", "x"), "text/html");
}

TEST_F(ServeAppAsset, PagesGetGlobalAndOwnScriptHashes) {
    auto csp = [&](const char* path) { return header(get(path), "Content-Security-Policy"); };
    // The whole string is compared, which fixes the order: the base sources, then the global
    // hashes, then the page's own. It also shows that style-src stays untouched by script hashes.
    EXPECT_EQ(csp("/"),
              "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-global1' 'sha256-global2' "
              "'sha256-index1'; style-src 'self' 'unsafe-inline'");
    EXPECT_EQ(csp("/sessions/new/shortlist/"),
              "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-global1' 'sha256-global2' "
              "'sha256-s1' 'sha256-s2'; style-src 'self' 'unsafe-inline'");
    // A page without its own entry gets the global hashes only.
    EXPECT_EQ(csp("/login/"),
              "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-global1' 'sha256-global2'; "
              "style-src 'self' 'unsafe-inline'");
    // An unknown path gets the policy of the page it was served.
    EXPECT_EQ(csp("/no/such/page/"), csp("/"));
}

TEST_F(ServeAppAsset, EachNotFoundAnswerGetsAFreshStyleNonce) {
    // The "$" works because style-src is the last directive of kPolicy. It also proves that
    // exactly one nonce was added and no hash followed it.
    const std::regex header_nonce("style-src 'self' 'unsafe-inline' 'nonce-([0-9]+)'$");
    const std::regex page_nonce("<style nonce=\"([0-9]+)\">");
    std::vector<std::string> nonces;
    for (const char* path : {"/404/", "/404.html"}) {
        auto r = get(path);
        std::smatch h, p;
        // The match results point into the searched string, so the policy needs a named variable
        // that outlives h. The same holds for r.body and p.
        std::string policy = header(r, "Content-Security-Policy");
        ASSERT_TRUE(std::regex_search(policy, h, header_nonce)) << policy;
        ASSERT_TRUE(std::regex_search(r.body, p, page_nonce)) << r.body;
        // Header and page must carry the same number. A browser that sees a nonce in a directive
        // ignores 'unsafe-inline' there, so a mismatch would block the page's own style block.
        EXPECT_EQ(h[1], p[1]);
        EXPECT_EQ(r.body.find(STYLE_NONCE_PLACEHOLDER), std::string::npos);
        // Script hashes still go to script-src only.
        EXPECT_NE(policy.find("script-src 'self' 'unsafe-inline' 'sha256-global1'"), std::string::npos);
        // Stored as a string copy, since h and the policy it points into end with this pass of the
        // loop.
        nonces.push_back(h[1]);
    }
    EXPECT_NE(nonces[0], nonces[1]);
}

TEST_F(ServeAppAsset, ScriptNoncesJoinScriptSrcInPageOrder) {
    auto r = get("/scripted/");
    std::smatch m;
    std::string policy = header(r, "Content-Security-Policy");
    // The nonce lands after the base sources and before the hashes, so nonces are added to
    // script-src ahead of them.
    ASSERT_TRUE(std::regex_search(policy, m,
                                  std::regex("script-src 'self' 'unsafe-inline' 'nonce-([0-9]+)' 'sha256-global1'")))
        << policy;
    EXPECT_NE(r.body.find("<script nonce=\"" + m[1].str() + "\">"), std::string::npos);
}

TEST_F(ServeAppAsset, MissingIndexIsAnError) {
    // The start page is the last resort for an unknown path. This table lacks it, so "/nothing"
    // has no page to fall back to and the answer is a plain text 500.
    testing::AssetFixture empty;
    empty.add("/other.html", page("other"));
    webview::SchemeRequest req;
    req.url = std::string(kAppOrigin) + "/nothing";
    auto r = serve_app_asset(empty.table(), kPolicy, req);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(header(r, "Content-Type"), "text/plain");
    EXPECT_FALSE(r.body.empty());
}

TEST(AddCspNonces, CreatesTheDirectiveAndAddsSelfOnlyWhenNeeded) {
    // The steps below share this one policy and change it in place, so their order matters. The
    // uneven spaces check that parsing and printing tidy the text.
    Csp csp = parse_csp("default-src 'none' ;  img-src  data: ");
    std::string text = "<p>no placeholder</p>";
    add_csp_nonces(text, SCRIPT_NONCE_PLACEHOLDER, csp, "script-src", {});
    EXPECT_EQ(csp_text(csp), "default-src 'none'; img-src data:");  // nothing to add: unchanged

    // A script-src directive takes over from default-src for scripts, so a newly created one
    // starts with 'self'. The next call finds it in place and appends its hash without a second
    // 'self'.
    add_csp_nonces(text, SCRIPT_NONCE_PLACEHOLDER, csp, "script-src", {"'sha256-x'"});
    EXPECT_EQ(csp_text(csp), "default-src 'none'; img-src data:; script-src 'self' 'sha256-x'");

    add_csp_nonces(text, SCRIPT_NONCE_PLACEHOLDER, csp, "script-src", {"'sha256-y'"});
    EXPECT_EQ(csp_text(csp), "default-src 'none'; img-src data:; script-src 'self' 'sha256-x' 'sha256-y'");

    const std::string ph(STYLE_NONCE_PLACEHOLDER);
    std::string two = "a " + ph + " b " + ph;
    // Each placeholder gets its own number, and the policy lists them in text order. The text is
    // rewritten in place, and the full match below shows that no placeholder is left.
    add_csp_nonces(two, STYLE_NONCE_PLACEHOLDER, csp, "style-src", {});
    std::smatch m;
    ASSERT_TRUE(std::regex_match(two, m, std::regex("a ([0-9]+) b ([0-9]+)")));
    EXPECT_NE(m[1], m[2]);
    EXPECT_NE(csp_text(csp).find("style-src 'self' 'nonce-" + m[1].str() + "' 'nonce-" + m[2].str() + "'"),
              std::string::npos);
}

// What `f` makes of each text, against what the case wants.
template <class F>
void expect_each(F f, std::initializer_list<std::pair<std::string_view, std::string_view>> cases) {
    for (const auto& [text, want] : cases) EXPECT_EQ(f(text), want) << text;
}

TEST(AssetKeyFromPath, JoinsPartsWithSlash) {
    // Both kinds of slash split the path and empty parts drop out, so "a//b/" has two parts and
    // gives "/a/b". With no parts at all the key is still "/".
    expect_each(asset_key_from_path, {
        {"login/index.html", "/login/index.html"},
        {"login\\index.html", "/login/index.html"},
        {"a//b/", "/a/b"},
        {"index.html", "/index.html"},
        {"", "/"},
    });
}

TEST(PercentDecode, ReplacesWhatIsNotUtf8) {
    // A percent sign without two hex digits after it stays as it is. In "%%41" the first one is
    // kept and "%41" becomes "A", giving "%A". The byte FF is not valid UTF-8, so it turns into
    // the three bytes of the replacement character U+FFFD.
    expect_each(percent_decode_lossy, {
        {"a%20b%2f%5C", "a b/\\"},
        {"%C3%A9", "\xC3\xA9"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%4", "%4"},
        {"%%41", "%A"},
    });
}

}  // namespace
}  // namespace quillmar::manifest
