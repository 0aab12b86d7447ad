#pragma once
// What the diagnostics export packs of a log file: its records through redaction once more, line
// by line, so that a record of an earlier version (whose writer knew fewer rules, or none for the
// stack) holds nothing redaction would replace now; and the check that a packed text is so.
//
//   std::string packed = QM_TRY(redacted_for_export(QM_TRY(platform::read_regular_file(path))));
//   if (auto what = redactable_in_text(packed)) ...   // "bearer token", "e-mail address", ...
//
// In a record (a line that is a JSON value) every text passes the rules within each of its lines,
// and a member of a sensitive name inside it (in the context, not the record's own members)
// becomes "[REDACTED]", as the log writer does; a line that is no record passes the rules as it
// is. A line with nothing to replace stays byte for byte as it was, and a file of such lines is
// returned unchanged. A gzip archive is looked at inside: redacted and compressed again when
// something changed, else kept as it is; bytes that only begin like one are kept as they are.
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::diagnostics {

Result<std::string> redacted_for_export(std::string bytes);

// The text of `bytes` when they are one whole gzip stream (or several members one after the
// other); none otherwise.
std::optional<std::string> gunzip(std::string_view bytes);

// The name of the first rule that finds something to replace in the texts of a log's lines
// (records looked at in their texts, escapes undone; other lines as they are); none when
// redaction would leave every line as it is.
std::optional<std::string_view> redactable_in_text(std::string_view text);

}  // namespace quillmar::diagnostics
