#include "diagnostics/redact/redact.hpp"

// Placeholder until redaction lands.
namespace quillmar::diagnostics {

Json redact_json(Json value, unsigned) { return value; }
std::string redact_text(std::string_view text) { return std::string(text); }
bool is_sensitive_member_name(std::string_view) { return false; }

}  // namespace quillmar::diagnostics
