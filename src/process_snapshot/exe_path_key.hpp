#pragma once
// The form in which the game checks compare executable paths: the normalised path, except that a
// drive that is the host's root loses its letter. On Linux a stock Wine prefix maps z: to "/", so
// a store lookup's "Z:\mnt\games\x.exe" and the process table's "/mnt/games/x.exe" are one file;
// both become "\mnt\games\x.exe". Every other path keeps its normalised form.
//
//   ExePathKeys keys = ExePathKeys::of_active_prefix();
//   keys.key("Z:\\mnt\\games\\x.exe") == keys.key("/mnt/games/x.exe");   // with z: on "/"
#include <string>
#include <string_view>
#include <utility>

namespace quillmar::process_snapshot {

class ExePathKeys {
public:
    ExePathKeys() = default;  // no drive on the host root: the key is the normalised path
    // `host_root_letters`: lower-case drive letters whose folder is the host's root.
    explicit ExePathKeys(std::string host_root_letters) : letters_(std::move(host_root_letters)) {}
    // The drives of the active Wine prefix, read now.
    static ExePathKeys of_active_prefix();

    // The key of an already normalised path (empty stays empty).
    std::string fold(std::string normalised) const;
    // The key of a path in any form.
    std::string key(std::string_view path) const;

private:
    std::string letters_;
};

}  // namespace quillmar::process_snapshot
