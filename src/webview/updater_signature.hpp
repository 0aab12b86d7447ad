#pragma once
// minisign signatures of update files, verified with libsodium.
//
//   auto key = QM_TRY(parse_updater_public_key(build_settings::kUpdaterPubkey));  // Base64 of the .pub file
//   auto sig = QM_TRY(parse_minisign_signature(signature_file_text));
//   QM_TRY(verify_minisign_file(key, sig, downloaded_path));
//   QM_TRY(verify_trusted_comment(key, sig));          // before reading a field of it
//   trusted_comment_field(sig.trusted_comment, "version") == "1.2.0"
//
// A signature is accepted only when all of these hold: its key id is the key's, its Ed25519
// signature over the file (algorithm "Ed") or over the file's BLAKE2b-512 hash (algorithm
// "ED", what minisign writes by default) verifies, and the global signature over the file
// signature followed by the trusted comment verifies. Every failure text names the signature,
// so the page tells it apart from network trouble.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::webview {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = true;  // "ED": the file's BLAKE2b-512 hash was signed
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The text of a minisign public-key file (comment line, key line), or the key line alone.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text);
// The configured form: Base64 of the public-key file's text.
Result<MinisignPublicKey> parse_updater_public_key(std::string_view base64_text);
// The text of a .minisig file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view text);

// The trusted comment's own (global) signature alone: what the comment says was signed with the
// key. The file's signature is checked by verify_minisign and verify_minisign_file.
Status verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& sig);

// The value of the field `name` in a trusted comment of "name:value" fields separated by tabs or
// spaces (minisign's own: "timestamp:1765000000\tfile:quillmar"); none when it is absent or
// given more than once.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name);

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig, std::string_view message);
// The same over a file, read in pieces for the prehashed form.
Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& sig,
                            const std::filesystem::path& file);

}  // namespace quillmar::webview
