// Downloads of one image: the texts of each failure, the size limit while the body streams in,
// the temporary file, the slot counter and the slow-download record.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "common/log_records.hpp"
#include "common/art_server.hpp"
#include "common/test_folder.hpp"
#include "common/test_home.hpp"
#include "game_art_cache/artwork_download.hpp"
#include "platform/clock.hpp"

namespace quillmar::game_art_cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ArtServer;

// Drives download_artwork_file against a local ArtServer and judges each call by the Status it
// returns, the files left under dir_ and the requests the server counted. A test registers its
// routes first, then downloads into dir_, so a stray temporary file shows up in a plain folder
// listing. The count of running downloads is shared by the whole process, which is why TearDown
// requires it to be back at zero: a slot left taken would hold up the tests that follow. The
// members depend on their order, since test_folder_ is built from home_ and dir_ refers into
// test_folder_.
class ArtworkDownload : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(art_downloads_in_flight(), 0); }
    testing::TestHome home_;
    testing::FreshState fresh_;
    testing::TestFolder test_folder_{home_.root()};
    const fs::path& dir_ = test_folder_.path();
};

// Announces `length` bytes and sends `sent` of them.
ArtServer::Route announced_length(std::size_t length, std::size_t sent) {
    // Captures by value, because the server runs this handler after announced_length has returned
    // and its parameters are gone.
    return [=](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(length, "image/jpeg", [=](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // With length 1000 and sent 500, the call at offset 0 writes 500 bytes and the call at
            // offset 500 ends the body 500 bytes short. When sent equals length, the server stops
            // asking before this line can apply.
            if (offset >= sent) return false;  // closes the connection short of the announced length
            // Pieces of at most 64 KiB keep the 1 GiB route from building its body in memory.
            const std::string chunk(std::min<std::size_t>(65536, sent - offset), 'b');
            return sink.write(chunk.data(), chunk.size());
        });
    };
}

TEST_F(ArtworkDownload, WritesTheBodyAsReceivedWithTheUserAgent) {
    ArtServer server;
    // The explicit length of 24 is needed because the third byte is a NUL; without it the string
    // would end after two bytes.
    const std::string bytes("\xff\xd8\x00 not even an image \x00\xff", 24);
    server.route("/a.jpg", ArtServer::image(bytes));
    const fs::path target = dir_ / "game" / "cover.jpg";  // the parent folder is made too

    ASSERT_TRUE(download_artwork_file(server.url("/a.jpg"), target).ok());
    EXPECT_EQ(testing::read_file(target), bytes);
    EXPECT_EQ(server.user_agents(), std::vector<std::string>{"Quillmar/1.0 (desktop; artwork cache)"});
    // A single name also proves that no temporary file stayed beside the cover.
    EXPECT_EQ(testing::entry_names(target.parent_path()), std::vector<std::string>{"cover.jpg"});
}

TEST_F(ArtworkDownload, FailuresLeaveNoFileAndNameTheirCause) {
    ArtServer server;
    server.route("/missing.jpg", ArtServer::image("gone", 404));
    server.route("/odd.jpg", ArtServer::image("?", 599));
    server.route("/redirect.jpg", ArtServer::image("", 302));
    // The limit is inclusive: 15728640 bytes (15 MiB) are stored, one byte more is refused.
    server.route("/exact.jpg", ArtServer::image(std::string(kArtworkMaxBytes, 'x')));
    server.route("/over.jpg", ArtServer::image(std::string(kArtworkMaxBytes + 1, 'x')));
    // The expected text names 1073741824 bytes, the announced length, so the refusal rests on the
    // header and not on a count of received bytes.
    server.route("/huge.jpg", announced_length(1ull << 30, 1ull << 30));
    // Kept out of the table below because only the start of its error text is fixed.
    server.route("/short.jpg", announced_length(1000, 500));
    server.route("/empty.jpg", ArtServer::image(""));
    const std::string base = server.url("");

    struct Case {
        std::string path;
        std::optional<std::string> error;  // none: the file is written
        // Compared only when error is empty; an empty body counts as a success and leaves a file
        // of 0 bytes.
        std::size_t size = 0;
    } cases[] = {
        {"/missing.jpg", "HTTP 404 Not Found for " + base + "/missing.jpg"},
        {"/odd.jpg", "HTTP 599 <unknown status code> for " + base + "/odd.jpg"},
        {"/redirect.jpg", "HTTP 302 Found for " + base + "/redirect.jpg"},
        {"/exact.jpg", std::nullopt, kArtworkMaxBytes},
        {"/over.jpg", "Cover file too large (15728641 bytes, max 15728640)."},
        {"/huge.jpg", "Cover file too large (1073741824 bytes, max 15728640)."},
        {"/empty.jpg", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The leading slash must go: joining dir_ with "/missing.jpg" would yield "/missing.jpg"
        // at the file system's root.
        const fs::path target = dir_ / c.path.substr(1);
        Status s = download_artwork_file(base + c.path, target);
        if (c.error) {
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error(), *c.error);
            EXPECT_FALSE(fs::exists(target));
        } else {
            ASSERT_TRUE(s.ok()) << s.error();
            EXPECT_EQ(fs::file_size(target), c.size);
        }
        // Checked for each case, so that a failure path that keeps its slot is named by the trace
        // and not first noticed in TearDown.
        EXPECT_EQ(art_downloads_in_flight(), 0);
    }
    // A body that breaks off is the client's error, and nothing of it stays behind.
    Status cut = download_artwork_file(base + "/short.jpg", dir_ / "short.jpg");
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().starts_with("error reading response body: ")) << cut.error();
    // Only the written files remain: no temporary file of any failed download.
    EXPECT_EQ(testing::entry_names(dir_), (std::vector<std::string>{"empty.jpg", "exact.jpg"}));
}

TEST_F(ArtworkDownload, AnEndlessBodyIsCutOffJustPastTheLimit) {
    ArtServer server;
    // Atomic because the server's thread adds to it while the test's thread reads it.
    std::atomic<std::uint64_t> produced{0};
    server.route("/endless.jpg", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/jpeg", [&](std::size_t, httplib::DataSink& sink) {
            // Ends the stream after about 4 GiB, so a client that failed to hang up would fail the
            // test and not run forever.
            if (produced > (4ull << 30)) return false;
            const std::string chunk(65536, 'e');
            produced += chunk.size();
            return sink.write(chunk.data(), chunk.size());
        });
    });
    Status s = download_artwork_file(server.url("/endless.jpg"), dir_ / "cover.jpg");
    ASSERT_FALSE(s.ok());
    // A chunked reply announces no length, so the limit has to be found while reading. 240 chunks
    // of 65536 bytes make exactly 15728640; the 241st crosses it, and the text still says limit
    // plus one, not the 15794176 bytes produced by then.
    EXPECT_EQ(s.error(), "Cover file too large (15728641 bytes, max 15728640).");
    // What the server got out before the client hung up: socket buffers, not the whole stream.
    EXPECT_LT(produced.load(), 64ull << 20);
    EXPECT_TRUE(testing::entry_names(dir_).empty());
}

TEST_F(ArtworkDownload, ClientErrorsPassOnAndTheTimeLimitHolds) {
    ArtServer server;
    server.hold("/stall.jpg");
    server.route("/stall.jpg", ArtServer::image("late"));
    // No reply has begun when the 300 ms run out, hence the "sending request" prefix and not the
    // "reading response body" one of a body that breaks off.
    Status slow = download_artwork_file(server.url("/stall.jpg"), dir_ / "stall.jpg", {.timeout = 300ms});
    ASSERT_FALSE(slow.ok());
    EXPECT_TRUE(slow.error().starts_with("error sending request: ")) << slow.error();
    EXPECT_FALSE(fs::exists(dir_ / "stall.jpg"));

    // Relies on nothing listening on port 1 of the loopback address, so the connection itself
    // fails.
    Status refused = download_artwork_file("http://127.0.0.1:1/x.jpg", dir_ / "x.jpg");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("error sending request: ")) << refused.error();
    EXPECT_EQ(art_downloads_in_flight(), 0);
}

TEST_F(ArtworkDownload, AFolderThatCannotBeMadeIsAFileSystemError) {
    ArtServer server;
    server.route("/a.jpg", ArtServer::image("img"));
    testing::write_file(dir_ / "blocker", "a file where the game's folder should be");
    Status s = download_artwork_file(server.url("/a.jpg"), dir_ / "blocker" / "cover.jpg");
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(s.error().ends_with("(os error 20)")) << s.error();  // ENOTDIR

    // The folder has an entry in it, so a file cannot be renamed over it and the failure comes
    // after the download itself.
    fs::create_directories(dir_ / "cover.jpg" / "taken");  // a folder the rename cannot replace
    Status r = download_artwork_file(server.url("/a.jpg"), dir_ / "cover.jpg");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().find("(os error ") != std::string::npos) << r.error();
    // Just the two obstacles remain: the temporary file is removed even when the final rename
    // fails.
    EXPECT_EQ(testing::entry_names(dir_), (std::vector<std::string>{"blocker", "cover.jpg"}));
    EXPECT_EQ(art_downloads_in_flight(), 0);
}

TEST_F(ArtworkDownload, AFourthDownloadWaitsForASlot) {
    ArtServer server;
    for (const char* p : {"/1.jpg", "/2.jpg", "/3.jpg"}) {
        server.hold(p);
        server.route(p, ArtServer::image(p));
    }
    server.route("/4.jpg", ArtServer::image("four"));

    std::vector<std::thread> running;
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing is reallocated under them.
    std::vector<Status> results(3);
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        running.emplace_back([&, i] {
            const std::string name = "/" + std::to_string(i + 1) + ".jpg";
            results[i] = download_artwork_file(server.url(name), dir_ / name.substr(1));
        });
    }
    // The three downloads must have reached the server before the counter is read, or the check
    // would race with threads that are still starting.
    ASSERT_TRUE(server.wait_held(3));
    EXPECT_EQ(art_downloads_in_flight(), 3);

    // No slot frees within its attempts: it gives up without asking the server, counter untouched.
    Status gave_up = download_artwork_file(server.url("/4.jpg"), dir_ / "4.jpg", {.wait_attempts = 4, .wait_step = 1ms});
    ASSERT_FALSE(gave_up.ok());
    EXPECT_EQ(gave_up.error(), "Too many parallel artwork downloads.");
    // The slot is taken before any request is sent, so giving up costs the server nothing.
    EXPECT_EQ(server.count("/4.jpg"), 0);
    EXPECT_EQ(art_downloads_in_flight(), 3);

    // With the usual patience it waits, and goes once one of the three is done.
    Status fourth = err("not run");
    std::thread waiter([&] { fourth = download_artwork_file(server.url("/4.jpg"), dir_ / "4.jpg"); });
    // Gives a download that wrongly skipped the queue time to show up at the server. A slow
    // machine can only weaken this check, not make it fail.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server.count("/4.jpg"), 0);
    server.release(1);
    // The join also makes it valid to read `fourth`, which the other thread writes.
    waiter.join();
    EXPECT_TRUE(fourth.ok()) << fourth.error();
    EXPECT_EQ(testing::read_file(dir_ / "4.jpg"), "four");

    // The two downloads still held must be let go before the joins, which would otherwise wait on
    // them.
    server.release(2);
    for (auto& t : running) t.join();
    for (const Status& s : results) EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(art_downloads_in_flight(), 0);
}

TEST_F(ArtworkDownload, ManyThreadsNeverRunMoreThanThree) {
    ArtServer server;
    server.route("/slow.jpg", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(40ms);  // long enough for the threads to meet at the server
        res.set_content("slow", "image/jpeg");
    });
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 9; ++i) {
        threads.emplace_back([&, i] {
            // Each thread has its own target, so the threads share the slots but no file.
            if (download_artwork_file(server.url("/slow.jpg"), dir_ / (std::to_string(i) + ".jpg")).ok()) ++ok;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 9);
    // Exactly three, not just at most three: the nine downloads must also make use of the slots
    // they are allowed.
    EXPECT_EQ(server.max_concurrent(), 3);
    EXPECT_EQ(art_downloads_in_flight(), 0);
}

TEST_F(ArtworkDownload, ASlowSuccessIsLoggedAndNothingElseIs) {
    ASSERT_EQ(testing::start_diagnostics(), "");
    ArtServer server;
    server.route("/a.jpg", ArtServer::image("img"));
    struct Case {
        std::chrono::milliseconds step;  // how far the monotonic clock moves between two readings
        std::string path;
        std::optional<std::uint64_t> logged_ms;
    } cases[] = {
        {2999ms, "/a.jpg", std::nullopt},
        {3000ms, "/a.jpg", 3000},
        {45000ms, "/a.jpg", 45000},
        {45000ms, "/missing.jpg", std::nullopt},  // a failure logs nothing of its own
    };
    testing::LogRecordsSince log({"shell.artcache"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step.count());
        platform::SteadyTime t{};
        // Each reading moves the time on by one step, so a start and an end reading lie exactly
        // one step apart: with 3000 ms they are 3000 and 6000, a duration of 3000. The log begins
        // at that value, and 2999 stays silent. The lambda refers to t, which therefore has to
        // outlive the clock.
        platform::ScopedClock clock({.system_now = {}, .steady_now = [&] { return t += c.step; }});
        // Marks the log anew for each case, so that records of earlier cases are not counted
        // again.
        log.mark();
        (void)download_artwork_file(server.url(c.path), dir_ / ("f" + std::to_string(c.step.count()) + c.path.substr(1)));
        std::vector<Json> recs = log.added();
        if (!c.logged_ms) {
            EXPECT_EQ(recs, std::vector<Json>{});
            continue;
        }
        ASSERT_EQ(recs.size(), 1u);
        const Json& r = recs.back();
        EXPECT_EQ(r["level"], "WARN");
        EXPECT_EQ(r["event"], "artwork_download_slow");
        EXPECT_FALSE(r.contains("error_code"));
        // Compares the whole object, so any further field in the context fails the test.
        EXPECT_EQ(r["context"], (Json{{"durationMs", *c.logged_ms}}));
    }
}

}  // namespace
}  // namespace quillmar::game_art_cache
