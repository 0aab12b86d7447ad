// The user switch: id validation, the one-time legacy move, the backup copy, the sealing of
// plain payloads left by older versions, and what a failed switch leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/child_process.hpp"
#include "common/offline_fixture.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/offline_db.hpp"
#include "offline_store/sealed_payload.hpp"
#include "offline_store/telemetry_queue.hpp"

namespace quillmar::offline_store {
namespace {

namespace fs = std::filesystem;
using testing::OfflineTest;
using testing::RawDb;

// Trimming covers Unicode spaces as well as ASCII ones, and the length is checked before the
// characters: 127 letters plus "/b" make 129 characters with a slash among them, and the answer is
// "too long", not "invalid". At exactly 128 characters an id still passes.
TEST(ValidateUserId, Table) {
    struct Case {
        std::string input;
        std::string expected;  // the trimmed id, or "error: " and the text
    };
    const std::string a128(128, 'a');
    // The id with a NUL is built with an explicit length of 3. From the bare literal the string
    // would end at "a", which is a valid id, and the row would test nothing.
    const Case cases[] = {
        {"user-42_X", "user-42_X"},
        {" \t user\u00a0", "user"},
        {"\u3000user7\u2028", "user7"},
        {"", "error: User id is empty"},
        {" \n\u00a0 ", "error: User id is empty"},
        {a128, a128},
        {a128 + "a", "error: User id too long"},
        {std::string(127, 'a') + "/b", "error: User id too long"},
        {"a.b", "error: Invalid user id"},
        {"..", "error: Invalid user id"},
        {"a/b", "error: Invalid user id"},
        {"a\\b", "error: Invalid user id"},
        {"a b", "error: Invalid user id"},
        {"caf\u00e9", "error: Invalid user id"},
        {std::string("a\0b", 3), "error: Invalid user id"},
    };
    for (const Case& c : cases) {
        auto r = validate_user_id(c.input);
        // Success and failure are folded into one string, so a row can't pass with the right text
        // on the wrong side: an error never equals a bare id.
        EXPECT_EQ(r ? *r : "error: " + r.error(), c.expected) << "input: " << c.input;
    }
}

// A repeat is recognised by the trimmed id and does nothing at all, while clearing the user is
// carried out and logged each time, even when no user is set.
TEST_F(OfflineTest, SwitchOpensTheTrimmedIdAndRepeatsAreNoOps) {
    ASSERT_TRUE(switch_user(store_, " alice ").ok());
    EXPECT_EQ(store_.current_user, "alice");
    EXPECT_TRUE(fs::exists(user_db("alice")));
    EXPECT_FALSE(fs::exists(user_db("alice").string() + ".bak")) << "a new file gets no backup";
    EXPECT_EQ(testing::read_file(marker()), "1");
    // Comparing the whole list also proves that nothing else was logged, and that the record does
    // not carry the user id.
    EXPECT_EQ(offline_records(), std::vector<std::string>{"INFO shell.offline offline_user_switched - {\"hasActiveDb\":true}"});

    // From here on offline_records() returns only what is logged after this point, so the empty
    // list below speaks for the two repeats alone.
    mark_log();
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(switch_user(store_, "\talice").ok());
    EXPECT_TRUE(offline_records().empty());
    EXPECT_FALSE(fs::exists(user_db("alice").string() + ".bak")) << "a repeat is not an opening";

    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    EXPECT_FALSE(store_.current_user);
    // Clearing the user also lets go of the database handle. Tests further down rely on this
    // before they change the file on disk.
    EXPECT_FALSE(store_.db);
    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    EXPECT_EQ(offline_records(), (std::vector<std::string>{"INFO shell.offline offline_user_cleared - -",
                                                           "INFO shell.offline offline_user_cleared - -"}));
}

TEST_F(OfflineTest, SchemaAndJournalModeOfANewFile) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    // A second connection reads the file while the store still has it open. WAL mode is stored in
    // the database file itself, so this connection sees what the store has set.
    RawDb raw(user_db("alice"));
    EXPECT_EQ(raw.rows("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // The list includes the objects SQLite makes on its own: the autoindex behind the cache's key
    // and sqlite_sequence for an AUTOINCREMENT column. A change to the schema's tables, indexes or
    // triggers has to be repeated here.
    EXPECT_EQ(raw.rows("SELECT name FROM sqlite_master ORDER BY name"),
              (std::vector<std::string>{"library_cache", "play_session", "sqlite_autoindex_library_cache_1", "sqlite_sequence",
                                        "telemetry_queue", "telemetry_queue_depth", "telemetry_queue_depth_on_delete",
                                        "telemetry_queue_depth_on_insert", "telemetry_queue_depth_on_update",
                                        "telemetry_queue_pending_by_age", "telemetry_queue_pending_by_id"}));
    // The depth row exists, at zero, before the first event is queued. RawDb joins the columns of
    // a row with "|", so "1|0" is id 1 with pending 0.
    EXPECT_EQ(raw.rows("SELECT id, pending FROM telemetry_queue_depth"), std::vector<std::string>{"1|0"});
}

// The legacy move for every combination of what may lie on disk before the first switch.
TEST_F(OfflineTest, LegacyMoveMatrix) {
    struct Case {
        const char* what;
        bool marker, new_file, legacy, legacy_backup;
        bool moved;  // the legacy rows end up in the user's database
    };
    // The rule behind the rows: the legacy file moves only if it exists and there is neither a
    // marker nor a database for the user. Either of the two is enough to stop the move, and a
    // legacy backup alone triggers nothing.
    const Case cases[] = {
        {"only legacy and its backup", false, false, true, true, true},
        {"only legacy", false, false, true, false, true},
        {"nothing at all", false, false, false, false, false},
        {"marker and legacy", true, false, true, true, false},
        {"new file and legacy", false, true, true, true, false},
        {"marker, new file and legacy", true, true, true, false, false},
        {"legacy backup without legacy", false, false, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string user = "u" + std::to_string(n++);
        std::error_code ec;
        // Each case starts from an empty folder. The marker in particular has to go: the previous
        // case left one behind, and it would block every later move.
        fs::remove_all(root(), ec);
        // The store is local to the case and is destroyed at the end of the iteration, so no
        // connection is open on the files when the next case removes them.
        OfflineDb store(testing::kKey);
        if (c.marker) testing::write_file(marker(), "1");
        // The raw connection lives only inside this block, so it is gone before the switch opens
        // the same file.
        if (c.new_file) {
            RawDb raw(user_db(user));
            raw.exec(testing::kSchemaSql);
            raw.exec("INSERT INTO library_cache VALUES ('own', 'g', 'own-data', 1)");
        }
        if (c.legacy) {
            RawDb raw(legacy_db());
            raw.exec(testing::kSchemaSql);
            raw.exec("INSERT INTO library_cache VALUES ('old', 'g', 'legacy-data', 1)");
        }
        // Deliberately not a database, so that the check at the end can tell these bytes from a
        // real copy made by the switch.
        if (c.legacy_backup) testing::write_file(root() / "quillmar_offline.db.bak", "legacy backup bytes");
        mark_log();

        ASSERT_TRUE(switch_user(store, user).ok());

        auto library = get_library(store);
        ASSERT_TRUE(library.ok()) << library.error();
        std::vector<std::string> expected;
        // At most one of the two rows can be expected: a database that already belongs to the user
        // rules out the move, and the two are never merged.
        if (c.new_file) expected.push_back("own-data");
        if (c.moved) expected.push_back("legacy-data");
        EXPECT_EQ(*library, expected);
        // The marker is written even when there was nothing to move. A legacy file that turns up
        // after the first switch is therefore left where it is.
        EXPECT_EQ(testing::read_file(marker()), "1");
        EXPECT_EQ(fs::exists(legacy_db()), c.legacy && !c.moved) << "an unmoved legacy file stays for good";
        EXPECT_EQ(fs::exists(root() / "quillmar_offline.db.bak"), c.legacy_backup && !c.moved);
        // The move, when there is one, is the first thing the switch logs.
        const std::vector<std::string> records = offline_records();
        // Stops the test here on an empty list, since front() below needs at least one record.
        ASSERT_FALSE(records.empty()) << "the switch logged nothing";
        const bool logged = records.front().find("offline_legacy_db_migrated") != std::string::npos;
        EXPECT_EQ(logged, c.moved);
        if (c.moved) {
            // The moved file existed before the opening, so it was copied over the moved backup.
            EXPECT_NE(testing::read_file(user_db(user).string() + ".bak"), "legacy backup bytes");
            // These 15 characters begin the header of every SQLite 3 database file, so the backup
            // is a real database copy.
            EXPECT_EQ(testing::read_file(user_db(user).string() + ".bak").substr(0, 15), "SQLite format 3");
        }
    }
}

// Rows committed only to the legacy write-ahead log move along with the file.
TEST_F(OfflineTest, LegacyMoveCarriesTheWriteAheadLog) {
    // Declared outside the block because this connection has to stay open across the switch.
    sqlite3* writer = nullptr;
    {
        RawDb raw(legacy_db());
        // The mode is kept in the file, so the connection opened below writes to the log without
        // asking for it. The schema reaches the main file when this first connection closes, which
        // leaves only the row for the log.
        raw.exec("PRAGMA journal_mode=WAL");
        raw.exec(testing::kSchemaSql);
    }
    // A connection left open with auto-checkpoints off keeps the rows in the log only, as a
    // crashed older version would.
    ASSERT_EQ(sqlite3_open(legacy_db().c_str(), &writer), SQLITE_OK);
    sqlite3_wal_autocheckpoint(writer, 0);
    ASSERT_EQ(sqlite3_exec(writer, "INSERT INTO library_cache VALUES ('a', 'g', 'in-the-log', 1)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Checks the precondition: without a filled log the test would pass even if the move left the
    // log behind.
    ASSERT_GT(fs::file_size(legacy_db().string() + "-wal"), 0u);

    const Status s = switch_user(store_, "alice");
    // The order matters. Closing the last connection before the switch would copy the log into the
    // main file and the test would prove nothing, while closing it after the assertion would leak
    // the handle on a failure.
    sqlite3_close(writer);
    ASSERT_TRUE(s.ok()) << s.error();
    auto library = get_library(store_);
    ASSERT_TRUE(library.ok()) << library.error();
    EXPECT_EQ(*library, std::vector<std::string>{"in-the-log"});
}

// The backup is taken when a file is opened, not when it is written, so it lags behind the
// database until the next opening. Going through bob is needed because a repeated switch to alice
// would do nothing.
TEST_F(OfflineTest, EverySwitchToAnExistingFileRefreshesItsBackup) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_library(store_, R"([{"userGameId":"a","gameId":"g","dataJson":"first"}])").ok());
    ASSERT_TRUE(switch_user(store_, "bob").ok());
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    const fs::path backup = user_db("alice").string() + ".bak";
    {
        // The backup is opened on its own, as an ordinary database, so it must be complete without
        // the log of the original.
        RawDb raw(backup);
        EXPECT_EQ(raw.rows("SELECT user_game_id FROM library_cache"), std::vector<std::string>{"a"})
            << "the backup holds what was in the log before the copy";
    }
    // set_library replaces the whole cache, so the next backup must hold "b" alone. An "a" in it
    // would mean the old copy was kept or merged.
    ASSERT_TRUE(set_library(store_, R"([{"userGameId":"b","gameId":"g","dataJson":"second"}])").ok());
    ASSERT_TRUE(switch_user(store_, "bob").ok());
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    RawDb raw(backup);
    EXPECT_EQ(raw.rows("SELECT user_game_id FROM library_cache"), std::vector<std::string>{"b"});
}

// A database that fails its check is opened, but never copied over the last good backup.
TEST_F(OfflineTest, ADamagedDatabaseNeverReplacesTheBackup) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    std::string rows = "[";
    // 200 rows give the key index enough entries for the damage further down to hit real content.
    for (int i = 0; i < 200; ++i) {
        if (i) rows += ",";
        rows += R"({"userGameId":"id)" + std::to_string(i) + R"(","gameId":"g","dataJson":")" + std::string(300, 'x') +
                "\"}";
    }
    ASSERT_TRUE(set_library(store_, rows + "]").ok());
    // Leaving and coming back makes the switch copy the filled file to the backup. The second
    // leave closes the database, so that its bytes can be replaced while nobody holds it open.
    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    const fs::path backup = user_db("alice").string() + ".bak";
    const std::string good_backup = testing::read_file(backup);

    // Damage an index page: the table still reads, the check does not pass.
    std::string bytes = testing::read_file(user_db("alice"));
    // The page number is read from the schema, because it depends on the order in which SQLite
    // laid out the tables and indexes.
    int root_page = 0;
    {
        RawDb raw(user_db("alice"));
        root_page = std::stoi(raw.rows("SELECT rootpage FROM sqlite_master WHERE name = "
                                       "'sqlite_autoindex_library_cache_1'")[0]);
    }
    const std::size_t page = 4096;
    // Pages are numbered from 1, so page 5 would start at byte 4 * 4096 = 16384. The overwritten
    // bytes 100 to 399 lie behind the page header, which stays intact: the page is still
    // recognised as an index, but its contents no longer hold together.
    for (std::size_t k = 100; k < 400; ++k) bytes[(root_page - 1) * page + k] = '\x55';
    testing::write_file(user_db("alice"), bytes);
    mark_log();

    const Status s = switch_user(store_, "alice");
    // Damage that leaves the table readable must not lock the user out. What it costs is the new
    // backup, and the old one has to stay the same byte for byte.
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(testing::read_file(backup), good_backup);
    const auto recs = offline_records();
    ASSERT_FALSE(recs.empty());
    // rfind with position 0 tests for a prefix. The text after "quickCheck" is SQLite's own
    // description of the damage, so it is not compared.
    EXPECT_EQ(recs[0].rfind("WARN shell.offline offline_db_backup_skipped - {\"quickCheck\":", 0), 0u) << recs[0];
}

// A page of the library cache that no longer reads (its root, or its key index) costs only the
// cache: it is made anew with a warning, the queued events stay, and the switch succeeds.
TEST_F(OfflineTest, AnUnreadableLibraryPageRebuildsOnlyTheCache) {
    // Both rounds use the same file for alice, so the second one also runs on a database that the
    // first had rebuilt. Each round has to leave the queue empty for the next.
    for (const char* damaged : {"library_cache", "sqlite_autoindex_library_cache_1"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(switch_user(store_, "alice").ok());
        ASSERT_TRUE(set_library(store_, R"([{"userGameId":"a","gameId":"g","dataJson":"cached"}])").ok());
        ASSERT_TRUE(enqueue_telemetry(store_, "start", R"({"userGameId":"a"})").ok());
        ASSERT_TRUE(switch_user(store_, std::nullopt).ok());

        int root_page = 0;
        {
            RawDb raw(user_db("alice"));
            // Moves all pages from the log into the main file. A newer copy of the page left in
            // the log would be read in place of the damaged one.
            raw.exec("PRAGMA wal_checkpoint(TRUNCATE);");
            root_page = std::stoi(raw.rows(std::string("SELECT rootpage FROM sqlite_master WHERE name = '") + damaged + "'")[0]);
        }
        std::string bytes = testing::read_file(user_db("alice"));
        const std::size_t page = 4096;
        ASSERT_GE(bytes.size(), root_page * page);
        // Here the whole page goes, including the type byte at its start, so SQLite can't read it
        // as a table or index page at all. The test above leaves that header alone and gets by
        // without a rebuild.
        for (std::size_t k = 0; k < page; ++k) bytes[(root_page - 1) * page + k] = '\xff';
        testing::write_file(user_db("alice"), bytes);
        mark_log();

        const Status s = switch_user(store_, "alice");
        ASSERT_TRUE(s.ok()) << s.error();
        bool warned = false;
        for (const std::string& r : offline_records()) {
            // The warning may stand anywhere among the records, so one match is enough.
            warned = warned || r.rfind("WARN shell.offline offline_library_cache_rebuilt - {\"quickCheck\":", 0) == 0;
        }
        EXPECT_TRUE(warned);
        auto library = get_library(store_);
        ASSERT_TRUE(library.ok()) << library.error();
        // The cached row is gone, not rescued: the rebuild starts from an empty table.
        EXPECT_TRUE(library->empty());
        auto rows = get_pending_telemetry(store_, -1);
        ASSERT_TRUE(rows.ok()) << rows.error();
        // Exactly one event: it survived the rebuild and was not doubled by it.
        ASSERT_EQ(rows->size(), 1u);
        EXPECT_EQ((*rows)[0].event_type, "start");
        EXPECT_EQ((*rows)[0].payload_json, R"({"userGameId":"a"})");
        // Takes the event out of the pending ones. Otherwise the second round would find two and
        // fail the size check.
        ASSERT_TRUE(mark_telemetry_synced(store_, std::vector<std::int64_t>{(*rows)[0].id}).ok());

        // The new cache takes rows again and the file is sound.
        ASSERT_TRUE(set_library(store_, R"([{"userGameId":"b","gameId":"g","dataJson":"refilled"}])").ok());
        EXPECT_EQ(*get_library(store_), std::vector<std::string>{"refilled"});
        ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
        RawDb raw(user_db("alice"));
        // integrity_check answers with the single row "ok" only if the whole file is sound, so
        // neither the damaged page nor the rebuild left anything broken behind.
        EXPECT_EQ(raw.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// The new database has to be opened completely before the old one is given up. All cases run on
// one store, so each also shows that the failures before it left alice's connection usable.
TEST_F(OfflineTest, FailedSwitchKeepsThePreviousUser) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_library(store_, R"([{"userGameId":"a","gameId":"g","dataJson":"alice's"}])").ok());

    struct Case {
        const char* what;
        // Runs just before its own case, so the obstacles of later rows are not on disk yet.
        std::function<void()> setup;
        std::string user;
        std::string error;  // a prefix of the expected text
    };
    // Each row stops the switch at a different stage: checking the id, making the user's folder,
    // writing the backup, and reading or opening the database. The numbers 20 and 21 are the Linux
    // codes ENOTDIR and EISDIR.
    const Case cases[] = {
        {"invalid id", [] {}, "bob/..", "Invalid user id"},
        {"user folder path taken by a file", [&] { testing::write_file(root() / "users" / "bob", "x"); }, "bob",
         "Not a directory (os error 20)"},
        {"backup path is a folder",
         [&] {
             { RawDb raw(user_db("carol")); raw.exec(testing::kSchemaSql); }
             // The database has to exist first: a new file gets no backup, so the folder in the
             // way would never be touched.
             fs::create_directories(user_db("carol").string() + ".bak");
         },
         "carol", "Is a directory (os error 21)"},
        {"database is not a database", [&] { testing::write_file(user_db("dave"), std::string(4096, 'z')); }, "dave",
         "file is not a database"},
        {"database path is a folder", [&] { fs::create_directories(user_db("erin")); }, "erin",
         "unable to open database file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        const Status s = switch_user(store_, c.user);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().substr(0, c.error.size()), c.error) << s.error();
        EXPECT_EQ(store_.current_user, "alice");
        auto library = get_library(store_);
        ASSERT_TRUE(library.ok()) << library.error();
        // Reads through the store and not only the user name: a switch that kept the name but had
        // closed or replaced the connection would fail here.
        EXPECT_EQ(*library, std::vector<std::string>{"alice's"});
    }
}

// A database, or a file SQLite keeps beside it, that is a FIFO or a device fails the switch at
// once with the file named: SQLite would wait for the FIFO's other end. The backup beside the
// database is always written anew, as a file, whatever stood there.
TEST_F(OfflineTest, TheSwitchOpensNoFileButARegularOne) {
    // The parent folder is made first because mkfifo creates only the last part of the path. A
    // failed assertion leaves only this lambda, not the test.
    const auto fifo = [](const fs::path& p) {
        fs::create_directories(p.parent_path());
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    };
    // Gives the user a valid database, so that the file beside it is the only thing the switch can
    // object to.
    const auto existing_db = [&](const std::string& id) {
        RawDb raw(user_db(id));
        raw.exec(testing::kSchemaSql);
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string user;
        std::string result;  // "switched", or the error
    };
    // In the first row the expected error names dan's path, not the legacy one: the FIFO is moved
    // like any legacy file and is refused at its new place, before SQLite opens it.
    const Case cases[] = {
        // First, while no switch has moved the database of older versions yet.
        {"the database of older versions", [&] { fifo(legacy_db()); }, "dan",
         user_db("dan").string() + " is not a regular file"},
        {"the database", [&] { fifo(user_db("ann")); }, "ann", user_db("ann").string() + " is not a regular file"},
        {"the database as a link to a device",
         [&] {
             fs::create_directories(user_db("ben").parent_path());
             // The kind of file is judged by what the link leads to, while the error names the
             // link, which is the path the switch was about to open.
             fs::create_symlink("/dev/null", user_db("ben"));
         },
         "ben", user_db("ben").string() + " is not a regular file"},
        {"its write-ahead log",
         [&] {
             existing_db("cid");
             fifo(user_db("cid").string() + "-wal");
         },
         "cid", user_db("cid").string() + "-wal is not a regular file"},
        {"its backup",
         [&] {
             existing_db("eve");
             fifo(user_db("eve").string() + ".bak");
         },
         "eve", "switched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        // A thread stuck opening a FIFO can't be stopped from within the process, so the switch
        // runs in a child with a limit of five seconds. Only the returned text and the files on
        // disk come back: store_ in this process stays as it was.
        const auto said = testing::in_child_within(std::chrono::seconds(5), [&] {
            const Status s = switch_user(store_, c.user);
            return s ? std::string("switched") : s.error();
        });
        ASSERT_TRUE(said) << "the switch waited";
        EXPECT_EQ(*said, c.result);
    }
    // Being switched is not enough: the FIFO must have been replaced by a file. The child wrote
    // it, and the parent finds it on disk.
    EXPECT_TRUE(fs::is_regular_file(user_db("eve").string() + ".bak")) << "the backup was not written";
}

TEST_F(OfflineTest, PlainPayloadsOfOlderVersionsAreSealedOnOpening) {
    {
        RawDb raw(user_db("alice"));
        raw.exec(testing::kSchemaSql);
        // One row for each kind of payload: plain text, empty text, text that has the sealed
        // prefix but no valid content, and a blob.
        raw.exec("INSERT INTO library_cache VALUES ('plain', 'g', '{\"n\":1}', 1), ('empty', 'g', '', 1), "
                 "('damaged', 'g', 'qmenc1:AAAA', 1), ('blob', 'g', x'00ff', 1)");
        raw.exec("INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES "
                 "('e', 'plain-event', 5), ('e', x'00ff', 6)");
    }
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    // Three rows are sealed: "plain" and "empty" in the library and "plain-event" in the queue.
    // The damaged row counts as sealed because of its prefix, and the two blobs are skipped.
    EXPECT_EQ(offline_records().front(),
              "INFO shell.offline offline_db_payloads_encrypted_migrated - {\"rowCount\":3}");

    RawDb raw(user_db("alice"));
    // "qmenc1:" is 7 characters long, so the first 7 show whether a text is sealed. For anything
    // but text the type is returned instead, which proves that the blob stayed a blob.
    const auto library = raw.rows(
        "SELECT user_game_id, iif(typeof(data_json) = 'text', substr(data_json, 1, 7), typeof(data_json)) "
        "FROM library_cache ORDER BY rowid");
    EXPECT_EQ(library, (std::vector<std::string>{"plain|qmenc1:", "empty|qmenc1:", "damaged|qmenc1:", "blob|blob"}))
        << "rows that do not read as text are left alone";
    const auto sealed = raw.rows("SELECT data_json FROM library_cache WHERE user_game_id = 'plain'");
    // The prefix alone would not show that the content survived, so the payload is decrypted and
    // compared with the original.
    EXPECT_EQ(*decrypt_payload(testing::kKey, sealed[0]), "{\"n\":1}");
    EXPECT_EQ(raw.rows("SELECT data_json FROM library_cache WHERE user_game_id = 'damaged'"),
              std::vector<std::string>{"qmenc1:AAAA"});
    // The second payload is the blob x'00ff'. It begins with a zero byte and comes out as empty
    // text, so "2|" means it got no prefix.
    EXPECT_EQ(raw.rows("SELECT id, substr(payload_json, 1, 7) FROM telemetry_queue"),
              (std::vector<std::string>{"1|qmenc1:", "2|"}));

    // All sealed now: the next opening seals nothing and says nothing about it.
    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    mark_log();
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    EXPECT_EQ(offline_records(), std::vector<std::string>{"INFO shell.offline offline_user_switched - {\"hasActiveDb\":true}"});
}

// A sealing that fails part-way seals nothing: the rows stay as they were, the switch fails.
TEST_F(OfflineTest, SealingIsAllOrNothing) {
    {
        RawDb raw(user_db("alice"));
        raw.exec(testing::kSchemaSql);
        raw.exec("INSERT INTO library_cache VALUES ('a', 'g', 'plain-a', 1)");
        raw.exec("INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES ('e', 'plain-e', 5)");
        // Older files may carry anything; this one refuses every sealed telemetry payload.
        raw.exec("CREATE TRIGGER refuse BEFORE UPDATE ON telemetry_queue BEGIN "
                 "SELECT RAISE(ABORT, 'refused by trigger'); END");
    }
    // RAISE(ABORT) undoes only the statement that failed. A library row sealed by an earlier
    // statement becomes plain again only if both tables are sealed in one transaction that is
    // rolled back.
    const Status s = switch_user(store_, "alice");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "refused by trigger");
    // No user was set before, so none may be set now. The failed switch must not leave the
    // half-opened database as the current one.
    EXPECT_FALSE(store_.current_user);
    RawDb raw(user_db("alice"));
    EXPECT_EQ(raw.rows("SELECT data_json FROM library_cache"), std::vector<std::string>{"plain-a"});
}

// A poisoned lock is final for the store: each operation reports it instead of touching the state,
// and clearing the user is no way out either.
TEST_F(OfflineTest, PoisonedLockFailsEveryOperation) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    store_.lock.poison();
    const std::string poisoned = "poisoned lock: another task failed inside";
    const std::int64_t ids[] = {1};
    EXPECT_EQ(switch_user(store_, "bob").error(), poisoned);
    EXPECT_EQ(switch_user(store_, std::nullopt).error(), poisoned);
    EXPECT_EQ(set_library(store_, R"([["a","g","d"]])").error(), poisoned);
    EXPECT_EQ(get_library(store_).error(), poisoned);
    EXPECT_EQ(enqueue_telemetry(store_, "e", "p").error(), poisoned);
    EXPECT_EQ(get_pending_telemetry(store_, 5).error(), poisoned);
    EXPECT_EQ(mark_telemetry_synced(store_, ids).error(), poisoned);
    EXPECT_EQ(telemetry_queue_status(store_).error(), poisoned);
    // Reads the field directly, without the lock, to show that neither of the two refused switches
    // changed it.
    EXPECT_EQ(store_.current_user, "alice");
}

}  // namespace
}  // namespace quillmar::offline_store
