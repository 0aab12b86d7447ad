#pragma once
// Windows paths ("C:\Games\Foo", "\\server\share\x", either separator, the "\\?\" verbatim
// prefix) mapped onto folders of this machine, and the few file-system reads the store lookups
// make through them. Names are matched without regard to case where the exact name is
// missing, as a Windows file system does.
//
//   DriveMap drives(prefix);                            // dosdevices/c: -> ../drive_c, ...
//   drives.is_dir("C:\\ProgramData\\Origin");            // false when C: is not mapped
//   drives.canonicalize("c:/games/foo/FOO.exe");         // "\\?\C:\Games\Foo\Foo.exe"
//
// A path that is relative, drive-relative ("C:x"), on an unmapped drive or holding a NUL maps
// to nothing, and every read of it fails. ".." never climbs above the drive or share root.
//
// Each folder a path passes through is listed once, and its listing answers for the names of
// every later path of the same map, as they are written or in another case: build a map for each
// lookup (platform::open_windows_host does), so that a lookup that tries many paths in one folder
// lists it once and a later lookup sees the folder as it is then. A path with a name that is not
// there is answered without a look at the disk.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::platform {

struct WinePrefix;

// The drive folders of a DriveMap with their links resolved, for naming many host paths.
class ResolvedDrives {
public:
    // The Windows form of a host path under a drive folder or the UNC root (the most specific
    // one wins); none outside them.
    std::optional<std::string> to_windows(const std::filesystem::path& host_path) const;
    // With `skip_host_root`, a drive that is the host's root ("Z:" -> "/" in a stock prefix)
    // is left out: it would give every file of the machine a Windows name.
    ResolvedDrives resolved(bool skip_host_root = false) const;
    bool empty() const { return drives_.empty() && unc_root_.empty(); }

private:
    friend class DriveMap;
    std::vector<std::pair<std::filesystem::path, std::string>> drives_;  // folder, "C:"
    std::filesystem::path unc_root_;
};

class DriveMap {
public:
    DriveMap() = default;  // no drives
    explicit DriveMap(const WinePrefix& prefix);
    // Drive letter (either case) to folder; tests and other layouts.
    void add_drive(char letter, std::filesystem::path folder);
    // Folder holding <server>/<share> folders for UNC paths.
    void set_unc_root(std::filesystem::path folder);

    bool has_drive(char letter) const;

    std::optional<std::filesystem::path> to_host(std::string_view windows_path) const;
    // The Windows form of a host path under a mapped folder (the most specific one wins).
    std::optional<std::string> to_windows(const std::filesystem::path& host_path) const;
    // With `skip_host_root`, a drive that is the host's root ("Z:" -> "/" in a stock prefix)
    // is left out: it would give every file of the machine a Windows name.
    ResolvedDrives resolved(bool skip_host_root = false) const;

    // Links are followed.
    bool is_file(std::string_view windows_path) const;
    bool is_dir(std::string_view windows_path) const;
    // The whole file; none when it is missing, not a regular file or unreadable.
    std::optional<std::string> read_file(std::string_view windows_path) const;
    // The absolute final path with links resolved, as Windows reports it: with the verbatim
    // prefix ("\\?\C:\..." or "\\?\UNC\server\share\..."). None when that cannot be made.
    std::optional<std::string> canonicalize(std::string_view windows_path) const;

    // The folder listings read so far (defined with the backend); shared by copies of the map.
    struct Listings;

private:
    struct HostPath {
        std::filesystem::path path;
        bool missing = false;  // a name on the way is not there in any case: nor is the path
    };
    std::optional<HostPath> host_path(std::string_view windows_path) const;

    std::map<char, std::filesystem::path> drives_;  // lower-case letter
    std::filesystem::path unc_root_;
    static std::shared_ptr<Listings> no_listings_yet();
    std::shared_ptr<Listings> listings_ = no_listings_yet();
};

}  // namespace quillmar::platform
