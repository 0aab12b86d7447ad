/*
 * Turns payload text into authenticated, printable text and back with libsodium's
 * ChaCha20-Poly1305. Both directions share one byte layout under the Base64, nonce first and tag
 * last, so opening a payload needs only the key and the stored text. The key length is checked
 * before the key is copied for the cipher, and libsodium must have initialised before the cipher
 * runs.
 */
#include "offline_store/sealed_payload.hpp"

#include <sodium.h>

#include <array>

#include "platform/random.hpp"
#include "support/base64.hpp"
#include "support/text.hpp"

namespace quillmar::offline_store {

namespace {

constexpr std::size_t kKeyBytes = crypto_aead_chacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
// Stored payloads and the 32-byte OfflineKey depend on these sizes, so a library with different
// ones must not compile.
static_assert(kKeyBytes == 32 && kNonceBytes == 12 && kTagBytes == 16);

constexpr const char* kInvalidKey = "Invalid encryption key: Invalid Length";
constexpr const char* kEncryptFailed = "Encrypt failed: aead::Error";
constexpr const char* kDecryptFailed = "Decrypt failed: aead::Error";
constexpr const char* kTooShort = "Encrypted payload too short";

// A working copy of the key, wiped on every way out.
struct WorkingKey {
    std::array<unsigned char, kKeyBytes> bytes{};
    // Copies the whole span, so callers check for exactly kKeyBytes bytes first.
    explicit WorkingKey(std::span<const std::uint8_t> key) { std::copy(key.begin(), key.end(), bytes.begin()); }
    // Unlike a plain memset, sodium_memzero is not optimised away for memory about to die.
    ~WorkingKey() { sodium_memzero(bytes.data(), bytes.size()); }
    WorkingKey(const WorkingKey&) = delete;
    WorkingKey& operator=(const WorkingKey&) = delete;
};

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

bool cipher_ready() {
    // sodium_init gives 0 the first time and 1 when already done, both fine; a failure is
    // remembered for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

Result<std::string> encrypt_payload(std::span<const std::uint8_t> key, std::string_view plaintext) {
    if (key.size() != kKeyBytes) return err(kInvalidKey);
    WorkingKey k(key);
    if (!cipher_ready()) return err(kEncryptFailed);
    // Five plain bytes make 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters, or 51 with the
    // prefix.
    std::string sealed(kNonceBytes + plaintext.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // The nonce is written straight into the output and read from there by the cipher; repeating
    // one under the same key would break the encryption.
    platform::random_bytes(out, kNonceBytes);
    unsigned long long len = 0;
    if (crypto_aead_chacha20poly1305_ietf_encrypt(out + kNonceBytes, &len, bytes_of(plaintext), plaintext.size(),
                                                  nullptr, 0, nullptr, out, k.bytes.data()) != 0 ||
        len != plaintext.size() + kTagBytes) {
        return err(kEncryptFailed);
    }
    return std::string(kSealedPrefix) + support::base64_encode(sealed);
}

Result<std::string> decrypt_payload(std::span<const std::uint8_t> key, std::string_view stored) {
    if (stored.empty()) return std::string();
    if (!support::starts_with(stored, kSealedPrefix)) return std::string(stored);
    // The checks run in this order so that each failure has one stable text.
    std::string sealed = QM_TRY(support::base64_decode(stored.substr(kSealedPrefix.size())));
    if (sealed.size() < kNonceBytes) return err(kTooShort);
    if (key.size() != kKeyBytes) return err(kInvalidKey);
    WorkingKey k(key);
    // With 12 to 27 bytes there is a nonce but no full tag, and the unsigned subtraction below
    // would wrap around.
    if (!cipher_ready() || sealed.size() < kNonceBytes + kTagBytes) return err(kDecryptFailed);
    std::string plain(sealed.size() - kNonceBytes - kTagBytes, '\0');
    unsigned long long len = 0;
    const auto* nonce = bytes_of(sealed);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &len, nullptr,
                                                  nonce + kNonceBytes, sealed.size() - kNonceBytes, nullptr, 0, nonce,
                                                  k.bytes.data()) != 0) {
        return err(kDecryptFailed);
    }
    plain.resize(len);
    // A valid tag proves the bytes unchanged, not that they are UTF-8, since encrypt_payload does
    // not check its input.
    if (auto bad = support::check_utf8(plain)) return err(support::utf8_error_text(*bad));
    return plain;
}

}  // namespace quillmar::offline_store
