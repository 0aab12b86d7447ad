#include "platform/linux/file_bytes.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/linux/posix_fd.hpp"

namespace quillmar::platform {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

FileBytes::~FileBytes() {
    if (map_) ::munmap(map_, map_bytes_);
}

FileBytes::FileBytes(FileBytes&& o) noexcept { swap(o); }

FileBytes& FileBytes::operator=(FileBytes&& o) noexcept {
    FileBytes gone(std::move(*this));
    swap(o);
    return *this;
}

void FileBytes::swap(FileBytes& o) noexcept {
    std::swap(map_, o.map_);
    std::swap(map_bytes_, o.map_bytes_);
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(status_, o.status_);
}

// Maps `capacity` bytes; one huge page more than needed, so that the part used can start on a
// huge-page boundary.
bool FileBytes::reserve(std::size_t capacity) {
    if (capacity == 0) return true;
    const bool huge = capacity >= kHugePage;
    const std::size_t used = huge ? (capacity + kHugePage - 1) / kHugePage * kHugePage : capacity;
    map_bytes_ = huge ? used + kHugePage : used;
    void* p = ::mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        map_bytes_ = 0;
        return false;
    }
    map_ = static_cast<char*>(p);
    data_ = map_;
    if (huge) {
        const auto at = reinterpret_cast<std::uintptr_t>(map_);
        data_ = map_ + (kHugePage - at % kHugePage) % kHugePage;
        (void)::madvise(data_, used, MADV_HUGEPAGE);  // a hint: without it the pages are small
    }
    return true;
}

std::optional<FileBytes> read_file_bytes(const std::filesystem::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    FileBytes f;
    if (!fd.valid() || ::fstat(fd.get(), &f.status_) != 0 || !S_ISREG(f.status_.st_mode)) return std::nullopt;
    // As much as the file held when it was opened: one that grows meanwhile has another size and
    // time by the next look, and is read again then.
    const auto capacity = static_cast<std::size_t>(f.status_.st_size);
    if (!f.reserve(capacity)) return std::nullopt;
    while (f.size_ < capacity) {
        const ssize_t n = ::read(fd.get(), f.data_ + f.size_, capacity - f.size_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        f.size_ += static_cast<std::size_t>(n);
    }
    return f;
}

}  // namespace quillmar::platform
