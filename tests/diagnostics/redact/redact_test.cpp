#include "diagnostics/redact/redact.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "diagnostics/redact/redact_before.hpp"

namespace quillmar::diagnostics {
namespace {

// A text and what redaction makes of it.
struct InOut {
    std::string in;
    std::string out;
};

TEST(RedactText, ReplacesBearerTokensJwtsAndAddresses) {
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"Authorization: Bearer abc.DEF-123_~+/=", "Authorization: Bearer [REDACTED]"},
        {"header bearer   tok rest", "header Bearer [REDACTED] rest"},
        {"BEARER\ttok", "Bearer [REDACTED]"},
        {"Bearer\u00a0tok", "Bearer [REDACTED]"},  // Unicode white space
        {"Bearer\u3000tok", "Bearer [REDACTED]"},
        {"Bearer", "Bearer"},  // no token
        {"Bearer   ", "Bearer   "},
        {"Basic dXNlcjpwYXNz", "Basic dXNlcjpwYXNz"},
        {"xBearer tok", "xBearer tok"},            // no word boundary before the word
        {"\u00e9Bearer tok", "\u00e9Bearer tok"},  // é is a word character
        {"x-Bearer tok", "x-Bearer [REDACTED]"},    // "-" is not
        {"bearerbearer tok", "bearerbearer tok"},
        {"Bearer Bearer Bearer x", "Bearer [REDACTED] Bearer [REDACTED]"},  // the next word is the token
        {"Bearer\u2028\ttok", "Bearer [REDACTED]"},  // a line separator, then a tab
        {"Bearer \xff tok", "Bearer \xff tok"},     // no token after the white space
        {"Bearer \xc3\xa9tok", "Bearer \xc3\xa9tok"},
        {"Bearer " + jwt, "Bearer [REDACTED]"},    // the bearer rule takes the whole JWT
        {"id " + jwt + " end", "id [REDACTED] end"},
        {"eyJ123456789.a.b", "eyJ123456789.a.b"},  // first part of 12 characters
        {"eyJ1234567890.a.b", "[REDACTED]"},       // 13 characters
        {"eyJ1234567890.a", "eyJ1234567890.a"},    // two parts
        {"mail a.b+c_%-d@mail.example.co.uk now", "mail [REDACTED] now"},
        {"user@example.c", "user@example.c"},  // one-letter top-level part
        {"a@b.io and c@d.io", "[REDACTED] and [REDACTED]"},
        {"Bearer tok for a@b.io", "Bearer [REDACTED] for [REDACTED]"},
        {"\xff Bearer tok \xfe", "\xff Bearer [REDACTED] \xfe"},  // invalid UTF-8 is matched around
        {"", ""},
        {"plain text, nothing secret", "plain text, nothing secret"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_text(c.in), c.out) << c.in;
}

TEST(RedactText, CutsLongTextsAfterTheReplacementsOnACharacterBoundary) {
    const std::string ell = "\u2026";
    const std::string a2000(2000, 'a');
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {a2000, a2000},
        {a2000 + "b", a2000 + ell},
        {a2000 + "\u00e9", a2000 + ell},  // byte 2000 starts a character
        {std::string(1999, 'a') + "\u00e9",
         std::string(1999, 'a') + ell},  // cut inside a 2-byte character
        {std::string(1998, 'a') + "\u20ac" + "x",
         std::string(1998, 'a') + ell},  // inside a 3-byte character
        {std::string(1997, 'a') + "\U0001F600",
         std::string(1997, 'a') + ell},                             // inside a 4-byte character
        {"Bearer " + std::string(3000, 'x'), "Bearer [REDACTED]"},  // shortened by the replacement
        {std::string(1980, 'a') + " Bearer " + std::string(50, 't'),
         std::string(1980, 'a') + " Bearer [REDACTED]"},
    };
    for (const auto& c : cases) {
        std::string got = redact_text(c.in);
        EXPECT_EQ(got.size(), c.out.size()) << c.in.size();
        EXPECT_EQ(got, c.out) << c.in.size();
    }
    EXPECT_EQ(redact_text(a2000 + "b").size(), 2003u);
}

TEST(RedactJson, SensitiveMembersAreReplacedWhole) {
    const Json in = {
        {"Authorization", "Bearer abc"},
        {"userId", 42},
        {"code", {{"nested", "a@b.io"}}},
        {"e-mail", "write to a@b.io"},
        {"access-token", "visible"},
        {"accessTokenExpiry", 5},
        {"list", {"a@b.io", 1, nullptr, true, 2.5}},
        {"ok", {{"SET-COOKIE", {1, 2}}, {"displayName", nullptr}}},
    };
    const Json expected = {
        {"Authorization", "[REDACTED]"},
        {"userId", "[REDACTED]"},
        {"code", "[REDACTED]"},
        {"e-mail", "write to [REDACTED]"},
        {"access-token", "visible"},
        {"accessTokenExpiry", 5},
        {"list", {"[REDACTED]", 1, nullptr, true, 2.5}},
        {"ok", {{"SET-COOKIE", "[REDACTED]"}, {"displayName", "[REDACTED]"}}},
    };
    EXPECT_EQ(redact_json(in), expected);
}

TEST(RedactJson, TheTwentyThreeNamesInAnyAsciiCase) {
    const char* names[] = {"code",          "token",         "email",           "passwd",
                           "cookie",        "secret",        "apikey",          "userid",
                           "api_key",       "user_id",       "password",        "sessionid",
                           "set-cookie",    "session_id",    "accesstoken",     "displayname",
                           "access_token",  "refreshtoken",  "database_url",    "refresh_token",
                           "authorization", "client_secret", "connectionstring"};
    for (const char* n : names) {
        std::string upper(n);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(is_sensitive_member_name(n)) << n;
        EXPECT_TRUE(is_sensitive_member_name(upper)) << upper;
    }
    for (const char* n :
         {"tokens", "token ", "access-token", "accessTokenExpiry", "", "cod",
          "C\xc3\x96"
          "DE",
          "\xe2\x84\xaaode" /* Kelvin sign */, "client-secret", "connection_string"}) {
        EXPECT_FALSE(is_sensitive_member_name(n)) << n;
    }
    EXPECT_TRUE(is_sensitive_member_name("RefreshToken"));
}

// `value` wrapped in `levels` arrays, so it sits at depth `levels`.
Json nest(Json value, int levels) {
    for (int i = 0; i < levels; ++i) value = Json::array({value});
    return value;
}

TEST(RedactJson, ValuesElevenLevelsDownBecomeTheDepthMarker) {
    EXPECT_EQ(redact_json(nest("a@b.io", 10)), nest("[REDACTED]", 10));
    EXPECT_EQ(redact_json(nest("a@b.io", 11)), nest("[MAX_DEPTH]", 11));
    EXPECT_EQ(redact_json(nest(7, 11)), nest("[MAX_DEPTH]", 11));
    EXPECT_EQ(redact_json(nest(Json{{"k", 1}}, 11)), nest("[MAX_DEPTH]", 11));
    EXPECT_EQ(redact_json(nest(Json{{"k", 1}}, 10)), nest(Json{{"k", "[MAX_DEPTH]"}}, 10));
    // The name check comes first: a sensitive member of a depth-10 object is redacted, not marked.
    EXPECT_EQ(redact_json(nest(Json{{"token", 1}, {"n", 2}}, 10)),
              nest(Json{{"n", "[MAX_DEPTH]"}, {"token", "[REDACTED]"}}, 10));
    for (const Json& v : {Json(nullptr), Json(1), Json("x"), Json::array(), Json{{"a", 1}}}) {
        EXPECT_EQ(redact_json(v, 11), "[MAX_DEPTH]");
        EXPECT_EQ(redact_json(v, 40), "[MAX_DEPTH]");
    }
    EXPECT_EQ(redact_json(Json(3), 10), 3);
}

TEST(RedactText, SafeFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                if (redact_text("x Bearer tok y a@b.io") != "x Bearer [REDACTED] y [REDACTED]")
                    ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The token and address rules on inputs where word boundaries, runs and invalid UTF-8 decide;
// each expected result is what the regular expressions
//   \beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b
//   \b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b
// give (Unicode word characters; invalid UTF-8 matches nothing).
TEST(RedactText, TokenAndAddressRulesMatchTheirExpressions) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"-eyJ-eyJ-eyJ----------.a.b", "-[REDACTED]"},
        {"-eyJ-eyJ-eyJ----------------", "-eyJ-eyJ-eyJ----------------"},
        {"xeyJabcdefghij.a.b", "xeyJabcdefghij.a.b"},
        {"_eyJabcdefghij.a.b", "_eyJabcdefghij.a.b"},
        {"\xc3\xa9" "eyJabcdefghij.a.b", "\xc3\xa9" "eyJabcdefghij.a.b"},
        {"\xff" "eyJabcdefghij.a.b", "\xff" "[REDACTED]"},
        {"eyJabcdefghij.a.b-", "[REDACTED]-"},
        {"eyJabcdefghij.a.b--c", "[REDACTED]"},
        {"eyJabcdefghij.a.b\xc3\xa9", "eyJabcdefghij.a.b\xc3\xa9"},
        {"eyJabcdefghij.a.-\xc3\xa9", "[REDACTED]\xc3\xa9"},
        {"eyJabcdefghij.a.--", "eyJabcdefghij.a.--"},
        {"eyJabcdefghij..b", "eyJabcdefghij..b"},
        {"eyJeyJabcdefghij.a.b", "[REDACTED]"},
        {"eyJabcdefghij.a.b.c.d", "[REDACTED].c.d"},
        {"a.b.c@d.e.fg1.hi", "[REDACTED]"},
        {"a@b.cd-ef", "[REDACTED]-ef"},
        {"a@b.cd_ef", "a@b.cd_ef"},
        {"a@b.c\xc3\xa9", "a@b.c\xc3\xa9"},
        {"a@b.cd\xc3\xa9", "a@b.cd\xc3\xa9"},
        {"a@b.cd\xff", "[REDACTED]\xff"},
        {".a@b.cd", ".[REDACTED]"},
        {"x.a@b.cd", "[REDACTED]"},
        {"\xc3\xa9" ".a@b.cd", "\xc3\xa9" "[REDACTED]"},
        {"%a@b.cd", "%[REDACTED]"},
        {"a@@b.cd", "a@@b.cd"},
        {"a@b@c.de", "a@[REDACTED]"},
        {"a@b.cd.e1", "[REDACTED].e1"},
        {"a@-.cd", "[REDACTED]"},
        {"Z\x80" "_%0@x.io", "Z\x80" "[REDACTED]"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_text(c.in), c.out) << c.in;
}

// The character tests look at one character, not the rest of the text; every result must stay
// what the rules gave before. Inputs are made of pieces where the rules decide: word and
// non-word characters on both sides of ASCII, white space in and out of ASCII, invalid and cut
// UTF-8, and the heads of tokens, addresses, bearer words and query names.
TEST(RedactText, AgreesWithTheEarlierRulesOnMixedInput) {
    const std::vector<std::string> pieces = {
        "a", "Z", "0", "_", "-", ".", "@", "%", "+", "=", "/", "~", " ", "\t", "\n", "?", "&", "#", ";",
        "eyJ", "eyJabcdefghij", ".a", "Bearer", "bEaReR", "x@y.io", "a.b", "io", "code=", "token=",
        "Cookie", ":", "state=", "fn@quillmar-app:", "@localhost",
        "[REDACTED]", "é", "e\u0301",  // a combining acute accent (a mark, not a word character)
        "\u0301", "İ", "ǅ", "\u2160", "\u0660", "\U0001D7D8", "\u00b7", "\u02bc", "\u200d", "\ufeff",
        "\u00a0", "\u3000", "\u2028", "\u180e", "\u200b", "\u1680", "\U0001F600", "\xff", "\x80", "\xc3",
        "\xe2\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x9f\x98",
    };
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 40);
    for (int i = 0; i < 40'000; ++i) {
        std::string in;
        for (int k = count(rng); k > 0; --k) in += pieces[piece(rng)];
        // The rules added since only replace more: applied to the reference's result, they give ours.
        const std::string out = redact_text(in);
        ASSERT_EQ(out, redact_text(redact_before::redact_text(in))) << ::testing::PrintToString(in);
        // What the writer keeps, the export's check lets through.
        ASSERT_EQ(redactable_part(out), std::nullopt) << ::testing::PrintToString(in);
    }
}

TEST(RedactText, AgreesWithTheEarlierRulesOnLongShapes) {
    auto repeat = [](std::string_view unit, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i) s += unit;
        return s;
    };
    const std::string jwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl";
    const std::vector<std::string> shapes = {
        repeat("é.", 3000) + "@",
        repeat("é.", 3000) + "@x.io",
        "x@" + repeat("é.", 3000) + "io",
        repeat("éeyJ", 3000),
        repeat("éeyJ", 3000) + jwt,
        repeat("-" + jwt + "é", 200),
        repeat("éBearer\u3000", 2000) + "tok",
        repeat("\u180eBearer\u00a0x ", 500),
        repeat("e\u0301a@b.io ", 500),
        repeat("İ" + jwt, 200),
        repeat("\xffx@y.io\xc3", 500),
        jwt + "\xe2\x80",  // a cut character at the end of the text
        "é" + jwt,
        jwt + "é",
        "\xc3" + jwt,
    };
    for (const std::string& in : shapes) {
        EXPECT_EQ(redact_text(in), redact_before::redact_text(in)) << in.substr(0, 40);
    }
}

TEST(RedactText, SensitiveQueryParameterValues) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"GET https://h/cb?code=4/0AbC-x&state=s1 failed", "GET https://h/cb?code=[REDACTED]&state=[REDACTED] failed"},
        {"https://h/#access_token=abc&token_type=bearer", "https://h/#access_token=[REDACTED]&token_type=bearer"},
        {"https://h/?a=1&Refresh_Token=r;x", "https://h/?a=1&Refresh_Token=[REDACTED];x"},
        {"\"https://h/?token=t\"", "\"https://h/?token=[REDACTED]\""},
        {"(https://h/?client_secret=s) and <https://h/?email=e>", "(https://h/?client_secret=[REDACTED]) and <https://h/?email=[REDACTED]>"},
        {"https://h/?userId=1&password=p%20q&apikey=k", "https://h/?userId=[REDACTED]&password=[REDACTED]&apikey=[REDACTED]"},
        {"https://h/?email=a@b.io", "https://h/?email=[REDACTED]"},  // the address rule first
        {"https://h/?code=&token=[REDACTED]", "https://h/?code=&token=[REDACTED]"},
        {"https://h/?codes=1&access-token=2&xcode=3", "https://h/?codes=1&access-token=2&xcode=3"},
        {"exit code=3, token=abc", "exit code=3, token=abc"},  // not a query: no ?, &, # or ;
        {"https://h/?code", "https://h/?code"},
        {"??&&##code=v", "??&&##code=[REDACTED]"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_text(c.in), c.out) << c.in;
    EXPECT_EQ(redactable_part("x?token=abc"), "sensitive query parameter");
    EXPECT_EQ(redactable_part("x?token=[REDACTED]&code=&other=1"), std::nullopt);
}

// The names sign-in flows and signed links carry secrets under, a Cookie header quoted in a
// text, and an address of a host without a domain; what only looks like them stays.
TEST(RedactText, SignInQueryNamesCookieHeadersAndLocalAddresses) {
    const InOut cases[] = {
        {"https://h/cb?id_token=a&authorizationCode=b&exchangeCode=c",
         "https://h/cb?id_token=[REDACTED]&authorizationCode=[REDACTED]&exchangeCode=[REDACTED]"},
        {"?code_verifier=v&PkceVerifier=w&state=s&session=t",
         "?code_verifier=[REDACTED]&PkceVerifier=[REDACTED]&state=[REDACTED]&session=[REDACTED]"},
        {"https://cdn/x.png#key=k;sig=s&signature=x&jwt=j&AUTH=a",
         "https://cdn/x.png#key=[REDACTED];sig=[REDACTED]&signature=[REDACTED]&jwt=[REDACTED]&AUTH=[REDACTED]"},
        {"?keys=1&signed=2&author=3&states=4&sessions=5", "?keys=1&signed=2&author=3&states=4&sessions=5"},
        {"Cookie: sid=abc; theme=dark", "Cookie: [REDACTED]"},
        {"set-cookie:sid=abc; Path=/\r\nHost: h", "set-cookie:[REDACTED]\r\nHost: h"},
        {"sent {\"Cookie: a=b\", \"Accept: */*\"}", "sent {\"Cookie: [REDACTED]\", \"Accept: */*\"}"},
        {"cookie\t:\tx=1", "cookie\t:\t[REDACTED]"},
        {"Cookie: [REDACTED]", "Cookie: [REDACTED]"},
        {"Cookie:", "Cookie:"},
        {"Cookies: 3 kept", "Cookies: 3 kept"},
        {"xCookie: a=b", "xCookie: a=b"},
        {"user@localhost", "[REDACTED]"},
        {"write to root@intranet.", "write to [REDACTED]."},
        {"postgres://admin@db-1:5432/x", "postgres://[REDACTED]:5432/x"},
        // A stack frame of WebKit's script engine: a function, "@" and the script's URL.
        {"render@quillmar-app://localhost/assets/index-4f2a.js:12:40",
         "render@quillmar-app://localhost/assets/index-4f2a.js:12:40"},
        {"run@blob:quillmar-app://localhost/5e1b:1:2", "run@blob:quillmar-app://localhost/5e1b:1:2"},
        {"forEach@[native code]", "forEach@[native code]"},
        {"react@18.2.0 and ws@8", "react@18.2.0 and ws@8"},  // package versions
        {"user@example.c", "user@example.c"},                // a one-letter top-level part, as before
        {"user@host_name", "user@host_name"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_text(c.in), c.out) << c.in;
    EXPECT_TRUE(is_sensitive_query_name("authorizationCode"));
    EXPECT_FALSE(is_sensitive_member_name("state")) << "a context member of that name stays readable";
}

// A cut never leaves the start of something the rules replace: the text ends before it.
TEST(RedactText, TheCutLeavesNoHalfOfASecret) {
    const std::string ell = "\u2026";
    const InOut cases[] = {
        // "?code=[REDACTED]" cut inside the marker.
        {std::string(1993, 'a') + "?code=tok", std::string(1993, 'a') + "?code" + ell},
        // A stack frame cut inside the script's scheme would read as an address.
        {std::string(1995, 'a') + " fn@quillmar-app://x", std::string(1995, 'a') + " " + ell},
        {std::string(1990, 'a') + " Cookie: a=b c=d", std::string(1990, 'a') + " Cookie" + ell},
    };
    for (const auto& c : cases) {
        const std::string got = redact_text(c.in);
        EXPECT_EQ(got, c.out) << c.in.substr(1980);
        EXPECT_EQ(redactable_part(got), std::nullopt) << got.substr(1980);
    }
}

// A stack keeps its lines: each is redacted on its own, and nothing is cut.
TEST(RedactLines, EachLineOnItsOwnWithItsLineEnd) {
    const InOut cases[] = {
        {"Error: sign-in failed for a@b.io\n    at signIn (quillmar-app://localhost/a.js?code=c:3:9)\n",
         "Error: sign-in failed for [REDACTED]\n    at signIn (quillmar-app://localhost/a.js?code=[REDACTED])\n"},
        {"Cookie: s=1\nnext line", "Cookie: [REDACTED]\nnext line"},
        {"\n\nBearer abc\n", "\n\nBearer [REDACTED]\n"},
        {"", ""},
        {"render@quillmar-app://localhost/x.js:1:2\n@quillmar-app://localhost/x.js:3:4",
         "render@quillmar-app://localhost/x.js:1:2\n@quillmar-app://localhost/x.js:3:4"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_lines(c.in), c.out) << c.in;
    std::string frames;
    for (int i = 0; i < 500; ++i) frames += "f" + std::to_string(i) + "@quillmar-app://localhost/x.js:" + std::to_string(i) + ":1\n";
    EXPECT_EQ(redact_lines(frames), frames) << "a long stack is not cut";
}

TEST(RedactText, HostileInputsGiveTheExpectedResult) {
    // Shapes that make a backtracking engine crawl; correctness here, speed in the benchmark.
    std::string dotted;
    for (int i = 0; i < 100'000; ++i) dotted += "a.";
    EXPECT_EQ(redact_text(dotted).size(), 2003u);
    EXPECT_EQ(redact_text(dotted + "@x.io").substr(0, 10), "[REDACTED]");
}

}  // namespace
}  // namespace quillmar::diagnostics
