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
#include <string_view>
#include <vector>

#include "platform/linux/posix_fd.hpp"
#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::webview {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t kMaxMessage = 1 << 20;  // a command line of a megabyte is plenty
// A later start sends its whole command line at once: a peer has this long from its connection
// to its last byte, however it spaces them, and no peer holds up another.
constexpr milliseconds kPeerDeadline{2000};
// Peers heard at once; later ones wait in the listen queue until a place is free.
constexpr std::size_t kMaxPeers = 16;
// A later start waits this long for the first process to listen (it holds the lock a moment
// before it does, longer on a loaded machine) ...
constexpr milliseconds kListenPatience{10000};
// ... and, once connected, this long for its acknowledgement.
constexpr milliseconds kAckPatience{5000};

int ms_until(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<milliseconds>(t - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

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

bool peer_is_same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::geteuid();
}

Status check_private_dir(const std::filesystem::path& dir) {
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0) return err("cannot use " + dir.string() + ": " + support::last_os_error_text());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        return err(dir.string() + " is not a private folder of this user");
    }
    return ok_status();
}

// One attempt to hand our command line to the process that holds the lock. False when nobody
// listens on the socket yet (or any more); an error when the first process took the connection
// and then did not acknowledge the command line.
Result<bool> try_hand_over(const sockaddr_un& addr, const std::string& frame) {
    const platform::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.valid()) return err("single-instance socket: " + support::last_os_error_text());
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT || errno == EAGAIN) return false;
        return err("cannot reach the running instance: " + support::last_os_error_text());
    }
    const std::string late = "the program is already running but did not take this start's command line within " +
                             std::to_string(kAckPatience.count()) + " ms";
    if (!platform::send_all(fd.get(), frame)) return err(late);
    const auto deadline = Clock::now() + kAckPatience;
    for (;;) {
        pollfd p{fd.get(), POLLIN, 0};
        const int r = ::poll(&p, 1, ms_until(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return err(late);
        char ack = 0;
        const ssize_t n = ::recv(fd.get(), &ack, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 1 && ack == '\x01') return true;
        return err("the program is already running but refused this start's command line");
    }
}

std::string frame_of(const SecondInstance& self) {
    const std::string message = encode_second_instance(self);
    std::string frame;
    put_u32(frame, static_cast<std::uint32_t>(message.size()));
    return frame + message;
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

Result<std::filesystem::path> runtime_dir(const std::optional<std::filesystem::path>& fallback) {
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') return std::filesystem::path(x);
    // Not the shared temporary folder: another user could make our folder there first.
    if (fallback) return *fallback;
    return err("no folder for the single-instance guard: XDG_RUNTIME_DIR is not set and the data folder is unknown");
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

    // Only a folder nobody else may enter decides which process is the first.
    QM_TRY(check_private_dir(dir));

    g->lock_fd_ = platform::UniqueFd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!g->lock_fd_.valid()) return err("cannot open " + lock_path.string() + ": " + support::last_os_error_text());
    const std::string frame = frame_of(self);
    const auto listen_deadline = Clock::now() + kListenPatience;
    // Until we hold the lock or the holder took our command line; the holder may also end meanwhile.
    while (::flock(g->lock_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) return err("cannot lock " + lock_path.string() + ": " + support::last_os_error_text());
        if (!may_hand_over) return err("another instance is running");
        if (QM_TRY(try_hand_over(addr, frame))) {
            g->role_ = InstanceRole::handed_over;
            return g;
        }
        if (Clock::now() >= listen_deadline) {
            return err("the program is already running but has not listened for later starts within " +
                       std::to_string(kListenPatience.count()) + " ms");
        }
        std::this_thread::sleep_for(milliseconds(50));
    }

    // We hold the lock, so a socket file already there was left by a process that died.
    ::unlink(g->socket_path_.c_str());
    g->listen_fd_ = platform::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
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

namespace {

// A later start being heard: what it sent so far, and until when it may send the rest.
struct Peer {
    platform::UniqueFd fd;
    Clock::time_point deadline;
    std::string in;
};

enum class PeerState { reading, done, dropped };

// Takes what `peer` sent; done once its whole command line is in `out` and acknowledged.
PeerState read_peer(Peer& peer, SecondInstance& out) {
    for (;;) {
        std::size_t want = 4;
        if (peer.in.size() >= 4) {
            std::string_view head(peer.in.data(), 4);
            std::uint32_t size = 0;
            get_u32(head, size);
            if (size > kMaxMessage) return PeerState::dropped;
            want = 4 + size;
        }
        if (peer.in.size() == want) {
            auto decoded = decode_second_instance(std::string_view(peer.in).substr(4));
            if (!decoded) return PeerState::dropped;
            (void)::send(peer.fd.get(), "\x01", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            out = std::move(decoded).value();
            return PeerState::done;
        }
        char chunk[4096];
        const std::size_t n = std::min(sizeof chunk, want - peer.in.size());
        const ssize_t r = ::recv(peer.fd.get(), chunk, n, MSG_DONTWAIT);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PeerState::reading;
        if (r <= 0) return PeerState::dropped;
        peer.in.append(chunk, static_cast<std::size_t>(r));
    }
}

}  // namespace

void SingleInstanceGuard::listen_loop() {
    std::vector<Peer> peers;
    for (;;) {
        std::vector<pollfd> fds{{wake_read_.get(), POLLIN, 0},
                                {listen_fd_.get(), static_cast<short>(peers.size() < kMaxPeers ? POLLIN : 0), 0}};
        auto next_deadline = Clock::time_point::max();
        for (const Peer& p : peers) {
            fds.push_back({p.fd.get(), POLLIN, 0});
            next_deadline = std::min(next_deadline, p.deadline);
        }
        const int r = ::poll(fds.data(), fds.size(), peers.empty() ? -1 : ms_until(next_deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (fds[0].revents & (POLLIN | POLLHUP))) return;

        std::vector<SecondInstance> heard;
        std::vector<Peer> still;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < peers.size(); ++i) {
            PeerState state = PeerState::reading;
            SecondInstance s;
            if (fds[i + 2].revents) state = read_peer(peers[i], s);
            if (state == PeerState::done) heard.push_back(std::move(s));
            if (state == PeerState::reading && now < peers[i].deadline) still.push_back(std::move(peers[i]));
        }
        peers = std::move(still);
        while (fds[1].revents & POLLIN && peers.size() < kMaxPeers) {
            platform::UniqueFd fd(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!fd.valid()) break;
            if (!peer_is_same_user(fd.get())) continue;
            peers.push_back({std::move(fd), Clock::now() + kPeerDeadline, {}});
        }
        for (auto& s : heard) {
            try {
                if (on_second_) on_second_(std::move(s));
            } catch (...) {
                support::report_escaped_exception(std::current_exception());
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
