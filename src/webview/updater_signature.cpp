/*
 * Parses minisign public keys and signatures and verifies them with libsodium. The parsers cut
 * text into lines, decode the Base64 parts and check exact lengths before copying into fixed-size
 * arrays. Each verify function starts with check_key_and_ready, which also initialises libsodium,
 * and a successful one has checked the global signature that ties the trusted comment to the file
 * signature. verify_trusted_comment does not look at the file, and trusted_comment_field checks no
 * signature, so a field may be relied on only after a verify call has succeeded.
 */
#include "webview/updater_signature.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "support/base64.hpp"
#include "support/os_error.hpp"

namespace quillmar::webview {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// Lines without their "\n" (and a "\r" before it); a missing last line break is fine.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into text, which must outlive them. Blank lines at the end are dropped, but
    // one in the middle stays and counts towards the line totals the parsers test.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool sodium_ready() {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The static runs it once, even with several threads arriving together, and a
    // failure is remembered for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& out, std::string_view from) {
    // Reads N bytes whatever the length of from, so callers must check the decoded length first.
    std::memcpy(out.data(), from.data(), N);
}

Status check_global_signature(const MinisignPublicKey& key, const MinisignSignature& sig) {
    // The signed message is the 64 raw signature bytes followed directly by the comment text,
    // without its "trusted comment: " marker or line break. One byte more or less makes
    // verification fail.
    std::string signed_part(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    signed_part += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
                                    key.key.data()) != 0) {
        return err("Update signature verification failed: the trusted comment's signature is invalid");
    }
    return ok_status();
}

Status check_key_and_ready(const MinisignPublicKey& key, const MinisignSignature& sig) {
    if (!sodium_ready()) return err("Update signature cannot be verified: libsodium did not initialise");
    if (sig.key_id != key.key_id) {
        // No key ids in the text: the page sorts update errors by words, and hex digits such as "404"
        // would read as a missing file.
        return err("Update signature verification failed: it was made with another key");
    }
    return ok_status();
}

Status check_file_signature(const MinisignPublicKey& key, const MinisignSignature& sig, const unsigned char* data,
                            std::size_t size) {
    if (crypto_sign_verify_detached(sig.signature.data(), data, size, key.key.data()) != 0) {
        return err("Update signature verification failed: the signature does not match the downloaded file");
    }
    return ok_status();
}

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
    auto lines = split_lines(text);
    // The comment line is dropped only when a second line follows it, so two lines without the
    // marker, or a comment alone, end in an error.
    if (lines.size() == 2 && lines[0].starts_with(kUntrusted)) lines.erase(lines.begin());
    if (lines.size() != 1) return err("Updater public key is malformed: expected a minisign public key");
    auto raw = support::base64_decode(lines[0]);
    if (!raw) return err("Updater public key is malformed: " + raw.error());
    // 42 bytes are the 2-byte algorithm, the 8-byte key id and the 32-byte key; the offsets 2 and
    // 10 below follow from that.
    if (raw->size() != 42 || raw->substr(0, 2) != "Ed") {
        return err("Updater public key is malformed: not an Ed25519 minisign key");
    }
    MinisignPublicKey key;
    copy_bytes(key.key_id, std::string_view(*raw).substr(2, 8));
    copy_bytes(key.key, std::string_view(*raw).substr(10, 32));
    return key;
}

Result<MinisignPublicKey> parse_updater_public_key(std::string_view base64_text) {
    if (base64_text.empty()) return err("Updater public key is not configured in this build");
    auto text = support::base64_decode(base64_text);
    if (!text) return err("Updater public key is malformed: " + text.error());
    // Two layers of Base64 are involved: the outer one, just removed, held the whole file's text,
    // and the key line inside it is decoded again by this call.
    return parse_minisign_public_key(*text);
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
    const auto lines = split_lines(text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
        return err("Update signature is malformed: expected the four lines of a minisign signature");
    }
    auto raw = support::base64_decode(lines[1]);
    if (!raw) return err("Update signature is malformed: " + raw.error());
    // 2 bytes of algorithm, 8 of key id and 64 of signature.
    if (raw->size() != 74) return err("Update signature is malformed: wrong length");
    MinisignSignature sig;
    const std::string_view alg = std::string_view(*raw).substr(0, 2);
    if (alg == "ED") {
        sig.prehashed = true;
    } else if (alg == "Ed") {
        sig.prehashed = false;
    } else {
        return err("Update signature is malformed: unknown algorithm");
    }
    copy_bytes(sig.key_id, std::string_view(*raw).substr(2, 8));
    copy_bytes(sig.signature, std::string_view(*raw).substr(10, 64));
    // Copied out of the view, so the result does not depend on text staying alive.
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    auto global = support::base64_decode(lines[3]);
    if (!global || global->size() != 64) return err("Update signature is malformed: bad global signature");
    copy_bytes(sig.global_signature, *global);
    return sig;
}

Status verify_trusted_comment(const MinisignPublicKey& key, const MinisignSignature& sig) {
    QM_TRY(check_key_and_ready(key, sig));
    return check_global_signature(key, sig);
}

std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name) {
    std::optional<std::string> found;
    while (!comment.empty()) {
        const std::size_t end = comment.find_first_of(" \t");
        const std::string_view field = comment.substr(0, end);
        // The name must match up to the colon: "file" finds "file:quillmar" but not "filename:x".
        // The size test keeps the index in range and runs first. "file:" gives an empty value,
        // which is not the same as none.
        if (field.size() > name.size() && field.starts_with(name) && field[name.size()] == ':') {
            if (found) return std::nullopt;  // two answers are no answer
            found = std::string(field.substr(name.size() + 1));
        }
        if (end == std::string_view::npos) break;
        comment.remove_prefix(end + 1);
    }
    return found;
}

Status verify_minisign(const MinisignPublicKey& key, const MinisignSignature& sig, std::string_view message) {
    QM_TRY(check_key_and_ready(key, sig));
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    if (sig.prehashed) {
        // BYTES_MAX is 64, the BLAKE2b-512 length. verify_minisign_file must use the same length
        // and no key, or the two would disagree about the same content.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data, message.size(), nullptr, 0);
        QM_TRY(check_file_signature(key, sig, hash, sizeof hash));
    } else {
        QM_TRY(check_file_signature(key, sig, data, message.size()));
    }
    return check_global_signature(key, sig);
}

Status verify_minisign_file(const MinisignPublicKey& key, const MinisignSignature& sig,
                            const std::filesystem::path& file) {
    QM_TRY(check_key_and_ready(key, sig));
    std::ifstream in(file, std::ios::binary);
    if (!in) return err("Update file cannot be read for verification: " + support::last_os_error_text());
    // The plain form signs the content itself and the verify call takes it in one piece, so the
    // whole file is held in memory. The prehashed form below needs only a 64 KiB buffer.
    if (!sig.prehashed) {
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return err("Update file cannot be read for verification: " + support::last_os_error_text());
        return verify_minisign(key, sig, all);
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buf(1 << 16);
    // The last read usually comes up short and sets the fail bit, yet gcount still reports its
    // bytes. A 100000-byte file gives 65536, then 34464, and the loop ends.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const auto n = in.gcount();
        if (n > 0) crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()), static_cast<unsigned long long>(n));
    }
    // Reaching the end also stops the loop, so only the bad bit tells a read error from a complete
    // file.
    if (in.bad()) return err("Update file cannot be read for verification: " + support::last_os_error_text());
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, hash, sizeof hash);
    QM_TRY(check_file_signature(key, sig, hash, sizeof hash));
    return check_global_signature(key, sig);
}

}  // namespace quillmar::webview
