#include "support/absolute_url.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

TEST(AbsoluteUrlScheme, Table) {
    struct Case {
        const char* in;
        std::optional<std::string> scheme;
    } cases[] = {
        {"STEAM://rungameid/570", "steam"},
        {"steam:", "steam"},
        {"ms-xbl-:x", "ms-xbl-"},
        {"com.epicgames.launcher://apps/fn?action=launch", "com.epicgames.launcher"},
        {"goggalaxy://openGameView/1207658924", "goggalaxy"},
        {"uplay://launch/635/0", "uplay"},
        {"a+b.c-d:opaque path with spaces", "a+b.c-d"},
        {"steam:///no-host", "steam"},
        {"steam://user:pass@host:27015/x", "steam"},
        {"steam://[::1]:80/x", "steam"},
        {" \x01steam://x\x1f ", "steam"},  // leading and trailing C0 controls and spaces go
        {"st\team://x", "steam"},          // tabs and newlines go anywhere
        {"steam://ho st/", std::nullopt},  // forbidden in a host
        {"steam://a^b/", std::nullopt},
        {"steam://:80/x", std::nullopt},
        {"steam://host:8o/x", std::nullopt},
        {"steam://host:65536/x", std::nullopt},
        {"steam://host:65535/x", "steam"},
        {"steam://user@/x", std::nullopt},
        {"steam://[::1/x", std::nullopt},
        {"steam://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
        {"steam://[::ffff:1.2.3.4]/", "steam"},
        {"steam://[::ffff:1.2.3.400]/", std::nullopt},
        {"rungameid/570", std::nullopt},
        {"570:steam", std::nullopt},
        {"-steam://x", std::nullopt},
        {"", std::nullopt},
        {"steam", std::nullopt},
        {"http://example.com/", "http"},
        {"HTTPS://EXAMPLE.com:443", "https"},
        {"http://", std::nullopt},
        {"http:///example.com", "http"},  // special schemes skip any slashes
        {"http://exa mple.com", std::nullopt},
        {"http://a%25b.com", std::nullopt},
        {"http://1.2.3.256", std::nullopt},
        {"http://0x7f.1", "http"},
        {"http://b\u00fccher.example", "http"},
        {"file:///C:/x.exe", "file"},
        {"file://server/share", "file"},
        {"file://ser ver/share", std::nullopt},
        {"mailto:a@b", "mailto"},
    };
    for (const Case& c : cases) EXPECT_EQ(absolute_url_scheme(c.in), c.scheme) << c.in;
}

}  // namespace
}  // namespace quillmar::support
