// URL parsing and the scheme checks built on it: the parser and the scheme-only check agree on
// what parses, a serialised URL parses back to itself, form decoding survives a re-encoding, and
// every check that accepts a text accepts only what its rule allows.
#include <algorithm>

#include "commands/launch/launch_game.hpp"
#include "fuzz_check.hpp"
#include "support/absolute_url.hpp"
#include "support/text.hpp"
#include "support/url.hpp"

using namespace quillmar;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text(data, size);

    auto url = support::parse_url(in);
    auto scheme = support::absolute_url_scheme(in);
    QM_FUZZ_CHECK(url.ok() == scheme.has_value());
    if (url) {
        QM_FUZZ_CHECK(url->scheme == *scheme);
        const std::string once = url->serialize();
        auto again = support::parse_url(once);
        QM_FUZZ_CHECK(again.ok());
        QM_FUZZ_CHECK(again->serialize() == once);
        QM_FUZZ_CHECK(again->host == url->host && again->port == url->port && again->path == url->path);
        if (support::default_port(url->scheme)) QM_FUZZ_CHECK(url->host && !url->host->empty());
    }

    const support::FormPairs pairs = support::form_urldecode(in);
    QM_FUZZ_CHECK(support::form_urldecode(support::form_urlencode(pairs)) == pairs);

    if (commands::launch::validate_launch_uri(in)) {
        const std::string_view t = support::trim_white_space(in);
        QM_FUZZ_CHECK(!t.empty() && t.front() != '-');
        auto s = support::absolute_url_scheme(t);
        QM_FUZZ_CHECK(s && commands::launch::is_allowed_launch_scheme(*s));
    }

    return 0;
}
