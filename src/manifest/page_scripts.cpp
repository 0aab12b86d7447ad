/*
 * Scans HTML text for script and style elements without building a document tree. One path
 * collects the bodies of inline scripts, which script_hash turns into policy sources; the other
 * inserts a nonce placeholder into style tags. Both jump from one "<" to the next, step over
 * comments, and share the same tag parser, so a change to the helpers affects both.
 */
#include "manifest/page_scripts.hpp"

#include <sodium.h>

#include <optional>

#include "manifest/nonce_placeholders.hpp"
#include "support/base64.hpp"

namespace quillmar::manifest {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` must already be lower case, as only the text is folded. `at` must not exceed the text's
// size, or the unsigned subtraction would wrap.
bool starts_with_ci(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(text[at + i]) != word[i]) return false;
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A start tag of element `name` at `at` ("<name" then space, "/" or ">").
bool is_start_tag(std::string_view html, std::size_t at, std::string_view name) {
    if (html[at] != '<' || !starts_with_ci(html, at + 1, name)) return false;
    // The character after the name decides: "<script>" matches, "<scripts>" does not, and neither
    // does a tag cut off right after its name.
    std::size_t after = at + 1 + name.size();
    return after < html.size() && (is_space(html[after]) || html[after] == '/' || html[after] == '>');
}

struct StartTag {
    std::size_t end = std::string_view::npos;  // index just past ">"
    std::vector<std::string> attribute_names;  // lower-cased
};

// Reads attributes from just past the element name up to the closing ">". Quoted values are
// skipped whole, so the ">" inside title="a>b" does not end the tag. If the text runs out first,
// `end` stays npos, which callers must check.
StartTag parse_start_tag(std::string_view html, std::size_t name_end) {
    StartTag tag;
    std::size_t i = name_end;
    while (i < html.size()) {
        while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
        if (i >= html.size()) break;
        if (html[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        std::string name;
        // A stray "=" yields an empty name here, and the value step below consumes it, so the loop
        // still advances.
        while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/')
            name += lower(html[i++]);
        tag.attribute_names.push_back(name);
        while (i < html.size() && is_space(html[i])) ++i;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && is_space(html[i])) ++i;
            // An unquoted value ends only at a space or ">", so the slashes in src=/a/b.js belong
            // to the value.
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                char q = html[i++];
                while (i < html.size() && html[i] != q) ++i;
                if (i < html.size()) ++i;
            } else {
                while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
            }
        }
    }
    return tag;
}

bool has_attribute(const StartTag& tag, std::string_view name) {
    for (const auto& a : tag.attribute_names)
        if (a == name) return true;
    return false;
}

std::size_t find_ci(std::string_view html, std::string_view needle, std::size_t from) {
    // Adding on the left avoids an unsigned wrap when the text is shorter than the needle.
    for (std::size_t i = from; i + needle.size() <= html.size(); ++i)
        if (starts_with_ci(html, i, needle)) return i;
    return std::string_view::npos;
}

// At "<!--": the position after its "-->", or npos when it never ends; none elsewhere.
std::optional<std::size_t> past_comment(std::string_view html, std::size_t i) {
    if (html.compare(i, 4, "<!--") != 0) return std::nullopt;
    const std::size_t end = html.find("-->", i + 4);
    return end == std::string_view::npos ? end : end + 3;
}

}  // namespace

// The views point into `html`, which must outlive them. In "<script>a()</script>" the tag ends at
// 8 and the close is found at 11, giving "a()"; the scan resumes at 19, past "</script". An
// unfinished comment, tag or script ends the scan but keeps what was found so far.
std::vector<std::string_view> inline_scripts(std::string_view html) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (const auto after = past_comment(html, i)) {
            if (*after == std::string_view::npos) break;
            i = *after;
            continue;
        }
        if (!is_start_tag(html, i, "script")) {
            ++i;
            continue;
        }
        StartTag tag = parse_start_tag(html, i + 7);
        if (tag.end == std::string_view::npos) break;
        std::size_t close = find_ci(html, "</script", tag.end);
        if (close == std::string_view::npos) break;
        // The body is kept byte for byte, whitespace included, because the browser hashes exactly
        // that text. Scripts with src are left out, as their bodies do not run.
        if (!has_attribute(tag, "src")) out.push_back(html.substr(tag.end, close - tag.end));
        i = close + 8;
    }
    return out;
}

std::string script_hash(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // The single quotes are part of the policy syntax. The digest's length is passed explicitly
    // because it may contain zero bytes.
    return "'sha256-" + support::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) +
           "'";
}

// Turns "<style>" into "<style nonce="__QM_STYLE_NONCE__">". `copied` marks the start of the input
// not yet written out, so text is appended only at an insertion and once at the end. A tag that
// already has a nonce is left alone, so a second run adds nothing.
std::string mark_style_nonces(std::string_view html) {
    std::string out;
    std::size_t copied = 0, i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (const auto after = past_comment(html, i)) {
            if (*after == std::string_view::npos) break;
            i = *after;
            continue;
        }
        if (is_start_tag(html, i, "script")) {
            // Script text may hold "<style" in a string; skip to its end tag.
            std::size_t close = find_ci(html, "</script", i + 7);
            if (close == std::string_view::npos) break;
            i = close + 8;
            continue;
        }
        if (is_start_tag(html, i, "style")) {
            StartTag tag = parse_start_tag(html, i + 6);
            if (tag.end != std::string_view::npos && !has_attribute(tag, "nonce")) {
                // Copies up to and including "<style", 6 characters, so the attribute lands before
                // any others.
                out.append(html, copied, i + 6 - copied);
                out += " nonce=\"";
                out += STYLE_NONCE_PLACEHOLDER;
                out += '"';
                copied = i + 6;
            }
        }
        ++i;
    }
    // Also covers an early break: everything after the last insertion is kept unchanged, or the
    // whole input if there was none.
    out.append(html, copied, std::string_view::npos);
    return out;
}

}  // namespace quillmar::manifest
