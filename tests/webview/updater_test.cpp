// The updater against a loopback feed and download server, with keys made in the test: which
// releases count as updates, what an install does to the program file, and error texts that
// the page's mapping sorts into the right kind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/fake_app.hpp"
#include "common/test_home.hpp"
#include "minisign_fixture.hpp"
#include "common/loopback_server.hpp"
#include "platform/thread.hpp"
#include "support/text.hpp"
#include "webview/updater.hpp"

namespace quillmar::webview {
namespace {

using namespace std::chrono_literals;
using namespace quillmar::testing;

// Contains two of the words that kind_of takes for a network error. An error that quoted the
// feed's URL would therefore be sorted as network whatever its real cause, and the tests expecting
// another kind would fail.
constexpr const char* kFeedPath = "/public/desktop-updater/latest.json";

// The page's reading of an updater error, in its order.
std::string kind_of(const std::string& message) {
    // Lowercased once, so the words searched for below must be in lower case too. The noUpdate
    // test further down compares the message as it came, in full and with its capitals.
    std::string m = support::ascii_lower(message);
    auto has = [&](const char* s) { return m.find(s) != std::string::npos; };
    // Comes first and so wins over the later kinds: a text such as "failed to fetch: timed out" is
    // network, not timeout, and a signature error holding 404 would be network as well.
    if (has("latest.json") || has("desktop-updater") || has("404") || has("not found") || has("failed to fetch") ||
        has("network"))
        return "network";
    if (has("signature") || has("verify")) return "signature";
    if (has("timeout") || has("timed out")) return "timeout";
    if (message == "No update available.") return "noUpdate";
    return "generic";
}

// The signature field carries the entire minisign text in Base64, line breaks included. Notes and
// date are fixed, and the tests expect them back unchanged.
std::string feed_json(const std::string& version, const std::string& url, const std::string& minisig) {
    OrderedJson f;
    f["version"] = version;
    f["date"] = "2026-12-01T10:00:00Z";
    f["notes"] = "Faster sync\nFixes";
    f["url"] = url;
    f["signature"] = support::base64_encode(minisig);
    return support::dump_json(f);
}

struct Updater : ::testing::Test {
    MinisignKeys keys;
    TempDir dir;
    std::filesystem::path target = dir / "quillmar";
    // 204,811 bytes: 200 * 1024 plus the 11 of the closing words. That is far above the 1000-byte
    // limit used in the oversized case.
    const std::string program = std::string(200 * 1024, 'N') + "new program";

    // Runs before each test, so each starts with the old program in a directory of its own. The
    // mode 0750 is set explicitly so that a replacement file created with some other mode is
    // noticed.
    void SetUp() override {
        quillmar::testing::write_file(target, "old program", true);
        ::chmod(target.c_str(), 0750);
    }

    // Version 1.1.0 is the running version that all the tables below are measured against. Install
    // tests need a server here only to fill in the endpoint; their download address comes from the
    // release.
    UpdaterSettings settings(const LoopbackServer& feed) const {
        UpdaterSettings s;
        s.endpoints = {feed.base_url() + kFeedPath};
        s.pubkey = keys.pubkey_setting();
        s.current_version = "1.1.0";
        s.target = target;
        return s;
    }

    // The order of a directory listing is unspecified. That does not matter to the callers, which
    // expect exactly one name.
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        return out;
    }
};

TEST_F(Updater, ReportsOnlyStrictlyNewerReleases) {
    // A pre-release ranks below its own release, so 1.1.0-rc.1 is older than the running 1.1.0,
    // yet 2.0.0-beta.2 is newer because its major number is higher. A leading v does not count:
    // v1.1.0 equals 1.1.0.
    struct Case {
        std::string version;
        bool update;
    } cases[] = {
        {"1.0.9", false}, {"1.1.0", false},      {"1.1.0-rc.1", false}, {"v1.1.0", false},
        {"1.1.1", true},  {"v1.2.0", true},      {"2.0.0-beta.2", true}, {"1.10.0", true},
    };
    for (const auto& c : cases) {
        // The signed comment names the version without the v, for example 1.2.0 for an offered
        // v1.2.0.
        const std::string signed_as = c.version.starts_with('v') ? c.version.substr(1) : c.version;
        // Signing "x" is enough, since a check looks at the signature's comment and does not fetch
        // the program.
        LoopbackServer feed({LoopbackServer::reply(
            200, feed_json(c.version, "https://dl.test/q", keys.sign("x", MinisignKeys::release(signed_as))))});
        auto r = check_for_update(settings(feed), 5s);
        // Having no update is a success with an empty optional, not an error. Hence the two
        // levels: r tells whether the check worked, *r whether it found something.
        ASSERT_TRUE(r) << c.version << ": " << r.error();
        EXPECT_EQ(r->has_value(), c.update) << c.version;
        if (c.update) {
            // The version is reported as the feed wrote it, with its v if it had one.
            EXPECT_EQ((*r)->version, c.version);
            EXPECT_EQ((*r)->notes, "Faster sync\nFixes");
            EXPECT_EQ((*r)->date, "2026-12-01T10:00:00Z");
        }
        ASSERT_EQ(feed.requests().size(), 1u);
        EXPECT_TRUE(feed.requests()[0].starts_with(std::string("GET ") + kFeedPath + " HTTP/1.1\r\n"));
    }
}

// The feed is not signed; its version counts only where the signature names the same one, so an
// older signed build cannot come back under a newer number.
TEST_F(Updater, AnOfferCountsOnlyAsTheVersionItsSignatureNames) {
    // MinisignKeys::comment with an empty second text gives a comment that verifies, so those
    // cases get as far as the version rules. Two differing texts give one whose signature fails,
    // and that is reported before any version is compared.
    struct Case {
        const char* name;
        std::string version;
        std::string minisig;
        const char* error_part;  // null: offered
    } cases[] = {
        {"signed as offered", "1.2.0", keys.sign("x", MinisignKeys::release("1.2.0")), nullptr},
        {"a v before the offered version", "v1.2.0", keys.sign("x", MinisignKeys::release("1.2.0")), nullptr},
        {"among minisign's own fields", "1.2.0",
         keys.sign("x", MinisignKeys::comment("timestamp:1765000000 file:q version:1.2.0 hashed", "")), nullptr},
        {"an older build offered as newer", "9.9.9", keys.sign("x", MinisignKeys::release("1.0.0")),
         "signed for version 1.0.0, not 9.9.9"},
        {"a newer build under another number", "1.2.0", keys.sign("x", MinisignKeys::release("1.3.0")),
         "signed for version 1.3.0"},
        {"no version signed", "1.2.0", keys.sign("x", MinisignKeys::comment("timestamp:1765000000\tfile:q", "")),
         "names no version"},
        {"two versions signed", "1.2.0",
         keys.sign("x", MinisignKeys::comment("version:1.2.0 version:1.0.0", "")), "names no version"},
        {"a version that is none", "1.2.0", keys.sign("x", MinisignKeys::release("1.2")), "names no version"},
        {"the version edited after signing", "9.9.9",
         keys.sign("x", MinisignKeys::comment("version:9.9.9", "version:1.0.0")), "trusted comment's signature"},
        {"signed by another key", "1.2.0", MinisignKeys().sign("x", MinisignKeys::release("1.2.0")),
         "another key"},
        {"not a signature", "1.2.0", "not a minisig", "malformed"},
    };
    for (const auto& c : cases) {
        LoopbackServer feed({LoopbackServer::reply(200, feed_json(c.version, "https://dl.test/q", c.minisig))});
        auto r = check_for_update(settings(feed), 5s);
        if (!c.error_part) {
            ASSERT_TRUE(r) << c.name << ": " << r.error();
            EXPECT_TRUE(r->has_value()) << c.name;
            continue;
        }
        ASSERT_FALSE(r) << c.name;
        EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
        // "signed for version 1.0.0, not 9.9.9" holds neither "signature" nor "verify", so the
        // message must carry one of these words elsewhere, and none of the network words, to be
        // sorted correctly.
        EXPECT_EQ(kind_of(r.error()), "signature") << c.name << ": " << r.error();
    }
}

// An empty 204 reply is not parsed as JSON; it ends like a feed whose version is not newer.
TEST_F(Updater, NoContentMeansNoUpdate) {
    LoopbackServer feed({LoopbackServer::reply(204, "")});
    auto r = check_for_update(settings(feed), 5s);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->has_value());
}

TEST_F(Updater, CheckFailuresKeepTheirKindAndNeverNameTheFeed) {
    // Only the 404 counts as network; a 500 or an unusable body is generic. In the time-out case
    // the head announces 10 body bytes that do not come while the script pauses for 3000 ms.
    struct Case {
        const char* name;
        LoopbackServer::Script script;
        const char* kind;
    } cases[] = {
        {"not found", LoopbackServer::reply(404, "nope"), "network"},
        {"server error", LoopbackServer::reply(500, "oops"), "generic"},
        {"not JSON", LoopbackServer::reply(200, "<html>"), "generic"},
        {"no version", LoopbackServer::reply(200, R"({"url":"https://dl.test/q","signature":"eA=="})"), "generic"},
        {"bad version", LoopbackServer::reply(200, feed_json("1.2", "https://dl.test/q", "x")), "generic"},
        {"plain http elsewhere", LoopbackServer::reply(200, feed_json("1.2.0", "http://dl.test/q", "x")), "generic"},
        {"time-out", {{LoopbackServer::head(200, 10), 3000ms}}, "timeout"},
    };
    for (auto& c : cases) {
        LoopbackServer feed({c.script});
        const auto started = std::chrono::steady_clock::now();
        auto r = check_for_update(settings(feed), 400ms);
        ASSERT_FALSE(r) << c.name;
        // For the generic and timeout kinds this also shows that the feed's path is absent from
        // the message, since kind_of would have answered network.
        EXPECT_EQ(kind_of(r.error()), c.kind) << c.name << ": " << r.error();
        EXPECT_EQ(r.error().find("127.0.0.1"), std::string::npos) << r.error();
        // Lies between the 400 ms limit and the server's 3000 ms pause, so passing means the
        // client gave up by itself and did not wait for the server. The time is taken before the
        // server is destroyed at the end of the round.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << c.name;
    }
}

TEST_F(Updater, UnreachableFeedIsANetworkError) {
    std::string url;
    {
        // The server lives just long enough to lend its address. After this block nothing listens
        // there, so the check meets a failed connection, not an HTTP answer.
        LoopbackServer gone({});
        url = gone.base_url();
    }
    // No target is set, as a check does not touch the program file.
    UpdaterSettings s;
    s.endpoints = {url + kFeedPath};
    s.pubkey = keys.pubkey_setting();
    s.current_version = "1.1.0";
    auto r = check_for_update(s, 2s);
    ASSERT_FALSE(r);
    EXPECT_EQ(kind_of(r.error()), "network") << r.error();
}

TEST_F(Updater, NothingIsOfferedWithoutAKeyToVerifyIt) {
    LoopbackServer feed({LoopbackServer::reply(200, feed_json("9.0.0", "https://dl.test/q", keys.sign("x")))});
    auto s = settings(feed);
    // The version offered is newer, so the missing key is what stops it. The zero connections
    // below show that the key is examined before the feed is asked.
    s.pubkey.clear();
    auto r = check_for_update(s, 5s);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("not configured"), std::string::npos);
    EXPECT_EQ(feed.connections(), 0);
}

// Records what a download reports. The callbacks from sink() hold a pointer to this object, so it
// has to stay in place until the download call has returned.
struct Events {
    std::vector<std::string> names;
    std::optional<std::uint64_t> length;
    std::uint64_t received = 0;
    DownloadEvents sink() {
        DownloadEvents e;
        e.started = [this](std::optional<std::uint64_t> l) {
            names.push_back("Started");
            length = l;
        };
        e.progress = [this](std::uint64_t n) {
            // Consecutive progress calls are stored as one name, because the number of chunks
            // depends on how the data arrives. Started, three chunks and Finished give three
            // names, while received still adds up every chunk. The empty() test must come first,
            // as back() needs an element.
            if (names.empty() || names.back() != "Progress") names.push_back("Progress");
            received += n;
        };
        e.finished = [this] { names.push_back("Finished"); };
        return e;
    }
};

TEST_F(Updater, AGoodSignatureReplacesTheProgramFileInPlace) {
    for (bool prehashed : {true, false}) {
        // The first round has installed the new program, so the second needs the old content and
        // mode back to prove anything.
        quillmar::testing::write_file(target, "old program");
        ::chmod(target.c_str(), 0750);
        LoopbackServer download({LoopbackServer::reply(200, program)});
        // The release holds the plain minisign text, not the feed's Base64. Its version must equal
        // the one in the signed comment, so the default signing options have to name 1.2.0 as
        // well.
        UpdateRelease release{"1.2.0", std::nullopt, std::nullopt, download.base_url() + "/q-1.2.0",
                              keys.sign(program, prehashed ? MinisignKeys::Options{} : MinisignKeys::legacy())};
        Events ev;
        // The install gets its address from the release; this server only satisfies settings().
        LoopbackServer unused({});
        Status s = download_and_install_update(settings(unused), release, 10s, ev.sink());
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(quillmar::testing::read_file(target), program);
        struct stat st{};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask drops the file type bits that stat returns along with the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0750u) << "the program keeps its mode";
        EXPECT_EQ(ev.names, (std::vector<std::string>{"Started", "Progress", "Finished"}));
        EXPECT_EQ(ev.length, program.size());
        EXPECT_EQ(ev.received, program.size());
        // The program alone remains, so whatever the install wrote beside it has been renamed or
        // removed.
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{"quillmar"});
    }
}

TEST_F(Updater, NothingIsInstalledUnlessTheDownloadIsWholeAndSigned) {
    const MinisignKeys other;
    const std::string half = program.substr(0, program.size() / 2);
    // Two cases send the same half, 102,405 of 204,811 bytes. With a length announced, the early
    // end shows as a network error and Finished is not reported. Without one, closing the
    // connection is a normal end, so the download finishes and only the signature reveals the
    // loss.
    struct Case {
        const char* name;
        LoopbackServer::Script script;
        std::string minisig;
        const char* kind;
        bool finished;  // the download itself completed
    } cases[] = {
        {"signature of other bytes", LoopbackServer::reply(200, program), keys.sign(program + "x"), "signature", true},
        // The trusted comment is checked before the download: nothing is fetched.
        {"signed by another key", LoopbackServer::reply(200, program), other.sign(program), "signature", false},
        {"edited trusted comment", LoopbackServer::reply(200, program),
         keys.sign(program, MinisignKeys::comment("file:evil version:1.2.0", "file:q version:1.2.0")), "signature",
         false},
        {"malformed signature", LoopbackServer::reply(200, program), "not a minisig", "signature", false},
        {"truncated download", {{LoopbackServer::head(200, program.size()) + half, {}}}, keys.sign(program), "network",
         false},
        {"truncated without a length",
         {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + half, {}}}, keys.sign(program), "signature", true},
        {"not found", LoopbackServer::reply(404, "no"), keys.sign(program), "network", false},
        {"time-out", {{LoopbackServer::head(200, program.size()) + half, 3000ms}}, keys.sign(program), "timeout", false},
    };
    for (auto& c : cases) {
        // Restored for each case, so that a wrong install in one of them cannot show up as a
        // failure of the next.
        quillmar::testing::write_file(target, "old program");
        LoopbackServer download({c.script});
        UpdateRelease release{"1.2.0", std::nullopt, std::nullopt, download.base_url() + "/q-1.2.0", c.minisig};
        Events ev;
        LoopbackServer unused({});
        const auto started = std::chrono::steady_clock::now();
        Status s = download_and_install_update(settings(unused), release, 500ms, ev.sink());
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(kind_of(s.error()), c.kind) << c.name << ": " << s.error();
        EXPECT_EQ(s.error().find("127.0.0.1"), std::string::npos) << s.error();
        EXPECT_EQ(quillmar::testing::read_file(target), "old program") << c.name;
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{"quillmar"}) << c.name << ": no partial file is left";
        // The empty() test covers the cases refused before the download, which report no events at
        // all.
        EXPECT_EQ(!ev.names.empty() && ev.names.back() == "Finished", c.finished) << c.name;
        // The stalled case has a 500 ms limit against a 3000 ms pause, so this bound fails if the
        // install waits for the server.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms) << c.name;
    }
}

// The install checks the signed version itself, whatever release it is handed, before a byte is
// downloaded.
TEST_F(Updater, AnInstallRefusesAnOlderOrMislabelledBuild) {
    // In the first case the comment names another version than the release. In the other two both
    // agree, so the comparison with the running 1.1.0 has to refuse them; an equal version is
    // refused like an older one.
    struct Case {
        const char* name;
        std::string version;
        std::string signed_as;
        const char* error_part;
    } cases[] = {
        {"older build offered as newer", "9.9.9", "1.0.0", "signed for version 1.0.0, not 9.9.9"},
        {"older build as itself", "1.0.0", "1.0.0", "version 1.0.0 is not newer than the running 1.1.0"},
        {"the running version again", "1.1.0", "1.1.0", "not newer than the running 1.1.0"},
    };
    for (const auto& c : cases) {
        LoopbackServer download({LoopbackServer::reply(200, program)});
        UpdateRelease release{c.version, std::nullopt, std::nullopt, download.base_url() + "/q",
                              keys.sign(program, MinisignKeys::release(c.signed_as))};
        LoopbackServer unused({});
        Status s = download_and_install_update(settings(unused), release, 5s, {});
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.error().find(c.error_part), std::string::npos) << c.name << ": " << s.error();
        EXPECT_EQ(kind_of(s.error()), "signature") << c.name << ": " << s.error();
        // Shows that the refusal comes before the download; the error text alone could also have
        // come after it.
        EXPECT_EQ(download.connections(), 0) << c.name;
        EXPECT_EQ(quillmar::testing::read_file(target), "old program") << c.name;
        EXPECT_EQ(files_in_dir(), std::vector<std::string>{"quillmar"}) << c.name;
    }
}

TEST_F(Updater, AnOversizedDownloadStopsAtTheLimit) {
    LoopbackServer download({LoopbackServer::reply(200, program)});
    LoopbackServer unused({});
    auto s = settings(unused);
    // The program is about 200 times this size and correctly signed, so nothing but the limit can
    // refuse it.
    s.max_download_bytes = 1000;
    UpdateRelease release{"1.2.0", std::nullopt, std::nullopt, download.base_url() + "/q", keys.sign(program)};
    Status r = download_and_install_update(s, release, 5s, {});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("larger than the limit"), std::string::npos) << r.error();
    EXPECT_EQ(quillmar::testing::read_file(target), "old program");
}

// ---- through the page's commands -----------------------------------------------------------

TEST_F(Updater, PageChecksThenDownloadsWithProgressOverItsChannel) {
    // Started before the feed, because the feed's JSON has to contain this server's address.
    LoopbackServer download({LoopbackServer::reply(200, program)});
    LoopbackServer feed({LoopbackServer::reply(200, feed_json("v1.2.0", download.base_url() + "/q", keys.sign(program)))});
    auto state = make_updater(settings(feed));
    quillmar::testing::FakeApp app({updater_plugin(state)});

    auto checked = app.call("plugin:updater|check", Json{{"timeout", 25000}});
    ASSERT_EQ(checked.status, 200) << checked.body;
    const Json u = checked.json();
    EXPECT_EQ(u["version"], "v1.2.0");
    EXPECT_EQ(u["currentVersion"], "1.1.0");
    EXPECT_EQ(u["body"], "Faster sync\nFixes");
    EXPECT_EQ(u["date"], "2026-12-01T10:00:00Z");
    // The page hands this number back to say which found update it wants installed, so check and
    // install must go through the same updater state.
    ASSERT_TRUE(u["rid"].is_number_unsigned());

    // The channel is named in capitals in the argument, but its events arrive under the lower-case
    // name __channel__:7.
    auto installed = app.call("plugin:updater|download_and_install",
                              Json{{"onEvent", "__CHANNEL__:7"}, {"rid", u["rid"]}, {"timeout", 600000}});
    ASSERT_EQ(installed.status, 200) << installed.body;
    EXPECT_TRUE(installed.json().is_null());
    EXPECT_EQ(quillmar::testing::read_file(target), program);

    const auto messages = app.events("__channel__:7");
    // Started, at least one Progress and Finished. With fewer, the front, back and loop checks
    // below would prove little.
    ASSERT_GE(messages.size(), 3u);
    const std::string length = std::to_string(program.size());
    // Compares the raw text sent to the window, key order included; the next check compares the
    // same event as parsed JSON.
    EXPECT_EQ(app.fake->windows.at("main").messages.front(),
              R"({"event":"__channel__:7","payload":{"data":{"contentLength":)" + length +
                  R"(},"event":"Started"}})");
    EXPECT_EQ(messages.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", program.size()}}}}));
    EXPECT_EQ(messages.back(), (Json{{"event", "Finished"}}));
    std::uint64_t sum = 0;
    // Leaves out the first and last message. Writing i + 1 < size() avoids subtracting from an
    // unsigned size. Each chunkLength is the size of one chunk, not a running total, so the sum
    // must equal the file size.
    for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
        EXPECT_EQ(messages[i]["event"], "Progress");
        sum += messages[i]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, program.size());
}

// A system out of threads: the check and the install are answered with the reason, and the
// program file stays as it was.
TEST_F(Updater, WithoutAThreadACallSaysWhy) {
    LoopbackServer download({LoopbackServer::reply(200, program)});
    LoopbackServer feed({LoopbackServer::reply(200, feed_json("v1.2.0", download.base_url() + "/q", keys.sign(program)))});
    quillmar::testing::FakeApp app({updater_plugin(make_updater(settings(feed)))});
    // Has to succeed while threads can still be started, because the install below needs a real
    // rid.
    auto checked = app.call("plugin:updater|check", Json::object());
    ASSERT_EQ(checked.status, 200) << checked.body;

    // From here to the end of the test every thread start fails with this error. The object must
    // stay in scope during the calls; once it is gone the replacement no longer applies.
    platform::ScopedThreadStarter none([](const std::string&, std::size_t, std::function<void()>) {
        return Status(err("Resource temporarily unavailable (os error 11)"));
    });
    const std::pair<const char*, Json> calls[] = {
        {"check", Json::object()},
        {"download_and_install", Json{{"onEvent", "__CHANNEL__:7"}, {"rid", checked.json()["rid"]}}},
    };
    // Both commands must answer with status 400 and a JSON string that names the command and
    // passes on the system's reason, so the page gets a reply instead of waiting.
    for (const auto& [name, args] : calls) {
        auto r = app.call(std::string("plugin:updater|") + name, args);
        EXPECT_EQ(r.status, 400) << name;
        EXPECT_EQ(r.json(), "Command " + std::string(name) +
                                " could not run: no thread could be started for it (Resource temporarily "
                                "unavailable (os error 11))");
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole program, some 200 KB.
    EXPECT_TRUE(quillmar::testing::read_file(target) == "old program") << "the program file was replaced";
}

TEST_F(Updater, PageCallsWithBadArgumentsOrUnusedCommands) {
    LoopbackServer feed({LoopbackServer::reply(204, "")});
    quillmar::testing::FakeApp app({updater_plugin(make_updater(settings(feed)))});

    // A check without a timeout is accepted, and no update reaches the page as null with status
    // 200.
    auto none = app.call("plugin:updater|check", Json::object());
    ASSERT_EQ(none.status, 200) << none.body;
    EXPECT_TRUE(none.json().is_null());

    // The call with rid 1 and a bad onEvent is answered about onEvent although no update was
    // found, so the channel is examined before the rid is looked up. A missing rid and an unknown
    // one, such as 99, give different errors. Downloading and installing exist only as one joint
    // command.
    struct Case {
        const char* command;
        Json args;
        std::string error_part;
    } cases[] = {
        {"plugin:updater|check", Json{{"timeout", -5}}, "timeout"},
        {"plugin:updater|check", Json{{"timeout", "soon"}}, "timeout"},
        {"plugin:updater|download_and_install", Json{{"rid", 1}, {"onEvent", "7"}}, "onEvent"},
        {"plugin:updater|download_and_install", Json{{"onEvent", "__CHANNEL__:7"}}, "rid"},
        {"plugin:updater|download_and_install", Json{{"rid", 99}, {"onEvent", "__CHANNEL__:7"}}, "Unknown update"},
        {"plugin:updater|download", Json::object(), "Command download not found"},
        {"plugin:updater|install", Json::object(), "Command install not found"},
    };
    for (const auto& c : cases) {
        auto r = app.call(c.command, c.args);
        EXPECT_EQ(r.status, 400) << c.command << " " << c.args.dump();
        // The error body is a JSON string, so it is decoded before the search.
        EXPECT_NE(r.json().get<std::string>().find(c.error_part), std::string::npos) << r.body;
    }
}

}  // namespace
}  // namespace quillmar::webview
