/*
 * Tests the text helpers behind the page policy: cutting inline scripts out of HTML, turning a
 * script into a hash source, and marking style elements with a nonce placeholder. Exact bytes
 * matter throughout, because a browser hashes a script's text just as it stands in the page.
 */
#include "manifest/page_scripts.hpp"

#include <gtest/gtest.h>

#include "manifest/nonce_placeholders.hpp"

namespace quillmar::manifest {
namespace {

TEST(InlineScripts, TakesTheExactTextOfScriptsWithoutSrc) {
    struct Case {
        const char* html;
        std::vector<std::string_view> scripts;
    };
    // Whitespace is part of the hashed text and must survive. An empty script still counts as one
    // entry, while an unterminated one gives none. A > inside a quoted attribute does not end the
    // tag.
    const Case cases[] = {
        {"<script>a()</script>", {"a()"}},
        {"<script type=\"module\" src=\"/x.js\"></script><script>b</script>", {"b"}},
        {"<SCRIPT>c</SCRIPT>", {"c"}},
        {"<script data-x='>' >\n d \n</script >", {"\n d \n"}},
        {"<script></script>", {""}},
        {"<!-- <script>hidden</script> --><script>e</script>", {"e"}},
        {"<scripts>no</scripts><p>script</p>", {}},
        {"<script SRC=/y.js></script>", {}},
        {"<script>var s = '<script>';</script>", {"var s = '<script>';"}},
        {"<script>unterminated", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

TEST(ScriptHash, IsBase64OfSha256InQuotes) {
    // The single quotes belong to the policy syntax. A 32-byte digest gives 44 base64 characters,
    // the last being one = of padding.
    EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

TEST(MarkStyleNonces, GivesEveryStyleElementThePlaceholder) {
    const std::string ph(STYLE_NONCE_PLACEHOLDER);
    struct Case {
        std::string html;
        std::string expected;
    };
    // The placeholder goes right after the tag name, whose case is kept, and an existing nonce is
    // left alone. Text inside a script must stay untouched, or the script would no longer match
    // its hash.
    const Case cases[] = {
        {"<style>a{}</style>", "<style nonce=\"" + ph + "\">a{}</style>"},
        {"<STYLE media=x>a{}</STYLE>", "<STYLE nonce=\"" + ph + "\" media=x>a{}</STYLE>"},
        {"<style nonce=\"n\">a{}</style>", "<style nonce=\"n\">a{}</style>"},
        {"<p style=\"x\"><stylex>", "<p style=\"x\"><stylex>"},
        {"<script>'<style>'</script>", "<script>'<style>'</script>"},
        {"<!--<style>--><style>b</style>", "<!--<style>--><style nonce=\"" + ph + "\">b</style>"},
    };
    for (const auto& c : cases) EXPECT_EQ(mark_style_nonces(c.html), c.expected) << c.html;
}

}  // namespace
}  // namespace quillmar::manifest
