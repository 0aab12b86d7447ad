#pragma once
// Sealed payload texts: "qmenc1:" + Base64(nonce[12] + ChaCha20-Poly1305 ciphertext + tag[16])
// under the store's 32-byte key, so payloads fit TEXT columns and a changed, cut or foreign
// payload is reported instead of returned damaged.
//
//   auto sealed = offline_store::encrypt_payload(db.key, json_text);   // "qmenc1:..."
//   auto plain = offline_store::decrypt_payload(db.key, column_text);  // plain texts pass through
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::offline_store {

inline constexpr std::string_view kSealedPrefix = "qmenc1:";

// Seals `plaintext` with a fresh random nonce.
Result<std::string> encrypt_payload(std::span<const std::uint8_t> key, std::string_view plaintext);
// Opens a sealed text. The empty text and texts without the prefix (stored by older versions)
// come back unchanged; anything carrying the prefix must open or fails.
Result<std::string> decrypt_payload(std::span<const std::uint8_t> key, std::string_view stored);

}  // namespace quillmar::offline_store
