/*
 * Secrets are sealed and opened again inside throwaway homes, with the key folder then damaged,
 * swapped or raced for. The first seal creates master.key in user_key_dir(), and later calls in
 * the same home depend on that file, so a TestHome has to exist before anything is sealed.
 * Failures are reported with one fixed text for opening and one for sealing, whatever the cause,
 * and the tests compare those texts exactly.
 */
#include "platform/user_sealer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/test_home.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link would report its own mode and not its target's. The mask keeps
// the nine permission bits and drops the file type.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

using quillmar::testing::read_file;

TEST(UserSealer, RoundTripsAndKeepsTheMasterKeyPrivate) {
    testing::TestHome home;
    ::umask(0);  // the folder and the key file must be private even so
    // The length of 11 counts five letters, the NUL and five more, so the round trip covers a zero
    // byte. The umask belongs to the whole process and is set back before the first ASSERT, which
    // could otherwise return with it still open.
    auto blob = seal_for_user(std::string("token\0bytes", 11));
    ::umask(022);
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_EQ(std::string(*blob).find("token"), std::string::npos);
    auto back = unseal_for_user(*blob);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, std::string("token\0bytes", 11));

    const fs::path dir = home.config() / "quillmar-user-key";
    EXPECT_EQ(*user_key_dir(), dir);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "master.key"), 0600u);
    EXPECT_EQ(fs::file_size(dir / "master.key"), 32u);
    // Nothing of the key lies in the application-data root.
    EXPECT_FALSE(fs::exists(home.data() / "quillmar-user-key"));
}

// Holds a NUL inside, so its length has to come from sizeof, less one for the terminator.
constexpr char kRandomBytes[] = "\x8f\x01\x22\xc4 not a blob at all, just bytes \x00\x01";

TEST(UserSealer, ForeignDamagedAndRandomBlobsFail) {
    testing::TestHome home;
    auto ours = seal_for_user("secret");
    ASSERT_TRUE(ours.ok());
    std::string flipped = *ours;
    // Changes the lowest bit of the middle byte and leaves the length alone, so only a check of
    // the content can notice it.
    flipped[flipped.size() / 2] ^= 1;

    std::string foreign;
    {
        // Another user: another configuration folder, so another master key.
        testing::TestHome other;
        // The inner home ends with this block, so the loop and the final check run against the
        // first home's key again.
        foreign = *seal_for_user("secret");
    }
    struct Case {
        const char* what;
        std::string blob;
    } cases[] = {
        {"sealed for another user", foreign},
        {"one bit changed", flipped},
        {"cut", ours->substr(0, ours->size() - 1)},
        {"empty", ""},
        {"random bytes", std::string(kRandomBytes, sizeof kRandomBytes - 1)},
    };
    for (const auto& c : cases) {
        auto r = unseal_for_user(c.blob);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), "CryptUnprotectData failed") << c.what;
    }
    // The untouched blob still opens after all the failures, so they neither replaced nor damaged
    // the key.
    EXPECT_EQ(*unseal_for_user(*ours), "secret");
}

TEST(UserSealer, RefusesAKeyOthersCouldRead) {
    // Each spoil gets a folder with a working key and breaks one property of it. Appending one
    // byte, for example, makes the 32-byte key file 33 bytes long.
    struct Case {
        const char* what;
        bool (*spoil)(const fs::path& dir);  // false: this fixture cannot be made here
    } cases[] = {
        {"key file readable by others",
         [](const fs::path& d) { return ::chmod((d / "master.key").c_str(), 0644) == 0; }},
        {"folder open to the group", [](const fs::path& d) { return ::chmod(d.c_str(), 0750) == 0; }},
        {"key file owned by another user",
         [](const fs::path& d) { return ::chown((d / "master.key").c_str(), 54321, 54321) == 0; }},
        {"folder owned by another user", [](const fs::path& d) { return ::chown(d.c_str(), 54321, 54321) == 0; }},
        {"key file of the wrong size",
         [](const fs::path& d) { return static_cast<bool>(std::ofstream(d / "master.key", std::ios::app) << "x"); }},
        {"key file is a symbolic link",
         [](const fs::path& d) {
             // The right key stays reachable through the link with its bytes unchanged, so the
             // refusal can only come from the link itself.
             fs::rename(d / "master.key", d / "elsewhere.key");
             fs::create_symlink(d / "elsewhere.key", d / "master.key");
             return true;
         }},
        {"folder is a symbolic link",
         [](const fs::path& d) {
             // The same for the folder: the real one moves to a sibling name and the link leads to
             // it.
             fs::rename(d, d.string() + "-real");
             fs::create_directory_symlink(d.string() + "-real", d);
             return true;
         }},
    };
    for (const auto& c : cases) {
        testing::TestHome home;
        // Sealing comes first because it creates the key that spoil then alters. The new home in
        // each round keeps one case's damage out of the next.
        auto blob = seal_for_user("secret");
        ASSERT_TRUE(blob.ok());
        if (!c.spoil(*user_key_dir())) continue;  // chown needs root, which CI has
        auto opened = unseal_for_user(*blob);
        ASSERT_FALSE(opened.ok()) << c.what;
        EXPECT_EQ(opened.error(), "CryptUnprotectData failed") << c.what;
        // Sealing must refuse as well, and not quietly use the spoiled key or make a new one.
        auto sealed = seal_for_user("more");
        ASSERT_FALSE(sealed.ok()) << c.what;
        EXPECT_EQ(sealed.error(), "CryptProtectData failed") << c.what;
    }
}

TEST(UserSealer, OpeningWithoutAMasterKeyFailsAndCreatesNone) {
    testing::TestHome home;
    auto r = unseal_for_user(std::string(64, 'Q'));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "CryptUnprotectData failed");
    // A key made while opening could never fit an existing blob, so none may appear.
    EXPECT_FALSE(fs::exists(*user_key_dir() / "master.key"));
}

TEST(UserSealer, FirstUsesAtTheSameMomentShareOneKey) {
    testing::TestHome home;
    constexpr int kThreads = 8;
    // Sized before the threads start, so each writes its own element without a lock and the vector
    // never reallocates.
    std::vector<std::string> blobs(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            auto b = seal_for_user("value " + std::to_string(i));
            // A failed seal leaves the element empty, and since an empty blob does not open, the
            // loop after the join reports it.
            if (b) blobs[i] = *b;
        });
    }
    for (auto& t : threads) t.join();
    // Read after the join, when the race is settled, and compared again below to show that opening
    // leaves the key as it was.
    const std::string key = read_file(*user_key_dir() / "master.key");
    for (int i = 0; i < kThreads; ++i) {
        auto r = unseal_for_user(blobs[i]);
        ASSERT_TRUE(r.ok()) << "blob " << i << " was sealed with a key that lost";
        EXPECT_EQ(*r, "value " + std::to_string(i));
    }
    EXPECT_EQ(read_file(*user_key_dir() / "master.key"), key);
    // No temporary file of the losers is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(*user_key_dir()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace quillmar::platform
