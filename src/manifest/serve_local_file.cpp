/*
 * Answers a request for a local file with its bytes, or with an error status when the path or the
 * file is refused. serve_local_file drives the flow: it decodes the path, requires it to be plain
 * and absolute, requires it to lie below the scope folder, and only then opens the file. The first
 * bytes pick the content type, and parse_ranges decides between the whole file, one range and a
 * multipart body. Its ranges are already cut to the file size, so read_range and content_range use
 * them unchecked.
 */
#include "manifest/serve_local_file.hpp"

#include <fstream>
#include <optional>
#include <vector>

#include "manifest/origins.hpp"
#include "manifest/serve_app_asset.hpp"
#include "platform/random.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"

namespace quillmar::manifest {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxRanges = 16;

// Since both ends are inclusive, the length is last - first + 1 and an empty range cannot be
// expressed; zero-length cases must be dropped before one is built.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

// Error answers start here too, so they carry the same two headers as a served file, and scripts
// of kAppOrigin can read their status.
webview::SchemeResponse answer(int status) {
    webview::SchemeResponse r;
    r.status = status;
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
    return r;
}

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale.
std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A path with no "." or ".." part and no NUL, starting at the root.
bool is_plain_absolute_path(std::string_view p) {
    if (p.empty() || p.front() != '/' || support::contains_nul(p)) return false;
    std::size_t start = 0;
    // Compares whole parts between slashes, so "/a/..b" passes while "/a/.." fails. The last part
    // has no slash after it: end becomes the size, and start then moves past it, which ends the
    // loop.
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view part = p.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::uint64_t> parse_u64(std::string_view s) {
    s = support::trim_white_space(s);
    // Nineteen digits at most reach 9999999999999999999, which is below 2^64, so the loop below
    // cannot overflow. A sign, an inner space or an empty text gives nullopt.
    if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

enum class RangeOutcome { whole, ranges, unsatisfiable };

// RFC 9110 byte ranges. A header that does not parse is ignored (the whole file is answered).
RangeOutcome parse_ranges(std::string_view header, std::uint64_t size, std::vector<ByteRange>& out) {
    header = support::trim_white_space(header);
    // Another unit, or "bytes" in other letter case, counts as no range at all.
    if (!header.starts_with("bytes=")) return RangeOutcome::whole;
    header.remove_prefix(6);
    bool any_spec = false;
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string_view::npos) end = header.size();
        std::string_view spec = support::trim_white_space(header.substr(start, end - start));
        start = end + 1;
        // Empty list items are skipped, so "bytes=0-9,,20-29" gives two ranges, while "bytes=,"
        // leaves any_spec false and answers the whole file.
        if (spec.empty()) continue;
        std::size_t dash = spec.find('-');
        // A fault in a later item returns whole even when earlier items already put ranges in out;
        // the caller must not read out unless the outcome is ranges.
        if (dash == std::string_view::npos) return RangeOutcome::whole;
        any_spec = true;
        std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
        // A suffix such as "-200" asks for the last bytes: with size 1000 it gives 800 to 999.
        // "-5000" is cut to the size and gives 0 to 999.
        if (support::trim_white_space(a).empty()) {
            auto n = parse_u64(b);
            if (!n) return RangeOutcome::whole;
            // A well-formed item that selects nothing is dropped, yet any_spec stays true, so a
            // header with only such items ends as unsatisfiable.
            if (*n == 0 || size == 0) continue;
            std::uint64_t len = std::min(*n, size);
            out.push_back({size - len, size - 1});
            continue;
        }
        auto first = parse_u64(a);
        if (!first) return RangeOutcome::whole;
        std::uint64_t last = size == 0 ? 0 : size - 1;
        if (!support::trim_white_space(b).empty()) {
            auto l = parse_u64(b);
            // The order is tested on the end as sent, before it is cut to the file: "5-2" makes
            // the header invalid, while "5-9999" is fine and just ends at the last byte.
            if (!l || *l < *first) return RangeOutcome::whole;
            last = std::min(*l, last);
        }
        // Also removes the case where cutting the end put it before the start: with size 100,
        // "200-300" has last 99 here. For an empty file this drops any start.
        if (*first >= size) continue;
        out.push_back({*first, last});
    }
    if (!any_spec) return RangeOutcome::whole;
    if (out.empty()) return RangeOutcome::unsatisfiable;
    // Bound what one answer holds: at most kMaxRanges ranges and kMaxRangeBytes bytes in all.
    if (out.size() > kMaxRanges) out.resize(kMaxRanges);
    std::uint64_t budget = kMaxRangeBytes;
    std::vector<ByteRange> kept;
    // The budget is spent in request order. Of two ranges of 5 MiB each, the first stays whole and
    // the second is cut to the 3 MiB left; ranges after that are dropped.
    for (auto r : out) {
        if (budget == 0) break;
        std::uint64_t len = r.last - r.first + 1;
        if (len > budget) r.last = r.first + budget - 1;
        budget -= r.last - r.first + 1;
        kept.push_back(r);
    }
    out = std::move(kept);
    return RangeOutcome::ranges;
}

// Appends to out, so a multipart body can grow in place. Returns false when fewer bytes arrive
// than asked for, as when the file has shrunk since its size was taken; out then holds a partial
// tail, and callers discard it.
bool read_range(std::ifstream& in, ByteRange r, std::string& out) {
    std::uint64_t len = r.last - r.first + 1;
    std::size_t at = out.size();
    out.resize(at + len);
    // Reading the head of a file shorter than 16 bytes sets the end and fail flags, and seekg does
    // nothing while the fail flag is set.
    in.clear();
    in.seekg(static_cast<std::streamoff>(r.first));
    in.read(out.data() + at, static_cast<std::streamsize>(len));
    return static_cast<std::uint64_t>(in.gcount()) == len;
}

std::string content_range(ByteRange r, std::uint64_t size) {
    return "bytes " + std::to_string(r.first) + "-" + std::to_string(r.last) + "/" + std::to_string(size);
}

// Gives "qm-" and 24 hex digits from 12 random bytes, which makes a clash with the file's own
// bytes very unlikely; the parts are not searched for it.
std::string new_boundary() {
    std::uint8_t bytes[12];
    platform::random_bytes(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string out = "qm-";
    for (std::uint8_t b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace

fs::path asset_scope_root(const AssetProtocol& protocol, const fs::path& app_data_root) {
    static constexpr std::string_view kRoot = "$APP_DATA_ROOT/";
    static constexpr std::string_view kAnyDepth = "/**";
    for (std::string_view pattern : protocol.scope) {
        if (!pattern.starts_with(kRoot) || !pattern.ends_with(kAnyDepth)) continue;
        pattern.remove_prefix(kRoot.size());
        pattern.remove_suffix(kAnyDepth.size());
        return app_data_root / fs::path(std::string(pattern));
    }
    // With no matching pattern the root is empty, and is_in_asset_scope refuses any path for an
    // empty root.
    return {};
}

bool is_in_asset_scope(const fs::path& path, const fs::path& scope_root) {
    if (scope_root.empty() || !path.is_absolute()) return false;
    std::error_code ec;
    // The root is resolved as well as the path: if a folder above it is a link, a resolved path
    // would otherwise never match. weakly_canonical also accepts a path whose last parts do not
    // exist, so a missing file inside the scope gets 404 and not 403.
    const fs::path root = fs::weakly_canonical(scope_root, ec);
    if (ec) return false;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto r = root.begin(), p = resolved.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == resolved.end() || *p != *r) return false;
    }
    for (; p != resolved.end(); ++p)
        if (!p->empty()) return true;  // strictly below the root
    return false;
}

std::string local_file_content_type(const fs::path& path, std::string_view head) {
    if (head.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (head.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "image/gif";
    // Bytes 4 to 7 of a RIFF file hold its length, so they are left out of the comparison.
    if (head.size() >= 12 && head.substr(0, 4) == "RIFF" && head.substr(8, 4) == "WEBP") return "image/webp";
    if (head.size() >= 12 && head.substr(4, 8) == "ftypavif") return "image/avif";
    // Content wins over the name: HTML saved as "cover.png" ends here. The extension below counts
    // only when no bytes could be read, as for an empty file.
    if (!head.empty()) return "application/octet-stream";  // bytes that are no image we know
    const std::string ext = lower_ascii(path.extension().string());
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".gif") return "image/gif";
    if (ext == ".webp") return "image/webp";
    if (ext == ".avif") return "image/avif";
    return "application/octet-stream";
}

webview::SchemeResponse serve_local_file(const webview::SchemeRequest& request, const fs::path& scope_root) {
    const std::string& url = request.url.empty() ? request.path : request.url;
    std::string raw_path = webview::split_url_path(url).first;
    // Drops the first character, the slash after the host, before decoding: "/%2Fart%2Fa.png"
    // becomes "/art/a.png". The path checks must see the decoded text, or "%2E%2E" would pass as
    // an ordinary name. substr(1) on an empty string would throw, hence the test.
    std::string path = percent_decode_lossy(std::string_view(raw_path).substr(raw_path.empty() ? 0 : 1));
    if (!is_plain_absolute_path(path)) return answer(403);
    if (!is_in_asset_scope(path, scope_root)) return answer(403);

    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return answer(404);
    auto status = fs::status(resolved, ec);
    // Folders and devices get the same 404 as a missing file.
    if (ec || !fs::exists(status) || !fs::is_regular_file(status)) return answer(404);
    const std::uint64_t size = fs::file_size(resolved, ec);
    if (ec) return answer(500);
    std::ifstream in(resolved, std::ios::binary);
    if (!in) return answer(500);

    // Sixteen bytes cover the longest signature tested, which needs 12. A shorter file is fine,
    // since gcount gives the length of the view.
    char head_buf[16];
    in.read(head_buf, sizeof head_buf);
    const std::string type = local_file_content_type(resolved, std::string_view(head_buf, static_cast<std::size_t>(in.gcount())));

    std::vector<ByteRange> ranges;
    auto range_header = webview::find_header(request.headers, "range");
    RangeOutcome outcome = range_header ? parse_ranges(*range_header, size, ranges) : RangeOutcome::whole;

    webview::SchemeResponse r = answer(200);
    r.headers.emplace_back("Accept-Ranges", "bytes");
    if (outcome == RangeOutcome::unsatisfiable) {
        r.status = 416;
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return r;
    }
    if (outcome == RangeOutcome::whole) {
        r.headers.emplace_back("Content-Type", type);
        // For an empty file size - 1 would wrap around, so it is answered with 200 and no body. A
        // failed read returns a fresh answer, without the headers and bytes gathered so far.
        if (size > 0 && !read_range(in, {0, size - 1}, r.body)) return answer(500);
        return r;
    }
    r.status = 206;
    if (ranges.size() == 1) {
        r.headers.emplace_back("Content-Type", type);
        // States the range after any cut, which is how the page learns where to continue.
        r.headers.emplace_back("Content-Range", content_range(ranges[0], size));
        if (!read_range(in, ranges[0], r.body)) return answer(500);
        return r;
    }
    const std::string boundary = new_boundary();
    r.headers.emplace_back("Content-Type", "multipart/byteranges; boundary=" + boundary);
    // Each part repeats the file's type and its own range. The line break after the bytes belongs
    // to the delimiter that follows, and the final one ends in "--".
    for (const auto& range : ranges) {
        r.body += "--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: " + content_range(range, size) +
                  "\r\n\r\n";
        if (!read_range(in, range, r.body)) return answer(500);
        r.body += "\r\n";
    }
    r.body += "--" + boundary + "--\r\n";
    return r;
}

}  // namespace quillmar::manifest
