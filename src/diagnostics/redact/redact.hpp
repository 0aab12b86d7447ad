#pragma once
// Keeps tokens, credentials and personal data out of log records.
//
//   redact_json(ctx, 0);        // sensitive member values -> "[REDACTED]", depth >= 11 ->
//   "[MAX_DEPTH]" redact_text("Bearer abc");  // "Bearer [REDACTED]"; JWTs and e-mail addresses ->
//   "[REDACTED]"
//   redact_text("https://x/cb?code=abc&state=1");  // "https://x/cb?code=[REDACTED]&state=1"
//
// The values of query and fragment parameters with a sensitive member name are redacted too, so
// a URL quoted in an error text leaks no token. Every rule runs in time linear in the text.
//
// Texts longer than 2000 bytes after the replacements are cut on a character boundary and end
// with "…". Both functions are pure and safe to call from any thread.
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace quillmar::diagnostics {

inline constexpr const char* kRedacted = "[REDACTED]";
inline constexpr const char* kMaxDepthMarker = "[MAX_DEPTH]";
inline constexpr unsigned kRedactMaxDepth = 11;
inline constexpr std::size_t kRedactMaxTextBytes = 2000;

Json redact_json(Json value, unsigned depth = 0);
std::string redact_text(std::string_view text);
// True when `name`, lower-cased in ASCII only, is one of the sensitive member names.
bool is_sensitive_member_name(std::string_view name);
// True when `text` holds a sensitive query parameter whose value is not "[REDACTED]".
bool holds_sensitive_query_value(std::string_view text);

}  // namespace quillmar::diagnostics
