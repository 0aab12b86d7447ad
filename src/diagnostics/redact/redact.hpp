#pragma once
// Keeps tokens, credentials and personal data out of log records.
//
//   redact_json(ctx, 0);        // sensitive member values -> "[REDACTED]", depth >= 11 -> "[MAX_DEPTH]"
//   redact_text("Bearer abc");  // "Bearer [REDACTED]"; JWTs and e-mail addresses -> "[REDACTED]"
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace quillmar::diagnostics {

Json redact_json(Json value, unsigned depth = 0);
std::string redact_text(std::string_view text);
bool is_sensitive_member_name(std::string_view name);

}  // namespace quillmar::diagnostics
