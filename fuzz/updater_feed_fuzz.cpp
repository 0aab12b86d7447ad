// The update feed and release versions: a feed that is accepted has a semantic version, an
// allowed URL and a signature; version precedence is a total order that ignores build metadata
// and survives a re-printing.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "webview/updater_feed.hpp"

using namespace quillmar::webview;

namespace {

std::string print(const Version& v) {
    std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    for (std::size_t i = 0; i < v.pre.size(); ++i) s += (i ? "." : "-") + v.pre[i];
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    if (auto feed = parse_update_feed(in)) {
        QM_FUZZ_CHECK(parse_version(feed->version).has_value());
        QM_FUZZ_CHECK(is_allowed_update_url(feed->url));
    } else {
        QM_FUZZ_CHECK(feed.error().starts_with("Update feed is invalid: "));
    }

    FuzzedDataProvider fdp(data, size);
    std::optional<Version> v[3];
    for (auto& x : v) x = parse_version(fdp.ConsumeRandomLengthString(48));
    for (const auto& a : v) {
        if (!a) continue;
        QM_FUZZ_CHECK(compare_versions(*a, *a) == std::strong_ordering::equal);
        auto again = parse_version(print(*a));
        QM_FUZZ_CHECK(again && compare_versions(*again, *a) == std::strong_ordering::equal);
        auto with_build = parse_version(print(*a) + "+build.7");
        QM_FUZZ_CHECK(with_build && compare_versions(*with_build, *a) == std::strong_ordering::equal);
        for (const auto& b : v) {
            if (!b) continue;
            QM_FUZZ_CHECK(compare_versions(*a, *b) == (0 <=> (compare_versions(*b, *a) <=> 0)));
            for (const auto& c : v) {
                if (!c) continue;
                if (compare_versions(*a, *b) <= 0 && compare_versions(*b, *c) <= 0) QM_FUZZ_CHECK(compare_versions(*a, *c) <= 0);
            }
        }
    }
    return 0;
}
