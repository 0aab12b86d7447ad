#include "commands/secrets_store/secret_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "common/child_process.hpp"
#include "platform/random.hpp"
#include "platform/user_sealer.hpp"
#include "common/test_home.hpp"

namespace quillmar::commands::secrets_store {
namespace {

namespace fs = std::filesystem;

using quillmar::testing::read_file;
using quillmar::testing::write_file;
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

class SecretFiles : public ::testing::Test {
protected:
    fs::path key_file() const { return home_.secrets() / "vrnuhhg_rm_h7.bin"; }
    fs::path temp_file() const { return home_.secrets() / "vrnuhhg_rm_h7.bin.tmp"; }
    testing::TestHome home_;
};

TEST_F(SecretFiles, FirstCallMakesAPrivateKeyThatLaterCallsRead) {
    ::umask(0);  // a permissive umask must not widen the file's mode
    auto first = get_or_create_secret(kOfflineKeyName, 32);
    ::umask(022);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->size(), 32u);
    ASSERT_TRUE(fs::exists(key_file()));
    EXPECT_EQ(mode_of(key_file()), 0600u);
    EXPECT_FALSE(fs::exists(temp_file()));
    // The file holds the sealed blob, not the key.
    EXPECT_EQ(read_file(key_file()).find(*first), std::string::npos);
    EXPECT_EQ(*platform::unseal_for_user(read_file(key_file())), *first);

    auto second = get_or_create_secret(kOfflineKeyName, 32);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, *first);
}

TEST_F(SecretFiles, NewKeysAreVersion4UuidsCutToTheWantedLength) {
    struct Case {
        std::uint8_t fill;
        std::size_t wanted;
        int uuids;
    } cases[] = {{0xFF, 32, 2}, {0x00, 32, 2}, {0xFF, 20, 2}, {0xFF, 16, 1}, {0xFF, 0, 0}};
    for (const auto& c : cases) {
        testing::TestHome home;
        int uuids = 0;
        platform::ScopedRandomSource random([&](std::uint8_t* p, std::size_t n) {
            if (n == 16) ++uuids;
            std::fill(p, p + n, c.fill);
        });
        auto key = get_or_create_secret(kOfflineKeyName, c.wanted);
        ASSERT_TRUE(key.ok()) << key.error();
        ASSERT_EQ(key->size(), c.wanted);
        EXPECT_EQ(uuids, c.uuids) << c.wanted;
        for (std::size_t i = 0; i < key->size(); ++i) {
            const auto b = static_cast<std::uint8_t>((*key)[i]);
            std::uint8_t expected = c.fill;
            if (i % 16 == 6) expected = (c.fill & 0x0F) | 0x40;  // version 4
            if (i % 16 == 8) expected = (c.fill & 0x3F) | 0x80;  // variant 10
            EXPECT_EQ(b, expected) << "byte " << i << " of " << c.wanted;
        }
    }
}

TEST_F(SecretFiles, AStoredValueOfAnotherLengthIsReplaced) {
    for (std::size_t stored : {16u, 0u, 48u}) {
        ASSERT_TRUE(write_key_blob(kOfflineKeyName, std::string(stored, '\x07')).ok());
        auto key = get_or_create_secret(kOfflineKeyName, 32);
        ASSERT_TRUE(key.ok()) << key.error();
        EXPECT_EQ(key->size(), 32u);
        EXPECT_NE(*key, std::string(32, '\x07'));
        EXPECT_EQ(*read_key_blob(kOfflineKeyName), std::optional<std::string>(*key));
    }
}

// Replacing a key that exists but cannot be read would orphan every payload sealed with it.
TEST_F(SecretFiles, AKeyThatCannotBeReadIsNeverReplaced) {
    std::string foreign;
    {
        testing::TestHome other_user;
        foreign = *platform::seal_for_user(std::string(32, 'k'));
    }
    struct Case {
        const char* what;
        void (*make)(const fs::path& key, const std::string& foreign);
        const char* error;
    } cases[] = {
        {"sealed for another user", [](const fs::path& k, const std::string& f) { write_file(k, f); },
         "CryptUnprotectData failed"},
        {"random bytes", [](const fs::path& k, const std::string&) { write_file(k, "\x01\x02random junk\xff"); },
         "CryptUnprotectData failed"},
        {"a folder in its place", [](const fs::path& k, const std::string&) { fs::create_directories(k); },
         "Is a directory (os error 21)"},
        {"its attributes cannot be read",
         [](const fs::path& k, const std::string&) {
             fs::create_directories(k.parent_path());
             fs::create_symlink(k.filename(), k);  // a link to itself
         },
         "Too many levels of symbolic links (os error 40)"},
    };
    for (const auto& c : cases) {
        testing::TestHome home;
        const fs::path key = home.secrets() / "vrnuhhg_rm_h7.bin";
        c.make(key, foreign);
        const bool is_file = fs::is_regular_file(fs::symlink_status(key));
        const std::string before = is_file ? read_file(key) : "";

        auto r = get_or_create_secret(kOfflineKeyName, 32);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        if (is_file) {
            EXPECT_EQ(read_file(key), before) << c.what;
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.secrets() / "vrnuhhg_rm_h7.bin.tmp"))) << c.what;
    }
}

TEST_F(SecretFiles, ALeftOverTemporaryFileIsIgnoredThenReused) {
    write_file(temp_file(), "half-written");
    fs::permissions(temp_file(), fs::perms(0644));
    EXPECT_EQ(*read_key_blob(kOfflineKeyName), std::nullopt);
    auto key = get_or_create_secret(kOfflineKeyName, 32);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_FALSE(fs::exists(temp_file()));
    EXPECT_EQ(mode_of(key_file()), 0600u);
}

TEST_F(SecretFiles, AFailedWriteKeepsThePreviousFile) {
    ASSERT_TRUE(write_key_blob(kOfflineKeyName, std::string(32, 'a')).ok());
    const std::string before = read_file(key_file());
    fs::create_directories(temp_file());
    auto w = write_key_blob(kOfflineKeyName, std::string(32, 'b'));
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "Is a directory (os error 21)");
    EXPECT_EQ(read_file(key_file()), before);
    EXPECT_EQ(*read_key_blob(kOfflineKeyName), std::optional<std::string>(std::string(32, 'a')));
}

TEST_F(SecretFiles, OnlyTheOfflineKeyNameIsAcceptedAndNothingIsTouchedOtherwise) {
    for (const char* name : {"auth_jwt_v1", "Vrnuhhg_rm_h7", "vrnuhhg_rm_h7 ", "", "../vrnuhhg_rm_h7"}) {
        auto r = read_key_blob(name);
        ASSERT_FALSE(r.ok()) << name;
        EXPECT_EQ(r.error(), "Invalid blob key");
        auto w = write_key_blob(name, "x");
        ASSERT_FALSE(w.ok()) << name;
        EXPECT_EQ(w.error(), "Invalid blob key");
        auto g = get_or_create_secret(name, 32);
        ASSERT_FALSE(g.ok()) << name;
        EXPECT_EQ(g.error(), "Invalid blob key");
    }
    EXPECT_FALSE(fs::exists(home_.data() / "Quillmar"));
}

TEST_F(SecretFiles, AnUnusableSecretsFolderIsAnError) {
    write_file(home_.data() / "Quillmar" / "secrets", "a file, not a folder");
    auto r = get_or_create_secret(kOfflineKeyName, 32);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
}

// A sealed file that is a FIFO or a device is an error that names it, given at once: the token
// read would otherwise wait for the FIFO's other end (and so would every call after it). A
// sealed file moved elsewhere behind a link is read through it.
TEST_F(SecretFiles, OnlyARegularFileIsRead) {
    fs::create_directories(home_.secrets());
    const fs::path fifo = home_.secrets() / "auth_jwt_v1.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path device = home_.secrets() / "auth_refresh_v1.bin";
    fs::create_symlink("/dev/null", device);
    for (const fs::path& path : {fifo, device}) {
        const auto said = testing::in_child_within(std::chrono::seconds(5), [&] {
            auto r = read_sealed_file(path);
            return r ? "read " + *r : r.error();
        });
        ASSERT_TRUE(said) << "the read waited at " << path;
        EXPECT_EQ(*said, path.string() + " is not a regular file");
    }
    const fs::path moved = home_.root() / "other-disk" / "auth_jwt_v1.bin";
    fs::create_directories(moved.parent_path());
    ASSERT_TRUE(write_secret_file(moved, "token"));
    const fs::path link = home_.secrets() / "linked.bin";
    fs::create_symlink(moved, link);
    EXPECT_EQ(*read_sealed_file(link), "token");
}

// Separate processes, as two starts of the program would be; each child reports the key it got.
TEST_F(SecretFiles, SimultaneousFirstStartsEndWithOneKey) {
    constexpr int kStarts = 6;
    const fs::path results = home_.root() / "results";
    fs::create_directories(results);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)::read(go[0], &c, 1);  // all start together when the pipe closes
            auto k = get_or_create_secret(kOfflineKeyName, 32);
            std::ofstream(results / std::to_string(i), std::ios::binary) << (k ? *k : "failed: " + k.error());
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string first = read_file(results / "0");
    ASSERT_EQ(first.size(), 32u) << first;
    for (int i = 1; i < kStarts; ++i) EXPECT_EQ(read_file(results / std::to_string(i)), first) << i;
    EXPECT_EQ(*read_key_blob(kOfflineKeyName), std::optional<std::string>(first));
}

}  // namespace
}  // namespace quillmar::commands::secrets_store
