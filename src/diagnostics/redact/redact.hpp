#pragma once
// Keeps tokens, credentials and personal data out of log records.
//
//   redact_json(ctx, 0);        // sensitive member values -> "[REDACTED]", depth >= 11 ->
//   "[MAX_DEPTH]" redact_text("Bearer abc");  // "Bearer [REDACTED]"; JWTs and e-mail addresses ->
//   "[REDACTED]"
//   redact_text("https://x/cb?code=abc&state=1");  // "https://x/cb?code=[REDACTED]&state=1"
//
// The values of query and fragment parameters with a sensitive name are redacted too, so a URL
// quoted in an error text leaks no token, and so are the value of a Cookie header quoted in a
// text and addresses of a host without a domain ("user@localhost"). Every rule runs in time
// linear in the text.
//
//   redact_lines("Error: x\n    at f (a@b.io)");  // each line on its own, "\n" kept, nothing cut
//   redactable_part("for a@b.io");               // "e-mail address": what redaction would replace
//
// Texts longer than 2000 bytes after the replacements are cut on a character boundary, before
// anything the cut would make look like a secret, and end with "…". The functions are pure and
// safe to call from any thread.
#include <optional>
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
// For a stack: the rules applied within each line, the line ends kept, the text not cut.
std::string redact_lines(std::string_view text);
// True when `name`, lower-cased in ASCII only, is one of the sensitive member names.
bool is_sensitive_member_name(std::string_view name);
// True for the sensitive member names and the names sign-in flows and signed links carry
// secrets under as query or fragment parameters (id_token, state, sig, ...).
bool is_sensitive_query_name(std::string_view name);
// The name of the first rule that finds something to replace in `text` ("bearer token", "JSON
// web token", "e-mail address", "sensitive query parameter", "cookie value"); none when
// redaction would leave the text as it is (before any cut).
std::optional<std::string_view> redactable_part(std::string_view text);

}  // namespace quillmar::diagnostics
