/*
 * Keeps each token in a sealed file and moves older credential-store values into such files when
 * they are first read. A read checks the name, then looks for the file, and turns to the
 * credential store only when there is none. Storing and deleting act on the file first and on the
 * old entry second; an entry left behind would be migrated again by a read that finds no file.
 */
#include "commands/secrets_store/token_store.hpp"

#include <cstdint>

#include "commands/secrets_store/secret_files.hpp"
#include "diagnostics/log_writer.hpp"
#include "platform/credential_store.hpp"
#include "platform/file.hpp"
#include "support/text.hpp"

namespace quillmar::commands::secrets_store {

namespace {

constexpr const char* kInvalidSecretKey = "Invalid secret key";
constexpr const char* kKeyringModule = "shell.keyring";

// Only the two token names pass. The path function takes any name, so this check has to come
// before it.
Status check_secret_name(std::string_view name) {
    if (name != kAccessTokenName && name != kRefreshTokenName) return err(kInvalidSecretKey);
    return ok_status();
}

// For the access token this gives "auth_jwt_v1.com.quillmar.desktop".
std::string legacy_target(std::string_view name) { return std::string(name) + "." + kLegacyService; }

// The blob is UTF-16LE without a terminating zero; an odd length or a lone surrogate is refused.
Result<std::string> utf16le_to_utf8(std::string_view blob) {
    constexpr const char* kBad = "Password cannot be UTF-8 encoded";
    if (blob.size() % 2 != 0) return err(kBad);
    std::string out;
    out.reserve(blob.size());
    auto unit = [&](std::size_t i) {
        // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the
        // other half of the unit.
        return static_cast<char16_t>(static_cast<unsigned char>(blob[i]) |
                                     (static_cast<unsigned char>(blob[i + 1]) << 8));
    };
    for (std::size_t i = 0; i < blob.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The size is even, so when i + 2 is inside the blob, i + 3 is too and the low unit
            // can be read whole.
            if (i + 2 >= blob.size()) return err(kBad);
            char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return err(kBad);
            // Bytes 3D D8 00 DE are the units D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return err(kBad);
        }
        support::append_utf8(out, cp);
    }
    return out;
}

// A code without a case of its own ends up in the text as a number: 5 gives "Windows error code
// 5".
std::string credential_error_text(std::uint32_t code) {
    switch (code) {
        case platform::kErrorNoSuchLogonSession:
            return "Couldn't access platform secure storage: Windows ERROR_NO_SUCH_LOGON_SESSION";
        case platform::kErrorInvalidParameter: return "Platform secure storage failure: Windows ERROR_INVALID_PARAMETER";
        case platform::kErrorInvalidFlags: return "Platform secure storage failure: Windows ERROR_INVALID_FLAGS";
        case platform::kErrorBadUsername: return "Platform secure storage failure: Windows ERROR_BAD_USERNAME";
        default: return "Platform secure storage failure: Windows error code " + std::to_string(code);
    }
}

bool blank(std::string_view text) { return support::trim_white_space(text).empty(); }

// The credential store's answer: the value, none for "not found", or the error text.
Result<std::optional<std::string>> read_legacy_keyring_entry(std::string_view name) {
    platform::CredentialRead r = platform::credential_store().read(legacy_target(name));
    if (r.error == platform::kErrorNotFound) return std::optional<std::string>{};
    if (r.error != 0) return err(credential_error_text(r.error));
    return std::optional<std::string>(QM_TRY(utf16le_to_utf8(r.blob)));
}

// The record names the operation but not the error text, which goes only to the caller.
void log_keychain_failure(const char* event, const char* code, std::string_view op) {
    Json ctx = Json::object();
    ctx["op"] = std::string(op);
    (void)diagnostics::write_log_record("ERROR", kKeyringModule, event, std::string(code), std::move(ctx));
}

}  // namespace

void delete_legacy_keyring_entry(std::string_view name) {
    (void)platform::credential_store().remove(legacy_target(name));
}

Result<std::optional<std::string>> read_secret(std::string_view name) {
    QM_TRY(check_secret_name(name));
    std::filesystem::path path = QM_TRY(secret_file_path(name));
    bool exists = QM_TRY(sealed_file_exists(path));
    if (!exists) {
        std::optional<std::string> legacy = QM_TRY(read_legacy_keyring_entry(name));
        // A blank entry is left where it is: the next store or clear removes it.
        if (legacy && !blank(*legacy)) {
            // The file is written before the entry is removed: if sealing or writing fails, the
            // error is returned and the old entry still holds the token for the next read.
            QM_TRY(write_secret_file(path, *legacy));
            delete_legacy_keyring_entry(name);
            Json ctx = Json::object();
            ctx["key"] = std::string(name);
            (void)diagnostics::write_log_record("INFO", kKeyringModule, "legacy_keyring_migrated_to_dpapi",
                                                std::nullopt, std::move(ctx));
            return legacy;
        }
        // Another process may have stored or migrated the token since the first look. Both write
        // the file before they remove the entry, so a missing entry can mean that the file is
        // there by now.
        exists = QM_TRY(sealed_file_exists(path));
        if (!exists) return std::optional<std::string>{};
    }
    std::string plain = QM_TRY(read_sealed_file(path));
    // Bytes that are not UTF-8 are an error, not an absent token.
    if (auto bad = support::check_utf8(plain)) return err(support::utf8_error_text(*bad));
    if (blank(plain)) return std::optional<std::string>{};
    return std::optional<std::string>(std::move(plain));
}

Status store_secret(std::string_view name, std::string_view text) {
    QM_TRY(check_secret_name(name));
    std::filesystem::path path = QM_TRY(secret_file_path(name));
    QM_TRY(write_secret_file(path, text));
    // Reached only after the new file is in place, so a failed store leaves the old entry as it
    // was.
    delete_legacy_keyring_entry(name);
    return ok_status();
}

Status delete_secret(std::string_view name) {
    QM_TRY(check_secret_name(name));
    std::filesystem::path path = QM_TRY(secret_file_path(name));
    // A token that stays on disk must not be reported as cleared (sign-out would be undone on the
    // next start), so only "no such file" counts as done.
    const Result<bool> removed = platform::remove_file(path);
    // Runs even when the file could not be removed; that error is returned afterwards.
    delete_legacy_keyring_entry(name);
    if (!removed) return err(removed.error());
    return ok_status();
}

std::string log_keychain_read_failure(std::string_view op, std::string error) {
    log_keychain_failure("keychain_read_failed", "QM-SHELL-KEYRING-001", op);
    return error;
}

std::string log_keychain_write_failure(std::string_view op, std::string error) {
    log_keychain_failure("keychain_write_failed", "QM-SHELL-KEYRING-002", op);
    return error;
}

}  // namespace quillmar::commands::secrets_store
