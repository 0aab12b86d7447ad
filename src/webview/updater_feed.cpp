#include "webview/updater_feed.hpp"

#include <arpa/inet.h>

#include <charconv>

#include "platform/http_client.hpp"
#include "support/base64.hpp"
#include "support/json.hpp"

namespace quillmar::webview {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> numeric(std::string_view s) {
    if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
    return v;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    while (true) {
        std::size_t at = s.find(sep);
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) return out;
        s.remove_prefix(at + 1);
    }
}

bool valid_identifier(std::string_view id) {
    return !id.empty() &&
           id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
               std::string_view::npos;
}

Result<std::optional<std::string>> optional_text(const Json& feed, const char* name) {
    auto it = feed.find(name);
    if (it == feed.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return err(std::string("Update feed is invalid: \"") + name + "\" must be text");
    return std::optional<std::string>(it->get<std::string>());
}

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
    if (std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        for (auto id : split(text.substr(plus + 1), '.')) {
            if (!valid_identifier(id)) return std::nullopt;
        }
        text = text.substr(0, plus);
    }
    Version v;
    if (std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            if (!valid_identifier(id) || (all_digits(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
            v.pre.emplace_back(id);
        }
        text = text.substr(0, dash);
    }
    const auto parts = split(text, '.');
    if (parts.size() != 3) return std::nullopt;
    auto ma = numeric(parts[0]), mi = numeric(parts[1]), pa = numeric(parts[2]);
    if (!ma || !mi || !pa) return std::nullopt;
    v.major = *ma;
    v.minor = *mi;
    v.patch = *pa;
    return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    // A pre-release comes before its release.
    if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
    for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
        const std::string& x = a.pre[i];
        const std::string& y = b.pre[i];
        const bool xn = all_digits(x), yn = all_digits(y);
        if (xn && yn) {
            if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
            if (auto c = x <=> y; c != 0) return c;
        } else if (xn != yn) {
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x <=> y; c != 0) {
            return c;
        }
    }
    return a.pre.size() <=> b.pre.size();
}

bool is_allowed_update_url(std::string_view url) {
    auto target = platform::http_url_target(url);
    if (!target) return false;
    if (target->scheme == "https") return true;
    if (target->scheme != "http") return false;
    const std::string& h = target->host;
    in_addr v4{};
    if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return h == "localhost" || h == "::1";
}

Result<UpdateRelease> parse_update_feed(std::string_view body) {
    auto parsed = support::parse_json_bounded(body);
    if (!parsed) return err("Update feed is invalid: " + parsed.error());
    const Json& feed = *parsed;
    if (!feed.is_object()) return err("Update feed is invalid: expected a JSON object");
    UpdateRelease r;
    r.version = QM_TRY(required_text(feed, "version"));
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
