/*
 * Checks that a text sealed by encrypt_payload has one fixed shape, "qmenc1:" followed by base64
 * of a 12-byte nonce, the ciphertext and a 16-byte tag, and that decrypt_payload opens it or
 * answers with one exact error text. Stored text without that prefix passes through unchanged. The
 * test that compares whole sealed texts replaces the random source while it runs; the others seal
 * with the ordinary source or only open literals.
 */
#include "offline_store/sealed_payload.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/random.hpp"
#include "support/base64.hpp"

namespace quillmar::offline_store {
namespace {

// Fills 32 bytes counting up from first. The default gives 0 to 31 and counting_key(1) gives 1 to
// 32, so the two keys differ in every position while both have the accepted length.
std::vector<std::uint8_t> counting_key(std::uint8_t first = 0) {
    std::vector<std::uint8_t> key(32);
    std::iota(key.begin(), key.end(), first);
    return key;
}

// Nonce bytes A0 A1 ... AB for every seal.
platform::ScopedRandomSource fixed_nonce() {
    // The index starts at 0 on every call, so each request gets the same bytes again. Exact
    // comparison needs that repetition.
    return platform::ScopedRandomSource([](std::uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<std::uint8_t>(0xA0 + i);
    });
}

// Computed independently (ChaCha20-Poly1305 of RFC 8439, empty associated data): texts stored by
// any earlier build must keep opening, and new seals must keep this exact shape.
TEST(SealedPayload, KnownAnswersWithFixedNonce) {
    struct Case {
        const char* plain;
        const char* sealed;
    } cases[] = {
        {"", "qmenc1:oKGio6SlpqeoqaqrA7QTrvg7OEiHpNaAUv1Zqg=="},
        {R"({"appId":1})", "qmenc1:oKGio6Slpqeoqaqrd4kZLz2vpo+aPo5Zynuisg2laZSoHUs3fNok"},
        {"Zo\xc3\xab \xf0\x9f\x8e\xae", "qmenc1:oKGio6SlpqeoqaqrVsS79G0WXSMObVbtFm+/A1IQmpf6J1/W7A=="},
    };
    // Kept in a named variable so that the replacement lasts through all the rows.
    auto nonce = fixed_nonce();
    for (const auto& c : cases) {
        auto sealed = encrypt_payload(counting_key(), c.plain);
        ASSERT_TRUE(sealed.ok()) << sealed.error();
        EXPECT_EQ(*sealed, c.sealed);
        // Opens the literal, not the text just sealed, so reading old texts is tested even if
        // sealing has changed.
        auto opened = decrypt_payload(counting_key(), c.sealed);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(*opened, c.plain);
    }
}

TEST(SealedPayload, LengthFollowsPlaintextAndNoncesDiffer) {
    // The sizes 0 to 3 take base64 through each remainder of three, where the padding changes.
    for (std::size_t n : {0u, 1u, 2u, 3u, 100u, 4096u}) {
        std::string plain(n, 'x');
        auto sealed = encrypt_payload(counting_key(), plain);
        ASSERT_TRUE(sealed.ok());
        // 7 is the prefix and 28 the nonce plus tag; adding 2 before dividing rounds up to whole
        // base64 groups. For n = 2, 30 bytes make 10 groups and 47 characters; for n = 3, 31 bytes
        // need 11 groups and 51 characters.
        EXPECT_EQ(sealed->size(), 7 + 4 * ((n + 28 + 2) / 3)) << n;
        auto again = encrypt_payload(counting_key(), plain);
        ASSERT_TRUE(again.ok());
        EXPECT_NE(*sealed, *again) << "a nonce was reused";
        EXPECT_EQ(*decrypt_payload(counting_key(), *again), plain);
    }
}

TEST(SealedPayload, SealingRefusesAKeyOfTheWrongLength) {
    // 33 is here because a key that is too long must be refused as well, not cut to 32 bytes.
    for (std::size_t len : {0u, 16u, 31u, 33u}) {
        std::vector<std::uint8_t> key(len, 1);
        auto r = encrypt_payload(key, "x");
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Invalid encryption key: Invalid Length");
    }
}

// Each row names what is wrong with the stored text; the first failing check decides the answer.
TEST(SealedPayload, OpeningChecksRunInOrder) {
    const std::string good = "qmenc1:oKGio6Slpqeoqaqrd4kZLz2vpo+aPo5Zynuisg2laZSoHUs3fNok";  // {"appId":1}
    const std::string empty_plain = "qmenc1:oKGio6SlpqeoqaqrA7QTrvg7OEiHpNaAUv1Zqg==";
    std::string tampered = good;
    // Swaps one base64 symbol for a different valid one, whichever stood there, so decoding
    // succeeds and only the tag check can notice.
    tampered[30] = tampered[30] == 'A' ? 'B' : 'A';
    std::string with_newline = good;
    // Offsets in the error texts count from the end of the prefix, so a break inserted at 7 + 20
    // is reported at offset 20.
    with_newline.insert(7 + 20, "\n");
    const std::string twelve_zero_bytes = "qmenc1:" + support::base64_encode(std::string(12, '\0'));
    // 27 bytes are a nonce and 15 more, one short of a whole tag.
    const std::string twenty_seven_bytes = "qmenc1:" + support::base64_encode(std::string(27, '\1'));
    const auto short_key = std::vector<std::uint8_t>(31, 0);

    // The rows pin this order: prefix, base64, at least 12 decoded bytes, key length, then the
    // tag. "AAAA" decodes to 3 bytes and is too short before the 31-byte key matters, while "AB=="
    // fails in base64 before its length counts. Cutting 8 symbols from the 52 of the good body
    // leaves 44, still whole groups, so that damage gets as far as the tag.
    struct Case {
        const char* what;
        std::string stored;
        std::vector<std::uint8_t> key;
        bool ok;
        std::string expected;  // the plaintext, or the error text
    } cases[] = {
        {"empty text, any key", "", short_key, true, ""},
        {"shorter than the prefix", "qmenc", counting_key(), true, "qmenc"},
        {"prefix in another case", "QMENC1:abc", counting_key(), true, "QMENC1:abc"},
        {"plain text of an older version", R"({"appId":1})", short_key, true, R"({"appId":1})"},
        {"prefix alone", "qmenc1:", counting_key(), false, "Encrypted payload too short"},
        {"too short beats a bad key", "qmenc1:AAAA", short_key, false, "Encrypted payload too short"},
        {"line break in the body", with_newline, counting_key(), false, "Invalid symbol 10, offset 20."},
        {"URL-safe symbol", "qmenc1:ab-d", counting_key(), false, "Invalid symbol 45, offset 2."},
        {"padding removed", empty_plain.substr(0, empty_plain.size() - 2), counting_key(), false, "Invalid padding"},
        {"padding cut short", empty_plain.substr(0, empty_plain.size() - 1), counting_key(), false, "Invalid padding"},
        {"one symbol left over", "qmenc1:AAAAA", counting_key(), false, "Invalid input length: 5"},
        {"non-zero trailing bits", "qmenc1:AB==", counting_key(), false, "Invalid last symbol 66, offset 1."},
        {"padding where none may stand", "qmenc1:AA=A", counting_key(), false, "Invalid symbol 61, offset 2."},
        {"nonce only, key too short", twelve_zero_bytes, short_key, false, "Invalid encryption key: Invalid Length"},
        {"nonce only, no room for a tag", twelve_zero_bytes, counting_key(), false, "Decrypt failed: aead::Error"},
        {"27 bytes", twenty_seven_bytes, counting_key(), false, "Decrypt failed: aead::Error"},
        {"tampered body", tampered, counting_key(), false, "Decrypt failed: aead::Error"},
        {"cut by whole groups", good.substr(0, good.size() - 8), counting_key(), false, "Decrypt failed: aead::Error"},
        {"another key", good, counting_key(1), false, "Decrypt failed: aead::Error"},
    };
    for (const auto& c : cases) {
        auto r = decrypt_payload(c.key, c.stored);
        // Stops at the first row with the wrong outcome, since the next line reads the value or
        // the error according to r.ok().
        ASSERT_EQ(r.ok(), c.ok) << c.what << ": " << (r.ok() ? *r : r.error());
        EXPECT_EQ(r.ok() ? *r : r.error(), c.expected) << c.what;
    }
}

// Sealing takes any bytes; UTF-8 is checked on the opened plaintext. In the second row C3 needs a
// continuation byte and 28 is none, so index 2 is invalid; in the third, E2 82 starts a three-byte
// character that the text ends too early, so it is incomplete.
TEST(SealedPayload, PlaintextThatIsNotUtf8IsReportedNotReturned) {
    struct Case {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"\xff", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ok\xc3\x28", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"ab\xe2\x82", "incomplete utf-8 byte sequence from index 2"},
    };
    for (const auto& c : cases) {
        auto sealed = encrypt_payload(counting_key(), c.bytes);
        ASSERT_TRUE(sealed.ok());
        auto r = decrypt_payload(counting_key(), *sealed);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
}

}  // namespace
}  // namespace quillmar::offline_store
