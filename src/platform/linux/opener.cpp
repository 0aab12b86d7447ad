#include "platform/opener.hpp"

#include <mutex>

// Placeholder until the xdg-open backend lands: refuses every target.
namespace quillmar::platform {

namespace {
std::mutex& opener_mutex() {
    static std::mutex m;
    return m;
}
Opener& active_opener() {
    static Opener o;
    return o;
}
}  // namespace

Status open_with_default_handler(const std::string& target) {
    Opener o;
    {
        std::lock_guard<std::mutex> g(opener_mutex());
        o = active_opener();
    }
    if (o) return o(target);
    return err("opening with the default handler is not built yet");
}

ScopedOpener::ScopedOpener(Opener opener) {
    std::lock_guard<std::mutex> g(opener_mutex());
    previous_ = active_opener();
    active_opener() = std::move(opener);
}

ScopedOpener::~ScopedOpener() {
    std::lock_guard<std::mutex> g(opener_mutex());
    active_opener() = std::move(previous_);
}

}  // namespace quillmar::platform
