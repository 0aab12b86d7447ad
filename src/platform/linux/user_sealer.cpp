#include "platform/user_sealer.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/linux/posix_fd.hpp"
#include "platform/random.hpp"

namespace quillmar::platform {

namespace {

constexpr std::string_view kMagic = "QMU1";
constexpr const char* kKeyDirName = "quillmar-user-key";
constexpr const char* kKeyFileName = "master.key";
constexpr std::size_t kKeyBytes = crypto_aead_chacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_chacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;

static_assert(kKeyBytes == 32 && kNonceBytes == 12 && kTagBytes == 16);

using MasterKey = std::array<unsigned char, kKeyBytes>;

// Wipes the key when it leaves scope, whichever way that happens.
struct KeyGuard {
    MasterKey key{};
    ~KeyGuard() { sodium_memzero(key.data(), key.size()); }
};

bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Only the owner, nothing for group or others, and owned by us.
bool private_to_us(const struct stat& st) {
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> config_base() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    if (passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        return std::filesystem::path(pw->pw_dir) / ".config";
    }
    return std::nullopt;
}

// Opens the key folder after checking that it is a real folder private to this user.
UniqueFd open_key_dir(bool create) {
    auto dir = user_key_dir();
    if (!dir) return UniqueFd();
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(dir->parent_path(), ec);
        if (::mkdir(dir->c_str(), 0700) == 0) {
            // The umask may have taken bits away; the owner needs all three.
            if (::chmod(dir->c_str(), 0700) != 0) return UniqueFd();
        } else if (errno != EEXIST) {
            return UniqueFd();
        }
    }
    UniqueFd fd(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return UniqueFd();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || !private_to_us(st)) return UniqueFd();
    return fd;
}

enum class KeyRead { ok, missing, refused };

KeyRead read_key_file(int dir_fd, MasterKey& out) {
    UniqueFd fd(::openat(dir_fd, kKeyFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? KeyRead::missing : KeyRead::refused;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !private_to_us(st) ||
        st.st_size != static_cast<off_t>(kKeyBytes)) {
        return KeyRead::refused;
    }
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return KeyRead::refused;
        got += static_cast<std::size_t>(n);
    }
    return KeyRead::ok;
}

// Writes a new key under a unique temporary name and links it into place. link() never replaces
// an existing file, so of two first uses at the same moment exactly one key wins and both read it.
// Not atomic_file.hpp, whose rename replaces: the key is made once and never replaced, and all of
// it happens inside the folder descriptor that was checked.
bool create_key_file(int dir_fd) {
    KeyGuard fresh;
    random_bytes(fresh.key.data(), fresh.key.size());
    // Unique per process and per attempt, so concurrent creators never share a temporary file.
    static std::atomic<unsigned> attempt{0};
    const std::string tmp = std::string(kKeyFileName) + "." + std::to_string(::getpid()) + "." +
                            std::to_string(attempt.fetch_add(1)) + ".tmp";

    UniqueFd fd(::openat(dir_fd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return false;
    const std::string_view key_bytes(reinterpret_cast<const char*>(fresh.key.data()), fresh.key.size());
    bool written = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), key_bytes).ok() &&
                   ::fsync(fd.get()) == 0;
    written = fd.close() && written;
    if (!written) {
        ::unlinkat(dir_fd, tmp.c_str(), 0);
        return false;
    }
    int linked = ::linkat(dir_fd, tmp.c_str(), dir_fd, kKeyFileName, 0);
    int link_errno = errno;
    ::unlinkat(dir_fd, tmp.c_str(), 0);
    if (linked != 0 && link_errno != EEXIST) return false;
    ::fsync(dir_fd);
    return true;
}

// The key folder or file as the sealer would judge it, without opening anything.
KeyRead look_at(const std::filesystem::path& p, bool folder) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT ? KeyRead::missing : KeyRead::refused;
    const bool kind =
        folder ? S_ISDIR(st.st_mode) : (S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(kKeyBytes));
    return kind && private_to_us(st) ? KeyRead::ok : KeyRead::refused;
}

bool load_master_key(bool create, MasterKey& out) {
    if (!sodium_ready()) return false;
    UniqueFd dir = open_key_dir(create);
    if (!dir.valid()) return false;
    switch (read_key_file(dir.get(), out)) {
        case KeyRead::ok: return true;
        case KeyRead::refused: return false;
        case KeyRead::missing: break;
    }
    if (!create || !create_key_file(dir.get())) return false;
    // Whoever linked first, this is the key every user of the folder now shares.
    return read_key_file(dir.get(), out) == KeyRead::ok;
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

std::optional<std::filesystem::path> user_key_dir() {
    auto base = config_base();
    if (!base) return std::nullopt;
    return *base / kKeyDirName;
}

std::optional<std::string> sealed_file_advice(const std::filesystem::path& sealed_file) {
    auto dir = user_key_dir();
    if (!dir) return std::nullopt;
    const std::filesystem::path key = *dir / kKeyFileName;
    const std::filesystem::path secrets = sealed_file.parent_path();
    const std::string afresh = " to start afresh (you will be asked to sign in again).";
    // What the sealer meets, looked at without following links.
    KeyRead state = look_at(*dir, true);
    if (state == KeyRead::ok) state = look_at(key, false);
    const bool sealed_exists = ::access(sealed_file.c_str(), F_OK) == 0;
    switch (state) {
        case KeyRead::refused:
            return "The master key " + key.string() +
                   " cannot be used: it and its folder must be yours alone (modes 0600 and 0700) and not links; "
                   "fix that, or remove both " + dir->string() + " and " + secrets.string() + afresh;
        case KeyRead::missing:
            // With nothing sealed yet, the next seal simply makes a new key.
            if (!sealed_exists) return std::nullopt;
            return "The master key " + key.string() + " is missing, so " + sealed_file.string() +
                   " cannot be opened: remove " + secrets.string() + afresh;
        case KeyRead::ok: break;
    }
    if (!sealed_exists) return std::nullopt;
    return sealed_file.string() + " cannot be opened with the master key " + key.string() + ": remove " +
           secrets.string() + afresh;
}

Result<std::string> seal_for_user(std::string_view plaintext) {
    KeyGuard k;
    if (!load_master_key(true, k.key)) return err(kSealFailed);
    std::string blob(kMagic.size() + kNonceBytes + plaintext.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    std::copy(kMagic.begin(), kMagic.end(), out);
    unsigned char* nonce = out + kMagic.size();
    random_bytes(nonce, kNonceBytes);
    unsigned long long ct_len = 0;
    if (crypto_aead_chacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &ct_len, bytes_of(plaintext), plaintext.size(),
                                                  bytes_of(kMagic), kMagic.size(), nullptr, nonce,
                                                  k.key.data()) != 0 ||
        ct_len != plaintext.size() + kTagBytes) {
        return err(kSealFailed);
    }
    return blob;
}

Result<std::string> unseal_for_user(std::string_view blob) {
    const std::size_t header = kMagic.size() + kNonceBytes;
    if (blob.size() < header + kTagBytes || blob.substr(0, kMagic.size()) != kMagic) return err(kUnsealFailed);
    KeyGuard k;
    if (!load_master_key(false, k.key)) return err(kUnsealFailed);
    const auto* nonce = bytes_of(blob) + kMagic.size();
    std::string plain(blob.size() - header - kTagBytes, '\0');
    unsigned long long plain_len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plain_len, nullptr,
                                                  nonce + kNonceBytes, blob.size() - header, bytes_of(kMagic),
                                                  kMagic.size(), nonce, k.key.data()) != 0) {
        sodium_memzero(plain.data(), plain.size());
        return err(kUnsealFailed);
    }
    plain.resize(plain_len);
    return plain;
}

}  // namespace quillmar::platform
