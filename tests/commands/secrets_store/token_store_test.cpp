/*
 * Checks how reading, storing and deleting a token work across two places: a sealed file per token
 * name in the secrets folder, and a legacy entry in the credential store. A read answers from
 * whatever sits at the file's path, even if that is an error; when nothing is there it looks up
 * the entry and moves a usable token into the file. Storing and deleting also clear the entry. The
 * calls under test take no home or store argument, so a TestHome and a FakeCredentialStore must be
 * alive before each call, and the fake's logs of reads and removals show which place was used.
 */
#include "commands/secrets_store/token_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/secrets_store/secret_files.hpp"
#include "platform/user_sealer.hpp"
#include "fake_credential_store.hpp"
#include "common/test_home.hpp"

namespace quillmar::commands::secrets_store {
namespace {

namespace fs = std::filesystem;

// Entry names in the credential store are the token name, a dot and a fixed suffix, while the file
// is the token name plus ".bin". The tests compare the fake's logs with these exact strings.
constexpr const char* kAccessTarget = "auth_jwt_v1.com.quillmar.desktop";
constexpr const char* kRefreshTarget = "auth_refresh_v1.com.quillmar.desktop";

using quillmar::testing::read_file;

class TokenStore : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return home_.secrets() / (std::string(name) + ".bin"); }
    testing::TestHome home_;
    testing::FakeCredentialStore store_;
};

TEST_F(TokenStore, StoresReadsAndDeletesEachToken) {
    for (const char* name : {kAccessTokenName, kRefreshTokenName}) {
        ASSERT_TRUE(store_secret(name, " stored as given ").ok());
        EXPECT_EQ(*read_secret(name), std::optional<std::string>(" stored as given "));
        // The sealed bytes on disk must not contain the plaintext.
        EXPECT_EQ(read_file(file(name)).find("stored as given"), std::string::npos);
        ASSERT_TRUE(delete_secret(name).ok());
        EXPECT_FALSE(fs::exists(file(name)));
        EXPECT_EQ(*read_secret(name), std::nullopt);
        ASSERT_TRUE(delete_secret(name).ok()) << "deleting a missing token is fine";
    }
}

TEST_F(TokenStore, OnlyTheTwoTokenNamesAreAccepted) {
    // Near misses matter here: another case, a trailing space, a prefix of a real name and the
    // empty string are all refused, so names are matched exactly, without trimming or folding.
    for (const char* name : {"vrnuhhg_rm_h7", "AUTH_JWT_V1", "auth_jwt_v1 ", "auth_jwt", ""}) {
        EXPECT_EQ(read_secret(name).error(), "Invalid secret key") << name;
        EXPECT_EQ(store_secret(name, "t").error(), "Invalid secret key") << name;
        EXPECT_EQ(delete_secret(name).error(), "Invalid secret key") << name;
    }
    // A refused name must have no side effects: no lookup, no removal, and not even the data
    // folder created.
    EXPECT_TRUE(store_.reads.empty());
    EXPECT_TRUE(store_.removed.empty());
    EXPECT_FALSE(fs::exists(home_.data() / "Quillmar"));
}

// This suite has its own name because GoogleTest does not allow TEST and TEST_F to share one, and
// these cases build their own homes.
TEST(TokenStoreFile, WhatASealedFileReadsAs) {
    std::string foreign;
    {
        // The blob is sealed while this other home is in force. The block ends before the cases
        // run, so each case tries to open it under a different home.
        testing::TestHome other_user;
        foreign = *platform::seal_for_user("token of someone else");
    }
    // seal goes through the real writer, so the file opens correctly and only its plaintext is
    // under test; put writes raw bytes and bypasses sealing.
    auto seal = [](const fs::path& f, const std::string& plain) { ASSERT_TRUE(write_secret_file(f, plain).ok()); };
    auto put = [](const fs::path& f, const std::string& bytes) { std::ofstream(f, std::ios::binary) << bytes; };
    // ok with no token means "signed out", and error is compared only when ok is false. Blank
    // covers Unicode spaces too, such as U+3000. In "ab\xff" the bad byte follows two good ones,
    // hence index 2 in the message.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool ok;
        std::optional<std::string> token;
        std::string error;
    } cases[] = {
        {"a token", [&](const fs::path& f) { seal(f, " tok "); }, true, " tok ", ""},
        {"a blank plaintext", [&](const fs::path& f) { seal(f, " \t\u3000"); }, true, std::nullopt, ""},
        {"an empty plaintext", [&](const fs::path& f) { seal(f, ""); }, true, std::nullopt, ""},
        {"sealed for another user", [&](const fs::path& f) { put(f, foreign); }, false, std::nullopt,
         "CryptUnprotectData failed"},
        {"random bytes", [&](const fs::path& f) { put(f, "garbage"); }, false, std::nullopt,
         "CryptUnprotectData failed"},
        {"not UTF-8", [&](const fs::path& f) { seal(f, "ab\xff"); }, false, std::nullopt,
         "invalid utf-8 sequence of 1 bytes from index 2"},
        {"a folder in its place", [](const fs::path& f) { fs::create_directories(f); }, false, std::nullopt,
         "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        testing::TestHome home;
        testing::FakeCredentialStore store;
        // A usable legacy entry is planted so that a wrong fallback would show up, either as the
        // token "legacy" or in the log of reads.
        store.put(kAccessTarget, testing::utf16le("legacy"));
        const fs::path f = home.secrets() / "auth_jwt_v1.bin";
        fs::create_directories(home.secrets());
        c.make(f);
        // The folder case has no bytes to compare, so both sides of the last check become empty
        // strings.
        const bool is_file = fs::is_regular_file(f);
        const std::string before = is_file ? read_file(f) : "";

        auto r = read_secret(kAccessTokenName);
        ASSERT_EQ(r.ok(), c.ok) << c.what << ": " << (r.ok() ? "ok" : r.error());
        EXPECT_EQ(r.ok() ? r->value_or("<none>") : r.error(), c.ok ? c.token.value_or("<none>") : c.error) << c.what;
        // A file that exists is the answer: the credential store is not asked, the file stays.
        EXPECT_TRUE(store.reads.empty()) << c.what;
        EXPECT_EQ(is_file ? read_file(f) : "", before) << c.what;
    }
}

// A read that fails must never look like "no token": the page would sign the user out.
TEST_F(TokenStore, AFileWhoseAttributesCannotBeReadIsAnErrorNotAbsent) {
    fs::create_directories(home_.secrets());
    // A relative link target is resolved from the link's own folder, so the bare file name points
    // back at the link and following it fails with ELOOP.
    fs::create_symlink(file(kAccessTokenName).filename(), file(kAccessTokenName));  // a link to itself
    store_.put(kAccessTarget, testing::utf16le("legacy"));
    auto r = read_secret(kAccessTokenName);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Too many levels of symbolic links (os error 40)");
    EXPECT_TRUE(store_.reads.empty());
    EXPECT_TRUE(fs::is_symlink(file(kAccessTokenName)));
}

TEST_F(TokenStore, MovesALegacyEntryOnceAndUntrimmed) {
    // The literal is split because "f" is a hex digit and would be taken into the \xe9 escape. The
    // character U+00E9 must come back as the UTF-8 bytes C3 A9, with the outer spaces kept.
    store_.put(kRefreshTarget, testing::utf16le(" r\xe9" "fresh "));
    auto first = read_secret(kRefreshTokenName);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(*first, std::optional<std::string>(" r\xc3\xa9" "fresh "));
    EXPECT_EQ(store_.removed, std::vector<std::string>{kRefreshTarget});
    // Unsealing the file directly shows what was saved, independently of read_secret.
    EXPECT_EQ(*platform::unseal_for_user(read_file(file(kRefreshTokenName))), " r\xc3\xa9" "fresh ");

    store_.reads.clear();
    EXPECT_EQ(*read_secret(kRefreshTokenName), first.value());
    EXPECT_TRUE(store_.reads.empty()) << "the second read comes from the file";
}

TEST_F(TokenStore, WhatALegacyEntryReadsAs) {
    // Explicit lengths keep embedded zero bytes in the blobs. Units are little-endian: 3D D8 2E DC
    // is D83D DC2E, which gives 0x10000 + (0x3D << 10) + 0x2E = U+1F42E, or F0 9F 90 AE in UTF-8.
    // Three bytes cannot form whole units, so that blob is an error.
    struct Case {
        const char* what;
        std::function<void(testing::FakeCredentialStore&)> entry;
        bool ok;
        std::optional<std::string> token;
        std::string error;
    } cases[] = {
        {"no entry", [](auto&) {}, true, std::nullopt, ""},
        {"a blank entry", [](auto& s) { s.put(kAccessTarget, testing::utf16le(" \t ")); }, true, std::nullopt, ""},
        {"an empty blob", [](auto& s) { s.put(kAccessTarget, ""); }, true, std::nullopt, ""},
        {"a pair of surrogates", [](auto& s) { s.put(kAccessTarget, std::string("\x3d\xd8\x2e\xdc", 4)); }, true,
         "\xf0\x9f\x90\xae", ""},
        {"an odd number of bytes", [](auto& s) { s.put(kAccessTarget, std::string("a\0b", 3)); }, false, std::nullopt,
         "Password cannot be UTF-8 encoded"},
        {"a lone surrogate", [](auto& s) { s.put(kAccessTarget, std::string("\x3d\xd8" "a\0", 4)); }, false,
         std::nullopt, "Password cannot be UTF-8 encoded"},
        {"a lone low surrogate", [](auto& s) { s.put(kAccessTarget, std::string("\x2e\xdc", 2)); }, false, std::nullopt,
         "Password cannot be UTF-8 encoded"},
        {"no credential store in the session",
         [](auto& s) { s.fail(kAccessTarget, platform::kErrorNoSuchLogonSession); }, false, std::nullopt,
         "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION"},
        {"invalid parameter", [](auto& s) { s.fail(kAccessTarget, 87); }, false, std::nullopt,
         "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER"},
        {"invalid flags", [](auto& s) { s.fail(kAccessTarget, 1004); }, false, std::nullopt,
         "Platform secure storage failure: Windows ERROR_INVALID_FLAGS"},
        {"bad user name", [](auto& s) { s.fail(kAccessTarget, 2202); }, false, std::nullopt,
         "Platform secure storage failure: Windows ERROR_BAD_USERNAME"},
        {"any other code", [](auto& s) { s.fail(kAccessTarget, 5); }, false, std::nullopt,
         "Platform secure storage failure: Windows error code 5"},
    };
    for (const auto& c : cases) {
        testing::TestHome home;
        testing::FakeCredentialStore store;
        c.entry(store);
        // Counted after the case has set up its entry, so the later comparison holds for cases
        // with and without one.
        const auto entries_before = store.entries.size();
        auto r = read_secret(kAccessTokenName);
        ASSERT_EQ(r.ok(), c.ok) << c.what << ": " << (r.ok() ? "ok" : r.error());
        EXPECT_EQ(r.ok() ? r->value_or("<none>") : r.error(), c.ok ? c.token.value_or("<none>") : c.error) << c.what;
        EXPECT_EQ(store.reads, std::vector<std::string>{kAccessTarget}) << c.what;
        // Only a usable token creates a file. Blank entries and failures leave both places as they
        // were.
        if (c.token) {
            EXPECT_TRUE(fs::exists(home.secrets() / "auth_jwt_v1.bin")) << c.what;
        } else {
            EXPECT_FALSE(fs::exists(home.secrets() / "auth_jwt_v1.bin")) << c.what;
            EXPECT_EQ(store.entries.size(), entries_before) << c.what << ": the entry must stay";
        }
    }
}

TEST_F(TokenStore, AFailedMoveKeepsTheLegacyEntry) {
    store_.put(kAccessTarget, testing::utf16le("legacy"));
    // A folder at the temporary file's name makes the write fail before the real file exists, so
    // the entry is still the sole copy of the token.
    fs::create_directories(home_.secrets() / "auth_jwt_v1.bin.tmp");
    auto r = read_secret(kAccessTokenName);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(store_.removed.empty());
    EXPECT_EQ(store_.entries.count(kAccessTarget), 1u);
}

TEST_F(TokenStore, StoringOrDeletingRemovesTheLegacyEntryOnlyAfterTheFileIsDone) {
    store_.put(kAccessTarget, testing::utf16le(" "));  // a blank entry that was never moved
    ASSERT_TRUE(store_secret(kAccessTokenName, "new").ok());
    EXPECT_EQ(store_.removed, std::vector<std::string>{kAccessTarget});

    store_.removed.clear();
    // No refresh entry or file was set up, yet the removal is still requested and logged.
    ASSERT_TRUE(delete_secret(kRefreshTokenName).ok());
    EXPECT_EQ(store_.removed, std::vector<std::string>{kRefreshTarget});

    // A store that cannot write leaves the old file and the entry alone.
    store_.removed.clear();
    store_.put(kAccessTarget, testing::utf16le("older"));
    // Blocked only now, because the first store above needed this name free to write "new".
    fs::create_directories(home_.secrets() / "auth_jwt_v1.bin.tmp");
    auto s = store_secret(kAccessTokenName, "newer");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(store_.removed.empty());
    // "new" comes from the file written at the start of this test; "older" would mean the file was
    // lost and the entry read instead.
    EXPECT_EQ(*read_secret(kAccessTokenName), std::optional<std::string>("new"));
}

// Signing out must not report success while the token stays readable on disk.
TEST_F(TokenStore, ATokenThatCannotBeRemovedIsAnError) {
    // A folder with something in it cannot be removed as a file, nor as an empty folder.
    fs::create_directories(file(kAccessTokenName) / "inside");
    auto d = delete_secret(kAccessTokenName);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error(), "Is a directory (os error 21)");
    // Unlike a failed store, a failed delete still removes the legacy entry.
    EXPECT_EQ(store_.removed, std::vector<std::string>{kAccessTarget});
}

}  // namespace
}  // namespace quillmar::commands::secrets_store
