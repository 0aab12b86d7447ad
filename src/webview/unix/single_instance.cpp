#include "webview/unix/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/posix_fd.hpp"
#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::webview {

namespace {

constexpr std::size_t kMaxMessage = 1 << 20;  // a command line of a megabyte is plenty
constexpr int kPeerTimeoutMs = 2000;

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

bool get_u32(std::string_view& in, std::uint32_t& v) {
    if (in.size() < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

bool get_text(std::string_view& in, std::string& out) {
    std::uint32_t n = 0;
    if (!get_u32(in, n) || in.size() < n) return false;
    out.assign(in.substr(0, n));
    in.remove_prefix(n);
    return true;
}

// Names in the socket folder: keep the identifier's safe characters only.
std::string file_stem(const std::string& identifier) {
    std::string s;
    for (char c : identifier) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        s.push_back(ok ? c : '_');
    }
    return s.empty() ? std::string("app") : s;
}

Result<sockaddr_un> unix_address(const std::filesystem::path& p) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string s = p.string();
    if (s.size() >= sizeof(addr.sun_path)) return err("single-instance socket path is too long: " + s);
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return addr;
}

bool wait_fd(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    for (;;) {
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        return r > 0;
    }
}

// Reads exactly n bytes, each wait bounded, so a silent peer cannot hold the listener.
bool read_exact(int fd, std::string& out, std::size_t n) {
    out.resize(n);
    std::size_t got = 0;
    while (got < n) {
        if (!wait_fd(fd, POLLIN, kPeerTimeoutMs)) return false;
        ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

// Sends our command line to the first process and waits for its acknowledgement.
Status hand_over(const std::filesystem::path& socket_path, const SecondInstance& self) {
    auto addr = QM_TRY(unix_address(socket_path));
    const std::string message = encode_second_instance(self);
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(message.size()));
    // The first process may hold the lock but not listen yet: give it a moment (up to 10 s, as
    // a loaded machine can be slow to schedule it).
    std::string last_error;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.valid()) return err("single-instance socket: " + support::last_os_error_text());
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
            std::string ack;
            if (platform::send_all(fd.get(), header + message) && read_exact(fd.get(), ack, 1) && ack == "\x01") return {};
            return err("the running instance did not take the command line");
        }
        last_error = support::last_os_error_text();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return err("cannot reach the running instance: " + last_error);
}

}  // namespace

std::string encode_second_instance(const SecondInstance& s) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(s.argv.size()));
    for (const auto& a : s.argv) {
        put_u32(out, static_cast<std::uint32_t>(a.size()));
        out += a;
    }
    put_u32(out, static_cast<std::uint32_t>(s.cwd.size()));
    out += s.cwd;
    return out;
}

Result<SecondInstance> decode_second_instance(std::string_view in) {
    SecondInstance s;
    std::uint32_t count = 0;
    if (!get_u32(in, count) || count > in.size() / 4) return err("malformed hand-over");
    s.argv.resize(count);
    for (auto& a : s.argv) {
        if (!get_text(in, a)) return err("malformed hand-over");
    }
    if (!get_text(in, s.cwd) || !in.empty()) return err("malformed hand-over");
    return s;
}

Result<std::filesystem::path> runtime_dir() {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') return std::filesystem::path(x);
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path dir = std::filesystem::path(tmp && *tmp == '/' ? tmp : "/tmp") /
                                ("quillmar-" + std::to_string(::geteuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return err("cannot create " + dir.string() + ": " + support::last_os_error_text());
    }
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0) return err("cannot read " + dir.string() + ": " + support::last_os_error_text());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return err(dir.string() + " is not a private folder of this user");
    }
    return dir;
}

Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(const std::filesystem::path& dir,
                                                                         const std::string& identifier,
                                                                         const SecondInstance& self,
                                                                         std::function<void(SecondInstance)> on_second,
                                                                         bool may_hand_over) {
    std::unique_ptr<SingleInstanceGuard> g(new SingleInstanceGuard());
    const std::string stem = file_stem(identifier);
    const std::filesystem::path lock_path = dir / (stem + ".lock");
    g->socket_path_ = dir / (stem + ".sock");
    auto addr = QM_TRY(unix_address(g->socket_path_));

    g->lock_fd_ = platform::UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!g->lock_fd_.valid()) return err("cannot open " + lock_path.string() + ": " + support::last_os_error_text());
    if (::flock(g->lock_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return err("cannot lock " + lock_path.string() + ": " + support::last_os_error_text());
        if (!may_hand_over) return err("another instance is running");
        QM_TRY(hand_over(g->socket_path_, self));
        g->role_ = InstanceRole::handed_over;
        return g;
    }

    // We hold the lock, so a socket file already there was left by a process that died.
    ::unlink(g->socket_path_.c_str());
    g->listen_fd_ = platform::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!g->listen_fd_.valid()) return err("single-instance socket: " + support::last_os_error_text());
    const mode_t old_mask = ::umask(0177);
    const int bound = ::bind(g->listen_fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    const int bind_errno = errno;
    ::umask(old_mask);
    if (bound != 0) return err("cannot bind " + g->socket_path_.string() + ": " + support::os_error_text(bind_errno));
    if (::listen(g->listen_fd_.get(), 8) != 0) return err("cannot listen: " + support::last_os_error_text());
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) return err("single-instance pipe: " + support::last_os_error_text());
    g->wake_read_ = platform::UniqueFd(wake[0]);
    g->wake_write_ = platform::UniqueFd(wake[1]);
    g->on_second_ = std::move(on_second);
    g->listener_ = std::thread([raw = g.get()] { raw->listen_loop(); });
    return g;
}

void SingleInstanceGuard::listen_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
        int r = ::poll(fds, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const platform::UniqueFd fd(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.valid()) continue;
        std::string header, body;
        std::uint32_t size = 0;
        std::string_view hv;
        if (peer_is_same_user(fd.get()) && read_exact(fd.get(), header, 4) && (hv = header, get_u32(hv, size)) &&
            size <= kMaxMessage && read_exact(fd.get(), body, size)) {
            if (auto s = decode_second_instance(body)) {
                (void)platform::send_all(fd.get(), "\x01");
                try {
                    if (on_second_) on_second_(std::move(s).value());
                } catch (...) {
                    support::report_escaped_exception(std::current_exception());
                }
            }
        }
    }
}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (listener_.joinable()) {
        (void)!::write(wake_write_.get(), "x", 1);
        listener_.join();
    }
    if (listen_fd_.valid()) {
        (void)listen_fd_.close();
        ::unlink(socket_path_.c_str());
    }
    // The other descriptors close as members, the lock last: the socket path is ours until then.
}

}  // namespace quillmar::webview
