// minisign verification: what passes, what is refused and why, and agreement with the real
// minisign tool.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/fake_app.hpp"
#include "common/test_home.hpp"
#include "minisign_fixture.hpp"
#include "webview/updater_signature.hpp"

namespace quillmar::webview {
namespace {

using quillmar::testing::MinisignKeys;

// 1016 bytes in all: 16 of text and 1000 of x. Cutting it to 100 bytes in the truncated case
// therefore really loses data.
const std::string kFile = "the new program\n" + std::string(1000, 'x');

// Stops at the first step that fails and passes its message on unchanged, so an expected error may
// come from the key, from the signature text or from the check of the message. The signature goes
// in as plain minisign text, while the key goes in as the settings hold it.
Status verify_text(const MinisignKeys& keys, const std::string& sig_text, const std::string& message) {
    auto key = parse_updater_public_key(keys.pubkey_setting());
    if (!key) return err(key.error());
    auto sig = parse_minisign_signature(sig_text);
    if (!sig) return err(sig.error());
    return verify_minisign(*key, *sig, message);
}

TEST(MinisignVerify, AcceptsBothAlgorithmsAndRefusesEveryForgery) {
    const MinisignKeys keys, other;
    struct Case {
        const char* name;
        std::string sig;
        std::string message;
        const char* error_part;  // null: verifies
    } cases[] = {
        {"prehashed", keys.sign(kFile), kFile, nullptr},
        {"legacy", keys.sign(kFile, MinisignKeys::legacy()), kFile, nullptr},
        {"file changed", keys.sign(kFile), kFile + "!", "does not match the downloaded file"},
        {"file truncated", keys.sign(kFile), kFile.substr(0, 100), "does not match the downloaded file"},
        {"legacy, file changed", keys.sign(kFile, MinisignKeys::legacy()), "x" + kFile, "does not match"},
        {"another key", other.sign(kFile), kFile, "made with another key"},
        {"trusted comment edited", keys.sign(kFile, MinisignKeys::comment("file:evil", "file:good")),
         kFile, "trusted comment's signature is invalid"},
        {"three lines", "untrusted comment: x\nRWQ=\ntrusted comment: y\n", kFile, "malformed"},
        {"key line not Base64", "untrusted comment: x\n@@@\ntrusted comment: y\nAAAA\n", kFile, "malformed"},
        {"no trusted comment", "untrusted comment: x\n" + support::base64_encode(std::string(74, 'E')) + "\nx\nAAAA\n",
         kFile, "malformed"},
    };
    for (const auto& c : cases) {
        Status s = verify_text(keys, c.sig, c.message);
        if (!c.error_part) {
            // The text after << is evaluated only when the assertion fails, so error() is not
            // asked of a success.
            EXPECT_TRUE(s) << c.name << ": " << s.error();
            continue;
        }
        // ASSERT leaves the whole test here, because the lines below need an error to read; the
        // cases after a failing one are then not run.
        ASSERT_FALSE(s) << c.name;
        EXPECT_NE(s.error().find(c.error_part), std::string::npos) << c.name << ": " << s.error();
        // The page tells signature trouble apart by these words.
        EXPECT_NE(s.error().find("ignature"), std::string::npos) << c.name << ": " << s.error();
    }
}

TEST(MinisignVerify, KeyIdMismatchReadsAsASignatureErrorWhateverTheIds) {
    // Ids whose hex holds "404" once made the page report a missing file.
    MinisignKeys keys;
    // In hex the id reads 4040 and so on, which contains 404. A message that printed either id
    // would trip the last expectation of this test.
    keys.key_id.fill(0x40);
    MinisignKeys same_key_other_id = keys;
    // One flipped bit turns the first byte from 0x40 into 0x41. The rest of the copy is unchanged,
    // so the id alone has to cause the refusal.
    same_key_other_id.key_id[0] ^= 1;
    Status s = verify_text(keys, same_key_other_id.sign(kFile), kFile);
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("made with another key"), std::string::npos) << s.error();
    EXPECT_EQ(s.error().find("404"), std::string::npos) << s.error();
}

TEST(MinisignTrustedComment, FieldsByName) {
    // A field starts at the beginning of the comment or after a tab or space, and its value runs
    // to the next one. No field and a repeated field both give nullopt, while a name with nothing
    // after the colon gives an empty string.
    struct Case {
        const char* comment;
        std::optional<std::string> version;
    } cases[] = {
        {"timestamp:1765000000\tfile:quillmar\tversion:1.2.0", "1.2.0"},
        {"version:1.2.0 hashed", "1.2.0"},
        {"version:v2.0.0-rc.1", "v2.0.0-rc.1"},
        {"timestamp:1765000000\tfile:quillmar-1.2.0", std::nullopt},
        {"file:version:1.2.0", std::nullopt},        // part of another field's value
        {"myversion:1.2.0", std::nullopt},
        {"version 1.2.0", std::nullopt},
        {"version:1.2.0\tversion:1.0.0", std::nullopt},  // two answers
        {"version:", ""},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(trusted_comment_field(c.comment, "version"), c.version) << c.comment;
}

TEST(MinisignPublicKey, ConfiguredFormsAndTheirErrors) {
    const MinisignKeys keys;
    EXPECT_TRUE(parse_updater_public_key(keys.pubkey_setting()));
    // The key line alone is a key too.
    const std::string file = keys.public_key_file();
    // Skips the comment line. This parser takes the bare key text, without the Base64 layer that
    // the setting has around the whole file.
    EXPECT_TRUE(parse_minisign_public_key(file.substr(file.find('\n') + 1)));

    // The third setting unwraps properly, but its key line holds just 10 bytes: the Ed mark and 8
    // more, with no room left for a 32-byte Ed25519 key.
    struct Case {
        std::string setting;
        const char* error_part;
    } cases[] = {
        {"", "not configured"},
        {"not base64!", "malformed"},
        {support::base64_encode("untrusted comment: x\n" + support::base64_encode("Ed12345678") + "\n"), "not an Ed25519"},
        {support::base64_encode("a\nb\nc\n"), "malformed"},
    };
    for (const auto& c : cases) {
        auto k = parse_updater_public_key(c.setting);
        ASSERT_FALSE(k) << c.setting;
        EXPECT_NE(k.error().find(c.error_part), std::string::npos) << k.error();
    }
}

TEST(MinisignVerify, FilesSignedByTheMinisignTool) {
    // A machine without the tool fails this test instead of skipping it.
    ASSERT_EQ(std::system("command -v minisign >/dev/null 2>&1"), 0) << "minisign is not installed (scripts/setup installs it)";
    quillmar::testing::TempDir dir;
    const auto pub = dir / "k.pub", sec = dir / "k.key", file = dir / "update.bin";
    quillmar::testing::write_file(file, kFile);
    // With -W the secret key has no password, and with stdin at /dev/null no prompt can hang the
    // run.
    const std::string gen = "cd '" + dir.path().string() + "' && minisign -G -W -p k.pub -s k.key >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(gen.c_str()), 0);
    for (const char* flags : {"", "-l"}) {  // -l: the legacy, not prehashed form
        const std::string sign = "cd '" + dir.path().string() + "' && minisign -S " + flags +
                                 " -s k.key -m update.bin -t 'file:update.bin version:1.2.0' >/dev/null 2>&1 </dev/null";
        // Each round writes update.bin.minisig anew, so the signature read below belongs to the
        // current flags.
        ASSERT_EQ(std::system(sign.c_str()), 0) << flags;
        auto key = parse_updater_public_key(support::base64_encode(quillmar::testing::read_file(pub)));
        ASSERT_TRUE(key) << key.error();
        auto sig = parse_minisign_signature(quillmar::testing::read_file(dir / "update.bin.minisig"));
        ASSERT_TRUE(sig) << sig.error();
        EXPECT_EQ(sig->prehashed, std::string(flags).empty());
        EXPECT_EQ(sig->trusted_comment, "file:update.bin version:1.2.0");
        // Needs only the key and the signature, not the file. The updater can thus judge the
        // comment before it downloads anything.
        EXPECT_TRUE(verify_trusted_comment(*key, *sig)) << flags;
        EXPECT_EQ(trusted_comment_field(sig->trusted_comment, "version"), "1.2.0");
        EXPECT_TRUE(verify_minisign_file(*key, *sig, file)) << flags;
        // Key and signature stay as parsed and only the bytes on disk change, so the file itself
        // must be read again for this to fail.
        quillmar::testing::write_file(file, kFile + "tampered");
        EXPECT_FALSE(verify_minisign_file(*key, *sig, file)) << flags;
        // The next round must sign the original bytes. Otherwise it would sign the tampered
        // content, the write above would change nothing, and the expected refusal would not come.
        quillmar::testing::write_file(file, kFile);
    }
}

}  // namespace
}  // namespace quillmar::webview
