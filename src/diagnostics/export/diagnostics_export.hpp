#pragma once
// The diagnostics ZIP for support: "system-info.json", "build-info.json" and every exportable
// file of the log folder under "logs/", each Deflate level 6 with the entry time 1980-01-01
// 00:00:00. The log files go in through redaction once more (export_redaction.hpp), so records
// an earlier version wrote hold none of what redaction replaces now. The finished archive is read
// back and refused when it holds a forbidden file name, a forbidden literal (a "refresh_token" or
// "authorizationCode" member, a bearer prefix, a JWT header, the offline database's name), or
// anything redaction would still replace: a bearer token, a JSON web token, an e-mail address,
// the value of a sensitive query or fragment parameter, a cookie value. A refused archive is
// removed. An existing file at the path is replaced only when it is an earlier export (or empty).
//
//   Result<std::string> path = export_diagnostics_zip(std::nullopt);   // logs/quillmar-diagnostics-<UTC>.zip
//   Result<std::string> path = export_diagnostics_zip("/tmp/support.zip");
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "support/result.hpp"

namespace quillmar::diagnostics {

// False for names (Unicode lower-cased) ending in ".db", ".sqlite", ".sqlite3" or ".sqlite-wal",
// or holding "keychain" or "credential".
bool is_exportable_log_file(std::string_view name);

// The two description entries, pretty JSON with two-space indentation.
std::string system_info_json(platform::SystemTime exported_at, const std::string& app_version,
                             const std::string& environment, const std::optional<std::string>& correlation_id);
std::string build_info_json();

// "quillmar-diagnostics-YYYYMMDD-HHMMSS.zip".
std::string default_export_name(platform::SystemTime now);

// Writes the archive beside `archive`, self-checks it and only then puts it at `archive` (through
// a link there): any failure leaves no file and what stood at the path as it was.
Status write_diagnostics_zip(const std::filesystem::path& archive, const std::string& app_version,
                             const std::string& environment, const std::optional<std::string>& correlation_id);

// The self-check of a finished archive: every entry's last name part must be exportable, and no
// entry may hold a forbidden literal or what redaction would replace (in the texts of its
// records, escapes undone; a gzip entry is looked at decompressed). The errors name the first
// offending entry in archive order and what it holds.
Status check_diagnostics_zip(const std::filesystem::path& archive);

// The export command's body: `destination` trimmed, or the default name in the log folder.
// The result is the archive's path as text.
Result<std::string> export_diagnostics_zip(const std::optional<std::string>& destination);

}  // namespace quillmar::diagnostics
