/*
 * Turns an update feed's body into a checked UpdateRelease, and parses and orders the versions
 * that decide whether a release is newer. parse_update_feed takes each member through
 * required_text or optional_text and stops at the first failure, so a returned release has passed
 * every check here. The signature is only decoded from Base64, not verified. Nothing is kept
 * between calls.
 */
#include "webview/updater_feed.hpp"

#include "platform/http_client.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"
#include "support/semantic_version.hpp"

namespace quillmar::webview {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Absent and null both give an empty optional; an empty string counts as present, and any other
// type is an error.
Result<std::optional<std::string>> optional_text(const Json& feed, const char* name) {
    auto it = feed.find(name);
    if (it == feed.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return err(std::string("Update feed is invalid: \"") + name + "\" must be text");
    return std::optional<std::string>(it->get<std::string>());
}

// Null and the empty string are refused like a missing member, so callers need no emptiness check
// of their own.
Result<std::string> required_text(const Json& feed, const char* name) {
    auto it = feed.find(name);
    if (it == feed.end() || !it->is_string() || it->get<std::string>().empty()) {
        return err(std::string("Update feed is invalid: \"") + name + "\" is missing or not text");
    }
    return it->get<std::string>();
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    if (text.starts_with('v') || text.starts_with('V')) text.remove_prefix(1);
    std::optional<support::SemanticVersion> parsed = support::parse_semantic_version(text);
    if (!parsed) return std::nullopt;
    Version v{.major = parsed->major, .minor = parsed->minor, .patch = parsed->patch, .pre = {}};
    std::string_view pre = parsed->pre;
    // Splits at the dots: "rc.1" gives "rc", then "1". For the last identifier dot is npos, so
    // substr takes the rest and pre becomes empty, which ends the loop.
    while (!pre.empty()) {
        const std::size_t dot = pre.find('.');
        v.pre.emplace_back(pre.substr(0, dot));
        pre = dot == std::string_view::npos ? std::string_view() : pre.substr(dot + 1);
    }
    return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A pre-release comes before its release.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    // With rc.2 against rc.10, "rc" ties, then the shorter "2" is less. Comparing digits as text
    // cannot overflow, however long the identifier.
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const std::string& x = a.pre[i];
        const std::string& y = b.pre[i];
        const bool xn = all_digits(x), yn = all_digits(y);
        if (xn && yn) {
            if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
            if (auto c = x <=> y; c != 0) return c;
        } else if (xn != yn) {
            // A numeric identifier ranks below a textual one: 1.0.0-1 comes before 1.0.0-alpha.
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x <=> y; c != 0) {
            return c;
        }
    }
    // The shared identifiers all tie, so the longer list is larger: alpha comes before alpha.1.
    return a.pre.size() <=> b.pre.size();
}

bool is_allowed_update_url(std::string_view url) {
    auto target = platform::http_url_target(url);
    if (!target) return false;
    if (target->scheme == "https") return true;
    if (target->scheme != "http") return false;
    return platform::is_loopback_host(target->host);
}

Result<UpdateRelease> parse_update_feed(std::string_view body) {
    auto parsed = support::parse_json_bounded(body);
    if (!parsed) return err("Update feed is invalid: " + parsed.error());
    const Json& feed = *parsed;
    if (!feed.is_object()) return err("Update feed is invalid: expected a JSON object");
    UpdateRelease r;
    r.version = QM_TRY(required_text(feed, "version"));
    // The parsed value is dropped and r.version keeps any "v" prefix, so compare releases through
    // parse_version, not as text.
    if (!parse_version(r.version)) return err("Update feed is invalid: \"version\" is not a semantic version");
    r.date = QM_TRY(optional_text(feed, "date"));
    r.notes = QM_TRY(optional_text(feed, "notes"));
    r.url = QM_TRY(required_text(feed, "url"));
    if (!is_allowed_update_url(r.url)) return err("Update feed is invalid: \"url\" must be an https URL");
    const std::string sig = QM_TRY(required_text(feed, "signature"));
    auto decoded = support::base64_decode(sig);
    if (!decoded) return err("Update feed is invalid: \"signature\" is not Base64: " + decoded.error());
    r.signature = std::move(decoded).value();
    return r;
}

}  // namespace quillmar::webview
